/*
 * Finds a declaration by its id anew for each read or write, so an edit still reaches it after the
 * list was reordered. A capture pairs a weak reference to the ruleset with the texts at that
 * moment; the batch writers lock each ruleset again, pass over those that are gone, and report
 * whether at least one text differed. That result tells the caller whether the file has to be
 * marked as changed.
 */
#include "DeclarationEdits.h"

#include "platform/Text.h"

namespace velorin::properties {

using model::CSSProperty;
using model::CSSRuleset;
using platform::canonicallyEqual;

qsizetype indexOfDeclaration(const CSSRuleset &ruleset, const DeclarationId &id)
{
    return ruleset.indexOfProperty(id);
}

bool writeDeclarationTexts(CSSRuleset &ruleset, const DeclarationId &id, const QString &name, const QString &value)
{
    const qsizetype index = indexOfDeclaration(ruleset, id);
    if (index < 0)
        return false;
    const CSSProperty current = ruleset.propertyAt(index);
    // Equal texts return before modifyProperties, so a write that changes nothing is not
    // announced.
    if (canonicallyEqual(current.name, name) && canonicallyEqual(current.value, value))
        return false;
    // Assigning just the two texts keeps the declaration's id and place, so captures that name the
    // id still find it.
    ruleset.modifyProperties([&](QList<CSSProperty> &properties) {
        properties[index].name = name;
        properties[index].value = value;
    });
    return true;
}

bool writeDeclarationValue(CSSRuleset &ruleset, const DeclarationId &id, const QString &value)
{
    const qsizetype index = indexOfDeclaration(ruleset, id);
    if (index < 0 || canonicallyEqual(ruleset.propertyAt(index).value, value))
        return false;
    ruleset.modifyProperties([&](QList<CSSProperty> &properties) { properties[index].value = value; });
    return true;
}

std::optional<CapturedDeclaration> captureDeclaration(const model::CSSRulesetPtr &ruleset, const DeclarationId &id)
{
    if (!ruleset)
        return std::nullopt;
    const qsizetype index = indexOfDeclaration(*ruleset, id);
    if (index < 0)
        return std::nullopt;
    const CSSProperty property = ruleset->propertyAt(index);
    return CapturedDeclaration{ruleset, id, property.name, property.value};
}

bool hasChangedSinceCapture(const CapturedDeclaration &captured)
{
    // A ruleset or declaration that is gone counts as unchanged, so an edit whose targets were all
    // removed leaves no undo step.
    const model::CSSRulesetPtr ruleset = captured.ruleset.lock();
    if (!ruleset)
        return false;
    const qsizetype index = indexOfDeclaration(*ruleset, captured.id);
    if (index < 0)
        return false;
    const CSSProperty property = ruleset->propertyAt(index);
    return !canonicallyEqual(property.name, captured.name) || !canonicallyEqual(property.value, captured.value);
}

bool writeTexts(const QList<CapturedDeclaration> &declarations, const QString &name, const QString &value)
{
    bool wrote = false;
    for (const CapturedDeclaration &declaration : declarations) {
        // The |= does not short-circuit: later declarations are written even after an earlier one
        // has reported a change.
        if (const model::CSSRulesetPtr ruleset = declaration.ruleset.lock())
            wrote |= writeDeclarationTexts(*ruleset, declaration.id, name, value);
    }
    return wrote;
}

bool writeValue(const QList<CapturedDeclaration> &declarations, const QString &value)
{
    bool wrote = false;
    for (const CapturedDeclaration &declaration : declarations) {
        if (const model::CSSRulesetPtr ruleset = declaration.ruleset.lock())
            wrote |= writeDeclarationValue(*ruleset, declaration.id, value);
    }
    return wrote;
}

bool restoreCaptured(const QList<CapturedDeclaration> &declarations)
{
    bool wrote = false;
    for (const CapturedDeclaration &declaration : declarations) {
        if (const model::CSSRulesetPtr ruleset = declaration.ruleset.lock())
            wrote |= writeDeclarationTexts(*ruleset, declaration.id, declaration.name, declaration.value);
    }
    return wrote;
}

} // namespace velorin::properties
