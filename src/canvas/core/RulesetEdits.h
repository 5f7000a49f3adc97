#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include "model/CSSFile.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::canvas {

// The ruleset commands of the canvas as changes of one file, each with its
// undo step: the model side only, without selection or view state, which
// the CanvasController handles around these calls.
//
// Every step targets the file given here, holds it weakly (a step of a file
// that is gone does nothing) and finds rulesets again by id or through weak
// references as each command says, never through a view. A step never puts
// a ruleset back into a file that holds it already, so an undo cannot
// duplicate a rule. Each command changes the ruleset list in one write (one
// change notification, however many rulesets it touches) and calls
// markChanged(); so does each step.
//
// Without an undo manager the commands change the model without steps,
// except the moves, which then change nothing.
class RulesetEdits
{
    Q_DECLARE_TR_FUNCTIONS(RulesetEdits)

public:
    // file must not be null. undoManager is not owned and may be null.
    RulesetEdits(model::CSSFilePtr file, platform::UndoManager *undoManager);

    const model::CSSFilePtr &file() const { return m_file; }

    // Where a ruleset with mediaQuery goes when it is added after source:
    // the end when source is none or names no ruleset; directly after the
    // source when mediaQuery is none; otherwise after the run of rulesets
    // with exactly that media condition that directly follows the source.
    static qsizetype insertionIndex(const model::CSSRulesetList &rulesets,
                                    const std::optional<model::RulesetId> &source,
                                    const std::optional<QString> &mediaQuery);

    // "New Ruleset": inserts ruleset at index, clamped to the end (none: the
    // end). Its undo removes the ruleset and registers the redo, which
    // inserts the same object at the same index (clamped) again and
    // registers the undo again, so undo and redo alternate. A step that finds
    // the ruleset gone (undo) or back already (redo) changes nothing and
    // registers nothing.
    void insertNewRuleset(const model::CSSRulesetPtr &ruleset, std::optional<qsizetype> index);

    // "Rename Ruleset": gives ruleset the selector. The undo restores the
    // earlier selector while the ruleset object lives; it cannot be redone.
    void renameRuleset(const model::CSSRulesetPtr &ruleset, const QString &selector);

    // "Duplicate Ruleset": inserts after ruleset id a copy with a new id, its
    // selector and copies of its declarations (new ids, no comments), and
    // nothing else (no media condition, nesting or comments). Returns the
    // copy, or null when id names no ruleset here. The undo removes the copy
    // while it lives; it cannot be redone.
    model::CSSRulesetPtr duplicateRuleset(const model::RulesetId &id);

    // "Delete Ruleset": removes ruleset id; returns its former index, or
    // nullopt when it is not here. The undo puts it back there (clamped).
    std::optional<qsizetype> deleteRuleset(const model::RulesetId &id);

    // Removes every ruleset whose id is in ids as one step named actionName;
    // returns the smallest former index, or nullopt when none was here. The
    // undo puts each back at its former index, lowest first (clamped).
    std::optional<qsizetype> deleteRulesets(const QSet<model::RulesetId> &ids, const QString &actionName);

    // "Move Ruleset": moves ruleset source before ruleset before (the end
    // when none or not here). Returns false, with nothing registered, when
    // source is not here, already stands there, or there is no undo
    // manager. The step moves it back before the ruleset that followed it
    // and registers its opposite each time, so undo and redo alternate.
    bool moveRuleset(const model::RulesetId &source, const std::optional<model::RulesetId> &before);

    // "Move Rulesets": gathers the rulesets whose ids are in ids, in document
    // order, before ruleset before (the end when none, not here or one of
    // them). Marks the file changed even when the order stays; registers a
    // step only when it changed, which restores the whole order by id and
    // registers its opposite each time. Returns whether the order changed;
    // false without an undo manager or with no ids (then nothing changes).
    bool moveRulesets(const QSet<model::RulesetId> &ids, const std::optional<model::RulesetId> &before);
    // The same with the step named as given: a card dragged with the
    // rulesets shown under it is "Move Ruleset", as the user moved one card.
    enum class MoveName { Ruleset, Rulesets };
    bool moveRulesets(const QSet<model::RulesetId> &ids, const std::optional<model::RulesetId> &before, MoveName name);

    // "Wrap in Media Query" (ruleset had none) or "Edit Media Query": sets
    // the condition, also when it equals the current one. The undo restores
    // the earlier value while the ruleset lives; it cannot be redone.
    void setMediaQuery(const model::CSSRulesetPtr &ruleset, const QString &mediaQuery);
    // "Remove Media Query"; false, with nothing done, when it has none.
    bool removeMediaQuery(const model::CSSRulesetPtr &ruleset);

    struct AddedVariable
    {
        model::CSSRulesetPtr ruleset; // the ruleset that received it
        model::DeclarationId propertyId;
    };
    // "Add Variable": appends the declaration name: value (both as given)
    // to the first ruleset, raw blocks aside, whose selector trimmed of
    // spaces and tabs equals targetSelector ignoring letter case, creating a
    // ruleset targetSelector at the end of the file when there is none (and
    // ":root" when the file has no rulesets at all). One undo entry removes
    // the declaration and a ruleset it created (unless that has been given
    // other declarations since); its redo puts the same declaration and
    // ruleset back at the indexes they were taken from and registers the
    // undo again, so the two alternate. A step whose ruleset has left the
    // file, or whose declaration is gone (undo) or there again (redo),
    // changes nothing and registers nothing. A chosen ruleset of the file
    // (not a raw block) receives the declaration in place of the first one
    // found.
    AddedVariable addVariable(const QString &targetSelector, const QString &name, const QString &value,
                              const model::CSSRulesetPtr &chosen = nullptr);

private:
    // Puts old back as ruleset's media condition on undo, under actionName.
    void registerMediaQueryUndo(const model::CSSRulesetPtr &ruleset, const std::optional<QString> &old,
                                const QString &actionName);
    model::CSSFilePtr m_file;
    platform::UndoManager *m_undoManager; // not owned; may be null
};

} // namespace velorin::canvas
