#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <initializer_list>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::model {

enum class CSSTokenKind : quint8 {
    End,
    Whitespace, // a run of space, tab, CR and LF
    Comment,    // from "/*" through "*/", or to the end of the text
    String,     // a quoted string, quotes included
    OpenBrace,
    CloseBrace,
    Semicolon,
    OpenParen,
    CloseParen,
    // "[" and "]": a group like parentheses, which only its own closer
    // ends.
    OpenBracket,
    CloseBracket,
    // The parenthesised part of an unquoted url(…): "(" through the first
    // ")" that no backslash escapes, or to the end of the text. What stands
    // in it ("/*", quotes, braces, semicolons) is text.
    Url,
    Other, // a run of any other characters; a backslash escape stays inside it
};

struct CSSToken
{
    CSSTokenKind kind = CSSTokenKind::End;
    // A comment closed by "*/", a string closed by its quote, a url by ")".
    // An unclosed string ends before a line break or at the end of the text.
    bool terminated = true;
    int lineFeeds = 0;    // LF characters in a whitespace run
    qsizetype offset = 0; // UTF-16 units from the start of the text
    qsizetype length = 0;

    qsizetype end() const { return offset + length; }
};

// Splits stylesheet text into the few tokens that carry structure. Every
// level of the parser and the writer reads text through it, so a brace,
// semicolon or comment start inside a string or comment never counts, and
// all levels agree on where a construct ends.
//
// Lexical rules: a comment runs from "/*" to the next "*/" (or the end); a
// string runs from its quote to the same quote not escaped, or stops before
// an unescaped line break (LF, CR, FF) or at the end; a backslash escapes the
// next character (inside a string also a line break; outside, a line break
// is not escaped). An identifier "url" (any letter case) directly followed by
// "(" and then, after optional whitespace, by anything but a quote is a url:
// everything up to its ")" is one token.
class CSSTokenizer
{
public:
    explicit CSSTokenizer(QStringView text, qsizetype position = 0)
        : m_text(text)
        , m_position(position)
    {
    }

    QStringView text() const { return m_text; }
    qsizetype position() const { return m_position; }
    void setPosition(qsizetype position) { m_position = position; }
    bool atEnd() const { return m_position >= m_text.size(); }

    QStringView textOf(const CSSToken &token) const { return m_text.sliced(token.offset, token.length); }

    Q_ALWAYS_INLINE CSSToken next();

    // Moves past text that can hold no structure: spaces, line breaks and
    // other characters up to the next quote, brace, semicolon, parenthesis,
    // bracket or comment start (a backslash escape stays inside, as in a run of
    // other characters). A reader to whom such text is all one (the inside of
    // a declaration) calls this instead of taking it a word at a time.
    void skipPlainText() { m_position = plainTextEnd(m_text, m_position, Scan::Blocks, &m_escapeSeen); }

    // Whether a backslash was passed, in a string, a run of other
    // characters or skipped text, since the last clearEscapeSeen(): what a
    // reader that takes those whole cannot see.
    bool escapeSeen() const { return m_escapeSeen; }
    void clearEscapeSeen() { m_escapeSeen = false; }

    // How the structural scanner looks for those characters: a block of
    // characters at a time where the processor allows, or one by one. Both
    // give the same answer; the fuzzer checks that they do.
    enum class Scan { Blocks, Characters };
    // escaped, when given, is set once a backslash is passed.
    static qsizetype plainTextEnd(QStringView text, qsizetype position, Scan scan = Scan::Blocks,
                                  bool *escaped = nullptr);

    // The first character at or after position that is a quote, brace,
    // semicolon, parenthesis, bracket, slash or backslash (or a space, tab, CR or LF
    // when spaces end the search), or text's end.
    enum class Spaces { End, Plain };
    static qsizetype nextCandidate(QStringView text, qsizetype position, Spaces spaces, Scan scan = Scan::Blocks);

    // Where the first "*/" at or after position begins, or -1: the end of a
    // comment.
    static qsizetype commentClose(QStringView text, qsizetype position, Scan scan = Scan::Blocks);

    // The url whose "(" stands at openParen: where it ends (past its ")",
    // or at the end of the text) and whether a ")" closed it. Nothing when
    // that "(" opens no url.
    struct UrlExtent
    {
        qsizetype end;
        bool terminated;
    };
    static std::optional<UrlExtent> url(QStringView text, qsizetype openParen);

    // The string whose opening quote stands at quote: where it ends (past
    // its closing quote, or where a line break or the end of the text cuts
    // it off) and whether its quote closed it.
    using StringExtent = UrlExtent;
    static StringExtent string(QStringView text, qsizetype quote);

    // The characters of a whitespace token.
    static bool isWhitespace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

private:
    static bool isStringBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == u'\f'; }
#if defined(__SSE2__)
    // Which of the eight units at units are one of wanted: two bits for
    // each, in order, as a byte mask gives them.
    Q_ALWAYS_INLINE static unsigned unitsAmong(const char16_t *units, std::initializer_list<char16_t> wanted)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
        __m128i hits = _mm_setzero_si128();
        for (const char16_t unit : wanted)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, _mm_set1_epi16(qint16(unit))));
        return unsigned(_mm_movemask_epi8(hits));
    }
#endif
    // The ASCII characters that end a run of other characters or need a look
    // at what follows them.
    static bool isSpecial(char16_t c)
    {
        static constexpr auto table = [] {
            std::array<bool, 128> special{};
            for (char c : {' ', '\t', '\r', '\n', '"', '\'', '{', '}', ';', '(', ')', '[', ']', '/', '\\'})
                special[size_t(c)] = true;
            return special;
        }();
        return table[c];
    }

    QStringView m_text;
    qsizetype m_position;
    bool m_escapeSeen = false;
};

inline qsizetype CSSTokenizer::nextCandidate(QStringView text, qsizetype position, Spaces spaces, Scan scan)
{
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    qsizetype pos = position;
#if defined(__SSE2__)
    if (scan == Scan::Blocks) {
        // Sixteen characters at a time, packed into bytes: a character above
        // 255 becomes 255 (or 0), neither of which is looked for.
        const auto hitsOf = [spaces](__m128i block) {
            __m128i hits =
                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\'')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('{')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('}')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(';')));
            // "(" | 1 is ")".
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(1)), _mm_set1_epi8(')')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('[')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(']')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('/')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
            if (spaces == Spaces::End) {
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')));
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
            }
            return _mm_movemask_epi8(hits);
        };
        const auto load = [chars](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        };
        for (; pos + 16 <= size; pos += 16) {
            if (const int mask = hitsOf(_mm_packus_epi16(load(pos), load(pos + 8))))
                return pos + std::countr_zero(unsigned(mask));
        }
        if (pos + 8 <= size) {
            // The upper half repeats the lower, whose hits come first.
            const __m128i block = load(pos);
            if (const int mask = hitsOf(_mm_packus_epi16(block, block)))
                return pos + std::countr_zero(unsigned(mask));
            pos += 8;
        }
    }
#else
    Q_UNUSED(scan);
#endif
    for (; pos < size; ++pos) {
        const char16_t c = chars[pos];
        if (c < 0x80 && isSpecial(c) && (spaces == Spaces::End || !isWhitespace(c)))
            return pos;
    }
    return size;
}

inline qsizetype CSSTokenizer::commentClose(QStringView text, qsizetype position, Scan scan)
{
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    qsizetype pos = position;
#if defined(__SSE2__)
    if (scan == Scan::Blocks) {
        // Each "*" found sixteen characters at a time is followed up.
        const auto load = [chars](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        };
        for (; pos + 16 <= size; pos += 16) {
            const __m128i block = _mm_packus_epi16(load(pos), load(pos + 8));
            for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('*')))); mask;
                 mask &= mask - 1) {
                const qsizetype star = pos + std::countr_zero(mask);
                if (star + 1 < size && chars[star + 1] == u'/')
                    return star;
            }
        }
    }
#else
    Q_UNUSED(scan);
#endif
    if (pos >= size)
        return -1;
    return text.indexOf(u"*/", pos);
}

inline qsizetype CSSTokenizer::plainTextEnd(QStringView text, qsizetype position, Scan scan, bool *escaped)
{
    const qsizetype size = text.size();
    qsizetype pos = position;
    for (;;) {
        pos = nextCandidate(text, pos, Spaces::Plain, scan);
        if (pos >= size)
            return size;
        const char16_t c = text[pos].unicode();
        if (c == u'/') {
            if (pos + 1 < size && text[pos + 1] == u'*')
                return pos;
            ++pos;
        } else if (c == u'\\') {
            // A backslash escapes the next character, a line break excepted.
            pos += pos + 1 < size && !isStringBreak(text[pos + 1].unicode()) ? 2 : 1;
            if (escaped)
                *escaped = true;
        } else {
            return pos;
        }
    }
}

Q_ALWAYS_INLINE CSSToken CSSTokenizer::next()
{
    const qsizetype size = m_text.size();
    const QChar *chars = m_text.data();
    CSSToken token;
    token.offset = m_position;
    if (m_position >= size) {
        token.kind = CSSTokenKind::End;
        return token;
    }

    qsizetype pos = m_position;
    const char16_t first = chars[pos].unicode();
    const auto single = [&](CSSTokenKind kind) {
        token.kind = kind;
        token.length = 1;
        m_position = pos + 1;
        return token;
    };

    switch (first) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n': {
        int lineFeeds = 0;
        while (pos < size && isWhitespace(chars[pos].unicode())) {
            lineFeeds += chars[pos].unicode() == u'\n';
            ++pos;
        }
        token.kind = CSSTokenKind::Whitespace;
        token.lineFeeds = lineFeeds;
        break;
    }
    case u'"':
    case u'\'': {
        // An escape inside a closed string ends nothing early: it is not
        // noted.
        const StringExtent extent = string(m_text, pos);
        token.kind = CSSTokenKind::String;
        token.terminated = extent.terminated;
        pos = extent.end;
        break;
    }
    case u'{':
        return single(CSSTokenKind::OpenBrace);
    case u'}':
        return single(CSSTokenKind::CloseBrace);
    case u';':
        return single(CSSTokenKind::Semicolon);
    case u'(': {
        // Most parentheses follow no "url".
        if (pos < 3 || (chars[pos - 1].unicode() | 0x20) != u'l')
            return single(CSSTokenKind::OpenParen);
        const std::optional<UrlExtent> extent = url(m_text, pos);
        if (!extent)
            return single(CSSTokenKind::OpenParen);
        token.kind = CSSTokenKind::Url;
        token.terminated = extent->terminated;
        pos = extent->end;
        break;
    }
    case u')':
        return single(CSSTokenKind::CloseParen);
    case u'[':
        return single(CSSTokenKind::OpenBracket);
    case u']':
        return single(CSSTokenKind::CloseBracket);
    default:
        if (first == u'/' && pos + 1 < size && chars[pos + 1] == u'*') {
            token.kind = CSSTokenKind::Comment;
            const qsizetype close = commentClose(m_text, pos + 2);
            token.terminated = close >= 0;
            pos = close >= 0 ? close + 2 : size;
            break;
        }
        token.kind = CSSTokenKind::Other;
        while (pos < size) {
            pos = nextCandidate(m_text, pos, Spaces::End, Scan::Blocks);
            if (pos >= size)
                break;
            const char16_t c = chars[pos].unicode();
            if (c == u'/') {
                if (pos + 1 < size && chars[pos + 1] == u'*')
                    break;
            } else if (c == u'\\') {
                m_escapeSeen = true;
                if (pos + 1 < size && !isStringBreak(chars[pos + 1].unicode()))
                    ++pos;
            } else {
                break;
            }
            ++pos;
        }
        break;
    }
    token.length = pos - token.offset;
    m_position = pos;
    return token;
}

inline CSSTokenizer::StringExtent CSSTokenizer::string(QStringView text, qsizetype quote)
{
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    const char16_t closing = chars[quote];
    for (qsizetype pos = quote + 1; pos < size;) {
#if defined(__SSE2__)
        // Past its first characters, eight at a time up to the closing
        // quote, a backslash or a line break: a string can hold a whole data
        // url.
        if (pos > quote + 8 && pos + 8 <= size) {
            const unsigned mask = unitsAmong(chars + pos, {closing, u'\\', u'\n', u'\r', u'\f'});
            if (!mask) {
                pos += 8;
                continue;
            }
            pos += std::countr_zero(mask) / 2;
        }
#endif
        const char16_t c = chars[pos];
        if (c == u'\\') {
            if (pos + 2 < size && chars[pos + 1] == u'\r' && chars[pos + 2] == u'\n')
                pos += 3;
            else
                pos += pos + 1 < size ? 2 : 1;
            continue;
        }
        if (c == closing)
            return {pos + 1, true};
        if (isStringBreak(c))
            return {pos, false};
        ++pos;
    }
    return {size, false};
}

inline std::optional<CSSTokenizer::UrlExtent> CSSTokenizer::url(QStringView text, qsizetype openParen)
{
    if (openParen < 3)
        return std::nullopt;
    const auto lower = [&](qsizetype i) { return char16_t(text[i].unicode() | 0x20); };
    if (lower(openParen - 3) != u'u' || lower(openParen - 2) != u'r' || lower(openParen - 1) != u'l')
        return std::nullopt;
    // "url" must be the whole name before the parenthesis: "myurl(", "-url("
    // or an escaped character before it make a function of another name.
    if (openParen > 3) {
        const char16_t before = text[openParen - 4].unicode();
        const char16_t letter = before | 0x20;
        if (before >= 0x80 || before == u'-' || before == u'_' || before == u'\\' || (before >= u'0' && before <= u'9')
            || (letter >= u'a' && letter <= u'z')) {
            return std::nullopt;
        }
        qsizetype backslashes = 0;
        while (openParen - 5 - backslashes >= 0 && text[openParen - 5 - backslashes] == u'\\')
            ++backslashes;
        if (backslashes % 2 == 1)
            return std::nullopt;
    }
    const qsizetype size = text.size();
    const QChar *chars = text.data();
    qsizetype pos = openParen + 1;
    while (pos < size && isWhitespace(chars[pos].unicode()))
        ++pos;
    if (pos < size && (chars[pos] == u'"' || chars[pos] == u'\''))
        return std::nullopt; // a function whose argument is a string
    for (; pos < size; ++pos) {
#if defined(__SSE2__)
        // What a url holds is passed over eight characters at a time up to
        // its ")" or a backslash: a data url can run to many kilobytes.
        for (; pos + 8 <= size; pos += 8) {
            if (const unsigned mask = unitsAmong(text.utf16() + pos, {u')', u'\\'})) {
                pos += std::countr_zero(mask) / 2;
                break;
            }
        }
        if (pos >= size)
            break;
#endif
        const char16_t c = chars[pos].unicode();
        if (c == u')')
            return UrlExtent{pos + 1, true};
        if (c == u'\\' && pos + 1 < size && !isStringBreak(chars[pos + 1].unicode()))
            ++pos;
    }
    return UrlExtent{size, false};
}

} // namespace velorin::model

namespace velorin::model {

// True when text ends with a backslash that escapes nothing yet, so it would
// escape whatever is written after it.
inline bool endsWithUnpairedBackslash(QStringView text)
{
    qsizetype count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == u'\\')
        ++count;
    return count % 2 == 1;
}

} // namespace velorin::model
