/*
 * Checks how long texts are shortened for display, with expected strings built from shownTextLimit
 * itself, so the rows still hold if the limit changes. shownLine() has to return a single line and
 * shownLines() has to keep the line breaks and cut every line on its own. isCutForShowing() is
 * checked on the rows of shownLine() and has to agree with its result.
 */
#include "look/ShownText.h"

#include <QTest>

using namespace velorin::look;

// What views show of a text that may be megabytes long: one line, or lines
// kept, each cut after the limit with an ellipsis, never inside a character.
class tst_ShownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownLine_data();
    void shownLine();
    void shownLines_data();
    void shownLines();
};

namespace {

const QString ellipsis(QChar(0x2026));

// Each letter is one UTF-16 unit, so count is exactly the size() of the result.
QString letters(qsizetype count)
{
    return QStringLiteral("a").repeated(count);
}

} // namespace

void tst_ShownText::shownLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Outside the basic plane, so this one character takes two units of a QString.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << QStringLiteral(".a, .b") << QStringLiteral(".a, .b");
    // Each break character becomes one space: CR LF gives two, and the line separator U+2028
    // counts as a break too.
    QTest::newRow("line breaks as spaces")
        << QStringLiteral(".a,\n.b,\r\n.c\u2028.d") << QStringLiteral(".a, .b,  .c .d");
    QTest::newRow("exactly the limit") << letters(shownTextLimit) << letters(shownTextLimit);
    // The ellipsis comes on top of the limit, so a cut text is shownTextLimit + 1 units long.
    QTest::newRow("one over the limit") << letters(shownTextLimit + 1) << letters(shownTextLimit) + ellipsis;
    QTest::newRow("megabytes") << letters(2 * 1024 * 1024) << letters(shownTextLimit) + ellipsis;
    // A surrogate pair across the limit is left out whole.
    QTest::newRow("pair across the limit")
        << letters(shownTextLimit - 1) + emoji.repeated(2) << letters(shownTextLimit - 1) + ellipsis;
    // The first pair fills the last two places, (limit - 2) + 2 = limit, and stays; only the
    // second is dropped.
    QTest::newRow("pair before the limit")
        << letters(shownTextLimit - 2) + emoji.repeated(2) << letters(shownTextLimit - 2) + emoji + ellipsis;
}

void tst_ShownText::shownLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(velorin::look::shownLine(text), shown);
    // The expected answer is derived from the row: the text was cut if the shown form ends with an
    // ellipsis that the text itself did not end with.
    QCOMPARE(isCutForShowing(text), shown.endsWith(ellipsis) && !text.endsWith(ellipsis));
}

void tst_ShownText::shownLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one line") << QStringLiteral("Revert \"a.css\"?") << QStringLiteral("Revert \"a.css\"?");
    QTest::newRow("lines kept") << QStringLiteral("a.css: denied\n\nb.css: full")
                                << QStringLiteral("a.css: denied\n\nb.css: full");
    // The limit starts anew on each line: the 3 letters after a cut line stay whole, and the last
    // line gets its full share.
    QTest::newRow("each line cut") << letters(shownTextLimit + 5) + u'\n' + letters(3) + u'\n'
            + letters(shownTextLimit * 3)
                                   << letters(shownTextLimit) + ellipsis + u'\n' + letters(3) + u'\n'
            + letters(shownTextLimit) + ellipsis;
    QTest::newRow("ends with a line break") << QStringLiteral("a\n") << QStringLiteral("a\n");
}

void tst_ShownText::shownLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(velorin::look::shownLines(text), shown);
}

QTEST_GUILESS_MAIN(tst_ShownText)
#include "tst_showntext.moc"
