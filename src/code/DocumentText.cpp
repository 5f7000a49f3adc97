#include "DocumentText.h"

namespace velorin::code {

namespace {

bool breaksLine(QChar ch)
{
    switch (ch.unicode()) {
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xfdd0: // the document's mark for the start of a frame
    case 0xfdd1: // and for its end
        return true;
    default:
        return false;
    }
}

} // namespace

QString documentForm(const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !breaksLine(chars[first]))
        ++first;
    if (first == size)
        return text;
    QString form;
    form.reserve(size);
    form.append(chars, first);
    for (qsizetype i = first; i < size; ++i) {
        const QChar ch = chars[i];
        if (ch == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            continue; // the line feed that follows makes the one break
        form.append(breaksLine(ch) ? QChar(u'\n') : ch);
    }
    return form;
}

} // namespace velorin::code
