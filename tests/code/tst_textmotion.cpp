#include "code/TextMotion.h"
#include "code/TextStore.h"

#include <QTest>

using namespace velorin::code;

class tst_TextMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moves_data();
    void moves();
    void wordAround_data();
    void wordAround();
};

namespace {

enum class Motion { NextCharacter, PreviousCharacter, NextWordStart, PreviousWordStart };

qsizetype apply(Motion motion, const TextStore &store, qsizetype position)
{
    switch (motion) {
    case Motion::NextCharacter:
        return nextCharacter(store, position);
    case Motion::PreviousCharacter:
        return previousCharacter(store, position);
    case Motion::NextWordStart:
        return nextWordStart(store, position);
    case Motion::PreviousWordStart:
        return previousWordStart(store, position);
    }
    return -1;
}

TextStore storeOf(const QString &text)
{
    TextStore store;
    store.append(text);
    return store;
}

} // namespace

void tst_TextMotion::moves_data()
{
    QTest::addColumn<Motion>("motion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    const QString emoji = QStringLiteral("a\U0001F600b");
    QTest::newRow("next character over a surrogate pair") << Motion::NextCharacter << emoji << 1 << 3;
    QTest::newRow("previous character over a surrogate pair") << Motion::PreviousCharacter << emoji << 3 << 1;
    QTest::newRow("next character at the end") << Motion::NextCharacter << "ab" << 2 << 2;
    QTest::newRow("previous character at the start") << Motion::PreviousCharacter << "ab" << 0 << 0;
    QTest::newRow("next word: the spaces after it too") << Motion::NextWordStart << "ab  cd" << 1 << 4;
    QTest::newRow("next word: punctuation is a word of its own") << Motion::NextWordStart << "ab.cd" << 0 << 2;
    QTest::newRow("next word: a run of punctuation") << Motion::NextWordStart << "a {} b" << 2 << 5;
    QTest::newRow("next word from spaces") << Motion::NextWordStart << "a   b" << 1 << 4;
    QTest::newRow("next word at a line's end") << Motion::NextWordStart << "ab\ncd" << 2 << 3;
    QTest::newRow("next word at the end") << Motion::NextWordStart << "ab" << 2 << 2;
    QTest::newRow("previous word: over spaces") << Motion::PreviousWordStart << "ab  cd" << 4 << 0;
    QTest::newRow("previous word: within a word") << Motion::PreviousWordStart << "abc" << 2 << 0;
    QTest::newRow("previous word: a run of punctuation") << Motion::PreviousWordStart << "a {} b" << 5 << 2;
    QTest::newRow("previous word at a line's start") << Motion::PreviousWordStart << "ab\ncd" << 3 << 2;
    QTest::newRow("previous word: a hyphen splits") << Motion::PreviousWordStart << "max-width" << 9 << 4;
}

void tst_TextMotion::moves()
{
    QFETCH(Motion, motion);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    const TextStore store = storeOf(text);
    QCOMPARE(apply(motion, store, position), expected);
}

void tst_TextMotion::wordAround_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("inside a word") << "abc def" << 5 << 4 << 7;
    QTest::newRow("at a word's end") << "abc def" << 3 << 0 << 3;
    QTest::newRow("at the line's end") << "abc def" << 7 << 4 << 7;
    QTest::newRow("on punctuation") << "a{}b" << 2 << 1 << 3;
    QTest::newRow("on an empty line") << "a\n\nb" << 2 << 2 << 2;
    QTest::newRow("does not cross a line break") << "ab\ncd" << 3 << 3 << 5;
}

void tst_TextMotion::wordAround()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, start);
    QFETCH(int, end);
    const TextStore store = storeOf(text);
    QCOMPARE(velorin::code::wordAround(store, position), std::make_pair(qsizetype(start), qsizetype(end)));
}

QTEST_GUILESS_MAIN(tst_TextMotion)
#include "tst_textmotion.moc"
