/*
 * Checks the start and end that lineAround() gives for a position, with the same expected values
 * for two readers: RangeSource, which supplies just a length and ranges of text, and StringReader.
 * A line's end is the position of its line break, or the text's length on the last line, so the
 * break is not part of the line.
 */
#include "code/TextReader.h"

#include <QTest>

using namespace velorin;
using code::StringReader;
using code::TextReader;

// A source that only knows how to hand out ranges, so that lineAround()
// is the one that reads the text a range at a time.
class RangeSource : public TextReader
{
public:
    explicit RangeSource(const QString &text)
        : m_text(text)
    {
    }
    qsizetype length() const override { return m_text.size(); }
    // sliced() does not clamp, so a caller must ask for a range that lies within the text.
    QString text(qsizetype position, qsizetype count) const override { return m_text.sliced(position, count); }

private:
    QString m_text;
};

class tst_TextReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineAroundAPosition_data();
    void lineAroundAPosition();
};

void tst_TextReader::lineAroundAPosition_data()
{
    // Qt Test checks each value in a row against its column's type, so the numbers below are
    // wrapped in qsizetype; a plain int would not match.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");

    const QString longLine(10000, u'x');
    QTest::newRow("empty text") << QString() << qsizetype(0) << qsizetype(0) << qsizetype(0);
    QTest::newRow("one line, at its start") << QStringLiteral("abc") << qsizetype(0) << qsizetype(0) << qsizetype(3);
    QTest::newRow("one line, at the text's end")
        << QStringLiteral("abc") << qsizetype(3) << qsizetype(0) << qsizetype(3);
    QTest::newRow("on a line break: the line it ends")
        << QStringLiteral("ab\ncd") << qsizetype(2) << qsizetype(0) << qsizetype(2);
    QTest::newRow("just after a line break")
        << QStringLiteral("ab\ncd") << qsizetype(3) << qsizetype(3) << qsizetype(5);
    // Position 3 is the second break, and the line it ends has no characters, so start and end are
    // both 3.
    QTest::newRow("an empty line between two")
        << QStringLiteral("ab\n\ncd") << qsizetype(3) << qsizetype(3) << qsizetype(3);
    QTest::newRow("after a last line break") << QStringLiteral("ab\n") << qsizetype(3) << qsizetype(3) << qsizetype(3);
    // Longer than one reading of the text: the line's ends are found
    // readings away from the position.
    QTest::newRow("a long line between two short ones") << QStringLiteral("a\n") + longLine + QStringLiteral("\nb")
                                                        << qsizetype(5000) << qsizetype(2) << qsizetype(10002);
    // There is no break before the position, so the search back has to stop at the text's start.
    QTest::newRow("a long first line") << longLine + QStringLiteral("\nb") << qsizetype(9999) << qsizetype(0)
                                       << qsizetype(10000);
    // The position is the text's length, 2 + 10000, so nothing is left to read ahead and the whole
    // line lies behind it.
    QTest::newRow("a long last line") << QStringLiteral("a\n") + longLine << qsizetype(10002) << qsizetype(2)
                                      << qsizetype(10002);
}

void tst_TextReader::lineAroundAPosition()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);

    const RangeSource ranges(text);
    const TextReader::Line read = ranges.lineAround(position);
    QCOMPARE(read.start, start);
    QCOMPARE(read.end, end);
    // The same row through the other reader, so a fault in reading by ranges shows apart from a
    // wrong expectation.
    const TextReader::Line whole = StringReader(text).lineAround(position);
    QCOMPARE(whole.start, start);
    QCOMPARE(whole.end, end);
}

QTEST_APPLESS_MAIN(tst_TextReader)
#include "tst_textreader.moc"
