#include "RulesetSearch.h"

#include "model/DeclarationBlock.h"

#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::canvas {

namespace {

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

constexpr bool isLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

// Whether the size bytes at text equal folded (lower-case ASCII) once
// lower-cased.
bool equalsFolded(const char *text, const char *folded, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (lowerAscii(text[i]) != folded[i])
            return false;
    }
    return true;
}

// Where folded (lower-case ASCII, not empty) first occurs in the size bytes
// at text once they are lower-cased, from from on; -1 when it does not.
// Bytes outside ASCII never match.
qsizetype findFolded(const char *text, qsizetype size, qsizetype from, QByteArrayView folded)
{
    const qsizetype length = folded.size();
    if (size - from < length)
        return -1;
    const char first = folded.front();
    const char last = folded.back();
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen places at a time: those whose first and last bytes match, by
    // letter case for letters, are compared in full.
    const __m128i firstBytes = _mm_set1_epi8(first);
    const __m128i lastBytes = _mm_set1_epi8(last);
    const __m128i firstCase = _mm_set1_epi8(isLowerLetter(first) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(isLowerLetter(last) ? 0x20 : 0);
    for (; i + length - 1 + 16 <= size; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + length - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, firstCase), firstBytes),
                                           _mm_cmpeq_epi8(_mm_or_si128(ends, lastCase), lastBytes));
        for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const qsizetype at = i + qCountTrailingZeroBits(mask);
            if (length <= 2 || equalsFolded(text + at + 1, folded.data() + 1, length - 2))
                return at;
        }
    }
#endif
    for (; i + length <= size; ++i) {
        if (lowerAscii(text[i]) == first && equalsFolded(text + i + 1, folded.data() + 1, length - 1))
            return i;
    }
    return -1;
}

// Whether folded (lower-case ASCII, not empty) occurs in text once its
// units are lower-cased; nullopt when text holds a unit outside ASCII
// before an answer is found (one of those may fold to ASCII).
std::optional<bool> occursFoldedInAscii(QStringView text, QByteArrayView folded)
{
    const qsizetype length = folded.size();
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    const auto lower = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit | 0x20) : unit; };
    for (qsizetype i = 0; i + length <= size; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x80)
            return std::nullopt;
        if (lower(unit) != char16_t(folded[0]))
            continue;
        qsizetype k = 1;
        while (k < length && units[i + k] < 0x80 && lower(units[i + k]) == char16_t(folded[k]))
            ++k;
        if (k == length)
            return true;
        if (units[i + k] >= 0x80)
            return std::nullopt;
    }
    for (qsizetype i = std::max<qsizetype>(0, size - length + 1); i < size; ++i) {
        if (units[i] >= 0x80)
            return std::nullopt;
    }
    return false;
}

} // namespace

RulesetSearch::RulesetSearch(QStringView query)
    : m_query(query)
{
    m_asciiFolded.reserve(query.size());
    for (const QChar unit : query) {
        // A surrogate folds to a surrogate, and only with its partner.
        const char32_t folded = unit.isSurrogate() ? unit.unicode() : QChar::toCaseFolded(char32_t(unit.unicode()));
        if (folded >= 0x80) {
            m_asciiFolded.clear();
            return;
        }
        m_asciiFolded.append(char(folded));
    }
    m_searchesFoldedText = !m_asciiFolded.contains('\0');
}

bool RulesetSearch::occursIn(QStringView text) const
{
    if (!m_asciiFolded.isEmpty()) {
        if (const std::optional<bool> found = occursFoldedInAscii(text, m_asciiFolded))
            return *found;
    }
    return text.contains(m_query, Qt::CaseInsensitive);
}

bool RulesetSearch::occursInAscii(const char *text, qsizetype size) const
{
    return !m_asciiFolded.isEmpty() && findFolded(text, size, 0, m_asciiFolded) >= 0;
}

qsizetype RulesetSearch::findInFoldedText(const char *texts, qsizetype size, qsizetype from) const
{
    return m_asciiFolded.isEmpty() ? -1 : findFolded(texts, size, from, m_asciiFolded);
}

bool RulesetSearch::matches(const model::CSSRuleset &ruleset) const
{
    bool ascii = false;
    if (const QUtf8StringView read = ruleset.readSelector(&ascii); read.data() && ascii) {
        if (occursInAscii(read.data(), read.size()))
            return true;
    } else if (const QString *held = ruleset.heldSelector(); held || read.data()) {
        if (held ? occursIn(*held) : occursIn(ruleset.selector()))
            return true;
    }
    if (const std::optional<QString> &media = ruleset.mediaQuery(); media && matchesMedia(*media))
        return true;
    return matchesDeclarations(ruleset);
}

bool RulesetSearch::matchesMedia(const QString &condition) const
{
    if (condition.constData() != m_lastMedia || condition.size() != m_lastMediaSize) {
        m_lastMedia = condition.constData();
        m_lastMediaSize = condition.size();
        m_lastMediaMatched = occursIn(condition);
    }
    return m_lastMediaMatched;
}

bool RulesetSearch::matchesDeclarations(const model::CSSRuleset &ruleset) const
{
    const model::DeclarationBlock *block = ruleset.readDeclarations();
    if (!block || !block->isAscii() || block->size() == 0) {
        return ruleset.anyDeclaration([this](auto name, auto value) {
            return name.contains(m_query, Qt::CaseInsensitive) || value.contains(m_query, Qt::CaseInsensitive);
        });
    }
    if (m_asciiFolded.isEmpty())
        return false;
    // The declarations stand in order in the text, names and values apart
    // by a colon and spaces (comments and nested rules may sit between
    // two): the whole run is searched at once, and a match counts only
    // inside one name or one value.
    const qsizetype count = block->size();
    const char *start = block->nameAt(0).data();
    const QUtf8StringView lastValue = block->valueAt(count - 1);
    const qsizetype size = lastValue.data() + lastValue.size() - start;
    const qsizetype length = m_asciiFolded.size();
    qsizetype entry = 0;
    for (qsizetype at = findFolded(start, size, 0, m_asciiFolded); at >= 0;
         at = findFolded(start, size, at + 1, m_asciiFolded)) {
        const char *found = start + at;
        while (entry + 1 < count && block->nameAt(entry + 1).data() <= found)
            ++entry;
        const QUtf8StringView name = block->nameAt(entry);
        const QUtf8StringView value = block->valueAt(entry);
        const auto holds = [found, length](QUtf8StringView text) {
            return found >= text.data() && found + length <= text.data() + text.size();
        };
        if (holds(name) || holds(value))
            return true;
    }
    return false;
}

} // namespace velorin::canvas
