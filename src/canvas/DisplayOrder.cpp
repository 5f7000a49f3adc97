#include "DisplayOrder.h"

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

} // namespace velorin::canvas
