/*
 * Checks the card column's geometry as plain arithmetic, without a widget or an application
 * object. Each test builds a layout from card height, row count, viewport size and scroll value,
 * asks it one question and compares the answer with a table row. Points and rectangles are in
 * viewport coordinates, so the scroll value is subtracted from content positions. The expected
 * numbers build on the card height, spacing and inset and have to be worked out anew if one of
 * these changes.
 */
#include "canvas/CardColumnLayout.h"

#include <QRect>
#include <QTest>

using namespace velorin::canvas;

namespace {

// Cards 50 pixels tall, so 56 apart; the column's inset is 16. Row r's card
// spans 16 + 56r to 66 + 56r in content coordinates.
constexpr qreal cardHeight = 50;

} // namespace

// Where the card column places its cards, hits them and scrolls to them.
class tst_CardColumnLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowAt_data();
    void rowAt();
    void rowsIn_data();
    void rowsIn();
    void dropLine_data();
    void dropLine();
    void fillerRect_data();
    void fillerRect();
    void scrollValueShowing_data();
    void scrollValueShowing();
};

void tst_CardColumnLayout::rowAt_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("row");

    // Left and top edges belong to a card, the right edge does not: 400 - 16 = 384 is already
    // outside.
    QTest::newRow("first card's corner") << 3 << 0 << QPointF(16, 16) << 0;
    QTest::newRow("above the first card") << 3 << 0 << QPointF(100, 15.9) << -1;
    QTest::newRow("left of the cards") << 3 << 0 << QPointF(15.9, 30) << -1;
    QTest::newRow("right edge is outside") << 3 << 0 << QPointF(384, 30) << -1;
    QTest::newRow("last pixel inside the right edge") << 3 << 0 << QPointF(383.9, 30) << 0;
    QTest::newRow("gap between cards") << 3 << 0 << QPointF(100, 67) << -1;
    QTest::newRow("second card's top") << 3 << 0 << QPointF(100, 72) << 1;
    // Viewport y 16 at scroll 56 is content y 72, the top of row 1.
    QTest::newRow("scrolled by a card") << 3 << 56 << QPointF(100, 16) << 1;
    // A fourth card would start at 16 + 3 * 56 = 184, so the row count has to be checked too.
    QTest::newRow("below the last card") << 3 << 0 << QPointF(100, 184) << -1;
    QTest::newRow("no cards") << 0 << 0 << QPointF(100, 30) << -1;
}

void tst_CardColumnLayout::rowAt()
{
    QFETCH(int, rows);
    QFETCH(int, scroll);
    QFETCH(QPointF, point);
    QFETCH(int, row);
    QCOMPARE(CardColumnLayout(cardHeight, rows, QSize(400, 300), scroll).rowAt(point), row);
}

void tst_CardColumnLayout::rowsIn_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // Row 5 starts at 296 and shows only its top 4 pixels, but still counts.
    QTest::newRow("whole viewport") << 20 << 0 << QRect(0, 0, 400, 300) << 0 << 5;
    // The strip from 67 to 71 touches neither card, which end at 66 and start at 72; both are
    // repainted for their glow.
    QTest::newRow("gap repaints the glow of both neighbours") << 20 << 0 << QRect(0, 67, 400, 4) << 0 << 1;
    // Content 560 to 570 lies in row 9, which spans 520 to 570. Row 10 starts 6 pixels further on
    // and stays out.
    QTest::newRow("scrolled strip inside one card") << 20 << 560 << QRect(0, 0, 400, 10) << 9 << 9;
    QTest::newRow("fewer cards than fit") << 3 << 0 << QRect(0, 0, 400, 300) << 0 << 2;
}

void tst_CardColumnLayout::rowsIn()
{
    QFETCH(int, rows);
    QFETCH(int, scroll);
    QFETCH(QRect, exposed);
    QFETCH(int, first);
    QFETCH(int, last);
    const auto range = CardColumnLayout(cardHeight, rows, QSize(400, 300), scroll).rowsIn(exposed);
    QCOMPARE(range.first, first);
    QCOMPARE(range.second, last);
}

void tst_CardColumnLayout::dropLine_data()
{
    QTest::addColumn<qsizetype>("slot");
    QTest::addColumn<QRectF>("line");

    // The cast is needed because a value's type has to match its column's exactly.
    QTest::newRow("before the first card") << qsizetype(0) << QRectF(24, 12, 352, 2);
    QTest::newRow("before the last card") << qsizetype(2) << QRectF(24, 124, 352, 2);
    // Between cards the line is centred in the 6-pixel gap; here it starts 6 pixels below the last
    // card's bottom at 178.
    QTest::newRow("after the last card") << qsizetype(3) << QRectF(24, 184, 352, 2);
    QTest::newRow("past the end") << qsizetype(4) << QRectF();
    QTest::newRow("negative") << qsizetype(-1) << QRectF();
}

void tst_CardColumnLayout::dropLine()
{
    QFETCH(qsizetype, slot);
    QFETCH(QRectF, line);
    QCOMPARE(CardColumnLayout(cardHeight, 3, QSize(400, 300), 0).dropLine(slot), line);
}

void tst_CardColumnLayout::fillerRect_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QRectF>("filler");

    QTest::newRow("short column reaches the viewport's bottom") << 3 << 0 << QRectF(0, 194, 400, 106);
    // The last card ends at 1130, so the filler starts at 1130 + 16 - 1000 = 146. It stays 40 high
    // even though the viewport reaches down to 300.
    QTest::newRow("long column keeps the minimum height") << 20 << 1000 << QRectF(0, 146, 400, 40);
    QTest::newRow("no cards") << 0 << 0 << QRectF();
}

void tst_CardColumnLayout::fillerRect()
{
    QFETCH(int, rows);
    QFETCH(int, scroll);
    QFETCH(QRectF, filler);
    QCOMPARE(CardColumnLayout(cardHeight, rows, QSize(400, 300), scroll).fillerRect(), filler);
}

void tst_CardColumnLayout::scrollValueShowing_data()
{
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");

    QTest::newRow("already in sight") << 300 << 0 << 1 << 0;
    // Row 10 ends at 626, and 626 + 16 - 300 = 342.
    QTest::newRow("below: bottom and inset come into sight") << 300 << 0 << 10 << 342;
    QTest::newRow("above: top inset at the top") << 300 << 500 << 2 << 112;
    // A 50-pixel card cannot fit into 40, so its top wins: 296 - 16 = 280.
    QTest::newRow("taller than the viewport shows its top") << 40 << 0 << 5 << 280;
}

void tst_CardColumnLayout::scrollValueShowing()
{
    QFETCH(int, viewportHeight);
    QFETCH(int, scroll);
    QFETCH(int, row);
    QFETCH(int, value);
    QCOMPARE(CardColumnLayout(cardHeight, 20, QSize(400, viewportHeight), scroll).scrollValueShowing(row), value);
}

QTEST_APPLESS_MAIN(tst_CardColumnLayout)
#include "tst_cardcolumnlayout.moc"
