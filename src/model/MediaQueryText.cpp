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

QString stripOuterParens(QStringView condition)
{
    QString shown;
    shown.reserve(condition.size());
    qsizetype at = 0;
    while (at < condition.size()) {
        const QChar ch = condition[at];
        if (ch.unicode() != u'(') {
            shown.append(ch);
            ++at;
            continue;
        }
        // At the top level: a "(" and its partner go, the text between stays.
        int depth = 1;
        qsizetype partner = at + 1;
        for (; partner < condition.size(); ++partner) {
            const char16_t c = condition[partner].unicode();
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                break;
        }
        if (partner == condition.size()) {
            shown.append(condition.sliced(at));
            break;
        }
        shown.append(condition.sliced(at + 1, partner - at - 1));
        at = partner + 1;
    }
    return shown;
}

} // namespace velorin::model
