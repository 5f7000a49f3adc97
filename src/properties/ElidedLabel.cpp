#include "ElidedLabel.h"

#include "look/ShownText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace velorin::properties {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_shown = velorin::look::shownLine(text);
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ElidedLabel::setTextColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setItalic(bool italic)
{
    QFont changed = font();
    if (changed.italic() == italic)
        return;
    changed.setItalic(italic);
    setFont(changed);
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_shown), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

bool ElidedLabel::isElided() const
{
    return velorin::look::isCutForShowing(m_text) || fontMetrics().horizontalAdvance(m_shown) > width();
}

bool ElidedLabel::showCutText(QWidget *container, QHelpEvent *event)
{
    for (ElidedLabel *label : container->findChildren<ElidedLabel *>()) {
        if (!label->isVisible() || !label->isElided())
            continue;
        const QRect area(label->mapTo(container, QPoint(0, 0)), label->size());
        if (area.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), label->shownText(), container, area);
            return true;
        }
    }
    return false;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_shown, m_elideMode, width()));
}

} // namespace velorin::properties
