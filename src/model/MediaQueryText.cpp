#include "MediaQueryText.h"

#include "platform/Text.h"

#include <QStringList>

namespace velorin::model {

namespace {

bool isLetter(QChar ch, char16_t lower)
{
    return ch.unicode() == lower || ch.unicode() == lower - (u'a' - u'A');
}

// "and" standing as a word of its own at index.
bool joiningWordAt(QStringView text, qsizetype index)
{
    if (index + 3 > text.size())
        return false;
    if (!isLetter(text[index], u'a') || !isLetter(text[index + 1], u'n') || !isLetter(text[index + 2], u'd'))
        return false;
    const bool startsWord = index == 0 || text[index - 1].isSpace();
    const bool endsWord = index + 3 == text.size() || text[index + 3].isSpace();
    return startsWord && endsWord;
}

} // namespace

QString normalizeMediaQuery(QStringView typed)
{
    const QStringView text = platform::trimmedSpaces(typed);
    if (text.isEmpty())
        return {};

    // Conditions at even positions, separators at odd ones.
    QStringList parts;
    qsizetype pieceStart = 0;
    const auto closePiece = [&](qsizetype end, QString separator) {
        parts.append(platform::trimmedSpaces(text.sliced(pieceStart, end - pieceStart)).toString());
        parts.append(std::move(separator));
    };

    int depth = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text[i];
        if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && ch == u',') {
            closePiece(i, QStringLiteral(","));
            pieceStart = ++i;
            continue;
        } else if (depth == 0 && joiningWordAt(text, i)) {
            closePiece(i, QStringLiteral(" and "));
            i += 3;
            pieceStart = i;
            continue;
        }
        ++i;
    }
    parts.append(platform::trimmedSpaces(text.sliced(pieceStart)).toString());

    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString &part = parts[index];
        const bool isCondition = index % 2 == 0;
        if (isCondition && !part.isEmpty() && part.contains(u':') && !part.contains(u'(')) {
            result += u'(';
            result += part;
            result += u')';
        } else {
            result += part;
        }
    }
    return result;
}

} // namespace velorin::model
