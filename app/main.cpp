// Start-up and shutdown of the client: the command line, the program-wide state with its two
// service clients, the main window, the event loop, and the release of the state once the
// window is gone.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "app/boardwindow/BoardWindow.h"
#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "app/program/ForwardingRecorder.h"
#include "app/program/ProgramBoard.h"
#include "app/program/QtExchangeWaiter.h"
#include "app/shell/DesktopShell.h"
#include "app/shell/SingleInstance.h"
#include "app/startup/StartOptions.h"
#include "app/startup/Version.h"
#include "app/widgets/AfterFirstPaint.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "numbers/SmsArrival.h"
#include "service/ServiceEndpoint.h"
#include "state/AppState.h"
#include "state/StatusMessage.h"

namespace {

void showStartFailure() {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"),
                    QString::fromUtf8("运行时出错!\n\n错误信息：载入启动窗口失败\n"),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// How long the end of the program waits for the board's last releases.
constexpr int kBoardFinishMs = 10000;

// What the history window reads and says above its table. With recording off it still shows
// what was recorded before.
vorpa::HistoryWindowOptions historyWindowOptions(const vorpa::HistoryStore* store) {
    if (store == nullptr) {
        return {vorpa::historyFilePath(vorpa::processEnvironment()),
                "记录已关闭（pz.ini 中 [历史] 保存=0），这里只有以前的记录。"};
    }
    const vorpa::HistoryOpenResult opened = store->openResult();
    return {opened.path, vorpa::historyOpenMessage(opened)};
}

}  // namespace

int main(int argc, char* argv[]) {
    // Decided before QApplication exists, so that --help, --version and a refused address
    // need no display.
    vorpa::StartPlan plan =
        vorpa::planStart(std::vector<std::string>(argv, argv + argc),
                         {vorpa::processEnvironment(), vorpa::executableFolder(),
                          std::string(vorpa::ServiceEndpoint::defaultBaseUrl())});
    if (plan.exitStatus) {
        std::cout << plan.standardOutput << std::flush;
        std::cerr << plan.standardError << std::flush;
        return *plan.exitStatus;
    }

    QApplication app(argc, argv);
    // Ties the window to the desktop entry and its icon (a Wayland compositor and the
    // notification service go by the name).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(vorpa::kAppId));

    // A client already running with the same service address and settings file shows its
    // window instead, and this start ends here.
    vorpa::SingleInstance instance(QString::fromStdString(plan.instanceName));
    const vorpa::ShellRequest asked = plan.openBoard     ? vorpa::ShellRequest::ShowBoard
                                      : plan.openHistory ? vorpa::ShellRequest::ShowHistory
                                                         : vorpa::ShellRequest::ShowMain;
    if (instance.start(asked) == vorpa::SingleInstance::Role::HandedOver) {
        return 0;
    }

    // Creates projectListClient, then actionClient. Nothing is sent before the user asks for
    // it; of pz.ini only the service address and the notice switch are read at start-up.
    vorpa::AppSettings settings = std::move(plan.settings);
    settings.pollWaitMs = vorpa::kCodePollWaitMs;
    // [提醒] 通知 is read once, here: whether an arrived SMS is announced on the desktop.
    settings.announceSms = vorpa::readSmsAnnouncementSwitch(settings.settingsFilePath);
    vorpa::AppState state(std::move(settings));
    // The history ([历史] of pz.ini): opened now, its file made by the first record; pruned of
    // rows past their keeping here, once.
    const std::unique_ptr<vorpa::HistoryStore> history =
        vorpa::openHistoryStore(plan.history, vorpa::processEnvironment());
    state.setHistory(history.get());

    std::unique_ptr<vorpa::QtMainWindow> window;
    try {
        window = std::make_unique<vorpa::QtMainWindow>();
    } catch (const std::exception&) {
        showStartFailure();
        return 1;
    }
    window->setEventHandler([&state, &window](vorpa::ControlId id, vorpa::ControlEvent event) {
        vorpa::dispatchEvent(state, *window, id, event);
    });
    // Requests run off the UI thread while the window waits for them, alive.
    vorpa::QtExchangeWaiter waiter(*window);
    state.setExchangeWaiter(&waiter);

    // The number board (Ctrl+B, the tray menu, --board): many numbers at once on the main
    // window's login and project list. Its window is made when first shown; the board is idle
    // until it rents.
    vorpa::ProgramBoard board(state);

    // The tray menu, Ctrl+H and the history window around the main window; what this client
    // records shows in an open history window at once.
    vorpa::DesktopShell shell(*window, historyWindowOptions(history.get()));
    std::optional<vorpa::ForwardingRecorder> recorder;
    if (history) {
        recorder.emplace(*history, [&shell] { shell.historyRecorded(); });
        state.setHistory(&*recorder);
    }
    shell.setBoardMaker([&board, &window] {
        return std::make_unique<vorpa::BoardWindow>(board, window->projectModel());
    });
    instance.setHandler([&shell](vorpa::ShellRequest request) { shell.show(request); });

    // The icon is looked up in the desktop's icon themes, a walk through many folders: the
    // window is shown first and the icon follows within moments.
    vorpa::afterFirstPaint(*window, [&shell] {
        QApplication::setWindowIcon(QIcon::fromTheme(QString::fromUtf8(vorpa::kAppId)));
        shell.showTrayIcon();
    });
    // What the history found at start (a damaged file moved aside, say) is told once.
    if (const std::string notice = state.history().takeNotice(false); !notice.empty()) {
        vorpa::showStatus(*window, notice);
    }
    window->show();
    if (plan.openHistory) {
        shell.showHistory();
    }
    if (plan.openBoard) {
        shell.showBoard();
    }

    app.exec();
    instance.setHandler({});
    // A board closed with the program releases its waiting numbers: those requests go out
    // before the connection does.
    board.finish(kBoardFinishMs);
    state.setHistory(history.get());
    // Exchanges started from the event loop end before the clients they use go.
    waiter.endExchanges();
    state.setExchangeWaiter(nullptr);
    state.releaseGlobals();
    state.setHistory(nullptr);
    return 0;
}
