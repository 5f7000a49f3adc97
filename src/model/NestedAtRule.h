#pragma once

// How an at-rule block written inside a rule (@media, @supports, @layer and
// the like) is read: as a further media condition on the rule's own
// declarations, or as a block that encloses them as written.

#include <QString>
#include <QStringView>

#include <optional>

namespace velorin::model::CSSNesting {

// What an at-rule block written inside a rule does to the declarations and
// rules in it, which stay the rule's own: an @media block adds its condition
// to the rule's media condition when the two combine; any other conditional
// or grouping block (@supports, @container, @layer, @scope,
// @starting-style), and an @media block whose condition does not combine,
// encloses them as written.
struct NestedAtRule
{
    std::optional<QString> media;     // the media condition inside the block
    std::optional<QString> enclosing; // the prelude that encloses them, if any
};

// How a block with this prelude (normalised, comments taken out), written
// inside a rule whose media condition is outerMedia, is read; nothing when
// the prelude is no such at-rule, so that it is a selector.
std::optional<NestedAtRule> nestedAtRule(QStringView prelude, const std::optional<QString> &outerMedia);

// True when a prelude names an @media block (the keyword in any case).
bool isMediaPrelude(QStringView prelude);

// The condition of an @media prelude, or nothing when it is empty.
std::optional<QString> mediaConditionOf(QStringView prelude);

} // namespace velorin::model::CSSNesting
