// Start-up and shutdown of the client: the command line, the program-wide state with its
// service clients, the main window and the windows around it, the event loop, and the release of
// the state once the window is gone.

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
#include "app/program/CodeHook.h"
#include "app/program/ForwardingRecorder.h"
#include "app/program/HeldOffer.h"
#include "app/program/MigrationWatch.h"
#include "app/program/ProgramBoard.h"
#include "app/program/QtExchangeWaiter.h"
#include "app/shell/DesktopShell.h"
#include "app/shell/SingleInstance.h"
#include "app/startup/StartOptions.h"
#include "app/startup/Version.h"
#include "app/widgets/AfterFirstPaint.h"
#include "app/widgets/HeldOfferLabel.h"
#include "board/BoardSettings.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "service/ServiceEndpoint.h"
#include "state/AppState.h"
#include "status/StatusMessage.h"
#include "util/Encoding.h"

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
// what was recorded before. The windows read the program's clock.
vorpa::HistoryWindowOptions historyWindowOptions(const vorpa::HistoryStore* store,
                                                 const vorpa::Clock& clock) {
    if (store == nullptr) {
        return {.path = vorpa::historyFilePath(vorpa::processEnvironment()),
                .notice = "记录已关闭（pz.ini 中 [历史] 保存=0），这里只有以前的记录。",
                .clock = &clock};
    }
    const vorpa::HistoryOpenResult opened = store->openResult();
    return {.path = opened.path, .notice = vorpa::historyOpenMessage(opened), .clock = &clock};
}

// The start as this command line asks for it. Decided before QApplication exists, so that
// --help, --version and a refused address need no display.
vorpa::StartPlan planThisStart(int argc, char* argv[]) {
    return vorpa::planStart(std::vector<std::string>(argv, argv + argc),
                            {vorpa::processEnvironment(), vorpa::executableFolder(),
                             std::string(vorpa::ServiceEndpoint::defaultBaseUrl())});
}

// The window a start asks for: of this client, or of the one already running.
vorpa::ShellRequest askedWindow(const vorpa::StartPlan& plan) {
    return plan.openBoard     ? vorpa::ShellRequest::ShowBoard
           : plan.openHistory ? vorpa::ShellRequest::ShowHistory
           : plan.openStats   ? vorpa::ShellRequest::ShowStats
                              : vorpa::ShellRequest::ShowMain;
}

// The program-wide settings: the start plan's, with the code polling's pause and the notice
// switch. Nothing is sent before the user asks for it.
vorpa::AppSettings programSettings(vorpa::AppSettings settings) {
    settings.pollWaitMs = vorpa::kCodePollWaitMs;
    return settings;
}

// The main window, or null once the user has been told that it could not be made.
std::unique_ptr<vorpa::QtMainWindow> makeMainWindow() {
    try {
        return std::make_unique<vorpa::QtMainWindow>();
    } catch (const std::exception&) {
        showStartFailure();
        return nullptr;
    }
}

// What runs around the main window, wired as the parts work together: its control events run
// the operations, its requests (and the number board's) go through the exchange waiter, the
// number board, and the desktop shell with the tray menu, the history window and the board
// window. Made in this order and gone in the reverse, before the window and the state.
class WiredClient {
  public:
    WiredClient(vorpa::AppState& state, vorpa::QtMainWindow& window, vorpa::HistoryStore* history,
                const vorpa::BoardSettings& boardSettings)
        : state_(state),
          window_(window),
          history_(history),
          waiter_(window),
          board_(state, boardSettings),
          shell_(window, historyWindowOptions(history, state.clock())) {
        window.setEventHandler([&state, &window](vorpa::ControlId id, vorpa::ControlEvent event) {
            vorpa::dispatchEvent(state, window, id, event);
        });
        // Requests run off the UI thread while the window waits for them, alive.
        state.setExchangeWaiter(&waiter_);
        // What this client records shows in an open history window at once.
        if (history != nullptr) {
            recorder_.emplace(*history, [this] { shell_.historyRecorded(); });
            // Numbers this client rents are its own while it runs; after a login, those an
            // earlier run left held are offered in the status bar and the board window.
            held_.emplace(board_, history, *recorder_);
            state.setHistory(&held_->recorder());
            state.setHeldLedger(&held_->ledger());
            if (vorpa::HeldOfferLabel* label = vorpa::HeldOfferLabel::overStatusBar(window)) {
                held_->attach(label);
            }
            held_->setShowBoard([this] { shell_.showBoard(); });
        }
        shell_.setBoardMaker([this] {
            auto board = std::make_unique<vorpa::BoardWindow>(board_, window_.projectModel());
            if (held_) {
                held_->attach(&board->heldOffer());
            }
            return board;
        });
    }

    vorpa::DesktopShell& shell() { return shell_; }

    // pz.ini as read at start-up: 自动换号's caps for the board, and the code hook ([提醒] 命令)
    // for the main window's codes and the board's.
    void useSettings(const vorpa::SettingsSnapshot& settings) {
        board_.useSettings(settings);
        std::string refusal;
        codeHook_ = vorpa::CodeHook::fromSettings(settings, refusal);
        if (!refusal.empty()) {
            vorpa::showStatus(window_, refusal);
        }
        if (!codeHook_) {
            return;
        }
        vorpa::CodeHook* hook = codeHook_.get();
        state_.codeArrived = [this, hook](std::string_view number, std::string_view code,
                                          std::string_view sms, std::string_view projectId) {
            hook->run(vorpa::localToUtf8(number), std::string(code), vorpa::localToUtf8(sms),
                      vorpa::localToUtf8(projectId), vorpa::localToUtf8(state_.login().userId));
        };
        board_.setArrivalHook([hook](const vorpa::BoardRow& row) {
            hook->run(vorpa::localToUtf8(row.number), row.code, vorpa::localToUtf8(row.sms),
                      vorpa::localToUtf8(row.project.id), vorpa::localToUtf8(row.account));
        });
        // Each failed run is told once, in the main window's status bar and on the board.
        QObject::connect(hook, &vorpa::CodeHook::problem, hook, [this](const QString& message) {
            vorpa::showStatus(window_, message.toStdString());
            board_.tell(vorpa::utf8ToLocal(message.toStdString()));
        });
    }

    // Shows the main window, and the windows the start asks for besides.
    void show(const vorpa::StartPlan& plan) {
        // The icon is looked up in the desktop's icon themes, a walk through many folders: the
        // window is shown first and the icon follows within moments.
        vorpa::afterFirstPaint(window_, [this] {
            QApplication::setWindowIcon(QIcon::fromTheme(QString::fromUtf8(vorpa::kAppId)));
            shell_.showTrayIcon();
        });
        // What the history found at start (a damaged file moved aside, say) is told once.
        if (const std::string notice = state_.history().takeNotice(false); !notice.empty()) {
            vorpa::showStatus(window_, notice);
        }
        window_.show();
        if (history_ != nullptr) {
            migration_.emplace(
                *history_, [this](const std::string& line) { vorpa::showStatus(window_, line); },
                [this] { shell_.historyRecorded(); });
        }
        if (plan.openHistory) {
            shell_.showHistory();
        }
        if (plan.openBoard) {
            shell_.showBoard();
        }
        if (plan.openStats) {
            shell_.showStats();
        }
    }

    // After the event loop: the last requests go out, then the state lets go of what it was
    // lent.
    void finish() {
        // A board closed with the program releases its waiting numbers: those requests go out
        // before the connection does.
        board_.finish(kBoardFinishMs);
        if (held_) {
            held_->retire();
        }
        state_.setHeldLedger(nullptr);
        state_.setHistory(history_);
        // The hook's runs still going end now; what they would tell has nowhere to go.
        state_.codeArrived = nullptr;
        board_.setArrivalHook({});
        codeHook_.reset();
        // Exchanges started from the event loop end before the clients they use go.
        waiter_.endExchanges();
        state_.setExchangeWaiter(nullptr);
        state_.releaseGlobals();
        state_.setHistory(nullptr);
    }

  private:
    vorpa::AppState& state_;
    vorpa::QtMainWindow& window_;
    vorpa::HistoryStore* history_;
    vorpa::QtExchangeWaiter waiter_;
    // The number board (Ctrl+B, the tray menu, --board): many numbers at once on the main
    // window's login and project list. Its window is made when first shown; the board is idle
    // until it rents.
    vorpa::ProgramBoard board_;
    // The tray menu, Ctrl+H and the history window around the main window.
    vorpa::DesktopShell shell_;
    std::optional<vorpa::ForwardingRecorder> recorder_;
    std::optional<vorpa::HeldOffer> held_;
    std::unique_ptr<vorpa::CodeHook> codeHook_;
    std::optional<vorpa::MigrationWatch> migration_;
};

}  // namespace

int main(int argc, char* argv[]) {
    vorpa::StartPlan plan = planThisStart(argc, argv);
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
    if (instance.start(askedWindow(plan)) == vorpa::SingleInstance::Role::HandedOver) {
        return 0;
    }

    // Creates projectListClient, actionClient and the board's client. Nothing is sent before the
    // user asks for it; pz.ini was read once, by planStart (plan.fileSettings), except the
    // default project, which is read at login.
    // The program's one clock: the state, the board and the history read their times from it.
    const vorpa::SystemClock clock;
    vorpa::AppState state(programSettings(std::move(plan.settings)), clock);
    // The history ([历史] of pz.ini): opened now, its file made by the first record; pruned of
    // rows past their keeping here, once. An older file is migrated on a thread of its own while
    // the window is in use (records wait in memory); the status bar follows it.
    const std::unique_ptr<vorpa::HistoryStore> history =
        vorpa::openHistoryStore(plan.history, vorpa::processEnvironment(), nullptr,
                                {.clock = &clock, .migrateInBackground = true});
    state.setHistory(history.get());

    const std::unique_ptr<vorpa::QtMainWindow> window = makeMainWindow();
    if (!window) {
        return 1;
    }
    WiredClient client(state, *window, history.get(), vorpa::readBoardSettings(plan.fileSettings));
    instance.setHandler([&client](vorpa::ShellRequest request) { client.shell().show(request); });
    client.useSettings(plan.fileSettings);
    client.show(plan);

    app.exec();
    instance.setHandler({});
    client.finish();
    return 0;
}
