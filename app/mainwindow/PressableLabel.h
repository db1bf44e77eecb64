#pragma once

// A label that acts when the left mouse button goes down over it, not on release, like a link.

#include <QLabel>

namespace vorpa {

class PressableLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  Q_SIGNALS:
    void pressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vorpa
