#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velorin::platform {

// The undo history of one window.
//
// Steps are registered as closures against a target (an identity only, never
// dereferenced) so that all steps of a file can be dropped when the file goes
// away. A step registered while undoing becomes the redo of what is being
// undone; one registered while redoing becomes the next undo; any other
// registration starts new history and so clears the redo stack. An undo
// whose steps register nothing leaves nothing to redo, and drops the redo
// entries of its targets, which were made on top of it; a redo whose steps
// register nothing likewise drops the undo entries of its targets.
//
// Everything registered during one turn of the event loop is one entry, and
// so is everything between beginGroup() and endGroup() (a group may span
// turns). An entry's steps run in the reverse order of their registration.
class UndoManager : public QObject
{
    Q_OBJECT

public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    void registerUndo(const void *target, std::function<void()> step);
    // Names the entry being collected (while undoing: the redo; while
    // redoing: the next undo), or, when none is open, the entry on top of
    // the undo stack.
    void setActionName(const QString &name);

    void beginGroup();
    void endGroup();

    // Removes every step registered for target from both stacks; entries
    // left without steps disappear.
    void removeAllActions(const void *target);

    // Both close the entry of the current turn first, so an edit can be
    // undone before the turn ends. Neither does anything while an explicit
    // group is open or while a step is running.
    void undo();
    void redo();

    bool canUndo() const;
    bool canRedo() const;
    // Empty when the entry has no name or there is no entry.
    QString undoActionName() const;
    QString redoActionName() const;

    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

Q_SIGNALS:
    // Emitted after anything that can change what canUndo, canRedo or the
    // action names return.
    void changed();

private:
    struct Step
    {
        const void *target = nullptr;
        std::function<void()> run;
    };
    struct Entry
    {
        QString actionName;
        QList<Step> steps; // in registration order
    };
    enum class Mode { Normal, Undoing, Redoing };

    void openGroup(bool closesAtTurnEnd);
    void closeGroupIfDone();
    void closeGroup();
    void runEntry(Entry entry, Mode mode, QList<Entry> &destination);

    QList<Entry> m_undoStack; // last is the top
    QList<Entry> m_redoStack; // last is the top
    // The entry collecting registrations made outside undo and redo.
    std::optional<Entry> m_open;
    bool m_openClosesAtTurnEnd = false;
    bool m_turnEnded = false;
    int m_groupDepth = 0;
    // Tells a turn-end callback whether the group it was posted for is
    // still the open one.
    quint64 m_groupSerial = 0;
    Mode m_mode = Mode::Normal;
    // The entry collecting registrations made while a step runs.
    Entry m_collecting;
};

} // namespace velorin::platform
