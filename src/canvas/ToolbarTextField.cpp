/*
 * Passes focus and text between the owner and a line edit without letting the two fight. The focus
 * events and Escape set m_wantsFocus and report to the owner; sync() sets it from the owner's
 * value and posts a move of the focus if the field disagrees.
 */
#include "ToolbarTextField.h"

#include "platform/FocusReasons.h"
#include "platform/MainQueue.h"
#include "look/TextFields.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>

namespace velorin::canvas {

using platform::leavesField;

ToolbarTextField::ToolbarTextField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    velorin::look::holdWholeText(this);
    setPlaceholderText(placeholder);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(12);
    setFont(font);
    setFrame(false);
    // No background of its own: the tool bar shows through.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Taken by a click, by Tab from the panes beside it or by the owner.
    setFocusPolicy(Qt::StrongFocus);
}

void ToolbarTextField::sync(const QString &text, bool focused)
{
    // setText() moves the caret to the end and drops the undo history, so text echoed back after a
    // keystroke must not be set again.
    if (this->text() != text)
        setText(text);
    m_wantsFocus = focused;
    // The deferred moves follow the flag as it is when they run.
    if (focused && !hasFocus()) {
        platform::postToMain(this, [this] {
            // Focus may have been given up or gained, or the window hidden, since the move was
            // posted.
            if (m_wantsFocus && !hasFocus() && window()->isVisible())
                setFocus(Qt::OtherFocusReason);
        });
    } else if (!focused && hasFocus()) {
        platform::postToMain(this, [this] {
            if (!m_wantsFocus && hasFocus())
                clearFocus();
        });
    }
}

void ToolbarTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // For other reasons the flag stays as it was and the owner hears nothing.
    if (leavesField(event->reason())) {
        m_wantsFocus = true;
        Q_EMIT focusedChanged(true);
    }
}

void ToolbarTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (leavesField(event->reason())) {
        m_wantsFocus = false;
        Q_EMIT focusedChanged(false);
    }
}

void ToolbarTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clear();
        m_wantsFocus = false;
        // clear() does not emit textEdited(), which only user edits do, so the owner is told by
        // hand.
        Q_EMIT textEdited(QString());
        Q_EMIT focusedChanged(false);
        Q_EMIT escaped();
        // A receiver of escaped() may already have moved the focus elsewhere.
        if (hasFocus())
            clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace velorin::canvas
