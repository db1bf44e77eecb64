#include "app/widgets/HeldOfferLabel.h"

#include <QStatusBar>
#include <QTextDocument>

namespace vorpa {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kResumeLink = "resume"_L1;
constexpr auto kReleaseLink = "release"_L1;

}  // namespace

HeldOfferLabel::HeldOfferLabel(QWidget* parent) : QLabel(parent) {
    setObjectName(u"尚未结束的号码"_s);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Over the status bar it covers the status text while the offer stands.
    setAutoFillBackground(true);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == kResumeLink) {
            Q_EMIT resumeAsked();
        } else if (link == kReleaseLink) {
            Q_EMIT releaseAsked();
        }
    });
    hide();
}

HeldOfferLabel* HeldOfferLabel::overStatusBar(QWidget& window) {
    auto* bar = window.findChild<QStatusBar*>();
    if (bar == nullptr) {
        return nullptr;
    }
    const QList<QLabel*> parts = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    auto* label = new HeldOfferLabel(bar);
    label->setGeometry(parts.isEmpty() ? bar->rect() : parts.back()->geometry());
    return label;
}

void HeldOfferLabel::offer(int count) {
    count_ = count;
    if (count <= 0) {
        clear();
        hide();
        return;
    }
    setText(
        u"有 %1 个号码尚未结束：<a href=\"%2\">恢复</a> / <a href=\"%3\">全部释放</a>"_s.arg(count)
            .arg(kResumeLink, kReleaseLink));
    show();
    raise();
}

QString HeldOfferLabel::shownText() const {
    QTextDocument document;
    document.setHtml(text());
    return document.toPlainText();
}

}  // namespace vorpa
