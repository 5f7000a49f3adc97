#pragma once

#include <QString>

namespace velorin::code {

// A text as the code tab's view holds it, and its number of lines (line
// breaks plus one): what filling the view needs to know first. The view
// knows "\n" alone as a line break; CR LF, a lone CR, U+2029 and the two
// frame marks U+FDD0 and U+FDD1 each become one, as Qt's text document reads
// them, and every other character is kept. text shares its characters when
// it holds none of those.
struct LineFeedText
{
    QString text;
    qsizetype lineCount = 1;
};
LineFeedText lineFeedTextOf(const QString &text);

} // namespace velorin::code
