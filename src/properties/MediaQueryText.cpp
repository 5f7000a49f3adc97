/*
 * Rewrites a typed media condition into one canonical spelling. A first pass cuts the text at
 * separators outside parentheses, and a second joins the pieces again, wrapping bare conditions in
 * parentheses.
 */
#include "MediaQueryText.h"

#include "platform/Text.h"

#include <QStringList>

namespace velorin::properties {

using platform::trimmedSpaces;

namespace {

bool isWhiteSpace(QChar ch)
{
    return ch.isSpace();
}

// Whether the word "and" in any letter case stands at i, with white space
// (or the text's ends) on both sides.
bool joiningAndAt(QStringView text, qsizetype i)
{
    if (i + 3 > text.size())
        return false;
    if (text.sliced(i, 3).compare(u"and", Qt::CaseInsensitive) != 0)
        return false;
    const bool spaceBefore = i == 0 || isWhiteSpace(text[i - 1]);
    const bool spaceAfter = i + 3 == text.size() || isWhiteSpace(text[i + 3]);
    return spaceBefore && spaceAfter;
}

} // namespace

QString normalizedMediaQuery(QStringView typed)
{
    const QStringView text = trimmedSpaces(typed);
    if (text.isEmpty())
        return {};

    // Conditions at even positions, separators at odd ones.
    QStringList parts;
    QString condition;
    int depth = 0;
    const auto closeCondition = [&](QStringView separator) {
        parts.append(trimmedSpaces(condition).toString());
        parts.append(separator.toString());
        condition.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            // A stray ")" must not take the depth below zero, or later separators would not count
            // as top level.
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && ch == u',') {
            closeCondition(u",");
            continue;
        } else if (depth == 0 && joiningAndAt(text, i)) {
            closeCondition(u" and ");
            // Together with the loop's ++i this skips the three letters of the word.
            i += 2;
            continue;
        }
        condition += ch;
    }
    // The last condition has no separator after it; after a trailing comma it is empty.
    parts.append(trimmedSpaces(condition).toString());

    QString result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // "screen AND max-width: 768px" gives "screen", " and " and "max-width: 768px"; only the
        // last is wrapped, so the result is "screen and (max-width: 768px)".
        const bool wrap = i % 2 == 0 && !part.isEmpty() && part.contains(u':') && !part.contains(u'(');
        if (wrap)
            result += u'(';
        result += part;
        if (wrap)
            result += u')';
    }
    return result;
}

} // namespace velorin::properties
