#include "TextMotion.h"

#include "TextStore.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <vector>

namespace velorin::code {

namespace {

// How far either side of a position characters and words are looked for.
constexpr qsizetype Reach = 1024;

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

// A run of one line's characters around a position: the characters, the
// offset of the first in the store, and the position's index in them.
struct Stretch
{
    QStringView text;
    qsizetype start = 0;
    qsizetype column = 0;
};

Stretch lineOf(const TextStore &store, qsizetype position)
{
    const qsizetype line = store.lineAt(position);
    const qsizetype start = store.lineStart(line);
    return {store.line(line), start, position - start};
}

using EdgeTest = bool (*)(QChar);

// The part of the line within reach of the position, its edges moved onto a
// character that always begins a cluster, so that the clusters found in it
// are the line's own: one that passes preferred where there is one within
// reach, else an ASCII one (only marks, joiners and the like join the
// character before them, and none of those is ASCII nor a space).
Stretch within(const Stretch &line, EdgeTest preferred)
{
    const QStringView text = line.text;
    const qsizetype column = line.column;
    qsizetype from = qMax<qsizetype>(0, column - Reach);
    qsizetype to = qMin(text.size(), column + Reach);
    const auto edgeAfter = [&](EdgeTest isEdge) {
        qsizetype edge = from;
        while (edge < column && !isEdge(text[edge]))
            ++edge;
        return edge < column ? edge : -1;
    };
    const auto edgeBefore = [&](EdgeTest isEdge) {
        qsizetype edge = to;
        while (edge > column + 1 && !isEdge(text[edge]))
            --edge;
        return edge > column + 1 ? edge : -1;
    };
    const EdgeTest ascii = [](QChar c) { return isAscii(c); };
    if (from > 0) {
        qsizetype edge = edgeAfter(preferred);
        if (edge < 0)
            edge = edgeAfter(ascii);
        if (edge >= 0)
            from = edge;
    }
    if (to < text.size()) {
        qsizetype edge = edgeBefore(preferred);
        if (edge < 0)
            edge = edgeBefore(ascii);
        if (edge >= 0)
            to = edge;
    }
    return {text.sliced(from, to - from), line.start + from, column - from};
}

Stretch clusterStretch(const Stretch &line)
{
    return within(line, [](QChar c) { return isAscii(c); });
}

// A mark that combines with the letter before it as an accent does, which
// Backspace may take on its own. Variation selectors and the keycap mark
// make an emoji of what they follow, and go with it.
bool isCombiningAccent(char32_t c)
{
    if ((c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef) || c == 0x20e3)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// --- Words ----------------------------------------------------------------

enum class WordKind { Space, Word, Other };

struct Token
{
    qsizetype start = 0; // into the stretch
    qsizetype end = 0;
    WordKind kind = WordKind::Other;
};

// What a character is to the CSS reading of words, by its first code point.
enum class Class : quint8 { Space, NameStart, Digit, Hyphen, Plus, Dot, Backslash, Percent, Exponent, Other, End };

Class classOf(char32_t c)
{
    if (c >= 0x80)
        return QChar::isSpace(c) ? Class::Space : Class::NameStart;
    switch (c) {
    case u'-':
        return Class::Hyphen;
    case u'+':
        return Class::Plus;
    case u'.':
        return Class::Dot;
    case u'\\':
        return Class::Backslash;
    case u'%':
        return Class::Percent;
    case u'e':
    case u'E':
        return Class::Exponent;
    case u'_':
        return Class::NameStart;
    default:
        break;
    }
    if (c >= u'0' && c <= u'9')
        return Class::Digit;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return Class::NameStart;
    if (QChar::isSpace(c))
        return Class::Space;
    return Class::Other;
}

// The stretch's words, spaces and runs of other characters, left to right,
// made of whole characters.
std::vector<Token> tokensOf(QStringView text)
{
    // The start of every character, and the text's end.
    std::vector<qsizetype> starts;
    starts.reserve(size_t(text.size()) + 1);
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && isAscii(c);
    if (ascii) {
        for (qsizetype i = 0; i <= text.size(); ++i)
            starts.push_back(i);
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        starts.push_back(0);
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
            starts.push_back(next);
        if (starts.back() != text.size())
            starts.push_back(text.size());
    }
    const auto count = qsizetype(starts.size()) - 1;
    std::vector<Class> classes(static_cast<size_t>(count));
    for (qsizetype k = 0; k < count; ++k)
        classes[size_t(k)] = classOf(codePointAt(text, starts[size_t(k)]));

    const auto at = [&](qsizetype k) { return k < count ? classes[size_t(k)] : Class::End; };
    const auto isNameStart = [&](qsizetype k) { return at(k) == Class::NameStart || at(k) == Class::Exponent; };
    const auto isEscape = [&](qsizetype k) { return at(k) == Class::Backslash && k + 1 < count; };
    const auto startsIdentifier = [&](qsizetype k) {
        if (isNameStart(k) || isEscape(k))
            return true;
        return at(k) == Class::Hyphen && (at(k + 1) == Class::Hyphen || isNameStart(k + 1) || isEscape(k + 1));
    };
    const auto startsNumber = [&](qsizetype k) {
        switch (at(k)) {
        case Class::Digit:
            return true;
        case Class::Plus:
        case Class::Hyphen:
            return at(k + 1) == Class::Digit || (at(k + 1) == Class::Dot && at(k + 2) == Class::Digit);
        case Class::Dot:
            return at(k + 1) == Class::Digit;
        default:
            return false;
        }
    };
    const auto skipName = [&](qsizetype k) {
        for (;;) {
            if (isNameStart(k) || at(k) == Class::Digit || at(k) == Class::Hyphen)
                ++k;
            else if (isEscape(k))
                k += 2;
            else
                return k;
        }
    };
    const auto skipDigits = [&](qsizetype k) {
        while (at(k) == Class::Digit)
            ++k;
        return k;
    };
    const auto skipNumber = [&](qsizetype k) {
        if (at(k) == Class::Plus || at(k) == Class::Hyphen)
            ++k;
        k = skipDigits(k);
        if (at(k) == Class::Dot && at(k + 1) == Class::Digit)
            k = skipDigits(k + 1);
        if (at(k) == Class::Exponent) {
            if (at(k + 1) == Class::Digit)
                k = skipDigits(k + 1);
            else if ((at(k + 1) == Class::Plus || at(k + 1) == Class::Hyphen) && at(k + 2) == Class::Digit)
                k = skipDigits(k + 2);
        }
        if (startsIdentifier(k))
            return skipName(k);
        if (at(k) == Class::Percent)
            return k + 1;
        return k;
    };

    std::vector<Token> tokens;
    for (qsizetype k = 0; k < count;) {
        qsizetype end = k + 1;
        WordKind kind = WordKind::Word;
        if (at(k) == Class::Space) {
            kind = WordKind::Space;
            while (at(end) == Class::Space)
                ++end;
        } else if (startsNumber(k)) {
            end = skipNumber(k);
        } else if (startsIdentifier(k)) {
            end = skipName(k);
        } else {
            kind = WordKind::Other;
            while (end < count && at(end) != Class::Space && !startsNumber(end) && !startsIdentifier(end))
                ++end;
        }
        tokens.push_back({starts[size_t(k)], starts[size_t(end)], kind});
        k = end;
    }
    return tokens;
}

// The line's words around position, its edges on spaces where there are any
// within reach (a space always ends a word).
struct Words
{
    Stretch stretch;
    std::vector<Token> tokens;

    // The token that holds the character at column (within the stretch).
    qsizetype indexAt(qsizetype column) const
    {
        qsizetype index = 0;
        while (index + 1 < qsizetype(tokens.size()) && tokens[size_t(index)].end <= column)
            ++index;
        return index;
    }
    const Token &at(qsizetype index) const { return tokens[size_t(index)]; }
    qsizetype offset(qsizetype column) const { return stretch.start + column; }
};

Words wordsAround(const Stretch &line)
{
    Words words;
    words.stretch = within(line, [](QChar c) { return c.isSpace(); });
    words.tokens = tokensOf(words.stretch.text);
    return words;
}

} // namespace

char32_t codePointAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

char32_t codePointBefore(QStringView text, qsizetype at)
{
    const QChar last = text[at - 1];
    if (last.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], last);
    return last.unicode();
}

qsizetype nextCharacter(const TextStore &store, qsizetype position)
{
    const qsizetype length = store.length();
    if (position >= length)
        return length;
    position = qMax<qsizetype>(0, position);
    const Stretch line = lineOf(store, position);
    const QStringView text = line.text;
    const qsizetype column = line.column;
    if (column >= text.size())
        return position + 1; // the line break
    if (isAscii(text[column]) && (column + 1 == text.size() || isAscii(text[column + 1])))
        return position + 1;
    const Stretch near = clusterStretch(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    const qsizetype next = finder.toNextBoundary();
    return near.start + (next < 0 ? near.text.size() : next);
}

qsizetype previousCharacter(const TextStore &store, qsizetype position)
{
    if (position <= 0)
        return 0;
    position = qMin(position, store.length());
    const Stretch line = lineOf(store, position);
    const QStringView text = line.text;
    const qsizetype column = line.column;
    if (column == 0)
        return position - 1; // the line break
    // An ASCII character after another begins a character of its own (after
    // some rare signs, one joins the character that follows them).
    if (isAscii(text[column - 1]) && (column == 1 || isAscii(text[column - 2])))
        return position - 1;
    const Stretch near = clusterStretch(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    const qsizetype previous = finder.toPreviousBoundary();
    return near.start + qMax<qsizetype>(0, previous);
}

qsizetype backspaceStart(const TextStore &store, qsizetype position)
{
    const qsizetype from = previousCharacter(store, position);
    if (position - from < 2)
        return from;
    const QString character = store.text(from, position - from);
    const QList<uint> codePoints = character.toUcs4();
    if (codePoints.size() < 2 || isCombiningAccent(codePoints.first()))
        return from;
    for (qsizetype i = 1; i < codePoints.size(); ++i) {
        if (!isCombiningAccent(codePoints[i]))
            return from;
    }
    return position - (QChar::requiresSurrogates(codePoints.last()) ? 2 : 1);
}

namespace {

qsizetype characterStartIn(const Stretch &line)
{
    const QStringView text = line.text;
    const qsizetype column = line.column;
    const qsizetype position = line.start + column;
    if (column == 0 || column >= text.size())
        return position;
    if (isAscii(text[column]) && isAscii(text[column - 1]) && text[column - 1] != u'\r')
        return position;
    const Stretch near = clusterStretch(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    if (finder.isAtBoundary())
        return position;
    return near.start + qMax<qsizetype>(0, finder.toPreviousBoundary());
}

qsizetype characterEndIn(const Stretch &line)
{
    const qsizetype start = characterStartIn(line);
    const qsizetype position = line.start + line.column;
    if (start == position)
        return position;
    const Stretch near = clusterStretch(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    const qsizetype next = finder.toNextBoundary();
    return near.start + (next < 0 ? near.text.size() : next);
}

} // namespace

qsizetype characterStartAt(const TextStore &store, qsizetype position)
{
    position = qBound<qsizetype>(0, position, store.length());
    return characterStartIn(lineOf(store, position));
}

qsizetype characterStartAt(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    return characterStartIn(Stretch{text, 0, position});
}

qsizetype characterEndAt(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    return characterEndIn(Stretch{text, 0, position});
}

qsizetype nextWordStart(const TextStore &store, qsizetype position)
{
    position = qBound<qsizetype>(0, position, store.length());
    const Stretch line = lineOf(store, position);
    if (line.column >= line.text.size()) {
        const qsizetype number = store.lineAt(position);
        return number + 1 < store.lineCount() ? store.lineStart(number + 1) : store.length();
    }
    const Words words = wordsAround(line);
    qsizetype index = words.indexAt(words.stretch.column);
    qsizetype column = words.at(index).end;
    if (words.at(index).kind != WordKind::Space && index + 1 < qsizetype(words.tokens.size())
        && words.at(index + 1).kind == WordKind::Space) {
        column = words.at(index + 1).end;
    }
    return words.offset(column);
}

qsizetype previousWordStart(const TextStore &store, qsizetype position)
{
    position = qBound<qsizetype>(0, position, store.length());
    const Stretch line = lineOf(store, position);
    if (line.column == 0)
        return qMax<qsizetype>(0, position - 1);
    const Words words = wordsAround(line);
    qsizetype index = words.indexAt(words.stretch.column - 1);
    if (words.at(index).kind == WordKind::Space && index > 0)
        --index;
    return words.offset(words.at(index).start);
}

std::pair<qsizetype, qsizetype> wordAround(const TextStore &store, qsizetype position)
{
    position = qBound<qsizetype>(0, position, store.length());
    const Stretch line = lineOf(store, position);
    if (line.text.isEmpty())
        return {position, position};
    const Words words = wordsAround(line);
    qsizetype column = words.stretch.column;
    if (column >= words.stretch.text.size()) {
        column = words.stretch.text.size() - 1;
    } else if (column > 0 && words.at(words.indexAt(column)).kind != WordKind::Word
               && words.at(words.indexAt(column - 1)).kind == WordKind::Word) {
        --column;
    }
    const Token &token = words.at(words.indexAt(column));
    return {words.offset(token.start), words.offset(token.end)};
}

std::pair<qsizetype, qsizetype> readingWordAt(const TextStore &store, qsizetype position)
{
    position = qBound<qsizetype>(0, position, store.length());
    const Stretch line = lineOf(store, position);
    if (line.column >= line.text.size())
        return {position, qMin(position + 1, store.length())}; // the line break
    const Words words = wordsAround(line);
    qsizetype first = words.indexAt(words.stretch.column);
    qsizetype last = first;
    if (words.at(first).kind != WordKind::Word) {
        while (first > 0 && words.at(first - 1).kind != WordKind::Word)
            --first;
        while (last + 1 < qsizetype(words.tokens.size()) && words.at(last + 1).kind != WordKind::Word)
            ++last;
    }
    return {words.offset(words.at(first).start), words.offset(words.at(last).end)};
}

} // namespace velorin::code
