#include "app/shell/BoardFigures.h"

#include <QMetaObject>
#include <QTimer>
#include <utility>

#include "app/boardwindow/BoardWindow.h"
#include "app/historywindow/HistoryReader.h"
#include "history/HistoryStore.h"

namespace vorpa {
namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

ProjectFigures figuresOf(const HistoryStats& stats) {
    ProjectFigures figures;
    for (const ProjectStats& project : stats.projects) {
        figures[project.projectId] = {project.rentals, project.codes, project.medianSeconds()};
    }
    return figures;
}

}  // namespace

BoardFigures::BoardFigures(const std::string& path, const Clock* clock, QObject* parent)
    : QObject(parent), path_(path), clock_(clock) {
    soon_ = new QTimer(this);
    soon_->setSingleShot(true);
    soon_->setInterval(kRecordedDelayMs);
    connect(soon_, &QTimer::timeout, this, &BoardFigures::read);
}

BoardFigures::~BoardFigures() {
    // The reading thread ends before the window it would answer to can go.
    reader_.reset();
}

void BoardFigures::attach(BoardWindow* window) {
    window_ = window;
    if (window != nullptr) {
        // The reading thread starts with the first board window: most runs never open one.
        if (!reader_) {
            reader_ = std::make_unique<HistoryReader>(path_);
        }
        connect(window, &BoardWindow::figuresWanted, this, &BoardFigures::read);
        read();
    }
}

void BoardFigures::recorded() {
    if (!window_.isNull() && window_->isVisible() && !soon_->isActive()) {
        soon_->start();
    }
}

void BoardFigures::read() {
    if (window_.isNull()) {
        return;
    }
    const std::uint64_t read = ++reads_;
    const std::string account = window_->figuresAccount();
    if (account.empty()) {
        // Before a login there is no account to count for; nothing is shown.
        window_->setProjectFigures({});
        Q_EMIT figuresShown();
        return;
    }
    StatsFilter filter;
    filter.sinceMs = clock_.wallMs() - kFigureDays * kMsPerDay;
    filter.account = account;
    // Two services may know the same account name; the figures are this service's alone.
    filter.service = window_->figuresService();
    reader_->post([this, read, filter](HistoryStore* store) {
        ProjectFigures figures =
            store != nullptr ? figuresOf(store->stats(filter)) : ProjectFigures{};
        QMetaObject::invokeMethod(
            this,
            [this, read, figures = std::move(figures)]() mutable {
                if (read == reads_ && !window_.isNull()) {
                    window_->setProjectFigures(std::move(figures));
                    Q_EMIT figuresShown();
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vorpa
