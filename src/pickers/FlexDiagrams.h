#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QStringView>

#include <utility>

class QPainter;

// The small pictures of the flexbox option cells: a few rounded items
// placed as a keyword would place flex items in a container. Lengths are
// logical pixels in the picture's own box, origin at its top-left, y down.
// Nothing is clamped but the no-wrap widths: in a box too small, items
// overlap. Keywords are compared exactly (case-sensitive, untrimmed).
namespace velorin::pickers {

// The colour of every item and direction arrow: the accent colour in a
// selected cell, else the secondary label colour.
QColor itemColor(bool selected, const QPalette &palette);

struct DiagramItem
{
    QRectF rect;
    qreal opacity = 1.0;

    friend bool operator==(const DiagramItem &, const DiagramItem &) = default;
};

class FlexDiagram
{
public:
    enum class Kind {
        JustifyContent, // three bars in a row
        AlignItems,     // three bars of heights 10, 20, 14
        AlignContent,   // two rows of three items
        NoWrap,         // four items on one line, the last fading
        Wrap,           // three items, two wrapped below
        WrapReverse,    // the same, wrapped above
    };

    FlexDiagram(Kind kind, QString value = {})
        : m_kind(kind)
        , m_value(std::move(value))
    {
    }

    Kind kind() const { return m_kind; }
    const QString &value() const { return m_value; }

    // The items in drawing order for a box of size.
    QList<DiagramItem> items(QSizeF size) const;
    // Fills the items into box in color, corner radius 1.5.
    void paint(QPainter &painter, const QRectF &box, const QColor &color) const;

    // The left edges of the three justify-content bars of width barWidth,
    // `margin` in from either side; none for a keyword it does not know.
    static QList<qreal> justifyXPositions(QStringView value, qreal width, qreal barWidth, qreal margin);
    // The tops of the two align-content rows of height rowHeight, rowGap
    // apart, `padding` in from top and bottom.
    static std::pair<qreal, qreal> alignContentRowTops(QStringView value, QSizeF size, qreal rowHeight, qreal rowGap,
                                                       qreal padding);

private:
    Kind m_kind;
    QString m_value;
};

} // namespace velorin::pickers
