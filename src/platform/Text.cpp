#include "Text.h"

#include "HugePages.h"

#include <QString>

#include <algorithm>

namespace velorin::platform {

namespace {

template<typename Predicate>
QStringView trimmedBy(QStringView text, Predicate inSet)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && inSet(text[begin]))
        ++begin;
    while (end > begin && inSet(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QStringView trimmedSpaces(QStringView text)
{
    return trimmedBy(text, isSpace);
}

QStringView trimmedSpacesAndLineBreaks(QStringView text)
{
    return trimmedBy(text, isSpaceOrLineBreak);
}

} // namespace velorin::platform

namespace velorin::platform {

bool canonicallyEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    // Where the texts first differ in two ASCII characters, neither followed
    // by a character that could combine with it (all of those lie at U+0300
    // or above), their normal forms differ there too: an ASCII character
    // neither joins what stands before it nor moves.
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype first = 0;
    while (first < limit && a[first] == b[first])
        ++first;
    const auto standsAlone = [](QStringView text, qsizetype index) {
        return text[index].unicode() < 0x80 && (index + 1 == text.size() || text[index + 1].unicode() < 0x300);
    };
    if (first < limit && standsAlone(a, first) && standsAlone(b, first))
        return false;
    // Texts made only of characters below U+00C0 have no other canonical form.
    const auto plain = [](QStringView text) {
        for (QChar ch : text) {
            if (ch.unicode() >= 0xC0)
                return false;
        }
        return true;
    };
    if (plain(a) && plain(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_C)
        == b.toString().normalized(QString::NormalizationForm_C);
}

QString canonicalKey(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0xC0)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

} // namespace velorin::platform

namespace velorin::platform {

QString concat(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString result;
    result.reserve(size);
    for (QStringView part : parts)
        result += part;
    return result;
}

QString roomToGrowFor(qsizetype size)
{
    QString result;
    result.reserve(size + size / 16 + 64);
    // Filled next: a data: URI of millions of characters, one page fault a
    // huge page instead of one each 4 KiB.
    adviseHugePages(result.data(), result.capacity() * qsizetype(sizeof(QChar)));
    return result;
}

QString withRoomToGrow(QStringView text)
{
    QString result = roomToGrowFor(text.size());
    result.append(text);
    return result;
}

} // namespace velorin::platform
