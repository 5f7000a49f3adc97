#include "CodeTextAccessibleEvents.h"

#include "CodeTextAccessible.h"
#include "CodeTextView.h"
#include "TextStore.h"

#include <QAccessible>

#include <algorithm>
#include <limits>

namespace velorin::code::accessibility {

namespace {

// The longest new text a reset carries to assistive technology. A longer
// one is announced without its characters (a file of megabytes is not sent
// over the bus); the reader reads what it needs through the interface.
constexpr qsizetype resetTextLimit = 16 * 1024;

// The view's interface when it is ours (another factory may have answered
// first); made now if it was not yet.
CodeTextAccessible *interfaceOf(CodeTextView *view)
{
    return dynamic_cast<CodeTextAccessible *>(QAccessible::queryAccessibleInterface(view));
}

// The interface's offset for a position of the store: code points, as the
// interface counts (CodeTextAccessible.h).
int offsetOf(const TextStore &store, qsizetype position)
{
    return int(std::min<qsizetype>(store.codePointsBefore(std::clamp<qsizetype>(position, 0, store.length())),
                                   std::numeric_limits<int>::max()));
}

} // namespace

void textReplaced(CodeTextView *view, qsizetype position, const QString &removed, qsizetype added)
{
    // A fill is told once, by textReset() after it.
    if (!CodeTextAccessible::isListening() || view->isFilling())
        return;
    if (removed.isEmpty() && added == 0)
        return;
    const TextStore &store = view->store();
    const qsizetype at = std::clamp<qsizetype>(position, 0, store.length());
    const QString inserted = store.text(at, std::clamp<qsizetype>(added, 0, store.length() - at));
    // The events' own caret positions (after the inserted text, or where
    // the removed text was) are those of typing.
    // The text before the change is as it was, so its offset is too.
    const int offset = offsetOf(store, at);
    const int after = offsetOf(store, at + inserted.size());
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(view, offset, inserted);
        event.setCursorPosition(after);
        CodeTextAccessible::send(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(view, offset, removed);
        CodeTextAccessible::send(&event);
    } else {
        QAccessibleTextUpdateEvent event(view, offset, removed, inserted);
        event.setCursorPosition(after);
        CodeTextAccessible::send(&event);
    }
}

void textReset(CodeTextView *view)
{
    // Told once, when the new text is all there.
    if (!CodeTextAccessible::isListening() || view->isFilling())
        return;
    // The old text is gone, so the event cannot say what went; it carries
    // the new text when that is short. A TextUpdated event must be a
    // QAccessibleTextUpdateEvent: bridges read its texts without checking.
    const TextStore &store = view->store();
    const QString inserted = store.length() <= resetTextLimit ? store.text() : QString();
    QAccessibleTextUpdateEvent event(view, 0, QString(), inserted);
    event.setCursorPosition(offsetOf(store, view->position()));
    CodeTextAccessible::send(&event);

    // A fill puts the caret at the start without a caretMoved(): whatever
    // was told before, the next move is told.
    if (CodeTextAccessible *accessible = interfaceOf(view)) {
        const qsizetype start = std::min(view->anchor(), view->position());
        accessible->told() = {-1, start, std::max(view->anchor(), view->position())};
    }
}

void caretMoved(CodeTextView *view)
{
    if (!CodeTextAccessible::isListening())
        return;
    const qsizetype position = view->position();
    const qsizetype selectionStart = std::min(view->anchor(), position);
    const qsizetype selectionEnd = std::max(view->anchor(), position);

    CodeTextAccessible *accessible = interfaceOf(view);
    CodeTextAccessible::Told told;
    if (accessible)
        told = accessible->told();

    if (!accessible || told.position != position) {
        QAccessibleTextCursorEvent event(view, offsetOf(view->store(), position));
        CodeTextAccessible::send(&event);
    }
    // A selection is told when it changed, and when it went away.
    const bool hadSelection = told.selectionEnd > told.selectionStart;
    const bool selectionMoved = told.selectionStart != selectionStart || told.selectionEnd != selectionEnd;
    if (view->hasSelection() ? (!accessible || selectionMoved) : hadSelection) {
        const TextStore &store = view->store();
        QAccessibleTextSelectionEvent event(view, offsetOf(store, selectionStart), offsetOf(store, selectionEnd));
        event.setCursorPosition(offsetOf(store, position));
        CodeTextAccessible::send(&event);
    }

    if (accessible)
        accessible->told() = {position, selectionStart, selectionEnd};
}

} // namespace velorin::code::accessibility
