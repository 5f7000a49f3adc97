/*
 * Rewrites media conditions as text by tracking how deep in parentheses each character lies,
 * without parsing the query itself. Normalising cuts the trimmed text at each comma or "and"
 * outside parentheses into an alternating list of conditions and separators, then joins that list
 * and wraps the bare features. Stripping first finds where the characters begin, then copies each
 * matched top-level group without its parentheses. The two functions work independently and share
 * no state.
 */
#include "MediaQueryText.h"

#include "platform/Text.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace velorin::model {

namespace {

// lower has to be a small ASCII letter: its capital lies 32 code units below it, and no other
// character matches.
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
    // White space or an edge of the text must stand on both sides, so neither "(a)and(b)" nor the
    // start of "android" is split.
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
    qsizetype conditionStart = 0;
    const auto closeCondition = [&](qsizetype end, QString separator) {
        parts.append(platform::trimmedSpaces(text.sliced(conditionStart, end - conditionStart)).toString());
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
            closeCondition(i, QStringLiteral(","));
            conditionStart = ++i;
            continue;
        } else if (depth == 0 && joiningWordAt(text, i)) {
            closeCondition(i, QStringLiteral(" and "));
            i += 3;
            conditionStart = i;
            continue;
        }
        ++i;
    }
    // The last condition has no separator after it, so parts has an odd length; text ending in
    // "and" leaves an empty condition here.
    parts.append(platform::trimmedSpaces(text.sliced(conditionStart)).toString());

    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString &part = parts[index];
        const bool isCondition = index % 2 == 0;
        // A media type such as print has no colon and stays bare.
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
    // Where each user-perceived character starts, and the end.
    std::vector<qsizetype> starts;
    starts.reserve(size_t(condition.size()) + 1);
    bool ascii = true;
    for (const QChar ch : condition) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (qsizetype i = 0; i <= condition.size(); ++i)
            starts.push_back(i);
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, condition);
        for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
            starts.push_back(at);
        // count and slice() rely on the end of the text being the last entry, one more than there
        // are characters.
        if (starts.back() != condition.size())
            starts.push_back(condition.size());
    }
    const qsizetype count = qsizetype(starts.size()) - 1;
    const auto is = [&](qsizetype character, char16_t paren) {
        return starts[character + 1] - starts[character] == 1 && condition[starts[character]] == paren;
    };
    const auto slice = [&](qsizetype from, qsizetype to) {
        return condition.sliced(starts[from], starts[to] - starts[from]);
    };

    QString out;
    out.reserve(condition.size());
    int depth = 0;
    qsizetype at = 0;
    while (at < count) {
        if (depth == 0 && is(at, u'(')) {
            int level = 1;
            qsizetype partner = at + 1;
            for (; partner < count; ++partner) {
                if (is(partner, u'('))
                    ++level;
                else if (is(partner, u')') && --level == 0)
                    break;
            }
            // Without a partner the "(" falls through and raises depth, which cannot return to 0
            // because too few ")" follow. The search therefore fails at most once, and "((a) b"
            // comes out unchanged.
            if (partner < count) {
                out.append(slice(at + 1, partner));
                at = partner + 1;
                continue;
            }
        }
        // A stray ")" leaves depth at 0, so a later group still opens: "a) (b)" gives "a) b".
        if (is(at, u'('))
            ++depth;
        else if (is(at, u')'))
            depth = std::max(0, depth - 1);
        out.append(slice(at, at + 1));
        ++at;
    }
    return out;
}

} // namespace velorin::model
