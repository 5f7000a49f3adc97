#pragma once

// The writer proper: walks a file's rulesets in order and writes them as
// text that reads back as the same rules, nesting rules in their parents'
// blocks where that reads back the same and writing them flat otherwise.
// Used through CSSWriter.h.

#include "CSSRuleset.h"
#include "CSSWriter.h"
#include "DeclarationBlock.h"
#include "KeptTextWriter.h"
#include "TextBuffer.h"
#include "WrittenRules.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>

#include <optional>
#include <span>

namespace velorin::model::CSSWriter::detail {

// One walk over rulesets, in order, into out. Both are the caller's and
// must outlive the writer; so must the generations given to the second
// constructor.
class DocumentWriter
{
public:
    // Whether trailer comments follow the last block of the document.
    enum class Trailer { None, Follows };

    DocumentWriter(TextBuffer &out, const CSSRulesetList &rulesets)
        : m_out(out)
        , m_rulesets(rulesets)
    {
    }

    // Copies what previous (a generation of the text now gone, except for
    // previous.text) wrote for rules unchanged since, and records what this
    // generation writes in next.
    DocumentWriter(TextBuffer &out, const CSSRulesetList &rulesets, const WrittenRules &previous, WrittenRules &next)
        : m_out(out)
        , m_rulesets(rulesets)
        , m_previous(&previous)
        , m_next(&next)
    {
    }

    // Writes the block that starts with the ruleset at index, outside any
    // rule, as writeDocument() writes it there: the index after it. -1,
    // having written nothing, for a rule in at-rule blocks, which
    // writeDocument() writes otherwise. trailer: whether the document has
    // trailer comments, which follow its last block.
    qsizetype writeBlockAlone(qsizetype index, int level, bool takeChildren, Trailer trailer)
    {
        if (isEnclosed(index))
            return -1;
        m_trailer = trailer;
        return writeFlat(index, level, takeChildren);
    }

    void writeDocument(const QStringList &header, const QStringList &trailer);
    // Comments as they stand before a block, each on a line of its own and
    // closed, no line break after the last.
    void writeCommentsBeforeBlock(const QStringList &comments) { writeCommentLines(comments, 0); }

    // What writeDocument() writes from the ruleset at index on, where its
    // walk begins a part of the document with that ruleset (a block written
    // outside any @media block): the rest of the rules, then the trailer
    // comments and the last line break. Separator::Before writes the blank
    // line that comes before the part when something precedes it.
    //
    // step, when given, is asked at each later part (see generateStretch())
    // and may end the walk before it, having written the blank line that
    // comes before it, or give up. Returns the index of the ruleset the
    // walk ended before (the count of rulesets at the end), or -1 when it
    // gave up.
    enum class Separator { None, Before };
    using Step = std::function<StretchStep(qsizetype, qsizetype)>;
    qsizetype writeRulesetsFrom(qsizetype index, Separator separator, const QStringList &trailer,
                                const Step *step = nullptr);

private:
    void indent(int level) { writeIndent(m_out, level); }

    void writeComment(QStringView comment)
    {
        const qsizetype start = m_out.size();
        m_out += comment;
        closeComment(start);
    }
    // A comment read as it stands in UTF-8.
    void writeComment(QUtf8StringView comment, bool ascii)
    {
        const qsizetype start = m_out.size();
        m_out.appendUtf8(comment, ascii);
        closeComment(start);
    }
    // A comment (written from start) cut off by the end of its file is
    // closed, so that what is written after it is not swallowed; the end of
    // the text opens it again when nothing but the last line break follows
    // (see endText()).
    void closeComment(qsizetype start)
    {
        const QStringView comment = m_out.sliced(start);
        if (comment.startsWith(u"/*") && !(comment.size() >= 4 && comment.endsWith(u"*/"))) {
            m_out += u"*/";
            m_closedCommentEnd = m_out.size();
        }
    }
    // The last line break. A comment that runs to the end of the text stays
    // as it was read, open: closing it would add text nobody wrote, and a
    // line break after its own last one would grow it at every save.
    void endText()
    {
        if (m_closedCommentEnd == m_out.size()) {
            m_out.chop(2);
            if (m_out.endsWith(u'\n'))
                return;
        }
        m_out += u'\n';
    }

    // The comments before a declaration, each on a line of its own.
    void writeDeclarationComments(const QStringList &comments, int level);

    // Comment lines joined by line breaks, no break after the last.
    void writeCommentLines(const QStringList &comments, int level);

    // The comments of ruleset before it, each on a line of its own.
    void writeLeadingComments(const CSSRuleset &ruleset, int level);

    // Calls each(write) for each comment of ruleset held as a string in
    // held or kept at ruleIndex by its read declarations, in order; write()
    // writes the comment.
    template<typename Each>
    void forEachComment(const CSSRuleset &ruleset, const QStringList &held, quint32 ruleIndex, Each each)
    {
        for (const QString &comment : held)
            each([&] { writeComment(comment); });
        if (const std::span<const DeclarationBlock::Comment> read = ruleset.readComments(ruleIndex); !read.empty()) {
            const DeclarationBlock *block = ruleset.readDeclarations();
            for (const DeclarationBlock::Comment &comment : read)
                each([&] { writeComment(block->commentText(comment), comment.ascii); });
        }
    }

    // How a rule inside at-rule blocks within another rule is written when
    // it is not written inside its parent's block:
    //  - Reopened, when the parent stands before it (an earlier rule of the
    //    parent's block could not be written there, so the block ended): in
    //    a block of the parent's selector opened again,
    //    "P { @supports (…) { … } }". Read back, that is the rule again,
    //    after empty rules for the blocks opened around it.
    //  - Wrapped, otherwise (the parent was renamed, the rule moved): at the
    //    top level inside its at-rule blocks and its media condition,
    //    "@supports (…) { .a { … } }", an at-rule other than @media
    //    outermost (the order of conditions does not change their meaning),
    //    so that it reads back as one verbatim block.
    //  - OwnBlock, when its at-rules are all @media blocks, which could not
    //    be read back wrapped: in a block of its own selector,
    //    "@media q { .a { @media not print { … } } }". Read back, that is the
    //    rule again with itself as parent, after empty rules for the blocks.
    struct EnclosedForm
    {
        enum class Kind { Reopened, Wrapped, OwnBlock };
        Kind kind;
        QString outer;       // the selector of the block opened around it
        QStringList atRules; // the at-rule blocks opened inside that one
        QString header;      // its own header: innermost at-rule or nested selector
    };

    bool isEnclosed(qsizetype index) const
    {
        const CSSRuleset &ruleset = *m_rulesets[index];
        return !ruleset.enclosingAtRules().isEmpty() && !ruleset.hasRawBlock();
    }

    std::optional<EnclosedForm> enclosedForm(qsizetype index);

    bool isWrapped(qsizetype index);

    // writeFlat(), copying the text of an earlier generation when it wrote
    // the same block from the same rules, unchanged since.
    qsizetype writeKept(qsizetype index, int level, bool takeChildren);

    WrittenRules::Stamp stampOf(qsizetype index) const;

    // Appends the previous generation's text of the block that starts at
    // index and returns the index after it, or -1 when there is none that
    // holds.
    qsizetype copyBlock(qsizetype index, int level, bool takeChildren);

    // Writes the ruleset at index outside any rule, and one inside at-rule
    // blocks within a rule reopened or in a block of its own (the walk
    // writes those it wraps with writeWrapped()).
    qsizetype writeFlat(qsizetype index, int level, bool takeChildren);

    // Writes the ruleset at index wrapped in its blocks at the top level.
    qsizetype writeWrapped(qsizetype index);

    // What follows a statement kept as written by the ruleset at index (a
    // raw block outside any rule), as writeDocument() lays out what comes
    // after it: its @media block's "}" once the run of its condition ends,
    // or, outside any @media block, the end of the text when it is the last
    // ruleset and no trailer comment follows.
    AfterStatement afterRawBlock(qsizetype index);
    // What follows the last declaration of the ruleset at index inside its
    // block, written with takeChildren at depth: a rule nested in it or a
    // footer comment, or the "}" that closes it.
    AfterStatement afterDeclarations(qsizetype index, qsizetype depth, bool takeChildren) const;

    // Whether the rule nestedParent names stands before index, among the
    // rules nested in the same top-level rule (a moved rule's parent is not
    // looked for further up). The last answer is kept: rules that are not
    // written in their parent's block follow each other.
    bool parentStandsBefore(qsizetype index, const QString &parent);
    void noteWriting(qsizetype index)
    {
        if (!m_rulesets[index]->nestedParent())
            m_lastOutermost = index;
    }

    // A selector or at-rule prelude outside any rule, with what would end
    // it early escaped and what it leaves open closed.
    void writeFlatPrelude(QStringView text);

    enum class LeadingComments { Write, Written };

    // Writes the ruleset at index with its leading comments, and, when
    // takeChildren is set, the rules nested in it that read back the same;
    // when it is not, at the top of the walk, only its own blocks under a
    // further condition (see childHeader()).
    // Returns the index of the first ruleset it did not write.
    // level counts indents; depth counts the rules around this one, which
    // the parser limits.
    qsizetype writeBlock(qsizetype index, int level, qsizetype depth, const std::optional<QString> &header,
                         bool takeChildren, LeadingComments leadingComments = LeadingComments::Write);
    // The steps of writeBlock(): a rule kept as written; the selector or
    // header before "{"; the declarations read as places in the source, then
    // those held as values, at level; the rules nested in parent from next
    // on that read back the same inside its block, at level and depth (the
    // index after the last one written).
    void writeRawRule(qsizetype index, int level);
    void writeHeader(const CSSRuleset &ruleset, const std::optional<QString> &header);
    void writeReadDeclarations(const DeclarationBlock &block, int level);
    void writeHeldDeclarations(const CSSRuleset &ruleset, int level, AfterStatement afterLast);
    qsizetype writeChildren(const CSSRuleset &parent, qsizetype next, int level, qsizetype depth, bool takeChildren);
    // The header under which the ruleset at next is written inside the
    // block of parent, written with takeChildren at depth, or nothing when
    // it is not written there.
    std::optional<QString> childHeader(const CSSRuleset &parent, qsizetype next, qsizetype depth,
                                       bool takeChildren) const;

    // Most rules of a file as read: the ruleset at index with its selector,
    // declarations and comments still as they stand in the source, in ASCII
    // and known to close, and no rule nested in it. Written as writeBlock()
    // writes it, with room made once for all of it. False, having written
    // nothing, for any other.
    bool writeAsRead(qsizetype index, int level);

    // A selector read as it stands is copied from the source text.
    // Whether the selector written is known to leave nothing open and to
    // hold no brace or semicolon (see CSSRuleset's constructor).
    Q_ALWAYS_INLINE bool appendSelector(const CSSRuleset &ruleset);

    // ch: ASCII, so its byte in UTF-8 is the character.
    static bool selectorStartsWith(const CSSRuleset &ruleset, char ch);

    // Rulesets and their texts lie apart in memory, and waiting for each to
    // arrive costs more than writing it: while one is written, the memory of
    // those about to be written is asked for ahead.
    void prefetch(qsizetype index) const;

    TextBuffer &m_out;
    const CSSRulesetList &m_rulesets;
    const WrittenRules *m_previous = nullptr; // with m_next, or neither
    WrittenRules *m_next = nullptr;
    Trailer m_trailer = Trailer::None;
    QString m_lastParent;
    qsizetype m_lastParentIndex = -1;
    qsizetype m_lastOutermost = -1;    // the last rule written with no parent
    qsizetype m_closedCommentEnd = -1; // where the "*/" closeComment() added last ends
};

} // namespace velorin::model::CSSWriter::detail
