#pragma once

// What a user reads in a tooltip: the tooltip a widget shows when the pointer rests on it (the
// same help event the window system sends), laid out the way QToolTip's label lays it out (rich
// text whenever Qt::mightBeRichText says so), read back as the characters on the screen, with
// whatever the text made of the layout (tables, images, a font size of its own).

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolTip>

namespace vorpa::testing {

struct ShownToolTip {
    QString text;       // the characters shown; line breaks as '\n'
    bool rich = false;  // tables, images or sizes of its own came from the text
};

inline ShownToolTip laidOut(const QString& toolTip) {
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip)) {
        document.setHtml(toolTip);
    } else {
        document.setPlainText(toolTip);
    }
    ShownToolTip shown;
    shown.text = document.toPlainText()
                     .replace(QChar(QChar::LineSeparator), QLatin1Char('\n'))
                     .replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        shown.rich = shown.rich || qobject_cast<QTextTable*>(frame) != nullptr;
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextCharFormat format = part.fragment().charFormat();
            shown.rich = shown.rich || format.isImageFormat() ||
                         format.hasProperty(QTextFormat::FontSizeAdjustment) ||
                         format.hasProperty(QTextFormat::FontPointSize) ||
                         format.hasProperty(QTextFormat::ForegroundBrush);
        }
    }
    return shown;
}

// The tooltip `widget` shows with the pointer at `at` (widget coordinates); empty when none.
inline QString toolTipAt(QWidget* widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The tooltip of a table cell, with the pointer in its middle.
inline ShownToolTip shownToolTip(QAbstractItemView& view, const QModelIndex& cell) {
    view.scrollTo(cell);
    return laidOut(toolTipAt(view.viewport(), view.visualRect(cell).center()));
}

// What a label shows: its text as it is when it is plain, laid out when the label takes it as rich
// text (Qt::RichText, or Qt::AutoText and text that looks like HTML).
inline ShownToolTip shownLabel(const QLabel& label) {
    const Qt::TextFormat format = label.textFormat();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
        return laidOut(label.text());
    }
    return {label.text(), false};
}

inline ShownToolTip shownToolTip(QWidget& widget) {
    return laidOut(toolTipAt(&widget, widget.rect().center()));
}

}  // namespace vorpa::testing
