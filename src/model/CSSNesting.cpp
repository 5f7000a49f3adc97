#include "CSSNesting.h"

#include "CSSTokenizer.h"
#include "platform/Text.h"

#include <QVarLengthArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

namespace velorin::model::CSSNesting {

using platform::concat;
using platform::trimmedSpaces;
using platform::trimmedSpacesAndLineBreaks;

namespace {

// A parent list of m selectors turns a nested part with k ampersands into m^k
// selectors. Beyond this many the parent is written once, as ":is(parent)".
constexpr qsizetype MaxExpandedParts = 64;

enum PlainAllows {
    AllowNothing = 0,
    AllowCommas = 1,
    AllowAmpersands = 2,
    AllowEscapes = 4,
    AllowStrings = 8,
    // What normalizeWhitespace() keeps as it is.
    NormalForm = AllowCommas | AllowAmpersands | AllowEscapes | AllowStrings,
};

// Whether text holds a "(" after an "l", which may open a url that runs on
// over whatever follows it, quotes and spaces included.
bool mayOpenUrl(QStringView text)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 3;
#if defined(__SSE2__)
    // Eight characters at a time, up to each "(".
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        // Two bits a character.
        for (auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_set1_epi16('(')))); mask != 0;
             mask &= mask - 1, mask &= mask - 1) {
            if ((chars[i + std::countr_zero(mask) / 2 - 1] | 0x20) == u'l')
                return true;
        }
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] == u'(' && (chars[i - 1] | 0x20) == u'l')
            return true;
    }
    return false;
}

// True for the common selector text that every rule here leaves as it is: no
// strings, escapes, comments, braces or line breaks, single spaces only and
// none at either end; list commas and ampersands only where allowed, and,
// where allowed, escapes of a visible ASCII character (".w-1\/2",
// ".md\:flex"): the escaped character is part of the name, whatever it is;
// and where allowed, strings closed on the same line without a backslash
// ([type="a  b"]), copied as they stand. With needs given, sets it (when
// true) to what of allows the text holds.
bool isPlain(QStringView text, int allows = AllowNothing, int *needs = nullptr)
{
    if (needs)
        *needs = AllowNothing;
    if (text.isEmpty())
        return true;
    if (text.front() == u' ' || text.back() == u' ')
        return false;
    static constexpr auto notable = [] {
        std::array<bool, 128> table{};
        for (char c : {',', '&', '"', '\'', '\\', '/', '\t', '\n', '\r', '{', '}', ';', ' '})
            table[size_t(c)] = true;
        return table;
    }();
    int found = AllowNothing;
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
#if defined(__SSE2__)
        // Sixteen characters at a time (eight in a shorter text) up to one
        // that needs a look: commas and ampersands where allowed pass unless
        // asked for, and spaces are checked for doubles up to that
        // character. The last block ends with the text, over characters seen
        // already (packed into bytes, a character above 255 becomes 255 or
        // 0, neither of them notable).
        if (size >= 8) {
            const auto load = [chars](qsizetype at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
            };
            const qsizetype width = size >= 16 ? 16 : 8;
            const qsizetype at = std::min(i, size - width);
            const __m128i block = _mm_packus_epi16(load(at), load(width == 16 ? at + 8 : at));
            __m128i hits = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
            for (const char c : {'\'', '\\', '/', '\t', '\n', '\r', '{', '}', ';'})
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
            if (!(allows & AllowCommas) || needs)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(',')));
            if (!(allows & AllowAmpersands) || needs)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('&')));
            // Bit k stands for character i + k.
            const auto shift = unsigned(i - at);
            const unsigned valid = (1u << (width - shift)) - 1;
            const unsigned mask = (unsigned(_mm_movemask_epi8(hits)) >> shift) & valid;
            unsigned spaces = (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')))) >> shift) & valid;
            if (mask)
                spaces &= (1u << std::countr_zero(mask)) - 1;
            // Not the first character when i is 0: checked above.
            if ((spaces & (spaces >> 1)) || ((spaces & 1) && chars[i - 1] == u' '))
                return false;
            if (!mask) {
                i = at + width - 1;
                continue;
            }
            i += std::countr_zero(mask);
        }
#endif
        const char16_t c = chars[i];
        if (c >= 0x80 || !notable[c])
            continue;
        switch (c) {
        case u',':
            if (!(allows & AllowCommas))
                return false;
            found |= AllowCommas;
            break;
        case u'&':
            if (!(allows & AllowAmpersands))
                return false;
            found |= AllowAmpersands;
            break;
        case u'\\':
            if (!(allows & AllowEscapes) || i + 1 >= size || chars[i + 1] <= u' ' || chars[i + 1] >= 0x7f)
                return false;
            found |= AllowEscapes;
            ++i; // the escaped character
            break;
        case u' ':
            // Not the first character: checked above.
            if (chars[i - 1] == u' ')
                return false;
            break;
        case u'"':
        case u'\'': {
            if (!(allows & AllowStrings))
                return false;
            // After a "url(" that reads as a url, the quote is inside it,
            // and the string not one: left to the tokenizer.
            if (mayOpenUrl(text.first(i)))
                return false;
            qsizetype end = i + 1;
            while (end < size && chars[end] != c) {
                const char16_t inner = chars[end];
                if (inner == u'\\' || inner == u'\n' || inner == u'\r' || inner == u'\f')
                    return false;
                ++end;
            }
            if (end >= size)
                return false;
            found |= AllowStrings;
            i = end;
            break;
        }
        default:
            return false;
        }
    }
    if (needs)
        *needs = found;
    return true;
}

// Whether trimming leaves a text that is plain (see isPlain()) as it is.
bool plainIsTrimmed(QStringView text)
{
    // A plain text has no space, tab or line break at either end; any other
    // character trimming takes lies below the space or outside ASCII.
    const auto visibleAscii = [](QChar ch) { return ch.unicode() > u' ' && ch.unicode() < 0x7f; };
    return (visibleAscii(text.front()) && visibleAscii(text.back()))
        || trimmedSpacesAndLineBreaks(text).size() == text.size();
}

// Trims spaces and line breaks from both ends (the same characters that
// cannot begin a declaration or selector in a rule body), but keeps a
// character that a backslash escapes:
// dropping it would leave the backslash to escape whatever follows.
QStringView trimmedKeepingEscapes(QStringView text)
{
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (trimmed.isEmpty() || !endsWithUnpairedBackslash(trimmed))
        return trimmed;
    const qsizetype end = trimmed.data() - text.data() + trimmed.size();
    return end < text.size() ? QStringView(trimmed.data(), trimmed.size() + 1) : trimmed;
}

// Appends text to out; a space keeps a "/" and a "*" that were apart from
// becoming the start of a comment.
void appendApart(QString &out, QStringView text)
{
    if (!text.isEmpty() && text.front() == u'*' && out.endsWith(u'/'))
        out += u' ';
    out += text;
}

// The same for a piece that begins at start in out.
void appendApart(QString &out, qsizetype start, QStringView text)
{
    if (!text.isEmpty() && text.front() == u'*' && out.size() > start && out.back() == u'/')
        out += u' ';
    out += text;
}

// The part of a selector's scan that both ways of reading it share: a
// bracket, a comma or an ampersand at offset.
template<typename OnComma, typename OnAmpersand>
void takeSelectorMark(char16_t ch, qsizetype offset, int parens, int &brackets, OnComma &onComma,
                      OnAmpersand &onAmpersand)
{
    switch (ch) {
    case u'[':
        ++brackets;
        break;
    case u']':
        brackets = qMax(0, brackets - 1);
        break;
    case u',':
        if (parens == 0 && brackets == 0)
            onComma(offset);
        break;
    case u'&':
        onAmpersand(offset);
        break;
    default:
        break;
    }
}

// Calls onComma(offset) for each top-level comma and onAmpersand(offset) for
// each "&" outside strings, comments and escapes.
template<typename OnComma, typename OnAmpersand>
void scanSelector(QStringView text, OnComma onComma, OnAmpersand onAmpersand)
{
    CSSTokenizer tokenizer(text);
    int parens = 0;
    int brackets = 0;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::OpenParen:
            ++parens;
            break;
        case CSSTokenKind::CloseParen:
            parens = qMax(0, parens - 1);
            break;
        case CSSTokenKind::OpenBracket:
        case CSSTokenKind::CloseBracket:
            takeSelectorMark(text[token.offset].unicode(), token.offset, parens, brackets, onComma, onAmpersand);
            break;
        case CSSTokenKind::Other:
            for (qsizetype i = token.offset; i < token.end(); ++i) {
                if (text[i] == u'\\')
                    ++i;
                else
                    takeSelectorMark(text[i].unicode(), i, parens, brackets, onComma, onAmpersand);
            }
            break;
        default:
            break;
        }
    }
}

// Where the string whose quote stands at quote ends, by the tokenizer's
// rules: past its closing quote, or, when a line break or the end of the
// text cuts it off, there.
struct StringExtent
{
    qsizetype end;
    bool terminated;
};

StringExtent stringExtent(const char16_t *chars, qsizetype size, qsizetype quote)
{
    for (qsizetype i = quote + 1; i < size;) {
        const char16_t c = chars[i];
        if (c == u'\\') {
            i += i + 2 < size && chars[i + 1] == u'\r' && chars[i + 2] == u'\n' ? 3 : 2;
            continue;
        }
        if (c == chars[quote])
            return {i + 1, true};
        if (c == u'\n' || c == u'\r' || c == u'\f')
            return {i, false};
        ++i;
    }
    return {size, false};
}

// scanSelector() a character at a time, for the common selector that holds
// no comment or url (the tokens, with strings, that would hide a comma or
// "&" there). False when text holds one; the callbacks may have been called
// for what came before it.
// The first position at or after i that holds a character scanPlainSelector()
// looks at, or size: sixteen characters at a time where the processor
// allows (packed into bytes, a character above 255 becomes 255 or 0, neither
// of which is looked for).
qsizetype nextSelectorMark(const char16_t *chars, qsizetype i, qsizetype size)
{
    static constexpr auto marks = [] {
        std::array<bool, 128> table{};
        for (char c : {'\\', '"', '\'', '/', '(', ')', '[', ']', ',', '&'})
            table[size_t(c)] = true;
        return table;
    }();
#if defined(__SSE2__)
    const auto load = [chars](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at)); };
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_packus_epi16(load(i), load(i + 8));
        // "(" | 1 is ")".
        __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        for (const char c : {'\\', '"', '\'', '/', '[', ']', ',', '&'})
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hits)))
            return i + std::countr_zero(mask);
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] < 0x80 && marks[chars[i]])
            return i;
    }
    return size;
}

template<typename OnComma, typename OnAmpersand>
bool scanPlainSelector(QStringView text, OnComma onComma, OnAmpersand onAmpersand)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    int parens = 0;
    int brackets = 0;
    for (qsizetype i = 0; (i = nextSelectorMark(chars, i, size)) < size; ++i) {
        switch (chars[i]) {
        case u'\\':
            ++i;
            break;
        case u'"':
        case u'\'':
            i = stringExtent(chars, size, i).end - 1;
            break;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*')
                return false;
            break;
        case u'(':
            if (i >= 3 && (chars[i - 1] | 0x20) == u'l' && CSSTokenizer::url(text, i))
                return false;
            ++parens;
            break;
        case u')':
            parens = qMax(0, parens - 1);
            break;
        default:
            takeSelectorMark(chars[i], i, parens, brackets, onComma, onAmpersand);
            break;
        }
    }
    return true;
}

// Lists and offsets of one selector, on the stack for the usual few parts:
// the nesting rules run for every nested rule read and written, and a heap
// list each would cost more than the work.
using PartViews = QVarLengthArray<QStringView, 8>;
using Offsets = QVarLengthArray<qsizetype, 4>;
// Where each piece written into a text begins and ends.
using PieceBounds = QVarLengthArray<std::pair<qsizetype, qsizetype>, 8>;

// The parts of a list (see splitList()) appended to parts.
void splitListInto(QStringView list, PartViews &parts)
{
    const qsizetype first = parts.size();
    qsizetype from = 0;
    const auto onComma = [&](qsizetype comma) {
        parts.append(trimmedKeepingEscapes(list.sliced(from, comma - from)));
        from = comma + 1;
    };
    if (!scanPlainSelector(list, onComma, [](qsizetype) {})) {
        parts.resize(first);
        from = 0;
        scanSelector(list, onComma, [](qsizetype) {});
    }
    parts.append(trimmedKeepingEscapes(list.sliced(from)));
}

void ampersandsInto(QStringView part, Offsets &positions)
{
    if (!part.contains(u'&'))
        return;
    const qsizetype first = positions.size();
    const auto onAmpersand = [&](qsizetype i) { positions.append(i); };
    if (!scanPlainSelector(
            part, [](qsizetype) {}, onAmpersand)) {
        positions.resize(first);
        scanSelector(
            part, [](qsizetype) {}, onAmpersand);
    }
}

bool hasAmpersand(QStringView part)
{
    Offsets positions;
    ampersandsInto(part, positions);
    return !positions.isEmpty();
}

// Joined pieces need normalising again where an empty piece left two spaces
// side by side or one at an end, or where a piece brought a line break. The
// piece is the text of out from start.
void finishPiece(QString &out, qsizetype start, bool hadEmptyPiece)
{
    const QStringView piece = QStringView(out).sliced(start);
    if (!hadEmptyPiece && isPlain(piece, AllowCommas | AllowAmpersands))
        return;
    // What normalizeWhitespace() only trims is trimmed in place.
    const QStringView trimmed = trimmedSpacesAndLineBreaks(piece);
    if (isPlain(trimmed, NormalForm)) {
        const qsizetype from = trimmed.data() - piece.data();
        out.truncate(start + from + trimmed.size());
        out.remove(start, from);
        return;
    }
    const QString normalized = normalizeWhitespace(piece, Comments::Keep, StrayBraces::Keep);
    out.truncate(start);
    out += normalized;
}

// Writes the pieces of a list into one text, joined by ", " (as a list of
// them joined would be), each finished as it is written; records where each
// stands when bounds is given.
class PieceWriter
{
public:
    explicit PieceWriter(QString &out, PieceBounds *bounds = nullptr)
        : m_out(out)
        , m_bounds(bounds)
    {
    }

    QString &out() { return m_out; }

    // Returns where the piece begins.
    qsizetype begin()
    {
        if (!m_first)
            m_out += u", ";
        m_first = false;
        return m_out.size();
    }

    enum class Known { Nothing, Finished };
    void end(qsizetype start, bool hadEmptyPiece, Known known = Known::Nothing)
    {
        if (known != Known::Finished)
            finishPiece(m_out, start, hadEmptyPiece);
        if (m_bounds)
            m_bounds->append({start, m_out.size()});
    }

private:
    QString &m_out;
    PieceBounds *m_bounds; // not owned; may be null
    bool m_first = true;
};

// Whether finishing leaves text as it is, and any two such texts joined by
// one space: in the normal form, with nothing to trim at either end, and no
// url that a text after it would run on into.
bool finishedAsItIs(QStringView text)
{
    return isNormal(text) && !mayOpenUrl(text);
}

// A nested part ready for expansion: its text, where its ampersands are, and
// whether finishing leaves it as it is.
struct NestedPart
{
    QStringView text;
    Offsets ampersands;
    bool finished = false;
};
using NestedParts = QVarLengthArray<NestedPart, 4>;

void nestedPartsInto(QStringView list, NestedParts &result)
{
    PartViews parts;
    splitListInto(list, parts);
    result.reserve(parts.size());
    for (QStringView part : std::as_const(parts)) {
        result.append(NestedPart{part, {}, finishedAsItIs(part)});
        ampersandsInto(part, result.back().ampersands);
    }
}

using FinishedFlags = QVarLengthArray<bool, 8>;

FinishedFlags finishedFlagsOf(const PartViews &parents)
{
    FinishedFlags flags;
    for (QStringView parent : parents)
        flags.append(finishedAsItIs(parent));
    return flags;
}

void expandPart(const NestedPart &part, const PartViews &parents, const FinishedFlags &parentsFinished,
                PieceWriter &pieces)
{
    QString &out = pieces.out();
    const Offsets &positions = part.ampersands;
    const bool partFinished = part.finished;
    if (positions.isEmpty()) {
        for (qsizetype k = 0; k < parents.size(); ++k) {
            const QStringView parent = parents[k];
            const qsizetype start = pieces.begin();
            out += parent;
            out += u' ';
            out += part.text;
            const bool finished = partFinished && parentsFinished[k];
            pieces.end(start, parent.isEmpty() || part.text.isEmpty(),
                       finished ? PieceWriter::Known::Finished : PieceWriter::Known::Nothing);
        }
        return;
    }
    Offsets choice(positions.size());
    std::fill(choice.begin(), choice.end(), 0);
    for (;;) {
        // The ampersands replaced, in order, by the parents chosen. Cut at
        // its ampersands, a part in the normal form leaves no string or
        // escape open, so with parents in it too the whole piece is.
        const qsizetype start = pieces.begin();
        bool hadEmptyPiece = false;
        bool finished = partFinished;
        qsizetype from = 0;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const QStringView replacement = parents[choice[i]];
            appendApart(out, start, part.text.sliced(from, positions[i] - from));
            appendApart(out, start, replacement);
            hadEmptyPiece = hadEmptyPiece || replacement.isEmpty();
            finished = finished && parentsFinished[choice[i]];
            from = positions[i] + 1;
        }
        appendApart(out, start, part.text.sliced(from));
        pieces.end(start, hadEmptyPiece, finished ? PieceWriter::Known::Finished : PieceWriter::Known::Nothing);

        qsizetype i = positions.size() - 1;
        while (i >= 0 && ++choice[i] == parents.size())
            choice[i--] = 0;
        if (i < 0)
            break;
    }
}

qsizetype expandedCount(const NestedParts &parts, qsizetype parentCount)
{
    qsizetype total = 0;
    for (const NestedPart &part : parts) {
        const qsizetype ampersands = qMax<qsizetype>(1, part.ampersands.size());
        qsizetype count = 1;
        for (qsizetype i = 0; i < ampersands && count <= MaxExpandedParts; ++i)
            count *= parentCount;
        total += count;
        if (total > MaxExpandedParts)
            break;
    }
    return total;
}

// Writes the selectors that the nested parts stand for under parent, whose
// list parents has already been split.
void expandParts(const NestedParts &parts, QStringView parent, const PartViews &parents,
                 const FinishedFlags &parentsFinished, PieceWriter &pieces)
{
    if (parents.size() <= 1 || expandedCount(parts, parents.size()) > MaxExpandedParts) {
        // One parent, or too many combinations: the parent is inserted whole.
        const QString wrapped = parents.size() > 1 ? concat({u":is(", parent, u")"}) : QString();
        PartViews whole;
        whole.append(wrapped.isEmpty() ? parent : QStringView(wrapped));
        const FinishedFlags wholeFinished = finishedFlagsOf(whole);
        for (const NestedPart &part : parts)
            expandPart(part, whole, wholeFinished, pieces);
        return;
    }
    for (const NestedPart &part : parts)
        expandPart(part, parents, parentsFinished, pieces);
}

// Whether a part that continues its parent with ch is written as "&"
// followed by the rest: a compound selector or a combinator.
bool followsAmpersand(QChar ch)
{
    switch (ch.unicode()) {
    case u':':
    case u'.':
    case u'#':
    case u'[':
    case u'>':
    case u'+':
    case u'~':
        return true;
    default:
        return false;
    }
}

// Appends the nested form of one part under a single parent selector to
// out; false (nothing appended) when it has none.
bool appendNestedPart(QString &out, QStringView part, QStringView parent)
{
    if (part == parent) {
        out += u'&';
        return true;
    }
    if (part.size() > parent.size() && part.startsWith(parent)) {
        const QChar next = part[parent.size()];
        if (next == u' ') {
            out += part.sliced(parent.size() + 1);
            return true;
        }
        if (followsAmpersand(next)) {
            out += u'&';
            out += part.sliced(parent.size());
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// normalizeWhitespace() for text that holds no comment, url, string cut off,
// backslash before a line break or at the end, nor (when they are dropped)
// "}": each run of whitespace becomes one space, the rest is copied as it
// stands, a character at a time. Nothing for any other text.
std::optional<QString> collapsedWhitespace(QStringView text, StrayBraces strayBraces)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    // Every run of whitespace gets shorter or stays, nothing else grows.
    QString out(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *to = begin;
    bool pendingSpace = false;
    for (qsizetype i = 0; i < size;) {
        // Up to the next character that may need a look, all is copied at
        // once.
        if (const qsizetype next = CSSTokenizer::nextCandidate(text, i, CSSTokenizer::Spaces::End); next > i) {
            if (pendingSpace && to != begin)
                *to++ = u' ';
            pendingSpace = false;
            std::memcpy(to, chars + i, size_t(next - i) * sizeof(char16_t));
            to += next - i;
            i = next;
            continue;
        }
        const char16_t c = chars[i];
        qsizetype length = 1;
        switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
            pendingSpace = true;
            ++i;
            continue;
        case u'/':
            if (i + 1 < size && chars[i + 1] == u'*')
                return std::nullopt;
            break;
        case u'}':
            if (strayBraces == StrayBraces::Drop)
                return std::nullopt;
            break;
        case u'\\':
            if (i + 1 >= size || chars[i + 1] == u'\n' || chars[i + 1] == u'\r' || chars[i + 1] == u'\f')
                return std::nullopt;
            length = 2;
            break;
        case u'"':
        case u'\'': {
            const StringExtent string = stringExtent(chars, size, i);
            if (!string.terminated)
                return std::nullopt;
            length = string.end - i;
            break;
        }
        case u'(':
            if (i >= 3 && (chars[i - 1] | 0x20) == u'l' && CSSTokenizer::url(text, i))
                return std::nullopt;
            break;
        default:
            break;
        }
        if (pendingSpace && to != begin)
            *to++ = u' ';
        pendingSpace = false;
        std::memcpy(to, chars + i, size_t(length) * sizeof(char16_t));
        to += length;
        i += length;
    }
    const QStringView written(begin, to);
    const QStringView trimmed = trimmedKeepingEscapes(written);
    QString result;
    if (trimmed.size() == written.size()) {
        out.truncate(written.size());
        // Kept by the model as a selector or condition: no room to spare.
        out.squeeze();
        result = std::move(out);
    } else {
        result = trimmed.toString();
    }
    // What the tokenizer's reading adds at the end cannot happen here: a line
    // break is never escaped, and a backslash always escapes something.
    Q_ASSERT(!result.endsWith(u'\n') && !endsWithUnpairedBackslash(result));
    return result;
}

} // namespace

QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces, QStringList *droppedComments)
{
    // Most selectors only need the space before their brace trimmed.
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (isPlain(trimmed, NormalForm))
        return trimmed.toString();
    if (std::optional<QString> collapsed = collapsedWhitespace(text, strayBraces))
        return *std::move(collapsed);

    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace) {
            pendingSpace = true;
            continue;
        }
        if (token.kind == CSSTokenKind::Comment && comments == Comments::Drop) {
            if (droppedComments)
                droppedComments->append(tokenizer.textOf(token).toString());
            continue;
        }
        if (token.kind == CSSTokenKind::CloseBrace && strayBraces == StrayBraces::Drop)
            continue;
        if (pendingSpace && !out.isEmpty()) {
            // After a backslash that escaped nothing (it stood before a line
            // break), a space would become escaped: keep a line break.
            out += endsWithUnpairedBackslash(out) ? u'\n' : u' ';
        }
        pendingSpace = false;
        const QStringView tokenText = tokenizer.textOf(token);
        appendApart(out, tokenText);
        if (token.kind == CSSTokenKind::String && !token.terminated) {
            // A string cut off by a line break is closed here: once the line
            // break became a space, it would run on into the rest of the text.
            if (endsWithUnpairedBackslash(tokenText))
                out += u' ';
            out += tokenText.front();
        }
    }
    QString result = trimmedKeepingEscapes(out).toString();
    // A line break kept after a lone backslash separates nothing at the end.
    while (result.endsWith(u'\n'))
        result.chop(1);
    // A backslash at the very end would escape the text written after it.
    if (endsWithUnpairedBackslash(result))
        result += u' ';
    return result;
}

bool isNormal(QStringView text)
{
    return !text.isEmpty() && isPlain(text, NormalForm) && plainIsTrimmed(text);
}

QString closeGroups(QString text)
{
    CSSBodyScanner groups;
    CSSToken last;
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind != CSSTokenKind::OpenBrace && token.kind != CSSTokenKind::CloseBrace)
            groups.feed(token.kind);
        last = token;
    }
    if (last.kind == CSSTokenKind::Url && !last.terminated) {
        // A backslash at the end would escape the ")": it escapes a space.
        if (endsWithUnpairedBackslash(QStringView(text).sliced(last.offset, last.length)))
            text += u' ';
        text += u')';
    }
    text += groups.groupClosers();
    return text;
}

QList<QStringView> splitList(QStringView list)
{
    PartViews parts;
    splitListInto(list, parts);
    return QList<QStringView>(parts.begin(), parts.end());
}

namespace {

// The nested form exactNestedForm() finds for the selectors a nested
// selector stands for, when that is the selector itself or the part of it
// after "& " (see ownNestedForm()): tail is that form, which follows each
// parent selector in the selectors the nested one stands for.
struct OwnForm
{
    QStringView tail;
    bool spaced; // a space between the parent and the tail
};

// The form of nested, which isPlain(nested, NormalForm) holds, when it has
// one: no "&", "&" alone, "& " before a form without one, or "&" before what
// appendNestedPart() writes after it. Neither it nor the tail may be an
// at-rule's prelude or hold "/*" (in a string), and the tail is one part of
// a list, its brackets and parentheses closed, so that it and the selectors
// it stands for split into the same parts.
std::optional<OwnForm> ownFormOf(QStringView nested)
{
    if (nested.isEmpty() || nested.front() == u'@')
        return std::nullopt;
    OwnForm form{nested, true};
    if (nested.front() == u'&') {
        form.spaced = nested.size() > 1 && nested[1] == u' ';
        form.tail = nested.sliced(form.spaced ? 2 : 1);
        if (form.spaced && (form.tail.isEmpty() || form.tail.front() == u'@'))
            return std::nullopt;
        if (!form.spaced && !form.tail.isEmpty() && !followsAmpersand(form.tail.front()))
            return std::nullopt;
    }
    const char16_t *chars = form.tail.utf16();
    const qsizetype size = form.tail.size();
    // Counted apart, as splitting the list counts them.
    int parens = 0;
    int brackets = 0;
    for (qsizetype i = 0; i < size; ++i) {
        switch (chars[i]) {
        case u'&':
            return std::nullopt;
        case u'\\':
            ++i; // the escaped character, visible ASCII
            break;
        case u'"':
        case u'\'': {
            // Closed on the same line, with no backslash in it. Outside
            // strings the normal form has no "/*".
            const char16_t quote = chars[i];
            while (++i < size && chars[i] != quote) {
                if (chars[i] == u'&' || (chars[i] == u'/' && i + 1 < size && chars[i + 1] == u'*'))
                    return std::nullopt;
            }
            break;
        }
        case u'(':
            ++parens;
            break;
        case u')':
            if (--parens < 0)
                return std::nullopt;
            break;
        case u'[':
            ++brackets;
            break;
        case u']':
            if (--brackets < 0)
                return std::nullopt;
            break;
        case u',':
            if (parens == 0 && brackets == 0)
                return std::nullopt;
            break;
        default:
            break;
        }
    }
    if (parens != 0 || brackets != 0)
        return std::nullopt;
    // Splitting a list trims what isPlain() lets through at the ends
    // (vertical tabs, other spaces).
    if (trimmedSpacesAndLineBreaks(form.tail).size() != form.tail.size())
        return std::nullopt;
    return form;
}

// Whether resolved is each of parents (the parts of parent) followed by
// form, joined by ", ", as desugar() writes them when it puts no ":is()"
// around the parents. A single parent must be the whole of parent, which the
// writer matches as it stands.
bool joinsEachParent(QStringView parent, const PartViews &parents, const OwnForm &form, QStringView resolved)
{
    if (parents.size() > MaxExpandedParts || (parents.size() == 1 && parents.front().size() != parent.size()))
        return false;
    const char16_t *at = resolved.utf16();
    const char16_t *const end = at + resolved.size();
    const auto take = [&](QStringView expected) {
        if (end - at < expected.size() || std::memcmp(expected.utf16(), at, expected.size() * sizeof(char16_t)) != 0)
            return false;
        at += expected.size();
        return true;
    };
    for (qsizetype i = 0; i < parents.size(); ++i) {
        if (parents[i].isEmpty() || (i > 0 && !take(u", ")) || !take(parents[i]) || (form.spaced && !take(u" "))
            || !take(form.tail))
            return false;
    }
    return at == end;
}

// The form, as ownNestedForm() gives it.
QStringView formText(QStringView nested, const OwnForm &form)
{
    return form.spaced ? form.tail : nested;
}

} // namespace

namespace {

// Whether a text in the normal form with no url in it is a list: whether
// it holds a comma outside parentheses, brackets, strings and escapes, as
// splitListInto() reads them.
bool hasListComma(QStringView text)
{
    bool comma = false;
    [[maybe_unused]] const bool plain = scanPlainSelector(
        text, [&](qsizetype) { comma = true; }, [](qsizetype) {});
    Q_ASSERT(plain);
    return comma;
}

// Writes the selectors that nestedSelector, one part in the normal form
// with no list comma, stands for under parent, one selector joined to it as
// it stands; ampersands: whether nestedSelector holds one.
QString desugarSingle(QStringView nestedSelector, bool ampersands, QStringView parent, const PartViews &parents,
                      const FinishedFlags &parentsFinished, QStringView *nestedForm)
{
    NestedPart part{nestedSelector, {}, true};
    if (ampersands)
        ampersandsInto(nestedSelector, part.ampersands);
    const qsizetype joins = qMax<qsizetype>(1, part.ampersands.size());
    QString joined;
    joined.reserve(nestedSelector.size() + parent.size() * joins + 1);
    PieceWriter pieces(joined);
    expandPart(part, parents, parentsFinished, pieces);
    if (nestedForm) {
        const std::optional<OwnForm> form = ownFormOf(nestedSelector);
        if (form && joinsEachParent(parent, parents, *form, joined))
            *nestedForm = formText(nestedSelector, *form);
    }
    // The model keeps the selector: no room to spare.
    joined.squeeze();
    return joined;
}

} // namespace

ParentSelector::ParentSelector(QStringView text)
    : m_text(text)
{
    if (text.isEmpty())
        return;
    int holds = AllowNothing;
    const bool normal = isPlain(text, NormalForm, &holds);
    m_plain = normal && holds == AllowNothing;
    m_trimmed = trimmedSpacesAndLineBreaks(text).size() == text.size();
    // A part may open a url only where the whole text may.
    const bool mayOpen = mayOpenUrl(text);
    if (m_plain && m_trimmed) {
        // One part, in the normal form: nothing in it is a list comma or is
        // trimmed off.
        m_parts.append(text);
        m_partsFinished.append(!mayOpen);
        return;
    }
    splitListInto(text, m_parts);
    // Cut at its list commas, a list in the normal form leaves parts in it
    // too, but for empty ones.
    for (QStringView part : std::as_const(m_parts)) {
        const bool partNormal =
            normal ? !part.isEmpty() && trimmedSpacesAndLineBreaks(part).size() == part.size() : isNormal(part);
        m_partsFinished.append(partNormal && !(mayOpen && mayOpenUrl(part)));
    }
}

QString desugar(QStringView nestedSelector, const ParentSelector &parentSelector, QStringView *nestedForm)
{
    if (nestedForm)
        *nestedForm = QStringView();
    const QStringView parent = parentSelector.text();
    if (parent.isEmpty())
        return nestedSelector.toString();
    // What of the normal form the nested selector holds.
    int holds = AllowNothing;
    const bool nestedPlain = !nestedSelector.isEmpty() && isPlain(nestedSelector, NormalForm, &holds);
    // The common case, one parent selector and one nested part, without
    // building lists.
    if (parentSelector.m_plain && nestedPlain && (holds & ~AllowAmpersands) == 0) {
        if (nestedForm && parentSelector.m_trimmed) {
            if (const std::optional<OwnForm> form = ownFormOf(nestedSelector))
                *nestedForm = formText(nestedSelector, *form);
        }
        if (!(holds & AllowAmpersands))
            return concat({parent, u" ", nestedSelector});
        return nestedSelector.toString().replace(QChar(u'&'), parent.toString());
    }
    const PartViews &parents = parentSelector.m_parts;
    // Next most common: one parent selector and one nested part, with
    // strings or escapes in them, each joined to the other as it stands.
    if (parents.size() == 1 && parents.front().size() == parent.size() && parentSelector.m_partsFinished.front()
        && nestedPlain && plainIsTrimmed(nestedSelector) && !mayOpenUrl(nestedSelector)
        && (!(holds & AllowCommas) || !hasListComma(nestedSelector))) {
        return desugarSingle(nestedSelector, holds & AllowAmpersands, parent, parents, parentSelector.m_partsFinished,
                             nestedForm);
    }
    NestedParts parts;
    nestedPartsInto(nestedSelector, parts);
    QString joined;
    joined.reserve(nestedSelector.size() + parent.size() + 16);
    PieceWriter pieces(joined);
    expandParts(parts, parent, parents, parentSelector.m_partsFinished, pieces);
    const QStringView trimmed = trimmedKeepingEscapes(joined);
    if (trimmed.size() != joined.size())
        return trimmed.toString();
    if (nestedForm && (nestedPlain || nestedSelector.isEmpty())) {
        const std::optional<OwnForm> form = ownFormOf(nestedSelector);
        if (form && joinsEachParent(parent, parents, *form, joined))
            *nestedForm = formText(nestedSelector, *form);
    }
    // The model keeps the selector: no room to spare.
    joined.squeeze();
    return joined;
}

QString desugar(QStringView nestedSelector, QStringView parent, QStringView *nestedForm)
{
    return desugar(nestedSelector, ParentSelector(parent), nestedForm);
}

QStringView ownNestedForm(QStringView nested, QStringView parent, QStringView resolved)
{
    if (parent.isEmpty() || !isPlain(nested, NormalForm))
        return {};
    const std::optional<OwnForm> form = ownFormOf(nested);
    PartViews parents;
    splitListInto(parent, parents);
    return form && joinsEachParent(parent, parents, *form, resolved) ? formText(nested, *form) : QStringView();
}

std::optional<QString> boundedDesugar(QStringView nestedSelector, QStringView parent, QStringView *nestedForm)
{
    return boundedDesugar(nestedSelector, ParentSelector(parent), nestedForm);
}

std::optional<QString> boundedDesugar(QStringView nestedSelector, const ParentSelector &parentSelector,
                                      QStringView *nestedForm)
{
    const QStringView parent = parentSelector.text();
    if (nestedForm)
        *nestedForm = QStringView();
    // Each "&" stands for at least the whole parent (a parent list for its
    // parts, every combination of them, or ":is(parent)"), so this many
    // ampersands give a longer selector than allowed.
    if (!parent.isEmpty() && nestedSelector.size() > MaxResolvedSelectorLength / parent.size()
        && nestedSelector.contains(u'&')) {
        qsizetype ampersands = 0;
        scanSelector(
            nestedSelector, [](qsizetype) {}, [&](qsizetype) { ++ampersands; });
        if (ampersands > MaxResolvedSelectorLength / parent.size())
            return std::nullopt;
    }
    QString selector = desugar(nestedSelector, parentSelector, nestedForm);
    if (selector.size() > MaxResolvedSelectorLength) {
        if (nestedForm)
            *nestedForm = QStringView();
        return std::nullopt;
    }
    return selector;
}

namespace {

// Writes into form the nested forms of the parts of childSelector under
// parent, joined by ", ", and records where each stands; returns whether
// each of them is exact: desugar() turns it back into the parts it stands
// for. A part with no nested form is written as it is (not exact).
bool writeNestedForms(QStringView childSelector, QStringView parent, QString &form, PieceBounds &forms)
{
    PartViews parts;
    splitListInto(childSelector, parts);
    const ParentSelector parentSelector(parent);
    const PartViews &parents = parentSelector.parts();
    // desugar() writes a list as its parts joined by ", ": the child must be
    // written that way to come back from its nested form.
    bool exact = parts.first().data() == childSelector.data() && parts.last().end() == childSelector.end();
    for (qsizetype i = 1; exact && i < parts.size(); ++i) {
        const QStringView gap(parts[i - 1].end(), parts[i].data());
        exact = gap == u", ";
    }
    form.reserve(childSelector.size());
    PieceWriter written(form, &forms);
    if (parents.size() <= 1) {
        for (QStringView part : std::as_const(parts)) {
            const qsizetype start = written.begin();
            if (!appendNestedPart(form, part, parent)) {
                exact = false;
                form += part;
            } else if (part != parent && hasAmpersand(part.sliced(parent.size()))) {
                // "&x" and "x" stand for the part only while the x taken
                // from it has no "&" of its own, which desugar() would
                // replace as well.
                exact = false;
            }
            forms.append({start, form.size()});
        }
        return exact;
    }

    // Under a parent list, one nested part stands for a run of consecutive
    // parts; find each run from the form its first part suggests.
    QString expansion;
    PieceBounds run;
    for (qsizetype i = 0; i < parts.size();) {
        const qsizetype start = written.begin();
        if (appendNestedPart(form, parts[i], parents.first())) {
            expansion.resize(0);
            run.clear();
            // The form is one nested part, whatever commas it holds.
            NestedParts candidate;
            const QStringView candidateText = QStringView(form).sliced(start);
            candidate.append(NestedPart{candidateText, {}, finishedAsItIs(candidateText)});
            ampersandsInto(candidateText, candidate.back().ampersands);
            PieceWriter pieces(expansion, &run);
            expandParts(candidate, parent, parents, parentSelector.partsFinished(), pieces);
            bool matches = i + run.size() <= parts.size();
            for (qsizetype j = 0; matches && j < run.size(); ++j)
                matches = parts[i + j] == QStringView(expansion).sliced(run[j].first, run[j].second - run[j].first);
            if (matches) {
                forms.append({start, form.size()});
                i += run.size();
                continue;
            }
            form.truncate(start);
        }
        exact = false;
        form += parts[i];
        forms.append({start, form.size()});
        ++i;
    }
    return exact;
}

// Whether normalizeWhitespace() leaves text as it is, without making the
// copy for the common text that it only trims.
bool normalizesToItself(QStringView text)
{
    const QStringView trimmed = trimmedSpacesAndLineBreaks(text);
    if (isPlain(trimmed, NormalForm))
        return trimmed.size() == text.size();
    return normalizeWhitespace(text, Comments::Keep, StrayBraces::Keep) == text;
}

} // namespace

QString nestedForm(QStringView childSelector, QStringView parent)
{
    QString form;
    PieceBounds forms;
    writeNestedForms(childSelector, parent, form, forms);
    return form;
}

std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent)
{
    if (parent.isEmpty())
        return std::nullopt;
    QString form;
    PieceBounds forms;
    if (!writeNestedForms(childSelector, parent, form, forms))
        return std::nullopt;
    // Read back inside a body, the form must stay the same list: the same
    // parts (an open parenthesis in the parent can hide a comma of the child,
    // and a part may not begin or end with what splitting trims), no comment
    // (it would be taken out), no at-rule prelude such as "@media" (it would
    // be a condition) and nothing that normalising would change.
    PartViews reread;
    splitListInto(form, reread);
    bool sameParts = reread.size() == forms.size();
    for (qsizetype i = 0; sameParts && i < reread.size(); ++i)
        sameParts = reread[i] == QStringView(form).sliced(forms[i].first, forms[i].second - forms[i].first);
    if (!sameParts || form.contains(u"/*") || nestedAtRule(form, std::nullopt) || !normalizesToItself(form))
        return std::nullopt;
    Q_ASSERT(desugar(form, parent) == childSelector);
    form.squeeze(); // kept by the writer's note
    return form;
}

namespace {

// The shape of one media query, enough to tell whether two join into one.
enum class QueryShape {
    Empty,
    AndConditions, // "(a)", "(a) and (b)"
    Condition,     // "(a) or (b)", "not (a)": joined only in parentheses
    TypeQuery,     // "screen", "only screen and (a)": a condition may follow after " and "
    Other,         // anything else, "not screen" included
};

bool isIdentifier(QStringView word)
{
    if (word.isEmpty() || (word.front() >= u'0' && word.front() <= u'9'))
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        const char16_t letter = c | 0x20;
        return (letter >= u'a' && letter <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    });
}

struct QueryWord
{
    QStringView text;
    bool group = false; // one parenthesised group: "(" … its own ")"
};

// The words of a query: runs of text split at whitespace outside
// parentheses, strings and urls.
QList<QueryWord> queryWords(QStringView query)
{
    QList<QueryWord> words;
    CSSTokenizer tokenizer(query);
    qsizetype wordStart = -1;
    int depth = 0;
    bool group = false;
    const auto endWord = [&](qsizetype end) {
        if (wordStart >= 0)
            words.append(QueryWord{query.sliced(wordStart, end - wordStart), group && depth == 0});
        wordStart = -1;
    };
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace && depth == 0) {
            endWord(token.offset);
            continue;
        }
        if (wordStart < 0) {
            wordStart = token.offset;
            group = token.kind == CSSTokenKind::OpenParen;
        } else if (depth == 0) {
            group = false; // more text after the group closed
        }
        if (token.kind == CSSTokenKind::OpenParen)
            ++depth;
        else if (token.kind == CSSTokenKind::CloseParen && depth > 0)
            --depth;
    }
    endWord(query.size());
    return words;
}

QueryShape shapeOf(QStringView query)
{
    const QList<QueryWord> words = queryWords(query);
    if (words.isEmpty())
        return QueryShape::Empty;
    const auto keyword = [&](qsizetype i, QStringView name) {
        return i < words.size() && words[i].text.compare(name, Qt::CaseInsensitive) == 0;
    };
    // After `from`: nothing, or " and (…)" repeated.
    const auto andGroupsFrom = [&](qsizetype from) {
        if ((words.size() - from) % 2 != 0)
            return false;
        for (qsizetype i = from; i < words.size(); i += 2) {
            if (!keyword(i, u"and") || !words[i + 1].group)
                return false;
        }
        return true;
    };
    if (keyword(0, u"not"))
        return words.size() == 2 && words[1].group ? QueryShape::Condition : QueryShape::Other;
    if (words[0].group) {
        if (andGroupsFrom(1))
            return QueryShape::AndConditions;
        for (qsizetype i = 1; i < words.size(); i += 2) {
            if (!keyword(i, u"or") || i + 1 >= words.size() || !words[i + 1].group)
                return QueryShape::Other;
        }
        return QueryShape::Condition;
    }
    const qsizetype type = keyword(0, u"only") ? 1 : 0;
    if (type >= words.size() || !isIdentifier(words[type].text))
        return QueryShape::Other;
    for (QStringView reserved : {u"not", u"only", u"and", u"or", u"layer"}) {
        if (keyword(type, reserved))
            return QueryShape::Other;
    }
    return andGroupsFrom(type + 1) ? QueryShape::TypeQuery : QueryShape::Other;
}

// One query of each side joined into one query, or nothing.
std::optional<QString> combineQueries(QStringView outer, QStringView inner)
{
    const QueryShape outerShape = shapeOf(outer);
    const QueryShape innerShape = shapeOf(inner);
    if (outerShape == QueryShape::Empty)
        return inner.toString();
    if (innerShape == QueryShape::Empty)
        return outer.toString();
    if (innerShape != QueryShape::AndConditions && innerShape != QueryShape::Condition)
        return std::nullopt;
    const auto side = [](QStringView query, QueryShape shape) {
        return shape == QueryShape::Condition ? concat({u"(", query, u")"}) : query.toString();
    };
    switch (outerShape) {
    case QueryShape::AndConditions:
    case QueryShape::Condition:
    case QueryShape::TypeQuery:
        return concat({side(outer, outerShape), u" and ", side(inner, innerShape)});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> combineMediaConditions(const std::optional<QString> &outer, QStringView inner)
{
    if (!outer || outer->isEmpty())
        return inner.toString();
    if (inner.isEmpty())
        return *outer;
    QStringList combined;
    const QList<QStringView> innerParts = splitList(inner);
    for (QStringView outerPart : splitList(*outer)) {
        for (QStringView innerPart : innerParts) {
            std::optional<QString> query = combineQueries(outerPart, innerPart);
            if (!query)
                return std::nullopt;
            combined.append(std::move(*query));
        }
    }
    return normalizeWhitespace(combined.join(u", "), Comments::Keep, StrayBraces::Keep);
}

std::optional<QString> innerMediaCondition(const std::optional<QString> &outer, QStringView combined)
{
    if (!outer || outer->isEmpty())
        return combined.toString();
    // Each query of the outer list is joined with every inner query, in
    // order: the first len(inner) queries of combined come from the first
    // outer query.
    const QList<QStringView> outerParts = splitList(*outer);
    const QList<QStringView> combinedParts = splitList(combined);
    if (combinedParts.size() % outerParts.size() != 0)
        return std::nullopt;
    const QStringView first = outerParts.first();
    const QString prefixes[] = {concat({first, u" and "}), concat({u"(", first, u") and "})};
    QStringList innerParts;
    for (qsizetype j = 0; j < combinedParts.size() / outerParts.size(); ++j) {
        const QStringView part = combinedParts[j];
        std::optional<QString> found;
        for (const QString &prefix : prefixes) {
            if (found || !part.startsWith(prefix))
                continue;
            const QStringView rest = part.sliced(prefix.size());
            // The inner query as written, or put in parentheses by the join.
            QList<QStringView> candidates;
            if (rest.size() >= 2 && rest.front() == u'(' && rest.back() == u')')
                candidates.append(rest.sliced(1, rest.size() - 2));
            candidates.append(rest);
            for (QStringView candidate : std::as_const(candidates)) {
                if (combineQueries(first, candidate) == part) {
                    found = candidate.toString();
                    break;
                }
            }
        }
        if (!found)
            return std::nullopt;
        innerParts.append(std::move(*found));
    }
    QString inner = innerParts.join(u", ");
    if (combineMediaConditions(outer, inner) != combined)
        return std::nullopt;
    return inner;
}

namespace {

// At-rules that, written inside a rule, hold the rule's own declarations
// and nested rules under a condition or in a group.
bool isGroupingPrelude(QStringView prelude)
{
    for (QStringView keyword : {u"@supports", u"@container", u"@layer", u"@scope", u"@starting-style"}) {
        if (!prelude.startsWith(keyword, Qt::CaseInsensitive))
            continue;
        if (prelude.size() == keyword.size())
            return true;
        const char16_t next = prelude[keyword.size()].unicode();
        return next == u' ' || next == u'(';
    }
    return false;
}

} // namespace

std::optional<NestedAtRule> nestedAtRule(QStringView prelude, const std::optional<QString> &outerMedia)
{
    if (!prelude.startsWith(u'@'))
        return std::nullopt;
    if (isMediaPrelude(prelude)) {
        const std::optional<QString> condition = mediaConditionOf(prelude);
        if (!condition)
            return NestedAtRule{outerMedia, std::nullopt};
        if (std::optional<QString> combined = combineMediaConditions(outerMedia, *condition))
            return NestedAtRule{std::move(combined), std::nullopt};
        return NestedAtRule{outerMedia, prelude.toString()};
    }
    if (isGroupingPrelude(prelude))
        return NestedAtRule{outerMedia, prelude.toString()};
    return std::nullopt;
}

bool isMediaPrelude(QStringView prelude)
{
    return prelude.startsWith(u"@media", Qt::CaseInsensitive);
}

std::optional<QString> mediaConditionOf(QStringView prelude)
{
    const QStringView condition = trimmedSpacesAndLineBreaks(prelude.sliced(6));
    if (condition.isEmpty())
        return std::nullopt;
    return condition.toString();
}

} // namespace velorin::model::CSSNesting
