/*
 * Turns key events into caret moves, commands, deletions and typed text. A key arrives in event()
 * as a ShortcutOverride first, where handleKey() is only asked whether the view would use it; if
 * so the event is accepted, and Qt then delivers it to keyPressEvent(), where handleKey() acts.
 * Both passes go through the same handlers, so a new key has to be recognised before the onlyAsk
 * test and may change the text or caret only after it. Edits carry a TypingHistory kind that tells
 * typing, Backspace, Delete and other steps apart.
 */
#include "CodeTextView.h"

#include "TextMotion.h"

#include <QKeyEvent>

#include <array>

namespace velorin::code {

namespace {

// Whether a key's text is something to type.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    // Keys such as the arrows or Shift alone bring no text.
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl with Alt is AltGr on some keyboards, which types characters.
    if ((modifiers & Qt::MetaModifier) || ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)))
        return false;
    // Goes by code points, because a character outside the basic plane, such as an emoji, is two
    // surrogates in a QString and neither is printable alone. Control characters, such as those of
    // Escape and Backspace, are refused here.
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isPrint(c))
            return false;
    }
    return true;
}

struct KeyMove
{
    QKeySequence::StandardKey key;
    int move; // CodeTextView's private Move, as a number
    bool select;
};

} // namespace

// The first handler that knows the key takes it, so the order counts. Where the platform binds
// Shift+Delete to Cut, handleCommandKey() gets it before handleDeleteKey() would take it as a
// plain Delete.
bool CodeTextView::handleKey(QKeyEvent *event, bool onlyAsk)
{
    return handleMoveKey(event, onlyAsk) || handleCommandKey(event, onlyAsk) || handleDeleteKey(event, onlyAsk)
        || handleTypingKey(event, onlyAsk);
}

bool CodeTextView::handleMoveKey(QKeyEvent *event, bool onlyAsk)
{
    // Fourteen moves, each once without and once with selecting. The array's size has to follow
    // when an entry is added.
    static constexpr std::array<KeyMove, 28> moves{{
        {QKeySequence::MoveToNextChar, int(Move::NextChar), false},
        {QKeySequence::MoveToPreviousChar, int(Move::PreviousChar), false},
        {QKeySequence::MoveToNextWord, int(Move::NextWord), false},
        {QKeySequence::MoveToPreviousWord, int(Move::PreviousWord), false},
        {QKeySequence::MoveToNextLine, int(Move::NextLine), false},
        {QKeySequence::MoveToPreviousLine, int(Move::PreviousLine), false},
        {QKeySequence::MoveToNextPage, int(Move::NextPage), false},
        {QKeySequence::MoveToPreviousPage, int(Move::PreviousPage), false},
        {QKeySequence::MoveToStartOfLine, int(Move::StartOfLine), false},
        {QKeySequence::MoveToEndOfLine, int(Move::EndOfLine), false},
        {QKeySequence::MoveToStartOfBlock, int(Move::StartOfBlock), false},
        {QKeySequence::MoveToEndOfBlock, int(Move::EndOfBlock), false},
        {QKeySequence::MoveToStartOfDocument, int(Move::StartOfDocument), false},
        {QKeySequence::MoveToEndOfDocument, int(Move::EndOfDocument), false},
        {QKeySequence::SelectNextChar, int(Move::NextChar), true},
        {QKeySequence::SelectPreviousChar, int(Move::PreviousChar), true},
        {QKeySequence::SelectNextWord, int(Move::NextWord), true},
        {QKeySequence::SelectPreviousWord, int(Move::PreviousWord), true},
        {QKeySequence::SelectNextLine, int(Move::NextLine), true},
        {QKeySequence::SelectPreviousLine, int(Move::PreviousLine), true},
        {QKeySequence::SelectNextPage, int(Move::NextPage), true},
        {QKeySequence::SelectPreviousPage, int(Move::PreviousPage), true},
        {QKeySequence::SelectStartOfLine, int(Move::StartOfLine), true},
        {QKeySequence::SelectEndOfLine, int(Move::EndOfLine), true},
        {QKeySequence::SelectStartOfBlock, int(Move::StartOfBlock), true},
        {QKeySequence::SelectEndOfBlock, int(Move::EndOfBlock), true},
        {QKeySequence::SelectStartOfDocument, int(Move::StartOfDocument), true},
        {QKeySequence::SelectEndOfDocument, int(Move::EndOfDocument), true},
    }};
    for (const KeyMove &entry : moves) {
        if (!event->matches(entry.key))
            continue;
        if (!onlyAsk)
            moveByKey(Move(entry.move), entry.select ? Anchor::Keep : Anchor::Move);
        return true;
    }
    return false;
}

void CodeTextView::moveByKey(Move move, Anchor anchor)
{
    const bool vertical =
        move == Move::NextLine || move == Move::PreviousLine || move == Move::NextPage || move == Move::PreviousPage;
    // Vertical moves leave m_goalX alone, so that it lasts through a run of them; any other move
    // resets it.
    if (!vertical)
        m_goalX = -1;
    // With the anchor at 4 and the caret at 9, Right goes to 9 and Left to 4, not to 10 and 8.
    qsizetype to;
    // Without Shift, Left and Right leave a selection at its edge.
    if (anchor == Anchor::Move && hasSelection() && (move == Move::NextChar || move == Move::PreviousChar))
        to = move == Move::NextChar ? qMax(m_anchor, m_position) : qMin(m_anchor, m_position);
    else
        to = target(move, m_position);
    if (move == Move::NextPage || move == Move::PreviousPage) {
        // The view moves by the page the caret moves.
        const qsizetype page = pageScreenLines();
        // The caret's target was already worked out above, before the top changes.
        const ScreenLine top{m_topLine, m_topSubLine};
        setTop(move == Move::NextPage ? forward(top, page) : backward(top, page));
    }
    moveCaret(to, anchor);
    if (anchor == Anchor::Keep)
        publishSelection();
}

bool CodeTextView::handleCommandKey(QKeyEvent *event, bool onlyAsk)
{
    // Keys on the number pad carry KeypadModifier, which would make the exact comparisons with
    // modifiers fail.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Choosing first and calling later lets both passes share one list of matches. Ctrl+Y redoes
    // even where the platform's standard Redo is another key.
    void (CodeTextView::*command)() = nullptr;
    if (event->matches(QKeySequence::SelectAll))
        command = &CodeTextView::selectAll;
    else if (event->matches(QKeySequence::Undo))
        command = &CodeTextView::undo;
    else if (event->matches(QKeySequence::Redo) || (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier))
        command = &CodeTextView::redo;
    else if (event->matches(QKeySequence::Copy))
        command = &CodeTextView::copy;
    else if (event->matches(QKeySequence::Cut))
        command = &CodeTextView::cut;
    else if (event->matches(QKeySequence::Paste))
        command = &CodeTextView::paste;
    if (!command)
        return false;
    if (!onlyAsk)
        (this->*command)();
    // The key counts as used even if the command finds nothing to do, as Copy does without a
    // selection.
    return true;
}

bool CodeTextView::handleDeleteKey(QKeyEvent *event, bool onlyAsk)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Deleting to the line's end is grouped with the word deletions, since it too removes from the
    // caret to a computed place.
    const bool byWord = event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine);
    const bool forward =
        event->matches(QKeySequence::Delete) || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier);
    // Backspace works with Shift held as well; with Ctrl it gets here only as a match of
    // DeleteStartOfWord.
    const bool backward = key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier);
    if (!byWord && !forward && !backward)
        return false;
    // Answers before looking at the text, so Backspace at position 0 is still claimed and does not
    // fall through to a window shortcut.
    if (onlyAsk)
        return true;
    // A selection is what gets deleted, whichever of these keys was pressed.
    if (hasSelection()) {
        deleteSelection(TypingHistory::Kind::Other);
    } else if (byWord && event->matches(QKeySequence::DeleteStartOfWord)) {
        const qsizetype from = previousWordStart(m_store, m_position);
        applyUserEdit(from, m_position - from, QString(), TypingHistory::Kind::Backspace);
    } else if (byWord) {
        const qsizetype to = event->matches(QKeySequence::DeleteEndOfWord) ? nextWordStart(m_store, m_position)
                                                                           : target(Move::EndOfBlock, m_position);
        // At a line's end, its line break.
        const qsizetype end = to == m_position ? nextCharacter(m_store, m_position) : to;
        // With the caret at 12, the end of its line, DeleteEndOfLine finds the target 12 as well,
        // so the range becomes 12 to 13 and the next line is joined on.
        applyUserEdit(m_position, end - m_position, QString(), TypingHistory::Kind::Delete);
    } else if (forward && m_position < m_store.length()) {
        applyUserEdit(m_position, nextCharacter(m_store, m_position) - m_position, QString(),
                      TypingHistory::Kind::Delete);
    } else if (backward && m_position > 0) {
        const qsizetype from = backspaceStart(m_store, m_position);
        applyUserEdit(from, m_position - from, QString(), TypingHistory::Kind::Backspace);
    }
    return true;
}

bool CodeTextView::handleTypingKey(QKeyEvent *event, bool onlyAsk)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    QString typed;
    // Handled before isTypedText(), which would refuse Return and Tab because their characters are
    // not printable. Return's own text is a carriage return, while the view's lines break with a
    // line feed.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        typed = QStringLiteral("\n");
    } else if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        typed = QStringLiteral("\t");
    } else if (isTypedText(event)) {
        // Alt with a letter types it only when no shortcut (a menu's
        // mnemonic) takes it first.
        const bool plain = !(modifiers & ~Qt::ShiftModifier);
        // Saying no here leaves the key to the shortcuts. If none takes it, it comes back through
        // keyPressEvent() with onlyAsk false and is typed, as are characters made with AltGr.
        if (!plain && onlyAsk)
            return false;
        typed = event->text();
    } else {
        return false;
    }
    if (!onlyAsk)
        insertAtCaret(typed, TypingHistory::Kind::Typing);
    return true;
}

bool CodeTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const auto modifiers = keyEvent->modifiers();
        // Emitted before the key is claimed, so it also goes out for the view's own commands:
        // Ctrl+Z emits it, is accepted below, and undoes in keyPressEvent().
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            Q_EMIT commandMayRun();
        // Keys the view uses itself are not the window's shortcuts.
        if (handleKey(keyEvent, true)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CodeTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        // Calls the base class directly, because the override below refuses to move forward.
        // Ctrl+Tab is thus the way to leave the view forwards by keyboard.
        QAbstractScrollArea::focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    // Qt reports Shift+Tab as Key_Backtab.
    if (event->key() == Qt::Key_Backtab) {
        QAbstractScrollArea::focusNextPrevChild(false);
        return;
    }
    if (handleKey(event, false)) {
        event->accept();
        return;
    }
    // An ignored key goes on to the parent widget, so keys without a use here, such as Escape, can
    // still work there.
    event->ignore();
}

// QWidget asks this on Tab before it calls keyPressEvent(); false means that the focus did not
// move, and the key then arrives there to be typed.
bool CodeTextView::focusNextPrevChild(bool next)
{
    // Tab types a tab character here; Shift+Tab leaves.
    if (next)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

} // namespace velorin::code
