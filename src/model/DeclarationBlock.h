#pragma once

#include "CSSProperty.h"
#include "ItemId.h"
#include "SourceText.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUtf8StringView>

#include <cstring>
#include <span>

namespace velorin::model {

// A ruleset's declarations as they were read: for each, where its name and
// value stand in the source text, and where the comments around it stand
// when it has any. Every one of them is a "name: value" pair; a list with anything more
// (a statement kept as written) is held as CSSProperty values instead. Texts are made into strings only when
// asked for, so a stylesheet costs about its own size in text, and a block
// a rule in the room of that text.
//
// Ids follow each other: the declaration at place i has the id firstId + i,
// also when it is made into a CSSProperty, so an edit that makes the list
// into values keeps every id.
//
// Made once, never changed, owned by one ruleset; safe to read from any
// thread.
class DeclarationBlock
{
public:
    // A declaration's name and value, in UTF-8 bytes from the start of the
    // source text, in eight bytes: the value is a few bytes after the name
    // (": "), and names are short. A declaration that does not fit is held
    // as values, with the rest of its rule.
    struct Entry
    {
        static constexpr int NameBits = 8;
        static constexpr int GapBits = 5;
        static constexpr quint32 MaxNameSize = (1 << NameBits) - 1;
        static constexpr quint32 MaxValueGap = (1 << GapBits) - 1;
        static constexpr quint32 MaxValueSize = (quint32(1) << (32 - NameBits - GapBits)) - 1;

        // Whether a declaration with these places fits an entry.
        static bool fits(qsizetype nameStart, qsizetype nameEnd, qsizetype valueStart, qsizetype valueEnd)
        {
            return nameEnd - nameStart <= MaxNameSize && valueStart - nameEnd <= MaxValueGap
                && valueEnd - valueStart <= MaxValueSize;
        }
        // The entry of a declaration that fits().
        static Entry of(qsizetype nameStart, qsizetype nameEnd, qsizetype valueStart, qsizetype valueEnd)
        {
            Q_ASSERT(fits(nameStart, nameEnd, valueStart, valueEnd));
            // Packed in a register: fields written one by one in memory
            // would be read back whole before their stores are done.
            return Entry{quint32(nameStart),
                         quint32(nameEnd - nameStart) | quint32(valueStart - nameEnd) << NameBits
                             | quint32(valueEnd - valueStart) << (NameBits + GapBits)};
        }
        quint32 nameSize() const { return sizes & MaxNameSize; }
        quint32 valueGap() const { return (sizes >> NameBits) & MaxValueGap; }
        quint32 valueSize() const { return sizes >> (NameBits + GapBits); }
        quint32 valueStart() const { return nameStart + nameSize() + valueGap(); }

        quint32 nameStart;
        quint32 sizes; // the name's size, the value's gap and size, from the lowest bits up
    };
    static_assert(sizeof(Entry) == 8);

    // The most UTF-8 bytes a text read into places may take, so that any
    // place within it fits the 30 bits of a comment's size.
    static constexpr quint32 MaxSourceSize = (quint32(1) << 30) - 1;

    // A comment before a declaration or after its semicolon, where it
    // stands in the source text.
    struct Comment
    {
        quint32 index; // of the declaration, or RuleLeadingIndex, RuleFooterIndex
        quint32 start;
        quint32 size : 30;
        quint32 trailing : 1; // after the semicolon, on its line
        quint32 ascii : 1;
    };

    // For the reading of source: takes a reference to it of its own (see
    // SourceText::refForReading()). ascii: every byte of every
    // entry is below 0x80. comments: in the order of their indexes, those
    // before a declaration first, in text order.
    // closes: see closesEverything().
    static DeclarationBlock *create(SourceText *source, std::span<const Entry> entries, bool ascii, bool closes,
                                    std::span<const Comment> comments = {});
    static void destroy(DeclarationBlock *block);

    qsizetype size() const { return m_count; }
    bool isAscii() const { return m_ascii; }
    // Whether every declaration, written back as "name: value", is known to
    // leave nothing open (a string, comment, url or parenthesis) and to hold
    // nothing that would end it early (a brace, semicolon or escape), as
    // its reading found: the writer then checks none of them.
    bool closesEverything() const { return m_closes; }
    // Whether it keeps comments: of its declarations, or of the rule before
    // or after them.
    bool hasComments() const { return m_hasComments; }

    // The condition of the @media block the declarations were read in, when
    // the block keeps it (see takeMedia()); null otherwise.
    const MediaCondition *media() const { return m_media ? m_source->mediaAt(m_media) : nullptr; }
    // Keeps condition, as the text's number for it: only while the text is
    // being read, on the reading thread. False when the text has no number
    // left to give.
    bool takeMedia(const SharedMediaCondition &condition)
    {
        m_media = m_source->noteMedia(condition);
        return m_media != 0;
    }
    void dropMedia() { m_media = 0; }

    ItemId idAt(qsizetype index) const { return ItemId(m_firstId + quint64(index)); }
    QUtf8StringView nameAt(qsizetype index) const
    {
        const Entry &entry = entries()[index];
        return QUtf8StringView(m_source->bytes().constData() + entry.nameStart, entry.nameSize());
    }
    QUtf8StringView valueAt(qsizetype index) const
    {
        const Entry &entry = entries()[index];
        return QUtf8StringView(m_source->bytes().constData() + entry.valueStart(), entry.valueSize());
    }

    // size bytes of the source text from start.
    QUtf8StringView textAt(quint32 start, quint32 size) const
    {
        return QUtf8StringView(m_source->bytes().constData() + start, size);
    }

    // The comments of the declaration at index: those before it, then the
    // one after it if there is one.
    std::span<const Comment> commentsAt(qsizetype index) const
    {
        return m_hasComments ? findComments(index) : std::span<const Comment>();
    }
    // Every comment the block keeps, in the order of their indexes.
    std::span<const Comment> allComments() const { return {comments(), commentCount()}; }
    QUtf8StringView commentText(const Comment &comment) const { return textAt(comment.start, comment.size); }
    QStringList commentTexts(std::span<const Comment> comments) const;

    // The indexes of the comments before the rule the declarations were read
    // in and of those after the last of them, when the block keeps them: after
    // every declaration's, so that the block keeps its comments in order.
    static constexpr quint32 RuleLeadingIndex = 0xFFFFFFFE;
    static constexpr quint32 RuleFooterIndex = 0xFFFFFFFF;

    CSSProperty propertyAt(qsizetype index) const;
    // Gives property the texts of comments, places in source (UTF-8): the
    // leading ones in order, the trailing one if there is one.
    static void setComments(CSSProperty &property, std::span<const Comment> comments, const QByteArray &source);
    QList<CSSProperty> toList() const;

    // The index of the first declaration whose name equals name when both
    // are lower-cased, or -1.
    qsizetype indexOfName(QStringView name) const;

private:
    DeclarationBlock() = default;
    ~DeclarationBlock() = default;
    Q_DISABLE_COPY_MOVE(DeclarationBlock)

    std::span<const Comment> findComments(qsizetype index) const;
    const Entry *entries() const { return reinterpret_cast<const Entry *>(this + 1); }
    Entry *entries() { return reinterpret_cast<Entry *>(this + 1); }
    // After the entries, when m_hasComments: their count, then the comments.
    quint32 commentCount() const
    {
        quint32 count = 0;
        if (m_hasComments)
            std::memcpy(&count, static_cast<const void *>(entries() + m_count), sizeof count);
        return count;
    }
    const Comment *comments() const
    {
        return reinterpret_cast<const Comment *>(reinterpret_cast<const char *>(entries() + m_count) + sizeof(quint32));
    }

    SourceText *m_source = nullptr; // one reference held
    quint64 m_firstId = 0;
    quint32 m_count = 0;
    bool m_ascii : 1 = false;
    bool m_closes : 1 = false;
    // Most blocks have no comments and so no room for them.
    bool m_hasComments : 1 = false;
    quint16 m_media = 0; // the text's number for the condition; 0 for none
    // The entries follow in the same allocation, then the comments.
};
static_assert(sizeof(DeclarationBlock) == 24, "a block of one declaration takes 40 bytes");

// The UTF-8 text of an ASCII or UTF-8 view, made into a string.
QString textOf(QUtf8StringView text, bool ascii);

// Whether a and b are equal once both are lower-cased. ASCII is compared in
// place; anything else goes through full lower-casing, which can change the
// length of a text.
bool equalLowerCased(QStringView a, QStringView b);

} // namespace velorin::model
