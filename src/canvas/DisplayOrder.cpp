#include "DisplayOrder.h"

#include "DisplayOutline.h"
#include "RulesetFilter.h"

#include <QHash>

#include <numeric>
#include <vector>

namespace velorin::canvas {

namespace {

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
    std::vector<qint32> positions(size_t(rulesets.size()));
    std::iota(positions.begin(), positions.end(), 0);
    return DisplayOutline(rulesets).arrange(rulesets, positions);
}

std::optional<DropPlace> placeForDrop(const model::CSSRulesetList &document, const DisplayOrder &shown,
                                      const QSet<RulesetId> &moving, qsizetype slot)
{
    const model::CSSRulesetList &cards = shown.list;
    if (slot < 0 || slot > cards.size())
        return std::nullopt;
    // The cards that move: the moved ones and the followers shown under
    // them, each follower with its base.
    QSet<RulesetId> group;
    QHash<RulesetId, RulesetId> baseOfFollower;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const RulesetId &id = cards[i]->id();
        if (!moving.contains(id))
            continue;
        group.insert(id);
        if (shown.mediaChildIds.contains(id))
            continue;
        for (qsizetype j = i + 1; j < cards.size() && shown.mediaChildIds.contains(cards[j]->id()); ++j) {
            group.insert(cards[j]->id());
            if (!moving.contains(cards[j]->id()))
                baseOfFollower.insert(cards[j]->id(), id);
        }
    }
    if (group.isEmpty())
        return std::nullopt;
    // A gap between two cards that move together is no place to land.
    if (slot > 0 && slot < cards.size() && group.contains(cards[slot - 1]->id()) && group.contains(cards[slot]->id()))
        return std::nullopt;
    // Gaps out of reach whatever the document order, found without trying
    // (a follower shows under its base, wherever either stands).
    bool movesFollower = false;
    qsizetype followerAt = -1;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (moving.contains(cards[i]->id()) && shown.mediaChildIds.contains(cards[i]->id())) {
            movesFollower = true;
            followerAt = i;
        }
    }
    if (!movesFollower && slot < cards.size() && shown.mediaChildIds.contains(cards[slot]->id())
        && !group.contains(cards[slot]->id()))
        return std::nullopt;
    if (movesFollower && moving.size() == 1) {
        qsizetype base = followerAt;
        while (base > 0 && shown.mediaChildIds.contains(cards[base]->id()))
            --base;
        qsizetype runEnd = base + 1;
        while (runEnd < cards.size() && shown.mediaChildIds.contains(cards[runEnd]->id()))
            ++runEnd;
        if (slot <= base || slot > runEnd)
            return std::nullopt;
    }

    QHash<RulesetId, qsizetype> documentIndex;
    documentIndex.reserve(document.size());
    for (qsizetype i = 0; i < document.size(); ++i)
        documentIndex.insert(document[i]->id(), i);

    // The cards that stay, in order, and how many of them are above the gap.
    QList<RulesetId> staying;
    qsizetype above = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const RulesetId &id = cards[i]->id();
        if (group.contains(id) || !documentIndex.contains(id))
            continue;
        staying.append(id);
        if (i < slot)
            above = staying.size();
    }

    // The document with the rulesets of ids gathered, in document order,
    // before ruleset anchor (not one of them; the end when none); and where
    // the gathered ones start and end in it.
    struct Gathered
    {
        model::CSSRulesetList list;
        qsizetype start = 0;
        qsizetype end = 0;
        std::optional<RulesetId> before;
    };
    const auto gather = [&document](const QSet<RulesetId> &ids, const std::optional<RulesetId> &anchor) {
        model::CSSRulesetList block;
        model::CSSRulesetList rest;
        rest.reserve(document.size());
        for (const model::CSSRulesetPtr &ruleset : document)
            (ids.contains(ruleset->id()) ? block : rest).append(ruleset);
        qsizetype at = rest.size();
        if (anchor) {
            for (qsizetype i = 0; i < rest.size(); ++i) {
                if (rest[i]->id() == *anchor) {
                    at = i;
                    break;
                }
            }
        }
        Gathered gathered;
        gathered.list.reserve(document.size());
        gathered.list.append(rest.first(at));
        gathered.list.append(block);
        gathered.list.append(rest.sliced(at));
        gathered.start = at;
        gathered.end = at + block.size();
        if (at < rest.size())
            gathered.before = rest[at]->id();
        return gathered;
    };
    // The first ruleset of the document from index `from` on that is not
    // in ids, or none for the end.
    const auto firstOutside = [&document](qsizetype from, const QSet<RulesetId> &ids) -> std::optional<RulesetId> {
        for (qsizetype i = from; i < document.size(); ++i) {
            if (!ids.contains(document[i]->id()))
                return document[i]->id();
        }
        return std::nullopt;
    };

    // Where to put them: before the first card below the gap, or right after
    // the card above it.
    QList<std::optional<RulesetId>> anchors;
    {
        std::optional<RulesetId> below;
        for (qsizetype i = slot; i < cards.size(); ++i) {
            if (!group.contains(cards[i]->id()) && documentIndex.contains(cards[i]->id())) {
                below = cards[i]->id();
                break;
            }
        }
        anchors.append(below);
        qsizetype afterAbove = 0;
        for (qsizetype i = slot - 1; i >= 0; --i) {
            if (!group.contains(cards[i]->id()) && documentIndex.contains(cards[i]->id())) {
                afterAbove = documentIndex.value(cards[i]->id()) + 1;
                break;
            }
        }
        const std::optional<RulesetId> next = firstOutside(afterAbove, moving);
        if (next != below)
            anchors.append(next);
    }

    for (const std::optional<RulesetId> &anchor : anchors) {
        // The moved rulesets go; a follower that would then stand before its
        // base in the document goes along.
        const Gathered first = gather(moving, anchor);
        QSet<RulesetId> ids = moving;
        if (!baseOfFollower.isEmpty()) {
            QHash<RulesetId, qsizetype> index;
            index.reserve(first.list.size());
            for (qsizetype i = 0; i < first.list.size(); ++i)
                index.insert(first.list[i]->id(), i);
            for (auto it = baseOfFollower.cbegin(); it != baseOfFollower.cend(); ++it) {
                if (index.value(it.key(), -1) < index.value(it.value(), -1))
                    ids.insert(it.key());
            }
        }
        const Gathered moved = ids.size() == moving.size()
            ? first
            : gather(ids, anchor && ids.contains(*anchor) ? firstOutside(documentIndex.value(*anchor), ids) : anchor);
        bool changes = false;
        for (qsizetype i = 0; i < moved.list.size() && !changes; ++i)
            changes = moved.list[i] != document[i];

        if (changes && moved.start > 0 && moved.end < moved.list.size()) {
            bool cuts = false;
            for (qsizetype i = moved.start; i < moved.end && !cuts; ++i)
                cuts = cutsBlock(*moved.list[moved.start - 1], *moved.list[moved.end], *moved.list[i]);
            if (cuts)
                continue;
        }

        const DisplayOrder after = arrangeForDisplay(visibleRulesets(moved.list));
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
        if (aboveAfter != above || stayingAfter != staying)
            continue;
        // A drop that shows the cards as they were moves nothing.
        if (changes && after.list.size() == cards.size()) {
            bool same = true;
            for (qsizetype i = 0; i < cards.size() && same; ++i)
                same = after.list[i] == cards[i];
            changes = !same;
        }
        return DropPlace{moved.before, changes, ids};
    }
    return std::nullopt;
}

} // namespace velorin::canvas
