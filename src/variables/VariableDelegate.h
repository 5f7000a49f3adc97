#pragma once

#include <QStyledItemDelegate>

namespace velorin::variables {

class VariablesListView;

// Paints the rows of the variables list: group headers (chevron, selector,
// count), variable rows (name, ":", swatch, value, divider; dimmed while
// dragged) and the no-matches line. Sizes are fixed per kind of row.
class VariableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // view: not owned; the delegate's parent.
    explicit VariableDelegate(VariablesListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // "1 var", "2 vars".
    static QString countText(qsizetype count);
    static int headerHeight();
    static int noMatchesHeight();

private:
    void paintHeader(QPainter &painter, const QRect &rect, int row) const;
    void paintVariable(QPainter &painter, const QRect &rect, int row) const;
    void paintNoMatches(QPainter &painter, const QRect &rect) const;

    VariablesListView *m_view; // not owned
};

} // namespace velorin::variables
