#include "app/program/HeldInput.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vorpa {
namespace {

// The input a user makes on purpose; pointer movement and hovering go through, so the window
// still highlights what the pointer is over.
bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

HeldInput::HeldInput(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

HeldInput::~HeldInput() {
    qApp->removeEventFilter(this);
}

void HeldInput::release() {
    if (holds_ == 0 || --holds_ > 0) {
        return;
    }
    auto held = std::move(held_);
    held_.clear();
    for (auto& [receiver, event] : held) {
        if (receiver) {
            handedBack_.insert(event.get());
            // Posted events keep their order, ahead of input that arrives later.
            QCoreApplication::postEvent(receiver, event.release());
        }
    }
}

bool HeldInput::belongsToWindow(const QObject* receiver) const {
    if (receiver == window_->windowHandle()) {
        return true;
    }
    for (const QObject* o = receiver; o != nullptr; o = o->parent()) {
        if (o == window_) {
            return true;
        }
    }
    return false;
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event) {
    const bool handedBack = handedBack_.erase(event) > 0;
    if (!isUserInput(event->type()) || !belongsToWindow(receiver)) {
        return false;
    }
    if (holds_ > 0) {
        held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }
    if (handedBack) {
        // A dialog opened meanwhile (a message box after the reply) blocks the window.
        const QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != window_;
    }
    return false;
}

}  // namespace vorpa
