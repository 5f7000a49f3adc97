#include "WrittenPieces.h"

#include "platform/CopyAhead.h"
#include "platform/Lists.h"
#include "platform/Text.h"

#include <bit>

namespace velorin::model {

void WrittenPieces::reset(QString text, const std::vector<qsizetype> &ends)
{
    ++m_changes;
    m_base = std::move(text);
    m_size = m_base.size();
    m_replaced = false;
    forgetSharedText();
    m_texts.clear();
    m_freeTexts.clear();
    m_pieces.clear();
    m_pieces.reserve(ends.size());
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        Q_ASSERT(end >= start && end <= m_size);
        m_pieces.push_back(Piece(0, start, end - start));
        start = end;
    }
    Q_ASSERT(start == m_size);
    buildTree();
}

void WrittenPieces::buildTreeFrom(qsizetype index)
{
    // The nodes up to index sum pieces before it, which stay. Each later one
    // is found from the prefix sums before it, in logarithmic time: less
    // than building the whole tree when few pieces follow.
    const qsizetype count = pieceCount();
    if ((count - index) * qsizetype(std::bit_width(size_t(count))) >= count) {
        buildTree();
        return;
    }
    m_tree.resize(index + 1);
    qsizetype sum = offsetOf(index);
    for (qsizetype piece = index; piece < count; ++piece) {
        const size_t node = size_t(piece) + 1;
        // The node covers the pieces after node minus its lowest bit.
        m_tree.push_back(m_pieces[piece].length() + sum - offsetOf(qsizetype(node & (node - 1))));
        sum += m_pieces[piece].length();
    }
}

void WrittenPieces::buildTree()
{
    // In linear time: each node adds itself to its parent.
    m_tree.fill(0, m_pieces.size() + 1);
    for (size_t i = 1; i < treeSize(); ++i) {
        m_tree[i] += m_pieces[i - 1].length();
        const size_t parent = i + (i & (~i + 1));
        if (parent < treeSize())
            m_tree[parent] += m_tree[i];
    }
}

void WrittenPieces::clear()
{
    ++m_changes;
    m_base = QString();
    m_pieces.clear();
    m_texts.clear();
    m_freeTexts.clear();
    m_tree.clear();
    m_size = 0;
    m_replaced = false;
    forgetSharedText();
}

qsizetype WrittenPieces::offsetOf(qsizetype index) const
{
    qsizetype sum = 0;
    for (size_t i = size_t(index); i > 0; i &= i - 1)
        sum += m_tree[i];
    return sum;
}

qsizetype WrittenPieces::pieceAt(qsizetype offset) const
{
    Q_ASSERT(offset >= 0 && offset < m_size);
    // The largest index whose prefix sum is at most offset.
    size_t position = 0;
    qsizetype left = offset;
    for (size_t step = std::bit_floor(treeSize() - 1); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next < treeSize() && m_tree[next] <= left) {
            position = next;
            left -= m_tree[next];
        }
    }
    // Pieces of no length end where they begin: the one that holds offset
    // is the first after them with room.
    while (m_pieces[position].length() == 0)
        ++position;
    return qsizetype(position);
}

QChar WrittenPieces::at(qsizetype offset) const
{
    const qsizetype index = pieceAt(offset);
    return piece(index)[offset - offsetOf(index)];
}

void WrittenPieces::add(qsizetype index, qsizetype delta)
{
    for (size_t i = size_t(index) + 1; i < treeSize(); i += i & (~i + 1))
        m_tree[i] += delta;
}

quint16 WrittenPieces::addText(QString text)
{
    if (!m_freeTexts.empty()) {
        const quint16 number = m_freeTexts.back();
        m_freeTexts.pop_back();
        m_texts[number - 1] = Text{std::move(text), 0};
        return number;
    }
    Q_ASSERT(m_texts.size() < MaxTexts);
    m_texts.append(Text{std::move(text), 0});
    return quint16(m_texts.size());
}

void WrittenPieces::release(const Piece &piece)
{
    const quint16 number = piece.text();
    if (number == 0 || piece.length() == 0)
        return;
    Text &text = m_texts[number - 1];
    if (--text.pieces > 0)
        return;
    text.text = QString();
    m_freeTexts.push_back(number);
    // The number may name another text next: what replaceRange() shared is
    // gone.
    if (m_shared.text == number)
        forgetSharedText();
}

void WrittenPieces::makeRoomForTexts(qsizetype count)
{
    if (qsizetype(m_freeTexts.size()) + MaxTexts - m_texts.size() < count)
        compact();
}

void WrittenPieces::replace(qsizetype index, QString text)
{
    ++m_changes;
    makeRoomForTexts(1);
    const Piece old = m_pieces[size_t(index)];
    const qsizetype delta = text.size() - old.length();
    release(old);
    // A piece of no length stays a view, so that it is never null text.
    if (text.isEmpty()) {
        m_pieces[size_t(index)] = Piece();
    } else {
        const qsizetype length = text.size();
        const quint16 number = addText(std::move(text));
        hold(number);
        m_pieces[size_t(index)] = Piece(number, 0, length);
    }
    m_replaced = true;
    if (delta != 0) {
        add(index, delta);
        m_size += delta;
    }
}

bool WrittenPieces::copiesOnEdit(qsizetype index, qsizetype grows) const
{
    // A piece that views a text other pieces view too, or part of its own,
    // gets a text of its own first, with room for more edits. A copy
    // elsewhere that shares it keeps its characters: the edit then writes
    // into a copy.
    const Piece &piece = m_pieces[size_t(index)];
    const QString &text = textOf(piece);
    // (The list of texts shared with a copy is made this one's own by the
    // edit, which shares each text.)
    return piece.text() == 0 || piece.offset() != 0 || piece.length() != text.size() || !m_texts.isDetached()
        || !text.isDetached() || text.capacity() < piece.length() + grows;
}

void WrittenPieces::copyAheadForEdit(qsizetype index, platform::CopyAhead &ahead) const
{
    const Piece &piece = m_pieces[size_t(index)];
    if (piece.length() > 0 && copiesOnEdit(index))
        ahead.start(textOf(piece), piece.offset(), piece.length());
    else
        ahead.drop();
}

void WrittenPieces::edit(qsizetype index, qsizetype at, qsizetype removed, QStringView added,
                         platform::CopyAhead *ahead)
{
    Q_ASSERT(at >= 0 && removed >= 0 && at + removed <= pieceLength(index));
    ++m_changes;
    makeRoomForTexts(1);
    Piece piece = m_pieces[size_t(index)];
    if (copiesOnEdit(index, added.size() - removed)) {
        std::optional<QString> made;
        if (ahead)
            made = ahead->take(textOf(piece), piece.offset(), piece.length());
        QString own = made ? std::move(*made) : platform::withRoomToGrow(this->piece(index));
        release(piece);
        const quint16 number = addText(std::move(own));
        hold(number);
        piece = Piece(number, 0, piece.length());
    }
    QString &own = m_texts[piece.text() - 1].text;
    own.replace(at, removed, added.data(), added.size());
    const qsizetype delta = added.size() - removed;
    if (own.isEmpty()) {
        // A piece of no length stays a view, so that it is never null text.
        release(piece);
        piece = Piece();
    } else {
        piece = Piece(piece.text(), 0, own.size());
    }
    m_pieces[size_t(index)] = piece;
    m_replaced = true;
    if (delta != 0) {
        add(index, delta);
        m_size += delta;
    }
}

void WrittenPieces::moveIntoOwnText(qsizetype from, qsizetype to, quint16 text)
{
    QString own;
    for (qsizetype i = from; i < to; ++i) {
        const Piece &piece = m_pieces[size_t(i)];
        if (piece.length() > 0 && piece.text() == text)
            own.append(this->piece(i));
    }
    if (own.isEmpty())
        return;
    const quint16 number = addText(std::move(own));
    qsizetype offset = 0;
    for (qsizetype i = from; i < to; ++i) {
        const Piece piece = m_pieces[size_t(i)];
        if (piece.length() == 0 || piece.text() != text)
            continue;
        release(piece);
        hold(number);
        m_pieces[size_t(i)] = Piece(number, offset, piece.length());
        offset += piece.length();
    }
}

void WrittenPieces::letGoOfSharedText(qsizetype first, qsizetype last)
{
    const SharedText shared = m_shared;
    if (shared.text == 0 || last <= shared.from || first >= shared.to)
        return; // none of that text is dropped
    const auto viewsIt = [&](const Piece &piece) { return piece.length() > 0 && piece.text() == shared.text; };
    qsizetype staying = 0;
    for (qsizetype i = shared.from; i < shared.to; ++i) {
        if ((i < first || i >= last) && viewsIt(m_pieces[size_t(i)]))
            staying += m_pieces[size_t(i)].length();
    }
    // Copying what stays of a text mostly kept would cost more than the
    // part of it that is dropped.
    if (staying > shared.size / 2)
        return;
    // What stays before the stretch and what stays after it, each in a
    // text of its own.
    moveIntoOwnText(shared.from, qMin(first, shared.to), shared.text);
    moveIntoOwnText(qMax(last, shared.from), shared.to, shared.text);
}

void WrittenPieces::replaceRange(qsizetype first, qsizetype last, const QString &text,
                                 const std::vector<qsizetype> &ends)
{
    ++m_changes;
    Q_ASSERT(first >= 0 && first <= last && last <= pieceCount());
    // The text, and what stays of the text the last call shared before and
    // after the stretch (see below).
    makeRoomForTexts(3);
    // The pieces of the text written again before that stay get copies of
    // their own, so that that text is let go of with the pieces replaced
    // instead of being kept whole for a few of them: what typing further
    // down the text writes again one stretch after another.
    letGoOfSharedText(first, last);
    const qsizetype count = qsizetype(ends.size());
    const qsizetype oldLength = offsetOf(last) - offsetOf(first);
    // As many pieces as before: the pieces after them keep their places,
    // and the tree takes each length's change where it stands, however
    // early in the text (a key typed in the first block).
    const bool samePlaces = count == last - first;
    for (qsizetype i = first; i < last; ++i)
        release(m_pieces[size_t(i)]);
    const quint16 number = text.isEmpty() ? 0 : addText(text);
    platform::resizeStretch(m_pieces, first, last - first, count);
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = ends[size_t(i)];
        Q_ASSERT(end >= start && end <= text.size());
        const qsizetype length = end - start;
        if (samePlaces && length != m_pieces[first + i].length())
            add(first + i, length - m_pieces[first + i].length());
        // A piece of no length stays a view, so that it is never null text.
        if (length > 0)
            hold(number);
        m_pieces[first + i] = length > 0 ? Piece(number, start, length) : Piece();
        start = end;
    }
    Q_ASSERT(start == text.size());
    m_size += text.size() - oldLength;
    m_shared = number == 0 ? SharedText() : SharedText{first, first + count, number, text.size()};
    m_replaced = true;
    if (!samePlaces)
        buildTreeFrom(first);
}

bool WrittenPieces::compact()
{
    if (!m_replaced)
        return false;
    m_base = slice(0, m_size);
    forgetSharedText();
    m_texts.clear();
    m_freeTexts.clear();
    qsizetype offset = 0;
    for (Piece &piece : m_pieces) {
        piece = piece.length() > 0 ? Piece(0, offset, piece.length()) : Piece();
        offset += piece.length();
    }
    m_replaced = false;
    return true;
}

QString WrittenPieces::slice(qsizetype from, qsizetype to) const
{
    QString result;
    if (to <= from)
        return result;
    result.reserve(to - from);
    qsizetype index = pieceAt(from);
    qsizetype start = offsetOf(index);
    while (start < to) {
        const QStringView text = piece(index);
        const qsizetype begin = qMax(from, start) - start;
        const qsizetype end = qMin(to, start + text.size()) - start;
        if (end > begin)
            result.append(text.sliced(begin, end - begin));
        start += text.size();
        ++index;
    }
    return result;
}

} // namespace velorin::model
