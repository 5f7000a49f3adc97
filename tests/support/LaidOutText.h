#pragma once

#include <QStringView>

namespace velorin::test {

// What a text holds besides the writer's layout: its characters but for
// white space, the ";", braces and "&" the writer lays rules out with, and
// the quotes, brackets and comment ends it closes what a text left open
// with. A save of a text writes about as many, never a multiple of them.
inline qsizetype unlaidLength(QStringView text)
{
    qsizetype length = 0;
    for (const QChar c : text) {
        if (!c.isSpace() && !QStringView(u";{}&*/\"')]").contains(c))
            ++length;
    }
    return length;
}

} // namespace velorin::test
