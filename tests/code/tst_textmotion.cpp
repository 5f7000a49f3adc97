/*
 * Checks where the caret moves, which word is found and which ranges keep characters whole when
 * the text has several lines. Each test slot gets its rows from the slot of the same name ending
 * in _data, and Qt Test calls it once per row, so each row builds its own store. Positions are
 * UTF-16 offsets into the whole text, where a line break takes one.
 */
#include "code/TextMotion.h"
#include "code/TextStore.h"

#include <QTest>

using namespace velorin::code;

namespace {

TextStore storeOf(const QString &text)
{
    TextStore store;
    store.append(text);
    return store;
}

// Two UTF-16 units that make one character, so a step over it moves the position by two.
const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent

} // namespace

// The caret's motion in the code tab's store: the text library's rules
// within a line, and the line breaks between lines.
class tst_TextMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movesOverLineBreaks_data();
    void movesOverLineBreaks();
    void wordsStayOnTheirLine_data();
    void wordsStayOnTheirLine();
    void editsAcrossLinesKeepCharactersWhole_data();
    void editsAcrossLinesKeepCharactersWhole();
};

// Tells a row which function to call. The switch in movesOverLineBreaks() has no default, so a new
// value needs its own case there.
enum class Motion { NextCharacter, PreviousCharacter, Backspace, NextWordStart, PreviousWordStart };

void tst_TextMotion::movesOverLineBreaks_data()
{
    QTest::addColumn<Motion>("motion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("a line break is a character") << Motion::NextCharacter << accented + "\nb" << 2 << 3;
    // The units are a 0, e 1, accent 2, line break 3, b 4: from 4 the caret steps over the break
    // alone and stops after the accent.
    QTest::newRow("back over a line break") << Motion::PreviousCharacter << "a" + accented + "\nb" << 4 << 3;
    QTest::newRow("backspace takes a line break") << Motion::Backspace << "a\nb" << 2 << 1;
    QTest::newRow("a character on the next line") << Motion::NextCharacter << "a\n" + accented << 2 << 4;
    QTest::newRow("next word at a line's end") << Motion::NextWordStart << "ab\ncd" << 2 << 3;
    QTest::newRow("next word at the last line's end") << Motion::NextWordStart << "ab\ncd" << 5 << 5;
    // The break is at 5, and the motion stops before it, not at "ef" on 6.
    QTest::newRow("next word stops at a line's end") << Motion::NextWordStart << "ab cd\nef" << 3 << 5;
    // Only the break is crossed: the caret lands at the end of "ab", not at its start.
    QTest::newRow("previous word at a line's start") << Motion::PreviousWordStart << "ab\ncd" << 3 << 2;
    QTest::newRow("previous word within the second line") << Motion::PreviousWordStart << "ab\ncd ef" << 7 << 6;
}

void tst_TextMotion::movesOverLineBreaks()
{
    QFETCH(Motion, motion);
    QFETCH(QString, text);
    QFETCH(int, position);
    const TextStore store = storeOf(text);
    // No position is -1, so a motion without a case fails its row.
    qsizetype moved = -1;
    switch (motion) {
    case Motion::NextCharacter:
        moved = nextCharacter(store, position);
        break;
    case Motion::PreviousCharacter:
        moved = previousCharacter(store, position);
        break;
    case Motion::Backspace:
        moved = backspaceStart(store, position);
        break;
    case Motion::NextWordStart:
        moved = nextWordStart(store, position);
        break;
    case Motion::PreviousWordStart:
        moved = previousWordStart(store, position);
        break;
    }
    // QTEST needs the value to have its column's type, hence the cast to int.
    QTEST(int(moved), "expected");
}

void tst_TextMotion::wordsStayOnTheirLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("reading"); // readingWordAt, else wordAround
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("on an empty line") << "a\n\nb" << 2 << false << 2 << 2;
    QTest::newRow("does not cross a line break") << "ab\ncd" << 3 << false << 3 << 5;
    QTest::newRow("at a line's end, the word before") << "ab\ncd" << 2 << false << 0 << 2;
    // Where wordAround() takes the word before the break, readingWordAt() gives the break itself,
    // from 2 to 3.
    QTest::newRow("a line break read alone") << "ab\ncd" << 2 << true << 2 << 3;
    QTest::newRow("a word read on the second line") << "ab\ncd ef" << 7 << true << 6 << 8;
}

void tst_TextMotion::wordsStayOnTheirLine()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, reading);
    QFETCH(int, start);
    QFETCH(int, end);
    const TextStore store = storeOf(text);
    const auto found = reading ? readingWordAt(store, position) : wordAround(store, position);
    // The pair is built from qsizetype values because QCOMPARE needs the same type on both sides.
    QCOMPARE(found, std::make_pair(qsizetype(start), qsizetype(end)));
}

void tst_TextMotion::editsAcrossLinesKeepCharactersWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("whole");
    QTest::newRow("from a line's middle to the next") << "ab\ncd" << 1 << 4 << true;
    // The range starts between the e and its accent and still counts as whole: an accent may go
    // and leave its letter.
    QTest::newRow("an accent to the next line") << "a" + accented + "\nb" << 2 << 4 << true;
    // The flag takes units 1 to 4, so 2 falls between the halves of its first surrogate pair.
    QTest::newRow("from inside a flag to the next line")
        << "x" + QStringLiteral("\U0001F1EB\U0001F1F7") + "\nb" << 2 << 6 << false;
    // The reverse of the accent row above: the range ends after the e, which would leave the
    // accent without its letter.
    QTest::newRow("into the next line's character") << "a\n" + accented << 0 << 3 << false;
}

void tst_TextMotion::editsAcrossLinesKeepCharactersWhole()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QTEST(keepsCharactersWhole(storeOf(text), start, end), "whole");
}

QTEST_GUILESS_MAIN(tst_TextMotion)
#include "tst_textmotion.moc"
