#include "DisplayOutline.h"

#include "platform/Text.h"

#include <QHash>

#include <algorithm>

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

} // namespace

DisplayOutline::DisplayOutline(const model::CSSRulesetList &rulesets)
    : m_entries(size_t(rulesets.size()))
{
    const qsizetype count = rulesets.size();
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

    QHash<QStringView, qint32> numbers;
    numbers.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Entry &entry = m_entries[size_t(i)];
        entry.topLevel = isTopLevel(*rulesets[i]);
        entry.id = rulesets[i]->id();
        if (entry.topLevel) {
            const QStringView key = keyOf(i);
            auto found = numbers.constFind(key);
            if (found == numbers.cend())
                found = numbers.insert(key, m_keyCount++);
            entry.keys[0] = *found;
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        Entry &entry = m_entries[size_t(i)];
        if (entry.topLevel)
            continue;
        if (const std::optional<QString> &parent = rulesets[i]->nestedParent())
            entry.keys[0] = numbers.value(QStringView(*parent), -1);
        const QStringView key = keyOf(i);
        entry.keys[1] = numbers.value(key, -1);
        entry.keys[2] = numbers.value(baseSelectorOf(key), -1);
    }
}

DisplayOrder DisplayOutline::arrange(const model::CSSRulesetList &rulesets, std::span<const qint32> positions) const
{
    const auto count = qint32(positions.size());
    DisplayOrder order;
    order.list.reserve(count);
    const auto entryAt = [&](qint32 i) -> const Entry & { return m_entries[size_t(positions[size_t(i)])]; };
    // The scratch lists are kept from call to call: fresh memory of this
    // size costs a page fault every few thousand rulesets.
    Scratch &scratch = m_scratch;

    // The first of the arranged top-level rulesets with each key: its base.
    std::vector<qint32> &baseOfKey = scratch.baseOfKey;
    baseOfKey.assign(size_t(m_keyCount), -1);
    for (qint32 i = 0; i < count; ++i) {
        const Entry &entry = entryAt(i);
        if (entry.topLevel && baseOfKey[size_t(entry.keys[0])] < 0)
            baseOfKey[size_t(entry.keys[0])] = i;
    }

    // For every dependent ruleset the place of its base, or -1.
    std::vector<qint32> &baseOf = scratch.baseOf;
    baseOf.assign(size_t(count), -1);
    // followerCount, then the start of each base's run in `followers`.
    std::vector<qint32> &runStart = scratch.runStart;
    runStart.assign(size_t(count) + 1, 0);
    qint32 followerCount = 0;
    for (qint32 i = 0; i < count; ++i) {
        const Entry &entry = entryAt(i);
        if (entry.topLevel)
            continue;
        qint32 base = -1;
        for (const qint32 key : entry.keys) {
            if (key >= 0 && (base = baseOfKey[size_t(key)]) >= 0)
                break;
        }
        baseOf[size_t(i)] = base;
        if (base >= 0) {
            ++runStart[size_t(base) + 1];
            ++followerCount;
        }
    }
    for (qint32 i = 0; i < count; ++i)
        runStart[size_t(i) + 1] += runStart[size_t(i)];
    // Followers grouped by base, each group in input order.
    std::vector<qint32> &followers = scratch.followers;
    followers.resize(size_t(followerCount));
    {
        std::vector<qint32> &next = scratch.next;
        next.assign(runStart.begin(), runStart.end());
        for (qint32 i = 0; i < count; ++i) {
            if (baseOf[size_t(i)] >= 0)
                followers[size_t(next[size_t(baseOf[size_t(i)])]++)] = i;
        }
    }

    order.mediaChildIds.reserve(followerCount);
    for (qint32 i = 0; i < count; ++i) {
        const model::CSSRulesetPtr &ruleset = rulesets[positions[size_t(i)]];
        if (entryAt(i).topLevel) {
            order.list.append(ruleset);
            for (qint32 f = runStart[size_t(i)]; f < runStart[size_t(i) + 1]; ++f) {
                const qint32 position = positions[size_t(followers[size_t(f)])];
                order.list.append(rulesets[position]);
                order.mediaChildIds.insert(m_entries[size_t(position)].id);
            }
        } else if (baseOf[size_t(i)] < 0) {
            order.list.append(ruleset);
        }
    }
    return order;
}

} // namespace velorin::canvas
