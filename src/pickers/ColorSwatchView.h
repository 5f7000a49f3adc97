#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace velorin::pickers {

// A small colour sample: the colour over a checkerboard in a rounded square
// with a faint dark edge; without a colour, the bare checkerboard.
class ColorSwatchView : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSwatchView(QWidget *parent = nullptr);

    const std::optional<QColor> &color() const { return m_color; }
    void setColor(const std::optional<QColor> &color);

    QSize sizeHint() const override { return {20, 20}; }

    // Draws a swatch into rect: checkerboard, colour (when there is one),
    // then a border of borderAlpha black inside the edge, all rounded by
    // radius.
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QColor> &color, qreal radius,
                      qreal borderAlpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
};

} // namespace velorin::pickers
