#include "ModelDump.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QTest>

using namespace velorin::model;
using velorin::test::dump;
using velorin::test::roundTrip;

class tst_CSSWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExample();
    void layout_data();
    void layout();
    void nestedForm_data();
    void nestedForm();
    void orphansAreWrittenFlat();
    void nestingFollowsEdits();
    void textCutOffByTheEndIsClosed_data();
    void textCutOffByTheEndIsClosed();
};

namespace {

CSSRulesetPtr rule(const QString &selector, QList<CSSProperty> properties = {})
{
    return std::make_shared<CSSRuleset>(selector, std::move(properties));
}

QString generate(const CSSRulesetList &rulesets, const QStringList &header = {}, const QStringList &trailer = {})
{
    CSSFile file(QUrl::fromLocalFile(QStringLiteral("/tmp/a.css")), rulesets, QString());
    file.setHeaderComments(header);
    file.setTrailerComments(trailer);
    return file.generateCSS();
}

} // namespace

void tst_CSSWriter::workedExample()
{
    CSSProperty color(QStringLiteral("color"), QStringLiteral("red"));
    color.trailingComment = QStringLiteral("/* main */");
    auto card = rule(QStringLiteral(".card"), {color});
    card->setLeadingComments({QStringLiteral("/* Cards */")});
    auto hover = rule(QStringLiteral(".card:hover"), {CSSProperty(QStringLiteral("color"), QStringLiteral("blue"))});
    hover->setNestedParent(QStringLiteral(".card"));
    auto title = rule(QStringLiteral(".card .title"), {CSSProperty(QStringLiteral("font-weight"), QStringLiteral("bold"))});
    title->setNestedParent(QStringLiteral(".card"));
    auto body = rule(QStringLiteral("body"), {CSSProperty(QStringLiteral("margin"), QStringLiteral("0"))});
    body->setMediaQuery(QStringLiteral("(max-width: 600px)"));
    auto narrowCard = rule(QStringLiteral(".card"), {CSSProperty(QStringLiteral("padding"), QStringLiteral("4px"))});
    narrowCard->setMediaQuery(QStringLiteral("(max-width: 600px)"));
    auto fontFace = rule(QString());
    fontFace->setRawBlock(QStringLiteral("@font-face {\n  font-family: X;\n}"));

    const QString expected = QStringLiteral(
        "/* Theme */\n"
        "\n"
        "/* Cards */\n"
        ".card {\n"
        "    color: red; /* main */\n"
        "    &:hover {\n"
        "        color: blue;\n"
        "    }\n"
        "    .title {\n"
        "        font-weight: bold;\n"
        "    }\n"
        "}\n"
        "\n"
        "@media (max-width: 600px) {\n"
        "    body {\n"
        "        margin: 0;\n"
        "    }\n"
        "\n"
        "    .card {\n"
        "        padding: 4px;\n"
        "    }\n"
        "}\n"
        "\n"
        "@font-face {\n"
        "  font-family: X;\n"
        "}\n"
        "\n"
        "/* end */\n");
    const QString written = generate({card, hover, title, body, narrowCard, fontFace}, {QStringLiteral("/* Theme */")},
                                     {QStringLiteral("/* end */")});
    QCOMPARE(written, expected);

    // The text reads back into the model it came from.
    const CSSParseResult reread = CSSParser::parseFull(written);
    QCOMPARE(dump(reread), (QStringList{
        R"~(header "/* Theme */")~",
        R"~(rule ".card" lead ["/* Cards */"])~",
        R"~(  decl "color" "red" trail "/* main */")~",
        R"~(rule ".card:hover" parent ".card")~",
        R"~(  decl "color" "blue")~",
        R"~(rule ".card .title" parent ".card")~",
        R"~(  decl "font-weight" "bold")~",
        R"~(rule "body" media "(max-width: 600px)")~",
        R"~(  decl "margin" "0")~",
        R"~(rule ".card" media "(max-width: 600px)")~",
        R"~(  decl "padding" "4px")~",
        R"~(raw "@font-face {\n  font-family: X;\n}")~",
        R"~(trailer "/* end */")~",
    }));
}

void tst_CSSWriter::layout_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty model") << QString() << QStringLiteral("\n");
    QTest::newRow("header comments only")
        << QStringLiteral("/* a */\n/* b */\n\nfoo;") << QStringLiteral("/* a */\n/* b */\n");
    QTest::newRow("rule without declarations") << QStringLiteral("a{}") << QStringLiteral("a {\n}\n");
    QTest::newRow("declaration comments")
        << QStringLiteral("a{/* l */ b: c; /* t */\n}")
        << QStringLiteral("a {\n    /* l */\n    b: c; /* t */\n}\n");
    QTest::newRow("multi-line comment indented on its first line only")
        << QStringLiteral("a{\n/* one\n   two */\nb: c}")
        << QStringLiteral("a {\n    /* one\n   two */\n    b: c;\n}\n");
    QTest::newRow("media runs split by a rule without a condition")
        << QStringLiteral("@media x { a{} } b{} @media x { c{} }")
        << QStringLiteral("@media x {\n    a {\n    }\n}\n\nb {\n}\n\n@media x {\n    c {\n    }\n}\n");
    QTest::newRow("conditions differing in case are separate blocks")
        << QStringLiteral("@media X { a{} } @media x { b{} }")
        << QStringLiteral("@media X {\n    a {\n    }\n}\n\n@media x {\n    b {\n    }\n}\n");
    QTest::newRow("footer after nested rules")
        << QStringLiteral(".a { x: y; &:hover { z: w } /* f */ }")
        << QStringLiteral(".a {\n    x: y;\n    &:hover {\n        z: w;\n    }\n    /* f */\n}\n");
    QTest::newRow("nested rules inside media")
        << QStringLiteral("@media p { .a { & > b { x: y } } }")
        << QStringLiteral("@media p {\n    .a {\n        > b {\n            x: y;\n        }\n    }\n}\n");
    QTest::newRow("empty custom property written back")
        << QStringLiteral(".a { --x: ; --y:; }") << QStringLiteral(".a {\n    --x: ;\n    --y: ;\n}\n");
    QTest::newRow("parent selector list nests exactly")
        << QStringLiteral("h1, h2 { &:hover { x: y } }")
        << QStringLiteral("h1, h2 {\n    &:hover {\n        x: y;\n    }\n}\n");
    QTest::newRow("media nested in a rule stays nested")
        << QStringLiteral(".a { color: blue; @media (min-width: 600px) { color: red } }")
        << QStringLiteral(".a {\n    color: blue;\n    @media (min-width: 600px) {\n        color: red;\n    }\n}\n");
    QTest::newRow("media nested under media stays nested")
        << QStringLiteral("@media screen { .a { @media (x) { b: c } } }")
        << QStringLiteral("@media screen {\n    .a {\n        @media (x) {\n            b: c;\n        }\n    }\n}\n");
    QTest::newRow("rule named like an at-rule keeps its condition-less block")
        << QStringLiteral("@media { @page { margin: 0 } }")
        << QStringLiteral("@media {\n    @page {\n        margin: 0;\n    }\n}\n");
    QTest::newRow("child whose selector has a brace in parentheses is escaped when flat")
        << QStringLiteral(".card { .dark :is(x{y}) & { z: w } }")
        << QStringLiteral(".card {\n}\n\n.dark :is(x\\{y\\}) .card {\n    z: w;\n}\n");
    QTest::newRow("child without a nested form is written flat after its parent")
        << QStringLiteral(".card { .dark & { x: y } }")
        << QStringLiteral(".card {\n}\n\n.dark .card {\n    x: y;\n}\n");
}

void tst_CSSWriter::layout()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(roundTrip(input), expected);
}

void tst_CSSWriter::nestedForm_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("expected");

    const QString card = QStringLiteral(".card");
    QTest::newRow("the parent itself") << card << card << QStringLiteral("&");
    QTest::newRow("pseudo-class") << QStringLiteral(".card:hover") << card << QStringLiteral("&:hover");
    QTest::newRow("compound class") << QStringLiteral(".card.active") << card << QStringLiteral("&.active");
    QTest::newRow("child combinator without spaces") << QStringLiteral(".card>p") << card << QStringLiteral("&>p");
    QTest::newRow("descendant") << QStringLiteral(".card .title") << card << QStringLiteral(".title");
    QTest::newRow("child combinator") << QStringLiteral(".card > p") << card << QStringLiteral("> p");
    QTest::newRow("list") << QStringLiteral(".card:hover, .card .x") << card << QStringLiteral("&:hover, .x");
    QTest::newRow("no nested form") << QStringLiteral(".card-title") << card << QStringLiteral(".card-title");
    QTest::newRow("comma inside a pseudo-class")
        << QStringLiteral(".card :is(a, b)") << card << QStringLiteral(":is(a, b)");
    QTest::newRow("parent list") << QStringLiteral("h1:hover, h2:hover") << QStringLiteral("h1, h2")
                                 << QStringLiteral("&:hover");
    QTest::newRow("parent list, partial match") << QStringLiteral("h1:hover, h3:hover") << QStringLiteral("h1, h2")
                                                << QStringLiteral("h1:hover, h3:hover");
}

void tst_CSSWriter::nestedForm()
{
    QFETCH(QString, child);
    QFETCH(QString, parent);
    QFETCH(QString, expected);
    QCOMPARE(CSSFile::nestedForm(child, parent), expected);
}

void tst_CSSWriter::orphansAreWrittenFlat()
{
    // A child whose parent was renamed, and a media run made only of orphans:
    // every ruleset is still written, flat, with its full selector.
    const auto file = CSSFile::load(QUrl(), QStringLiteral(
        ".a { x: y; .b { z: w; .c { v: u } } }\n"
        "@media p { .m { &:hover { k: l } } }"));
    file->rulesets()[0]->setSelector(QStringLiteral(".renamed"));
    file->rulesets()[3]->setSelector(QStringLiteral(".m2"));
    QCOMPARE(file->generateCSS(), QStringLiteral(
        ".renamed {\n    x: y;\n}\n\n"
        ".a .b {\n    z: w;\n}\n\n"
        ".a .b .c {\n    v: u;\n}\n\n"
        "@media p {\n    .m2 {\n    }\n\n    .m:hover {\n        k: l;\n    }\n}\n"));

    file->rulesets()[3]->setNestedParent(QStringLiteral(".gone"));
    QVERIFY(file->generateCSS().contains(QStringLiteral("@media p {\n    .m2 {\n    }\n\n    .m:hover {")));
}

void tst_CSSWriter::nestingFollowsEdits()
{
    // The writer remembers how a child is nested; every save must still
    // follow the selectors as they are now.
    const auto file = CSSFile::load(QUrl(), QStringLiteral(".a { x: y; &:hover { z: w } }"));
    const CSSRulesetPtr child = file->rulesets().at(1);
    QVERIFY(file->generateCSS().contains(QStringLiteral("    &:hover {")));

    child->setSelector(QStringLiteral(".a:focus"));
    QVERIFY(file->generateCSS().contains(QStringLiteral("    &:focus {")));

    child->setSelector(QStringLiteral(".x"));
    QCOMPARE(file->generateCSS(), QStringLiteral(".a {\n    x: y;\n}\n\n.x {\n    z: w;\n}\n"));

    child->setSelector(QStringLiteral(".a .x"));
    file->rulesets().first()->setSelector(QStringLiteral(".b"));
    child->setNestedParent(QStringLiteral(".b"));
    QCOMPARE(file->generateCSS(), QStringLiteral(".b {\n    x: y;\n}\n\n.a .x {\n    z: w;\n}\n"));
}

void tst_CSSWriter::textCutOffByTheEndIsClosed_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unclosed rule") << QStringLiteral(".a { color: red") << QStringLiteral(".a {\n    color: red;\n}\n");
    QTest::newRow("unclosed raw block")
        << QStringLiteral("@font-face { font-family: X;") << QStringLiteral("@font-face { font-family: X;\n}\n");
    QTest::newRow("unfinished at-rule statement")
        << QStringLiteral("@import url(x.css)") << QStringLiteral("@import url(x.css);\n");
    QTest::newRow("unclosed trailer comment") << QStringLiteral(".a{}\n/* open") << QStringLiteral(".a {\n}\n\n/* open*/\n");
    QTest::newRow("unclosed footer comment")
        << QStringLiteral(".a { b: c; /* open") << QStringLiteral(".a {\n    b: c; /* open*/\n}\n");
    QTest::newRow("unclosed comment in a value")
        << QStringLiteral(".a { b: c /* open") << QStringLiteral(".a {\n    b: c /* open*/;\n}\n");
    QTest::newRow("unclosed string in a value")
        << QStringLiteral(".a { content: \"abc") << QStringLiteral(".a {\n    content: \"abc\";\n}\n");
    QTest::newRow("unclosed parenthesis in a value")
        << QStringLiteral(".a { b: url(x") << QStringLiteral(".a {\n    b: url(x);\n}\n");
    QTest::newRow("string cut at a line break")
        << QStringLiteral(".a { content: \"abc\n; d: e }") << QStringLiteral(".a {\n    content: \"abc\";\n    d: e;\n}\n");
}

void tst_CSSWriter::textCutOffByTheEndIsClosed()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString once = roundTrip(input);
    QCOMPARE(once, expected);
    QCOMPARE(roundTrip(once), once);
}

QTEST_GUILESS_MAIN(tst_CSSWriter)
#include "tst_csswriter.moc"
