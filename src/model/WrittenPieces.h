#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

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
        return QStringView(piece.own.isNull() ? m_base : piece.own).sliced(piece.offset, piece.length);
    }
    qsizetype pieceLength(qsizetype index) const { return m_pieces[size_t(index)].length; }
    // Where the piece begins.
    qsizetype offsetOf(qsizetype index) const;
    // The piece that holds offset, which is below size().
    qsizetype pieceAt(qsizetype offset) const;
    QChar at(qsizetype offset) const;

    void replace(qsizetype index, QString text);
    // Puts added in place of the units [at, at + removed) of the piece at
    // index. The piece takes a text of its own the first time (a copy of
    // it); later edits of it move only its units after the edit.
    void edit(qsizetype index, qsizetype at, qsizetype removed, QStringView added);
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
    struct Piece
    {
        QString own;          // null while the piece is a view of m_base
        qsizetype offset = 0; // in own, or in m_base
        qsizetype length = 0;
    };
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
    bool m_replaced = false; // a piece has text of its own
    // The text the last replaceRange() shared among the pieces [from, to)
    // (only compared, never read through), and its size.
    struct SharedText
    {
        qsizetype from = 0;
        qsizetype to = 0;
        const QChar *text = nullptr;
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
