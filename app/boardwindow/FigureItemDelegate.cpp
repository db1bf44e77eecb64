#include "app/boardwindow/FigureItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include "app/boardwindow/FigureTexts.h"
#include "app/widgets/PlainToolTip.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

// Dark enough to read on a light list, warm enough to stand out.
const QColor kWarningText(0xb0, 0x3a, 0x00);

}  // namespace

FigureItemDelegate::FigureItemDelegate(const ProjectFigures& figures, int idColumn, QObject* parent)
    : QStyledItemDelegate(parent), figures_(figures), idColumn_(idColumn) {}

const ProjectFigure* FigureItemDelegate::figureOf(const QModelIndex& index) const {
    if (!index.isValid() || figures_.empty()) {
        return nullptr;
    }
    const QString id = index.siblingAtColumn(idColumn_).data(Qt::DisplayRole).toString();
    const auto found = figures_.find(id.toStdString());
    return found != figures_.end() && found->second.shown() ? &found->second : nullptr;
}

QString FigureItemDelegate::shownText(const QModelIndex& index) const {
    const QString title = index.data(Qt::DisplayRole).toString();
    const ProjectFigure* figure = figureOf(index);
    return figure != nullptr ? title + u"  "_s + figuresText(*figure) : title;
}

QString FigureItemDelegate::toolTipOf(const QModelIndex& index) const {
    const ProjectFigure* figure = figureOf(index);
    return figure != nullptr ? figuresToolTip(*figure) : QString();
}

void FigureItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const ProjectFigure* figure = figureOf(index);
    if (figure == nullptr) {
        return;
    }
    option->text = shownText(index);
    // A long title gives way in its middle: the figures at the end stay in sight.
    option->textElideMode = Qt::ElideMiddle;
    if (figure->low()) {
        option->palette.setColor(QPalette::Text, kWarningText);
        const QStyle* style =
            option->widget != nullptr ? option->widget->style() : QApplication::style();
        option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, option->widget);
        option->features |= QStyleOptionViewItem::HasDecoration;
        const int side = option->fontMetrics.height();
        option->decorationSize = QSize(side, side);
    }
}

bool FigureItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        if (const QString tip = toolTipOf(index); !tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), plainToolTip(tip), view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace vorpa
