#pragma once

// The offer of numbers an earlier run left held: "有 N 个号码尚未结束：恢复 / 全部释放", where 恢复
// and 全部释放 are links (by mouse, or Tab and Enter). Hidden while there is nothing to offer. The
// main window shows one over its status bar, the board window one above its table.

#include <QLabel>

namespace vorpa {

class HeldOfferLabel : public QLabel {
    Q_OBJECT

  public:
    explicit HeldOfferLabel(QWidget* parent = nullptr);
    // One over the last part of `window`'s status bar (the part the messages go to), covering
    // it while an offer stands; null when the window has no status bar.
    static HeldOfferLabel* overStatusBar(QWidget& window);

    // Offers `count` numbers; 0 hides the offer.
    void offer(int count);
    int offered() const { return count_; }
    // The text as shown, without its link marks.
    QString shownText() const;

  Q_SIGNALS:
    void resumeAsked();
    void releaseAsked();

  private:
    int count_ = 0;
};

}  // namespace vorpa
