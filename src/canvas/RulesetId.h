#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"

#include <type_traits>
#include <utility>

namespace velorin::canvas {

// The identities the canvas remembers rulesets and declarations by. They
// follow the model's own types, so the canvas never depends on how the model
// makes its ids.
using RulesetId = std::remove_cvref_t<decltype(std::declval<const model::CSSRuleset &>().id())>;
using PropertyId = std::remove_cvref_t<decltype(std::declval<const model::CSSProperty &>().id)>;

} // namespace velorin::canvas
