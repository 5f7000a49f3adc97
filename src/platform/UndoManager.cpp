/*
 * Keeps two stacks of entries, each a named list of closures, and moves work between them by
 * running an entry and collecting what its closures register as the inverse. An edit goes into the
 * open entry, which reaches the undo stack once no explicit group holds it and, if an edit opened
 * it, its turn of the event loop has ended. The mode decides where a registration lands, so the
 * same call serves edits, undo and redo.
 */
#include "UndoManager.h"

#include <algorithm>

#include "MainQueue.h"

#include <QtGlobal>

#include <utility>

namespace velorin::platform {

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(const void *target, std::function<void()> step)
{
    if (!step)
        return;
    // While a step runs, the registration belongs to the inverse: it must not clear the redo
    // stack, and runEntry() emits changed() once at the end.
    if (m_mode != Mode::Normal) {
        m_collecting.steps.append(Step{target, std::move(step)});
        return;
    }
    // A new edit makes the undone history unreachable.
    m_redoStack.clear();
    if (!m_open)
        openGroup(true);
    m_open->steps.append(Step{target, std::move(step)});
    Q_EMIT changed();
}

void UndoManager::setActionName(const QString &name)
{
    if (m_mode != Mode::Normal)
        m_collecting.actionName = name;
    else if (m_open)
        m_open->actionName = name;
    else if (!m_undoStack.isEmpty())
        m_undoStack.last().actionName = name;
    else
        return;
    Q_EMIT changed();
}

void UndoManager::beginGroup()
{
    // An entry already opened by an edit this turn is joined, not split. It then needs both
    // endings: if the turn ends at depth 1, only m_turnEnded is set, and the last endGroup()
    // closes it.
    if (!m_open)
        openGroup(false);
    ++m_groupDepth;
}

void UndoManager::endGroup()
{
    Q_ASSERT(m_groupDepth > 0);
    if (m_groupDepth == 0)
        return;
    --m_groupDepth;
    closeGroupIfDone();
}

void UndoManager::openGroup(bool closesAtTurnEnd)
{
    m_open = Entry{};
    m_openClosesAtTurnEnd = closesAtTurnEnd;
    m_turnEnded = false;
    // If undo() closes group 1 early, the serial becomes 2 and the next edit opens group 3; the
    // callback holding 1 then leaves that group alone.
    const quint64 serial = ++m_groupSerial;
    if (closesAtTurnEnd) {
        postToMain(this, [this, serial] {
            if (serial != m_groupSerial || !m_open)
                return;
            m_turnEnded = true;
            closeGroupIfDone();
        });
    }
}

void UndoManager::closeGroupIfDone()
{
    if (!m_open || m_groupDepth > 0)
        return;
    if (m_openClosesAtTurnEnd && !m_turnEnded)
        return;
    closeGroup();
}

void UndoManager::closeGroup()
{
    if (!m_open)
        return;
    Entry entry = std::move(*m_open);
    m_open.reset();
    ++m_groupSerial; // orphans a pending turn-end callback
    if (!entry.steps.isEmpty())
        m_undoStack.append(std::move(entry));
    Q_EMIT changed();
}

void UndoManager::removeAllActions(const void *target)
{
    const auto ofTarget = [target](const Step &step) { return step.target == target; };
    const auto strip = [&ofTarget](QList<Entry> &stack) {
        for (Entry &entry : stack)
            entry.steps.removeIf(ofTarget);
        stack.removeIf([](const Entry &entry) { return entry.steps.isEmpty(); });
    };
    strip(m_undoStack);
    strip(m_redoStack);
    // The open entry stays open even when emptied, since a group or callback may still have to
    // close it; closeGroup() discards it if it is still empty.
    if (m_open)
        m_open->steps.removeIf(ofTarget);
    m_collecting.steps.removeIf(ofTarget);
    Q_EMIT changed();
}

void UndoManager::undo()
{
    if (m_mode != Mode::Normal || m_groupDepth > 0)
        return;
    closeGroup();
    if (m_undoStack.isEmpty())
        return;
    runEntry(m_undoStack.takeLast(), Mode::Undoing, m_redoStack);
}

void UndoManager::redo()
{
    if (m_mode != Mode::Normal || m_groupDepth > 0)
        return;
    closeGroup();
    if (m_redoStack.isEmpty())
        return;
    runEntry(m_redoStack.takeLast(), Mode::Redoing, m_undoStack);
}

void UndoManager::runEntry(Entry entry, Mode mode, QList<Entry> &destination)
{
    m_mode = mode;
    // The inverse keeps the entry's name unless a step names it otherwise.
    m_collecting = Entry{entry.actionName, {}};
    // Steps A, B run as B, A and so register their inverses as B', A'; the opposite run then plays
    // A', B', the original order.
    for (auto it = entry.steps.crbegin(); it != entry.steps.crend(); ++it)
        it->run();
    // Back to normal before changed() is emitted, so that a slot may register edits or call undo()
    // again.
    m_mode = Mode::Normal;
    Entry inverse = std::exchange(m_collecting, Entry{});
    if (!inverse.steps.isEmpty()) {
        destination.append(std::move(inverse));
    } else {
        // What is left on the other stack for the same targets was made on
        // top of this entry (redo) or under it (undo): with the entry gone
        // from the history, running it would act on a state it was not
        // made for.
        QList<Entry> &other = mode == Mode::Undoing ? m_redoStack : m_undoStack;
        other.removeIf([&entry](const Entry &candidate) {
            return std::any_of(candidate.steps.cbegin(), candidate.steps.cend(), [&entry](const Step &step) {
                return std::any_of(entry.steps.cbegin(), entry.steps.cend(),
                                   [&step](const Step &ran) { return ran.target == step.target; });
            });
        });
    }
    Q_EMIT changed();
}

bool UndoManager::canUndo() const
{
    return (m_open && !m_open->steps.isEmpty()) || !m_undoStack.isEmpty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.isEmpty();
}

QString UndoManager::undoActionName() const
{
    // An open entry without steps is passed over, as undo() would discard it and take the top of
    // the stack.
    if (m_open && !m_open->steps.isEmpty())
        return m_open->actionName;
    return m_undoStack.isEmpty() ? QString() : m_undoStack.last().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.isEmpty() ? QString() : m_redoStack.last().actionName;
}

} // namespace velorin::platform
