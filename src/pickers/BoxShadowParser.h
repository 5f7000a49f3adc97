#pragma once

#include "ShadowSpec.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velorin::pickers {

// What a shadow value says, as far as the editor can read it.
struct ShadowReading
{
    // The layers read, in value order; "none" and an empty value have none.
    QList<ShadowSpec> layers;
    // Whether writing `layers` back keeps everything the value says. It is
    // not when a layer holds a var(), calc() or other function that is no
    // colour, a length in a unit the reader does not know, a comment,
    // unbalanced parentheses, fewer than two or more than four lengths, two
    // colours, or a keyword or length the property does not take; such a
    // layer would be dropped or changed on writing, so the editor leaves the
    // whole value alone.
    bool isExact = true;

    // Why a value is not exact: the first thing in it that the editor
    // cannot keep, for telling the user.
    struct Obstacle
    {
        enum class Kind {
            Priority, // "!important"
            Function, // var(), calc() or another function that is no colour
            Comment,
            Parentheses,   // not balanced
            UnknownLength, // a number in a unit the reader does not know, or out of range
            Keyword,       // a word standing alone for the whole layer ("inherit")
            LengthCount,   // fewer than two or more than four lengths
            SecondColor,
            InsetTwice,
            NoInset,  // the property takes no "inset"
            NoSpread, // the property takes no spread length
        };
        Kind kind;
        QString part; // the text concerned, where there is one
    };
    std::optional<Obstacle> obstacle;
};

// Reads and writes box-shadow and text-shadow values. A value is "none" or
// layers separated by commas outside parentheses; a layer is the optional
// keyword "inset", two to four lengths and at most one colour, in any order,
// separated by white space (space, tab, CR, LF, FF) outside parentheses.
// Pure functions; safe on any thread.
namespace BoxShadowParser {

// Reads a value for a property that takes spread and inset or not. A length
// is a number in px, rem, em, pt, vh, vw or % (in any letter case) or
// without a unit; its unit is kept for writing back.
ShadowReading read(QStringView value, bool supportsSpread, bool supportsInset);

// The layers of read() for a property that takes spread and inset. Layers
// with fewer than two lengths are left out; a token that is neither "inset"
// nor a length is the colour (the last one wins).
QList<ShadowSpec> parse(QStringView value);

// The layers joined with ", ", each written for the property; the empty
// list is "none".
QString serialize(const QList<ShadowSpec> &shadows, bool supportsSpread, bool supportsInset);

} // namespace BoxShadowParser

} // namespace velorin::pickers
