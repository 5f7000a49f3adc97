#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// The fixed tables behind the autocomplete of property rows. Every table is
// built once, on first use, and never changes afterwards; C++ guarantees that
// a concurrent first use builds it only once. The returned references stay
// valid until the process ends.
//
// The three tables deliberately disagree on some names: "caret-color" has
// value suggestions but is not offered as a name; "column-rule-color", "fill"
// and "stroke" are colour properties only; "background" is a colour property
// without value suggestions.
namespace velorin::model::CSSPropertyDatabase {

// The property names offered while typing a name, grouped by topic (sizes and
// box, positioning, flexbox, grid, text, background, border, effects, ...);
// the autocomplete keeps this order, so it is deliberately not alphabetical.
// No name occurs twice.
const QStringList &allProperties();

// The value suggestions for a property name, in the order they are offered,
// or an empty list for a name without suggestions. The name is matched whole
// and case-sensitively, untrimmed: "Display" and " display" get nothing.
const QStringList &values(QStringView propertyName);

// Lower-case names of the properties whose value may be a colour.
const QSet<QString> &colorProperties();

// Whether a value of this property may get a colour swatch and the colour
// picker. Letter case is ignored (the name is lower-cased, Unicode-aware);
// surrounding spaces are not trimmed, so " color" is not a colour property.
bool isColorProperty(QStringView propertyName);

} // namespace velorin::model::CSSPropertyDatabase
