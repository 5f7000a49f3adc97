#pragma once

#include "platform/CopyAhead.h"
#include "text/CodePointIndex.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace velorin::code {

// The code tab's text: UTF-16 characters addressed by offset, lines
// separated by "\n" (the only line break it knows), with an index of where
// every line starts.
//
// It is held in chunks of whole lines, so that a line is always one run of
// characters (line()) and an edit rewrites one chunk, not the text. A
// chunk appended from a shared string keeps pointing into that string's
// characters until an edit touches it: filling the store with the text the
// file already holds copies nothing. The index costs 4 bytes a line.
class TextStore
{
public:
    TextStore();

    // The number of characters.
    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    // Line breaks plus one: an empty store has one empty line.
    qsizetype lineCount() const { return m_lineCount; }

    QString text() const;
    // count characters from position, both within the text.
    QString text(qsizetype position, qsizetype count) const;
    QChar at(qsizetype position) const;
    // Whether the characters from position are chars, compared where they
    // are held.
    bool holdsAt(qsizetype position, QStringView chars) const;

    // Code points, as assistive technology counts characters: a character
    // outside the Basic Multilingual Plane is two UTF-16 units but one code
    // point. The store indexes where its surrogate pairs are, so both
    // conversions cost a binary search, and nothing at all in a text
    // without any.
    qsizetype codePointCount() const { return m_length - m_pairCount; }
    // The number of code points before position; a position inside a pair
    // counts as the pair's start.
    qsizetype codePointsBefore(qsizetype position) const;
    // The position before the code point numbered codePoint (0 to
    // codePointCount()).
    qsizetype positionOfCodePoint(qsizetype codePoint) const;
    // Whether position falls between the two halves of a surrogate pair.
    bool splitsPair(qsizetype position) const;

    // The line's characters without its line break; valid until the next
    // change of the store.
    QStringView line(qsizetype line) const;
    // The offset of the line's first character.
    qsizetype lineStart(qsizetype line) const;
    // The line's length without its line break.
    qsizetype lineLength(qsizetype number) const { return line(number).size(); }
    // The line the character at position is on; the length of the text is on
    // the last line.
    qsizetype lineAt(qsizetype position) const;

    // The chunk that holds a line, for walks over many lines: its characters,
    // the number of its first line, and the offsets (into text) after each
    // of its line breaks; the lines of text are those numbered firstLine
    // through firstLine + breaks.size() - 1, and one more in the last chunk.
    // Valid until the next change of the store.
    struct LineRun
    {
        QStringView text;
        qsizetype firstLine = 0;
        std::span<const quint32> breaks;
        bool last = true;
    };
    LineRun runOf(qsizetype line) const;

    void clear();
    // Adds count characters of text from from after the end; shares text's
    // characters (text must not change while the store points into it:
    // QString's copy on write sees to that).
    void append(const QString &text, qsizetype from, qsizetype count);
    void append(QStringView text);
    // Puts text in place of [position, position + removed); both within
    // the text.
    void replace(qsizetype position, qsizetype removed, QStringView text);

    // The user is about to type at position: when it is in a long line that
    // still views the text it was filled from, the copy the line's first
    // edit would make is made now on another thread (see
    // platform::CopyAhead); the copy made for a line before is dropped.
    void copyAheadForEditAt(qsizetype position);
    // Whether a line's copy is being made or waits for its edit (for tests).
    const platform::CopyAhead &copyAhead() const { return m_copyAhead; }

    // The number of chunks (for tests of the chunking).
    qsizetype chunkCount() const { return qsizetype(m_chunks.size()); }
    // Bytes held beyond the characters shared with others (for benchmarks).
    qsizetype ownBytes() const;

private:
    struct Chunk
    {
        QString owner;              // holds the characters (shared or own)
        qsizetype offset = 0;       // where this chunk's characters start in owner
        qsizetype size = 0;         // characters
        QList<quint32> breaks;      // offsets (in the chunk) after each "\n"
        text::CodePointIndex pairs; // the chunk's surrogate pairs
        qsizetype firstPosition = 0;
        qsizetype firstLine = 0;
        qsizetype pairsBefore = 0; // surrogate pairs in the chunks before this one

        QStringView view() const { return QStringView(owner).sliced(offset, size); }
        // Whether its characters are a text of its own, which an edit
        // changes in place.
        bool isOwn() const { return offset == 0 && size == owner.size() && owner.isDetached(); }
    };

    qsizetype chunkOfPosition(qsizetype position) const;
    qsizetype chunkOfLine(qsizetype line) const;
    // Indexes the chunk's line breaks and surrogate pairs.
    static void indexBreaks(Chunk &chunk);
    void makeOwn(Chunk &chunk);
    // replace() of [from, from + removed) of the chunk at index (made its
    // own) by text, where that leaves every line break of the chunk as it
    // was: the line breaks and pairs after the edit move, and only the
    // edited characters are looked at. False, having changed nothing,
    // otherwise.
    bool replaceInLine(qsizetype index, qsizetype from, qsizetype removed, QStringView text);
    // Splits a chunk that grew too large at line breaks, and recomputes the
    // running totals from the chunk at index on.
    void reshapeChunk(qsizetype index);
    void renumberFrom(qsizetype index);

    std::vector<Chunk> m_chunks;
    platform::CopyAhead m_copyAhead;
    qsizetype m_length = 0;
    qsizetype m_lineCount = 1;
    qsizetype m_pairCount = 0;
};

} // namespace velorin::code
