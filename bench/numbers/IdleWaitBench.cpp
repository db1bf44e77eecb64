// Processor time the program spends during the code polling's wait while the window is idle.
// The wait must sleep, not spin: the figure should be far below 0.1 % of the wait's length.
//
// Two idle windows are measured. The first is the one the polling really waits in: the click on
// 按钮_获取短信 has given that button the focus. The second has the focus in an edit box, whose
// blinking caret repaints the box twice a second; it shows what the window costs when idle
// with a caret, apart from the wait itself.
//
// Usage: numbers_bench [wait-ms [waits]]   (defaults: 1000 ms, 5 waits; offscreen platform
// unless QT_QPA_PLATFORM says otherwise). "numbers_bench 5000 3" measures the product's own
// wait length instead of scaling.

#include <sys/resource.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/mainwindow/QtMainWindow.h"
#include "numbers/ResponsiveWait.h"

namespace {

constexpr long long kProductWaitMs = 5000;

double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// User plus system time of the whole process, all threads.
double rusageSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

struct Sample {
    double wall = 0;
    double cpu = 0;
    double rusage = 0;
};

Sample measureOneWait(vorpa::QtMainWindow& window, long long waitMs) {
    const double wall0 = clockSeconds(CLOCK_MONOTONIC);
    const double cpu0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ru0 = rusageSeconds();
    vorpa::responsiveWait(window, waitMs);
    return {clockSeconds(CLOCK_MONOTONIC) - wall0, clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
            rusageSeconds() - ru0};
}

// Runs the waits, prints one line per wait and the totals; gives CPU time over wall time.
double runScenario(vorpa::QtMainWindow& window, vorpa::ControlId focus, const char* title,
                   long long waitMs, int waits) {
    QWidget* target = window.findChild<QWidget*>(QString::fromUtf8(vorpa::controlName(focus)));
    if (target != nullptr) {
        target->setFocus(Qt::MouseFocusReason);  // what a click on the control does
    }
    // Let the focus change and its repaint settle before measuring an idle window.
    vorpa::responsiveWait(window, 200);

    std::printf("\n%s\n", title);
    std::printf("%-6s %12s %16s %12s %16s\n", "wait", "wall ms", "CPU us (clock)", "CPU %",
                "CPU us (rusage)");
    Sample total;
    for (int i = 1; i <= waits; ++i) {
        const Sample s = measureOneWait(window, waitMs);
        total.wall += s.wall;
        total.cpu += s.cpu;
        total.rusage += s.rusage;
        std::printf("%-6d %12.1f %16.1f %11.4f%% %16.1f\n", i, s.wall * 1e3, s.cpu * 1e6,
                    100.0 * s.cpu / s.wall, s.rusage * 1e6);
    }
    const double share = total.cpu / total.wall;
    std::printf("Total: %.1f ms of waiting, %.1f us of CPU (%.1f us by getrusage): %.4f%%\n",
                total.wall * 1e3, total.cpu * 1e6, total.rusage * 1e6, 100.0 * share);
    // Scaling by length counts the fixed cost of entering and leaving a wait once per measured
    // wait; for waits shorter than the product's this overstates the product's figure.
    std::printf(
        "Scaled to the product's %lld ms wait: %.1f us of CPU, %.4f%% of the wait "
        "(0.1%% would be %.0f us)\n",
        kProductWaitMs, share * static_cast<double>(kProductWaitMs) * 1e3, 100.0 * share,
        static_cast<double>(kProductWaitMs) * 1e3 * 0.001);
    return share;
}

long long argument(int argc, char** argv, int index, long long fallback) {
    if (argc <= index) {
        return fallback;
    }
    const long long value = std::atoll(argv[index]);
    return value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const long long waitMs = argument(argc, argv, 1, 1000);
    const int waits = static_cast<int>(argument(argc, argv, 2, 5));

    QApplication app(argc, argv);
    vorpa::QtMainWindow window;
    window.show();

    std::printf("Idle responsive wait of the real window (platform %s)\n",
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf(
        "The product waits %lld ms between two code requests; measured here: %d waits "
        "of %lld ms each.\n",
        kProductWaitMs, waits, waitMs);

    const double polling = runScenario(
        window, vorpa::ControlId::按钮_获取短信,
        "Polling wait (focus on 按钮_获取短信, as the click leaves it):", waitMs, waits);
    runScenario(window, vorpa::ControlId::编辑框_项目ID,
                "For comparison, focus in an edit box (its caret blinks twice a second):", waitMs,
                waits);

    std::printf("\nPolling wait: %.4f%% of the wait, %s the 0.1%% limit\n", 100.0 * polling,
                polling < 0.001 ? "under" : "NOT under");
    return 0;
}
