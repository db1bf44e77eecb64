#include "app/program/ProgramBoard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "actions/LoginRenewal.h"
#include "util/Encoding.h"
#include "util/IniFile.h"
#include "util/SettingsLocation.h"
#include "util/SettingsTable.h"

namespace vorpa {

ProgramBoard::ProgramBoard(AppState& state, BoardSettings settings)
    : state_(state),
      driver_(state.clock()),
      channel_(state),
      board_(state, channel_, driver_, settings),
      replace_(board_),
      relay_(board_) {
    replace_.setListener(&relay_);
    driver_.setWake([this] { board_.wake(); });
    channel_.setRenewalStopped(
        [listener = std::weak_ptr<BoardListener*>(listener_)](RenewalStop why) {
            const auto alive = listener.lock();
            if (alive && *alive != nullptr) {
                (*alive)->boardNotice(utf8ToLocal(renewalStopMessage(why)));
            }
        });
}

void ProgramBoard::useSettings(SettingsSnapshot settings) {
    settings_ = std::move(settings);
    autoCopy_ = settings_.get(setting::kBoardAutoCopyCode);
}

bool ProgramBoard::setAutoCopyCodes(bool on) {
    autoCopy_ = on;
    const std::string& path = state_.settingsFilePath();
    if (state_.makeSettingsFolderOnSave() && !makeSettingsFolder(path)) {
        return false;
    }
    const SettingNameInFile name = settingNameInFile(setting::kBoardAutoCopyCode.name);
    return writeIniValue(path, name.section, name.key, on ? "1" : "0");
}

std::string ProgramBoard::rentForCodes(const BoardProject& project, int codes) {
    const ReadLimits read = readReplaceLimits(settings_, codes);
    if (!read.problem.empty()) {
        return read.problem;
    }
    BoardProject priced = project;
    if (priced.price.empty()) {
        // The price of the main window's project list: what a spend cap counts with.
        priced.price = state_.projectPrices().priceOf(project.id);
    }
    return replace_.start(priced, read.limits);
}

bool ProgramBoard::loggedIn() const {
    return !state_.login().userId.empty() || !state_.login().token.empty();
}

std::string ProgramBoard::account() const {
    return state_.login().userId;
}

void ProgramBoard::finish(int timeoutMs) {
    if (board_.idle()) {
        return;
    }
    // The board tells nobody when its queue has run dry; this runs once, at the very end, so
    // a short look every few milliseconds costs nothing worth a signal.
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (board_.idle() || waited.elapsed() >= timeoutMs) {
            loop.quit();
        }
    });
    look.start();
    loop.exec();
}

}  // namespace vorpa
