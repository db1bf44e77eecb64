#include "app/program/ProgramBoard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "actions/LoginRenewal.h"
#include "util/Encoding.h"

namespace vorpa {

ProgramBoard::ProgramBoard(AppState& state, BoardSettings settings)
    : state_(state), channel_(state), board_(state, channel_, driver_, settings) {
    driver_.setWake([this] { board_.wake(); });
    channel_.setRenewalStopped(
        [listener = std::weak_ptr<BoardListener*>(listener_)](RenewalStop why) {
            const auto alive = listener.lock();
            if (alive && *alive != nullptr) {
                (*alive)->boardNotice(utf8ToLocal(renewalStopMessage(why)));
            }
        });
}

bool ProgramBoard::loggedIn() const {
    return !state_.login().userId.empty() || !state_.login().token.empty();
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
