#include "LineFeedText.h"

#include <QtAlgorithms>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::code {

namespace {

bool breaksLine(QChar ch)
{
    switch (ch.unicode()) {
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xfdd0: // the document's mark for the start of a frame
    case 0xfdd1: // and for its end
        return true;
    default:
        return false;
    }
}

QString documentForm(const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !breaksLine(chars[first]))
        ++first;
    if (first == size)
        return text;
    QString form;
    form.reserve(size);
    form.append(chars, first);
    for (qsizetype i = first; i < size; ++i) {
        const QChar ch = chars[i];
        if (ch == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            continue; // the line feed that follows makes the one break
        form.append(breaksLine(ch) ? QChar(u'\n') : ch);
    }
    return form;
}

} // namespace

LineFeedText lineFeedTextOf(const QString &text)
{
    // One pass over text (tens of megabytes for a large stylesheet, read on
    // the main thread before anything can be shown), eight characters at a
    // time where the processor allows.
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype breaks = 0;
    bool replaced = false;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(short(u'\n'));
    const __m128i carriageReturn = _mm_set1_epi16(short(u'\r'));
    const __m128i paragraph = _mm_set1_epi16(short(QChar::ParagraphSeparator));
    const __m128i frameMarks = _mm_set1_epi16(short(0xfdd1)); // U+FDD0 and U+FDD1 with the low bit set
    const __m128i lowBit = _mm_set1_epi16(1);
    __m128i found = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        // Two mask bits per matching character.
        breaks += qPopulationCount(uint(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, lineFeed)))) / 2;
        found = _mm_or_si128(found, _mm_cmpeq_epi16(eight, carriageReturn));
        found = _mm_or_si128(found, _mm_cmpeq_epi16(eight, paragraph));
        found = _mm_or_si128(found, _mm_cmpeq_epi16(_mm_or_si128(eight, lowBit), frameMarks));
    }
    replaced = _mm_movemask_epi8(found) != 0;
#endif
    for (; i < size; ++i) {
        breaks += chars[i] == u'\n';
        replaced = replaced || breaksLine(QChar(chars[i]));
    }
    if (!replaced)
        return {text, breaks + 1};
    LineFeedText form{documentForm(text), 1};
    form.lineCount += form.text.count(u'\n');
    return form;
}

} // namespace velorin::code
