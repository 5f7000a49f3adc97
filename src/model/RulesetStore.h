#pragma once

// Room for the rules one reading of a whole file makes, handed out in
// chunks, so a file of ten thousand rules costs a few allocations rather
// than one per rule.

#include "CSSRuleset.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace velorin::model::CSSParser::detail {

// The rules a reading of a whole file makes, side by side in blocks of
// memory of their own: a rule costs its 24 bytes, with no allocation and no
// shared pointer's counts of its own. The pointers to them share the one
// count of the store, and the rules go with it, once none of them is held.
// Rules read to be merged into a file's existing ones are made one by one
// instead: most of them are dropped once compared, and those kept would
// hold the rest.
class RulesetStore
{
public:
    explicit RulesetStore(qsizetype expected)
        : m_nextChunk(std::clamp<qsizetype>(expected, MinChunk, MaxChunk))
    {
    }
    ~RulesetStore()
    {
        for (const Chunk &chunk : m_chunks) {
            std::destroy_n(chunk.rules, chunk.made);
            ::operator delete(static_cast<void *>(chunk.rules));
        }
    }
    Q_DISABLE_COPY_MOVE(RulesetStore)

    template<typename... Args>
    CSSRuleset *make(Args &&...args)
    {
        if (m_chunks.empty() || m_chunks.back().made == m_chunks.back().capacity) {
            m_chunks.push_back(
                Chunk{static_cast<CSSRuleset *>(::operator new(m_nextChunk * sizeof(CSSRuleset))), 0, m_nextChunk});
            m_nextChunk = std::min(m_nextChunk * 2, MaxChunk);
        }
        Chunk &chunk = m_chunks.back();
        CSSRuleset *rule = new (chunk.rules + chunk.made) CSSRuleset(std::forward<Args>(args)...);
        ++chunk.made;
        return rule;
    }

private:
    static constexpr qsizetype MinChunk = 16;
    static constexpr qsizetype MaxChunk = 4096;
    struct Chunk
    {
        CSSRuleset *rules;
        qsizetype made;
        qsizetype capacity;
    };
    std::vector<Chunk> m_chunks;
    qsizetype m_nextChunk;
};

} // namespace velorin::model::CSSParser::detail
