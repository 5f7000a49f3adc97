#include "CSSParser.h"

#include "AsciiUnits.h"
#include "CSSNesting.h"
#include "CSSTokenizer.h"
#include "DeclarationBlock.h"
#include "KeptText.h"
#include "SharedTexts.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace velorin::model::CSSParser {

using platform::isSpaceOrLineBreak;
using platform::trimmedSpacesAndLineBreaks;

namespace {

// Where the rulesets of one parse stand in its text, filled only when a
// caller asked for it (parseFullWithSources()).
using SourceRecorder = QHash<const CSSRuleset *, CSSRulesetSource>;

// The range of text with whitespace trimmed from both ends, as offsets into
// whole.
std::pair<qsizetype, qsizetype> trimmedRange(QStringView whole, qsizetype from, qsizetype end)
{
    const QStringView trimmed = trimmedSpacesAndLineBreaks(whole.sliced(from, end - from));
    if (trimmed.isEmpty())
        return {end, end};
    const qsizetype start = trimmed.data() - whole.data();
    return {start, start + trimmed.size()};
}

// trimmedSpacesAndLineBreaks(), with what most texts need answered here:
// the ASCII characters of the set are taken off at once, and only a text
// that then begins or ends outside ASCII is handed on.
// The ASCII characters trimmedSpacesAndLineBreaks() takes off: a space, a
// tab, a line break, a form feed or a vertical tab.
bool isAsciiTrimmed(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QStringView quickTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiTrimmed(text[begin].unicode()))
        ++begin;
    while (end > begin && isAsciiTrimmed(text[end - 1].unicode()))
        --end;
    const QStringView rest = text.sliced(begin, end - begin);
    if (rest.isEmpty() || (rest.front().unicode() < 0x80 && rest.back().unicode() < 0x80))
        return rest;
    return trimmedSpacesAndLineBreaks(rest);
}

// Whether text leaves a comment, string, url, escape, parenthesis or
// bracket open at its end. Most text holds none of the characters that can.
bool leavesOpen(QStringView text)
{
    if (CSSTokenizer::nextCandidate(text, 0, CSSTokenizer::Spaces::Plain) >= text.size())
        return false;
    CSSTokenizer tokenizer(text);
    CSSBodyScanner scanner;
    CSSToken last;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        scanner.feed(token.kind, CSSBodyScanner::NestedRules::AsText);
        if (!token.terminated)
            return true;
        last = token;
    }
    return scanner.openGroups() > 0 || scanner.openBraces() > 0
        || (last.kind == CSSTokenKind::Other && endsWithUnpairedBackslash(tokenizer.textOf(last)));
}

bool isBlank(QStringView text)
{
    for (QChar ch : text) {
        if (!isSpaceOrLineBreak(ch))
            return false;
    }
    return true;
}

QStringView rightTrimmed(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isSpaceOrLineBreak(text[end - 1]))
        --end;
    return text.first(end);
}

// text without the spaces (not line breaks) at its end; at its start.
QStringView withoutTrailingSpaces(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && platform::isSpace(text[end - 1]))
        --end;
    return text.first(end);
}

QStringView withoutLeadingSpaces(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && platform::isSpace(text[start]))
        ++start;
    return text.sliced(start);
}

// The part of a text one reading starts at: its first character, the UTF-8
// offset there, and where the part ends (the reading may go on past it).
struct TextPart
{
    qsizetype from;
    qsizetype utf8From;
    qsizetype end;
};

// Offsets of the UTF-16 text being read in its UTF-8 form, from a place on
// where the offset is known (the start of the text, or of a piece of it).
// A text all ASCII needs no counting at all. In one with few other
// characters (a stylesheet with an arrow in a comment) their places in the
// part read are found once, and an offset is its position plus the extra
// bytes of those before it. Otherwise, and after that part, a cursor moves
// on from the last place asked for, as declarations are met in text order,
// and counts each character once.
class Utf8Offsets
{
public:
    // ascii: whether all of text is. Places before from are never asked
    // for; the part up to partEnd is the one most read.
    // wide: the places of the units outside ASCII in the whole text, when
    // the part is all of it and they were noted on the way.
    Utf8Offsets(QStringView text, bool ascii, TextPart part, WideUnitPlaces *wide = nullptr)
        : m_text(text)
        , m_ascii(ascii)
        , m_from(part.from)
        , m_utf8From(part.utf8From)
        , m_partEnd(part.end)
        , m_position(part.from)
        , m_offset(part.utf8From)
    {
        if (!m_ascii) {
            if (wide && wide->complete && part.from == 0 && part.end == text.size()) {
                Q_ASSERT(wide->most == mostWideUnits(text.size()));
                m_wide = std::move(wide->places);
                m_sparse = true;
            } else {
                m_sparse = findWideUnits();
            }
            if (m_sparse)
                noteSpan();
        }
    }

    // The most units outside ASCII that a part of this many units is read
    // with a list of: more than one in sixteen, and the list would cost more
    // than the counting.
    static qsizetype mostWideUnits(qsizetype units) { return units / 16 + 64; }

    qsizetype at(qsizetype position)
    {
        Q_ASSERT(position >= m_from);
        if (m_ascii)
            return position;
        if (position > m_low && position <= m_high)
            return position + m_shift;
        return counted(position);
    }

private:
    qsizetype counted(qsizetype position)
    {
        const char16_t *units = m_text.utf16();
        if (m_sparse) {
            if (position <= m_partEnd) {
                const auto count = qsizetype(m_wide.size());
                for (; m_next < count && m_wide[m_next] < position; ++m_next)
                    m_extra += unitSize(units[m_wide[m_next]]) - 1;
                for (; m_next > 0 && m_wide[m_next - 1] >= position; --m_next)
                    m_extra -= unitSize(units[m_wide[m_next - 1]]) - 1;
                noteSpan();
                return m_utf8From + (position - m_from) + m_extra;
            }
            if (m_position < m_partEnd) {
                // Past the part: the cursor goes on from its end.
                qsizetype extra = 0;
                for (const quint32 wide : m_wide)
                    extra += unitSize(units[wide]) - 1;
                m_position = m_partEnd;
                m_offset = m_utf8From + (m_partEnd - m_from) + extra;
            }
        }
        while (m_position < position) {
#if defined(__SSE2__)
            // Runs of ASCII, most of any stylesheet, eight units at a time.
            while (m_position + 8 <= position && asciiUnits(units + m_position)) {
                m_position += 8;
                m_offset += 8;
            }
            if (m_position == position)
                break;
#endif
            m_offset += unitSize(units[m_position]);
            ++m_position;
        }
        for (; m_position > position; --m_position)
            m_offset -= unitSize(units[m_position - 1]);
        return m_offset;
    }

    // The positions between the unit outside ASCII before the cursor of the
    // sparse list and the one at it (or the part's end), which share its
    // extra bytes: at() answers them without counting.
    void noteSpan()
    {
        m_low = m_next > 0 ? qsizetype(m_wide[m_next - 1]) : m_from - 1;
        m_high = m_next < qsizetype(m_wide.size()) ? qMin(qsizetype(m_wide[m_next]), m_partEnd) : m_partEnd;
        m_shift = m_utf8From - m_from + m_extra;
    }

    // A surrogate pair takes four bytes: two for each half.
    static qsizetype unitSize(char16_t unit)
    {
        return unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
    }

    // Collects the places of the units outside ASCII in the part, unless
    // they are more than mostWideUnits().
    bool findWideUnits()
    {
        const char16_t *units = m_text.utf16();
        const qsizetype size = m_partEnd;
        const qsizetype most = mostWideUnits(size - m_from);
        qsizetype i = m_from;
        while (i < size) {
#if defined(__SSE2__)
            // 32 units at once: any unit outside ASCII shows in the four
            // blocks or-ed together.
            const auto load = [units](qsizetype at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
            };
            if (i + 32 <= size
                && asciiUnits(
                    _mm_or_si128(_mm_or_si128(load(i), load(i + 8)), _mm_or_si128(load(i + 16), load(i + 24))))) {
                i += 32;
                continue;
            }
            if (i + 8 <= size && asciiUnits(units + i)) {
                i += 8;
                continue;
            }
#endif
            if (units[i] >= 0x80) {
                if (qsizetype(m_wide.size()) == most) {
                    m_wide = {};
                    return false;
                }
                m_wide.push_back(quint32(i));
            }
            ++i;
        }
        return true;
    }

    // Sparse: positions above m_low up to m_high are m_shift bytes away in
    // UTF-8.
    qsizetype m_low = std::numeric_limits<qsizetype>::max();
    qsizetype m_high = std::numeric_limits<qsizetype>::min();
    qsizetype m_shift = 0;
    QStringView m_text;
    bool m_ascii;
    bool m_sparse = false;
    qsizetype m_from;
    qsizetype m_utf8From;
    qsizetype m_partEnd;
    // Sparse: the places of the units outside ASCII in the part, the first
    // of them at or after the last position asked for, and the extra bytes
    // before it.
    std::vector<quint32> m_wide;
    qsizetype m_next = 0;
    qsizetype m_extra = 0;
    // Otherwise, and past the part: the cursor.
    qsizetype m_position;
    qsizetype m_offset;
};

struct DeclarationBlockDeleter
{
    void operator()(DeclarationBlock *block) const { DeclarationBlock::destroy(block); }
};
using DeclarationBlockPtr = std::unique_ptr<DeclarationBlock, DeclarationBlockDeleter>;

// A "name: value" declaration, while every one before it in its body was
// too: its place in the UTF-8 source, its texts and where its comments are
// among those of its scratch list.
struct PlainDeclaration
{
    QStringView name;
    QStringView value;
    quint32 firstComment;
    quint32 commentCount;
};

// Comments waiting for the next declaration or rule, as they stand in the
// text being read.
using PendingComments = QList<QStringView>;

// The texts of comments, views of the text being read, as strings.
Q_NEVER_INLINE QStringList textsOfSome(const PendingComments &comments)
{
    QStringList texts;
    texts.reserve(comments.size());
    for (QStringView comment : comments)
        texts.append(comment.toString());
    return texts;
}

// Asked at the end of every rule, which nearly always has none.
Q_ALWAYS_INLINE QStringList textsOf(const PendingComments &comments)
{
    return comments.isEmpty() ? QStringList() : textsOfSome(comments);
}

// The text of comment, a view of the text being read; nothing for a null view.
std::optional<QString> commentOrNone(QStringView comment)
{
    return comment.isNull() ? std::nullopt : std::optional<QString>(comment.toString());
}

// How many rules a text may hold, to size their room once: a rule has an
// opening brace of its own (nesting and kept blocks make the count an
// estimate either way), and takes a few characters at the least, which keeps
// a text of braces alone from reserving much.
qsizetype expectedRulesets(QStringView text)
{
    return std::min(countUnit(text, u'{'), text.size() / 4);
}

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

// How the bodies of rules are read: their runs of declarations in one pass
// over their text (see BodyParser::readPlainRun()), or token by token, which
// the other must match.
enum class Bodies { PlainInOnePass, TokenByToken };

// Reads the body of one rule (the text between its braces), token by token as
// the document level meets them, into declarations, footer comments and the
// rules nested in it, flattened in document order. Nested blocks are followed
// with an explicit stack, so nesting depth costs no call depth, and the text
// is read once.
//
// Order within a body is kept where it can matter: declarations that follow
// a nested rule holding declarations go, as the run they form, into a rule of
// the body's own selector placed after that nested rule (written "& { … }"),
// so a later declaration still comes later in the cascade.
class BodyParser
{
public:
    // text is the whole stylesheet; tokens arrive with offsets into it from
    // the document's tokenizer, which this parser also moves on when it reads
    // a trailing comment ahead.
    // source: the text as UTF-8, into which declarations are read as places;
    // null to read every declaration into values.
    // store: where the rules go; null to make each one on its own.
    // part: where in text the reading starts.
    // depth: the document's count of open braces, which the braces of
    // nested rules read in one pass move.
    // wide: as for Utf8Offsets.
    BodyParser(QStringView text, CSSTokenizer &tokenizer, SourceRecorder *sources, SourceText *source,
               std::shared_ptr<RulesetStore> store, TextPart part, Bodies bodies, int &depth, WideUnitPlaces *wide)
        : m_bodies(bodies)
        , m_depth(depth)
        , m_text(text)
        , m_tokenizer(tokenizer)
        , m_sources(sources)
        , m_source(source)
        , m_utf8(text, !source || source->bytes().size() == text.size(), part, wide)
        , m_store(std::move(store))
    {
    }

    // A new rule of this reading.
    template<typename... Args>
    CSSRulesetPtr makeRule(Args &&...args)
    {
        if (!m_store)
            return std::make_shared<CSSRuleset>(std::forward<Args>(args)...);
        return CSSRulesetPtr(m_store, m_store->make(std::forward<Args>(args)...));
    }

    struct Result
    {
        DeclarationBlockPtr block;      // the declarations, when they are all plain
        QList<CSSProperty> properties;  // otherwise
        QStringList footer;             // unless the block keeps it
        bool blockKeepsLeading = false; // the comments given to placeLeadingComments()
        CSSRulesetList nested;
        QList<qsizetype> declarationStarts; // recorded only with sources
        QString selector;                   // the rule's, when a nested rule made it a string
    };

    // Before begin(): the comments before the rule, views of the text, which
    // the block of its read declarations keeps as places when it is made.
    // Asked before the places of the rule's selector, in text order.
    void placeLeadingComments(const PendingComments &comments)
    {
        m_ruleComments.clear();
        if (!m_source)
            return;
        // Those taken out of a prelude are strings of their own; a view of
        // another string is compared by address, which std::less orders.
        const char16_t *first = m_text.utf16();
        const char16_t *last = first + m_text.size();
        const std::less_equal<const char16_t *> before;
        const bool allRead = std::all_of(comments.begin(), comments.end(), [&](QStringView comment) {
            return before(first, comment.utf16()) && before(comment.utf16() + comment.size(), last);
        });
        if (!allRead)
            return;
        for (QStringView comment : comments)
            m_ruleComments.push_back(commentPlace(comment, DeclarationBlock::RuleLeadingIndex, false));
    }

    // selector: the rule's, as a string, or else as the view read, which
    // must stay valid while the body is read; so must media, the rule's
    // condition, which is not copied for each rule of an @media block.
    void begin(const QString &selector, QStringView read, const std::optional<QString> *media)
    {
        m_tokenizer.clearEscapeSeen(); // of the selector
        m_frames.clear();
        m_nested.clear();
        m_keptRuleDepth = 0;
        m_outerMedia = media;
        m_frames.emplace_back(selector, std::nullopt, QStringList(), nullptr, scratchFor(0));
        if (selector.isEmpty())
            m_frames.back().readSelector = read;
    }

    void read(const CSSToken &token);

    // Reads on from from, a place in the innermost body open where a
    // declaration may begin (its start, or just past a nested rule), in one
    // pass over the text rather than token by token, as far as it holds
    // declarations alone: no escape outside strings, every string, url and
    // comment closed, parentheses paired between semicolons. The
    // declarations and comments are those its tokens give.
    struct PlainRun
    {
        // The body's closing brace, when the run reached it; its last
        // declaration is begun, and ends with the body. Otherwise -1.
        qsizetype close;
        // Where the tokens take over: past the last declaration read and
        // the comment after it, or from itself when none was.
        qsizetype resume;
        // The brace of a nested rule whose selector runs from resume, when
        // the run stopped there; otherwise -1.
        qsizetype nestedBrace = -1;
    };
    Q_ALWAYS_INLINE PlainRun readPlainRun(qsizetype from);

    // Where a declaration may begin in the tokens read (a body opened, a
    // nested rule closed), what follows is read in one pass while it can
    // be: declarations, the opening and closing of nested rules, up to the
    // brace that ends the rule, which is left to the tokens, or to what
    // needs them.
    void continueInOnePass();
    // The same after run, which did not reach the brace that closes the
    // rule, or reached a nested rule's: returns the brace that closes the
    // rule when that was reached, its last declaration begun; else -1, and
    // the tokens take over where the tokenizer was left.
    qsizetype goOnInOnePass(PlainRun run);

    // media as a condition shared with the rules before that had the same;
    // valid until the next call.
    const SharedMediaCondition &sharedMedia(const std::optional<QString> &media)
    {
        if (!media)
            return m_noMedia;
        if (!m_lastMedia || *m_lastMedia->text != *media)
            m_lastMedia = SharedMediaCondition(new MediaCondition(*media));
        return m_lastMedia;
    }

    // The UTF-8 source declarations are read as places in; null when they
    // are read into values.
    SourceText *source() const { return m_source; }
    bool readsPlaces() const { return m_source != nullptr; }
    // The UTF-8 offset of position; positions asked for move forward, as
    // those of the declarations do, or the count runs back.
    qsizetype utf8At(qsizetype position) { return m_utf8.at(position); }

    // Ends the body at end (the offset of its closing brace, or of the end
    // of the text); whatever is still open inside it closes there. Sets
    // every field of result, which the caller keeps from rule to rule: a
    // new one, cleared as a whole, would cost more than the rest of a small
    // rule's ending.
    void finish(qsizetype end, Result &result)
    {
        if (inKeptRule()) {
            addKeptText(m_frames.back(), m_keptRuleStart, end);
            m_keptRuleDepth = 0;
        }
        while (m_frames.size() > 1)
            closeFrame(end);
        Frame &top = m_frames.back();
        flushDeclaration(top, end, QStringView());
        endLaterDeclarations(top, end);
        result.block = nullptr;
        result.properties = {};
        result.blockKeepsLeading = false;
        if (top.plainOnly && !top.scratch->plain.empty()) {
            // The block keeps the comments around the rule's declarations.
            result.blockKeepsLeading = !m_ruleComments.empty();
            for (QStringView comment : std::as_const(top.pending))
                m_ruleComments.push_back(commentPlace(comment, DeclarationBlock::RuleFooterIndex, false));
            top.pending.clear();
            result.block = takeBlock(*top.scratch, m_ruleComments);
        } else if (!top.plainOnly) {
            result.properties = takeProperties(top.scratch->properties);
        }
        m_ruleComments.clear();
        result.footer = textsOf(top.pending);
        result.nested = std::move(m_nested);
        result.declarationStarts = std::move(top.declarationStarts);
        result.selector = std::move(top.selector);
        m_frames.clear();
        m_nested.clear();
    }

private:
    struct Scratch
    {
        // Empties the lists for the next body.
        void clear()
        {
            properties.clear();
            plain.clear();
            entries.clear();
            comments.clear();
            ascii = true;
            closes = true;
        }

        std::vector<PlainDeclaration> plain;
        std::vector<DeclarationBlock::Entry> entries;    // of plain, where they stand in the source
        std::vector<DeclarationBlock::Comment> comments; // of plain, in order
        bool ascii = true;  // every one of plain, from its name's first character to its value's last
        bool closes = true; // every one of plain (see DeclarationBlock::closesEverything())
        std::vector<CSSProperty> properties;
    };

    struct Frame
    {
        Frame(QString selector, std::optional<QString> media, QStringList enclosing, CSSRulesetPtr ruleset,
              Scratch &scratch)
            : selector(std::move(selector))
            , media(std::move(media))
            , enclosing(std::move(enclosing))
            , ruleset(std::move(ruleset))
            , scratch(&scratch)
        {
        }

        // The full selector of the rule this body belongs to; for the outer
        // body, while nothing has asked for it as a string, it may be only
        // the view readSelector (see selectorOf()).
        QString selector;
        QStringView readSelector;
        std::optional<QString> media;    // of a nested body (see mediaOf())
        QStringList enclosing;           // at-rule blocks within rules around this body
        CSSRulesetPtr ruleset;           // the nested rule being read; null for the outer body
        qsizetype declarationStart = -1; // first character of the current declaration
        // The current declaration holds other characters, parentheses and
        // closed strings, comments and urls only, as far as its tokens show
        // (escapes are the tokenizer's to see).
        bool declarationCloses = true;
        CSSBodyScanner scanner;
        PendingComments pending;
        Scratch *scratch; // not owned: the lists of this depth
        // Every declaration of the body so far went into scratch->plain; once
        // one does not, all of them are values in scratch->properties.
        bool plainOnly = true;
        bool holdsDeclarations = false;     // this body, or one nested in it, has one
        bool afterNestedRule = false;       // a nested rule holding declarations has closed
        CSSRulesetPtr laterDeclarations;    // where declarations after that rule go, until the next rule
        QList<qsizetype> declarationStarts; // of properties; recorded only with sources
        // The selector as the rules nested in it read it: once for all of them.
        std::optional<CSSNesting::ParentSelector> asParent;
    };

    // Begins the declaration (or nested rule's selector) of frame that
    // stands in [start, end) at its first token that is neither whitespace,
    // a comment (which waits for it) nor blank, as the tokens would.
    void beginDeclaration(Frame &frame, qsizetype start, qsizetype end);

    // The rule of later declarations ends where the next nested rule begins
    // or the body ends.
    void endLaterDeclarations(Frame &frame, qsizetype end)
    {
        if (m_sources && frame.laterDeclarations)
            (*m_sources)[frame.laterDeclarations.get()].bodyEnd = end;
    }

    QString shared(QStringView text) { return m_sharedTexts.get(text); }

    // Declarations are gathered in lists kept for each nesting depth and
    // copied out once a body ends, so a rule's list is allocated once and
    // at its size.
    Scratch &scratchFor(size_t depth)
    {
        while (m_scratch.size() <= depth)
            [[unlikely]] m_scratch.push_back(std::make_unique<Scratch>());
        Scratch &scratch = *m_scratch[depth];
        scratch.clear();
        return scratch;
    }

    // ruleComments: comments of the rule around the declarations, placed
    // after theirs.
    DeclarationBlockPtr takeBlock(Scratch &scratch, std::span<const DeclarationBlock::Comment> ruleComments = {})
    {
        if (scratch.plain.empty())
            return nullptr;
        scratch.comments.insert(scratch.comments.end(), ruleComments.begin(), ruleComments.end());
        DeclarationBlockPtr block(
            DeclarationBlock::create(m_source, scratch.entries, scratch.ascii, scratch.closes, scratch.comments));
        scratch.clear();
        return block;
    }

    // The declarations of frame held so far as places become values, in
    // their order, before one that cannot be a place joins them.
    void makeValues(Frame &frame)
    {
        if (!frame.plainOnly)
            return;
        frame.plainOnly = false;
        const std::span<const DeclarationBlock::Comment> comments = frame.scratch->comments;
        for (const PlainDeclaration &declaration : frame.scratch->plain) {
            CSSProperty &property =
                frame.scratch->properties.emplace_back(shared(declaration.name), shared(declaration.value));
            DeclarationBlock::setComments(
                property, comments.subspan(declaration.firstComment, declaration.commentCount), m_source->bytes());
        }
        frame.scratch->plain.clear();
        frame.scratch->entries.clear();
        frame.scratch->comments.clear();
    }

    // Ends frame's own declarations: into its ruleset.
    void storeDeclarations(Frame &frame, CSSRuleset &ruleset)
    {
        if (frame.plainOnly) {
            if (DeclarationBlockPtr block = takeBlock(*frame.scratch))
                ruleset.setReadDeclarations(block.release());
            else
                ruleset.setProperties({});
        } else {
            ruleset.setProperties(takeProperties(frame.scratch->properties));
        }
    }

    static QList<CSSProperty> takeProperties(std::vector<CSSProperty> &scratch)
    {
        QList<CSSProperty> properties;
        properties.reserve(qsizetype(scratch.size()));
        for (CSSProperty &property : scratch)
            properties.append(std::move(property));
        scratch.clear();
        return properties;
    }

    void endDeclaration(Frame &frame, const CSSToken &semicolon)
    {
        // A comment after the semicolon on the same line belongs to it.
        qsizetype j = semicolon.end();
        while (j < m_text.size() && (m_text[j] == u' ' || m_text[j] == u'\t'))
            ++j;
        QStringView trailing;
        if (j + 1 < m_text.size() && m_text[j] == u'/' && m_text[j + 1] == u'*') {
            m_tokenizer.setPosition(j);
            trailing = m_tokenizer.textOf(m_tokenizer.next());
        }
        flushDeclaration(frame, semicolon.offset, trailing);
    }

    // trailing: the comment after the semicolon, or a null view.
    void flushDeclaration(Frame &frame, qsizetype end, QStringView trailing)
    {
        // Written back, the declaration needs no look for what it leaves open
        // or what would end it early: no brace, semicolon or escape, every
        // string, comment and url closed, and its parentheses closed.
        const bool closes = frame.declarationCloses && !m_tokenizer.escapeSeen() && frame.scanner.openGroups() == 0;
        m_tokenizer.clearEscapeSeen();
        // Where no declaration is kept (an empty statement, ";;"), the
        // comment after its semicolon waits for what follows, as one on a
        // line of its own does, rather than going with it.
        const auto keepTrailing = [&] {
            if (!trailing.isNull())
                frame.pending.append(trailing);
        };
        if (frame.declarationStart < 0) {
            keepTrailing();
            return;
        }
        const QStringView text = quickTrimmed(m_text.sliced(frame.declarationStart, end - frame.declarationStart));
        frame.declarationStart = -1;
        if (text.isEmpty()) {
            keepTrailing();
            return;
        }
        const qsizetype colon = indexOfUnit(text, u':');
        // The text is trimmed of line breaks and spaces both: of the name only
        // its end, of the value only its start may still hold spaces.
        const QStringView name = colon < 0 ? QStringView() : withoutTrailingSpaces(text.first(colon));
        const QStringView value = colon < 0 ? QStringView() : withoutLeadingSpaces(text.sliced(colon + 1));
        // A custom property may be empty ("--x: ;"); any other needs a value.
        // A colon inside a string, comment or parentheses that the name
        // leaves open splits nothing: written back with its closers, the
        // text would read as another declaration.
        if (colon < 0 || name.isEmpty() || (value.isEmpty() && !name.startsWith(u"--")) || leavesOpen(name)) {
            // Not a declaration ("@apply px-4;", a lone identifier, ": x",
            // "color:"): kept as written, in its place.
            CSSProperty kept(QString(), text.toString());
            kept.trailingComment = commentOrNone(trailing);
            addProperty(frame, std::move(kept), text.data() - m_text.data());
            return;
        }
        const qsizetype start = text.data() - m_text.data();
        if (m_source && frame.plainOnly && goesToOwnList(frame)) {
            // In text order, as the UTF-8 offsets are counted.
            const auto firstComment = quint32(frame.scratch->comments.size());
            for (QStringView comment : std::as_const(frame.pending))
                addCommentPlace(*frame.scratch, comment, false);
            const qsizetype nameStart = m_utf8.at(name.data() - m_text.data());
            const qsizetype nameEnd = m_utf8.at(name.data() + name.size() - m_text.data());
            const qsizetype valueStart = m_utf8.at(value.data() - m_text.data());
            const qsizetype valueEnd = m_utf8.at(value.data() + value.size() - m_text.data());
            if (DeclarationBlock::Entry::fits(nameStart, nameEnd, valueStart, valueEnd)) {
                frame.pending.clear();
                if (!trailing.isNull())
                    addCommentPlace(*frame.scratch, trailing, true);
                // Its fields are written in place: a copy of the whole made
                // on the stack would read it back before the stores are done.
                Scratch &scratch = *frame.scratch;
                const auto index = quint32(scratch.plain.size());
                for (quint32 k = firstComment; k < scratch.comments.size(); ++k)
                    scratch.comments[k].index = index;
                PlainDeclaration &declaration = scratch.plain.emplace_back();
                declaration.name = name;
                declaration.value = value;
                declaration.firstComment = firstComment;
                declaration.commentCount = quint32(scratch.comments.size()) - firstComment;
                scratch.entries.push_back(DeclarationBlock::Entry::of(nameStart, nameEnd, valueStart, valueEnd));
                // Every character outside ASCII takes more bytes in UTF-8
                // than units in UTF-16.
                scratch.ascii = scratch.ascii && valueEnd - nameStart == value.data() + value.size() - name.data();
                scratch.closes = scratch.closes && closes;
                frame.holdsDeclarations = true;
                if (m_sources)
                    frame.declarationStarts.append(start);
                return;
            }
            // Held as a value, with the comments before it.
            frame.scratch->comments.resize(firstComment);
        }
        CSSProperty property(shared(name), shared(value));
        property.trailingComment = commentOrNone(trailing);
        addProperty(frame, std::move(property), start);
    }

    // Where comment, a view of the text, stands in the UTF-8 source; the
    // index of its declaration is set when the block is made.
    void addCommentPlace(Scratch &scratch, QStringView comment, bool trailing)
    {
        scratch.comments.push_back(commentPlace(comment, 0, trailing));
    }

    DeclarationBlock::Comment commentPlace(QStringView comment, quint32 index, bool trailing)
    {
        const qsizetype start = m_utf8.at(comment.data() - m_text.data());
        const qsizetype end = m_utf8.at(comment.data() + comment.size() - m_text.data());
        DeclarationBlock::Comment place{};
        place.index = index;
        place.start = quint32(start);
        place.size = quint32(end - start);
        place.trailing = trailing;
        place.ascii = end - start == comment.size();
        return place;
    }

    // Whether a declaration read now belongs to the frame's own rule, rather
    // than to the rule of declarations after a nested one.
    static bool goesToOwnList(const Frame &frame) { return !frame.afterNestedRule || !hasSelector(frame); }

    static bool hasSelector(const Frame &frame) { return !frame.selector.isEmpty() || !frame.readSelector.isEmpty(); }

    // The condition frame's rule holds under: the one begin() was given for
    // the outer body.
    const std::optional<QString> &mediaOf(const Frame &frame) const
    {
        return &frame == &m_frames.front() ? *m_outerMedia : frame.media;
    }

    // A rule's selector is made a string only for the rules nested in it.
    static const QString &selectorOf(Frame &frame)
    {
        if (frame.selector.isEmpty() && !frame.readSelector.isEmpty())
            frame.selector = frame.readSelector.toString();
        return frame.selector;
    }

    // A rule kept as written, from its first character up to end (its
    // closing brace included, or the end of the text).
    void addKeptText(Frame &frame, qsizetype from, qsizetype end)
    {
        QStringView text = rightTrimmed(m_text.sliced(from, end - from));
        // A backslash at the end keeps the character it escapes.
        if (endsWithUnpairedBackslash(text) && from + text.size() < end)
            text = m_text.sliced(from, text.size() + 1);
        addProperty(frame, CSSProperty(QString(), text.toString()), from);
    }

    // start: the declaration's first character in the text.
    void addProperty(Frame &frame, CSSProperty &&property, qsizetype start)
    {
        property.leadingComments = textsOf(frame.pending);
        frame.pending.clear();
        frame.holdsDeclarations = true;
        if (goesToOwnList(frame)) {
            makeValues(frame);
            frame.scratch->properties.push_back(std::move(property));
            if (m_sources)
                frame.declarationStarts.append(start);
            return;
        }
        if (!frame.laterDeclarations) {
            CSSRulesetPtr ruleset = makeRule(selectorOf(frame), QList<CSSProperty>());
            ruleset->setNestedParent(frame.selector);
            ruleset->setMediaQuery(sharedMedia(mediaOf(frame)));
            ruleset->setEnclosingAtRules(frame.enclosing);
            m_nested.append(ruleset);
            if (m_sources) {
                CSSRulesetSource &source = (*m_sources)[ruleset.get()];
                source.selectorStart = source.selectorEnd = source.bodyStart = source.bodyEnd = start;
            }
            frame.laterDeclarations = std::move(ruleset);
        }
        frame.laterDeclarations->modifyProperties(
            [&](QList<CSSProperty> &properties) { properties.append(std::move(property)); });
        if (m_sources)
            (*m_sources)[frame.laterDeclarations.get()].declarationStarts.append(start);
    }

    void openFrame(const CSSToken &brace)
    {
        m_tokenizer.clearEscapeSeen(); // of the selector
        Frame &parent = m_frames.back();
        const QString &parentSelector = selectorOf(parent);
        const qsizetype start = parent.declarationStart >= 0 ? parent.declarationStart : brace.offset;
        QStringList selectorComments;
        QString selectorText;
        if (parent.declarationStart >= 0) {
            selectorText = CSSNesting::normalizeWhitespace(
                m_text.sliced(parent.declarationStart, brace.offset - parent.declarationStart),
                CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Keep, &selectorComments);
        }
        parent.declarationStart = -1;
        endLaterDeclarations(parent, start);
        parent.laterDeclarations.reset();

        // Inside a block without a selector, which is kept as written as a
        // whole, a rule and everything nested in it are only counted: a text
        // of braces alone costs no rule for each.
        if (!hasSelector(m_frames.front())) {
            keepRule(start);
            return;
        }

        std::optional<QString> selector;
        const std::optional<QString> &parentMedia = mediaOf(parent);
        std::optional<QString> media = parentMedia;
        QStringList enclosing = parent.enclosing;
        std::optional<CSSNesting::NestedAtRule> atRule;
        QStringView nestedForm; // how the writer nests the rule: the text read, or its end
        if (!parentSelector.isEmpty())
            atRule = CSSNesting::nestedAtRule(selectorText, parentMedia);
        if (atRule) {
            // "@media (…) { … }" or "@supports (…) { … }" inside a rule
            // applies the rule's own selector under that condition.
            if (headerIsWritersOwn(selectorText, *atRule, parentMedia))
                nestedForm = selectorText;
            selector = parentSelector;
            media = std::move(atRule->media);
            if (atRule->enclosing)
                enclosing.append(std::move(*atRule->enclosing));
        } else {
            if (!parent.asParent)
                parent.asParent.emplace(parentSelector);
            selector = CSSNesting::boundedDesugar(selectorText, *parent.asParent, &nestedForm);
        }
        if (!selector) {
            // A resolved selector longer than nesting is followed for: the
            // rule and everything nested in it stay in the body as written,
            // which bounds time and memory on hostile input ("& &" doubles
            // the selector at each level), and keeps its meaning.
            keepRule(start);
            return;
        }

        CSSRulesetPtr ruleset = makeRule(*selector, QList<CSSProperty>());
        QStringList leading = textsOf(parent.pending);
        parent.pending.clear();
        leading.append(selectorComments);
        ruleset->setLeadingComments(std::move(leading));
        if (!parentSelector.isEmpty())
            ruleset->setNestedParent(parentSelector);
        if (nestedForm.size() == selectorText.size())
            ruleset->setReadNestedForm(std::move(selectorText));
        else if (!nestedForm.isNull())
            ruleset->setReadNestedForm(nestedForm.toString());
        ruleset->setMediaQuery(sharedMedia(media));
        ruleset->setEnclosingAtRules(enclosing);
        m_nested.append(ruleset);
        if (m_sources) {
            CSSRulesetSource &source = (*m_sources)[ruleset.get()];
            std::tie(source.selectorStart, source.selectorEnd) = trimmedRange(m_text, start, brace.offset);
            source.bodyStart = brace.end();
        }
        m_frames.emplace_back(std::move(*selector), std::move(media), std::move(enclosing), std::move(ruleset),
                              scratchFor(m_frames.size()));
    }

    // The brace token opens a nested rule.
    Q_NEVER_INLINE void openNestedRule(const CSSToken &brace)
    {
        openFrame(brace);
        if (!inKeptRule())
            continueInOnePass();
    }

    // Whether the writer, nesting a rule read in a block of header inside
    // its parent (atRule, under the parent's media condition), writes that
    // header as it was read: a further condition under a parent with none,
    // or a group the parent's condition holds in.
    static bool headerIsWritersOwn(QStringView header, const CSSNesting::NestedAtRule &atRule,
                                   const std::optional<QString> &parentMedia)
    {
        if (atRule.enclosing)
            return *atRule.enclosing == header && atRule.media == parentMedia;
        constexpr QStringView media = u"@media ";
        return (!parentMedia || parentMedia->isEmpty()) && atRule.media && !atRule.media->isEmpty()
            && header.size() == media.size() + atRule.media->size() && header.startsWith(media)
            && header.sliced(media.size()) == *atRule.media;
    }

    // The brace at end closes the nested rule being read.
    Q_NEVER_INLINE void closeNestedRule(qsizetype end)
    {
        closeFrame(end);
        continueInOnePass();
    }

    void closeFrame(qsizetype end)
    {
        Frame &frame = m_frames.back();
        flushDeclaration(frame, end, QStringView());
        endLaterDeclarations(frame, end);
        if (m_sources) {
            CSSRulesetSource &source = (*m_sources)[frame.ruleset.get()];
            source.bodyEnd = end;
            source.declarationStarts = std::move(frame.declarationStarts);
        }
        storeDeclarations(frame, *frame.ruleset);
        frame.ruleset->setFooterComments(textsOf(frame.pending));
        const bool holdsDeclarations = frame.holdsDeclarations;
        m_frames.pop_back();
        if (holdsDeclarations) {
            m_frames.back().holdsDeclarations = true;
            m_frames.back().afterNestedRule = true;
        }
    }

    // A rule from start on is kept as written, up to the brace that closes
    // the one just opened.
    void keepRule(qsizetype start)
    {
        m_keptRuleStart = start;
        m_keptRuleDepth = 1;
        m_keptRule = CSSBodyScanner();
    }
    bool inKeptRule() const { return m_keptRuleDepth > 0; }

    // Inside a rule kept as written only its end is looked for, with the
    // body's rules for braces at every level. A block opens a nested one
    // only where nothing is open in it (see CSSBodyScanner), so the block
    // around goes on from a new scanner's state once that one closes: one
    // scanner and a count of blocks do for any depth.
    void readKeptRule(const CSSToken &token)
    {
        switch (m_keptRule.feed(token.kind)) {
        case CSSBodyScanner::Effect::OpenRule:
            ++m_keptRuleDepth;
            m_keptRule = CSSBodyScanner();
            return;
        case CSSBodyScanner::Effect::CloseBlock:
            m_keptRule = CSSBodyScanner();
            if (--m_keptRuleDepth == 0)
                addKeptText(m_frames.back(), m_keptRuleStart, token.end());
            return;
        case CSSBodyScanner::Effect::EndDeclaration:
        case CSSBodyScanner::Effect::Text:
            return;
        }
    }

    Bodies m_bodies;
    int &m_depth; // the document's
    QStringView m_text;
    CSSTokenizer &m_tokenizer;
    SourceRecorder *m_sources; // not owned; null unless positions are asked for
    CSSRulesetList m_nested;
    // Short texts seen in this stylesheet ("color", "0", "none"), so that
    // repeated names and values share one copy.
    SharedTexts m_sharedTexts;
    SourceText *m_source; // not owned; null when declarations are read into values
    Utf8Offsets m_utf8;
    std::shared_ptr<RulesetStore> m_store;           // null: each rule is made on its own
    std::vector<std::unique_ptr<Scratch>> m_scratch; // by depth; each stays where it is
    // Scratch of readPlainRun(): the semicolons that end its declarations,
    // and the groups open.
    std::vector<qsizetype> m_declarationEnds;
    std::string m_runGroups;
    std::vector<DeclarationBlock::Comment> m_ruleComments; // of the rule being read, from placeLeadingComments()
    SharedMediaCondition m_lastMedia;                      // of sharedMedia()
    const SharedMediaCondition m_noMedia;
    std::vector<Frame> m_frames;
    const std::optional<QString> *m_outerMedia = nullptr; // see begin()
    // While a rule is kept as written: the blocks open in it, and how the
    // innermost reads.
    int m_keptRuleDepth = 0;
    CSSBodyScanner m_keptRule;
    qsizetype m_keptRuleStart = -1;
};

void BodyParser::read(const CSSToken &token)
{
    if (token.kind == CSSTokenKind::Whitespace)
        return;
    if (inKeptRule()) {
        readKeptRule(token);
        return;
    }
    Frame &frame = m_frames.back();
    switch (frame.scanner.feed(token.kind)) {
    case CSSBodyScanner::Effect::EndDeclaration:
        endDeclaration(frame, token);
        return;
    case CSSBodyScanner::Effect::OpenRule:
        openNestedRule(token);
        return;
    case CSSBodyScanner::Effect::CloseBlock:
        if (m_frames.size() > 1) {
            closeNestedRule(token.offset);
            return;
        }
        break; // closes nothing in the outer body: text
    case CSSBodyScanner::Effect::Text:
        break;
    }
    if (frame.declarationStart < 0) {
        // Comments and blank text before a declaration are not part of it.
        if (token.kind == CSSTokenKind::Comment) {
            frame.pending.append(m_tokenizer.textOf(token));
            return;
        }
        if (token.kind == CSSTokenKind::Other && isBlank(m_tokenizer.textOf(token)))
            return;
        frame.declarationStart = token.offset;
        frame.declarationCloses = true;
    }
    // Closed strings, comments and urls read back as one token wherever
    // they stand, escapes inside them too; a brace or semicolon inside
    // parentheses does not.
    constexpr auto bit = [](CSSTokenKind kind) { return 1u << unsigned(kind); };
    constexpr unsigned plain = bit(CSSTokenKind::Other) | bit(CSSTokenKind::Whitespace) | bit(CSSTokenKind::OpenParen)
        | bit(CSSTokenKind::CloseParen) | bit(CSSTokenKind::OpenBracket) | bit(CSSTokenKind::CloseBracket);
    constexpr unsigned closed = bit(CSSTokenKind::String) | bit(CSSTokenKind::Comment) | bit(CSSTokenKind::Url);
    if (!(bit(token.kind) & plain) && !((bit(token.kind) & closed) && token.terminated))
        frame.declarationCloses = false;
    // Within a declaration only structure counts: words and spaces up to the
    // next character that may be structure are passed over at once.
    m_tokenizer.skipPlainText();
}

BodyParser::PlainRun BodyParser::readPlainRun(qsizetype from)
{
    const char16_t *chars = m_text.utf16();
    const qsizetype size = m_text.size();
    m_declarationEnds.clear();
    std::string &groups = m_runGroups; // the closer of each group open
    groups.clear();
    qsizetype close = -1;
    qsizetype nestedBrace = -1;
    // Up to the body's closing brace, a nested rule's brace, or what the
    // tokens must read: what breaks the rules above.
    for (qsizetype i = from;; ++i) {
        // Quotes, braces, semicolons, parentheses, slashes and backslashes.
        i = CSSTokenizer::nextCandidate(m_text, i, CSSTokenizer::Spaces::Plain);
        if (i >= size)
            break;
        const char16_t c = chars[i];
        if (c == u'"' || c == u'\'') {
            // A string cut off by a line break or the end is left to the
            // tokens.
            const CSSTokenizer::StringExtent string = CSSTokenizer::string(m_text, i);
            if (!string.terminated)
                break;
            i = string.end - 1;
        } else if (c == u'(') {
            // Only a name ending in "l" may be "url".
            std::optional<CSSTokenizer::UrlExtent> url;
            if ((chars[i - 1] | 0x20) == u'l')
                url = CSSTokenizer::url(m_text, i);
            if (url) {
                if (!url->terminated)
                    break;
                i = url->end - 1;
            } else {
                groups.push_back(')');
            }
        } else if (c == u'[') {
            groups.push_back(']');
        } else if (c == u')' || c == u']') {
            // One that closes nothing open, or another's group, is text
            // the tokens read.
            if (groups.empty() || groups.back() != char(c))
                break;
            groups.pop_back();
        } else if (c == u';') {
            if (!groups.empty())
                break;
            m_declarationEnds.push_back(i);
        } else if (c == u'}') {
            if (groups.empty())
                close = i;
            break;
        } else if (c == u'/') {
            if (i + 1 < size && chars[i + 1] == u'*') {
                // A comment, closed (one left open is left to the tokens).
                const qsizetype commentEnd = CSSTokenizer::commentClose(m_text, i + 2);
                if (commentEnd < 0)
                    break;
                i = commentEnd + 1;
            }
        } else if (c == u'{') {
            // A nested rule's, unless inside a group.
            if (groups.empty())
                nestedBrace = i;
            break;
        } else { // a backslash
            break;
        }
    }

    // The last declaration, ended by the brace, is flushed as the body
    // ends, and comments after it are the rule's.
    Frame &frame = m_frames.back();
    qsizetype start = from;
    for (const qsizetype semicolon : m_declarationEnds) {
        // A comment after the semicolon on its line belongs to it; one left
        // open is the tokens' to read, with its declaration.
        qsizetype after = semicolon + 1;
        while (after < size && (chars[after] == u' ' || chars[after] == u'\t'))
            ++after;
        QStringView trailing;
        if (after + 1 < size && chars[after] == u'/' && chars[after + 1] == u'*') {
            const qsizetype commentEnd = CSSTokenizer::commentClose(m_text, after + 2);
            if (commentEnd < 0)
                return PlainRun{-1, start};
            trailing = m_text.sliced(after, commentEnd + 2 - after);
            after = commentEnd + 2;
        } else {
            after = semicolon + 1;
        }
        beginDeclaration(frame, start, semicolon);
        flushDeclaration(frame, semicolon, trailing);
        start = after;
    }
    if (close < 0)
        return PlainRun{-1, start, nestedBrace};
    beginDeclaration(frame, start, close);
    return PlainRun{close, close};
}

void BodyParser::beginDeclaration(Frame &frame, qsizetype start, qsizetype end)
{
    const char16_t *chars = m_text.utf16();
    while (start < end && CSSTokenizer::isWhitespace(chars[start]))
        ++start;
    if (start < end && (chars[start] == u'/' || chars[start] >= 0x80 || chars[start] < u' ')) {
        // What may be a comment or blank, read as the tokens are.
        CSSTokenizer tokenizer(m_text, start);
        for (; start < end; start = tokenizer.position()) {
            const CSSToken token = tokenizer.next();
            if (token.kind == CSSTokenKind::Comment)
                frame.pending.append(tokenizer.textOf(token));
            else if (token.kind != CSSTokenKind::Whitespace
                     && !(token.kind == CSSTokenKind::Other && isBlank(tokenizer.textOf(token))))
                break;
        }
    }
    if (start < end) {
        frame.declarationStart = start;
        frame.declarationCloses = true;
    }
}

Q_NEVER_INLINE void BodyParser::continueInOnePass()
{
    if (m_bodies != Bodies::PlainInOnePass)
        return;
    if (const qsizetype close = goOnInOnePass(readPlainRun(m_tokenizer.position())); close >= 0)
        m_tokenizer.setPosition(close);
}

Q_NEVER_INLINE qsizetype BodyParser::goOnInOnePass(PlainRun run)
{
    for (;; run = readPlainRun(run.resume)) {
        if (run.close >= 0 && m_frames.size() > 1) {
            // The nested rule ends; its parent's body goes on.
            closeFrame(run.close);
            --m_depth;
            run.resume = run.close + 1;
            continue;
        }
        if (run.nestedBrace >= 0) {
            // Its selector's first token that is not a comment or blank
            // begins it, as the tokens would.
            beginDeclaration(m_frames.back(), run.resume, run.nestedBrace);
            ++m_depth;
            openFrame(CSSToken{CSSTokenKind::OpenBrace, true, 0, run.nestedBrace, 1});
            run.resume = run.nestedBrace + 1;
            if (!inKeptRule())
                continue;
            m_tokenizer.setPosition(run.resume); // a rule kept as written: its tokens
            return -1;
        }
        if (run.close >= 0)
            return run.close;
        m_tokenizer.setPosition(run.resume);
        return -1;
    }
}

class DocumentParser
{
public:
    // source, store: as for BodyParser; expected: expectedRulesets(text).
    // part: where in text to begin reading, by default its start; else a
    // place where the text may be cut (see StatementEnd), where no comment
    // can become a header comment any more.
    explicit DocumentParser(QStringView text, SourceText *source, std::shared_ptr<RulesetStore> store,
                            qsizetype expected, SourceRecorder *sources, QList<StatementEnd> *statementEnds,
                            std::optional<TextPart> part = std::nullopt, Bodies bodies = Bodies::PlainInOnePass,
                            WideUnitPlaces *wide = nullptr)
        : m_bodies(bodies)
        , m_text(text)
        , m_tokenizer(text, part ? part->from : 0)
        , m_sources(sources)
        , m_statementEnds(statementEnds)
        , m_body(text, m_tokenizer, sources, source, std::move(store), part.value_or(TextPart{0, 0, text.size()}),
                 bodies, m_depth, wide)
        , m_blockSeen(part && part->from > 0)
    {
        m_rulesets.reserve(expected);
    }

    CSSParseResult parse()
    {
        readUntil(m_text.size());
        return finish();
    }

    // Reads on until what was read reaches stop, or the text ends.
    void readUntil(qsizetype stop)
    {
        while (m_tokenizer.position() < stop) {
            if (!readNext())
                return;
        }
    }

    // Reads on to the next place where the text may be cut, unless what was
    // read reaches stop first: whether it got there. Only with statement
    // ends asked for.
    bool readToStatementEnd(qsizetype stop)
    {
        Q_ASSERT(m_statementEnds);
        const qsizetype known = m_statementEnds->size();
        while (m_statementEnds->size() == known) {
            if (m_tokenizer.position() >= stop || !readNext())
                return false;
        }
        return true;
    }

    // Once the text is read: closes what its end leaves open.
    CSSParseResult finish()
    {
        closeAtEnd();
        return CSSParseResult{std::move(m_rulesets), std::move(m_header), textsOf(m_pending), {}};
    }

    // What finish() returns, for a reading taken apart.
    CSSRulesetList &rulesets() { return m_rulesets; }
    QStringList &header() { return m_header; }
    QStringList trailerComments() const { return textsOf(m_pending); }

    // The end of the text closes what is still open, as CSS error recovery
    // does: an open rule or @media block is closed and kept, and an at-rule
    // keeps its text as written, so an early end never loses text.
    void closeAtEnd()
    {
        const qsizetype end = m_text.size();
        if (m_rawMode) {
            emitRawBlock(m_statementStart, m_statementStart + rightTrimmed(m_text.sliced(m_statementStart)).size());
        } else if (m_inBody) {
            closeRule(end);
        } else if (atStatementLevel() && m_statementStart >= 0) {
            // A statement the end cut off, an at-rule's or stray text.
            emitStatement(m_statementStart + rightTrimmed(m_text.sliced(m_statementStart)).size());
        }
        if (m_mediaMode)
            keepEmptyMediaBlock(m_mediaStart + rightTrimmed(m_text.sliced(m_mediaStart)).size());
    }

    // After parse(): the recorded place of each ruleset, in its order.
    static QList<CSSRulesetSource> sourcesOf(const CSSRulesetList &rulesets, const SourceRecorder &recorded)
    {
        QList<CSSRulesetSource> sources;
        sources.reserve(rulesets.size());
        for (const CSSRulesetPtr &ruleset : rulesets)
            sources.append(recorded.value(ruleset.get()));
        return sources;
    }

private:
    bool atStatementLevel() const { return m_mediaMode ? m_depth == 1 : m_depth == 0; }

    // Reads the next token; or, right after a rule read in one pass, the
    // rule that follows it when its selector holds no structure, up to its
    // opening brace at once, as its tokens would be read. False at the end
    // of the text.
    bool readNext()
    {
        if (std::exchange(m_afterPlainRule, false) && openPlainRule())
            return true;
        const CSSToken token = m_tokenizer.next();
        if (token.kind == CSSTokenKind::End)
            return false;
        read(token);
        return true;
    }

    bool openPlainRule()
    {
        Q_ASSERT(!m_inBody && !m_rawMode && atStatementLevel() && m_statementStart < 0);
        const qsizetype start = m_tokenizer.position();
        if (start >= m_text.size())
            return false;
        // A visible ASCII character that begins no other statement, no
        // comment and no whitespace: the first token is a run of others.
        static constexpr auto beginsPlainSelector = [] {
            std::array<bool, 128> table{};
            for (int c = u'!'; c < 0x7f; ++c)
                table[size_t(c)] = true;
            for (const char c : {'@', '"', '\'', '{', '}', ';', '(', ')', '/', '\\'})
                table[size_t(c)] = false;
            return table;
        }();
        const char16_t first = m_text[start].unicode();
        if (first >= 0x80 || !beginsPlainSelector[first])
            return false;
        const qsizetype candidate = CSSTokenizer::nextCandidate(m_text, start, CSSTokenizer::Spaces::Plain);
        const bool nothingBefore = candidate < m_text.size() && m_text[candidate] == u'{';
        const qsizetype brace = nothingBefore ? candidate : CSSTokenizer::plainTextEnd(m_text, candidate);
        if (brace >= m_text.size() || m_text[brace] != u'{')
            return false;
        // A rule was read: no comment can become a header comment any more.
        Q_ASSERT(m_blockSeen);
        m_newlines = 0;
        beginStatement(start);
        m_tokenizer.setPosition(brace + 1);
        const CSSToken token{CSSTokenKind::OpenBrace, true, 0, brace, 1};
        if (const QStringView selector = nothingBefore ? wordsBefore(start, brace) : QStringView();
            !selector.isNull()) {
            // What openBrace() finds, without looking at the words again.
            Q_ASSERT(selector == plainPrelude(brace) && selector.front() != u'@');
            ++m_depth;
            openRule(selector, QString(), token);
            return true;
        }
        openBrace(token);
        return true;
    }

    // The selector of a plain rule before its brace at brace, trimmed, when
    // the text from start holds nothing but words (the caller found none of
    // the characters that may be structure) and is in the normal form as it
    // stands: words apart by one space, no other whitespace, ASCII at its
    // end. A null view otherwise, and then plainPrelude() decides.
    QStringView wordsBefore(qsizetype start, qsizetype brace) const
    {
        const char16_t *chars = m_text.utf16();
        qsizetype end = brace;
        while (end > start && isAsciiTrimmed(chars[end - 1]))
            --end;
        if (end == start || chars[end - 1] >= 0x7f)
            return {};
        const qsizetype size = end - start;
#if defined(__SSE2__)
        if (size <= 16 && start + 16 <= m_text.size()) {
            // One block, packed into bytes (a character above 255 becomes
            // 255, or 0 above 0x7FFF, which counts as a control character
            // and leaves the selector to plainPrelude()).
            const auto load = [chars](qsizetype at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
            };
            const __m128i block = _mm_packus_epi16(load(start), load(start + 8));
            const unsigned valid = (1u << size) - 1;
            const unsigned controls =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block)));
            const unsigned spaces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
            if ((controls & valid) || (spaces & (spaces >> 1) & valid))
                return {};
            return m_text.sliced(start, size);
        }
#endif
        for (qsizetype i = start; i < end; ++i) {
            if (chars[i] < u' ' || (chars[i] == u' ' && chars[i + 1] == u' '))
                return {};
        }
        return m_text.sliced(start, size);
    }
    bool preludeIsAtRule() const
    {
        return m_statementStart >= 0 && m_text[m_statementStart] == u'@';
    }

    void read(const CSSToken &token)
    {
        // Comments before the first block become header comments once a blank
        // line separates them from what follows at the top level. Once a
        // statement has begun they belong to it, blank lines inside it or not.
        if (m_inBody) {
            readInBody(token);
            return;
        }
        if (token.kind == CSSTokenKind::Whitespace) {
            m_newlines += token.lineFeeds;
            return;
        }
        if (m_depth == 0 && !m_rawMode && !m_mediaMode && m_statementStart < 0)
            maybeFlushHeader();
        m_newlines = 0;

        if (m_rawMode) {
            readRaw(token);
            return;
        }

        switch (token.kind) {
        case CSSTokenKind::Comment:
            // Inside an at-rule's prelude a comment is part of its text.
            if (atStatementLevel() && !preludeIsAtRule())
                m_pending.append(m_tokenizer.textOf(token));
            return;
        case CSSTokenKind::OpenBrace:
            openBrace(token);
            return;
        case CSSTokenKind::CloseBrace:
            closeBrace(token);
            return;
        case CSSTokenKind::Semicolon:
            // As in rule bodies, a semicolon inside parentheses or brackets
            // does not end the statement (url(data:…;base64,…)).
            if (atStatementLevel() && m_preludeGroups.openGroups() == 0) {
                // A statement that is not an at-rule forms nothing; it is
                // kept as written all the same, a lone ";" too.
                if (m_statementStart < 0)
                    beginStatement(token.offset);
                emitStatement(token.end());
                noteStatementEnd(token.end());
            }
            return;
        case CSSTokenKind::OpenParen:
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::OpenBracket:
        case CSSTokenKind::CloseBracket:
            if (atStatementLevel()) {
                m_preludeGroups.feed(token.kind);
                m_preludeHadParens = m_preludeHadParens || token.kind == CSSTokenKind::OpenParen
                    || token.kind == CSSTokenKind::CloseParen;
            }
            [[fallthrough]];
        default:
            if (atStatementLevel() && m_statementStart < 0) {
                // Unicode spaces and line breaks before a statement are not
                // part of it, as the four whitespace characters are not
                // (selectors are trimmed of the same characters).
                qsizetype first = token.offset;
                while (first < token.end() && isSpaceOrLineBreak(m_text[first]))
                    ++first;
                if (first < token.end())
                    beginStatement(first);
            }
            // Up to the next character that may be structure, a prelude's
            // words and spaces are all one: passed over at once.
            if (m_statementStart >= 0 && atStatementLevel())
                m_tokenizer.skipPlainText();
            return;
        }
    }

    // Inside a block kept as written only braces count, to find its end.
    // Groups are followed too: a block whose every "}" closes the groups
    // opened in its block first needs nothing added when it is written back.
    void readRaw(const CSSToken &token)
    {
        switch (token.kind) {
        case CSSTokenKind::OpenBrace:
            ++m_rawDepth;
            m_rawOpen.push_back('}');
            return;
        case CSSTokenKind::CloseBrace:
            if (m_rawOpen.back() != '}') {
                m_rawGroupsClose = false;
                m_rawOpen.erase(m_rawOpen.find_last_of('}') + 1);
            }
            m_rawOpen.pop_back();
            if (--m_rawDepth > 0)
                return;
            emitRawBlock(m_statementStart, token.end(), m_rawGroupsClose ? RawEnd::ClosingBrace : RawEnd::Other);
            m_rawMode = false;
            endStatement();
            noteStatementEnd(token.end());
            return;
        case CSSTokenKind::OpenParen:
            m_rawOpen.push_back(')');
            return;
        case CSSTokenKind::OpenBracket:
            m_rawOpen.push_back(']');
            return;
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::CloseBracket:
            if (m_rawOpen.back() == (token.kind == CSSTokenKind::CloseParen ? ')' : ']'))
                m_rawOpen.pop_back();
            return;
        default:
            return;
        }
    }

    // Inside a rule body the document level only counts braces to find the
    // one that closes the rule; the body parser reads everything else.
    void readInBody(const CSSToken &token)
    {
        if (token.kind == CSSTokenKind::OpenBrace) {
            ++m_depth;
        } else if (token.kind == CSSTokenKind::CloseBrace) {
            if (m_depth == (m_mediaMode ? 2 : 1)) {
                endRule(token.offset);
                return;
            }
            --m_depth;
        }
        m_body.read(token);
    }

    // selector: a view of held, or of the text (held then null).
    void openRule(QStringView selector, QString held, const CSSToken &brace)
    {
        // A block with no selector keeps its text from here on.
        m_ruleStart = m_statementStart >= 0 ? m_statementStart : brace.offset;
        if (m_sources) {
            m_ruleSource = CSSRulesetSource();
            std::tie(m_ruleSource.selectorStart, m_ruleSource.selectorEnd) =
                trimmedRange(m_text, m_ruleStart, brace.offset);
            m_ruleSource.bodyStart = brace.end();
        }
        m_selector = std::move(held);
        m_selectorView = m_selector.isNull() ? selector : QStringView(m_selector);
        m_selectorPlace.reset();
        m_body.placeLeadingComments(m_pending);
        if (m_body.readsPlaces()) {
            // A selector that stands in the text as it is read is kept as
            // its place there, as the declarations are. A view of the text
            // is the prelude trimmed already.
            std::pair<qsizetype, qsizetype> place;
            if (m_selector.isNull() && !selector.isNull()) {
                const qsizetype viewStart = selector.data() - m_text.data();
                place = {viewStart, viewStart + selector.size()};
            } else {
                place = trimmedRange(m_text, m_ruleStart, brace.offset);
            }
            const auto [start, end] = place;
            const QStringView read = m_text.sliced(start, end - start);
            const bool sameView = m_selectorView.data() == read.data() && m_selectorView.size() == read.size();
            if (sameView || m_selectorView == read) {
                const qsizetype utf8Start = m_body.utf8At(start);
                const qsizetype utf8Size = m_body.utf8At(end) - utf8Start;
                // A selector in normal form (see plainPrelude()) holds no
                // brace, semicolon, comment or escape left waiting, and its
                // strings close, as does a url the brace follows; with no
                // parenthesis, and its brackets paired (or it would not
                // stand as read), nothing is left open.
                const bool closes = m_selector.isNull() && !selector.isNull() && !m_preludeHadParens;
                if (utf8Size <= CSSRuleset::ReadSelectorSizeMax) {
                    m_selectorPlace =
                        SelectorPlace{quint32(utf8Start), quint32(utf8Size), utf8Size == end - start, closes};
                }
            }
        }
        m_inBody = true;
        m_body.begin(m_selector, m_selectorView, m_mediaMode ? &m_mediaCondition : &m_noCondition);
        endStatement();
        if (m_bodies == Bodies::PlainInOnePass) {
            // Most bodies hold declarations alone: the first run reads them
            // to the rule's end.
            const BodyParser::PlainRun run = m_body.readPlainRun(brace.end());
            const qsizetype close = run.close >= 0 ? run.close : m_body.goOnInOnePass(run);
            if (close >= 0) {
                endRule(close);
                // The whitespace after the rule, as read() takes its token.
                const char16_t *chars = m_text.utf16();
                qsizetype next = close + 1;
                for (; next < m_text.size() && CSSTokenizer::isWhitespace(chars[next]); ++next)
                    m_newlines += chars[next] == u'\n';
                m_tokenizer.setPosition(next);
                m_afterPlainRule = true;
            }
        }
    }

    // The rule being read ends at its closing brace, close.
    void endRule(qsizetype close)
    {
        closeRule(close);
        --m_depth;
        m_newlines = 0;
        noteStatementEnd(close + 1);
    }

    // The normalised selector or at-rule prelude read so far. Comments are
    // taken out of it: those of a selector are pending already; those of an
    // at-rule's prelude stay in its text when it is kept verbatim, and become
    // pending (leading the next block) only when the caller takes the prelude
    // as a selector or media condition, with takeAtRuleComments().
    // The prelude read so far when normalising leaves it as it stands in
    // the text, trimmed; a null view otherwise, or when nothing was read.
    QStringView plainPrelude(qsizetype end) const
    {
        if (m_statementStart < 0 || m_preludeGroups.openGroups() > 0)
            return {};
        const QStringView text = quickTrimmed(m_text.sliced(m_statementStart, end - m_statementStart));
        return CSSNesting::isNormal(text) ? text : QStringView();
    }

    QString prelude(qsizetype end, QStringList *atRuleComments = nullptr) const
    {
        if (m_statementStart < 0)
            return {};
        QStringList dropped;
        QString text =
            CSSNesting::normalizeWhitespace(m_text.sliced(m_statementStart, end - m_statementStart),
                                            CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Drop, &dropped);
        if (atRuleComments && preludeIsAtRule())
            *atRuleComments = std::move(dropped);
        if (m_preludeGroups.openGroups() > 0)
            text = CSSNesting::closeGroups(std::move(text));
        return text;
    }

    void openBrace(const CSSToken &brace)
    {
        ++m_depth;
        QStringList atRuleComments;
        if ((m_mediaMode && m_depth == 2) || (!m_mediaMode && m_depth == 1)) {
            // Most selectors stand in the text as they are read.
            const QStringView selector = plainPrelude(brace.offset);
            if (!selector.isEmpty() && selector.front() != u'@') {
                openRule(selector, QString(), brace);
                return;
            }
        }
        if (m_mediaMode && m_depth == 2) {
            QString text = prelude(brace.offset, &atRuleComments);
            holdPending(std::move(atRuleComments));
            openRule(text, std::move(text), brace);
        } else if (!m_mediaMode && m_depth == 1) {
            QString text = prelude(brace.offset, &atRuleComments);
            if (CSSNesting::isMediaPrelude(text)) {
                m_mediaStart = m_statementStart;
                m_mediaPending = m_pending.size();
                m_mediaRulesets = m_rulesets.size();
                holdPending(std::move(atRuleComments));
                m_mediaMode = true;
                m_mediaCondition = CSSNesting::mediaConditionOf(text);
                endStatement();
            } else if (text.startsWith(u'@')) {
                // Any other at-rule is kept verbatim from its "@" through the
                // brace that closes its block, comments included.
                --m_depth;
                m_rawMode = true;
                m_rawDepth = 1;
                m_rawOpen.assign(1, '}');
                m_rawGroupsClose = m_preludeGroups.openGroups() == 0;
            } else {
                openRule(text, std::move(text), brace);
            }
        }
    }

    void closeBrace(const CSSToken &brace)
    {
        // Rule bodies are read by readInBody(); here a "}" can only end an
        // @media block, or close nothing at the top level.
        if (m_mediaMode && m_depth == 1) {
            // Text in the block that no "{" or ";" ended is kept in it.
            if (m_statementStart >= 0)
                emitStatement(m_statementStart
                              + rightTrimmed(m_text.sliced(m_statementStart, brace.offset - m_statementStart)).size());
            keepEmptyMediaBlock(brace.end());
            m_mediaMode = false;
            m_mediaCondition.reset();
            endStatement();
            --m_depth;
            noteStatementEnd(brace.end());
            return;
        }
        // A "}" that closes nothing ends the text before it that formed no
        // rule, and is kept as written with it: a browser skips it, an
        // editor must not drop it.
        if (m_statementStart < 0)
            beginStatement(brace.offset);
        emitStatement(brace.end());
        noteStatementEnd(brace.end());
    }

    void beginStatement(qsizetype start)
    {
        m_statementStart = start;
        m_statementPending = m_pending.size();
    }

    // The statement read so far ends at end (not included): an at-rule's,
    // or text that forms no rule, kept as written all the same. The comments
    // in it belong to its text; those before it lead it.
    void emitStatement(qsizetype end)
    {
        if (!preludeIsAtRule())
            dropPendingFrom(m_statementPending);
        emitRawBlock(m_statementStart, end);
        endStatement();
    }

    // An @media block that ends (at end) holding no rule, statement or kept
    // text would leave nothing of itself: it is kept as written, comments
    // in it and in its prelude included.
    void keepEmptyMediaBlock(qsizetype end)
    {
        if (m_rulesets.size() != m_mediaRulesets)
            return;
        dropPendingFrom(m_mediaPending);
        emitRawBlock(m_mediaStart, end, RawEnd::Other, Condition::None);
    }

    // Comments from the index-th pending one on are part of text kept as
    // written.
    void dropPendingFrom(qsizetype index)
    {
        if (index < m_pending.size())
            m_pending.resize(index);
    }

    // Records end as a place to cut the text when the state there is the
    // one every such place shares.
    void noteStatementEnd(qsizetype end)
    {
        if (m_statementEnds && !m_inBody && !m_rawMode && !m_mediaMode && m_depth == 0 && m_statementStart < 0
            && m_pending.isEmpty() && m_blockSeen) {
            m_statementEnds->append(StatementEnd{end, m_rulesets.size()});
        }
    }

    void closeRule(qsizetype bodyEnd)
    {
        BodyParser::Result &result = m_bodyResult;
        m_body.finish(bodyEnd, result);
        m_inBody = false;
        endStatement();
        if (m_selectorView.isEmpty()) {
            // A block without a selector forms no rule, but it is kept as
            // written, so that saving loses none of its text: a "{" typed
            // above other rules opens one that holds all of them until it
            // is closed.
            const qsizetype end =
                bodyEnd < m_text.size() ? bodyEnd + 1 : m_ruleStart + rightTrimmed(m_text.sliced(m_ruleStart)).size();
            emitRawBlock(m_ruleStart, end);
            return;
        }
        CSSRulesetPtr ruleset;
        if (result.block && m_selectorPlace) {
            ruleset = m_body.makeRule(result.block.release(), m_selectorPlace->start, m_selectorPlace->size,
                                      m_selectorPlace->ascii, m_selectorPlace->closes);
        } else {
            if (m_selector.isNull())
                m_selector = result.selector.isNull() ? m_selectorView.toString() : std::move(result.selector);
            ruleset = m_body.makeRule(std::move(m_selector), std::move(result.properties));
            if (result.block)
                ruleset->setReadDeclarations(result.block.release());
        }
        m_selector.clear();
        m_selectorView = QStringView();
        if (m_mediaMode)
            ruleset->setReadMediaQuery(m_body.sharedMedia(m_mediaCondition));
        if (!result.footer.isEmpty())
            ruleset->setFooterComments(std::move(result.footer));
        takePendingComments(*ruleset, result.blockKeepsLeading);
        if (m_sources) {
            m_ruleSource.bodyEnd = bodyEnd;
            m_ruleSource.declarationStarts = std::move(result.declarationStarts);
            m_sources->insert(ruleset.get(), std::move(m_ruleSource));
        }
        m_rulesets.append(std::move(ruleset));
        m_rulesets.append(result.nested);
    }

    // kept: the block of the rule's read declarations keeps them.
    void takePendingComments(CSSRuleset &ruleset, bool kept = false)
    {
        m_blockSeen = true;
        if (m_pending.isEmpty())
            return; // a new ruleset has none
        if (!kept)
            ruleset.setLeadingComments(textsOf(m_pending));
        clearPending();
    }

    // Comments taken out of a prelude wait as strings of their own.
    void holdPending(QStringList comments)
    {
        for (QString &comment : comments)
            m_pending.append(m_heldComments.emplace_back(std::move(comment)));
    }

    void clearPending()
    {
        m_pending.clear();
        m_heldComments.clear();
    }

    void endStatement()
    {
        m_statementStart = -1;
        m_preludeGroups = CSSBodyScanner();
        m_preludeHadParens = false;
    }

    // How a block kept as written ended: at the brace that closes the one
    // it opened (every brace in it paired, none left for its end to close),
    // or otherwise.
    enum class RawEnd { ClosingBrace, Other };

    // Whether a block kept in an @media block holds under its condition: a
    // statement in it does; the @media block itself, kept whole, does not.
    enum class Condition { OfMediaBlock, None };

    void emitRawBlock(qsizetype from, qsizetype end, RawEnd how = RawEnd::Other,
                      Condition condition = Condition::OfMediaBlock)
    {
        CSSRulesetPtr ruleset = m_body.makeRule(QString(), QList<CSSProperty>());
        if (SourceText *source = m_body.source()) {
            const qsizetype utf8Start = m_body.utf8At(from);
            const qsizetype utf8Size = m_body.utf8At(end) - utf8Start;
            ruleset->setReadRawBlock(source, quint32(utf8Start), quint32(utf8Size), utf8Size == end - from,
                                     how == RawEnd::ClosingBrace);
        } else {
            ruleset->setRawBlock(m_text.sliced(from, end - from).toString());
        }
        // A statement inside an @media block ("@layer a;", "@import …;")
        // holds under its condition and is written back inside the block.
        if (m_mediaMode && condition == Condition::OfMediaBlock)
            ruleset->setMediaQuery(m_body.sharedMedia(m_mediaCondition));
        takePendingComments(*ruleset);
        m_rulesets.append(std::move(ruleset));
    }

    void maybeFlushHeader()
    {
        if (m_newlines >= 2 && !m_blockSeen && !m_pending.isEmpty()) {
            m_header.append(textsOf(m_pending));
            clearPending();
        }
    }

    Bodies m_bodies;
    bool m_afterPlainRule = false; // see readNext()
    QStringView m_text;
    CSSTokenizer m_tokenizer;
    SourceRecorder *m_sources;            // not owned; null unless positions are asked for
    QList<StatementEnd> *m_statementEnds; // not owned; null unless asked for
    CSSRulesetSource m_ruleSource;        // of the top-level rule being read
    qsizetype m_ruleStart = -1;           // first character of the rule being read

    int m_depth = 0;                  // open braces of @media blocks, rules and blocks in rule bodies
    qsizetype m_statementStart = -1;  // first character of the statement being read
    qsizetype m_statementPending = 0; // pending comments when it began
    // Of the @media block being read: its first character, and the pending
    // comments and the rulesets when it opened.
    qsizetype m_mediaStart = -1;
    qsizetype m_mediaPending = 0;
    qsizetype m_mediaRulesets = 0;
    // The parentheses and brackets open in the statement's prelude (its
    // braces are the document's).
    CSSBodyScanner m_preludeGroups;
    bool m_preludeHadParens = false; // the prelude holds a parenthesis or bracket
    QString m_selector;              // of the rule being read, unless it is only m_selectorView
    QStringView m_selectorView;      // of m_selector or of the text
    // Where the selector stands as it is in the UTF-8 source, when it does.
    struct SelectorPlace
    {
        quint32 start;
        quint32 size;
        bool ascii;
        bool closes; // see CSSRuleset's constructor
    };
    std::optional<SelectorPlace> m_selectorPlace;
    bool m_inBody = false; // reading the body of a rule
    BodyParser m_body;
    BodyParser::Result m_bodyResult; // of the rule being closed, see BodyParser::finish()
    bool m_mediaMode = false;
    std::optional<QString> m_mediaCondition;
    const std::optional<QString> m_noCondition; // outside @media blocks
    bool m_rawMode = false;
    int m_rawDepth = 0;
    // What closes each brace and group open in the raw block, innermost
    // last, and whether every "}" so far came with its block's groups
    // closed.
    std::string m_rawOpen;
    bool m_rawGroupsClose = true;
    PendingComments m_pending;          // views of the text, or of m_heldComments
    std::deque<QString> m_heldComments; // a deque keeps the views valid
    QStringList m_header;
    bool m_blockSeen;
    int m_newlines = 0;
    CSSRulesetList m_rulesets;
};

} // namespace

namespace {

// Three bytes a unit at most: every place in a text of this size then fits
// a block's fields.
constexpr qsizetype MaxSourceUnits = qsizetype(DeclarationBlock::MaxSourceSize / 3);

// text as UTF-8 for declarations to point into, when offsets of 32 bits
// reach all of it and UTF-8 holds it exactly; null otherwise. The caller
// holds the one reference.
SourceText *sourceOf(QStringView text, WideUnitPlaces *wide = nullptr)
{
    if (text.isEmpty() || text.size() > MaxSourceUnits)
        return nullptr;
    std::optional<QByteArray> utf8 = exactUtf8(text, wide);
    return utf8 ? SourceText::create(std::move(*utf8)) : nullptr;
}

// The reading's reference to its source: let go once the reading is over,
// with the references its blocks did not take.
struct SourceTextRelease
{
    void operator()(SourceText *source) const
    {
        if (source) {
            source->releaseReserve();
            source->deref();
        }
    }
};

using SourceTextPtr = std::unique_ptr<SourceText, SourceTextRelease>;

// A text shorter than this is read in one piece: starting a thread would
// cost more than it saves.
constexpr qsizetype MinPieceSize = 64 * 1024;

// How far likelyStatementEnd() looks for the end of a line.
constexpr qsizetype LikelyEndSearch = 16 * 1024;

// A place near from where a top-level statement is likely to end: after a
// "}" at the start of a line or before a line that starts with neither a
// space nor another "}", as rules are laid out, or after two in a row, as a
// minified @media block or nested rule ends; in a long line, after the
// first "}". Only a guess: the pieces read from there are checked against
// the reading of the text before them.
qsizetype likelyStatementEnd(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype first = text.indexOf(u'}', from);
    for (qsizetype brace = first; brace >= 0; brace = text.indexOf(u'}', brace + 1)) {
        if (brace - first > LikelyEndSearch)
            return first + 1; // minified: any "}" then
        const qsizetype after = brace + 1;
        if ((brace > 0 && text[brace - 1] == u'\n') || (after < size && text[after] == u'}'))
            return after + (after < size && text[after] == u'}');
        qsizetype next = after;
        while (next < size && (text[next] == u'\n' || text[next] == u'\r'))
            ++next;
        if (next > after && next < size && text[next] != u' ' && text[next] != u'\t' && text[next] != u'}')
            return after;
    }
    return size;
}

// Where the pieces of a text of at most most pieces start: after the first
// likely statement end past each equal share of it.
std::vector<qsizetype> pieceStarts(QStringView text, qsizetype most)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype piece = 1; piece < most; ++piece) {
        const qsizetype start = likelyStatementEnd(text, std::max(text.size() * piece / most, starts.back()));
        if (start >= text.size())
            break;
        if (start > starts.back())
            starts.push_back(start);
    }
    return starts;
}

// starts: where each piece starts, in order, the first at 0.
std::optional<CSSParseResult> parseInPieces(QStringView text, std::span<const qsizetype> starts)
{
    if (starts.size() < 2 || text.size() > MaxSourceUnits)
        return std::nullopt;
    std::vector<TextPart> parts;
    parts.reserve(starts.size());
    for (size_t piece = 0; piece < starts.size(); ++piece)
        parts.push_back(TextPart{starts[piece], 0, piece + 1 < starts.size() ? starts[piece + 1] : text.size()});
    const auto count = qsizetype(parts.size());
    qsizetype utf8Size = 0;
    for (TextPart &part : parts) {
        part.utf8From = utf8Size;
        const std::optional<qsizetype> size = model::utf8Size(text.sliced(part.from, part.end - part.from));
        if (!size)
            return std::nullopt;
        utf8Size += *size;
    }
    const QByteArray utf8 = encodeUtf8(text, utf8Size);

    // Each on cache lines of its own: the readings write to their pieces
    // all the time, and a line two threads write to goes back and forth
    // between their cores.
    struct alignas(128) Piece
    {
        SourceTextPtr source;
        QList<StatementEnd> ends;
        std::optional<DocumentParser> parser;
    };
    std::vector<Piece> pieces(count);
    platform::forEachInParallel(int(count), [&](int index) {
        const UnobservedWrites unobserved; // as in parse(), on this thread
        Piece &piece = pieces[index];
        const TextPart part = parts[index];
        // The bytes are shared; the room for blocks and the numbers of
        // @media conditions are this piece's own.
        piece.source.reset(SourceText::create(utf8));
        const qsizetype expected = expectedRulesets(text.sliced(part.from, part.end - part.from));
        piece.parser.emplace(text, piece.source.get(), std::make_shared<RulesetStore>(expected), expected, nullptr,
                             &piece.ends, part);
        piece.parser->readUntil(part.end);
    });

    // The rules of the result: of each reading taken, those in [from, to).
    struct Run
    {
        DocumentParser *parser;
        qsizetype from;
        qsizetype to;
    };
    std::vector<Run> runs;
    const UnobservedWrites unobserved;
    Piece *reading = &pieces[0]; // the piece whose reading goes on
    qsizetype from = 0;
    qsizetype checked = 0; // of reading->ends
    for (qsizetype index = 1; index < count; ++index) {
        const Piece &next = pieces[index];
        const TextPart part = parts[index];
        // Where the readings meet: the next piece's start, or one of its
        // statement ends. The rulesets each read before it.
        std::optional<std::pair<qsizetype, qsizetype>> meeting;
        for (;;) {
            for (; checked < reading->ends.size() && !meeting; ++checked) {
                const StatementEnd end = reading->ends[checked];
                if (end.offset == part.from) {
                    meeting.emplace(end.rulesetCount, 0);
                } else if (end.offset > part.from) {
                    const auto found = std::lower_bound(
                        next.ends.begin(), next.ends.end(), end.offset,
                        [](const StatementEnd &known, qsizetype offset) { return known.offset < offset; });
                    if (found != next.ends.end() && found->offset == end.offset)
                        meeting.emplace(end.rulesetCount, found->rulesetCount);
                }
            }
            if (meeting || !reading->parser->readToStatementEnd(part.end))
                break;
        }
        if (!meeting)
            continue; // the reading went on through the next piece
        runs.push_back(Run{&*reading->parser, from, meeting->first});
        reading = &pieces[index];
        from = meeting->second;
        checked = 0;
    }
    DocumentParser &last = *reading->parser;
    last.readUntil(text.size());
    last.closeAtEnd();
    runs.push_back(Run{&last, from, last.rulesets().size()});

    CSSParseResult result;
    qsizetype total = 0;
    for (const Run &run : runs)
        total += run.to - run.from;
    result.rulesets.reserve(total);
    for (const Run &run : runs) {
        CSSRulesetList &rulesets = run.parser->rulesets();
        std::move(rulesets.begin() + run.from, rulesets.begin() + run.to, std::back_inserter(result.rulesets));
    }
    result.headerComments = std::move(pieces[0].parser->header());
    result.trailerComments = last.trailerComments();
    result.utf8 = utf8;
    return result;
}

// rulesTogether: whether the rules share one store (see RulesetStore).
CSSParseResult parse(QStringView text, bool rulesTogether, SourceRecorder *sources, QList<StatementEnd> *statementEnds,
                     Bodies bodies = Bodies::PlainInOnePass)
{
    if (rulesTogether && !sources && !statementEnds && bodies == Bodies::PlainInOnePass) {
        const qsizetype most = std::min<qsizetype>(platform::parallelWidth(), text.size() / MinPieceSize);
        if (most > 1) {
            if (std::optional<CSSParseResult> inPieces = parseInPieces(text, pieceStarts(text, most)))
                return std::move(*inPieces);
        }
    }
    // The rules are new: no value derived from the model can be of them
    // yet, and whoever puts them into a file advances the revision then.
    const UnobservedWrites unobserved;
    // The places of the units outside ASCII are noted while the text is
    // encoded, rather than looked for again.
    WideUnitPlaces wide;
    wide.most = Utf8Offsets::mostWideUnits(text.size());
    const SourceTextPtr source(sourceOf(text, &wide));
    const qsizetype expected = expectedRulesets(text);
    std::shared_ptr<RulesetStore> store;
    if (rulesTogether)
        store = std::make_shared<RulesetStore>(expected);
    CSSParseResult result = DocumentParser(text, source.get(), std::move(store), expected, sources, statementEnds,
                                           std::nullopt, bodies, &wide)
                                .parse();
    if (source)
        result.utf8 = source->bytes();
    return result;
}

} // namespace

CSSParseResult parseFull(QStringView text)
{
    return parse(text, true, nullptr, nullptr);
}

CSSParseResult parseFullInPieces(QStringView text, std::span<const qsizetype> starts)
{
    Q_ASSERT(!starts.empty() && starts.front() == 0 && std::is_sorted(starts.begin(), starts.end()));
    Q_ASSERT(std::adjacent_find(starts.begin(), starts.end()) == starts.end() && starts.back() <= text.size());
    if (std::optional<CSSParseResult> inPieces = parseInPieces(text, starts))
        return std::move(*inPieces);
    return parse(text, true, nullptr, nullptr);
}

CSSParseResult parseFullTokenByToken(QStringView text)
{
    return parse(text, true, nullptr, nullptr, Bodies::TokenByToken);
}

ParseWithSources parseFullWithSources(QStringView text)
{
    SourceRecorder recorded;
    ParseWithSources parsed;
    parsed.result = parse(text, false, &recorded, &parsed.statementEnds);
    parsed.sources = DocumentParser::sourcesOf(parsed.result.rulesets, recorded);
    return parsed;
}

} // namespace velorin::model::CSSParser
