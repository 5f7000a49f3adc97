/*
 * Checks the conversion between UTF-16 positions and code points by comparing an index with a
 * plain count made afresh from the text. A row gives a text, or a text with an edit, and both
 * tests end in verifyAgainstCounting(), which tries every position. After an edit the index that
 * was updated in place has to agree with a count of the new text.
 */
#include "text/CodePointIndex.h"

#include <QTest>

using velorin::text::CodePointIndex;

namespace {

// The code points before each position of text, counted one unit at a time.
QList<qsizetype> countedCodePoints(QStringView text)
{
    // Gets one entry more than the text has units, since the position at the end counts as well.
    QList<qsizetype> counts;
    qsizetype count = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        // A position between the halves of a pair reports the count before the pair, as the code
        // point is not complete there. For a letter and a pair the list is 0, 1, 1, 2.
        const bool secondHalf =
            at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
        counts.append(secondHalf ? count - 1 : count);
        if (at < text.size() && !text[at].isLowSurrogate())
            ++count;
        else if (at < text.size() && !(at > 0 && text[at - 1].isHighSurrogate()))
            ++count; // a lone second half
    }
    return counts;
}

// Both conversions agree with counting, at every position and code point.
void verifyAgainstCounting(const CodePointIndex &index, QStringView text)
{
    const QList<qsizetype> counts = countedCodePoints(text);
    for (qsizetype at = 0; at <= text.size(); ++at) {
        QCOMPARE(index.codePointsBefore(at), counts[at]);
        // The count stands still only inside a pair, because a lone half counts as a code point.
        // Such a position is no code point's start, so the way back is not checked there.
        const bool insidePair = at > 0 && counts[at] == counts[at - 1];
        if (!insidePair)
            QCOMPARE(index.positionOfCodePoint(counts[at]), at);
    }
}

const QString grinning = QStringLiteral("\U0001F600");

QString lone(char16_t half)
{
    // Built from a QChar because a string literal may not name half of a surrogate pair with an
    // escape.
    return QString(QChar(half));
}

} // namespace

// UTF-16 offsets and code points, both ways, in a text and after edits of
// it, against a count made one unit at a time.
class tst_CodePointIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsBothWays_data();
    void convertsBothWays();
    void followsEdits_data();
    void followsEdits();
};

void tst_CodePointIndex::convertsBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("no pairs") << u"abc"_qs;
    QTest::newRow("pairs at the ends") << grinning + u"ab"_qs + grinning;
    QTest::newRow("pairs side by side") << grinning + grinning + u"x"_qs;
    QTest::newRow("a lone first half") << u"a"_qs + lone(0xD83D) + u"b"_qs;
    // The lone half is a code point of its own and must not join the pair after it: the counts are
    // 0, 1, 2, 2, 3.
    QTest::newRow("a lone second half") << u"a"_qs + lone(0xDE00) + grinning;
}

void tst_CodePointIndex::convertsBothWays()
{
    QFETCH(QString, text);
    verifyAgainstCounting(CodePointIndex(text), text);
}

void tst_CodePointIndex::followsEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    const QString text = u"a"_qs + grinning + u"bc"_qs + grinning;
    QTest::newRow("a pair typed") << text << 3 << 0 << grinning;
    QTest::newRow("a pair removed") << text << 1 << 2 << QString();
    QTest::newRow("letters before pairs") << text << 0 << 1 << u"xyz"_qs;
    QTest::newRow("all replaced") << text << 0 << int(text.size()) << grinning;
    // The text grows by a unit while its code points stay at two, as the inserted half completes
    // the one before it.
    QTest::newRow("a first half meets a second") << u"a"_qs + lone(0xD83D) << 2 << 0 << lone(0xDE00);
    // One code point becomes three: a lone half, the x and another lone half.
    QTest::newRow("a pair split") << grinning << 1 << 0 << u"x"_qs;
}

void tst_CodePointIndex::followsEdits()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    CodePointIndex index(text);
    text.replace(position, removed, inserted);
    // The index is given the text as it is after the edit, so the text has to be replaced first.
    index.replace(text, position, removed, inserted.size());
    verifyAgainstCounting(index, text);
}

QTEST_GUILESS_MAIN(tst_CodePointIndex)
#include "tst_codepointindex.moc"
