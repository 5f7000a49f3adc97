#include "DisplayOrder.h"

#include "RulesetFilter.h"

#include "platform/Text.h"

#include <QHash>

namespace velorin::canvas {

namespace {

bool isTopLevel(const model::CSSRuleset &ruleset)
{
    return !ruleset.mediaQuery() && !ruleset.nestedParent();
}

// The key up to its first space or combinator.
QStringView baseSelectorOf(QStringView key)
{
    qsizetype end = 0;
    while (end < key.size()) {
        const char16_t c = key[end].unicode();
        if (c == u' ' || c == u'>' || c == u'+' || c == u'~')
            break;
        ++end;
    }
    return platform::trimmedSpaces(key.first(end));
}

// Whether rulesets a and b stand in one block that a ruleset with neither
// their condition nor their parent would cut in two.
bool cutsBlock(const model::CSSRuleset &a, const model::CSSRuleset &b, const model::CSSRuleset &between)
{
    const auto shared = [](const std::optional<QString> &x, const std::optional<QString> &y,
                           const std::optional<QString> &z) { return x && !x->isEmpty() && x == y && z != x; };
    return shared(a.mediaQuery(), b.mediaQuery(), between.mediaQuery())
        || shared(a.nestedParent(), b.nestedParent(), between.nestedParent());
}

} // namespace

DisplayOrder arrangeForDisplay(const model::CSSRulesetList &rulesets)
{
    const qsizetype count = rulesets.size();
    DisplayOrder order;
    order.list.reserve(count);

    // Keys view the selectors, written one after another into one string
    // (most stand in their file's text, not in strings of their own).
    QString selectors;
    qsizetype length = 0;
    for (const model::CSSRulesetPtr &ruleset : rulesets)
        length += ruleset->selectorLengthBound();
    selectors.reserve(length);
    QList<qsizetype> selectorEnds(count);
    for (qsizetype i = 0; i < count; ++i) {
        rulesets[i]->appendSelectorTo(selectors);
        selectorEnds[i] = selectors.size();
    }
    const auto keyOf = [&](qsizetype i) {
        const qsizetype start = i == 0 ? 0 : selectorEnds[i - 1];
        return platform::trimmedSpaces(QStringView(selectors).sliced(start, selectorEnds[i] - start));
    };
    QHash<QStringView, qsizetype> firstIndex;
    firstIndex.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const model::CSSRuleset &ruleset = *rulesets[i];
        if (!isTopLevel(ruleset))
            continue;
        const QStringView key = keyOf(i);
        if (!firstIndex.contains(key))
            firstIndex.insert(key, i);
    }

    // For every dependent ruleset the position of its base, or -1.
    QList<qsizetype> baseOf(count, -1);
    // followerCount, then the start of each base's run in `followers`.
    QList<qsizetype> runStart(count + 1, 0);
    for (qsizetype i = 0; i < count; ++i) {
        const model::CSSRuleset &ruleset = *rulesets[i];
        if (isTopLevel(ruleset))
            continue;
        qsizetype base = -1;
        if (const std::optional<QString> &parent = ruleset.nestedParent())
            base = firstIndex.value(QStringView(*parent), -1);
        if (base < 0) {
            const QStringView key = keyOf(i);
            base = firstIndex.value(key, -1);
            if (base < 0)
                base = firstIndex.value(baseSelectorOf(key), -1);
        }
        baseOf[i] = base;
        if (base >= 0)
            ++runStart[base + 1];
    }
    for (qsizetype i = 0; i < count; ++i)
        runStart[i + 1] += runStart[i];
    // Followers grouped by base, each group in input order.
    QList<qsizetype> followers(runStart[count]);
    {
        QList<qsizetype> next = runStart;
        for (qsizetype i = 0; i < count; ++i) {
            if (baseOf[i] >= 0)
                followers[next[baseOf[i]]++] = i;
        }
    }

    for (qsizetype i = 0; i < count; ++i) {
        const model::CSSRulesetPtr &ruleset = rulesets[i];
        if (isTopLevel(*ruleset)) {
            order.list.append(ruleset);
            for (qsizetype f = runStart[i]; f < runStart[i + 1]; ++f) {
                const model::CSSRulesetPtr &follower = rulesets[followers[f]];
                order.list.append(follower);
                order.mediaChildIds.insert(follower->id());
            }
        } else if (baseOf[i] < 0) {
            order.list.append(ruleset);
        }
    }
    return order;
}

std::optional<DropPlace> placeForDrop(const model::CSSRulesetList &document, const DisplayOrder &shown,
                                      const QSet<RulesetId> &moving, qsizetype slot)
{
    const model::CSSRulesetList &cards = shown.list;
    if (slot < 0 || slot > cards.size())
        return std::nullopt;
    QSet<RulesetId> inDocument;
    inDocument.reserve(document.size());
    for (const model::CSSRulesetPtr &ruleset : document)
        inDocument.insert(ruleset->id());

    // The cards that move: the moved ones and the followers shown under them.
    QSet<RulesetId> group;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (!moving.contains(cards[i]->id()))
            continue;
        group.insert(cards[i]->id());
        if (shown.mediaChildIds.contains(cards[i]->id()))
            continue;
        for (qsizetype j = i + 1; j < cards.size() && shown.mediaChildIds.contains(cards[j]->id()); ++j)
            group.insert(cards[j]->id());
    }
    if (group.isEmpty())
        return std::nullopt;
    // A gap between two cards that move together is no place to land.
    if (slot > 0 && slot < cards.size() && group.contains(cards[slot - 1]->id()) && group.contains(cards[slot]->id()))
        return std::nullopt;

    // The cards that stay, in order, and how many of them are above the gap.
    QList<RulesetId> staying;
    qsizetype above = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const RulesetId &id = cards[i]->id();
        if (group.contains(id) || !inDocument.contains(id))
            continue;
        staying.append(id);
        if (i < slot)
            above = staying.size();
    }

    model::CSSRulesetList block;
    model::CSSRulesetList rest;
    rest.reserve(document.size());
    for (const model::CSSRulesetPtr &ruleset : document)
        (moving.contains(ruleset->id()) ? block : rest).append(ruleset);
    if (block.isEmpty())
        return std::nullopt;

    const auto restIndexOf = [&rest](const RulesetId &id) {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i]->id() == id)
                return i;
        }
        return rest.size();
    };
    QList<qsizetype> candidates;
    for (qsizetype i = slot; i < cards.size(); ++i) {
        if (!group.contains(cards[i]->id()) && inDocument.contains(cards[i]->id())) {
            candidates.append(restIndexOf(cards[i]->id()));
            break;
        }
    }
    if (candidates.isEmpty())
        candidates.append(rest.size());
    qsizetype afterAbove = 0;
    for (qsizetype i = slot - 1; i >= 0; --i) {
        if (!group.contains(cards[i]->id()) && inDocument.contains(cards[i]->id())) {
            afterAbove = restIndexOf(cards[i]->id()) + 1;
            break;
        }
    }
    if (afterAbove != candidates.first())
        candidates.append(afterAbove);

    for (const qsizetype at : candidates) {
        model::CSSRulesetList moved;
        moved.reserve(document.size());
        moved.append(rest.first(at));
        moved.append(block);
        moved.append(rest.sliced(at));
        bool changes = false;
        for (qsizetype i = 0; i < moved.size() && !changes; ++i)
            changes = moved[i] != document[i];

        if (changes && at > 0 && at < rest.size()) {
            bool cuts = false;
            for (const model::CSSRulesetPtr &ruleset : block)
                cuts = cuts || cutsBlock(*rest[at - 1], *rest[at], *ruleset);
            if (cuts)
                continue;
        }

        const DisplayOrder after = arrangeForDisplay(visibleRulesets(moved));
        QList<RulesetId> stayingAfter;
        stayingAfter.reserve(staying.size());
        qsizetype aboveAfter = -1;
        for (const model::CSSRulesetPtr &card : after.list) {
            if (group.contains(card->id())) {
                if (aboveAfter < 0)
                    aboveAfter = stayingAfter.size();
            } else {
                stayingAfter.append(card->id());
            }
        }
        if (aboveAfter == above && stayingAfter == staying)
            return DropPlace{at < rest.size() ? std::optional(rest[at]->id()) : std::nullopt, changes};
    }
    return std::nullopt;
}

} // namespace velorin::canvas
