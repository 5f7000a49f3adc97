/*
 * Finds where characters and words begin and end around an offset, and which edits would split a
 * character. A search first cuts the text to a stretch near the offset, though character searches
 * skip this between plain ASCII neighbours. Character searches then run a grapheme finder over the
 * stretch, while word searches split it into tokens that cover it without gaps and pick or join
 * those. Adding the stretch's start turns a result back into an offset of the whole text. The word
 * functions rule out an empty text first, because the token lookup needs at least one token.
 */
#include "CharacterMotion.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace velorin::text {

namespace {

// How far either side of a position characters and words are looked for.
constexpr qsizetype Reach = 1024;

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

// A run of a text's characters around a position: the characters, the
// offset of the first in the text, and the position's index in them.
struct Stretch
{
    QStringView text;
    qsizetype start = 0;
    qsizetype column = 0;
};

// An offset below zero or without room for two units gives false, so the backward scan in
// wholeStart can step past the text's start.
bool isRegionalIndicatorAt(QStringView text, qsizetype at)
{
    return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6
        && text[at + 1].unicode() <= 0xDDFF;
}

// An edge at from that no character passes: never inside a surrogate pair
// and, since flags are pairs of regional indicators counted from the start
// of their run, never inside a flag.
qsizetype wholeStart(QStringView text, qsizetype from)
{
    if (from > 0 && from < text.size() && text[from].isLowSurrogate())
        --from;
    if (isRegionalIndicatorAt(text, from)) {
        qsizetype before = 0;
        // The scan goes back to the run's start however far that is, as only the count from there
        // tells which indicators pair up. With three indicators from offset 0, from = 2 has one
        // before it and moves to 0, while from = 4 has two and stays.
        for (qsizetype at = from - 2; isRegionalIndicatorAt(text, at); at -= 2)
            ++before;
        if (before % 2 != 0)
            from -= 2;
    }
    return from;
}

qsizetype wholeEnd(QStringView text, qsizetype to)
{
    if (to > 0 && to < text.size() && text[to].isLowSurrogate())
        ++to;
    return to;
}

using EdgeTest = bool (*)(QChar);

// The part of the text within reach of the position, its edges moved onto a
// character that always begins a cluster, so that the clusters found in it
// are the text's own: one that passes preferred where there is one within
// reach, else an ASCII one (only marks, joiners and the like join the
// character before them, and none of those is ASCII nor a space), else the
// nearest edge that splits no pair of units and no flag.
Stretch within(const Stretch &line, EdgeTest preferred)
{
    const QStringView text = line.text;
    const qsizetype column = line.column;
    qsizetype from = qMax<qsizetype>(0, column - Reach);
    qsizetype to = qMin(text.size(), column + Reach);
    // Searches from the far edge towards the position, so the first hit keeps the stretch long.
    // Stopping before column leaves at least one unit for the backward searches.
    const auto edgeAfter = [&](EdgeTest isEdge) {
        qsizetype edge = from;
        while (edge < column && !isEdge(text[edge]))
            ++edge;
        return edge < column ? edge : -1;
    };
    // Reading text[to] is valid because this runs only when to is short of the text's end. The
    // lower limit keeps the unit at the position and the one after it in the stretch.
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
        from = edge >= 0 ? edge : wholeStart(text, from);
    }
    if (to < text.size()) {
        qsizetype edge = edgeBefore(preferred);
        if (edge < 0)
            edge = edgeBefore(ascii);
        to = edge >= 0 ? edge : wholeEnd(text, to);
    }
    // The position stays the same one, counted from the new start: with from = 3980, position 5000
    // becomes column 1020.
    return {text.sliced(from, to - from), line.start + from, column - from};
}

Stretch clusterStretch(QStringView text, qsizetype position)
{
    return within(Stretch{text, 0, position}, [](QChar c) { return isAscii(c); });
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

// A non-ASCII character that is not a space counts as part of a name. The letter e has its own
// class since it may begin either a name or a number's exponent.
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
    // In ASCII text each unit can stand alone: the only pair a grapheme finder would join is a
    // carriage return and line feed, and both are spaces that end up in one token anyway.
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

    // Indexes past the last character read as End, which matches no rule, so the lookups at k + 1
    // and k + 2 need no bounds checks of their own.
    const auto at = [&](qsizetype k) { return k < count ? classes[size_t(k)] : Class::End; };
    const auto isNameStart = [&](qsizetype k) { return at(k) == Class::NameStart || at(k) == Class::Exponent; };
    // A backslash as the last character escapes nothing and falls to the other characters; the
    // check also keeps the jump by two in skipName within the count.
    const auto isEscape = [&](qsizetype k) { return at(k) == Class::Backslash && k + 1 < count; };
    // A hyphen alone is not enough: "-webkit" and "--main" start identifiers, but "-5" is left to
    // startsNumber and a hyphen before a space to the other characters.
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
    // In "sm\:flex" the escape jumps over both the backslash and the colon, and the name goes on
    // through "flex".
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
        // In "1e-3" the e is followed by a sign and a digit and is read as an exponent. In "1.5em"
        // it is not, so k stays on the e and the identifier test below takes "em" as the unit.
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

// The words around position, the stretch's edges on spaces where there are
// any within reach (a space always ends a word).
struct Words
{
    Stretch stretch;
    std::vector<Token> tokens;

    // The token that holds the character at column (within the stretch).
    qsizetype indexAt(qsizetype column) const
    {
        // Finds the first token that ends after column; a column at or past the stretch's end
        // gives the last token. An empty list would still give 0, so callers make sure there is
        // text.
        qsizetype index = 0;
        while (index + 1 < qsizetype(tokens.size()) && tokens[size_t(index)].end <= column)
            ++index;
        return index;
    }
    const Token &at(qsizetype index) const { return tokens[size_t(index)]; }
    qsizetype offset(qsizetype column) const { return stretch.start + column; }
};

Words wordsAround(QStringView text, qsizetype position)
{
    Words words;
    words.stretch = within(Stretch{text, 0, position}, [](QChar c) { return c.isSpace(); });
    words.tokens = tokensOf(words.stretch.text);
    return words;
}

// The caller must clamp column first. Two ASCII neighbours need no finder unless the first is a
// carriage return. For "e" followed by U+0301, column 1 is no boundary and the result is 0.
qsizetype characterStartIn(QStringView text, qsizetype column)
{
    if (column == 0 || column >= text.size())
        return column;
    if (isAscii(text[column]) && isAscii(text[column - 1]) && text[column - 1] != u'\r')
        return column;
    const Stretch near = clusterStretch(text, column);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    if (finder.isAtBoundary())
        return column;
    return near.start + qMax<qsizetype>(0, finder.toPreviousBoundary());
}

} // namespace

// The offset must be a valid index. The units 0xD83D 0xDE00 give 0x1F600; a surrogate without its
// partner is returned as its own value.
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

qsizetype nextCharacter(QStringView text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    position = qMax<qsizetype>(0, position);
    // An ASCII character before another is a character of its own, but for
    // a carriage return, which joins the line feed after it.
    if (isAscii(text[position]) && text[position] != u'\r'
        && (position + 1 == text.size() || isAscii(text[position + 1])))
        return position + 1;
    const Stretch near = clusterStretch(text, position);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    const qsizetype next = finder.toNextBoundary();
    return near.start + (next < 0 ? near.text.size() : next);
}

qsizetype previousCharacter(QStringView text, qsizetype position)
{
    if (position <= 0)
        return 0;
    position = qMin(position, text.size());
    // An ASCII character after another begins a character of its own (after
    // some rare signs, one joins the character that follows them).
    if (isAscii(text[position - 1]) && (position == 1 || (isAscii(text[position - 2]) && text[position - 2] != u'\r')))
        return position - 1;
    const Stretch near = clusterStretch(text, position);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, near.text);
    finder.setPosition(near.column);
    const qsizetype previous = finder.toPreviousBoundary();
    return near.start + qMax<qsizetype>(0, previous);
}

bool isDetachableMark(char32_t c)
{
    // Unicode classes these as marks as well, so they must be turned away before the category is
    // looked at.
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

// For "e" with U+0301 at position 2, the character starts at 0, the mark is one unit long and the
// result is 1. A surrogate pair that is a character by itself is one code point and goes whole.
qsizetype backspaceStart(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    const qsizetype from = previousCharacter(text, position);
    if (position - from < 2)
        return from;
    const QList<uint> codePoints = text.sliced(from, position - from).toUcs4();
    if (codePoints.size() < 2 || isDetachableMark(codePoints.first()))
        return from;
    for (qsizetype i = 1; i < codePoints.size(); ++i) {
        if (!isDetachableMark(codePoints[i]))
            return from;
    }
    // The last mark may itself be a surrogate pair, and taking one unit would leave half of it.
    return position - (QChar::requiresSurrogates(codePoints.last()) ? 2 : 1);
}

// The end must be on a boundary in all cases; only the start may fall inside a character. For "e"
// with U+0301, [1, 2) passes since it covers just the accent, while [0, 1) fails at its end.
bool keepsCharactersWhole(QStringView text, qsizetype start, qsizetype end)
{
    if (characterStartAt(text, end) != end)
        return false;
    const qsizetype characterStart = characterStartAt(text, start);
    if (characterStart == start)
        return true;
    const qsizetype characterEnd = nextCharacter(text, characterStart);
    if (end < characterEnd)
        return false;
    const QList<uint> codePoints = text.sliced(start, characterEnd - start).toUcs4();
    return std::all_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return isDetachableMark(c); });
}

qsizetype characterStartAt(QStringView text, qsizetype position)
{
    return characterStartIn(text, qBound<qsizetype>(0, position, text.size()));
}

qsizetype characterEndAt(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    const qsizetype start = characterStartIn(text, position);
    return start == position ? position : nextCharacter(text, start);
}

// In "color: red" position 0 gives 5, as the colon follows without a space; position 5 gives 7,
// past the colon and the space. From within spaces only the rest of them is passed.
qsizetype nextWordStart(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    if (position >= text.size())
        return text.size();
    const Words words = wordsAround(text, position);
    qsizetype index = words.indexAt(words.stretch.column);
    qsizetype column = words.at(index).end;
    if (words.at(index).kind != WordKind::Space && index + 1 < qsizetype(words.tokens.size())
        && words.at(index + 1).kind == WordKind::Space) {
        column = words.at(index + 1).end;
    }
    return words.offset(column);
}

qsizetype previousWordStart(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    if (position == 0)
        return 0;
    const Words words = wordsAround(text, position);
    // Looking at the character before the position makes a caret at a word's start go to the
    // earlier word. In "color: red" position 7 finds the space, steps back to the colon and
    // returns 5.
    qsizetype index = words.indexAt(words.stretch.column - 1);
    if (words.at(index).kind == WordKind::Space && index > 0)
        --index;
    return words.offset(words.at(index).start);
}

std::pair<qsizetype, qsizetype> wordAround(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    if (text.isEmpty())
        return {position, position};
    const Words words = wordsAround(text, position);
    qsizetype column = words.stretch.column;
    if (column >= words.stretch.text.size()) {
        column = words.stretch.text.size() - 1;
    } else if (column > 0 && words.at(words.indexAt(column)).kind != WordKind::Word
               && words.at(words.indexAt(column - 1)).kind == WordKind::Word) {
        // In "a: b" position 1 is before the colon but right after "a", so "a" is chosen, giving
        // [0, 1). Between two touching words, such as "10" and "-5", the right one is kept.
        --column;
    }
    const Token &token = words.at(words.indexAt(column));
    return {words.offset(token.start), words.offset(token.end)};
}

std::pair<qsizetype, qsizetype> readingWordAt(QStringView text, qsizetype position)
{
    position = qBound<qsizetype>(0, position, text.size());
    if (position >= text.size())
        return {position, position};
    const Words words = wordsAround(text, position);
    qsizetype first = words.indexAt(words.stretch.column);
    qsizetype last = first;
    // Neighbouring tokens that are not words are joined into one item: in "a: b" position 1 gives
    // [1, 3), the colon and the space.
    if (words.at(first).kind != WordKind::Word) {
        while (first > 0 && words.at(first - 1).kind != WordKind::Word)
            --first;
        while (last + 1 < qsizetype(words.tokens.size()) && words.at(last + 1).kind != WordKind::Word)
            ++last;
    }
    return {words.offset(words.at(first).start), words.offset(words.at(last).end)};
}

} // namespace velorin::text
