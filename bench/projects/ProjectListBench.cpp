// Loading a project list of 10,000 projects, next to what PCRE2 alone needs for the same scan.
// Prints figures and the ratio of the loading to the bare scan; asserts nothing.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/state/StatusMessage.h"
#include "app/window/QtMainWindow.h"
#include "bench/projects/BareScan.h"
#include "bench/projects/ProjectReplyGenerator.h"
#include "projects/ApplySelectedProject.h"
#include "projects/ProjectList.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "util/Encoding.h"
#include "util/Utf8Check.h"

namespace vorpa::bench {
namespace {

using vorpa::testing::testSettings;

constexpr int kProjectCount = 10000;
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

const std::string& projectReply() {
    static const std::string reply = makeProjectReply(kProjectCount);
    return reply;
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
    const std::string& reply = projectReply();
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
    const std::string& reply = projectReply();
    SettingsDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.iniPath()}));
    std::unique_ptr<testing::InMemoryWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window = std::make_unique<testing::InMemoryWindow>();
        st.ResumeTiming();
        RegexMatcher matcher;  // one per login, as the login handler has it
        fillProjectList(state, *window, matcher, reply);
        benchmark::ClobberMemory();
    }
    st.counters["projects"] = window ? window->comboItemCount() : 0;
    st.counters["selected"] = window ? window->comboSelection() : -1;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * reply.size()));
}

// The same loading into the real window, shown on the offscreen platform.
void loadIntoQtWindow(benchmark::State& st) {
    const std::string& reply = projectReply();
    SettingsDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.iniPath()}));
    std::unique_ptr<QtMainWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window.reset();
        window = std::make_unique<QtMainWindow>();
        window->show();
        QApplication::processEvents();
        st.ResumeTiming();
        RegexMatcher matcher;
        fillProjectList(state, *window, matcher, reply);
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
        matcher.compileUtf8Subject(kProjectPattern, projectReply());
        benchmark::DoNotOptimize(matcher.matchCount());
    }
}

void stageMatcherTexts(benchmark::State& st) {
    RegexMatcher matcher;
    matcher.compileUtf8Subject(kProjectPattern, projectReply());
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

// What the in-memory window itself costs: the same calls with the texts ready.
void stageWindowFill(benchmark::State& st) {
    RegexMatcher matcher;
    matcher.compileUtf8Subject(kProjectPattern, projectReply());
    std::vector<std::pair<std::string, std::string>> projects;
    for (int match = 1; match <= matcher.matchCount(); ++match) {
        projects.emplace_back(matcher.subMatchText(match, 1), matcher.subMatchText(match, 2));
    }
    std::unique_ptr<testing::InMemoryWindow> window;
    for (auto _ : st) {
        st.PauseTiming();
        window = std::make_unique<testing::InMemoryWindow>();
        st.ResumeTiming();
        for (std::size_t i = 0; i < projects.size(); ++i) {
            const int position = static_cast<int>(i);
            window->insertComboItem(position, projects[i].second);
            const int row = window->insertTableRow(position);
            window->setTableCell(row, 0, projects[i].first);
            window->setTableCell(row, 1, projects[i].second);
        }
        window->setComboSelection(5000);
        applySelectedProject(*window);
    }
}

BENCHMARK(bareScan)->Unit(benchmark::kMillisecond);
BENCHMARK(bareScanCheckingUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(loadIntoMemoryWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(loadIntoQtWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(stageCheckUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(stageResultKeywords)->Unit(benchmark::kMillisecond);
BENCHMARK(stageMatcher)->Unit(benchmark::kMillisecond);
BENCHMARK(stageMatcherTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(stageWindowFill)->Unit(benchmark::kMillisecond);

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
            Times& times = times_[run.run_name.function_name];
            if (median || (run.run_type == Run::RT_Iteration && !times.median)) {
                times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
            }
        }
    }

    void printRatio(const char* label, const std::string& measured,
                    const std::string& reference) const {
        const auto m = times_.find(measured);
        const auto r = times_.find(reference);
        if (m == times_.end() || r == times_.end() || r->second.real <= 0 || r->second.cpu <= 0) {
            return;
        }
        std::printf("%-38s %6.2f by wall time, %6.2f by CPU time  (%s / %s)\n", label,
                    m->second.real / r->second.real, m->second.cpu / r->second.cpu,
                    measured.c_str(), reference.c_str());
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
    std::printf("reply: %d projects, %zu bytes of UTF-8\n", vorpa::bench::kProjectCount,
                vorpa::bench::projectReply().size());
    vorpa::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("target for the in-memory window: at most 1.5\n");
    reporter.printRatio("in-memory window / bare PCRE2 scan:", "loadIntoMemoryWindow", "bareScan");
    reporter.printRatio("Qt window (offscreen) / bare PCRE2 scan:", "loadIntoQtWindow", "bareScan");
    // The loading checks the reply's UTF-8 itself; next to a scan that has PCRE2 check it.
    reporter.printRatio("in-memory window / scan checking UTF-8:", "loadIntoMemoryWindow",
                        "bareScanCheckingUtf8");
    benchmark::Shutdown();
    return 0;
}
