/*
 * Runs typed media conditions through normalizedMediaQuery and compares each result with the exact
 * text expected. The rows show the text split at commas and at the word and, but only outside
 * parentheses, before each part is trimmed and wrapped where needed.
 */
#include "properties/MediaQueryText.h"

#include <QTest>

// The canonical form in which the panel stores a typed media condition.
class tst_MediaQueryText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalized_data();
    void normalized();
};

void tst_MediaQueryText::normalized_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("blank") << " \t " << "";
    QTest::newRow("a feature without parentheses is wrapped") << "max-width: 768px" << "(max-width: 768px)";
    QTest::newRow("already in parentheses") << "(max-width: 768px)" << "(max-width: 768px)";
    QTest::newRow("a media type stays") << "screen" << "screen";
    QTest::newRow("joined by and in any case") << "screen AnD max-width: 9px" << "screen and (max-width: 9px)";
    QTest::newRow("and needs white space around it") << "screen andmax-width: 9px" << "(screen andmax-width: 9px)";
    // Only the white space next to the joining word is replaced: the line break stays with screen,
    // and the join then adds its own space after it.
    QTest::newRow("line breaks around a joining word stay") << "screen\nand print" << "screen\n and print";
    QTest::newRow("commas lose their spaces") << "screen , print" << "screen,print";
    QTest::newRow("nothing inside parentheses is split")
        << "(min-width: 1px and max-width: 9px), print" << "(min-width: 1px and max-width: 9px),print";
    QTest::newRow("a part with a parenthesis is not wrapped") << "x: calc(1px)" << "x: calc(1px)";
    // A closing parenthesis with no opening one must not hide the comma after it: the text still
    // splits there, and b: 1 is wrapped alone.
    QTest::newRow("an unmatched closing parenthesis") << "a) , b: 1" << "a),(b: 1)";
    QTest::newRow("empty parts stay") << ", and print" << ", and print";
    QTest::newRow("case and inner spaces stay") << "  Screen  and  (Min-Width:  1PX)  " << "Screen and (Min-Width:  1PX)";
}

void tst_MediaQueryText::normalized()
{
    QFETCH(QString, typed);
    QTEST(velorin::properties::normalizedMediaQuery(typed), "stored");
}

QTEST_GUILESS_MAIN(tst_MediaQueryText)
#include "tst_mediaquerytext.moc"
