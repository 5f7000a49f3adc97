#pragma once

#include "RulesetMerge.h"

#include "model/CSSFile.h"

#include <QFuture>
#include <QPointer>

#include <memory>
#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::code {

// The code tab's place in the window's undo history: what a visit to the
// tab changed in the file is one step, "Edit Code", whose Undo gives the
// file back its rulesets as they were before the visit's first edit (the
// same objects, so that older steps find them by id) and whose Redo puts
// the visit's result back; each registers the other, for as long as the
// history keeps them.
//
// The step is registered on the visit's first merge into the file and
// stays open while the visit goes on, the later merges noting what they
// change into it; it closes when the visit ends (close()), when it is
// undone, or when another file is shown. A merge after that opens a new
// one. Typing itself is undone by the text view while on the tab.
class CodeEditHistory
{
public:
    // undoManager: not owned; may be null (then nothing is registered).
    explicit CodeEditHistory(platform::UndoManager *undoManager = nullptr);
    ~CodeEditHistory();

    void setUndoManager(platform::UndoManager *undoManager);

    // Before a merge of the code into file: opens the step when none is
    // open for it. The merge passes what it is about to change to the
    // returned function.
    BeforeChange beforeMerge(const model::CSSFilePtr &file);
    // Whether the next merge into file keeps the ruleset with id as it was
    // for undo (the step's first change of it), sharing its declarations'
    // texts, so that editing one of them in place copies it first.
    bool keepsBeforeMerge(const model::CSSFilePtr &file, const model::RulesetId &id) const;
    // Copies file's list of rulesets on another thread, for the next
    // visit's first merge, which keeps the list as it was for undo: with a
    // copy of its own to keep, the merge writes the file's list in place
    // instead of copying it whole on the key that brought it (915,000
    // rulesets at 100 MB). The copy is kept only if nothing in the model
    // was written since it was taken; else the merge copies, as without.
    void prepareVisit(const model::CSSFilePtr &file);
    // Ends the open step, if any; the history keeps it.
    void close();
    // Whether an undo or a redo of the window's history is running.
    bool isStepRunning() const;

    struct Visit;

private:
    // The list the visit opening for file keeps as it was: the copy made
    // ahead if it is still the file's, else the file's own, shared.
    model::CSSRulesetList listBefore(const model::CSSFilePtr &file);

    struct Prepared
    {
        model::CSSFileWeakPtr file;
        quint64 modelRevision = 0; // when the list was taken
        QFuture<model::CSSRulesetList> copy;
    };

    QPointer<platform::UndoManager> m_undoManager;
    std::shared_ptr<Visit> m_open;
    std::optional<Prepared> m_prepared;
};

} // namespace velorin::code
