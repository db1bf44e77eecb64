#pragma once

// Reads the history file for the history window on a thread of its own, through a connection
// of its own, so that a slow query (a text filter over many rows, the totals, an export)
// never holds up the window or the actions that record. Jobs run one after another in the
// order they were posted; each gets the store, or null while the file does not exist yet.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vorpa {

class HistoryStore;

class HistoryReader {
  public:
    using Job = std::function<void(HistoryStore*)>;

    // Reads the history at `path` (empty: there is none; every job gets null).
    explicit HistoryReader(std::string path);
    // Ends the running job's statement at once (the job sees its call fail), waits for the job
    // and drops the rest.
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    void post(Job job);

  private:
    void run();
    HistoryStore* store();

    std::string path_;
    std::unique_ptr<HistoryStore> store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Read by the store's statements while they run, on the reading thread.
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};

}  // namespace vorpa
