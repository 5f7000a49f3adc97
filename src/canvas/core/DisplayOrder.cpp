#include "DisplayOrder.h"

#include "DisplayOutline.h"
#include "RulesetFilter.h"

#include <QHash>

#include <numeric>
#include <vector>

namespace velorin::canvas {

namespace {

// The cards a drag moves: the moved ones and the followers shown under
// them, each follower that does not move itself with its base.
struct MovingGroup
{
    QSet<model::RulesetId> ids;
    QHash<model::RulesetId, model::RulesetId> baseOfFollower;
};

MovingGroup movingGroup(const DisplayOrder &shown, const QSet<model::RulesetId> &moving)
{
    const model::CSSRulesetList &cards = shown.list;
    MovingGroup group;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const model::RulesetId &id = cards[i]->id();
        if (!moving.contains(id))
            continue;
        group.ids.insert(id);
        if (shown.mediaChildIds.contains(id))
            continue;
        for (qsizetype j = i + 1; j < cards.size() && shown.mediaChildIds.contains(cards[j]->id()); ++j) {
            group.ids.insert(cards[j]->id());
            if (!moving.contains(cards[j]->id()))
                group.baseOfFollower.insert(cards[j]->id(), id);
        }
    }
    return group;
}

// Gaps no document order can land the group in, found without trying: one
// between two cards that move together, and, since a follower shows under
// its base wherever either stands, one among another base's followers, or
// for a lone moved follower, one outside its own base's run.
bool gapOutOfReach(const DisplayOrder &shown, const QSet<model::RulesetId> &moving, const QSet<model::RulesetId> &group,
                   qsizetype slot)
{
    const model::CSSRulesetList &cards = shown.list;
    if (slot > 0 && slot < cards.size() && group.contains(cards[slot - 1]->id()) && group.contains(cards[slot]->id()))
        return true;
    qsizetype followerAt = -1;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (moving.contains(cards[i]->id()) && shown.mediaChildIds.contains(cards[i]->id()))
            followerAt = i;
    }
    if (followerAt < 0)
        return slot < cards.size() && shown.mediaChildIds.contains(cards[slot]->id())
            && !group.contains(cards[slot]->id());
    if (moving.size() != 1)
        return false;
    qsizetype base = followerAt;
    while (base > 0 && shown.mediaChildIds.contains(cards[base]->id()))
        --base;
    qsizetype runEnd = base + 1;
    while (runEnd < cards.size() && shown.mediaChildIds.contains(cards[runEnd]->id()))
        ++runEnd;
    return slot <= base || slot > runEnd;
}

// The cards that stay, in order, and how many of them are above the gap.
struct StayingCards
{
    QList<model::RulesetId> ids;
    qsizetype above = 0;
};

StayingCards stayingCards(const model::CSSRulesetList &cards, const QSet<model::RulesetId> &group,
                          const QHash<model::RulesetId, qsizetype> &documentIndex, qsizetype slot)
{
    StayingCards staying;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const model::RulesetId &id = cards[i]->id();
        if (group.contains(id) || !documentIndex.contains(id))
            continue;
        staying.ids.append(id);
        if (i < slot)
            staying.above = staying.ids.size();
    }
    return staying;
}

// The document with the rulesets of ids gathered, in document order, before
// ruleset anchor (not one of them; the end when none); and where the
// gathered ones start and end in it.
struct Gathered
{
    model::CSSRulesetList list;
    qsizetype start = 0;
    qsizetype end = 0;
    std::optional<model::RulesetId> before;
};

Gathered gather(const model::CSSRulesetList &document, const QSet<model::RulesetId> &ids,
                const std::optional<model::RulesetId> &anchor)
{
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
}

// The first ruleset of the document from index `from` on that is not in
// ids, or none for the end.
std::optional<model::RulesetId> firstOutside(const model::CSSRulesetList &document, qsizetype from,
                                             const QSet<model::RulesetId> &ids)
{
    for (qsizetype i = from; i < document.size(); ++i) {
        if (!ids.contains(document[i]->id()))
            return document[i]->id();
    }
    return std::nullopt;
}

// Where to put the moved rulesets, in the order to try: before the first
// card below the gap, or right after the card above it.
QList<std::optional<model::RulesetId>> anchorsToTry(
    const model::CSSRulesetList &document, const model::CSSRulesetList &cards, const QSet<model::RulesetId> &moving,
    const QSet<model::RulesetId> &group, const QHash<model::RulesetId, qsizetype> &documentIndex, qsizetype slot)
{
    std::optional<model::RulesetId> below;
    for (qsizetype i = slot; i < cards.size(); ++i) {
        if (!group.contains(cards[i]->id()) && documentIndex.contains(cards[i]->id())) {
            below = cards[i]->id();
            break;
        }
    }
    qsizetype afterAbove = 0;
    for (qsizetype i = slot - 1; i >= 0; --i) {
        if (!group.contains(cards[i]->id()) && documentIndex.contains(cards[i]->id())) {
            afterAbove = documentIndex.value(cards[i]->id()) + 1;
            break;
        }
    }
    const std::optional<model::RulesetId> next = firstOutside(document, afterAbove, moving);
    if (next == below)
        return {below};
    return {below, next};
}

// moving, and each follower whose base moves but who would then stand
// before it in reordered.
QSet<model::RulesetId> withFollowersLeftBehind(const model::CSSRulesetList &reordered,
                                               const QSet<model::RulesetId> &moving,
                                               const QHash<model::RulesetId, model::RulesetId> &baseOfFollower)
{
    QSet<model::RulesetId> ids = moving;
    if (baseOfFollower.isEmpty())
        return ids;
    QHash<model::RulesetId, qsizetype> index;
    index.reserve(reordered.size());
    for (qsizetype i = 0; i < reordered.size(); ++i)
        index.insert(reordered[i]->id(), i);
    for (auto it = baseOfFollower.cbegin(); it != baseOfFollower.cend(); ++it) {
        if (index.value(it.key(), -1) < index.value(it.value(), -1))
            ids.insert(it.key());
    }
    return ids;
}

// Whether the cards shown after the drop put the group right after the
// staying cards above the gap, every staying card keeping its order.
bool landsInTheGap(const DisplayOrder &after, const QSet<model::RulesetId> &group, const StayingCards &staying)
{
    QList<model::RulesetId> stayingAfter;
    stayingAfter.reserve(staying.ids.size());
    qsizetype aboveAfter = -1;
    for (const model::CSSRulesetPtr &card : after.list) {
        if (group.contains(card->id())) {
            if (aboveAfter < 0)
                aboveAfter = stayingAfter.size();
        } else {
            stayingAfter.append(card->id());
        }
    }
    return aboveAfter == staying.above && stayingAfter == staying.ids;
}

} // namespace

DisplayOrder arrangeForDisplay(const model::CSSRulesetList &rulesets)
{
    std::vector<qint32> positions(size_t(rulesets.size()));
    std::iota(positions.begin(), positions.end(), 0);
    return DisplayOutline(rulesets).arrange(rulesets, positions);
}

std::optional<DropPlace> placeForDrop(const model::CSSRulesetList &document, const DisplayOrder &shown,
                                      const QSet<model::RulesetId> &moving, qsizetype slot)
{
    const model::CSSRulesetList &cards = shown.list;
    if (slot < 0 || slot > cards.size())
        return std::nullopt;
    const MovingGroup group = movingGroup(shown, moving);
    if (group.ids.isEmpty() || gapOutOfReach(shown, moving, group.ids, slot))
        return std::nullopt;

    QHash<model::RulesetId, qsizetype> documentIndex;
    documentIndex.reserve(document.size());
    for (qsizetype i = 0; i < document.size(); ++i)
        documentIndex.insert(document[i]->id(), i);
    const StayingCards staying = stayingCards(cards, group.ids, documentIndex, slot);

    for (const std::optional<model::RulesetId> &anchor :
         anchorsToTry(document, cards, moving, group.ids, documentIndex, slot)) {
        // The moved rulesets go; a follower that would then stand before its
        // base in the document goes along.
        const Gathered first = gather(document, moving, anchor);
        const QSet<model::RulesetId> ids = withFollowersLeftBehind(first.list, moving, group.baseOfFollower);
        const Gathered moved = ids.size() == moving.size()
            ? first
            : gather(document, ids,
                     anchor && ids.contains(*anchor) ? firstOutside(document, documentIndex.value(*anchor), ids)
                                                     : anchor);
        // A drop between two rulesets of one @media block or nesting parent
        // splits it in two, which reads the same: the writer writes each
        // part in a block of its own.
        bool changes = false;
        for (qsizetype i = 0; i < moved.list.size() && !changes; ++i)
            changes = moved.list[i] != document[i];

        const DisplayOrder after = arrangeForDisplay(visibleRulesets(moved.list));
        if (!landsInTheGap(after, group.ids, staying))
            continue;
        // A drop that shows the cards as they were moves nothing.
        if (changes && after.list == cards)
            changes = false;
        return DropPlace{moved.before, changes, ids};
    }
    return std::nullopt;
}

} // namespace velorin::canvas
