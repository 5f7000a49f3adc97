#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

namespace velorin::properties {

// The identities the panel works with: the model's.
using model::DeclarationId;
using model::RulesetId;

} // namespace velorin::properties
