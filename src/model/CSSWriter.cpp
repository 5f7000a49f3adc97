// CSSFile::generateCSS() and CSSFile::nestedForm(): the model back to text.

#include "CSSFile.h"
#include "CSSNesting.h"
#include "CSSTokenizer.h"
#include "DeclarationBlock.h"
#include "HugePages.h"
#include "platform/Text.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::model {

namespace {

constexpr char16_t IndentUnit[] = u"    ";

// The writer's output: a QString written through a raw cursor, so that the
// many short appends cost a copy each and no bookkeeping.
class TextBuffer
{
public:
    // Writes into storage's allocation when it is large enough and not
    // shared, so a caller that hands the same string back each time writes
    // without allocating.
    TextBuffer(QString storage, qsizetype capacity)
        : m_text(std::move(storage))
    {
        const bool fresh = capacity > m_text.capacity();
        m_text.resize(qMax<qsizetype>(qMax(capacity, m_text.capacity()), 64));
        m_begin = m_text.data();
        if (fresh)
            adviseHugePages(m_begin, m_text.size() * qsizetype(sizeof(QChar)));
        m_cursor = m_begin;
        m_end = m_begin + m_text.size();
    }

    // A literal: its size is known, and it is copied without a loop.
    template<size_t N>
    TextBuffer &operator+=(const char16_t (&literal)[N])
    {
        static_assert(N >= 2, "a literal of one character or more");
        reserve(N - 1);
        // The cursor is read before the copy: read after, it would wait for
        // the stores (see appendUtf8()).
        QChar *const cursor = m_cursor;
        std::memcpy(cursor, literal, (N - 1) * sizeof(QChar));
        m_cursor = cursor + (N - 1);
        return *this;
    }

    TextBuffer &operator+=(QStringView text)
    {
        const qsizetype count = text.size();
        reserve(count);
        QChar *const cursor = m_cursor;
        if (count > 16) {
            std::memcpy(cursor, text.data(), size_t(count) * sizeof(QChar));
        } else {
            // Most appends are a few characters: copies of fixed sizes, which
            // the compiler turns into moves, cost less than a call.
            const QChar *from = text.data();
            QChar *to = cursor;
            qsizetype left = count;
            for (; left >= 4; left -= 4, from += 4, to += 4)
                std::memcpy(to, from, 4 * sizeof(QChar));
            if (left & 2) {
                std::memcpy(to, from, 2 * sizeof(QChar));
                from += 2;
                to += 2;
            }
            if (left & 1)
                *to = *from;
        }
        m_cursor = cursor + count;
        return *this;
    }
    // Text in UTF-8, all ASCII when ascii.
    void appendUtf8(QUtf8StringView text, bool ascii)
    {
        if (!ascii) {
            // Decoded in place, without a string between.
            reserve(m_decoder.requiredSpace(text.size()));
            m_cursor = m_decoder.appendToBuffer(m_cursor, QByteArrayView(text.data(), text.size()));
            return;
        }
        const qsizetype count = text.size();
        reserve(count);
        // A local: the stores below may change the member for all the
        // compiler knows, which would then be read again after each.
        QChar *const cursor = m_cursor;
        widenAscii(cursor, text.data(), count);
        m_cursor = cursor + count;
    }

    // Writes count ASCII bytes from from as as many characters at to.
    static void widenAscii(QChar *to, const char *from, qsizetype count)
    {
        qsizetype i = 0;
#if defined(__SSE2__)
        // Widened sixteen bytes at a time: most of what the writer writes.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            auto *out = reinterpret_cast<__m128i *>(to + i);
            _mm_storeu_si128(out, _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(bytes, zero));
        }
        // The rest, and the short names and values most appends are, in
        // two runs of eight or four bytes that may overlap: never reading
        // past the text.
        const auto widen8 = [&](qsizetype at) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), _mm_unpacklo_epi8(bytes, zero));
        };
        const auto widen4 = [&](qsizetype at) {
            quint32 four;
            std::memcpy(&four, from + at, sizeof four);
            const __m128i bytes = _mm_cvtsi32_si128(int(four));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to + at), _mm_unpacklo_epi8(bytes, zero));
        };
        if (count >= 8) {
            if (count - i > 8)
                widen8(i);
            if (count > i)
                widen8(count - 8);
            i = count;
        } else if (count >= 4) {
            widen4(0);
            widen4(count - 4);
            i = count;
        }
#endif
        for (; i < count; ++i)
            to[i] = QChar(char16_t(uchar(from[i])));
    }

    // Room for count characters, written by the caller from the pointer
    // returned, which then hands the end of what it wrote to release().
    QChar *claim(qsizetype count)
    {
        reserve(count);
        return m_cursor;
    }
    void release(QChar *end)
    {
        Q_ASSERT(end >= m_cursor && end <= m_end);
        m_cursor = end;
    }

    TextBuffer &operator+=(char16_t ch)
    {
        reserve(1);
        *m_cursor++ = QChar(ch);
        return *this;
    }

    qsizetype size() const
    {
        return m_cursor - m_begin;
    }
    QStringView sliced(qsizetype from) const
    {
        return QStringView(m_begin + from, m_cursor);
    }
    bool endsWith(char16_t ch) const
    {
        return m_cursor != m_begin && m_cursor[-1] == ch;
    }

    void insert(qsizetype position, char16_t ch)
    {
        reserve(1);
        std::copy_backward(m_begin + position, m_cursor, m_cursor + 1);
        m_begin[position] = QChar(ch);
        ++m_cursor;
    }

    QString take()
    {
        m_text.resize(size());
        m_begin = m_cursor = m_end = nullptr;
        return std::move(m_text);
    }

private:
    void reserve(qsizetype count)
    {
        if (m_end - m_cursor < count) [[unlikely]]
            grow(count);
    }

    Q_NEVER_INLINE void grow(qsizetype count)
    {
        const qsizetype used = size();
        m_text.resize(qMax(2 * m_text.size(), used + count));
        m_begin = m_text.data();
        adviseHugePages(m_begin + used, (m_text.size() - used) * qsizetype(sizeof(QChar)));
        m_cursor = m_begin + used;
        m_end = m_begin + m_text.size();
    }

    QString m_text;
    QChar *m_begin = nullptr;
    QChar *m_cursor = nullptr;
    QChar *m_end = nullptr;
    // The text is read from complete UTF-8: no state is kept between calls.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// What one generation wrote for each rule outside an at-rule block or in an
// @media block (with the rules written inside it), so that the next
// generation copies the text of the rules nobody wrote since instead of
// writing it again. Which rule is which is told by its id, which is never
// given twice, and whether it changed by its write count.
struct WrittenRules
{
    struct Stamp
    {
        ItemId id;                     // null: the end of the list
        std::optional<quint32> writes; // nothing: too many to tell
    };
    struct Block
    {
        qsizetype offset = 0;
        qsizetype length = 0;
        // The stamps of the rules written, then that of the rule after them,
        // whose reading decided where the block ends.
        qsizetype firstStamp = 0;
        qsizetype index = 0; // of the block's first rule
        qsizetype count = 0;
        int level = 0;
        bool takeChildren = false;
    };

    void clear()
    {
        text = QString();
        stamps.clear();
        blocks.clear();
        blockOf.clear();
    }

    QString text;
    QList<Stamp> stamps;
    QList<Block> blocks;
    QHash<ItemId, qsizetype> blockOf; // by the id of the block's first rule
};

// What is still open at the end of a text, read with the parser's lexical
// rules.
struct OpenConstructs
{
    CSSToken last;       // the last token that is not whitespace
    CSSBodyScanner body; // parentheses and braces as a rule body counts them
    int braces = 0;      // braces as the top level counts them (every one)
    bool sawBrace = false;
};

OpenConstructs openConstructsOf(QStringView text)
{
    OpenConstructs open;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace)
            continue;
        // Inside a declaration every brace is text: one at the top of a
        // value can only come from a rule nested too deep to be split out.
        open.body.feed(token.kind, CSSBodyScanner::NestedRules::AsText);
        if (token.kind == CSSTokenKind::OpenBrace) {
            ++open.braces;
            open.sawBrace = true;
        } else if (token.kind == CSSTokenKind::CloseBrace) {
            open.braces = qMax(0, open.braces - 1);
        }
        open.last = token;
    }
    return open;
}

// What closes a comment, string or escape that text leaves open at its end,
// so it cannot swallow the structure written after it. Only text cut off by
// the end of its file, or typed as a value, can be left open.
QString lexicalClosers(QStringView text, const OpenConstructs &open)
{
    const CSSToken &last = open.last;
    const bool atEnd = last.end() == text.size();
    if (last.kind == CSSTokenKind::Comment && !last.terminated)
        return QStringLiteral("*/");
    if (last.kind == CSSTokenKind::String && !last.terminated && atEnd) {
        // An escaped line break continues a string without adding to it.
        QString closers;
        if (endsWithUnpairedBackslash(text.sliced(last.offset + 1, last.length - 1)))
            closers += u'\n';
        closers += text[last.offset];
        return closers;
    }
    if (last.kind == CSSTokenKind::Url && !last.terminated) {
        // A backslash at the end would escape the ")": it escapes a space.
        return endsWithUnpairedBackslash(text.sliced(last.offset, last.length)) ? QStringLiteral(" )")
                                                                                : QStringLiteral(")");
    }
    if (last.kind == CSSTokenKind::Other && atEnd && endsWithUnpairedBackslash(text.sliced(last.offset, last.length)))
        return QStringLiteral(" ");
    return {};
}

enum class Braces { Close, Leave };

// True when text leaves nothing open (every string, comment and url closes,
// no escape is left waiting, its parentheses and brackets pair up) and holds no brace or
// semicolon. Most declarations pass this quick look without being tokenized.
bool closesEverything(QStringView text)
{
    // The closer of each parenthesis and bracket open; deeper nesting is
    // left to the full look.
    constexpr int MaxGroups = 64;
    std::array<char16_t, MaxGroups> groups;
    int depth = 0;
    const qsizetype size = text.size();
    const QChar *chars = text.data();
    for (qsizetype i = 0;; ++i) {
        // Quotes, backslashes, braces, semicolons, slashes and parentheses.
        i = CSSTokenizer::nextCandidate(text, i, CSSTokenizer::Spaces::Plain);
        if (i >= size)
            break;
        const char16_t c = chars[i].unicode();
        switch (c) {
        case u'"':
        case u'\'': {
            // Read as the tokenizer reads it; one cut off by a line break or
            // the end leaves it open.
            const CSSTokenizer::StringExtent string = CSSTokenizer::string(text, i);
            if (!string.terminated)
                return false;
            i = string.end - 1;
            break;
        }
        case u'\\':
            if (++i >= size)
                return false;
            break;
        case u'{':
        case u'}':
        case u';':
            return false;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*') {
                const qsizetype close = CSSTokenizer::commentClose(text, i + 2);
                if (close < 0)
                    return false;
                i = close + 1;
            }
            break;
        case u'(':
            if (const std::optional<CSSTokenizer::UrlExtent> url =
                    i >= 3 && (chars[i - 1].unicode() | 0x20) == u'l' ? CSSTokenizer::url(text, i) : std::nullopt) {
                if (!url->terminated)
                    return false;
                i = url->end - 1;
                break;
            }
            if (depth == MaxGroups)
                return false;
            groups[depth++] = u')';
            break;
        case u'[':
            if (depth == MaxGroups)
                return false;
            groups[depth++] = u']';
            break;
        case u')':
        case u']':
            // A closer of another group, or of none, is text.
            if (depth > 0 && groups[depth - 1] == c)
                --depth;
            break;
        default:
            break;
        }
    }
    return depth == 0;
}

// After a selector, a media condition or a declaration (the characters
// written since `from`): close what it leaves open, braces opened inside
// groups (unless they are escaped afterwards) and then the parentheses and
// brackets, innermost first.
void closeOpenConstructs(TextBuffer &out, qsizetype from, Braces braces = Braces::Close)
{
    const QStringView text = out.sliced(from);
    if (closesEverything(text))
        return;
    const OpenConstructs open = openConstructsOf(text);
    if (open.last.kind == CSSTokenKind::End)
        return;
    QString closers = lexicalClosers(text, open);
    for (int i = 0; braces == Braces::Close && i < open.body.openBraces(); ++i)
        closers += u'}';
    closers += open.body.groupClosers();
    out += closers;
}

// The offsets of the characters in text that would end a selector or media
// condition early: a brace, or a semicolon outside parentheses and brackets,
// that no string or comment protects.
QList<qsizetype> structuralCharacters(QStringView text)
{
    QList<qsizetype> offsets;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner groups;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::OpenBrace:
        case CSSTokenKind::CloseBrace:
            offsets.append(token.offset);
            break;
        case CSSTokenKind::Semicolon:
            if (groups.openGroups() == 0)
                offsets.append(token.offset);
            break;
        default:
            groups.feed(token.kind);
            break;
        }
    }
    return offsets;
}

// A selector or condition written at the top level or in an @media block gets
// a backslash before each character that would otherwise end it early. Only
// a selector that was read nested (where parentheses protect braces) and is
// written flat can hold one.
void escapeStructure(TextBuffer &out, qsizetype from)
{
    const QStringView text = out.sliced(from);
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch == u'{' || ch == u'}' || ch == u';'; }))
        return;
    const QList<qsizetype> offsets = structuralCharacters(out.sliced(from));
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.insert(from + offsets[i], u'\\');
}

// A selector, media condition or at-rule prelude written outside any rule
// (the characters written since `from`): what would end it early escaped,
// what it leaves open closed. Text that leaves nothing open and holds no
// brace or semicolon outside strings, comments and urls (nearly all) needs
// neither.
void finishFlatPrelude(TextBuffer &out, qsizetype from)
{
    if (closesEverything(out.sliced(from)))
        return;
    escapeStructure(out, from);
    closeOpenConstructs(out, from, Braces::Leave);
}

// A declaration or kept statement (the characters written since `from`)
// gets a backslash before each brace or semicolon that would end it or open a
// block when the body is read back, and then what it leaves open closed. A
// parsed one holds none; a name or value typed in can.
void finishStatement(TextBuffer &out, qsizetype from)
{
    const QStringView text = out.sliced(from);
    if (closesEverything(text))
        return;
    QList<qsizetype> offsets;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner scanner;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (scanner.feed(token.kind) != CSSBodyScanner::Effect::Text)
            offsets.append(token.offset);
    }
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.insert(from + offsets[i], u'\\');
    closeOpenConstructs(out, from);
}

// Whether kept text is a whole nested rule (read back as one, it opens a
// block and ends where that block closes, or inside it) rather than a
// statement.
bool isKeptRule(QStringView text)
{
    CSSTokenizer tokenizer(text);
    std::vector<CSSBodyScanner> blocks(1);
    bool opened = false;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace)
            continue;
        if (opened && blocks.size() == 1)
            return false; // text after the rule's end
        switch (blocks.back().feed(token.kind)) {
        case CSSBodyScanner::Effect::OpenRule:
            opened = true;
            blocks.emplace_back();
            break;
        case CSSBodyScanner::Effect::CloseBlock:
            if (blocks.size() == 1)
                return false;
            blocks.pop_back();
            break;
        case CSSBodyScanner::Effect::EndDeclaration:
            if (!opened)
                return false;
            break;
        case CSSBodyScanner::Effect::Text:
            break;
        }
    }
    return opened;
}

QStringView orEmpty(const std::optional<QString> &text)
{
    return text ? QStringView(*text) : QStringView();
}

// Writing into room claimed from a TextBuffer: each moves to past what it
// wrote. Always inline, as the loops that write a rule as read call them
// for every piece.
template<size_t N>
Q_ALWAYS_INLINE void putLiteral(QChar *&to, const char16_t (&literal)[N])
{
    std::memcpy(static_cast<void *>(to), literal, (N - 1) * sizeof(QChar));
    to += N - 1;
}

Q_ALWAYS_INLINE void putAscii(QChar *&to, QUtf8StringView text)
{
    TextBuffer::widenAscii(to, text.data(), text.size());
    to += text.size();
}

Q_ALWAYS_INLINE void putIndent(QChar *&to, int times)
{
    for (int i = 0; i < times; ++i)
        putLiteral(to, IndentUnit);
}

class Writer
{
public:
    Writer(TextBuffer &out, const CSSRulesetList &rulesets)
        : m_out(out)
        , m_rulesets(rulesets)
    {
    }

    // Copies what previous (a generation of the text now gone, except for
    // previous.text) wrote for rules unchanged since, and records what this
    // generation writes in next.
    Writer(TextBuffer &out, const CSSRulesetList &rulesets, const WrittenRules &previous, WrittenRules &next)
        : m_out(out)
        , m_rulesets(rulesets)
        , m_previous(&previous)
        , m_next(&next)
    {
    }

    // Writes the block that starts with the ruleset at index, outside any
    // rule, as writeDocument() writes it there: the index after it. -1,
    // having written nothing, for a rule in at-rule blocks, which
    // writeDocument() writes otherwise.
    qsizetype writeBlockAlone(qsizetype index, int level, bool takeChildren)
    {
        if (isEnclosed(index))
            return -1;
        return writeFlat(index, level, takeChildren);
    }

    void writeDocument(const QStringList &header, const QStringList &trailer)
    {
        bool first = true;
        const auto beginPart = [&] {
            if (!first)
                m_out += u"\n\n";
            first = false;
        };

        if (!header.isEmpty()) {
            beginPart();
            writeCommentLines(header, 0);
        }
        const qsizetype count = m_rulesets.size();
        qsizetype i = 0;
        while (i < count) {
            const CSSRuleset &ruleset = *m_rulesets[i];
            beginPart();
            const std::optional<EnclosedForm> enclosed = isEnclosed(i) ? enclosedForm(i) : std::nullopt;
            if (enclosed && enclosed->kind == EnclosedForm::Kind::Wrapped) {
                i = writeWrapped(i);
                continue;
            }
            const QStringView media = orEmpty(ruleset.mediaQuery());
            if (media.isEmpty() && !ruleset.hasRawBlock()
                && (enclosed ? enclosed->outer.startsWith(u'@') : selectorStartsWith(ruleset, '@'))) {
                // A rule named like an at-rule (read inside "@media { … }")
                // would read back as that at-rule at the top level.
                m_out += u"@media {\n";
                i = writeFlat(i, 1, !ruleset.nestedParent());
                m_out += u"\n}";
                continue;
            }
            if (media.isEmpty()) {
                i = writeKept(i, 0, !ruleset.nestedParent());
                continue;
            }
            // One @media block for the run of rules with exactly this condition.
            const QString condition = *ruleset.mediaQuery();
            m_out += u"@media ";
            const qsizetype conditionStart = m_out.size();
            m_out += condition;
            finishFlatPrelude(m_out, conditionStart);
            m_out += u" {\n";
            bool firstItem = true;
            while (i < count && m_rulesets[i]->mediaQuery() == condition && !isWrapped(i)) {
                if (!firstItem)
                    m_out += u"\n\n";
                firstItem = false;
                const bool orphan = m_rulesets[i]->nestedParent().has_value();
                i = writeKept(i, 1, !orphan);
            }
            m_out += u"\n}";
        }
        if (!trailer.isEmpty()) {
            beginPart();
            writeCommentLines(trailer, 0);
        }
        m_out += u'\n';
    }

private:
    void indent(int level)
    {
        for (int i = 0; i < level; ++i)
            m_out += IndentUnit;
    }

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
    // A comment (written from start) cut off by the end of its file is closed.
    void closeComment(qsizetype start)
    {
        const QStringView comment = m_out.sliced(start);
        if (comment.startsWith(u"/*") && !(comment.size() >= 4 && comment.endsWith(u"*/")))
            m_out += u"*/";
    }

    // Comment lines joined by line breaks, no break after the last.
    // The comments before a declaration, each on a line of its own.
    void writeDeclarationComments(const QStringList &comments, int level)
    {
        for (const QString &comment : comments) {
            m_out += u'\n';
            indent(level);
            writeComment(comment);
        }
    }

    void writeCommentLines(const QStringList &comments, int level)
    {
        for (qsizetype i = 0; i < comments.size(); ++i) {
            if (i > 0)
                m_out += u'\n';
            indent(level);
            writeComment(comments[i]);
        }
    }

    // The comments of ruleset before it, each on a line of its own.
    void writeLeadingComments(const CSSRuleset &ruleset, int level)
    {
        forEachComment(ruleset, ruleset.heldLeadingComments(), DeclarationBlock::RuleLeadingIndex, [&](auto write) {
            indent(level);
            write();
            m_out += u'\n';
        });
    }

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

    // Text kept as written: a raw block, or a rule kept in a body. A CSS
    // reader reads a "}" inside an open parenthesis or bracket as part of
    // the group, which then swallows all that follows: each "}" first
    // closes the groups opened since its block's "{" (complete text has
    // none), and the groups of a prelude close before its block (read back,
    // the block ends at the brace that closes it, and closers written after
    // that would stand apart). Text cut off by the end of its file is closed
    // here, groups and blocks innermost first.
    struct KeptTextEnd
    {
        bool sawOpenBrace = false;
        CSSTokenKind last = CSSTokenKind::End; // the last token that is not whitespace
        bool groupsOpen = false;               // before the closers were written
    };
    KeptTextEnd writeKeptText(QStringView text)
    {
        KeptTextEnd end;
        std::string open; // what closes each brace and group open, innermost last
        OpenConstructs ends;
        qsizetype copied = 0;
        const auto closeGroupsAt = [&](qsizetype offset) {
            m_out += text.sliced(copied, offset - copied);
            copied = offset;
            while (!open.empty() && open.back() != '}') {
                m_out += char16_t(open.back());
                open.pop_back();
            }
        };
        CSSTokenizer tokenizer(text);
        for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
            switch (token.kind) {
            case CSSTokenKind::Whitespace:
                continue;
            case CSSTokenKind::OpenBrace:
                if (!end.sawOpenBrace && !open.empty())
                    closeGroupsAt(token.offset);
                end.sawOpenBrace = true;
                open.push_back('}');
                break;
            case CSSTokenKind::OpenParen:
                open.push_back(')');
                break;
            case CSSTokenKind::OpenBracket:
                open.push_back(']');
                break;
            case CSSTokenKind::CloseParen:
            case CSSTokenKind::CloseBracket:
                if (!open.empty() && open.back() == (token.kind == CSSTokenKind::CloseParen ? ')' : ']'))
                    open.pop_back();
                break;
            case CSSTokenKind::CloseBrace:
                if (!open.empty() && open.back() != '}')
                    closeGroupsAt(token.offset);
                if (!open.empty())
                    open.pop_back();
                break;
            default:
                break;
            }
            ends.last = token;
        }
        m_out += text.sliced(copied);
        m_out += lexicalClosers(text, ends);
        end.last = ends.last.kind;
        end.groupsOpen = std::any_of(open.begin(), open.end(), [](char closer) { return closer != '}'; });
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (*it == '}')
                m_out += u"\n}";
            else
                m_out += char16_t(*it);
        }
        return end;
    }

    // The raw text as it was read, indented on its first line only: read
    // back, the text runs from its first character, so an indent put before
    // a later line would become part of it. A statement gets its groups
    // closed before its ";", which they would protect; text that a "}"
    // closing nothing ended is complete as it is.
    void writeRawBlock(const QString &raw, int level)
    {
        if (!raw.isEmpty())
            indent(level);
        const KeptTextEnd end = writeKeptText(raw);
        if (!end.sawOpenBrace && end.last != CSSTokenKind::CloseBrace
            && (end.last != CSSTokenKind::Semicolon || end.groupsOpen)) {
            m_out += u';';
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

    std::optional<EnclosedForm> enclosedForm(qsizetype index)
    {
        if (!isEnclosed(index))
            return std::nullopt;
        const CSSRuleset &ruleset = *m_rulesets[index];
        const QStringList &atRules = ruleset.enclosingAtRules();
        const bool atRulesReadBack = std::all_of(atRules.begin(), atRules.end(), [&](const QString &prelude) {
            return readsBackAsAtRule(prelude, ruleset.mediaQuery());
        });
        const std::optional<QString> &parent = ruleset.nestedParent();
        const QString selector = ruleset.selector();
        if (atRulesReadBack && parent && !parent->isEmpty() && parentStandsBefore(index, *parent)) {
            if (selector == *parent)
                return EnclosedForm{EnclosedForm::Kind::Reopened, *parent, atRules.first(atRules.size() - 1),
                                    atRules.last()};
            if (selector.size() <= CSSNesting::MaxResolvedSelectorLength) {
                std::optional<QString> form = CSSNesting::exactNestedForm(selector, *parent);
                if (form && bodySafe(*form))
                    return EnclosedForm{EnclosedForm::Kind::Reopened, *parent, atRules, std::move(*form)};
            }
        }
        const auto isMedia = [](const QString &prelude) { return CSSNesting::isMediaPrelude(prelude); };
        const auto other = std::find_if_not(atRules.begin(), atRules.end(), isMedia);
        if (other == atRules.end() && atRulesReadBack && !selector.isEmpty()) {
            return EnclosedForm{EnclosedForm::Kind::OwnBlock, selector, atRules.first(atRules.size() - 1),
                                atRules.last()};
        }
        QStringList blocks = atRules;
        if (other != atRules.end())
            blocks.move(other - atRules.begin(), 0);
        if (const QStringView media = orEmpty(ruleset.mediaQuery()); !media.isEmpty())
            blocks.append(platform::concat({u"@media ", media}));
        return EnclosedForm{EnclosedForm::Kind::Wrapped, QString(), std::move(blocks), QString()};
    }

    bool isWrapped(qsizetype index)
    {
        if (!isEnclosed(index))
            return false;
        const std::optional<EnclosedForm> form = enclosedForm(index);
        return form && form->kind == EnclosedForm::Kind::Wrapped;
    }

    // Whether an at-rule prelude written inside a rule with the media
    // condition media reads back as that enclosing at-rule, the condition
    // unchanged.
    static bool readsBackAsAtRule(const QString &prelude, const std::optional<QString> &media)
    {
        QStringList comments;
        const QString reread = CSSNesting::normalizeWhitespace(prelude, CSSNesting::Comments::Drop,
                                                               CSSNesting::StrayBraces::Keep, &comments);
        if (!comments.isEmpty() || reread != prelude || !bodySafe(prelude))
            return false;
        const std::optional<CSSNesting::NestedAtRule> atRule = CSSNesting::nestedAtRule(reread, media);
        return atRule && atRule->enclosing == prelude && orEmpty(atRule->media) == orEmpty(media);
    }

    // writeFlat(), copying the text of an earlier generation when it wrote
    // the same block from the same rules, unchanged since.
    qsizetype writeKept(qsizetype index, int level, bool takeChildren)
    {
        if (!m_next || isEnclosed(index))
            return writeFlat(index, level, takeChildren);
        const qsizetype start = m_out.size();
        qsizetype next = copyBlock(index, level, takeChildren);
        if (next < 0)
            next = writeFlat(index, level, takeChildren);
        WrittenRules::Block block;
        block.offset = start;
        block.length = m_out.size() - start;
        block.firstStamp = m_next->stamps.size();
        block.index = index;
        block.count = next - index;
        block.level = level;
        block.takeChildren = takeChildren;
        for (qsizetype i = index; i <= next; ++i)
            m_next->stamps.append(stampOf(i));
        m_next->blockOf.insert(m_rulesets[index]->id(), m_next->blocks.size());
        m_next->blocks.append(block);
        return next;
    }

    WrittenRules::Stamp stampOf(qsizetype index) const
    {
        if (index >= m_rulesets.size())
            return {ItemId(), quint32(0)};
        const CSSRuleset &ruleset = *m_rulesets[index];
        return {ruleset.id(), ruleset.writeCount()};
    }

    // Appends the previous generation's text of the block that starts at
    // index and returns the index after it, or -1 when there is none that
    // holds.
    qsizetype copyBlock(qsizetype index, int level, bool takeChildren)
    {
        const auto found = m_previous->blockOf.constFind(m_rulesets[index]->id());
        if (found == m_previous->blockOf.cend())
            return -1;
        const WrittenRules::Block &block = m_previous->blocks.at(*found);
        if (block.level != level || block.takeChildren != takeChildren || index + block.count > m_rulesets.size()) {
            return -1;
        }
        for (qsizetype k = 0; k <= block.count; ++k) {
            const WrittenRules::Stamp &was = m_previous->stamps.at(block.firstStamp + k);
            const WrittenRules::Stamp is = stampOf(index + k);
            if (was.id != is.id || !was.writes || was.writes != is.writes)
                return -1;
        }
        m_out += QStringView(m_previous->text).sliced(block.offset, block.length);
        return index + block.count;
    }

    // Writes the ruleset at index outside any rule, and one inside at-rule
    // blocks within a rule reopened or in a block of its own (the walk
    // writes those it wraps with writeWrapped()).
    qsizetype writeFlat(qsizetype index, int level, bool takeChildren)
    {
        if (!isEnclosed(index))
            return writeBlock(index, level, 0, std::nullopt, takeChildren);
        const std::optional<EnclosedForm> form = enclosedForm(index);
        Q_ASSERT(form->kind != EnclosedForm::Kind::Wrapped);
        indent(level);
        writeFlatPrelude(form->outer);
        m_out += u" {";
        for (qsizetype i = 0; i < form->atRules.size(); ++i) {
            m_out += u'\n';
            indent(level + 1 + int(i));
            m_out += form->atRules[i];
            m_out += u" {";
        }
        const int inner = level + 1 + int(form->atRules.size());
        m_out += u'\n';
        const qsizetype next = writeBlock(index, inner, inner - level, form->header, true);
        for (int i = inner - 1; i >= level; --i) {
            m_out += u'\n';
            indent(i);
            m_out += u'}';
        }
        return next;
    }

    // Writes the ruleset at index wrapped in its blocks at the top level.
    qsizetype writeWrapped(qsizetype index)
    {
        const CSSRuleset &ruleset = *m_rulesets[index];
        const QStringList blocks = enclosedForm(index)->atRules;
        writeLeadingComments(ruleset, 0);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            indent(int(i));
            writeFlatPrelude(blocks[i]);
            m_out += u" {\n";
        }
        const qsizetype next =
            writeBlock(index, int(blocks.size()), 0, std::nullopt, !ruleset.nestedParent(), LeadingComments::Written);
        for (qsizetype i = blocks.size() - 1; i >= 0; --i) {
            m_out += u'\n';
            indent(int(i));
            m_out += u'}';
        }
        return next;
    }

    // Whether the rule nestedParent names stands before index, among the
    // rules nested in the same top-level rule (a moved rule's parent is not
    // looked for further up). The last answer is kept: rules that are not
    // written in their parent's block follow each other.
    bool parentStandsBefore(qsizetype index, const QString &parent)
    {
        if (m_lastParentIndex >= 0 && m_lastParentIndex < index && m_lastParent == parent)
            return true;
        for (qsizetype i = index - 1; i >= 0; --i) {
            const CSSRuleset &ruleset = *m_rulesets[i];
            if (!ruleset.hasRawBlock() && ruleset.selectorEquals(parent)) {
                m_lastParent = parent;
                m_lastParentIndex = i;
                return true;
            }
            if (!ruleset.nestedParent())
                return false;
        }
        return false;
    }

    // A selector or at-rule prelude outside any rule, with what would end
    // it early escaped and what it leaves open closed.
    void writeFlatPrelude(QStringView text)
    {
        const qsizetype start = m_out.size();
        m_out += text;
        finishFlatPrelude(m_out, start);
    }

    enum class LeadingComments { Write, Written };

    // Writes the ruleset at index with its leading comments, and, when
    // takeChildren is set, the rules nested in it that read back the same.
    // Returns the index of the first ruleset it did not write.
    // level counts indents; depth counts the rules around this one, which
    // the parser limits.
    qsizetype writeBlock(qsizetype index, int level, qsizetype depth, const std::optional<QString> &header,
                         bool takeChildren, LeadingComments leadingComments = LeadingComments::Write)
    {
        const CSSRuleset &ruleset = *m_rulesets[index];
        prefetch(index);
        if (!header && leadingComments == LeadingComments::Write && writeAsRead(index, level))
            return index + 1;
        if (leadingComments == LeadingComments::Write)
            writeLeadingComments(ruleset, level);
        if (ruleset.hasRawBlock()) {
            if (const std::optional<CSSRuleset::ClosedRawBlock> read = ruleset.closedReadRawBlock()) {
                // Read up to its closing brace: copied, with nothing to close.
                indent(level);
                const qsizetype start = m_out.size();
                m_out.appendUtf8(read->bytes, read->ascii);
                Q_ASSERT(m_out.size() > start && m_out.sliced(start).back() == u'}');
                Q_ASSERT(openConstructsOf(m_out.sliced(start)).braces == 0);
            } else {
                writeRawBlock(*ruleset.rawBlock(), level);
            }
            return index + 1;
        }

        indent(level);
        const qsizetype headerStart = m_out.size();
        if (header) {
            m_out += *header;
            closeOpenConstructs(m_out, headerStart);
        } else if (appendSelector(ruleset)) {
            Q_ASSERT(closesEverything(m_out.sliced(headerStart)));
        } else {
            finishFlatPrelude(m_out, headerStart);
        }
        m_out += u" {";

        if (const DeclarationBlock *block = ruleset.readDeclarations()) {
            const bool ascii = block->isAscii();
            for (qsizetype i = 0; i < block->size(); ++i) {
                const std::span<const DeclarationBlock::Comment> comments = block->commentsAt(i);
                const DeclarationBlock::Comment *trailing = nullptr;
                for (const DeclarationBlock::Comment &comment : comments) {
                    if (comment.trailing) {
                        trailing = &comment;
                        continue;
                    }
                    m_out += u'\n';
                    indent(level + 1);
                    writeComment(block->commentText(comment), comment.ascii);
                }
                m_out += u'\n';
                indent(level + 1);
                const qsizetype declarationStart = m_out.size();
                m_out.appendUtf8(block->nameAt(i), ascii);
                m_out += u": ";
                m_out.appendUtf8(block->valueAt(i), ascii);
                Q_ASSERT(!block->closesEverything() || closesEverything(m_out.sliced(declarationStart)));
                if (!block->closesEverything())
                    finishStatement(m_out, declarationStart);
                m_out += u';';
                if (trailing) {
                    m_out += u' ';
                    writeComment(block->commentText(*trailing), trailing->ascii);
                }
            }
        }
        for (const CSSProperty &property : ruleset.heldProperties()) {
            writeDeclarationComments(property.leadingComments, level + 1);
            m_out += u'\n';
            indent(level + 1);
            const qsizetype declarationStart = m_out.size();
            if (property.isKeptText() && isKeptRule(property.value)) {
                // A rule kept as written goes back as it was read.
                writeKeptText(property.value);
            } else {
                if (!property.isKeptText()) {
                    m_out += property.name;
                    m_out += u": ";
                }
                m_out += property.value;
                finishStatement(m_out, declarationStart);
                m_out += u';';
            }
            if (property.trailingComment) {
                m_out += u' ';
                writeComment(*property.trailingComment);
            }
        }

        qsizetype next = index + 1;
        // Deeper than the parser follows nesting, children are written flat.
        if (takeChildren && depth < CSSNesting::MaxNestingDepth) {
            while (next < m_rulesets.size()) {
                const std::optional<QString> childHeader = nestedHeader(*m_rulesets[next], ruleset);
                if (!childHeader)
                    break;
                m_out += u'\n';
                // A rule of the parent's own selector ("& { … }", as for
                // declarations that follow a nested rule) leaves the rules
                // after it to the parent: read back, a rule nested in either
                // is the same rule, and this keeps them in their order.
                const bool ownSelector = *childHeader == u"&";
                next = writeBlock(next, level + 1, depth + 1, childHeader, !ownSelector);
            }
        }

        forEachComment(ruleset, ruleset.heldFooterComments(), DeclarationBlock::RuleFooterIndex, [&](auto write) {
            m_out += u'\n';
            indent(level + 1);
            write();
        });
        m_out += u'\n';
        indent(level);
        m_out += u'}';
        return next;
    }

    // Most rules of a file as read: the ruleset at index with its selector,
    // declarations and comments still as they stand in the source, in ASCII
    // and known to close, and no rule nested in it. Written as writeBlock()
    // writes it, with room made once for all of it. False, having written
    // nothing, for any other.
    bool writeAsRead(qsizetype index, int level)
    {
        const CSSRuleset &ruleset = *m_rulesets[index];
        const DeclarationBlock *block = ruleset.readDeclarations();
        if (!block || !block->isAscii() || !block->closesEverything())
            return false;
        const qsizetype indentSize = std::size(IndentUnit) - 1;
        // Each comment on a line of its own, or after its declaration's
        // semicolon; closed, so that it is copied as it stands.
        const std::span<const DeclarationBlock::Comment> comments = block->allComments();
        qsizetype commentRoom = 0;
        for (const DeclarationBlock::Comment &comment : comments) {
            const QUtf8StringView text = block->commentText(comment);
            if (!comment.ascii || text.size() < 4 || text.back() != '/' || text[text.size() - 2] != '*')
                return false;
            commentRoom += text.size() + 2 + (level + 1) * indentSize;
        }
        bool ascii = false;
        bool closes = false;
        const QUtf8StringView selector = ruleset.readSelector(&ascii, &closes);
        if (!selector.data() || !ascii || !closes || !ruleset.heldLeadingComments().isEmpty()
            || !ruleset.heldFooterComments().isEmpty() || ruleset.hasRawBlock())
            return false;
        if (index + 1 < m_rulesets.size() && m_rulesets[index + 1]->nestedParent())
            return false; // it may take the rules after it
        // The declarations lie in the source in order, apart: their names
        // and values take no more than the span from the first to the last.
        const qsizetype count = block->size();
        const QUtf8StringView first = block->nameAt(0);
        const QUtf8StringView last = block->valueAt(count - 1);
        const qsizetype room = selector.size() + (last.data() + last.size() - first.data())
            + count * (1 + (level + 1) * indentSize + 3) + 2 * level * indentSize + 4 + commentRoom;
        QChar *const start = m_out.claim(room);
        QChar *to = start;
        if (comments.empty()) {
            putIndent(to, level);
            putAscii(to, selector);
            putLiteral(to, u" {");
            for (qsizetype i = 0; i < count; ++i)
                putDeclaration(to, *block, i, level + 1);
        } else {
            putCommentedAsRead(to, *block, selector, level);
        }
        putLiteral(to, u"\n");
        putIndent(to, level);
        putLiteral(to, u"}");
        Q_ASSERT(to - start <= room);
        m_out.release(to);
        return true;
    }

    // The part of writeAsRead() for a rule with comments, each closed and in
    // ASCII: those before the rule, its selector, its declarations with
    // theirs, then those after them; up to its closing line.
    static void putCommentedAsRead(QChar *&to, const DeclarationBlock &block, QUtf8StringView selector, int level)
    {
        const std::span<const DeclarationBlock::Comment> comments = block.allComments();
        // In the order of their indexes: the declarations' first.
        const auto ruleComments = std::find_if(comments.begin(), comments.end(), [](const auto &comment) {
            return comment.index >= DeclarationBlock::RuleLeadingIndex;
        });
        const auto onItsLine = [&](const DeclarationBlock::Comment &comment, int commentLevel) {
            putLiteral(to, u"\n");
            putIndent(to, commentLevel);
            putAscii(to, block.commentText(comment));
        };
        for (auto leading = ruleComments;
             leading != comments.end() && leading->index == DeclarationBlock::RuleLeadingIndex; ++leading) {
            putIndent(to, level);
            putAscii(to, block.commentText(*leading));
            putLiteral(to, u"\n");
        }
        putIndent(to, level);
        putAscii(to, selector);
        putLiteral(to, u" {");
        auto comment = comments.begin();
        for (qsizetype i = 0; i < block.size(); ++i) {
            // The one after the semicolon goes last, as writeBlock() has it.
            const DeclarationBlock::Comment *trailing = nullptr;
            for (; comment != ruleComments && comment->index == quint32(i); ++comment) {
                if (comment->trailing)
                    trailing = &*comment;
                else
                    onItsLine(*comment, level + 1);
            }
            putDeclaration(to, block, i, level + 1);
            if (trailing) {
                putLiteral(to, u" ");
                putAscii(to, block.commentText(*trailing));
            }
        }
        Q_ASSERT(comment == ruleComments);
        for (; comment != comments.end(); ++comment) {
            if (comment->index == DeclarationBlock::RuleFooterIndex)
                onItsLine(*comment, level + 1);
        }
    }

    // One declaration as read, on a line of its own.
    Q_ALWAYS_INLINE static void putDeclaration(QChar *&to, const DeclarationBlock &block, qsizetype i, int level)
    {
        putLiteral(to, u"\n");
        putIndent(to, level);
        putAscii(to, block.nameAt(i));
        putLiteral(to, u": ");
        putAscii(to, block.valueAt(i));
        putLiteral(to, u";");
    }

    // Whether a nested selector reads back whole inside a rule body.
    static bool bodySafe(QStringView selector)
    {
        // Text with no quote, brace, semicolon, parenthesis, slash or
        // backslash is words and spaces only.
        if (CSSTokenizer::nextCandidate(selector, 0, CSSTokenizer::Spaces::Plain) == selector.size())
            return true;
        CSSTokenizer tokenizer(selector);
        CSSBodyScanner scanner;
        for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
            if (scanner.feed(token.kind) != CSSBodyScanner::Effect::Text)
                return false;
        }
        return scanner.openGroups() == 0 && scanner.openBraces() == 0;
    }

    // How child is written inside parent's block, or nothing when it is not
    // a child of parent or cannot be written nested so that reading the text
    // back gives its selector, media condition and enclosing at-rules; then
    // it is written flat after the parent, with the same meaning.
    static std::optional<QString> nestedHeader(const CSSRuleset &child, const CSSRuleset &parent)
    {
        const std::optional<QString> &childParent = child.nestedParent();
        if (child.hasRawBlock() || !childParent || !parent.selectorEquals(*childParent))
            return std::nullopt;
        // A nested rule's selector, resolved, is a string of its own: its
        // copy costs no allocation.
        const QString childSelector = child.selector();
        if (childSelector.size() > CSSNesting::MaxResolvedSelectorLength)
            return std::nullopt;
        // A rule is tried against the rules before it until its parent takes
        // it; the quick tests keep those tries from replacing the note of
        // how its parent writes it.
        const QStringView childMedia = orEmpty(child.mediaQuery());
        const QStringView parentMedia = orEmpty(parent.mediaQuery());
        const QStringList &childAtRules = child.enclosingAtRules();
        const QStringList &parentAtRules = parent.enclosingAtRules();
        if (childMedia != parentMedia || childAtRules != parentAtRules) {
            if (!parent.selectorEquals(childSelector))
                return std::nullopt;
            const bool oneMoreAtRule = childMedia == parentMedia && childAtRules.size() == parentAtRules.size() + 1;
            const bool furtherMedia = childAtRules == parentAtRules && mayCombine(parentMedia, childMedia);
            if (!oneMoreAtRule && !furtherMedia)
                return std::nullopt;
        }
        if (const QString &read = child.readNestedForm(); !read.isNull()) {
            // The form the parser kept, while the rule's selector and its
            // parent's are those it was read with (setting either drops
            // it), and its conditions are still those the form holds.
            const bool holds = childMedia == parentMedia && childAtRules == parentAtRules
                ? !read.startsWith(u'@')
                : atRuleHeaderHolds(read, childMedia, parentMedia, childAtRules, parentAtRules);
            if (holds) {
                Q_ASSERT(computeNestedHeader(child, parent) == read);
                return read;
            }
        }
        std::unique_ptr<CSSRuleset::NestedFormMemo> &memo = child.nestedFormMemo();
        if (!memo || memo->selector != childSelector || !parent.selectorEquals(memo->parentSelector)
            || memo->media != child.mediaQuery() || memo->parentMedia != parent.mediaQuery()
            || memo->atRules != child.enclosingAtRules() || memo->parentAtRules != parent.enclosingAtRules()) {
            memo = std::make_unique<CSSRuleset::NestedFormMemo>(CSSRuleset::NestedFormMemo{
                childSelector, parent.selector(), child.mediaQuery(), parent.mediaQuery(), child.enclosingAtRules(),
                parent.enclosingAtRules(), computeNestedHeader(child, parent)});
        }
        return memo->form;
    }

    // Whether combined can be the condition outer joined with another: it
    // begins with the first query of outer, as it is or in parentheses.
    static bool mayCombine(QStringView outer, QStringView combined)
    {
        if (combined.isEmpty())
            return false;
        const qsizetype comma = outer.indexOf(u',');
        const QStringView first = comma < 0 ? outer : outer.first(comma);
        return combined.startsWith(first) || (combined.front() == u'(' && combined.sliced(1).startsWith(first));
    }

    // Whether header, an at-rule block's as read, is the one a rule's own
    // selector is nested in under a parent with these conditions: a further
    // @media condition under a parent with none, or one group more.
    static bool atRuleHeaderHolds(QStringView header, QStringView childMedia, QStringView parentMedia,
                                  const QStringList &childAtRules, const QStringList &parentAtRules)
    {
        constexpr QStringView media = u"@media ";
        if (header.startsWith(media)) {
            if (!parentMedia.isEmpty() || childAtRules != parentAtRules || childMedia != header.sliced(media.size()))
                return false;
        } else if (childMedia != parentMedia || childAtRules.size() != parentAtRules.size() + 1
                   || !std::equal(parentAtRules.begin(), parentAtRules.end(), childAtRules.begin())
                   || childAtRules.last() != header) {
            return false;
        }
        return bodySafe(header);
    }

    static std::optional<QString> computeNestedHeader(const CSSRuleset &child, const CSSRuleset &parent)
    {
        const QStringView childMedia = orEmpty(child.mediaQuery());
        const QStringView parentMedia = orEmpty(parent.mediaQuery());
        const QStringList &childAtRules = child.enclosingAtRules();
        const QStringList &parentAtRules = parent.enclosingAtRules();

        if (childMedia == parentMedia && childAtRules == parentAtRules) {
            std::optional<QString> form = CSSNesting::exactNestedForm(child.selector(), parent.selector());
            if (form && !bodySafe(*form))
                form.reset();
            return form;
        }

        // The parent's own selector under a further condition or in a
        // group: a nested at-rule block.
        if (child.selector() != parent.selector())
            return std::nullopt;
        QString header;
        if (childMedia == parentMedia && childAtRules.size() == parentAtRules.size() + 1
            && std::equal(parentAtRules.begin(), parentAtRules.end(), childAtRules.begin())) {
            header = childAtRules.last();
        } else if (childAtRules == parentAtRules && !childMedia.isEmpty()) {
            const std::optional<QString> inner = CSSNesting::innerMediaCondition(parent.mediaQuery(), childMedia);
            if (!inner)
                return std::nullopt;
            header = platform::concat({u"@media ", *inner});
        } else {
            return std::nullopt;
        }
        QStringList comments;
        const QString reread = CSSNesting::normalizeWhitespace(header, CSSNesting::Comments::Drop,
                                                               CSSNesting::StrayBraces::Keep, &comments);
        if (!comments.isEmpty() || reread != header || !bodySafe(header))
            return std::nullopt;
        const std::optional<CSSNesting::NestedAtRule> atRule = CSSNesting::nestedAtRule(reread, parent.mediaQuery());
        if (!atRule || orEmpty(atRule->media) != childMedia)
            return std::nullopt;
        const bool sameAtRules = atRule->enclosing
            ? childAtRules.size() == parentAtRules.size() + 1 && childAtRules.last() == *atRule->enclosing
            : childAtRules.size() == parentAtRules.size();
        if (!sameAtRules)
            return std::nullopt;
        return header;
    }

    // A selector read as it stands is copied from the source text.
    // Whether the selector written is known to leave nothing open and to
    // hold no brace or semicolon (see CSSRuleset's constructor).
    Q_ALWAYS_INLINE bool appendSelector(const CSSRuleset &ruleset)
    {
        bool ascii = false;
        bool closes = false;
        if (const QUtf8StringView read = ruleset.readSelector(&ascii, &closes); read.data())
            m_out.appendUtf8(read, ascii);
        else if (const QString *held = ruleset.heldSelector())
            m_out += *held;
        return closes;
    }

    // ch: ASCII, so its byte in UTF-8 is the character.
    static bool selectorStartsWith(const CSSRuleset &ruleset, char ch)
    {
        if (const QUtf8StringView read = ruleset.readSelector(); read.data())
            return !read.isEmpty() && read.front() == ch;
        const QString *held = ruleset.heldSelector();
        return held && held->startsWith(QLatin1Char(ch));
    }

    // Rulesets and their texts lie apart in memory, and waiting for each to
    // arrive costs more than writing it: while one is written, the memory of
    // those about to be written is asked for ahead.
    void prefetch(qsizetype index) const
    {
        if (index + 2 < m_rulesets.size()) {
            const auto *object = reinterpret_cast<const char *>(m_rulesets[index + 2].get());
            for (size_t offset = 0; offset < sizeof(CSSRuleset); offset += 64)
                __builtin_prefetch(object + offset);
        }
        if (index + 1 < m_rulesets.size()) {
            const CSSRuleset &next = *m_rulesets[index + 1];
            if (const QString *selector = next.heldSelector())
                __builtin_prefetch(selector->constData());
            else
                __builtin_prefetch(next.readSelector().data());
            if (const DeclarationBlock *block = next.readDeclarations())
                __builtin_prefetch(block);
            for (const CSSProperty &property : next.heldProperties()) {
                __builtin_prefetch(property.name.constData());
                __builtin_prefetch(property.value.constData());
            }
        }
    }

    TextBuffer &m_out;
    const CSSRulesetList &m_rulesets;
    const WrittenRules *m_previous = nullptr; // with m_next, or neither
    WrittenRules *m_next = nullptr;
    QString m_lastParent;
    qsizetype m_lastParentIndex = -1;
};

} // namespace

QString CSSFile::generateCSS() const
{
    return generateCSS(QString());
}

QString CSSFile::generateCSS(QString buffer) const
{
    TextBuffer out(std::move(buffer), m_originalContent.size() + m_originalContent.size() / 4);
    Writer(out, m_rulesets).writeDocument(m_headerComments, m_trailerComments);
    return out.take();
}

namespace {

// The whole text, with its blocks recorded in next; previous: an earlier
// generation of the same rules whose unchanged blocks are copied.
void writeRecorded(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                   qsizetype sizeHint, const WrittenRules &previous, WrittenRules &next)
{
    TextBuffer out(QString(), sizeHint + sizeHint / 4);
    Writer(out, rulesets, previous, next).writeDocument(header, trailer);
    next.text = out.take();
}

// The blocks next recorded, as CSSFile tells them.
template<typename Block>
std::vector<Block> blocksOf(const WrittenRules &next)
{
    std::vector<Block> blocks;
    blocks.reserve(size_t(next.blocks.size()));
    for (const WrittenRules::Block &block : std::as_const(next.blocks))
        blocks.push_back({block.offset, block.length, block.index, block.count, block.level, block.takeChildren});
    return blocks;
}

} // namespace

CSSFile::BlockwiseText CSSFile::generateBlockwise() const
{
    // Main thread only. What the last generation of the two files generated
    // last wrote (so that edits that go back and forth between two files
    // keep copying): the text of the rules unchanged since is copied from
    // it. The file is told by its address, only to choose the slot: a slot
    // of another file copies nothing, as no rule belongs to two files.
    struct Slot
    {
        const CSSFile *file = nullptr;
        WrittenRules last;
    };
    static std::array<Slot, 2> slots;
    if (slots[0].file != this)
        std::swap(slots[0], slots[1]); // the file's own slot, or the older one
    Slot &slot = slots[0];
    if (slot.file != this)
        slot.last.clear();
    slot.file = this;
    WrittenRules next;
    writeRecorded(m_rulesets, m_headerComments, m_trailerComments, m_originalContent.size(), slot.last, next);
    BlockwiseText result{next.text, blocksOf<WrittenBlock>(next)};
    slot.last = std::move(next);
    return result;
}

CSSFile::BlockwiseText CSSFile::generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header,
                                                  const QStringList &trailer, qsizetype sizeHint)
{
    const WrittenRules none;
    WrittenRules next;
    writeRecorded(rulesets, header, trailer, sizeHint, none, next);
    return BlockwiseText{next.text, blocksOf<WrittenBlock>(next)};
}

std::optional<QString> CSSFile::generateBlock(const WrittenBlock &block) const
{
    TextBuffer out(QString(), 256);
    const qsizetype next = Writer(out, m_rulesets).writeBlockAlone(block.firstRuleset, block.level, block.takeChildren);
    if (next != block.firstRuleset + block.rulesetCount)
        return std::nullopt;
    return out.take();
}

QString CSSFile::nestedForm(QStringView childSelector, QStringView parent)
{
    return CSSNesting::nestedForm(childSelector, parent);
}

} // namespace velorin::model
