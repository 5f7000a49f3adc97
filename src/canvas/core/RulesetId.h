#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

namespace velorin::canvas {

// The identities the canvas remembers rulesets and declarations by: the
// model's.
using model::DeclarationId;
using model::RulesetId;

} // namespace velorin::canvas
