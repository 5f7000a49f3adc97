#include "SelectorText.h"

#include "CSSTokenizer.h"
#include "platform/Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

namespace velorin::model::CSSNesting::detail {

using platform::trimmedSpacesAndLineBreaks;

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
bool isPlain(QStringView text, int allows, int *needs)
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

// The same within the text being written into out from start: what stands
// before start is no part of it.
void appendApart(QString &out, qsizetype start, QStringView text)
{
    if (!text.isEmpty() && text.front() == u'*' && out.size() > start && out.back() == u'/')
        out += u' ';
    out += text;
}

// Where the string whose quote stands at quote ends, by the tokenizer's
// rules: past its closing quote, or, when a line break or the end of the
// text cuts it off, there.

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

} // namespace velorin::model::CSSNesting::detail
