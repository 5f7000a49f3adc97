/*
 * Checks how mapPositions carries an offset in one text over to the matching offset in another. A
 * table of text pairs runs one row at a time, each asking for a single position, and a separate
 * test passes texts that differ too much and expects no result at all.
 */
#include "code/PositionMap.h"

#include <QTest>

using velorin::code::mapPositions;

class tst_PositionMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesLandByTheSameCharacter_data();
    void placesLandByTheSameCharacter();
    void tooManyDifferencesGiveUp();
};

void tst_PositionMap::placesLandByTheSameCharacter_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    QTest::newRow("the same text") << "a{b}"
                                   << "a{b}" << 2 << 2;
    // Offset 5 in "a{b:c}" stands just after c. In the new layout c is at offset 11, so the
    // position lands at 12, before the semicolon that was added.
    QTest::newRow("after a character laid out again") << "a{b:c}"
                                                      << "a {\n    b: c;\n}\n"
                                                      << 5 << 12;
    QTest::newRow("after the last character") << "a{b:c}"
                                              << "a {\n    b: c;\n}\n"
                                              << 6 << 15;
    QTest::newRow("at the start") << "a{b}"
                                  << "\na{b}" << 0 << 0;
    // Offset 2 follows the dropped space and precedes b, which is kept, so the position goes right
    // before b, at 1.
    QTest::newRow("after a character dropped, before one kept") << "a b"
                                                                << "ab" << 2 << 1;
    QTest::newRow("after a character dropped, before one dropped") << "ab  "
                                                                   << "ab" << 3 << 2;
    QTest::newRow("nothing shared") << "xyz"
                                    << "abc" << 2 << 0;
    QTest::newRow("into an empty text") << "abc"
                                        << "" << 2 << 0;
    QTest::newRow("from an empty text") << ""
                                        << "abc" << 0 << 0;
}

void tst_PositionMap::placesLandByTheSameCharacter()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, position);
    QFETCH(int, expected);
    const std::optional<std::vector<qsizetype>> mapped = mapPositions(from, to, {qsizetype(position)});
    QVERIFY(mapped);
    QCOMPARE(mapped->size(), size_t(1));
    QCOMPARE(mapped->front(), qsizetype(expected));
}

void tst_PositionMap::tooManyDifferencesGiveUp()
{
    QString from;
    QString to;
    for (int i = 0; i < 5000; ++i) {
        from += QChar(u'a' + i % 2);
        to += QChar(u'c' + i % 2);
    }
    QVERIFY(!mapPositions(from, to, {10}));
    // Here the first 5000 characters agree and the other 5000 share nothing: a long common
    // beginning does not save the mapping when 1000 is passed.
    QVERIFY(!mapPositions(from + from, from + to, {10}, 1000));
}

QTEST_MAIN(tst_PositionMap)
#include "tst_positionmap.moc"
