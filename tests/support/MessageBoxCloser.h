#pragma once

// For the tests of the real window (Qt Widgets): answers every modal message box the way a
// user does, with its OK button, as soon as it is up, and keeps the texts it showed. The box
// runs its own event loop, so the check runs on a timer of the closer's own.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <utility>

namespace vorpa::testing {

class MessageBoxCloser {
  public:
    MessageBoxCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { closeShownBox(); });
        timer_.start();
    }

    // The texts of the boxes closed so far, oldest first.
    const QStringList& texts() const { return texts_; }
    // The same, and forgets them.
    QStringList take() { return std::exchange(texts_, {}); }

  private:
    void closeShownBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        texts_.append(box->text());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            box->close();
        }
    }

    QTimer timer_;
    QStringList texts_;
};

}  // namespace vorpa::testing
