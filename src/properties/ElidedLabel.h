#pragma once

#include <QColor>
#include <QWidget>

namespace velorin::properties {

// One line of text, cut with an ellipsis where it does not fit. It takes no
// mouse events, so a click on it reaches the row it stands in.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void setElideMode(Qt::TextElideMode mode);
    // An invalid colour paints in the palette's window text.
    void setTextColor(const QColor &color);
    void setItalic(bool italic);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QColor m_color;
};

} // namespace velorin::properties
