// The board window of the real program (main window, state, board), offscreen:
//
// 1. How soon a code is shown in its row once its reply has left vorpa-sim (in this process,
//    so that its log line marks the moment): until the row holds it, and until the table has
//    been repainted with it. Beside it the floor: a value handed from another thread to a bare
//    Qt label and painted.
// 2. 100 numbers on the board against vorpa-sim in a child process (--max-numbers 100, the
//    product's 5-s pause): the longest stall of the window's event loop while they are rented
//    and polled (a 10-ms timer's largest gap, the exchange benchmark's method), beside a bare
//    Qt loop with the same timer; and the heap one row costs, board and window together.
//
// Prints figures and ratios; asserts nothing.
// Usage: board_window_bench [seconds]   (how long the 100 numbers are watched; default 20)

#include <malloc.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/NumberActions.h"
#include "app/boardwindow/BoardTableModel.h"
#include "bench/exchange/GapMeter.h"
#include "bench/sim/SimProcess.h"
#include "numbers/CodePolling.h"
#include "protocol/CodeReply.h"
#include "sim/SimServer.h"
#include "tests/support/TestSettings.h"
#include "tests/support/WiredBoard.h"

namespace {

using namespace vorpa;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kManyNumbers = 100;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Spread {
    int count = 0;
    double medianMs = 0;
    double maxMs = 0;
};

Spread spreadOf(std::vector<double> ms) {
    Spread s;
    s.count = static_cast<int>(ms.size());
    if (ms.empty()) {
        return s;
    }
    std::sort(ms.begin(), ms.end());
    s.medianMs = ms[ms.size() / 2];
    s.maxMs = ms.back();
    return s;
}

// Runs the event loop until `done` holds or `limitMs` has passed; false on the time limit.
template <typename Done>
bool runUntil(Done done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() >= limitMs) {
            loop.quit();
        }
    });
    look.start();
    if (!done()) {
        loop.exec();
    }
    return done();
}

using vorpa::bench::GapMeter;

// Calls `then` once the paint under way has ended (the next turn of the event loop).
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, this, [this] { painted_(); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> painted_;
};

// 1. From the service's reply to the code in its row.

struct Latency {
    Spread toRow;
    Spread toPaint;
};

Latency codeLatency() {
    std::mutex mutex;
    std::map<std::string, Clock::time_point> sentAt;  // number -> its SMS reply left the service
    sim::SimOptions options;
    options.smsDelay = 300ms;
    options.smsDelayUpTo = 4000ms;
    options.seed = 24;
    options.maxNumbers = kBoardMaxRental;
    options.log = [&](const std::string& line) {
        static const std::string kDelivered = "SMS delivered, ";
        const auto at = line.find(kDelivered);
        if (at != std::string::npos) {
            const auto now = Clock::now();
            const std::string number = line.substr(at + kDelivered.size(), 11);
            std::lock_guard lock(mutex);
            sentAt.emplace(number, now);
        }
    };
    sim::SimServer server(std::move(options));
    if (server.start() < 0) {
        return {};
    }
    // A short pause keeps the run short; it changes how often a number is asked, not the way
    // from a reply to its row.
    testing::WiredBoard program(testing::testSettings(server.baseUrl(), {.pollWaitMs = 1000}));
    BoardWindow& window = *program.window;
    window.resize(920, 540);
    window.show();
    if (!program.logIn("vorpa", "vorpa123") || !program.choose(QString::fromUtf8("淘宝"))) {
        return {};
    }

    std::vector<double> toRow;
    std::vector<double> toPaint;
    std::vector<std::string> unpainted;  // shown in their rows, not painted yet
    int outOfSight = 0;
    const auto delay = [&](const std::string& number, Clock::time_point now) {
        std::lock_guard lock(mutex);
        const auto sent = sentAt.find(number);
        return sent == sentAt.end() ? -1.0 : msBetween(sent->second, now);
    };
    auto* table = window.findChild<QTableView*>(QStringLiteral("表格_号码"));
    QObject::connect(&window, &BoardWindow::smsShown, [&](int row) {
        const std::string number = program.rows()[static_cast<std::size_t>(row)].number;
        const double ms = delay(number, Clock::now());
        if (ms < 0) {
            return;
        }
        toRow.push_back(ms);
        // A row scrolled out of sight is painted when it is scrolled to.
        const QRect place = table->visualRect(window.model().index(row, 0));
        if (table->viewport()->rect().intersects(place)) {
            unpainted.push_back(number);
        } else {
            ++outOfSight;
        }
    });
    PaintWatch watch([&] {
        const auto now = Clock::now();
        for (const std::string& number : unpainted) {
            toPaint.push_back(delay(number, now));
        }
        unpainted.clear();
    });
    table->viewport()->installEventFilter(&watch);

    program.setCount(kBoardMaxRental);
    window.findChild<QAbstractButton*>(QString::fromUtf8("按钮_取号"))->click();
    runUntil(
        [&] {
            return toPaint.size() + static_cast<std::size_t>(outOfSight) >=
                   static_cast<std::size_t>(kBoardMaxRental);
        },
        60000);
    table->viewport()->removeEventFilter(&watch);
    return {spreadOf(toRow), spreadOf(toPaint)};
}

// The floor: a value handed from another thread to a label through the event loop, painted.
Spread bareHandOver(int samples) {
    QLabel label;
    label.resize(200, 30);
    label.show();
    std::vector<double> ms;
    Clock::time_point sent;
    bool waiting = false;
    PaintWatch watch([&] {
        if (waiting) {
            ms.push_back(msBetween(sent, Clock::now()));
            waiting = false;
        }
    });
    label.installEventFilter(&watch);
    for (int i = 0; i < samples; ++i) {
        runUntil([] { return false; }, 50);  // settle
        std::thread worker([&, i] {
            sent = Clock::now();
            QMetaObject::invokeMethod(
                &label,
                [&, i] {
                    waiting = true;
                    label.setText(QString::number(100000 + i));
                },
                Qt::QueuedConnection);
        });
        worker.join();
        runUntil([&] { return !waiting && ms.size() == static_cast<std::size_t>(i + 1); }, 2000);
    }
    return spreadOf(ms);
}

// 2. 100 numbers on the board.

sim::SimData manyNumbers() {
    sim::SimData data = sim::demoData();
    for (int i = 0; i < kManyNumbers + 20; ++i) {
        data.numbers.push_back("1990000" + std::to_string(1000 + i));
    }
    return data;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Many {
    int rows = 0;
    int waiting = 0;
    int requests = 0;
    double seconds = 0;
    double largestGapMs = 0;
    int ticks = 0;
    double bytesPerRow = 0;
    double rentalSeconds = 0;
};

Many hundredNumbers(int port, double seconds) {
    Many many;
    AppSettings settings = testing::testSettings(
        "http://127.0.0.1:" + std::to_string(port),
        {.settingsFilePath = "board_window_bench_pz.ini", .pollWaitMs = kCodePollWaitMs});
    testing::WiredBoard program(std::move(settings));
    BoardWindow& window = *program.window;
    window.resize(920, 540);
    window.show();
    if (!program.logIn("vorpa", "vorpa123") || !program.choose(QString::fromUtf8("淘宝"))) {
        return many;
    }
    runUntil([] { return false; }, 200);  // the balance, the first paint

    const std::size_t before = heapInUse();
    GapMeter meter;
    QElapsedTimer watched;
    watched.start();
    auto* rent = window.findChild<QAbstractButton*>(QString::fromUtf8("按钮_取号"));
    program.setCount(kBoardMaxRental);
    for (int round = 0; round < kManyNumbers / kBoardMaxRental; ++round) {
        rent->click();
        runUntil([&] { return !program.board->renting(); }, 30000);
    }
    many.rentalSeconds = static_cast<double>(watched.elapsed()) / 1000;
    runUntil([&] { return watched.elapsed() >= static_cast<qint64>(seconds * 1000); },
             static_cast<int>(seconds * 1000) + 1000);
    // After the rows have been polled and painted: what they cost to keep and show.
    const std::size_t after = heapInUse();

    many.seconds = static_cast<double>(watched.elapsed()) / 1000;
    many.largestGapMs = meter.gaps().largestMs;
    many.ticks = meter.gaps().ticks;
    many.rows = static_cast<int>(program.rows().size());
    for (const BoardRow& row : program.rows()) {
        many.waiting += row.state == RowState::Waiting ? 1 : 0;
        many.requests += row.requests;
    }
    many.bytesPerRow = many.rows > 0 ? static_cast<double>(after - before) / many.rows : 0;
    // Closing would release them all; the simulator goes with the benchmark anyway.
    return many;
}

double bareLoopGap(double seconds) {
    GapMeter meter;
    runUntil([] { return false; }, static_cast<int>(seconds * 1000));
    return meter.gaps().largestMs;
}

}  // namespace

int main(int argc, char* argv[]) {
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 20.0;
    // The service for the 100 numbers in a child process, before any thread: its work and its
    // memory are not this program's. Its SMS come after the run.
    bench::SimProcess sim([](int port) {
        sim::SimOptions options;
        options.smsDelay = std::chrono::minutes(30);
        options.maxNumbers = kManyNumbers;
        sim::SimServer server(options, manyNumbers());
        if (server.start("127.0.0.1", port) < 0) {
            std::_Exit(1);
        }
        while (true) {
            pause();
        }
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (!sim.running()) {
        std::fprintf(stderr, "board_window_bench: the simulator did not start\n");
        return 1;
    }

    const Latency latency = codeLatency();
    const Spread floor = bareHandOver(std::max(1, latency.toPaint.count));
    std::printf("code shown in its row, %d SMS (delays drawn from 0.3 to 4 s):\n",
                latency.toRow.count);
    std::printf("  reply sent -> row holds the code:  median %6.2f ms  max %6.2f ms\n",
                latency.toRow.medianMs, latency.toRow.maxMs);
    std::printf(
        "  reply sent -> table repainted:     median %6.2f ms  max %6.2f ms  (goal <= 100 ms)\n",
        latency.toPaint.medianMs, latency.toPaint.maxMs);
    std::printf("  floor: bare Qt hand-over, painted: median %6.2f ms  max %6.2f ms\n",
                floor.medianMs, floor.maxMs);
    std::printf("  ratio of the medians:              %6.2fx\n",
                latency.toPaint.medianMs / std::max(0.001, floor.medianMs));

    const double bareGap = bareLoopGap(seconds);
    const Many many = hundredNumbers(sim.port(), seconds);
    std::printf(
        "%d numbers on the board (%d waiting; rented in %.1f s), %d code requests in %.1f s:\n",
        many.rows, many.waiting, many.rentalSeconds, many.requests, many.seconds);
    std::printf(
        "  event loop, largest gap:           %6.1f ms (%d ticks of 10 ms)  (goal <= 20 ms)\n",
        many.largestGapMs, many.ticks);
    std::printf("  floor: bare Qt loop, largest gap:  %6.1f ms\n", bareGap);
    std::printf("  ratio to the bare loop:            %6.2fx\n",
                many.largestGapMs / std::max(0.001, bareGap));
    std::printf("  heap per row (board and window):   %6.0f bytes  (goal < 2048)\n",
                many.bytesPerRow);
    std::fflush(stdout);
    return 0;
}
