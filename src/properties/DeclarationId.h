#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"

#include <type_traits>
#include <utility>

namespace velorin::properties {

// The identities the panel works with, taken from the model so that the panel
// follows whatever the model uses for them.
using DeclarationId = decltype(model::CSSProperty::id);
using RulesetId = std::remove_cvref_t<decltype(std::declval<const model::CSSRuleset &>().id())>;

} // namespace velorin::properties
