// Memory of the client after a login that loads a long project list, next to the minimal
// one-window Qt program: the program's own wiring (program state, the real window, the event
// table) in a process of its own per list size, logging in against vorpa-sim serving that many
// projects. Prints the resident and proportional set sizes when idle after start-up and after
// the login, what the list keeps per project, and the time from the click on 登陆 to the
// message box. Asserts nothing.
//
//   login_memory_bench [--projects N]...     (default: 10000 and 100000)

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sim/SimProcess.h"
#include "bench/startup/ProbedRun.h"
#include "tests/support/WiredProgram.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lets the event loop run for a while: what the program does when nobody touches it.
void idleFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Closes the message box as soon as it is up and notes when that was.
void closeMessageBoxWhenShown(Clock::time_point& shownAt) {
    QTimer::singleShot(1, qApp, [&shownAt] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            closeMessageBoxWhenShown(shownAt);
            return;
        }
        shownAt = Clock::now();
        box->close();
    });
}

// The child: the program as main() wires it, one login, its memory before and after.
int runChild(int argc, char** argv, int port, int projects) {
    QApplication app(argc, argv);
    vorpa::AppSettings settings;
    settings.endpoint = vorpa::ServiceEndpoint("http://127.0.0.1:" + std::to_string(port));
    settings.settingsFilePath = std::filesystem::temp_directory_path() / "vorpa-bench-none.ini";
    vorpa::testing::WiredProgram program(std::move(settings));
    idleFor(500);
    const auto idle = vorpa::bench::processMemory(::getpid());

    program.window->setEditText(vorpa::ControlId::编辑框_用户名, "vorpa");
    program.window->setEditText(vorpa::ControlId::编辑框_密码, "vorpa123");
    Clock::time_point shownAt{};
    closeMessageBoxWhenShown(shownAt);
    const auto clicked = Clock::now();
    vorpa::dispatchEvent(program.state, *program.window, vorpa::ControlId::按钮_登陆,
                         vorpa::ControlEvent::Clicked);
    const double loginMs = std::chrono::duration<double, std::milli>(shownAt - clicked).count();
    idleFor(500);
    const auto after = vorpa::bench::processMemory(::getpid());
    std::printf("%d %ld %ld %ld %ld %.1f %d\n", projects, idle.rssKiB, idle.pssKiB, after.rssKiB,
                after.pssKiB, loginMs, program.window->comboItemCount());
    return 0;
}

std::string simData(int projects) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vorpa-bench-projects-" + std::to_string(::getpid()) + ".json");
    static const char* const kApps[] = {"微信", "抖音",   "淘宝",   "京东",
                                        "美团", "支付宝", "拼多多", "哔哩哔哩"};
    std::ofstream out(path);
    out << R"({"projects": [)";
    for (int i = 0; i < projects; ++i) {
        out << (i > 0 ? "," : "") << R"({"id": )" << 100000 + i
            << R"(, "price": "0.50", "title": ")" << kApps[i % 8] << "注册" << i
            << R"(", "note": "每条0.50元"})";
    }
    out << "]}";
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    }
    std::vector<int> counts;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--projects") == 0) {
            counts.push_back(std::atoi(argv[i + 1]));
        }
    }
    if (counts.empty()) {
        counts = {10000, 100000};
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const auto floor =
        vorpa::bench::runProbed(VORPA_MINIMAL_WINDOW_PROGRAM, {}, VORPA_FIRST_PAINT_PROBE, 500);
    std::printf("minimal window, idle: RSS %.1f MiB, PSS %.1f MiB\n\n",
                static_cast<double>(floor.idle.rssKiB) / 1024,
                static_cast<double>(floor.idle.pssKiB) / 1024);
    std::printf("%9s %14s %14s %14s %14s %12s %12s %10s\n", "projects", "idle RSS MiB",
                "idle PSS MiB", "login RSS MiB", "login PSS MiB", "B/project", "PSS-floor",
                "login ms");
    for (const int count : counts) {
        const std::string data = simData(count);
        double figures[6] = {};
        int listed = 0;
        {
            vorpa::bench::SimProcess sim(VORPA_SIM_PROGRAM, {"--data", data});
            const std::string command = std::string(argv[0]) + " --child " +
                                        std::to_string(sim.port()) + " " + std::to_string(count);
            FILE* child = ::popen(command.c_str(), "r");
            int n = 0;
            if (child != nullptr) {
                long idleRss = 0, idlePss = 0, rss = 0, pss = 0;
                double ms = 0;
                if (std::fscanf(child, "%d %ld %ld %ld %ld %lf %d", &n, &idleRss, &idlePss, &rss,
                                &pss, &ms, &listed) == 7) {
                    figures[0] = static_cast<double>(idleRss) / 1024;
                    figures[1] = static_cast<double>(idlePss) / 1024;
                    figures[2] = static_cast<double>(rss) / 1024;
                    figures[3] = static_cast<double>(pss) / 1024;
                    figures[4] = static_cast<double>(rss - idleRss) * 1024 / count;
                    figures[5] = ms;
                }
                ::pclose(child);
            }
        }
        std::filesystem::remove(data);
        std::printf("%9d %14.1f %14.1f %14.1f %14.1f %12.1f %+12.1f %10.0f%s\n", count, figures[0],
                    figures[1], figures[2], figures[3], figures[4],
                    figures[3] - static_cast<double>(floor.idle.pssKiB) / 1024, figures[5],
                    listed == count ? "" : "  (list incomplete!)");
    }
    std::printf(
        "\nB/project: login RSS less idle RSS, per project (goal at 100,000: at most 300)\n"
        "PSS-floor: PSS after the login less the minimal window's idle PSS, MiB\n");
    return 0;
}
