/*
 * Keeps edits as a list of steps in which the last m_undone are undone. A new edit drops those,
 * then either grows the last step, when it continues the same run, or starts another. Undo and
 * redo only move the count and hand the step back for the caller to apply.
 */
#include "TypingHistory.h"

namespace velorin::text {

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n');
}

} // namespace

void TypingHistory::record(const TypingStep &step, Kind kind)
{
    if (m_undone > 0) {
        m_steps.resize(m_steps.size() - m_undone);
        m_undone = 0;
        m_runOpen = false;
    }
    if (m_runOpen && kind == m_lastKind && !m_steps.empty() && merge(step, kind))
        return;
    m_steps.push_back(step);
    m_lastKind = kind;
    // A line break typed is a step of its own: the next character begins
    // another.
    m_runOpen = kind != Kind::Other && !(kind == Kind::Typing && hasLineBreak(step.inserted));
}

bool TypingHistory::merge(const TypingStep &step, Kind kind)
{
    TypingStep &last = m_steps.back();
    switch (kind) {
    case Kind::Typing:
        if (!step.removed.isEmpty() || hasLineBreak(step.inserted)
            || step.position != last.position + last.inserted.size())
            return false;
        last.inserted += step.inserted;
        break;
    case Kind::Backspace:
        if (!step.inserted.isEmpty() || step.position + step.removed.size() != last.position)
            return false;
        // Deleting "c" at 2 and then "b" at 1 leaves one step at 1 that removed "bc".
        last.position = step.position;
        last.removed.prepend(step.removed);
        break;
    case Kind::Delete:
        if (!step.inserted.isEmpty() || step.position != last.position)
            return false;
        last.removed += step.removed;
        break;
    case Kind::Other:
        return false;
    }
    last.anchorAfter = step.anchorAfter;
    last.positionAfter = step.positionAfter;
    return true;
}

std::optional<TypingStep> TypingHistory::undo()
{
    // Closes the run even when there is nothing to undo, so later typing starts a new step.
    m_runOpen = false;
    if (!canUndo())
        return std::nullopt;
    ++m_undone;
    return m_steps[m_steps.size() - m_undone];
}

std::optional<TypingStep> TypingHistory::redo()
{
    m_runOpen = false;
    if (!canRedo())
        return std::nullopt;
    // Read before the count drops: with three steps and one undone this is index 2, the step that
    // is undone.
    const TypingStep &step = m_steps[m_steps.size() - m_undone];
    --m_undone;
    return step;
}

void TypingHistory::clear()
{
    m_steps.clear();
    m_undone = 0;
    m_runOpen = false;
}

} // namespace velorin::text
