/*
 * Registers the undo steps for the property panel's edits. Each step is a closure holding copies
 * of what it needs to put the earlier state back and mark the target changed. When run, it looks
 * rulesets up through weak pointers and declarations by id, so what has gone in the meantime is
 * passed over. The value and move steps register their own inverse as they run, so undo and redo
 * share one path.
 */
#include "PropertyUndoSteps.h"

#include "DeclarationOrder.h"

#include "platform/UndoManager.h"

#include <QCoreApplication>

namespace velorin::properties {

using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetPtr;

// Each literal sits in its own translate() call because Qt's lupdate collects texts from the
// source; a name passed through a variable would not be collected.
QString actionName(PropertyAction action)
{
    switch (action) {
    case PropertyAction::EditProperty:
        return QCoreApplication::translate("PropertyEditor", "Edit Property");
    case PropertyAction::EditColor:
        return QCoreApplication::translate("PropertyEditor", "Edit Color");
    case PropertyAction::DeleteProperty:
        return QCoreApplication::translate("PropertyEditor", "Delete Property");
    case PropertyAction::MoveProperty:
        return QCoreApplication::translate("PropertyEditor", "Move Property");
    case PropertyAction::AddProperty:
        return QCoreApplication::translate("PropertyEditor", "Add Property");
    case PropertyAction::SortProperties:
        return QCoreApplication::translate("PropertyEditor", "Sort Properties");
    case PropertyAction::RenameRuleset:
        return QCoreApplication::translate("PropertyEditor", "Rename Ruleset");
    case PropertyAction::WrapInMediaQuery:
        return QCoreApplication::translate("PropertyEditor", "Wrap in Media Query");
    case PropertyAction::EditMediaQuery:
        return QCoreApplication::translate("PropertyEditor", "Edit Media Query");
    case PropertyAction::RemoveMediaQuery:
        return QCoreApplication::translate("PropertyEditor", "Remove Media Query");
    }
    // Without a default label the compiler can warn about an enumerator that has no case.
    return {};
}

namespace {

// False both for an expired ruleset and for a live one that has lost the declaration.
bool holdsDeclaration(const DeclarationRef &ref)
{
    const CSSRulesetPtr ruleset = ref.ruleset.lock();
    return ruleset && indexOfDeclaration(*ruleset, ref.id) >= 0;
}

} // namespace

void registerEditPropertyStep(const UndoTarget &target, QList<CapturedDeclaration> originals)
{
    if (originals.isEmpty())
        return;
    target.registerStep(
        [target, originals] {
            // The first entry is the edited row and decides for the whole step: once it is gone,
            // its counterparts keep their present texts too.
            if (!holdsDeclaration({originals.first().ruleset, originals.first().id}))
                return;
            restoreCaptured(originals);
            target.markChanged();
        },
        PropertyAction::EditProperty);
}

// The three lists run in parallel, one entry per declaration. A change from red to blue is
// registered with restoreTo red and redoWith blue; running it writes red and registers the swapped
// pair, so the next run writes blue.
void registerValueChangeStep(const UndoTarget &target, QList<DeclarationRef> declarations, QStringList restoreTo,
                             QStringList redoWith, PropertyAction action)
{
    Q_ASSERT(declarations.size() == restoreTo.size() && restoreTo.size() == redoWith.size());
    if (declarations.isEmpty())
        return;
    target.registerStep(
        [target, declarations, restoreTo, redoWith, action] {
            if (!holdsDeclaration(declarations.first()) || !target.holds(declarations.first().ruleset.lock()))
                return;
            for (qsizetype i = 0; i < declarations.size(); ++i) {
                // A counterpart whose ruleset the target no longer holds is skipped alone; its
                // entries stay in the lists so that the indices keep matching.
                if (const CSSRulesetPtr ruleset = declarations[i].ruleset.lock(); target.holds(ruleset))
                    writeDeclarationValue(*ruleset, declarations[i].id, restoreTo[i]);
            }
            target.markChanged();
            registerValueChangeStep(target, declarations, redoWith, restoreTo, action);
        },
        action);
}

void registerDeleteStep(const UndoTarget &target, std::weak_ptr<CSSRuleset> ruleset, CSSProperty removed,
                        qsizetype index)
{
    target.registerStep(
        [target, ruleset, removed, index] {
            const CSSRulesetPtr owner = ruleset.lock();
            if (!owner)
                return;
            // The list may have shrunk since the deletion, and QList::insert() must not go past
            // the end: index 4 with two declarations left inserts at 2, as the last. Only the
            // upper bound is clamped, so index must not be negative.
            owner->modifyProperties(
                [&](QList<CSSProperty> &properties) { properties.insert(qMin(index, properties.size()), removed); });
            target.markChanged();
        },
        PropertyAction::DeleteProperty);
}

void registerMoveStep(const UndoTarget &target, std::weak_ptr<CSSRuleset> ruleset, DeclarationId source,
                      std::optional<DeclarationId> before)
{
    target.registerStep(
        [target, ruleset, source, before] {
            const CSSRulesetPtr owner = ruleset.lock();
            if (!target.holds(owner))
                return;
            const std::optional<DeclarationMove> move = planMove(owner->properties(), source, before);
            if (!move)
                return;
            owner->modifyProperties([&](QList<CSSProperty> &properties) { applyMove(properties, *move); });
            target.markChanged();
            // After C was moved before A in A, B, C, the step holds source C and no before.
            // Running it puts C last again and registers C before A, its successor until then.
            registerMoveStep(target, ruleset, source, move->formerSuccessor);
        },
        PropertyAction::MoveProperty);
}

void registerAddStep(const UndoTarget &target, QList<DeclarationRef> added)
{
    target.registerStep(
        [target, added] {
            bool found = false;
            for (const DeclarationRef &ref : added) {
                const CSSRulesetPtr owner = ref.ruleset.lock();
                if (!owner)
                    continue;
                found = true;
                if (indexOfDeclaration(*owner, ref.id) < 0)
                    continue;
                owner->modifyProperties([&](QList<CSSProperty> &properties) {
                    // Matching by id leaves declarations added or reordered since in place.
                    properties.removeIf([&](const CSSProperty &property) { return property.id == ref.id; });
                });
            }
            if (found)
                target.markChanged();
        },
        PropertyAction::AddProperty);
}

void registerSortStep(const UndoTarget &target, std::weak_ptr<CSSRuleset> ruleset, QList<DeclarationId> previousOrder)
{
    target.registerStep(
        [target, ruleset, previousOrder] {
            const CSSRulesetPtr owner = ruleset.lock();
            if (!owner)
                return;
            // Only ids are stored, so the old order is applied to the present declarations and
            // texts edited since the sort survive.
            owner->setProperties(orderedById(owner->properties(), previousOrder));
            target.markChanged();
        },
        PropertyAction::SortProperties);
}

void registerRenameStep(const UndoTarget &target, std::weak_ptr<CSSRuleset> ruleset, QString previousSelector)
{
    target.registerStep(
        [target, ruleset, previousSelector] {
            if (const CSSRulesetPtr owner = ruleset.lock())
                owner->setSelector(previousSelector);
            target.markChanged();
        },
        PropertyAction::RenameRuleset);
}

void registerMediaQueryStep(const UndoTarget &target, std::weak_ptr<CSSRuleset> ruleset,
                            std::optional<QString> previousQuery, PropertyAction action)
{
    target.registerStep(
        [target, ruleset, previousQuery] {
            const CSSRulesetPtr owner = ruleset.lock();
            if (!owner)
                return;
            // An empty previousQuery means the ruleset had no condition, as when a wrap is undone.
            owner->setMediaQuery(previousQuery);
            target.markChanged();
        },
        action);
}

} // namespace velorin::properties
