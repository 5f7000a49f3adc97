#include "ElidedLabel.h"

#include "look/ShownText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QToolTip>

namespace velorin::properties {

namespace {

// A tooltip's line, in UTF-16 units: a cut text of a thousand characters
// without a space would otherwise be one line wider than the screen, which
// the tooltip wraps only at spaces, leaving a box sized for the wrapped
// text around the one long line.
constexpr qsizetype tipLineLength = 100;
// A text up to this long reads best on one line, which any screen holds.
constexpr qsizetype tipOneLineLength = 200;

// text in lines of at most tipLineLength units, each ended after its last
// space where it has one in its second half, else between two characters.
QString inTipLines(const QString &text)
{
    if (text.size() <= tipOneLineLength)
        return text;
    QString lines;
    lines.reserve(text.size() + text.size() / tipLineLength + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (text.size() - start > tipLineLength) {
        qsizetype end = start + tipLineLength;
        const qsizetype space = text.lastIndexOf(u' ', end - 1);
        if (space >= start + tipLineLength / 2) {
            end = space + 1;
        } else {
            characters.setPosition(int(end));
            if (!characters.isAtBoundary() && characters.toPreviousBoundary() > start)
                end = characters.position();
        }
        lines.append(QStringView(text).sliced(start, end - start));
        lines.append(u'\n');
        start = end;
    }
    lines.append(QStringView(text).sliced(start));
    return lines;
}

} // namespace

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
            QToolTip::showText(event->globalPos(), inTipLines(label->shownText()), container, area);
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
