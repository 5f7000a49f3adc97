#pragma once

#include "FlexDiagrams.h"
#include "PickerIcons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <variant>

namespace velorin::pickers {

// One option of a flexbox grid: a picture in a rounded box with the short
// label under it. The whole cell is one button; a click runs clicked().
class OptionCell : public QAbstractButton
{
    Q_OBJECT

public:
    // A direction arrow or a diagram.
    using Picture = std::variant<PickerIcon, FlexDiagram>;

    OptionCell(const QString &keyword, const QString &label, bool selected, Picture picture, QWidget *parent = nullptr);

    const QString &keyword() const { return m_keyword; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    const Picture &picture() const { return m_picture; }
    // The picture's box, in the cell's coordinates.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_keyword;
    QString m_label;
    bool m_selected;
    Picture m_picture;
};

// The grid of keyword options for one flexbox property: cells in table
// order, row by row, in equal columns 8 apart. The cell whose keyword equals
// the current value exactly is shown selected; a click reports the cell's
// keyword (never its label) through onSelect, also for the selected cell.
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

private:
    QList<OptionCell *> m_cells; // owned (children), in table order
};

} // namespace velorin::pickers
