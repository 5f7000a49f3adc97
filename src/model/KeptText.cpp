#include "KeptText.h"

#include "AsciiUnits.h"
#include "platform/HugePages.h"
#include "platform/Text.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::model {

namespace {

bool isAscii(QStringView text, qsizetype index)
{
    return text[index].unicode() < 0x80;
}

// Equal stretches are skipped a block at a time with memcmp, which is several
// times faster than a loop over characters on a megabyte of text.
constexpr qsizetype comparisonBlock = 256;

qsizetype commonPrefixSize(QStringView a, QStringView b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype size = 0;
    while (size + comparisonBlock <= limit
           && std::memcmp(a.data() + size, b.data() + size, comparisonBlock * sizeof(QChar)) == 0) {
        size += comparisonBlock;
    }
    while (size < limit && a[size] == b[size])
        ++size;
    return size;
}

// At most limit characters.
qsizetype commonSuffixSize(QStringView a, QStringView b, qsizetype limit)
{
    const QChar *endA = a.data() + a.size();
    const QChar *endB = b.data() + b.size();
    qsizetype size = 0;
    while (size + comparisonBlock <= limit
           && std::memcmp(endA - size - comparisonBlock, endB - size - comparisonBlock, comparisonBlock * sizeof(QChar))
               == 0) {
        size += comparisonBlock;
    }
    while (size < limit && *(endA - size - 1) == *(endB - size - 1))
        ++size;
    return size;
}

// Equality as Unicode text of two UTF-16 texts; see sameUnicodeText().
bool sameUtf16Text(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    qsizetype prefix = commonPrefixSize(a, b);
    // Cut before an ASCII character both texts have at the cut (or at an end).
    const auto cutsCleanly = [&](qsizetype index) {
        return (index == a.size() || isAscii(a, index)) && (index == b.size() || isAscii(b, index));
    };
    while (prefix > 0 && !cutsCleanly(prefix))
        --prefix;

    qsizetype suffix = commonSuffixSize(a, b, std::min(a.size(), b.size()) - prefix);
    // The common tail must start with an ASCII character.
    while (suffix > 0 && !isAscii(a, a.size() - suffix))
        --suffix;

    return platform::canonicallyEqual(a.sliced(prefix, a.size() - prefix - suffix),
                                      b.sliced(prefix, b.size() - prefix - suffix));
}

constexpr qsizetype AsciiBlock = 16;

// Whether the 16 bytes at bytes are ASCII and equal, one for one, to the 16
// UTF-16 units at units.
bool asciiBlockEqual(const char16_t *units, const uchar *bytes)
{
#if defined(__SSE2__)
    const __m128i narrow = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    if (_mm_movemask_epi8(narrow) != 0)
        return false;
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + 8));
    const __m128i equal = _mm_and_si128(_mm_cmpeq_epi16(_mm_unpacklo_epi8(narrow, zero), low),
                                        _mm_cmpeq_epi16(_mm_unpackhi_epi8(narrow, zero), high));
    return _mm_movemask_epi8(equal) == 0xFFFF;
#else
    for (qsizetype i = 0; i < AsciiBlock; ++i) {
        if (bytes[i] >= 0x80 || units[i] != bytes[i])
            return false;
    }
    return true;
#endif
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the UTF-8 sequence that fills bytes[0, count) exactly;
// nullopt when it is not one well-formed sequence.
std::optional<char32_t> decodeSequence(const uchar *bytes, qsizetype count)
{
    const uchar lead = bytes[0];
    qsizetype length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        length = 1;
        point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (length != count)
        return std::nullopt;
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return std::nullopt;
        point = (point << 6) | (bytes[i] & 0x3F);
    }
    return point;
}

// The length of the UTF-8 sequence that begins with lead, or 0.
qsizetype sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The number of UTF-16 units point takes when units[0, available) holds it
// there, else 0.
qsizetype matchUnits(char32_t point, const char16_t *units, qsizetype available)
{
    if (point < 0x10000)
        return available >= 1 && units[0] == point ? 1 : 0;
    const char32_t offset = point - 0x10000;
    const char16_t high = char16_t(0xD800 + (offset >> 10));
    const char16_t low = char16_t(0xDC00 + (offset & 0x3FF));
    return available >= 2 && units[0] == high && units[1] == low ? 2 : 0;
}

// A place in both texts: so many UTF-16 units of one, so many bytes of the
// other.
struct Place
{
    qsizetype units = 0;
    qsizetype bytes = 0;
};

// Where the two texts first differ, reading both from the start character
// by character.
Place commonStart(QStringView text, QByteArrayView utf8)
{
    const char16_t *units = text.utf16();
    const auto *bytes = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype unitCount = text.size();
    const qsizetype byteCount = utf8.size();
    Place at;
    for (;;) {
        while (at.units + AsciiBlock <= unitCount && at.bytes + AsciiBlock <= byteCount
               && asciiBlockEqual(units + at.units, bytes + at.bytes)) {
            at.units += AsciiBlock;
            at.bytes += AsciiBlock;
        }
        if (at.units == unitCount || at.bytes == byteCount)
            return at;
        const uchar lead = bytes[at.bytes];
        if (lead < 0x80) {
            if (units[at.units] != lead)
                return at;
            ++at.units;
            ++at.bytes;
            continue;
        }
        const qsizetype length = sequenceLength(lead);
        if (length == 0 || at.bytes + length > byteCount)
            return at;
        const std::optional<char32_t> point = decodeSequence(bytes + at.bytes, length);
        const qsizetype matched = point ? matchUnits(*point, units + at.units, unitCount - at.units) : 0;
        if (matched == 0)
            return at;
        at.units += matched;
        at.bytes += length;
    }
}

// How far the two texts agree reading back from their ends, not reaching
// into the first from.units units and from.bytes bytes.
Place commonEnd(QStringView text, QByteArrayView utf8, Place from)
{
    const char16_t *units = text.utf16();
    const auto *bytes = reinterpret_cast<const uchar *>(utf8.data());
    qsizetype unitEnd = text.size();
    qsizetype byteEnd = utf8.size();
    for (;;) {
        while (unitEnd - AsciiBlock >= from.units && byteEnd - AsciiBlock >= from.bytes
               && asciiBlockEqual(units + unitEnd - AsciiBlock, bytes + byteEnd - AsciiBlock)) {
            unitEnd -= AsciiBlock;
            byteEnd -= AsciiBlock;
        }
        if (unitEnd == from.units || byteEnd == from.bytes)
            break;
        const uchar last = bytes[byteEnd - 1];
        if (last < 0x80) {
            if (units[unitEnd - 1] != last)
                break;
            --unitEnd;
            --byteEnd;
            continue;
        }
        qsizetype start = byteEnd - 1;
        while (start > from.bytes && byteEnd - start < 4 && isContinuation(bytes[start]))
            --start;
        const std::optional<char32_t> point = decodeSequence(bytes + start, byteEnd - start);
        if (!point)
            break;
        const qsizetype need = *point < 0x10000 ? 1 : 2;
        if (unitEnd - need < from.units || matchUnits(*point, units + unitEnd - need, need) == 0)
            break;
        unitEnd -= need;
        byteEnd = start;
    }
    return {text.size() - unitEnd, utf8.size() - byteEnd};
}

// One character forward from at in both texts, which agree there.
Place stepForward(QStringView text, QByteArrayView utf8, Place at)
{
    const qsizetype length = qMax<qsizetype>(1, sequenceLength(uchar(utf8[at.bytes])));
    const qsizetype units = QChar::isHighSurrogate(text[at.units].unicode()) ? 2 : 1;
    return {at.units + units, at.bytes + length};
}

// One character back from at in both texts, which agree before it.
Place stepBack(QStringView text, QByteArrayView utf8, Place at)
{
    qsizetype bytes = at.bytes - 1;
    while (bytes > 0 && isContinuation(uchar(utf8[bytes])))
        --bytes;
    const qsizetype units = at.units >= 2 && QChar::isLowSurrogate(text[at.units - 1].unicode()) ? 2 : 1;
    return {at.units - units, bytes};
}

} // namespace

namespace {

#if defined(__SSE2__)
// Whether the 16 units at units are all ASCII; a and b are its two halves.
bool asciiUnits16(const char16_t *units, __m128i &a, __m128i &b)
{
    a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + 8));
    return asciiUnits(_mm_or_si128(a, b));
}
#endif

// Copies the ASCII characters text begins with into out as bytes: how many
// there are.
qsizetype copyAscii(uchar *out, QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype count = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    __m128i a;
    __m128i b;
    for (; i + 16 <= count && asciiUnits16(units + i, a, b); i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
#endif
    for (; i < count && units[i] < 0x80; ++i)
        out[i] = uchar(units[i]);
    return i;
}

// Encodes text, which holds no unpaired surrogate, into out, which has room
// for it: where its bytes end.
uchar *encodeInto(uchar *out, QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype count = text.size();
    qsizetype i = 0;
    while (i < count) {
        const qsizetype ascii = copyAscii(out, text.sliced(i));
        out += ascii;
        i += ascii;
        if (i == count)
            break;
        const char32_t unit = units[i];
        if (unit < 0x800) {
            *out++ = uchar(0xC0 | (unit >> 6));
            *out++ = uchar(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit)) {
            const char32_t point = QChar::surrogateToUcs4(char16_t(unit), units[i + 1]);
            *out++ = uchar(0xF0 | (point >> 18));
            *out++ = uchar(0x80 | ((point >> 12) & 0x3F));
            *out++ = uchar(0x80 | ((point >> 6) & 0x3F));
            *out++ = uchar(0x80 | (point & 0x3F));
            ++i;
        } else {
            *out++ = uchar(0xE0 | (unit >> 12));
            *out++ = uchar(0x80 | ((unit >> 6) & 0x3F));
            *out++ = uchar(0x80 | (unit & 0x3F));
        }
        ++i;
    }
    return out;
}

} // namespace

std::optional<qsizetype> utf8Size(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype count = text.size();
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < count) {
#if defined(__SSE2__)
        __m128i a;
        __m128i b;
        for (; i + 16 <= count && asciiUnits16(units + i, a, b); i += 16)
            bytes += 16;
        while (i + 8 <= count && asciiUnits(units + i)) {
            i += 8;
            bytes += 8;
        }
        if (i == count)
            break;
#endif
        const char16_t unit = units[i];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == count || !QChar::isLowSurrogate(units[i + 1]))
                return std::nullopt;
            bytes += 4;
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return std::nullopt;
        } else {
            bytes += 3;
        }
        ++i;
    }
    return bytes;
}

QByteArray encodeUtf8(QStringView text, qsizetype size)
{
    QByteArray utf8(size, Qt::Uninitialized);
    platform::adviseHugePages(utf8.data(), size);
    [[maybe_unused]] const uchar *end = encodeInto(reinterpret_cast<uchar *>(utf8.data()), text);
    Q_ASSERT(end == reinterpret_cast<const uchar *>(utf8.constData()) + size);
    return utf8;
}

std::optional<QByteArray> exactUtf8(QStringView text, WideUnitPlaces *wide)
{
    // A stylesheet is most often ASCII throughout, or nearly: it is
    // encoded in one pass into room of its size and a little more. Only
    // when its characters outside ASCII need more than that is the size of
    // the rest counted before the rest is encoded.
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    QByteArray utf8(size + size / 64 + 16, Qt::Uninitialized);
    platform::adviseHugePages(utf8.data(), utf8.size());
    auto *const begin = reinterpret_cast<uchar *>(utf8.data());
    uchar *out = begin;
    // Room for the rest as ASCII is always left: a character outside it
    // takes up to two bytes more than its units.
    qsizetype spare = utf8.size() - size;
    if (wide) {
        wide->places.clear();
        wide->complete = false;
    }
    bool noting = wide != nullptr;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype ascii = copyAscii(out, text.sliced(i));
        out += ascii;
        i += ascii;
        if (i == size)
            break;
        const char16_t unit = units[i];
        if (QChar::isSurrogate(unit)
            && (QChar::isLowSurrogate(unit) || i + 1 == size || !QChar::isLowSurrogate(units[i + 1])))
            return std::nullopt;
        if (spare < 2) {
            // Out of room: the rest is counted, then encoded.
            const QStringView rest = text.sliced(i);
            const std::optional<qsizetype> restSize = utf8Size(rest);
            if (!restSize)
                return std::nullopt;
            const qsizetype done = out - begin;
            utf8.resize(done + *restSize);
            [[maybe_unused]] const uchar *end = encodeInto(reinterpret_cast<uchar *>(utf8.data()) + done, rest);
            Q_ASSERT(end == reinterpret_cast<const uchar *>(utf8.constData()) + utf8.size());
            return utf8;
        }
        const qsizetype width = QChar::isHighSurrogate(unit) ? 2 : 1;
        if (noting) {
            noting = qsizetype(wide->places.size()) + width <= wide->most;
            for (qsizetype k = 0; noting && k < width; ++k)
                wide->places.push_back(quint32(i + k));
        }
        uchar *const next = encodeInto(out, text.sliced(i, width));
        spare -= (next - out) - width;
        out = next;
        i += width;
    }
    if (noting)
        wide->complete = true;
    else if (wide)
        wide->places = {};
    utf8.truncate(out - begin);
    // The model keeps the text: the room left over goes back.
    utf8.squeeze();
    return utf8;
}

KeptText::KeptText(const QString &text, const QByteArray &utf8)
    : m_utf8(utf8)
    , m_size(text.size())
{
    if (utf8.isNull())
        *this = KeptText(text);
}

KeptText::KeptText(const QString &text)
    : m_size(text.size())
{
    // UTF-8 cannot hold an unpaired surrogate: such a text is kept as it is.
    std::optional<QByteArray> utf8 = exactUtf8(text);
    m_isUtf8 = utf8.has_value();
    if (m_isUtf8)
        m_utf8 = std::move(*utf8);
    else
        m_text = text;
}

KeptText KeptText::sharing(const QString &text)
{
    KeptText kept;
    kept.m_isUtf8 = false;
    kept.m_text = text;
    kept.m_size = text.size();
    return kept;
}

bool KeptText::compact()
{
    // Nobody else can take a copy of the characters but through this
    // object: once the count of their holders is one, it stays one.
    if (m_isUtf8 || !m_text.isDetached())
        return false;
    std::optional<QByteArray> utf8 = exactUtf8(m_text);
    if (!utf8)
        return false;
    m_utf8 = std::move(*utf8);
    m_text = QString();
    m_isUtf8 = true;
    m_decoded.reset();
    m_widePlaces.reset();
    return true;
}

QString KeptText::toString() const
{
    if (m_decoded)
        return *m_decoded;
    return m_isUtf8 ? QString::fromUtf8(m_utf8) : m_text;
}

const QString &KeptText::cachedString() const
{
    if (!m_isUtf8)
        return m_text;
    if (!m_decoded)
        m_decoded = QString::fromUtf8(m_utf8);
    return *m_decoded;
}

bool KeptText::breaksWithCrLf() const
{
    if (!m_isUtf8) {
        const qsizetype lineFeed = m_text.indexOf(u'\n');
        return lineFeed > 0 && m_text[lineFeed - 1] == u'\r';
    }
    const qsizetype lineFeed = m_utf8.indexOf('\n');
    return lineFeed > 0 && m_utf8[lineFeed - 1] == '\r';
}

bool KeptText::equals(QStringView text) const
{
    if (!m_isUtf8)
        return text == m_text;
    if (text.size() != m_size)
        return false;
    const Place common = commonStart(text, m_utf8);
    return common.units == text.size() && common.bytes == m_utf8.size();
}

// As for two UTF-16 texts, only the stretch where the texts differ is
// normalized: a stylesheet of a megabyte with one accented letter would
// otherwise be normalized whole on every edit. Cutting both texts where they
// hold the same ASCII character is safe, since an ASCII character is never
// decomposed, never combines with what precedes it and stops combining
// marks from being reordered across it.
bool KeptText::sameUnicodeText(QStringView text) const
{
    if (!m_isUtf8)
        return sameUtf16Text(text, m_text);
    const QByteArrayView utf8(m_utf8);
    Place prefix = commonStart(text, utf8);
    if (prefix.units == text.size() && prefix.bytes == utf8.size())
        return true;
    // Two different ASCII characters that nothing after them can combine
    // with (see canonicallyEqual()) settle it without decoding the rest.
    if (prefix.units < text.size() && prefix.bytes < utf8.size() && text[prefix.units].unicode() < 0x80
        && uchar(utf8[prefix.bytes]) < 0x80
        && (prefix.units + 1 == text.size() || text[prefix.units + 1].unicode() < 0x300)
        && (prefix.bytes + 1 == utf8.size() || uchar(utf8[prefix.bytes + 1]) < 0x80)) {
        return false;
    }
    // Cut before an ASCII character both texts have at the cut (or at an end).
    const auto cutsCleanly = [&](Place at) {
        return (at.units == text.size() || text[at.units].unicode() < 0x80)
            && (at.bytes == utf8.size() || uchar(utf8[at.bytes]) < 0x80);
    };
    while ((prefix.units > 0 || prefix.bytes > 0) && !cutsCleanly(prefix))
        prefix = stepBack(text, utf8, prefix);

    Place suffix = commonEnd(text, utf8, prefix);
    // The common tail must start with an ASCII character.
    while (suffix.units > 0 && text[text.size() - suffix.units].unicode() >= 0x80) {
        const Place start{text.size() - suffix.units, utf8.size() - suffix.bytes};
        const Place next = stepForward(text, utf8, start);
        suffix = {text.size() - next.units, utf8.size() - next.bytes};
    }

    return platform::canonicallyEqual(
        text.sliced(prefix.units, text.size() - prefix.units - suffix.units),
        QString::fromUtf8(utf8.sliced(prefix.bytes, utf8.size() - prefix.bytes - suffix.bytes)));
}

const std::vector<KeptText::WidePlace> &KeptText::widePlaces() const
{
    if (!m_widePlaces) {
        auto places = std::make_shared<std::vector<WidePlace>>();
        const auto *bytes = reinterpret_cast<const uchar *>(m_utf8.constData());
        const qsizetype count = m_utf8.size();
        qsizetype unit = 0;
        qsizetype extra = 0;
        qsizetype i = 0;
        while (i < count) {
            // Eight ASCII bytes at a time: most of a stylesheet.
            while (i + 8 <= count) {
                quint64 word;
                std::memcpy(&word, bytes + i, sizeof word);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
                unit += 8;
            }
            if (i == count)
                break;
            if (bytes[i] < 0x80) {
                ++i;
                ++unit;
                continue;
            }
            const qsizetype length = qMax<qsizetype>(1, sequenceLength(bytes[i]));
            const bool pair = length == 4;
            const qsizetype units = pair ? 2 : 1;
            extra += length - units;
            places->push_back(WidePlace{quint32(unit), quint32(extra), pair});
            unit += units;
            i += length;
        }
        m_widePlaces = std::move(places);
    }
    return *m_widePlaces;
}

std::optional<qsizetype> KeptText::byteOffset(qsizetype offset) const
{
    if (offset < 0 || offset > m_size)
        return std::nullopt;
    const std::vector<WidePlace> &places = widePlaces();
    // The last wide character that begins before offset.
    const auto after = std::upper_bound(places.begin(), places.end(), offset, [](qsizetype at, const WidePlace &place) {
        return at <= qsizetype(place.unit);
    });
    if (after == places.begin())
        return offset;
    const WidePlace &before = *(after - 1);
    if (before.pair && qsizetype(before.unit) + 1 == offset)
        return std::nullopt;
    return offset + qsizetype(before.extraAfter);
}

std::optional<qsizetype> KeptText::commonPrefixAt(qsizetype offset, QStringView text) const
{
    if (!m_isUtf8) {
        if (offset < 0 || offset > m_text.size())
            return std::nullopt;
        const QStringView rest = QStringView(m_text).sliced(offset);
        return commonPrefixSize(rest, text);
    }
    const std::optional<qsizetype> byte = byteOffset(offset);
    if (!byte)
        return std::nullopt;
    return commonStart(text, QByteArrayView(m_utf8).sliced(*byte)).units;
}

std::optional<qsizetype> KeptText::commonSuffixBefore(qsizetype end, QStringView text) const
{
    if (!m_isUtf8) {
        if (end < 0 || end > m_text.size())
            return std::nullopt;
        const QStringView before = QStringView(m_text).first(end);
        return commonSuffixSize(before, text, std::min(before.size(), text.size()));
    }
    const std::optional<qsizetype> byte = byteOffset(end);
    if (!byte)
        return std::nullopt;
    return commonEnd(text, QByteArrayView(m_utf8).first(*byte), Place()).units;
}

int KeptText::asciiAt(qsizetype offset) const
{
    if (!m_isUtf8)
        return m_text[offset].unicode() < 0x80 ? int(m_text[offset].unicode()) : -1;
    const std::optional<qsizetype> byte = byteOffset(offset);
    if (!byte)
        return -1;
    const uchar at = uchar(m_utf8[*byte]);
    return at < 0x80 ? int(at) : -1;
}

std::optional<QString> KeptText::slice(qsizetype from, qsizetype to) const
{
    if (!m_isUtf8)
        return m_text.sliced(from, to - from);
    const std::optional<qsizetype> start = byteOffset(from);
    const std::optional<qsizetype> end = byteOffset(to);
    if (!start || !end)
        return std::nullopt;
    return QString::fromUtf8(QByteArrayView(m_utf8).sliced(*start, *end - *start));
}

} // namespace velorin::model
