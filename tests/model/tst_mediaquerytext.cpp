#include "model/MediaQueryText.h"

#include <QTest>

// The canonical form in which the canvas and the property panel store a
// typed media condition.
class tst_MediaQueryText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    void stripOuterParens_data();
    void stripOuterParens();
};

void tst_MediaQueryText::normalize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("empty") << u""_qs << u""_qs;
    QTest::newRow("spaces and tabs only") << u"  \t "_qs << u""_qs;
    QTest::newRow("bare feature is wrapped") << u"max-width: 600px"_qs << u"(max-width: 600px)"_qs;
    QTest::newRow("already in parentheses") << u"(max-width: 768px)"_qs << u"(max-width: 768px)"_qs;
    QTest::newRow("a media type stays") << u"screen"_qs << u"screen"_qs;
    QTest::newRow("trimmed first") << u" \tmax-width: 600px  "_qs << u"(max-width: 600px)"_qs;
    QTest::newRow("type and feature") << u"screen and max-width: 600px"_qs << u"screen and (max-width: 600px)"_qs;
    QTest::newRow("only the joining word changes case")
        << u"SCREEN AND (min-width: 600px)"_qs << u"SCREEN and (min-width: 600px)"_qs;
    QTest::newRow("joined by and in mixed case") << u"screen AnD max-width: 9px"_qs << u"screen and (max-width: 9px)"_qs;
    QTest::newRow("and needs white space around it") << u"screen andmax-width: 9px"_qs << u"(screen andmax-width: 9px)"_qs;
    QTest::newRow("comma without spaces") << u"print, screen and min-width:600px"_qs
                                          << u"print,screen and (min-width:600px)"_qs;
    QTest::newRow("commas lose their spaces") << u"screen , print"_qs << u"screen,print"_qs;
    QTest::newRow("already canonical") << u"(min-width: 600px) and (max-width: 900px)"_qs
                                       << u"(min-width: 600px) and (max-width: 900px)"_qs;
    QTest::newRow("and inside a word") << u"orientation: landscape"_qs << u"(orientation: landscape)"_qs;
    QTest::newRow("a parenthesis keeps it unwrapped") << u"min-width: calc(10px + 1em)"_qs
                                                      << u"min-width: calc(10px + 1em)"_qs;
    QTest::newRow("no split inside parentheses") << u"(a, b) and (c and d)"_qs << u"(a, b) and (c and d)"_qs;
    QTest::newRow("nothing inside parentheses is split")
        << u"(min-width: 1px and max-width: 9px), print"_qs << u"(min-width: 1px and max-width: 9px),print"_qs;
    QTest::newRow("unmatched closer") << u"max-width: 600px)"_qs << u"(max-width: 600px))"_qs;
    QTest::newRow("unmatched closer before a comma") << u"a) , b: 1"_qs << u"a),(b: 1)"_qs;
    QTest::newRow("unclosed opener protects the rest") << u"(a, b and c: d"_qs << u"(a, b and c: d"_qs;
    QTest::newRow("leading and") << u"and screen"_qs << u" and screen"_qs;
    QTest::newRow("trailing and") << u"screen and"_qs << u"screen and "_qs;
    QTest::newRow("empty parts stay") << u", and print"_qs << u", and print"_qs;
    QTest::newRow("spaces around and collapse") << u"screen   and   print"_qs << u"screen and print"_qs;
    QTest::newRow("and after a line break") << u"screen\nand print"_qs << u"screen\n and print"_qs;
    QTest::newRow("empty condition between commas") << u"a,,b"_qs << u"a,,b"_qs;
    QTest::newRow("inner spaces kept") << u"max-width :  600px"_qs << u"(max-width :  600px)"_qs;
    QTest::newRow("case and inner spaces stay") << u"  Screen  and  (Min-Width:  1PX)  "_qs
                                                << u"Screen and (Min-Width:  1PX)"_qs;
}

void tst_MediaQueryText::normalize()
{
    QFETCH(QString, typed);
    QTEST(velorin::model::normalizeMediaQuery(typed), "canonical");
}

// The form in which the card and the panel's media row show a condition.
void tst_MediaQueryText::stripOuterParens_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << u""_qs << u""_qs;
    QTest::newRow("one group") << u"(max-width: 600px)"_qs << u"max-width: 600px"_qs;
    QTest::newRow("type and group") << u"screen and (max-width: 600px)"_qs << u"screen and max-width: 600px"_qs;
    QTest::newRow("two groups") << u"screen and (min-width: 600px) and (max-width: 900px)"_qs
                                << u"screen and min-width: 600px and max-width: 900px"_qs;
    QTest::newRow("nested groups keep theirs") << u"((a) or (b))"_qs << u"(a) or (b)"_qs;
    QTest::newRow("a function inside a group") << u"(min-width: calc(1px + 2em))"_qs
                                               << u"min-width: calc(1px + 2em)"_qs;
    QTest::newRow("stray closing parenthesis") << u"print) and (a)"_qs << u"print) and a"_qs;
    QTest::newRow("unmatched opening parenthesis") << u"(a) and (b"_qs << u"a and (b"_qs;
    QTest::newRow("spaces stay") << u"  ( a )  "_qs << u"   a   "_qs;
}

void tst_MediaQueryText::stripOuterParens()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(velorin::model::stripOuterParens(stored), shown);
}

QTEST_GUILESS_MAIN(tst_MediaQueryText)
#include "tst_mediaquerytext.moc"

