#include "app/program/MigrationWatch.h"

#include <utility>

namespace vorpa {

std::string migrationProgressLine(int percent) {
    return "正在升级历史记录… " + std::to_string(percent) + "%";
}

MigrationWatch::MigrationWatch(HistoryStore& store, std::function<void(const std::string&)> tell,
                               std::function<void()> done)
    : store_(store), tell_(std::move(tell)), done_(std::move(done)) {
    if (store_.migrationPercent() < 0) {
        return;
    }
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(kLookMs);
    look();
}

void MigrationWatch::look() {
    const int percent = store_.migrationPercent();
    if (percent >= 0) {
        if (percent != shown_) {
            shown_ = percent;
            tell_(migrationProgressLine(percent));
        }
        return;
    }
    timer_.stop();
    // The store's notice says what went wrong, records that could not be written included.
    const std::string notice = store_.takeNotice(false);
    tell_(notice.empty() ? std::string("历史记录升级完成") : notice);
    if (done_) {
        done_();
    }
}

}  // namespace vorpa
