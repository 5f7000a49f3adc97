#pragma once

// How the writer writes a rule inside its parent's block: the header it
// gets there (its nested selector, or an at-rule block of the parent's own
// selector), and whether a text stands whole inside a rule body. A header
// is only used when reading it back gives the rule's selector, media
// condition and enclosing at-rules unchanged.

#include "CSSRuleset.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velorin::model::CSSWriter::detail {

// text, or an empty view when there is none.
inline QStringView orEmpty(const std::optional<QString> &text)
{
    return text ? QStringView(*text) : QStringView();
}

// Whether a nested selector reads back whole inside a rule body.
bool bodySafe(QStringView selector);

// Whether an at-rule prelude written inside a rule with the media
// condition media reads back as that enclosing at-rule, the condition
// unchanged.
bool readsBackAsAtRule(const QString &prelude, const std::optional<QString> &media);

// How child is written inside parent's block, or nothing when it is not
// a child of parent or cannot be written nested so that reading the text
// back gives its selector, media condition and enclosing at-rules; then
// it is written flat after the parent, with the same meaning.
std::optional<QString> nestedHeader(const CSSRuleset &child, const CSSRuleset &parent);

} // namespace velorin::model::CSSWriter::detail
