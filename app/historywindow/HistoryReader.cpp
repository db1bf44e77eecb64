#include "app/historywindow/HistoryReader.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "history/HistoryStore.h"

namespace vorpa {

HistoryReader::HistoryReader(std::string path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

HistoryReader::~HistoryReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    stopRequested_ = true;
    wake_.notify_one();
    thread_.join();
}

void HistoryReader::post(Job job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void HistoryReader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(store());
    }
}

HistoryStore* HistoryReader::store() {
    // The file is made by the first record: until then there is nothing to read, and opening
    // it here must not make it.
    if (!store_ && !path_.empty()) {
        std::error_code error;
        if (std::filesystem::exists(path_, error)) {
            // Pruning is the recording store's job, done once at start-up. A file still to
            // migrate is the recording store's to migrate too: this one waits for it, reading
            // nothing meanwhile.
            store_ = HistoryStore::open(path_,
                                        {.keepDays = 0,
                                         .stopRequested = [this] { return stopRequested_.load(); },
                                         .migrateInBackground = true});
        }
    }
    return store_.get();
}

}  // namespace vorpa
