#pragma once

// Small questions about the text that the stylesheet readers (DocumentParser,
// BodyParser) ask again and again: trimming as the readers do it, and the
// comments waiting for the next item. They live apart so both readers share
// one definition of each; the ones asked per declaration stay inline.

#include "platform/Text.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace velorin::model::CSSParser::detail {

// The range of text with whitespace trimmed from both ends, as offsets into
// whole.
std::pair<qsizetype, qsizetype> trimmedRange(QStringView whole, qsizetype from, qsizetype end);

// trimmedSpacesAndLineBreaks(), with what most texts need answered here:
// the ASCII characters of the set are taken off at once, and only a text
// that then begins or ends outside ASCII is handed on.
// The ASCII characters trimmedSpacesAndLineBreaks() takes off: a space, a
// tab, a line break, a form feed or a vertical tab.
inline bool isAsciiTrimmed(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

inline QStringView quickTrimmed(QStringView text)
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
    return platform::trimmedSpacesAndLineBreaks(rest);
}

inline bool isBlank(QStringView text)
{
    for (QChar ch : text) {
        if (!platform::isSpaceOrLineBreak(ch))
            return false;
    }
    return true;
}

inline QStringView rightTrimmed(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && platform::isSpaceOrLineBreak(text[end - 1]))
        --end;
    return text.first(end);
}

// text without the spaces (not line breaks) at its end; at its start.
inline QStringView withoutTrailingSpaces(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && platform::isSpace(text[end - 1]))
        --end;
    return text.first(end);
}

inline QStringView withoutLeadingSpaces(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && platform::isSpace(text[start]))
        ++start;
    return text.sliced(start);
}

// Comments waiting for the next declaration or rule, as they stand in the
// text being read.
using PendingComments = QList<QStringView>;

// The texts of comments, views of the text being read, as strings.
Q_NEVER_INLINE QStringList textsOfSome(const PendingComments &comments);

// Asked at the end of every rule, which nearly always has none.
Q_ALWAYS_INLINE QStringList textsOf(const PendingComments &comments)
{
    return comments.isEmpty() ? QStringList() : textsOfSome(comments);
}

// The text of comment, a view of the text being read; nothing for a null view.
inline std::optional<QString> commentOrNone(QStringView comment)
{
    return comment.isNull() ? std::nullopt : std::optional<QString>(comment.toString());
}

// How many rules a text may hold, to size their room once: a rule has an
// opening brace of its own (nesting and kept blocks make the count an
// estimate either way), and takes a few characters at the least, which keeps
// a text of braces alone from reserving much.
qsizetype expectedRulesets(QStringView text);

} // namespace velorin::model::CSSParser::detail
