/*
 * Checks that a NearbyPlaces search gives the same place as a plain QList::indexOf, and that it
 * reads few keys when the answer is near the one before. A single NearbyPlaces object answers a
 * whole run of questions, since what it remembers from earlier ones is what is under test. When
 * the list behind it changes, forget() has to come before the next question.
 */
#include "platform/Lists.h"

#include <QList>
#include <QTest>

using velorin::platform::NearbyPlaces;

class tst_Lists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nearbyPlacesFindEachKeyWhereItStands_data();
    void nearbyPlacesFindEachKeyWhereItStands();
    void aKeyNearTheLastFoundReadsFewKeys();
};

void tst_Lists::nearbyPlacesFindEachKeyWhereItStands_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("asked"); // in turn, more than the searches before the index

    QList<int> keys;
    for (int i = 0; i < 200; ++i)
        keys.append(i * 3 + 1); // 1, 4, 7, … : 0, 2, 3, 5, … stand nowhere
    // Places 90 to 109 in a jumbled order: i = 0 asks for place 90, i = 1 for 97, i = 3 for 91.
    QList<int> near;
    for (int i = 0; i < 100; ++i)
        near.append(keys[(i * 7) % 20 + 90]);
    // Every fifth question takes a number that may not be a key: 65 (i = 5) is missing, while 130
    // (i = 10) stands at place 43.
    QList<int> scattered;
    for (int i = 0; i < 100; ++i)
        scattered.append(i % 5 == 0 ? i * 13 % 600 : keys[i * 37 % keys.size()]);
    QList<int> ends;
    for (int i = 0; i < 100; ++i)
        ends.append(i % 2 ? keys.first() : keys.last());
    QTest::newRow("near each other") << keys << near;
    QTest::newRow("scattered, some missing") << keys << scattered;
    QTest::newRow("the two ends in turn") << keys << ends;
    // The expected place is -1 each time, and the callback must not be called, as keys[place] has
    // nothing to read.
    QTest::newRow("an empty list") << QList<int>() << QList<int>(40, 1);
    QTest::newRow("one key") << QList<int>{5} << QList<int>{5, 6, 5, 4, 5};
}

void tst_Lists::nearbyPlacesFindEachKeyWhereItStands()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, asked);
    NearbyPlaces<int> places;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const qsizetype found = places.placeOf(asked[i], keys.size(), [&keys](qsizetype place) { return keys[place]; });
        QVERIFY2(found == keys.indexOf(asked[i]), qPrintable(QStringLiteral("question %1").arg(i)));
    }
    // A list that changed is searched anew.
    places.forget();
    // Reversing moves each key, so a place remembered from before shows up as wrong: in the
    // 200-key rows, key 1 goes from place 0 to 199.
    QList<int> reversed(keys.crbegin(), keys.crend());
    for (int key : std::as_const(asked))
        QCOMPARE(places.placeOf(key, reversed.size(), [&reversed](qsizetype place) { return reversed[place]; }),
                 reversed.indexOf(key));
}

void tst_Lists::aKeyNearTheLastFoundReadsFewKeys()
{
    constexpr qsizetype Count = 100'000;
    qsizetype read = 0;
    const auto keyAt = [&read](qsizetype place) {
        ++read;
        return int(place * 2);
    };
    NearbyPlaces<int> places;
    // No index is made for the first questions: each reads the keys
    // between the last place found and its own, on both sides.
    const QList<std::pair<qsizetype, qsizetype>> questions{{5, 2 * 5 + 2}, {50'000, Count}, {50'001, 4},
                                                           {49'999, 6},    {50'010, 24},    {49'990, 42}};
    for (const auto &[place, mostRead] : questions) {
        read = 0;
        QCOMPARE(places.placeOf(int(place * 2), Count, keyAt), place);
        QVERIFY2(read <= mostRead, qPrintable(QStringLiteral("%1 read for %2").arg(read).arg(place)));
    }
}

QTEST_GUILESS_MAIN(tst_Lists)
#include "tst_lists.moc"
