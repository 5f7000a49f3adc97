/*
 * Prepares text for display, cutting each line at a limit so that huge values stay cheap to lay
 * out. shownLines() splits at line feeds and passes each piece through shownLine().
 */
#include "ShownText.h"

#include <algorithm>

namespace velorin::look {

QString shownLine(QStringView text)
{
    qsizetype kept = text.size();
    if (isCutForShowing(text)) {
        kept = shownTextLimit;
        // A pair split by the cut would leave half a character, so 999 units are kept instead of
        // 1000.
        if (text[kept - 1].isHighSurrogate())
            --kept;
    }
    QString line;
    line.reserve(kept + 1);
    for (const QChar ch : text.first(kept)) {
        const char16_t c = ch.unicode();
        // A line break would show as nothing on one line; it shows as a space.
        line += (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) ? QChar(u' ') : ch;
    }
    if (kept < text.size())
        line += QChar(0x2026);
    return line;
}

QString shownLines(QStringView text)
{
    QString lines;
    lines.reserve(std::min(text.size(), shownTextLimit + 1));
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        lines += shownLine(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0)
            return lines;
        // Text ending in a line feed keeps it: the next piece is empty and ends the loop.
        lines += u'\n';
        start = end + 1;
    }
}

} // namespace velorin::look
