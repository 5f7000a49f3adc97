#include "RulesetMerge.h"

#include "model/CSSFile.h"
#include "platform/Text.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace velorin::code {

using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetList;
using model::CSSRulesetPtr;

namespace {

using platform::canonicalKey;
using platform::canonicallyEqual;

// Name, value and comments; not the id.
bool sameContent(const CSSProperty &a, const CSSProperty &b)
{
    if (!canonicallyEqual(a.name, b.name) || !canonicallyEqual(a.value, b.value))
        return false;
    if (a.leadingComments.size() != b.leadingComments.size()
        || a.trailingComment.has_value() != b.trailingComment.has_value()) {
        return false;
    }
    for (qsizetype i = 0; i < a.leadingComments.size(); ++i) {
        if (!canonicallyEqual(a.leadingComments[i], b.leadingComments[i]))
            return false;
    }
    return !a.trailingComment || canonicallyEqual(*a.trailingComment, *b.trailingComment);
}

// Indices in order of occurrence, taken from the front.
struct IndexQueue
{
    QList<qsizetype> indices;
    qsizetype head = 0;

    bool isEmpty() const { return head >= indices.size(); }
    qsizetype take() { return indices[head++]; }
};

// The parsed declarations, each with the id of the first unused equal one
// among the ruleset's own.
QList<CSSProperty> withKeptIds(const QList<CSSProperty> &existing, QList<CSSProperty> parsed, bool *unchanged)
{
    *unchanged = false;
    if (existing.isEmpty()) {
        *unchanged = parsed.isEmpty();
        return parsed;
    }
    // Most edits change a value and leave every declaration in its place:
    // then compare in place first, and only look further for the rest.
    QList<bool> used(existing.size(), false);
    QList<qsizetype> unmatched;
    const bool samePlaces = existing.size() == parsed.size();
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        if (samePlaces && sameContent(existing[i], parsed[i])) {
            parsed[i].id = existing[i].id;
            used[i] = true;
        } else {
            unmatched.append(i);
        }
    }
    if (unmatched.isEmpty()) {
        *unchanged = samePlaces;
        return parsed;
    }
    QHash<QString, QList<qsizetype>> byName;
    for (qsizetype j = 0; j < existing.size(); ++j) {
        if (!used[j])
            byName[canonicalKey(existing[j].name)].append(j);
    }
    for (qsizetype i : std::as_const(unmatched)) {
        auto it = byName.find(canonicalKey(parsed[i].name));
        if (it == byName.end())
            continue;
        for (qsizetype c = 0; c < it->size(); ++c) {
            const qsizetype candidate = it->at(c);
            if (sameContent(existing[candidate], parsed[i])) {
                parsed[i].id = existing[candidate].id;
                it->remove(c);
                break;
            }
        }
    }
    return parsed;
}

// Writes what parsed holds into kept, field by field, only where it differs,
// so that an edit elsewhere in the text touches nothing here. beforeChange
// sees kept first when anything is to be written.
void takeContent(CSSRuleset &kept, CSSRuleset &parsed, const BeforeChange &beforeChange)
{
    bool unchanged = false;
    QList<CSSProperty> properties = withKeptIds(kept.properties(), parsed.properties(), &unchanged);
    // Each field compared once: the comments are copies made on each call.
    const bool leading = kept.leadingComments() != parsed.leadingComments();
    const bool footer = kept.footerComments() != parsed.footerComments();
    const bool media = kept.mediaQuery() != parsed.mediaQuery();
    const bool nested = kept.nestedParent() != parsed.nestedParent();
    const bool enclosing = kept.enclosingAtRules() != parsed.enclosingAtRules();
    const std::optional<QString> rawBlock = parsed.rawBlock();
    const bool raw = kept.rawBlock() != rawBlock;
    if (beforeChange && (!unchanged || leading || footer || media || nested || enclosing || raw))
        beforeChange(kept);
    if (!unchanged)
        kept.setProperties(std::move(properties));
    if (leading)
        kept.setLeadingComments(parsed.leadingComments());
    if (footer)
        kept.setFooterComments(parsed.footerComments());
    if (media)
        kept.setMediaQuery(parsed.mediaQuery());
    if (nested)
        kept.setNestedParent(parsed.nestedParent());
    if (enclosing)
        kept.setEnclosingAtRules(parsed.enclosingAtRules());
    if (raw)
        kept.setRawBlock(rawBlock);
}

} // namespace

namespace {

QString keyOf(const QString &selector)
{
    return canonicalKey(selector);
}

QString keyOf(QStringView selector)
{
    return canonicalKey(selector.toString());
}

template<typename SelectorOf>
QList<qsizetype> pairBySelector(qsizetype existingCount, SelectorOf selectorOf, const CSSRulesetList &parsed)
{
    QList<qsizetype> pairing;
    pairing.reserve(parsed.size());
    // Where the two lists begin with the same selectors, the k-th of a
    // selector in one is the k-th in the other: each pairs with the one at
    // its own place. A text read back as it was written is all such, and a
    // hash of a whole large file's selectors costs far more than comparing.
    const qsizetype sameCount = std::min(existingCount, parsed.size());
    while (pairing.size() < sameCount
           && canonicallyEqual(parsed[pairing.size()]->selector(), selectorOf(pairing.size())))
        pairing.append(pairing.size());
    const qsizetype same = pairing.size();
    if (same == parsed.size())
        return pairing;
    // The rest pair among themselves: those before took as many of each
    // selector from both lists.
    QHash<QString, IndexQueue> bySelector;
    bySelector.reserve(existingCount - same);
    for (qsizetype j = same; j < existingCount; ++j)
        bySelector[keyOf(selectorOf(j))].indices.append(j);
    for (qsizetype i = same; i < parsed.size(); ++i) {
        auto it = bySelector.find(canonicalKey(parsed[i]->selector()));
        pairing.append(it == bySelector.end() || it->isEmpty() ? -1 : it->take());
    }
    return pairing;
}

} // namespace

QList<qsizetype> pairRulesets(const CSSRulesetList &existing, const CSSRulesetList &parsed)
{
    return pairBySelector(
        existing.size(), [&](qsizetype j) { return existing[j]->selector(); }, parsed);
}

QList<qsizetype> pairRulesets(qsizetype existingCount, const std::function<QStringView(qsizetype)> &selectorOf,
                              const CSSRulesetList &parsed)
{
    return pairBySelector(existingCount, selectorOf, parsed);
}

namespace {

// What takes the place of existing: each parsed ruleset, or the existing
// one it pairs with, given its content.
CSSRulesetList merged(const CSSRulesetList &existing, const CSSRulesetList &parsed, const BeforeChange &beforeChange)
{
    const QList<qsizetype> pairing = pairRulesets(existing, parsed);
    CSSRulesetList result;
    result.reserve(parsed.size());
    for (qsizetype i = 0; i < parsed.size(); ++i) {
        if (pairing[i] < 0) {
            result.append(parsed[i]);
            continue;
        }
        const CSSRulesetPtr &kept = existing[pairing[i]];
        takeContent(*kept, *parsed[i], beforeChange);
        result.append(kept);
    }
    return result;
}

} // namespace

void mergeParse(model::CSSFile &file, model::CSSParseResult parsed, const BeforeChange &beforeChange)
{
    // A local copy: the file's list is replaced below while these are read.
    const CSSRulesetList existing = file.rulesets();
    CSSRulesetList result = merged(existing, parsed.rulesets, beforeChange);
    file.setHeaderComments(std::move(parsed.headerComments));
    file.setTrailerComments(std::move(parsed.trailerComments));
    file.setRulesets(std::move(result));
}

void mergeRulesets(model::CSSFile &file, qsizetype from, qsizetype to, CSSRulesetList parsed,
                   const BeforeChange &beforeChange)
{
    const CSSRulesetList existing = file.rulesets().sliced(from, to - from);
    const CSSRulesetList result = merged(existing, parsed, beforeChange);
    if (result != existing)
        file.replaceRulesets(from, to, result);
}

} // namespace velorin::code
