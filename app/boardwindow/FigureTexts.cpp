#include "app/boardwindow/FigureTexts.h"

#include "app/boardwindow/BoardTableModel.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

QString waitText(std::int64_t seconds) {
    return BoardTableModel::elapsedText(seconds * 1000);
}

}  // namespace

QString figuresText(const ProjectFigure& figure) {
    if (!figure.shown()) {
        return {};
    }
    QString text = u"%1%"_s.arg(figure.ratePercent());
    if (figure.medianSeconds) {
        text += u" · "_s + waitText(*figure.medianSeconds);
    }
    return text;
}

QString usualWaitText(const ProjectFigure& figure) {
    if (!figure.shown() || !figure.medianSeconds) {
        return {};
    }
    return u"通常 "_s + waitText(*figure.medianSeconds);
}

QString figuresToolTip(const ProjectFigure& figure) {
    if (!figure.shown()) {
        return {};
    }
    QString tip = u"近%1天：取号 %2 次，收到短信 %3 次（成功率 %4%）"_s.arg(kFigureDays)
                      .arg(figure.rentals)
                      .arg(figure.codes)
                      .arg(figure.ratePercent());
    if (figure.medianSeconds) {
        tip += u"，收到短信的中位时间 %1"_s.arg(waitText(*figure.medianSeconds));
    }
    if (figure.low()) {
        tip += u"\n成功率低于 %1%：多数号码收不到短信"_s.arg(kLowRatePercent);
    }
    return tip;
}

QString lowRateNotice(const QString& title, const ProjectFigure& figure) {
    return u"注意：%1 近%2天成功率只有 %3%（%4 次取号）"_s.arg(title)
        .arg(kFigureDays)
        .arg(figure.ratePercent())
        .arg(figure.rentals);
}

}  // namespace vorpa
