#pragma once

// Joining media conditions: an @media block nested in a rule that already
// holds under a condition holds under both, and the parser stores the rule
// with the two joined into one condition; the writer, nesting the rule again,
// needs the inner condition back from the joined one. Both directions live
// here so that they stay each other's inverse.

#include <QString>
#include <QStringView>

#include <optional>

namespace velorin::model::CSSNesting {

// The media condition of a nested @media block (inner) inside a rule that
// already has the condition outer: both must hold. Each query of one list is
// joined with each of the other by " and ", a side put in parentheses where
// it holds "or" or "not". Nothing when some pair cannot be joined into one
// query of the same meaning (a media type on the inner side, "not" before a
// media type, two media types, text that is no media query), and when the
// joined condition would be longer than a resolved selector may be.
std::optional<QString> combineMediaConditions(const std::optional<QString> &outer, QStringView inner);

// The condition inner of an @media block for which
// combineMediaConditions(outer, inner) gives combined; nothing when there is
// none this can find.
std::optional<QString> innerMediaCondition(const std::optional<QString> &outer, QStringView combined);

} // namespace velorin::model::CSSNesting
