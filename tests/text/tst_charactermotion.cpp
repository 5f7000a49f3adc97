/*
 * Checks, from tables of text and position, where a caret moves, which word surrounds a position,
 * how much Backspace takes and which edits leave characters whole. Positions are counted in UTF-16
 * units, so a character the reader sees as one may span several of them. Each test but the last is
 * a pair of slots: the one ending in _data fills the rows, and its partner runs once for each row,
 * fetching the columns by name. The last test builds very long lines instead, to check results far
 * from a line's start.
 */
#include "text/CharacterMotion.h"

#include <QTest>

using namespace velorin::text;

class tst_CharacterMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moves_data();
    void moves();
    void wordAround_data();
    void wordAround();
    void readingWordAt_data();
    void readingWordAt();
    void backspaceTakesWholeCharacters_data();
    void backspaceTakesWholeCharacters();
    void characterStartAt_data();
    void characterStartAt();
    void editsKeepCharactersWhole_data();
    void editsKeepCharactersWhole();
    void aLongLineIsReadNearThePosition();
};

namespace {

// Lets one table drive four functions of the same shape: a row names its motion and apply() makes
// the call.
enum class Motion { NextCharacter, PreviousCharacter, NextWordStart, PreviousWordStart };

// Characters that are one to the reader but several UTF-16 units.
const QString accented = QStringLiteral("e\u0301");                 // e and a combining acute accent
// Four units, as each indicator is a surrogate pair. Offset 2 lies between two whole code points
// and is still inside the character, which a check for surrogates alone would miss.
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");        // two regional indicators
// Five units: two for each emoji and one for the joiner.
const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB"); // woman, joiner, laptop
// Four units, the tone being a surrogate pair of its own that belongs to the hand before it.
const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");        // a hand with a skin tone

// Calls the function that motion stands for and hands its result back unchanged.
qsizetype apply(Motion motion, QStringView text, qsizetype position)
{
    switch (motion) {
    case Motion::NextCharacter:
        return nextCharacter(text, position);
    case Motion::PreviousCharacter:
        return previousCharacter(text, position);
    case Motion::NextWordStart:
        return nextWordStart(text, position);
    case Motion::PreviousWordStart:
        return previousWordStart(text, position);
    }
    // Reached only by a value outside the enumerators, since each case returns; no row expects -1,
    // so such a row would fail.
    return -1;
}

} // namespace

// The expected value is the position after one motion. Positions at either end of a text must stay
// where they are, and a word motion forward also passes the spaces behind the word.
void tst_CharacterMotion::moves_data()
{
    QTest::addColumn<Motion>("motion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    const QString emoji = QStringLiteral("a\U0001F600b");
    // The units are a at 0, the pair at 1 and 2, and b at 3, so a step from 1 that gave 2 would
    // split the pair.
    QTest::newRow("next character over a surrogate pair") << Motion::NextCharacter << emoji << 1 << 3;
    QTest::newRow("previous character over a surrogate pair") << Motion::PreviousCharacter << emoji << 3 << 1;
    QTest::newRow("next character at the end") << Motion::NextCharacter << "ab" << 2 << 2;
    QTest::newRow("previous character at the start") << Motion::PreviousCharacter << "ab" << 0 << 0;
    QTest::newRow("next word: the spaces after it too") << Motion::NextWordStart << "ab  cd" << 1 << 4;
    QTest::newRow("next word: punctuation is a word of its own") << Motion::NextWordStart << "ab.cd" << 0 << 2;
    // The braces at 2 and 3 are taken as one run, then the space at 4, which leaves the caret on b
    // at 5.
    QTest::newRow("next word: a run of punctuation") << Motion::NextWordStart << "a {} b" << 2 << 5;
    QTest::newRow("next word from spaces") << Motion::NextWordStart << "a   b" << 1 << 4;
    QTest::newRow("next word at the end") << Motion::NextWordStart << "ab" << 2 << 2;
    QTest::newRow("previous word: over spaces") << Motion::PreviousWordStart << "ab  cd" << 4 << 0;
    QTest::newRow("previous word: within a word") << Motion::PreviousWordStart << "abc" << 2 << 0;
    QTest::newRow("previous word: a run of punctuation") << Motion::PreviousWordStart << "a {} b" << 5 << 2;
    // Back from the end, 9, to 0: stopping at the hyphen would give 4.
    QTest::newRow("previous word: a hyphen is part of an identifier")
        << Motion::PreviousWordStart << "max-width" << 9 << 0;

    QTest::newRow("next character over an accent") << Motion::NextCharacter << "a" + accented + "b" << 1 << 3;
    QTest::newRow("previous character over an accent") << Motion::PreviousCharacter << "a" + accented + "b" << 3 << 1;
    QTest::newRow("next character over a flag") << Motion::NextCharacter << "a" + flag + "b" << 1 << 5;
    QTest::newRow("previous character over a flag") << Motion::PreviousCharacter << "a" + flag + "b" << 5 << 1;
    // Four indicators in a row make two flags, not one character of eight units: the first ends at
    // 4, and the next row steps back from 8 to 4.
    QTest::newRow("two flags are two characters") << Motion::NextCharacter << flag + flag << 0 << 4;
    QTest::newRow("the second of two flags") << Motion::PreviousCharacter << flag + flag << 8 << 4;
    QTest::newRow("next character over joined emoji") << Motion::NextCharacter << "a" + coder + "b" << 1 << 6;
    QTest::newRow("previous character over joined emoji") << Motion::PreviousCharacter << "a" + coder + "b" << 6 << 1;
    QTest::newRow("next character over a skin tone") << Motion::NextCharacter << wave + "b" << 0 << 4;
    // Position 3 is between the two indicators of the flag at 1 to 5; the motion goes to the
    // flag's end and does not treat the second indicator as a new character.
    QTest::newRow("next character from inside one") << Motion::NextCharacter << "a" + flag << 3 << 5;
    QTest::newRow("a carriage return with its line feed") << Motion::NextCharacter << "a\r\nb" << 1 << 3;
    QTest::newRow("back over a carriage return with its line feed") << Motion::PreviousCharacter << "a\r\nb" << 3 << 1;

    QTest::newRow("next word: an identifier with hyphens") << Motion::NextWordStart << "space-between x" << 0 << 14;
    // The leading hyphens, the name and its inner hyphen are one word of 12 units, and the colon
    // at 12 starts the next.
    QTest::newRow("next word: a custom property") << Motion::NextWordStart << "--main-color: red" << 0 << 12;
    // Sign, decimal point and unit belong to the number: six units, and the space after them makes
    // 7.
    QTest::newRow("next word: a number with its unit") << Motion::NextWordStart << "-1.5em auto" << 0 << 7;
    QTest::newRow("next word: a percentage") << Motion::NextWordStart << "100%;" << 0 << 4;
    // With no identifier or number attached, the hyphen at 2 is a word by itself; the space at 3
    // is passed too, giving 4.
    QTest::newRow("next word: a lone hyphen is punctuation") << Motion::NextWordStart << "a - b" << 2 << 4;
    // The backslash keeps the colon inside the identifier: sm, the escape and flex fill 0 to 8,
    // and the space leads to 9.
    QTest::newRow("next word: an escape in an identifier") << Motion::NextWordStart << "sm\\:flex {" << 0 << 9;
    QTest::newRow("next word: a vendor prefix") << Motion::NextWordStart << "-webkit-box;" << 0 << 11;
    QTest::newRow("next word: an identifier with an accent")
        << Motion::NextWordStart << "caf" + accented + "-x y" << 0 << 8;
    QTest::newRow("next word: emoji in an identifier") << Motion::NextWordStart << "a" + coder + "b c" << 0 << 8;
    QTest::newRow("previous word: a number with its unit") << Motion::PreviousWordStart << "x: 12px;" << 7 << 3;
    // From the start of hover the word before is the colon alone, so the motion stops at 1 and
    // does not run on to a.
    QTest::newRow("previous word: the run before a word") << Motion::PreviousWordStart << "a:hover" << 2 << 1;
}

void tst_CharacterMotion::moves()
{
    QFETCH(Motion, motion);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(apply(motion, text, position), expected);
}

// Start and end enclose the word, the end being one past its last unit. Where two words or a word
// and a space meet at the position, the rows fix which side wins.
void tst_CharacterMotion::wordAround_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("inside a word") << "abc def" << 5 << 4 << 7;
    // Position 3 has the space on its right and the word on its left; the word is chosen, giving 0
    // to 3.
    QTest::newRow("at a word's end") << "abc def" << 3 << 0 << 3;
    QTest::newRow("at the line's end") << "abc def" << 7 << 4 << 7;
    QTest::newRow("on punctuation") << "a{}b" << 2 << 1 << 3;
    QTest::newRow("an identifier with hyphens") << "justify: space-between;" << 12 << 9 << 22;
    QTest::newRow("a custom property") << "  --main-color: red" << 5 << 2 << 14;
    QTest::newRow("a custom property's reference") << "var(--a-b)" << 7 << 4 << 9;
    QTest::newRow("a number with its unit") << "margin: -12.5px" << 12 << 8 << 15;
    // The hash at 7 stays outside, so only the name from 8 to 14 is taken.
    QTest::newRow("a hash's name") << "color: #ff00aa;" << 10 << 8 << 14;
    QTest::newRow("a run of punctuation") << "a { }" << 2 << 2 << 3;
    // Position 3 is inside the first flag, yet the run covers both flags, 1 to 9, and stops at the
    // parentheses.
    QTest::newRow("whole flags") << "(" + flag + flag + ")" << 3 << 1 << 9;
}

void tst_CharacterMotion::wordAround()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, start);
    QFETCH(int, end);
    // The qualified name is needed: inside the class the slot of the same name hides the function
    // brought in by the using directive.
    QCOMPARE(velorin::text::wordAround(text, position), std::make_pair(qsizetype(start), qsizetype(end)));
}

// Unlike wordAround(), what stands between words counts as one stretch here, spaces included: in
// "color: red;" position 5 gives the colon and the space together, 5 to 7.
void tst_CharacterMotion::readingWordAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("an identifier") << "justify: space-between;" << 12 << 9 << 22;
    QTest::newRow("what stands between words, together") << "color: red;" << 5 << 5 << 7;
    QTest::newRow("the run at the line's end") << "a: b;" << 4 << 4 << 5;
}

void tst_CharacterMotion::readingWordAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, start);
    QFETCH(int, end);
    QCOMPARE(velorin::text::readingWordAt(text, position), std::make_pair(qsizetype(start), qsizetype(end)));
}

// Backspace differs from a caret move to the left in one respect: it takes a combining accent by
// itself and leaves the letter. Flags, joined emoji, skin tones, keycaps and variation selectors
// go together with what they belong to.
void tst_CharacterMotion::backspaceTakesWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("a letter") << "ab" << 2 << 1;
    QTest::newRow("an accent alone") << "a" + accented << 3 << 2;
    // The letter carries accents at 2 and 3; from 4 only the last one goes, so the result is 3 and
    // not 1.
    QTest::newRow("the last of two accents") << QStringLiteral("ae\u0301\u0323") << 4 << 3;
    QTest::newRow("a flag whole") << "a" + flag << 5 << 1;
    QTest::newRow("joined emoji whole") << "a" + coder << 6 << 1;
    QTest::newRow("a skin tone with its hand") << "a" + wave << 5 << 1;
    QTest::newRow("a keycap whole") << QStringLiteral("a1\uFE0F\u20E3") << 4 << 1;
    QTest::newRow("an emoji with its variation selector") << QStringLiteral("a\u2764\uFE0F") << 3 << 1;
    QTest::newRow("a surrogate pair") << QStringLiteral("a\U0001F600") << 3 << 1;
}

void tst_CharacterMotion::backspaceTakesWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(backspaceStart(text, position), expected);
}

// A position inside a character is moved back to that character's start, while one already between
// characters, or at the end of the line, is returned as it is.
void tst_CharacterMotion::characterStartAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("between characters") << "abc" << 1 << 1;
    QTest::newRow("between a letter and its accent") << "a" + accented << 2 << 1;
    QTest::newRow("in a flag") << "a" + flag << 3 << 1;
    QTest::newRow("after the joiner of joined emoji") << "a" + coder << 4 << 1;
    QTest::newRow("at the line's end") << "a" + flag << 5 << 5;
}

void tst_CharacterMotion::characterStartAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(velorin::text::characterStartAt(text, position), expected);
}

// Each row gives the range an edit would replace, from start up to end, and whether both of its
// ends are allowed.
void tst_CharacterMotion::editsKeepCharactersWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a letter") << "abc" << 1 << 2 << true;
    QTest::newRow("an emoji") << QStringLiteral("a\U0001F600b") << 1 << 3 << true;
    QTest::newRow("half an emoji") << QStringLiteral("a\U0001F600b") << 1 << 2 << false;
    QTest::newRow("half a flag") << flag + "x" << 0 << 2 << false;
    // An empty range is an insertion, and it is refused too when it would fall between the flag's
    // two indicators.
    QTest::newRow("inside a flag") << flag << 2 << 2 << false;
    QTest::newRow("an accent alone") << accented + "x" << 1 << 2 << true;
    // The accent may go without its letter, but taking the letter from 0 to 1 would leave the
    // accent behind alone.
    QTest::newRow("a letter without its accent") << accented + "x" << 0 << 1 << false;
    QTest::newRow("a skin tone without its hand") << wave + "x" << 2 << 4 << false;
    QTest::newRow("a variation selector without its emoji") << QStringLiteral("\u2764\uFE0Fx") << 1 << 2 << false;
    QTest::newRow("an emoji with its variation selector") << QStringLiteral("\u2764\uFE0Fx") << 0 << 2 << true;
    QTest::newRow("a keycap's mark alone") << QStringLiteral("1\uFE0F\u20E3x") << 2 << 3 << false;
}

// Where an edit may start and end without cutting a character the reader
// sees as one: an accent may go alone (as Backspace takes it), but nothing
// else that is part of a character.
void tst_CharacterMotion::editsKeepCharactersWhole()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    // QTEST compares with the column of the current row, so "whole" needs no QFETCH.
    QTEST(keepsCharactersWhole(text, start, end), "whole");
}

void tst_CharacterMotion::aLongLineIsReadNearThePosition()
{
    // A minified sheet: a line far longer than the reach, with flags and
    // identifiers far into it; each is found whole.
    QString line;
    // Each round adds 17 units: 11 of CSS, 4 of flag and 2 of accented letter. The flag found from
    // 60,000 on therefore starts at 60,004, far from both ends of the line.
    while (line.size() < 100'000)
        line += QStringLiteral(".a-b{c:1px}") + flag + accented;
    const qsizetype flagAt = line.indexOf(flag, 60'000);
    QCOMPARE(nextCharacter(line, flagAt), flagAt + 4);
    QCOMPARE(previousCharacter(line, flagAt + 4), flagAt);
    QCOMPARE(nextCharacter(line, flagAt + 4), flagAt + 6);
    // Backspace behind the accented letter removes the accent only, one unit, even this far into
    // the line.
    QCOMPARE(backspaceStart(line, flagAt + 6), flagAt + 5);
    const qsizetype word = line.indexOf(QStringLiteral("a-b"), 70'000);
    QCOMPARE(velorin::text::wordAround(line, word + 1), std::make_pair(word, word + 3));
    QCOMPARE(previousWordStart(line, word + 3), word);

    // Flags alone far past the reach: the pairs of regional indicators are
    // still counted from the start of their run.
    const QString flags = u"x"_qs + flag.repeated(5000);
    // Neighbouring indicators look alike, so only their number since the x tells where a flag
    // begins. At 8001 there are 4000 before it, hence a flag starts there, and another at 8005.
    for (const qsizetype at : {qsizetype(1 + 4 * 2000), qsizetype(1 + 4 * 2001)}) {
        QCOMPARE(nextCharacter(flags, at), at + 4);
        QCOMPARE(previousCharacter(flags, at), at - 4);
        QCOMPARE(velorin::text::characterStartAt(flags, at + 2), at);
    }
}

QTEST_GUILESS_MAIN(tst_CharacterMotion)
#include "tst_charactermotion.moc"
