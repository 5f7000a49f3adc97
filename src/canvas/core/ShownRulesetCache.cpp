/*
 * Answers a filter query with the display order of the matching rulesets, doing as little
 * searching as earlier answers allow. Both entry points first call follow(), which discards state
 * that no longer fits the file, its list or the model's revisions. resultFor() then relies on
 * that: whatever is left in m_results holds positions valid for the current list.
 */
#include "ShownRulesetCache.h"

#include "RulesetSearch.h"

#include "model/ModelRevision.h"
#include "platform/Text.h"

#include <algorithm>

namespace velorin::canvas {

namespace {

// Results kept for queries met again: a word typed and deleted again.
constexpr size_t keptResults = 16;

} // namespace

DisplayOrder ShownRulesetCache::shown(const model::CSSFilePtr &file, QStringView searchText)
{
    if (!file)
        return {};
    follow(file);
    return resultFor(file->rulesets(), platform::trimmedSpaces(searchText)).order;
}

void ShownRulesetCache::prepareSearch(const model::CSSFilePtr &file)
{
    if (!file)
        return;
    follow(file);
    updateIndex(file->rulesets());
}

void ShownRulesetCache::follow(const model::CSSFilePtr &file)
{
    const model::CSSRulesetList &rulesets = file->rulesets();
    // The index is cleared because updateIndex() compares only revision and size, which another
    // file could match. A size of -1 equals no real list's size, so the outline below is rebuilt
    // even if the data pointer happens to agree.
    if (m_file.lock() != file) {
        m_file = file;
        m_index.clear();
        m_listSize = -1;
    }
    if (m_listData != rulesets.constData() || m_listSize != rulesets.size()
        || m_outlineRevision != model::outlineRevision()) {
        m_listData = rulesets.constData();
        m_listSize = rulesets.size();
        m_outlineRevision = model::outlineRevision();
        m_outline = DisplayOutline(rulesets);
        m_results.clear();
    }
    // The index stays: updateIndex() sees the new revision and refreshes it from its old entries.
    if (m_modelRevision != model::modelRevision()) {
        m_modelRevision = model::modelRevision();
        m_results.clear();
    }
}

void ShownRulesetCache::updateIndex(const model::CSSRulesetList &rulesets)
{
    if (!m_index.isEmpty() && m_indexRevision == model::modelRevision() && m_index.size() == rulesets.size())
        return;
    m_index.update(rulesets);
    m_indexRevision = model::modelRevision();
}

// The reference points into m_results and holds only until that vector next changes; shown()
// copies the order out at once.
const ShownRulesetCache::Result &ShownRulesetCache::resultFor(const model::CSSRulesetList &rulesets, QStringView query)
{
    const auto same = std::find_if(m_results.begin(), m_results.end(),
                                   [query](const Result &result) { return result.query == query; });
    if (same != m_results.end()) {
        // Moves the hit to the back and keeps the rest in order, so the front is the least
        // recently used: asking for a in [a, b, c] leaves [b, c, a].
        std::rotate(same, same + 1, m_results.end());
        return m_results.back();
    }

    // Whatever a query keeps, a query that holds it keeps only part of:
    // the smallest such part is where to look.
    const Result *narrowest = nullptr;
    for (const Result &result : m_results) {
        // With "" kept at 900 positions and "co" at 120, "color" tests just the 120.
        if (query.contains(result.query) && (!narrowest || result.positions.size() < narrowest->positions.size()))
            narrowest = &result;
    }
    Result result{query.toString(), {}, {}};
    if (query.isEmpty()) {
        result.positions.reserve(size_t(rulesets.size()));
        for (qint32 i = 0; i < rulesets.size(); ++i) {
            if (!rulesets[i]->hasRawBlock())
                result.positions.push_back(i);
        }
    } else {
        // Must come before isVisible() and appendMatches(), which look up positions in the index.
        updateIndex(rulesets);
        const RulesetSearch search(query);
        if (narrowest) {
            result.positions.reserve(narrowest->positions.size());
            m_index.appendMatches(rulesets, narrowest->positions, search, result.positions);
        } else {
            std::vector<qint32> visible;
            visible.reserve(size_t(rulesets.size()));
            for (qint32 i = 0; i < rulesets.size(); ++i) {
                if (m_index.isVisible(i))
                    visible.push_back(i);
            }
            m_index.appendMatches(rulesets, visible, search, result.positions);
        }
    }
    result.order = m_outline.arrange(rulesets, result.positions);
    // Evicting ends the use of narrowest, which points into m_results, so it waits until the
    // search is done.
    if (m_results.size() == keptResults)
        m_results.erase(m_results.begin());
    m_results.push_back(std::move(result));
    return m_results.back();
}

} // namespace velorin::canvas
