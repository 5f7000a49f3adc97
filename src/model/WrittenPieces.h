#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace velorin::platform {
class CopyAhead;
}

namespace velorin::model {

// A text kept as a sequence of pieces, so that one piece can be replaced
// without copying the rest (as in a piece table): the writer's text of a
// file, cut where it wrote one top-level block after another. The pieces are
// made from one text and keep views into it until replaced; offsets are
// UTF-16 units and are found in time logarithmic in the number of pieces.
//
// Copies share the texts (they are implicitly shared, and an edit in place
// writes into a copy of a shared one), so a copy can be read on another
// thread while this one is edited.
class WrittenPieces
{
public:
    // The pieces of text: [0, ends[0]), [ends[0], ends[1]), … up to the end
    // of text (ends ascending, the last one text.size()).
    void reset(QString text, const std::vector<qsizetype> &ends);
    void clear();

    qsizetype pieceCount() const { return qsizetype(m_pieces.size()); }
    // UTF-16 units, all pieces together.
    qsizetype size() const { return m_size; }

    QStringView piece(qsizetype index) const
    {
        const Piece &piece = m_pieces[size_t(index)];
        return QStringView(textOf(piece)).sliced(piece.offset(), piece.length());
    }
    qsizetype pieceLength(qsizetype index) const { return m_pieces[size_t(index)].length(); }
    // Where the piece begins.
    qsizetype offsetOf(qsizetype index) const;
    // The piece that holds offset, which is below size().
    qsizetype pieceAt(qsizetype offset) const;
    QChar at(qsizetype offset) const;

    void replace(qsizetype index, QString text);
    // Puts added in place of the units [at, at + removed) of the piece at
    // index. The piece takes a text of its own the first time (a copy of
    // it); later edits of it move only its units after the edit.
    // ahead, when given, may hold that copy, made on another thread.
    void edit(qsizetype index, qsizetype at, qsizetype removed, QStringView added,
              platform::CopyAhead *ahead = nullptr);
    // Whether an edit of the piece at index that adds grows units copies
    // the piece first.
    bool copiesOnEdit(qsizetype index, qsizetype grows = 1) const;
    // Starts making the copy the next edit of the piece at index makes, with
    // ahead (dropped where that edit makes none).
    void copyAheadForEdit(qsizetype index, platform::CopyAhead &ahead) const;
    // Counts the calls that changed the pieces' texts or places (reset,
    // clear, replace, edit): what notes of a place in a piece are checked
    // against.
    quint64 changes() const { return m_changes; }
    // Replaces the pieces [first, last) with those of text, cut before
    // each of ends (ascending, the first at least 0, the last text.size()),
    // which they share.
    void replaceRange(qsizetype first, qsizetype last, const QString &text, const std::vector<qsizetype> &ends);
    // replaceRange() from index to the end.
    void replaceFrom(qsizetype index, const QString &text, const std::vector<qsizetype> &ends)
    {
        replaceRange(index, pieceCount(), text, ends);
    }

    // The units [from, to).
    QString slice(qsizetype from, qsizetype to) const;
    // The whole text: the text the pieces were made from, shared, while no
    // piece has been replaced since.
    QString text() const { return m_replaced ? slice(0, m_size) : m_base; }
    // Makes the pieces views into one text again, their number and lengths
    // unchanged, so that text() costs nothing until a piece is replaced.
    // Whether that made a new text.
    bool compact();

private:
    // A stretch of m_base (text 0) or of one of m_texts (text n is
    // m_texts[n - 1]), in 16 bytes, as a large file is cut into about a
    // million pieces. Offsets and lengths count UTF-16 units of a string in
    // memory, so they stay below 2^55 (2^56 bytes is more than a 64-bit
    // processor can address): each word's top byte holds half of the
    // text's number.
    class Piece
    {
    public:
        Piece() = default;
        Piece(quint16 text, qsizetype offset, qsizetype length)
            : m_offset(quint64(offset) | (quint64(text & 0xff) << ValueBits))
            , m_length(quint64(length) | (quint64(text >> 8) << ValueBits))
        {
            Q_ASSERT(offset >= 0 && quint64(offset) <= ValueMask && length >= 0 && quint64(length) <= ValueMask);
        }
        qsizetype offset() const { return qsizetype(m_offset & ValueMask); }
        qsizetype length() const { return qsizetype(m_length & ValueMask); }
        quint16 text() const { return quint16((m_offset >> ValueBits) | ((m_length >> ValueBits) << 8)); }

    private:
        static constexpr int ValueBits = 56;
        static constexpr quint64 ValueMask = (quint64(1) << ValueBits) - 1;
        quint64 m_offset = 0;
        quint64 m_length = 0;
    };
    static_assert(sizeof(Piece) == 16);
    // A text pieces view besides m_base, and how many pieces of some length
    // view it: it is let go of with the last.
    struct Text
    {
        QString text;
        qsizetype pieces = 0;
    };
    static constexpr qsizetype MaxTexts = 0xffff;

    const QString &textOf(const Piece &piece) const
    {
        return piece.text() == 0 ? m_base : m_texts[piece.text() - 1].text;
    }
    // A number for text, viewed by no piece yet (see hold()).
    quint16 addText(QString text);
    void hold(quint16 text) { ++m_texts[text - 1].pieces; }
    // The piece no longer views its text.
    void release(const Piece &piece);
    // Makes sure count texts can be added, making the pieces views of one
    // text again (compact()) when the numbers run out.
    void makeRoomForTexts(qsizetype count);
    // Views the pieces of [from, to) that view text in one new text of
    // their own.
    void moveIntoOwnText(qsizetype from, qsizetype to, quint16 text);
    void add(qsizetype index, qsizetype delta);
    void buildTree();
    // The nodes after index again, those before it as they stand.
    void buildTreeFrom(qsizetype index);
    size_t treeSize() const { return size_t(m_tree.size()); }
    // Gives the pieces [from, to) outside [first, last) that view the text
    // the last replaceRange() shared copies of their own, when the
    // replacement of [first, last) drops most of that text.
    void letGoOfSharedText(qsizetype first, qsizetype last);
    void forgetSharedText() { m_shared = SharedText(); }

    QString m_base;
    // Shared by copies until one of them is edited: a save takes a copy to
    // write from on another thread, which then costs nothing here unless
    // an edit comes while it writes.
    QList<Piece> m_pieces;
    QList<Text> m_texts;
    std::vector<quint16> m_freeTexts; // numbers of texts let go of
    bool m_replaced = false;          // a piece has text of its own
    // The text the last replaceRange() shared among the pieces [from, to),
    // and its size; forgotten once no piece views it.
    struct SharedText
    {
        qsizetype from = 0;
        qsizetype to = 0;
        quint16 text = 0;
        qsizetype size = 0;
    };
    SharedText m_shared;
    // A Fenwick tree of the pieces' lengths: offsetOf() and pieceAt() in
    // logarithmic time while lengths change.
    QList<qsizetype> m_tree;
    qsizetype m_size = 0;
    quint64 m_changes = 0;
};

} // namespace velorin::model
