#pragma once

#include "DeclarationEdits.h"
#include "UndoTarget.h"

#include "model/CSSFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velorin::properties {

// The names the panel's steps carry in the Edit menu.
enum class PropertyAction {
    EditProperty,
    EditColor,
    DeleteProperty,
    MoveProperty,
    AddProperty,
    SortProperties,
    RenameRuleset,
    WrapInMediaQuery,
    EditMediaQuery,
    RemoveMediaQuery,
};
QString actionName(PropertyAction action);

// A declaration found again by id in its ruleset.
struct DeclarationRef
{
    std::weak_ptr<model::CSSRuleset> ruleset;
    DeclarationId id;
};

// "Edit Property": gives every captured declaration its captured name and
// value back. The first one is the edited declaration: when it is gone the
// step does nothing at all. No redo.
void registerEditPropertyStep(const UndoTarget &target, QList<CapturedDeclaration> originals);

// A picker's value change, as a step that redoes: running it writes
// restoreTo[i] into the value of declarations[i] and registers its inverse
// (the two lists exchanged) under the same name, so undo and redo alternate.
// The first declaration is the edited one: when it or its ruleset has left
// the file the step does nothing and the chain ends; other declarations
// whose ruleset left the file are not written.
void registerValueChangeStep(const UndoTarget &target, QList<DeclarationRef> declarations, QStringList restoreTo,
                             QStringList redoWith, PropertyAction action);

// "Delete Property": inserts removed (id and comments included) back at
// index, or last when the list has become shorter. No redo.
void registerDeleteStep(const UndoTarget &target, std::weak_ptr<model::CSSRuleset> ruleset, model::CSSProperty removed,
                        qsizetype index);

// "Move Property": moves source back before `before` (last when none or gone)
// and registers the opposite move, so undo and redo alternate. A step that
// finds nothing to move, or its ruleset no longer in the file, ends the
// chain.
void registerMoveStep(const UndoTarget &target, std::weak_ptr<model::CSSRuleset> ruleset, DeclarationId source,
                      std::optional<DeclarationId> before);

// "Add Property": removes every declaration with each added id from its
// ruleset, wherever it stands by then. No redo.
void registerAddStep(const UndoTarget &target, QList<DeclarationRef> added);

// "Sort Properties": puts the declarations back in the order of the ids
// given, keeping the texts they hold by then. No redo.
void registerSortStep(const UndoTarget &target, std::weak_ptr<model::CSSRuleset> ruleset,
                      QList<DeclarationId> previousOrder);

// "Rename Ruleset": gives the ruleset its previous selector back. Marks the
// file changed even when the ruleset is gone. No redo.
void registerRenameStep(const UndoTarget &target, std::weak_ptr<model::CSSRuleset> ruleset, QString previousSelector);

// The media-query steps: gives the ruleset its previous condition back
// (absent again after a wrap). No redo.
void registerMediaQueryStep(const UndoTarget &target, std::weak_ptr<model::CSSRuleset> ruleset,
                            std::optional<QString> previousQuery, PropertyAction action);

} // namespace velorin::properties
