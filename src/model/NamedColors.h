#pragma once

#include "Color.h"

#include <QStringView>

#include <optional>
#include <span>

namespace velorin::model {

// The CSS named colours: the 148 names of the colour module, all lower-case,
// sorted by name (so "grey" spellings and aliases such as aqua and cyan are
// entries of their own). "transparent" and "currentcolor" are keywords and
// not listed. The one table for both reading colour text and the palette's
// pages of names.
//
// Most entries hold the usual whole-number channels over 255. A few that
// stylesheets already relied on before the full list was recognised hold the
// three-decimal fractions they were read as then: with the truncating hex
// writer several of those write one step below their familiar value (coral
// is #FF7E50), and a name must keep giving the colour it always gave.
namespace NamedColors {

struct Entry
{
    QStringView name;
    double red;
    double green;
    double blue;

    Color color() const { return Color::fromRgbF(red, green, blue); }
};

std::span<const Entry> all();

// The opaque colour for exactly this key; `name` must already be trimmed and
// lower-cased.
std::optional<Color> find(QStringView name);

} // namespace NamedColors

} // namespace velorin::model
