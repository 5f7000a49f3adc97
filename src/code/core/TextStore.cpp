#include "TextStore.h"

#include "platform/Text.h"

#include <algorithm>

namespace velorin::code {

namespace {

// A chunk is cut at about this many characters, at a line break; one that
// edits grow past MostChars is cut again. Small enough that an edit copies
// little, large enough that a text of 50 million characters is a few
// thousand chunks to renumber.
constexpr qsizetype ChunkChars = 16 * 1024;
constexpr qsizetype MostChars = 64 * 1024;

// Where a chunk that starts at from in text (which ends at end) should end:
// after the last line break before from + ChunkChars, else after the first
// one past it, else at end.
qsizetype cutAfter(QStringView text, qsizetype from, qsizetype end)
{
    const qsizetype goal = from + ChunkChars;
    if (goal >= end)
        return end;
    const qsizetype before = text.first(goal).lastIndexOf(u'\n');
    if (before >= from)
        return before + 1;
    const qsizetype after = text.first(end).indexOf(u'\n', goal);
    return after < 0 ? end : after + 1;
}

} // namespace

TextStore::TextStore() = default;

QString TextStore::text() const
{
    QString text;
    text.reserve(m_length);
    for (const Chunk &chunk : m_chunks)
        text.append(chunk.view());
    return text;
}

QString TextStore::text(qsizetype position, qsizetype count) const
{
    Q_ASSERT(position >= 0 && count >= 0 && position + count <= m_length);
    QString text;
    if (count == 0)
        return text;
    text.reserve(count);
    for (qsizetype k = chunkOfPosition(position); count > 0; ++k) {
        const Chunk &chunk = m_chunks[size_t(k)];
        const qsizetype from = position - chunk.firstPosition;
        const qsizetype taken = qMin(count, chunk.size - from);
        text.append(chunk.view().sliced(from, taken));
        position += taken;
        count -= taken;
    }
    return text;
}

bool TextStore::holdsAt(qsizetype position, QStringView chars) const
{
    if (position < 0 || position > m_length - chars.size())
        return false;
    for (qsizetype k = chunkOfPosition(position); !chars.isEmpty(); ++k) {
        const Chunk &chunk = m_chunks[size_t(k)];
        const QStringView held = chunk.view().sliced(position - chunk.firstPosition);
        const qsizetype count = qMin(held.size(), chars.size());
        if (held.first(count) != chars.first(count))
            return false;
        position += count;
        chars = chars.sliced(count);
    }
    return true;
}

QChar TextStore::at(qsizetype position) const
{
    Q_ASSERT(position >= 0 && position < m_length);
    const Chunk &chunk = m_chunks[size_t(chunkOfPosition(position))];
    return chunk.view()[position - chunk.firstPosition];
}

QStringView TextStore::line(qsizetype line) const
{
    Q_ASSERT(line >= 0 && line < m_lineCount);
    if (m_chunks.empty())
        return {};
    const Chunk &chunk = m_chunks[size_t(chunkOfLine(line))];
    const qsizetype index = line - chunk.firstLine;
    const qsizetype start = index == 0 ? 0 : chunk.breaks[index - 1];
    const qsizetype end = index < chunk.breaks.size() ? chunk.breaks[index] - 1 : chunk.size;
    return chunk.view().sliced(start, end - start);
}

qsizetype TextStore::lineStart(qsizetype line) const
{
    Q_ASSERT(line >= 0 && line < m_lineCount);
    if (m_chunks.empty())
        return 0;
    const Chunk &chunk = m_chunks[size_t(chunkOfLine(line))];
    const qsizetype index = line - chunk.firstLine;
    return chunk.firstPosition + (index == 0 ? 0 : chunk.breaks[index - 1]);
}

qsizetype TextStore::lineAt(qsizetype position) const
{
    Q_ASSERT(position >= 0 && position <= m_length);
    if (m_chunks.empty())
        return 0;
    const Chunk &chunk = m_chunks[size_t(chunkOfPosition(position))];
    const auto offset = quint32(position - chunk.firstPosition);
    const auto after = std::upper_bound(chunk.breaks.cbegin(), chunk.breaks.cend(), offset);
    return chunk.firstLine + (after - chunk.breaks.cbegin());
}

qsizetype TextStore::codePointsBefore(qsizetype position) const
{
    Q_ASSERT(position >= 0 && position <= m_length);
    if (m_pairCount == 0 || m_chunks.empty())
        return position;
    const Chunk &chunk = m_chunks[size_t(chunkOfPosition(position))];
    // Every second half before the position is no code point of its own; so
    // is one at the position, so that a position inside a pair counts as the
    // pair's start.
    return chunk.firstPosition - chunk.pairsBefore + chunk.pairs.codePointsBefore(position - chunk.firstPosition);
}

qsizetype TextStore::positionOfCodePoint(qsizetype codePoint) const
{
    Q_ASSERT(codePoint >= 0 && codePoint <= codePointCount());
    if (m_pairCount == 0 || m_chunks.empty())
        return codePoint;
    // The chunk whose first code point is the last at or before codePoint.
    const auto after =
        std::upper_bound(m_chunks.cbegin(), m_chunks.cend(), codePoint,
                         [](qsizetype c, const Chunk &chunk) { return c < chunk.firstPosition - chunk.pairsBefore; });
    const Chunk &chunk = *(after == m_chunks.cbegin() ? after : after - 1);
    return chunk.firstPosition + chunk.pairs.positionOfCodePoint(codePoint - (chunk.firstPosition - chunk.pairsBefore));
}

bool TextStore::splitsPair(qsizetype position) const
{
    if (m_pairCount == 0 || position <= 0 || position >= m_length)
        return false;
    return at(position - 1).isHighSurrogate() && at(position).isLowSurrogate();
}

TextStore::LineRun TextStore::runOf(qsizetype line) const
{
    Q_ASSERT(line >= 0 && line < m_lineCount);
    if (m_chunks.empty())
        return {};
    const qsizetype index = chunkOfLine(line);
    const Chunk &chunk = m_chunks[size_t(index)];
    return {chunk.view(), chunk.firstLine,
            std::span<const quint32>(chunk.breaks.constData(), size_t(chunk.breaks.size())),
            size_t(index) + 1 == m_chunks.size()};
}

void TextStore::clear()
{
    m_copyAhead.drop();
    m_chunks.clear();
    m_length = 0;
    m_lineCount = 1;
    m_pairCount = 0;
}

void TextStore::append(QStringView text)
{
    append(text.toString(), 0, text.size());
}

void TextStore::append(const QString &text, qsizetype from, qsizetype count)
{
    Q_ASSERT(from >= 0 && count >= 0 && from + count <= text.size());
    if (count == 0)
        return;
    const qsizetype end = from + count;
    qsizetype firstChanged = qsizetype(m_chunks.size());
    // A last line without its break goes on in the new text: it must stay
    // one run of characters.
    if (!m_chunks.empty() && !m_chunks.back().view().endsWith(u'\n')) {
        Chunk &last = m_chunks.back();
        const qsizetype lineEnd = QStringView(text).first(end).indexOf(u'\n', from);
        const qsizetype joined = (lineEnd < 0 ? end : lineEnd + 1) - from;
        if (last.owner.constData() + last.offset + last.size == text.constData() + from) {
            last.size += joined; // the next characters of the same string
        } else {
            makeOwn(last);
            last.owner.append(QStringView(text).sliced(from, joined));
            last.size = last.owner.size();
        }
        indexBreaks(last);
        from += joined;
        firstChanged = qsizetype(m_chunks.size()) - 1;
    }
    while (from < end) {
        const qsizetype cut = cutAfter(text, from, end);
        Chunk chunk;
        chunk.owner = text;
        chunk.offset = from;
        chunk.size = cut - from;
        indexBreaks(chunk);
        m_chunks.push_back(std::move(chunk));
        from = cut;
    }
    renumberFrom(firstChanged);
}

void TextStore::replace(qsizetype position, qsizetype removed, QStringView text)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= m_length);
    if (removed == 0 && text.isEmpty())
        return;
    if (m_chunks.empty()) {
        append(text);
        return;
    }
    const qsizetype end = position + removed;
    const qsizetype first = chunkOfPosition(position);
    const qsizetype last = removed > 0 ? chunkOfPosition(end - 1) : first;
    Chunk &chunk = m_chunks[size_t(first)];
    makeOwn(chunk);
    const qsizetype from = position - chunk.firstPosition;
    if (last == first && replaceInLine(first, from, removed, text))
        return;
    if (last == first) {
        chunk.owner.replace(from, removed, text.data(), text.size());
    } else {
        // The edit spans chunks: they become one, cut again below.
        const Chunk &lastChunk = m_chunks[size_t(last)];
        const QStringView kept = lastChunk.view().sliced(end - lastChunk.firstPosition);
        chunk.owner.truncate(from);
        chunk.owner.append(text);
        chunk.owner.append(kept);
        m_chunks.erase(m_chunks.begin() + first + 1, m_chunks.begin() + last + 1);
    }
    // A chunk whose last line break went takes in the next chunk's first
    // lines, so that the line stays one run of characters.
    if (!chunk.owner.endsWith(u'\n') && size_t(first) + 1 < m_chunks.size()) {
        chunk.owner.append(m_chunks[size_t(first) + 1].view());
        m_chunks.erase(m_chunks.begin() + first + 1);
    }
    chunk.size = chunk.owner.size();
    reshapeChunk(first);
}

bool TextStore::replaceInLine(qsizetype index, qsizetype from, qsizetype removed, QStringView text)
{
    Chunk &chunk = m_chunks[size_t(index)];
    const qsizetype delta = text.size() - removed;
    // Within one line: the line breaks stay, and a chunk over the most a
    // chunk holds is one line already, which no cut would change.
    if (text.contains(u'\n') || (chunk.size + delta > MostChars && chunk.size <= MostChars))
        return false;
    const auto breakAfter = std::upper_bound(chunk.breaks.cbegin(), chunk.breaks.cend(), quint32(from));
    if (breakAfter != chunk.breaks.cend() && qsizetype(*breakAfter) <= from + removed)
        return false; // a line break is removed
    // The edit may end at the chunk's end only in the last chunk, which
    // takes in nothing after it.
    if (from + removed == chunk.size && size_t(index) + 1 < m_chunks.size())
        return false;
    chunk.owner.replace(from, removed, text.data(), text.size());
    chunk.size = chunk.owner.size();
    for (auto at = chunk.breaks.begin() + (breakAfter - chunk.breaks.cbegin()); at != chunk.breaks.end(); ++at)
        *at = quint32(qsizetype(*at) + delta);
    // The surrogate pairs in and right after the edit are found again;
    // those after move.
    chunk.pairs.replace(chunk.view(), from, removed, text.size());
    renumberFrom(index);
    return true;
}

qsizetype TextStore::ownBytes() const
{
    qsizetype bytes = qsizetype(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk &chunk : m_chunks) {
        bytes += (chunk.breaks.capacity() + chunk.pairs.capacity()) * qsizetype(sizeof(quint32));
        if (chunk.owner.isDetached())
            bytes += chunk.owner.capacity() * qsizetype(sizeof(QChar));
    }
    return bytes;
}

qsizetype TextStore::chunkOfPosition(qsizetype position) const
{
    const auto after = std::upper_bound(m_chunks.cbegin(), m_chunks.cend(), position,
                                        [](qsizetype p, const Chunk &chunk) { return p < chunk.firstPosition; });
    return qMax<qsizetype>(0, (after - m_chunks.cbegin()) - 1);
}

qsizetype TextStore::chunkOfLine(qsizetype line) const
{
    const auto after = std::upper_bound(m_chunks.cbegin(), m_chunks.cend(), line,
                                        [](qsizetype l, const Chunk &chunk) { return l < chunk.firstLine; });
    return qMax<qsizetype>(0, (after - m_chunks.cbegin()) - 1);
}

void TextStore::indexBreaks(Chunk &chunk)
{
    chunk.breaks.clear();
    const QStringView text = chunk.view();
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        chunk.breaks.append(quint32(at + 1));
    chunk.breaks.squeeze();

    chunk.pairs = text::CodePointIndex(text);
}

void TextStore::makeOwn(Chunk &chunk)
{
    if (chunk.isOwn())
        return;
    std::optional<QString> ahead = m_copyAhead.take(chunk.owner, chunk.offset, chunk.size);
    chunk.owner = ahead ? std::move(*ahead) : platform::withRoomToGrow(chunk.view());
    chunk.offset = 0;
}

void TextStore::copyAheadForEditAt(qsizetype position)
{
    if (m_chunks.empty() || position < 0 || position > m_length) {
        m_copyAhead.drop();
        return;
    }
    const Chunk &chunk = m_chunks[size_t(chunkOfPosition(position))];
    // A chunk of the usual size copies in well under a millisecond; one
    // past the most a chunk holds is one long line.
    if (chunk.isOwn() || chunk.size <= MostChars)
        m_copyAhead.drop();
    else
        m_copyAhead.start(chunk.owner, chunk.offset, chunk.size);
}

void TextStore::reshapeChunk(qsizetype index)
{
    Chunk &chunk = m_chunks[size_t(index)];
    if (chunk.size == 0) {
        m_chunks.erase(m_chunks.begin() + index);
    } else if (chunk.size > MostChars) {
        // Cut into chunks of the usual size, each its own copy: they are the
        // ones being edited.
        const QString whole = std::move(chunk.owner);
        std::vector<Chunk> parts;
        for (qsizetype from = 0; from < whole.size();) {
            const qsizetype cut = cutAfter(whole, from, whole.size());
            Chunk part;
            part.owner = whole.sliced(from, cut - from);
            part.size = part.owner.size();
            indexBreaks(part);
            parts.push_back(std::move(part));
            from = cut;
        }
        m_chunks.erase(m_chunks.begin() + index);
        m_chunks.insert(m_chunks.begin() + index, std::make_move_iterator(parts.begin()),
                        std::make_move_iterator(parts.end()));
    } else {
        indexBreaks(chunk);
    }
    renumberFrom(index);
}

void TextStore::renumberFrom(qsizetype index)
{
    qsizetype position = 0;
    qsizetype line = 0;
    qsizetype pairs = 0;
    if (index > 0 && size_t(index) <= m_chunks.size()) {
        const Chunk &before = m_chunks[size_t(index) - 1];
        position = before.firstPosition + before.size;
        line = before.firstLine + before.breaks.size();
        pairs = before.pairsBefore + before.pairs.pairCount();
    } else {
        index = 0;
    }
    for (auto chunk = m_chunks.begin() + index; chunk != m_chunks.end(); ++chunk) {
        chunk->firstPosition = position;
        chunk->firstLine = line;
        chunk->pairsBefore = pairs;
        position += chunk->size;
        line += chunk->breaks.size();
        pairs += chunk->pairs.pairCount();
    }
    m_length = position;
    m_lineCount = line + 1;
    m_pairCount = pairs;
}

} // namespace velorin::code
