#pragma once

// Draws the project chooser's list: each title with its project's recent figures beside it
// ("微信注册  92% · 0:38"), a project that seldom gets its SMS in a warning colour with a
// warning sign, and a tooltip that says what the figures count. The list's model (the main
// window's project list) stays as it is; the edit field keeps the bare title.

#include <QStyledItemDelegate>

#include "board/ProjectFigures.h"

namespace vorpa {

class FigureItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // `figures` outlives the delegate. `idColumn` is the column of the project IDs in the
    // list's model, beside the titles shown.
    FigureItemDelegate(const ProjectFigures& figures, int idColumn, QObject* parent);

    // The figures of the item's project; null when none are shown for it.
    const ProjectFigure* figureOf(const QModelIndex& index) const;
    // The text the list shows for the item.
    QString shownText(const QModelIndex& index) const;
    // The item's tooltip as text (shown plain); empty without figures.
    QString toolTipOf(const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    const ProjectFigures& figures_;
    int idColumn_;
};

}  // namespace vorpa
