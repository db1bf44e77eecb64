// Loading a project list of 100 to 100,000 projects into the in-memory and the Qt window, next
// to what PCRE2 alone needs for the same scan, and the memory the loaded list keeps per project.
// Prints figures and the ratios of the loading to the bare scan; asserts nothing.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "actions/AccountActions.h"
#include "app/mainwindow/QtMainWindow.h"
#include "bench/projects/BareScan.h"
#include "bench/projects/ProjectReplyGenerator.h"
#include "projects/ApplySelectedProject.h"
#include "projects/ProjectList.h"
#include "protocol/ProjectListReply.h"
#include "status/StatusMessage.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "util/Encoding.h"
#include "util/Utf8Check.h"

namespace vorpa::bench {
namespace {

using vorpa::testing::testSettings;

// The sizes measured; the stages are shown at kStageCount.
constexpr int kProjectCounts[] = {100, 1000, 10000, 100000};
constexpr int kStageCount = 10000;
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

const std::string& projectReply(int count = kStageCount) {
    static std::map<int, std::string> replies;
    auto [it, inserted] = replies.try_emplace(count);
    if (inserted) {
        it->second = makeProjectReply(count);
    }
    return it->second;
}

// A directory holding a pz.ini that selects a project in the middle of the list.
class SettingsDir {
  public:
    SettingsDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "vorpa-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::ofstream(path_ / "pz.ini", std::ios::binary)
                << utf8ToLocal("[配置]\r\n默认项目=5000\r\n");
        }
    }
    ~SettingsDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SettingsDir(const SettingsDir&) = delete;
    SettingsDir& operator=(const SettingsDir&) = delete;
    std::string iniPath() const { return (path_ / "pz.ini").string(); }

  private:
    std::filesystem::path path_;
};

// PCRE2 alone: compile, JIT and every match with both groups' offsets, over the reply taken
// as valid UTF-8 (`checked`: PCRE2 checks it first, as for a text from outside).
void scanAlone(benchmark::State& st, bool checked) {
    const std::string& reply = projectReply(static_cast<int>(st.range(0)));
    std::size_t found = 0;
    bool jit = false;
    std::vector<GroupSpans> spans;
    for (auto _ : st) {
        BareScan scan(kProjectPattern);
        scan.scan(reply, spans, checked);
        benchmark::DoNotOptimize(spans.data());
        found = spans.size();
        jit = scan.usesJit();
    }
    st.counters["projects"] = static_cast<double>(found);
    st.counters["jit"] = jit ? 1 : 0;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * reply.size()));
}

void bareScan(benchmark::State& st) {
    scanAlone(st, false);
}

void bareScanCheckingUtf8(benchmark::State& st) {
    scanAlone(st, true);
}

void loadIntoMemoryWindow(benchmark::State& st) {
    const std::string& reply = projectReply(static_cast<int>(st.range(0)));
    SettingsDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.iniPath()}));
    std::unique_ptr<testing::InMemoryWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window = std::make_unique<testing::InMemoryWindow>();
        std::string received = reply;  // the reply as the channel hands it over
        st.ResumeTiming();
        RegexMatcher matcher;  // one per login, as the login handler has it
        fillProjectList(state, *window, matcher, std::move(received));
        benchmark::ClobberMemory();
    }
    st.counters["projects"] = window ? window->comboItemCount() : 0;
    st.counters["selected"] = window ? window->comboSelection() : -1;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * reply.size()));
}

// The same loading into the real window, shown on the offscreen platform.
void loadIntoQtWindow(benchmark::State& st) {
    const std::string& reply = projectReply(static_cast<int>(st.range(0)));
    SettingsDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.iniPath()}));
    std::unique_ptr<QtMainWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window.reset();
        window = std::make_unique<QtMainWindow>();
        window->show();
        QApplication::processEvents();
        std::string received = reply;
        st.ResumeTiming();
        RegexMatcher matcher;
        fillProjectList(state, *window, matcher, std::move(received));
        QApplication::processEvents();  // what the window does with the new items, too
    }
    st.counters["projects"] = window ? window->comboItemCount() : 0;
    st.counters["selected"] = window ? window->comboSelection() : -1;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * reply.size()));
}

// The stages of the loading one by one, to show where its time goes.
void stageCheckUtf8(benchmark::State& st) {
    for (auto _ : st) {
        benchmark::DoNotOptimize(isNulFreeUtf8(projectReply()));
    }
}

void stageResultKeywords(benchmark::State& st) {
    testing::InMemoryWindow window;
    for (auto _ : st) {
        showResultMessageForUtf8(window, projectReply());
    }
}

void stageMatcher(benchmark::State& st) {
    for (auto _ : st) {
        RegexMatcher matcher;
        matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::string(projectReply()));
        benchmark::DoNotOptimize(matcher.matchCount());
    }
}

void stageMatcherTexts(benchmark::State& st) {
    RegexMatcher matcher;
    matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::string(projectReply()));
    const int count = matcher.matchCount();
    std::string id;
    std::string title;
    for (auto _ : st) {
        for (int match = 1; match <= count; ++match) {
            matcher.readSubMatchText(match, 1, id);
            matcher.readSubMatchText(match, 2, title);
            benchmark::DoNotOptimize(id.data());
            benchmark::DoNotOptimize(title.data());
        }
    }
}

// What the in-memory window itself costs: the batch with the texts ready, and the lookup.
void stageWindowFill(benchmark::State& st) {
    RegexMatcher matcher;
    matcher.compileUtf8SubjectAsBytes(kProjectPattern, std::string(projectReply()));
    TextRows projects(2);
    for (int match = 1; match <= matcher.matchCount(); ++match) {
        projects.appendRow({matcher.subMatchText(match, 1), matcher.subMatchText(match, 2)});
    }
    std::unique_ptr<testing::InMemoryWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window = std::make_unique<testing::InMemoryWindow>();
        TextRows rows = projects;
        st.ResumeTiming();
        window->setProjectRows(std::move(rows));
        window->setComboSelection(kStageCount / 2);
        applySelectedProject(*window);
    }
}

void everyCount(benchmark::internal::Benchmark* b) {
    for (const int count : kProjectCounts) {
        b->Arg(count);
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(bareScan)->Apply(everyCount);
BENCHMARK(bareScanCheckingUtf8)->Apply(everyCount);
BENCHMARK(loadIntoMemoryWindow)->Apply(everyCount);
BENCHMARK(loadIntoQtWindow)->Apply(everyCount);
BENCHMARK(stageCheckUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(stageResultKeywords)->Unit(benchmark::kMillisecond);
BENCHMARK(stageMatcher)->Unit(benchmark::kMillisecond);
BENCHMARK(stageMatcherTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(stageWindowFill)->Unit(benchmark::kMillisecond);

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Resident memory the loaded list keeps: the growth of the process from a fresh, shown window
// to the same window holding the list, once the loading's own buffers are gone, per project.
template <typename Window>
double residentBytesPerProject(int count) {
    const std::string& reply = projectReply(count);
    SettingsDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.iniPath()}));
    Window window;
    if constexpr (std::is_same_v<Window, QtMainWindow>) {
        window.show();
        QApplication::processEvents();
    }
    malloc_trim(0);
    const long before = residentKiB();
    {
        RegexMatcher matcher;
        fillProjectList(state, window, matcher, reply);
    }
    QApplication::processEvents();
    malloc_trim(0);
    const long after = residentKiB();
    return static_cast<double>(after - before) * 1024 / count;
}

void printResidentMemory() {
    std::printf("resident memory kept per loaded project (goal at 100,000: at most 300 bytes):\n");
    for (const int count : kProjectCounts) {
        std::printf("  %6d projects: Qt window %7.1f bytes, in-memory window %7.1f bytes\n", count,
                    residentBytesPerProject<QtMainWindow>(count),
                    residentBytesPerProject<testing::InMemoryWindow>(count));
    }
}

// Keeps the time of every benchmark so the ratios can be printed after the console output: the
// median of the repetitions when there are several, else the mean time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            Times& times = times_[run.run_name.function_name + "/" + run.run_name.args];
            if (median || (run.run_type == Run::RT_Iteration && !times.median)) {
                times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
            }
        }
    }

    void printRatio(const std::string& label, const std::string& measured,
                    const std::string& reference) const {
        const auto m = times_.find(measured);
        const auto r = times_.find(reference);
        if (m == times_.end() || r == times_.end() || r->second.real <= 0 || r->second.cpu <= 0) {
            return;
        }
        std::printf("%-46s %6.2f by wall time, %6.2f by CPU time\n", label.c_str(),
                    m->second.real / r->second.real, m->second.cpu / r->second.cpu);
    }

  private:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool median = false;
    };
    std::map<std::string, Times> times_;
};

}  // namespace
}  // namespace vorpa::bench

int main(int argc, char** argv) {
    // The real window needs no display: it is measured on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const int count : vorpa::bench::kProjectCounts) {
        std::printf("reply of %d projects: %zu bytes of UTF-8\n", count,
                    vorpa::bench::projectReply(count).size());
    }
    vorpa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nratios to the bare PCRE2 scan (goals at 10,000: Qt window at most 10, "
        "in-memory window at most 1.5):\n");
    for (const int count : vorpa::bench::kProjectCounts) {
        const std::string n = std::to_string(count);
        reporter.printRatio("  " + n + ", in-memory window / bare scan:",
                            "loadIntoMemoryWindow/" + n, "bareScan/" + n);
        reporter.printRatio("  " + n + ", Qt window (offscreen) / bare scan:",
                            "loadIntoQtWindow/" + n, "bareScan/" + n);
        reporter.printRatio("  " + n + ", in-memory window / scan checking UTF-8:",
                            "loadIntoMemoryWindow/" + n, "bareScanCheckingUtf8/" + n);
    }
    std::printf("\n");
    vorpa::bench::printResidentMemory();
    benchmark::Shutdown();
    return 0;
}
