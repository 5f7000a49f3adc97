#pragma once

#include "DisplayOrder.h"
#include "DisplayOutline.h"
#include "RulesetSearchIndex.h"

#include "model/CSSFile.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace velorin::canvas {

// The cards of a file under the filter, arrangeForDisplay(filteredRulesets())
// of its rulesets, worked out from what earlier calls kept: the display
// outline of the file's list while its outline stays, and the rulesets that
// the last filters kept while nothing in the model changed. A query that
// holds a kept one (typing on) tests only the rulesets that one kept; a
// query met again (deleting back) is not tested at all. Main thread only.
//
// The filter reads the rulesets' texts from a RulesetSearchIndex, made on
// the first search in the file or when prepareSearch() asks for it (the
// filter field taking the focus), brought up to date after edits, and kept
// until the file changes or dropSearchIndex() is called.
class ShownRulesetCache
{
public:
    DisplayOrder shown(const model::CSSFilePtr &file, QStringView searchText);
    // Makes the search index of file now, so that the first keystroke in
    // the filter finds it ready.
    void prepareSearch(const model::CSSFilePtr &file);
    // Frees the search index, and the results kept, until the next search.
    void dropSearchIndex()
    {
        m_index.clear();
        m_results.clear();
    }

private:
    // Drops what was kept of another file, list or outline.
    void follow(const model::CSSFilePtr &file);
    void updateIndex(const model::CSSRulesetList &rulesets);

    struct Result
    {
        QString query;
        // The positions in the file's list of the rulesets the query keeps,
        // in ascending order, and those rulesets arranged.
        std::vector<qint32> positions;
        DisplayOrder order;
    };
    // The result for query (trimmed), made now unless kept.
    const Result &resultFor(const model::CSSRulesetList &rulesets, QStringView query);

    std::weak_ptr<const model::CSSFile> m_file;
    const void *m_listData = nullptr; // identity only
    qsizetype m_listSize = -1;
    quint64 m_outlineRevision = 0;
    DisplayOutline m_outline;
    // Valid while the model stays at m_modelRevision; the most recent last.
    quint64 m_modelRevision = 0;
    std::vector<Result> m_results;
    RulesetSearchIndex m_index;
    quint64 m_indexRevision = 0; // the model's, when the index was made
};

} // namespace velorin::canvas
