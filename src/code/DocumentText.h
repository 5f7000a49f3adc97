#pragma once

#include <QString>

namespace velorin::code {

// A text as a QTextDocument holds it once filled with it, line breaks read
// back as "\n", and its number of lines (line breaks plus one): what filling
// a document needs to know first. The document takes CR LF, a lone CR,
// U+2029 and the two frame marks U+FDD0 and U+FDD1 each as one line break
// and keeps every other character; text shares its characters when it holds
// none of those.
struct DocumentText
{
    QString text;
    qsizetype lineCount = 1;
};
DocumentText documentTextOf(const QString &text);

} // namespace velorin::code
