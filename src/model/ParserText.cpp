/*
 * Trims ranges to offsets, copies waiting comments into strings and estimates rule counts.
 */
#include "ParserText.h"

#include "AsciiUnits.h"

#include <algorithm>

namespace velorin::model::CSSParser::detail {

std::pair<qsizetype, qsizetype> trimmedRange(QStringView whole, qsizetype from, qsizetype end)
{
    const QStringView trimmed = platform::trimmedSpacesAndLineBreaks(whole.sliced(from, end - from));
    // All blank: an empty range at end, without relying on where an empty view points.
    if (trimmed.isEmpty())
        return {end, end};
    const qsizetype start = trimmed.data() - whole.data();
    return {start, start + trimmed.size()};
}

Q_NEVER_INLINE QStringList textsOfSome(const PendingComments &comments)
{
    QStringList texts;
    texts.reserve(comments.size());
    for (QStringView comment : comments)
        texts.append(comment.toString());
    return texts;
}

qsizetype expectedRulesets(QStringView text)
{
    // A text of 40 opening braces alone gives min(40, 10) = 10.
    return std::min(countUnit(text, u'{'), text.size() / 4);
}

} // namespace velorin::model::CSSParser::detail
