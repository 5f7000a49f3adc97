#pragma once

#include "model/CSSParseResult.h"

#include <QList>

#include <functional>

namespace velorin::model {
class CSSFile;
}

namespace velorin::code {

// Called with a kept ruleset just before a merge writes new content into it.
using BeforeChange = std::function<void(const model::CSSRuleset &)>;

// Which existing ruleset each parsed ruleset takes over: pairing[i] is the
// index in existing of the partner of parsed[i], or -1 when it has none.
// Each parsed ruleset, in document order, takes the first existing ruleset
// not taken yet whose selector is the same text (case-sensitive, canonically
// equivalent characters counting as equal, nothing trimmed); media
// condition, nesting and position play no part. So the k-th parsed ruleset
// of a selector takes the k-th existing one of that selector. Linear in the
// two lists.
QList<qsizetype> pairRulesets(const model::CSSRulesetList &existing, const model::CSSRulesetList &parsed);
// The same, with the selector of each of existingCount rulesets given by
// selectorOf.
QList<qsizetype> pairRulesets(qsizetype existingCount, const std::function<QStringView(qsizetype)> &selectorOf,
                              const model::CSSRulesetList &parsed);

// Puts a parse of the file's text in place of its rules and comments, keeping
// identities: a parsed ruleset with a partner (pairRulesets()) leaves its
// content (declarations, comments, media condition, nesting, enclosing
// at-rules, raw text) to the existing object, which keeps its id and
// selector; one without joins the file as it is; existing rulesets without a
// partner leave the file. Within a kept ruleset a parsed declaration equal to
// one it had (name, value and comments) keeps that declaration's id, so that
// undo steps and selections that name it still find it: when the number of
// declarations is unchanged, the one at its own place if equal; otherwise
// the first unused equal one in order. Others keep the parser's new id.
//
// Afterwards file.rulesets()[i] holds what parsed.rulesets[i] held, with the
// same declarations in the same order. The ruleset list is written once
// (one changed() of the file); the caller calls markChanged(). beforeChange,
// when given, sees each kept ruleset whose content is about to change.
void mergeParse(model::CSSFile &file, model::CSSParseResult parsed, const BeforeChange &beforeChange = {});

// The same for a part of the text read alone: parsed takes the place of
// file.rulesets()[from, to), which were read from that part before, keeping
// identities as mergeParse() does, paired among those only. The comments of
// the file stay. The ruleset list is written (one changed() of the file)
// only when another ruleset joins or leaves it.
void mergeRulesets(model::CSSFile &file, qsizetype from, qsizetype to, model::CSSRulesetList parsed,
                   const BeforeChange &beforeChange = {});

} // namespace velorin::code
