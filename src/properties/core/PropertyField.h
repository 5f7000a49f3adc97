#pragma once

#include "DeclarationId.h"

namespace velorin::properties {

// The two fields of a declaration row.
enum class PropertyField { Name, Value };

// A pending request that the row of one declaration open one of its fields
// for editing.
struct PropertyFocusRequest
{
    DeclarationId id;
    PropertyField field = PropertyField::Name;

    friend bool operator==(const PropertyFocusRequest &, const PropertyFocusRequest &) = default;
};

} // namespace velorin::properties
