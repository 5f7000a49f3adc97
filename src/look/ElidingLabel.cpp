/*
 * Keeps the whole title in m_fullText and gives QLabel only the version that fits, so text() may
 * be cut short. A new text, a resize and a font change each lead to elide(), which cuts afresh
 * from the whole text and not from what is shown.
 */
#include "ElidingLabel.h"

#include <QEvent>

namespace velorin::look {

ElidingLabel::ElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString &text)
{
    if (m_fullText == text && !text.isEmpty())
        return;
    m_fullText = text;
    setAccessibleName(text);
    updateGeometry();
    elide();
}

QSize ElidingLabel::sizeHint() const
{
    // Measured from the whole text: a label that asked for the width of its cut text would not
    // grow back when room returns.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    if (text() != shown)
        setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

} // namespace velorin::look
