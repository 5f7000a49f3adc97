/*
 * Makes Return and Enter press a button and paints a ring while it has the focus. A key press goes
 * to clickOnReturn first; a key it declines goes on to QToolButton, which handles Space.
 */
#include "KeyboardToolButton.h"

#include "look/Palette.h"

#include <QKeyEvent>
#include <QPainter>

namespace velorin::look {

bool clickOnReturn(QAbstractButton *button, QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that bit is masked out before the test
    // for no modifiers.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    event->accept();
    button->click();
    return true;
}

KeyboardToolButton::KeyboardToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
}

void KeyboardToolButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturn(this, event))
        QToolButton::keyPressEvent(event);
}

void KeyboardToolButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentColor(palette()), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
}

} // namespace velorin::look
