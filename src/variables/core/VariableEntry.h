#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QString>

namespace velorin::variables {

// One custom property as the variables tab lists it: a snapshot of a
// declaration whose name begins with "--", taken when the list was derived.
// It is never written back; every edit finds the declaration again through
// the two ids.
struct VariableEntry
{
    model::DeclarationId propertyId;
    model::RulesetId rulesetId;
    QString name;  // as stored, "--" included
    QString value; // as stored

    friend bool operator==(const VariableEntry &, const VariableEntry &) = default;
};

} // namespace velorin::variables
