#pragma once

#include <QColor>
#include <QWidget>

class QHelpEvent;

namespace velorin::properties {

// One line of text, cut with an ellipsis where it does not fit. It takes no
// mouse events, so a click on it reaches the row it stands in. It keeps its
// whole text but measures and paints only as much of it as a line can show
// (look::shownLine), so that a value of megabytes costs what a short one
// does.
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

    // Whether the text is cut short at the label's width.
    bool isElided() const;
    // The text as one line shows it, before it is cut at the label's width.
    const QString &shownText() const { return m_shown; }
    // The label takes no mouse events, so the widget it stands in shows its
    // text: for a tooltip event of container, shows the shown text of the
    // cut label under the pointer, if any, in lines of a few dozen
    // characters, and returns whether it did.
    static bool showCutText(QWidget *container, QHelpEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_shown;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QColor m_color;
};

} // namespace velorin::properties
