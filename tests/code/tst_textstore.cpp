#include "code/LineColors.h"
#include "code/TextStore.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using velorin::code::CodeColorRole;
using velorin::code::LineColors;
using velorin::code::OpenConstruct;
using velorin::code::TextStore;

namespace {

// Every reading of the store against the same reading of a plain string.
void compareWith(const TextStore &store, const QString &expected)
{
    QCOMPARE(store.length(), expected.size());
    QCOMPARE(store.text(), expected);
    const QStringList lines = expected.split(u'\n');
    QCOMPARE(store.lineCount(), lines.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(store.line(i), QStringView(lines[i]));
        QCOMPARE(store.lineStart(i), start);
        QCOMPARE(store.lineAt(start), i);
        QCOMPARE(store.lineAt(start + lines[i].size()), i);
        start += lines[i].size() + 1;
    }
    // Code points, with a pair's position inside it counted as its start.
    if (!std::any_of(expected.cbegin(), expected.cend(), [](QChar c) { return c.isSurrogate(); })) {
        QCOMPARE(store.codePointCount(), expected.size());
        for (const qsizetype position : {qsizetype(0), expected.size() / 2, expected.size()}) {
            QCOMPARE(store.codePointsBefore(position), position);
            QCOMPARE(store.positionOfCodePoint(position), position);
        }
        return;
    }
    qsizetype codePoint = 0;
    for (qsizetype position = 0; position <= expected.size(); ++position) {
        const bool inside = position > 0 && position < expected.size() && expected[position - 1].isHighSurrogate()
            && expected[position].isLowSurrogate();
        QCOMPARE(store.splitsPair(position), inside);
        if (inside) {
            QCOMPARE(store.codePointsBefore(position), codePoint - 1);
            continue;
        }
        QCOMPARE(store.codePointsBefore(position), codePoint);
        QCOMPARE(store.positionOfCodePoint(codePoint), position);
        ++codePoint;
    }
    QCOMPARE(store.codePointCount(), codePoint - 1);
}

QString linesOf(int count, int width)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString(width, QChar(u'a' + i % 26)) + u'\n';
    return text;
}

} // namespace

class tst_TextStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsAString_data();
    void readsAsAString();
    void randomEditsReadAsTheSameEditsOfAString();
    void randomEditsOfCharactersOutsideTheBmpCountCodePoints();
    void editsThatSplitAndJoinPairsOnALongLine();
    void aFillSharesTheTextsCharacters();
    void appendsThatEndWithinALineStillMakeWholeLines();
    void aLongLineIsCopiedAheadOfItsFirstEdit_data();
    void aLongLineIsCopiedAheadOfItsFirstEdit();
    void colorsKnowAnOpenCommentFarAbove();
    void commentStatesReadAsLineByLine();
    void openStatesReadAsLineByLine();
    void aStringFarAboveLeavesCodeBelowIt();
};

void tst_TextStore::readsAsAString_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << QStringLiteral(".a{x:y}");
    QTest::newRow("final line break") << QStringLiteral(".a {\n  x: y;\n}\n");
    QTest::newRow("only line breaks") << QStringLiteral("\n\n\n");
    QTest::newRow("many chunks") << linesOf(3000, 30);
    QTest::newRow("a line longer than a chunk") << QString(200'000, u'x') + u'\n' + linesOf(10, 5);
}

void tst_TextStore::readsAsAString()
{
    QFETCH(QString, text);
    TextStore store;
    store.append(text, 0, text.size());
    compareWith(store, text);
    if (!text.isEmpty()) {
        QCOMPARE(store.text(1, text.size() - 1), text.sliced(1));
        QCOMPARE(store.at(text.size() - 1), text.back());
    }
}

void tst_TextStore::randomEditsReadAsTheSameEditsOfAString()
{
    // Edits within a line, across chunks, removing line breaks at chunk
    // ends, and large pastes that cut chunks again.
    QRandomGenerator random(7);
    QString expected = linesOf(4000, 20);
    TextStore store;
    store.append(expected, 0, expected.size());
    const QStringList inserts = {QString(),
                                 QStringLiteral("x"),
                                 QStringLiteral("\n"),
                                 QStringLiteral("a\nb"),
                                 QStringLiteral("}\n\n.c {"),
                                 linesOf(5000, 17)};
    for (int step = 0; step < 400; ++step) {
        const qsizetype position = random.bounded(expected.size() + 1);
        const int kind = random.bounded(10);
        const qsizetype removed =
            kind < 5 ? 0 : qMin(expected.size() - position, qsizetype(random.bounded(kind == 9 ? 80'000 : 40)));
        const QString &inserted = inserts[step % 7 == 0 ? 5 : random.bounded(5)];
        store.replace(position, removed, inserted);
        expected.replace(position, removed, inserted);
        QCOMPARE(store.length(), expected.size());
        if (step % 50 == 0)
            compareWith(store, expected);
    }
    compareWith(store, expected);
    store.replace(0, store.length(), {});
    compareWith(store, QString());
}

void tst_TextStore::randomEditsOfCharactersOutsideTheBmpCountCodePoints()
{
    // Pairs in many chunks, at their edges and on long lines; edits at
    // code point boundaries add and remove them.
    QRandomGenerator random(11);
    QString expected;
    for (int i = 0; i < 3000; ++i)
        expected += (i % 7 == 0 ? QStringLiteral("\U0001F600") : QString()) + QString(i % 40, u'a')
            + (i % 3 == 0 ? QStringLiteral("\U0001F1EB\U0001F1F7") : QString()) + u'\n';
    expected += QString(100'000, u'b') + QStringLiteral("\U0001F601") + QString(100'000, u'c');
    TextStore store;
    store.append(expected, 0, expected.size());
    compareWith(store, expected);
    const QStringList inserts = {QString(), QStringLiteral("x"), QStringLiteral("\U0001F602\n"),
                                 QStringLiteral("\U0001F603\U0001F604"), QStringLiteral("e\u0301\n\n")};
    const auto boundary = [&](qsizetype position) {
        return position > 0 && position < expected.size() && expected[position].isLowSurrogate() ? position - 1
                                                                                                 : position;
    };
    for (int step = 0; step < 200; ++step) {
        const qsizetype position = boundary(random.bounded(expected.size() + 1));
        const qsizetype end = boundary(qMin(expected.size(), position + random.bounded(step % 20 == 0 ? 70'000 : 30)));
        const QString &inserted = inserts[random.bounded(inserts.size())];
        store.replace(position, end - position, inserted);
        expected.replace(position, end - position, inserted);
        if (step % 40 == 0)
            compareWith(store, expected);
    }
    compareWith(store, expected);
}

// A key typed within a line changes only the line's characters, where the
// store is quick to follow it: a half of a pair typed or deleted beside the
// other half, on a line longer than a chunk and on a short one.
void tst_TextStore::editsThatSplitAndJoinPairsOnALongLine()
{
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QString line =
        QString(70'000, u'a') + high + low + QStringLiteral("bb") + high + low + high + low + QString(70'000, u'c');
    QString expected = QStringLiteral("short ") + high + low + QStringLiteral("\n") + line + QStringLiteral("\nend\n");
    TextStore store;
    store.append(expected, 0, expected.size());
    const qsizetype pair = expected.indexOf(high, 10);
    struct Edit
    {
        qsizetype position;
        qsizetype removed;
        QString text;
    };
    const QList<Edit> edits = {
        {pair + 1, 0, QStringLiteral("x")},  // between the halves
        {pair + 1, 1, {}},                   // joined again
        {pair, 1, {}},                       // the high half deleted
        {pair, 0, high},                     // and typed again
        {pair + 2, 2, high},                 // a half left before a low one
        {pair + 3, 0, low + high},           // pairs after it
        {pair + 2, 3, QStringLiteral("yz")}, // the pairs deleted
        {6, 1, {}},                          // on a short line
        {6, 0, high},                        // and back
        {expected.size() - 2, 1, low},       // at the end
    };
    for (const Edit &edit : edits) {
        store.replace(edit.position, edit.removed, edit.text);
        expected.replace(edit.position, edit.removed, edit.text);
        compareWith(store, expected);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after the edit at %1").arg(edit.position)));
    }
}

void tst_TextStore::aFillSharesTheTextsCharacters()
{
    const QString text = linesOf(100'000, 40);
    TextStore store;
    for (qsizetype from = 0; from < text.size(); from += 1'000'041)
        store.append(text, from, qMin<qsizetype>(1'000'041, text.size() - from));
    // The index, not a second copy of the characters.
    QVERIFY2(store.ownBytes() < text.size() / 4, qPrintable(QString::number(store.ownBytes())));
    compareWith(store, text);
    // An edit copies one chunk.
    store.replace(text.size() / 2, 1, u"edited");
    QVERIFY(store.ownBytes() < text.size() / 4);
    QCOMPARE(store.text(text.size() / 2, 6), QStringLiteral("edited"));
}

void tst_TextStore::appendsThatEndWithinALineStillMakeWholeLines()
{
    const QString text = linesOf(2000, 33);
    TextStore store;
    // From the same string (the last chunk grows) and from copies.
    for (qsizetype from = 0; from < text.size(); from += 777) {
        const qsizetype count = qMin<qsizetype>(777, text.size() - from);
        if (from % 2)
            store.append(QStringView(text).sliced(from, count));
        else
            store.append(text, from, count);
    }
    compareWith(store, text);
}

void tst_TextStore::aLongLineIsCopiedAheadOfItsFirstEdit_data()
{
    QTest::addColumn<bool>("caretInLongLine");
    QTest::addColumn<bool>("editInLongLine");
    QTest::addColumn<bool>("refilled");
    QTest::addColumn<bool>("copyHeld");

    // copyHeld: still waiting for the line's edit after the first edit.
    QTest::newRow("edit where the caret rests") << true << true << false << false;
    QTest::newRow("edit elsewhere first") << true << false << false << true;
    QTest::newRow("caret on a short line") << false << true << false << false;
    QTest::newRow("filled again") << true << true << true << false;
}

void tst_TextStore::aLongLineIsCopiedAheadOfItsFirstEdit()
{
    QFETCH(bool, caretInLongLine);
    QFETCH(bool, editInLongLine);
    QFETCH(bool, refilled);
    QFETCH(bool, copyHeld);

    // Short lines, a line of 300,000 characters, short lines; each line
    // tells where it is, so that a copy of the wrong characters shows.
    QString longLine;
    for (int i = 0; longLine.size() < 300'000; ++i)
        longLine += QString::number(i) + u',';
    const QString before = linesOf(500, 30);
    QString text = before + longLine + u'\n' + linesOf(500, 31);
    TextStore store;
    store.append(text, 0, text.size());
    const qsizetype inLong = before.size() + longLine.size() / 3;
    store.copyAheadForEditAt(caretInLongLine ? inLong : 10);
    QCOMPARE(store.copyAhead().isPending(), caretInLongLine);
    store.copyAhead().waitUntilDone();
    if (refilled) {
        store.clear();
        store.append(text, 0, text.size());
    }
    const qsizetype at = editInLongLine ? inLong : text.size() - 40;
    store.replace(at, 3, u"typed");
    text.replace(at, 3, QStringLiteral("typed"));
    compareWith(store, text);
    QCOMPARE(store.copyAhead().isPending(), copyHeld);
    // The line's next edit is made in place, in the copy it took.
    if (editInLongLine) {
        const QChar *chars = store.line(500).data();
        store.replace(at + 1, 0, u"x");
        text.insert(at + 1, u'x');
        QCOMPARE(store.line(500).data(), chars);
        compareWith(store, text);
    }
}

void tst_TextStore::colorsKnowAnOpenCommentFarAbove()
{
    QString text = QStringLiteral("/* open\n") + linesOf(20'000, 10) + QStringLiteral(".a { color: red; }\n");
    TextStore store;
    store.append(text, 0, text.size());
    LineColors colors(&store);
    const qsizetype last = store.lineCount() - 2;
    QVERIFY(colors.contextOf(last).open == OpenConstruct::Comment);
    const auto spans = colors.coloringOf(last).spans;
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().role, CodeColorRole::Comment);

    // Closing the comment on the first line reaches the last.
    store.replace(7, 0, u" */");
    colors.textChangedFrom(0);
    QVERIFY(colors.contextOf(last).open != OpenConstruct::Comment);
    QCOMPARE(colors.coloringOf(last).spans.first().role, CodeColorRole::Selector);

    // An edit below the first lines keeps what is known above it.
    store.replace(store.lineStart(100), 0, u"/*");
    colors.textChangedFrom(100);
    QCOMPARE(colors.knownThrough(), 99);
    QVERIFY(colors.contextOf(last).open == OpenConstruct::Comment);
    QVERIFY(colors.contextOf(100).open != OpenConstruct::Comment);
    QVERIFY(colors.contextOf(101).open == OpenConstruct::Comment);
}

void tst_TextStore::commentStatesReadAsLineByLine()
{
    // The comment state at each line's start, as reading the lines one by
    // one gives it, on texts of comment marks that meet in every way ("/*/",
    // "/**/", "*/*", marks at line and chunk ends), over many chunks.
    const auto openAtEnd = [](QStringView line, bool open) {
        for (qsizetype pos = 0;;) {
            if (open) {
                const qsizetype close = line.indexOf(u"*/", pos);
                if (close < 0)
                    return true;
                pos = close + 2;
                open = false;
            }
            const qsizetype start = line.indexOf(u"/*", pos);
            if (start < 0)
                return false;
            pos = start + 2;
            open = true;
        }
    };
    QRandomGenerator random(11);
    const QString alphabet = QStringLiteral("/*\na ");
    for (int round = 0; round < 4; ++round) {
        QString text;
        for (int i = 0; i < 60'000; ++i)
            text += alphabet[random.bounded(alphabet.size())];
        TextStore store;
        store.append(text, 0, text.size());
        LineColors colors(&store);
        bool open = false;
        const qsizetype lines = store.lineCount();
        // From the top, and from a far line first on the second rounds.
        if (round % 2)
            colors.contextOf(lines - 1);
        for (qsizetype line = 0; line < lines; ++line) {
            QCOMPARE(colors.contextOf(line).open == OpenConstruct::Comment, open);
            open = openAtEnd(store.line(line), open);
        }
    }
}

void tst_TextStore::openStatesReadAsLineByLine()
{
    // What is open at each line's start, comments and strings, as reading
    // the lines one by one gives it, on texts of comment marks, quotes and
    // backslashes that meet in every way (a quote in a comment, a comment
    // mark in a string, an escaped quote, an escaped line break, a string
    // left open at a line's end), over many chunks.
    QRandomGenerator random(12);
    const QString alphabet = QStringLiteral("/*\na \"'\\");
    for (int round = 0; round < 4; ++round) {
        QString text;
        for (int i = 0; i < 60'000; ++i)
            text += alphabet[random.bounded(alphabet.size())];
        TextStore store;
        store.append(text, 0, text.size());
        LineColors colors(&store);
        OpenConstruct open = OpenConstruct::None;
        const qsizetype lines = store.lineCount();
        if (round % 2)
            colors.contextOf(lines - 1);
        for (qsizetype line = 0; line < lines; ++line) {
            QCOMPARE(colors.contextOf(line).open, open);
            open = velorin::code::openAfter(store.line(line), open);
        }
    }
}

void tst_TextStore::aStringFarAboveLeavesCodeBelowIt()
{
    // A string holding a comment opener, and one carried over an escaped
    // line break, far above the lines asked for.
    QString text = QStringLiteral(".a { content: \"/*\"; b: \"x\\\ny /*\"; }\n") + linesOf(20'000, 10)
        + QStringLiteral(".z { color: red; }\n");
    TextStore store;
    store.append(text, 0, text.size());
    LineColors colors(&store);
    const qsizetype last = store.lineCount() - 2;
    QCOMPARE(colors.contextOf(1).open, OpenConstruct::DoubleQuotedString);
    QCOMPARE(colors.contextOf(last).open, OpenConstruct::None);
    QCOMPARE(colors.coloringOf(last).spans.first().role, CodeColorRole::Selector);

    // Without the first string's opening quote, its comment opener opens a
    // comment that reaches the last line.
    store.replace(14, 1, u"x");
    colors.textChangedFrom(0);
    QCOMPARE(colors.contextOf(last).open, OpenConstruct::Comment);
}

QTEST_MAIN(tst_TextStore)
#include "tst_textstore.moc"
