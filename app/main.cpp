// Start-up and shutdown of the client: the program-wide state with its two service clients, the
// main window, the event loop, and the release of the state once the window is gone.

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <exception>
#include <memory>
#include <utility>

#include "app/AppState.h"
#include "app/EventTable.h"
#include "app/StartupSettings.h"
#include "app/window/QtMainWindow.h"
#include "numbers/SmsArrival.h"

namespace {

// The executable's folder as a file-system path: pz.ini is kept there.
std::string executableDir() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

void showStartFailure() {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"),
                    QString::fromUtf8("运行时出错!\n\n错误信息：载入启动窗口失败\n"),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    // Creates projectListClient, then actionClient. Nothing is sent before the user asks for
    // it; of pz.ini only the notice switch is read at start-up.
    vorpa::AppSettings settings = vorpa::startupSettings(executableDir());
    // [提醒] 通知 is read once, here: whether an arrived SMS is announced on the desktop.
    settings.announceSms = vorpa::readSmsAnnouncementSwitch(settings.settingsFilePath);
    vorpa::AppState state(std::move(settings));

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
    window->show();

    app.exec();
    state.releaseGlobals();
    return 0;
}
