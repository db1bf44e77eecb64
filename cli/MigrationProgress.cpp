/*
 * Builds a callback that shows the percentage of a history upgrade, but only once
 * kMigrationQuietFor has passed since its first call, so a quick upgrade shows no figure. `out` is
 * held by reference and must outlive the callback.
 */
#include "cli/MigrationProgress.h"

#include <memory>
#include <string>

namespace vorpa::cli {

std::function<void(int percent)> migrationProgressOn(Output& out) {
    struct Shown {
        std::chrono::steady_clock::time_point start;
        bool started = false;
    };
    // Shared, because a std::function can be copied and the copies must count from one start.
    auto shown = std::make_shared<Shown>();
    return [&out, shown](int percent) {
        const auto now = std::chrono::steady_clock::now();
        if (!shown->started) {
            shown->started = true;
            shown->start = now;
        }
        // Comes before the quiet check, so the end is passed on even when no figure was shown.
        if (percent >= 100) {
            out.endProgress();
            return;
        }
        if (now - shown->start < kMigrationQuietFor) {
            return;
        }
        const std::string figure = std::to_string(percent) + "%";
        out.progress(out.language() == Language::English ? "upgrading the history… " + figure
                                                         : "正在升级历史记录… " + figure);
    };
}

}  // namespace vorpa::cli
