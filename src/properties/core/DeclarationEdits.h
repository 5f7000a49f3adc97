#pragma once

#include "DeclarationId.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velorin::properties {

// Reading and writing single declarations of a ruleset, found by id. Every
// write goes through CSSRuleset::modifyProperties, so the ruleset announces
// it; none of these calls CSSFile::markChanged(), which the caller does once
// per batch. Names and values compare as Unicode text.

// The position of the declaration id in ruleset; -1 when it has none.
qsizetype indexOfDeclaration(const model::CSSRuleset &ruleset, const DeclarationId &id);

// Writes name and value into the declaration id when either differs; returns
// whether anything was written. A missing declaration is left alone.
bool writeDeclarationTexts(model::CSSRuleset &ruleset, const DeclarationId &id, const QString &name,
                           const QString &value);
// The same for the value alone; the name is not touched.
bool writeDeclarationValue(model::CSSRuleset &ruleset, const DeclarationId &id, const QString &value);

// One declaration as it stood when an edit began: its ruleset (weakly: an
// edit must not keep a removed rule alive), its id and its texts then.
struct CapturedDeclaration
{
    std::weak_ptr<model::CSSRuleset> ruleset;
    DeclarationId id;
    QString name;
    QString value;
};

// Captures the declaration id of ruleset; nullopt when it has none.
std::optional<CapturedDeclaration> captureDeclaration(const model::CSSRulesetPtr &ruleset, const DeclarationId &id);

// Whether the captured declaration, if it still exists, holds other texts
// than those captured.
bool hasChangedSinceCapture(const CapturedDeclaration &captured);

// Writes name and value into every captured declaration that still exists;
// returns whether anything was written.
bool writeTexts(const QList<CapturedDeclaration> &declarations, const QString &name, const QString &value);
bool writeValue(const QList<CapturedDeclaration> &declarations, const QString &value);

// Gives every captured declaration that still exists its captured texts
// back; returns whether anything was written.
bool restoreCaptured(const QList<CapturedDeclaration> &declarations);

} // namespace velorin::properties
