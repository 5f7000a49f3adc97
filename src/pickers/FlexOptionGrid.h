#pragma once

#include "OptionCell.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace velorin::pickers {

// The grid of keyword options for one flexbox property: cells in table
// order, row by row, in equal columns 8 apart. The cell whose keyword equals
// the current value exactly is shown selected; a click reports the cell's
// keyword (never its label) through onSelect, also for the selected cell.
// From the keyboard the arrows move between the cells as they stand in the
// grid (no wrapping), and Return, Enter or Space picks the focused cell.
class FlexOptionGrid : public QWidget
{
    Q_OBJECT

public:
    struct Option
    {
        QString keyword;
        QString label;
        OptionCell::Picture picture;
    };

    // The options and column count for a property name, or none for a name
    // outside the six flexbox properties ("align-self" shares the
    // align-items options).
    static QList<Option> optionsFor(QStringView propertyName);
    static int columnsFor(QStringView propertyName);

    FlexOptionGrid(const QList<Option> &options, int columns, const QString &current,
                   std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);

    QList<OptionCell *> cells() const { return m_cells; }
    // The cell shown selected, or null.
    OptionCell *selectedCell() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_columns;
    QList<OptionCell *> m_cells; // owned (children), in table order
};

} // namespace velorin::pickers
