#include "RulesetMerge.h"

#include "model/CSSFile.h"
#include "platform/Text.h"

#include <QHash>

#include <deque>
#include <utility>

namespace velorin::code {

using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetList;
using model::CSSRulesetPtr;

namespace {

// Texts with no character that has another canonical form are their own
// key; the rest are keyed by their composed form.
QString canonicalKey(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0xC0)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

bool sameContent(const CSSProperty &a, const CSSProperty &b)
{
    CSSProperty withSameId = b;
    withSameId.id = a.id;
    return a == withSameId;
}

// The parsed declarations, each with the id of the first unused equal one
// among the ruleset's own.
QList<CSSProperty> withKeptIds(const QList<CSSProperty> &existing, QList<CSSProperty> parsed)
{
    if (existing.isEmpty())
        return parsed;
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
    if (unmatched.isEmpty())
        return parsed;
    QHash<QString, std::deque<qsizetype>> byName;
    for (qsizetype j = 0; j < existing.size(); ++j) {
        if (!used[j])
            byName[canonicalKey(existing[j].name)].push_back(j);
    }
    for (qsizetype i : std::as_const(unmatched)) {
        auto it = byName.find(canonicalKey(parsed[i].name));
        if (it == byName.end())
            continue;
        for (auto candidate = it->begin(); candidate != it->end(); ++candidate) {
            if (sameContent(existing[*candidate], parsed[i])) {
                parsed[i].id = existing[*candidate].id;
                it->erase(candidate);
                break;
            }
        }
    }
    return parsed;
}

bool sameProperties(const QList<CSSProperty> &a, const QList<CSSProperty> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// Writes what parsed holds into kept, field by field, only where it differs,
// so that an edit elsewhere in the text touches nothing here.
void takeContent(CSSRuleset &kept, CSSRuleset &parsed)
{
    QList<CSSProperty> properties = withKeptIds(kept.properties(), parsed.properties());
    if (!sameProperties(kept.properties(), properties))
        kept.setProperties(std::move(properties));
    if (kept.leadingComments() != parsed.leadingComments())
        kept.setLeadingComments(parsed.leadingComments());
    if (kept.footerComments() != parsed.footerComments())
        kept.setFooterComments(parsed.footerComments());
    if (kept.mediaQuery() != parsed.mediaQuery())
        kept.setMediaQuery(parsed.mediaQuery());
    if (kept.nestedParent() != parsed.nestedParent())
        kept.setNestedParent(parsed.nestedParent());
    if (kept.enclosingAtRules() != parsed.enclosingAtRules())
        kept.setEnclosingAtRules(parsed.enclosingAtRules());
    if (kept.rawBlock() != parsed.rawBlock())
        kept.setRawBlock(parsed.rawBlock());
}

} // namespace

QList<qsizetype> pairRulesets(const CSSRulesetList &existing, const CSSRulesetList &parsed)
{
    QHash<QString, std::deque<qsizetype>> bySelector;
    bySelector.reserve(existing.size());
    for (qsizetype j = 0; j < existing.size(); ++j)
        bySelector[canonicalKey(existing[j]->selector())].push_back(j);
    QList<qsizetype> pairing;
    pairing.reserve(parsed.size());
    for (const CSSRulesetPtr &ruleset : parsed) {
        auto it = bySelector.find(canonicalKey(ruleset->selector()));
        if (it == bySelector.end() || it->empty()) {
            pairing.append(-1);
            continue;
        }
        pairing.append(it->front());
        it->pop_front();
    }
    return pairing;
}

void mergeParse(model::CSSFile &file, model::CSSParseResult parsed)
{
    // A local copy: the file's list is replaced below while these are read.
    const CSSRulesetList existing = file.rulesets();
    const QList<qsizetype> pairing = pairRulesets(existing, parsed.rulesets);
    CSSRulesetList result;
    result.reserve(parsed.rulesets.size());
    for (qsizetype i = 0; i < parsed.rulesets.size(); ++i) {
        if (pairing[i] < 0) {
            result.append(parsed.rulesets[i]);
            continue;
        }
        const CSSRulesetPtr &kept = existing[pairing[i]];
        takeContent(*kept, *parsed.rulesets[i]);
        result.append(kept);
    }
    file.setHeaderComments(std::move(parsed.headerComments));
    file.setTrailerComments(std::move(parsed.trailerComments));
    file.setRulesets(std::move(result));
}

} // namespace velorin::code
