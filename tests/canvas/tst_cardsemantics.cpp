/*
 * Feeds selector strings to NodeSelector and compares what it derives from each: label, symbol,
 * shown name and indent in one table, and the kind of element in the other. Each _data function
 * fills the rows, and Qt Test runs the function of the same name once per row. A new case is
 * therefore one more row, with values in the order of the columns.
 */
#include "canvas/NodeSelector.h"

#include <QTest>

using namespace velorin::canvas;

// How a card reads its selector.
class tst_CardSemantics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selector_data();
    void selector();
    void elementKinds_data();
    void elementKinds();
};

void tst_CardSemantics::selector_data()
{
    // QFETCH and QTEST look columns up by these strings at run time, so a renamed column has to be
    // renamed in selector() too. The values streamed into a row must match the column types in
    // this order.
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("indent");

    const QString bullet = u"\u2022"_qs;
    QTest::newRow("text element, trimmed") << u" \th1  "_qs << bullet << u"character"_qs << u"h1"_qs << 0;
    QTest::newRow("void tag in capitals") << u"IMG"_qs << u"/>"_qs << QString() << u"IMG"_qs << 0;
    QTest::newRow("void tag with class") << u"img.thumb"_qs << u"/>"_qs << QString() << u"img.thumb"_qs << 0;
    QTest::newRow("void tag with attribute")
        << u"input[type=text]"_qs << u"/>"_qs << QString() << u"input[type=text]"_qs << 0;
    QTest::newRow("id, compounds not counted") << u"#main .item"_qs << u"#"_qs << QString() << u"main .item"_qs << 0;
    QTest::newRow("class") << u".card .title"_qs << bullet << QString() << u"card .title"_qs << 1;
    // The ampersand becomes the label and the space after it goes as well, so "> .child" is left
    // as the name.
    QTest::newRow("nested with combinator") << u"& > .child"_qs << u"&"_qs << QString() << u"> .child"_qs << 1;
    QTest::newRow("nested pseudo class") << u"&:hover"_qs << u"&"_qs << QString() << u":hover"_qs << 0;
    QTest::newRow("child combinator spaced") << u"ul > li"_qs << bullet << u"app"_qs << u"ul > li"_qs << 1;
    QTest::newRow("child combinator tight") << u"ul>li"_qs << bullet << u"app"_qs << u"ul>li"_qs << 1;
    // The indent is the number of compounds less one, with combinators left out: "ul > li" has two
    // and gives 1. Seven would give 6, which the cap brings down to 5.
    QTest::newRow("seven compounds cap at 5")
        << u"a b c d e f g"_qs << bullet << u"character"_qs << u"a b c d e f g"_qs << 5;
    // The parts of a list are measured one by one and the deepest wins: ".a .b" gives 1, ".c .d
    // .e" gives 2, so the row expects 2 and not a sum. Only the first dot leaves the name.
    QTest::newRow("deepest part of a list")
        << u".a .b, .c .d .e"_qs << bullet << QString() << u"a .b, .c .d .e"_qs << 2;
    QTest::newRow("comma is no split character") << u"h1, h2"_qs << bullet << u"app"_qs << u"h1, h2"_qs << 0;
    QTest::newRow("universal") << u"*"_qs << bullet << u"app"_qs << u"*"_qs << 0;
    QTest::newRow("root pseudo class") << u":root"_qs << bullet << u"app"_qs << u":root"_qs << 0;
    QTest::newRow("attribute") << u"[data-x]"_qs << bullet << u"app"_qs << u"[data-x]"_qs << 0;
    QTest::newRow("pseudo element") << u"::selection"_qs << bullet << u"app"_qs << u"::selection"_qs << 0;
    QTest::newRow("lone number sign") << u"#"_qs << u"#"_qs << QString() << QString() << 0;
    QTest::newRow("empty") << QString() << bullet << u"app"_qs << QString() << 0;
    QTest::newRow("class name keeps its spaces") << u".a  "_qs << bullet << QString() << u"a"_qs << 0;
    QTest::newRow("line break stays") << u"p\n"_qs << bullet << u"app"_qs << u"p\n"_qs << 0;
    QTest::newRow("runs of combinators count once") << u"a  >  b"_qs << bullet << u"character"_qs << u"a  >  b"_qs << 1;
}

void tst_CardSemantics::selector()
{
    QFETCH(QString, selector);
    const NodeSelector node(selector);
    QTEST(node.prefixLabel(), "label");
    QTEST(node.prefixSymbol(), "symbol");
    QTEST(node.displayName(), "name");
    QTEST(node.indentLevel(), "indent");
}

void tst_CardSemantics::elementKinds_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("selfClosing");
    QTest::addColumn<QString>("baseTag");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("widget");

    QTest::newRow("void") << u"hr"_qs << true << u"hr"_qs << false << false;
    // The base tag is lower case and ends before the colon, while the shown name in the other
    // table keeps its capitals, as "IMG" does.
    QTest::newRow("text with pseudo class") << u"A:hover"_qs << false << u"a"_qs << true << false;
    QTest::newRow("widget") << u"div.box"_qs << false << u"div"_qs << false << true;
    QTest::newRow("lone asterisk: no void tag, empty base") << u"*"_qs << false << QString() << false << true;
    QTest::newRow("asterisk cuts the base only") << u"p*"_qs << false << u"p"_qs << true << false;
    QTest::newRow("class is neither") << u".p"_qs << false << QString() << false << false;
    // The ampersand stays in the base, so "&img" is not taken for the void tag "img".
    QTest::newRow("nested is neither") << u"&img"_qs << false << u"&img"_qs << false << false;
}

void tst_CardSemantics::elementKinds()
{
    QFETCH(QString, selector);
    const NodeSelector node(selector);
    QTEST(node.isSelfClosing(), "selfClosing");
    QTEST(node.baseTag(), "baseTag");
    QTEST(node.isTextElement(), "text");
    QTEST(node.isWidgetElement(), "widget");
}

// NodeSelector is built from a string alone, so the test runs without an application object.
QTEST_APPLESS_MAIN(tst_CardSemantics)

#include "tst_cardsemantics.moc"
