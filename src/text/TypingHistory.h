#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velorin::text {

// One change of a text view's characters and where its caret and anchor
// were before and after it. Offsets are UTF-16 units.
struct TypingStep
{
    qsizetype position = 0;
    QString removed;  // what went at position
    QString inserted; // what came in its place
    qsizetype anchorBefore = 0;
    qsizetype positionBefore = 0;
    qsizetype anchorAfter = 0;
    qsizetype positionAfter = 0;
};

// A text view's undo and redo history, without a widget: steps of changes
// that the view undoes by putting removed back in place of inserted.
//
// Changes of the same kind that continue each other form one step while the
// run lasts: typed characters, each after the last (a line break is a step
// of its own), Backspaces, each before the last, and Deletes at the same
// place. A change of another kind, a line break, or endRun() (the user moved
// the caret, pasted, or the program replaced text) ends the run.
class TypingHistory
{
public:
    // How a change came about, which decides what it merges with.
    enum class Kind {
        Typing,    // typed characters (an input method's commit included)
        Backspace, // characters removed before the caret
        Delete,    // characters removed after the caret
        Other,     // anything else: a step of its own
    };

    // Adds step as the latest change (or merges it into the latest) and
    // drops what could be redone.
    void record(const TypingStep &step, Kind kind);
    // The next change starts a step of its own.
    void endRun() { m_runOpen = false; }

    bool canUndo() const { return m_undone < m_steps.size(); }
    bool canRedo() const { return m_undone > 0; }
    // The step to undo (the caller puts removed back in place of inserted)
    // and to redo; none when there is nothing to undo or redo. Either ends
    // the run.
    std::optional<TypingStep> undo();
    std::optional<TypingStep> redo();

    void clear();

    // The number of steps, undone ones included (for tests).
    qsizetype stepCount() const { return qsizetype(m_steps.size()); }

private:
    bool merge(const TypingStep &step, Kind kind);

    // Oldest first; the last m_undone of them are undone (the redo steps).
    std::vector<TypingStep> m_steps;
    size_t m_undone = 0;
    Kind m_lastKind = Kind::Other;
    bool m_runOpen = false;
};

} // namespace velorin::text
