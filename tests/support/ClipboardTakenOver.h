#pragma once

// For the tests of the real windows (Qt Widgets): a desktop whose clipboard does not keep what
// the program puts there, as when another program takes the clipboard over at once. While it
// lives, every text put on the clipboard is replaced with its own at once.

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <utility>

namespace vorpa::testing {

class ClipboardTakenOver {
  public:
    explicit ClipboardTakenOver(QString kept = QStringLiteral("taken over"))
        : kept_(std::move(kept)) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(kept_);
        connection_ =
            QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [this, clipboard] {
                if (clipboard->text() != kept_) {
                    clipboard->setText(kept_);
                }
            });
    }
    ~ClipboardTakenOver() { QObject::disconnect(connection_); }
    ClipboardTakenOver(const ClipboardTakenOver&) = delete;
    ClipboardTakenOver& operator=(const ClipboardTakenOver&) = delete;

    // What the clipboard holds whatever is put there.
    const QString& kept() const { return kept_; }

  private:
    QString kept_;
    QMetaObject::Connection connection_;
};

}  // namespace vorpa::testing
