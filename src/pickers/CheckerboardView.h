#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace velorin::pickers {

// The backdrop under colours that may be translucent: 4-pixel squares of
// light grey (two thirds) and white, light grey at the top-left, laid from
// the top-left corner so the last row and column may reach past the size.
class CheckerboardView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    struct Square
    {
        QRectF rect;
        bool grey;
    };

    // The squares that cover size, row by row.
    static QList<Square> squares(QSizeF size);
    // Draws them at origin; the caller clips.
    static void paint(QPainter &painter, const QRectF &area);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velorin::pickers
