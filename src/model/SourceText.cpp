/*
 * Hands out room by moving a pointer through chunks that live until the text is destroyed, and
 * numbers media conditions from 1.
 */
#include "SourceText.h"

#include <algorithm>
#include <limits>
#include <new>

namespace velorin::model {

SourceText::~SourceText()
{
    for (void *chunk : m_chunks)
        ::operator delete(chunk);
}

void *SourceText::allocate(size_t size)
{
    // Rounded up to a multiple of 8 (13 takes 16), so the next room stays aligned.
    size = (size + 7) & ~size_t(7);
    if (size > m_left) {
        // What the old chunk had left is given up.
        const size_t chunk = std::max(size, size_t(16384));
        m_chunks.push_back(::operator new(chunk));
        m_free = static_cast<char *>(m_chunks.back());
        m_left = chunk;
    }
    void *room = m_free;
    m_free += size;
    m_left -= size;
    return room;
}

quint16 SourceText::noteMedia(const SharedMediaCondition &condition)
{
    Q_ASSERT(condition);
    // The rules of one @media block come one after another.
    if (!m_media.empty() && m_media.back() == condition)
        return quint16(m_media.size());
    if (m_media.size() == std::numeric_limits<quint16>::max())
        return 0;
    m_media.push_back(condition);
    return quint16(m_media.size());
}

} // namespace velorin::model
