#pragma once

#include <QString>

namespace velorin::code {

// text as a QTextDocument holds it once filled with it, line breaks read
// back as "\n": the document takes CR LF, a lone CR, U+2029 and the two
// frame marks U+FDD0 and U+FDD1 each as one line break and keeps every other
// character. Shares text's characters when it holds none of those.
QString documentForm(const QString &text);

} // namespace velorin::code
