/*
 * Checks how a CSS model is written back to text, character for character. Most tests load a text
 * or build rulesets by hand, edit them, and compare the output of generateCSS; many read that
 * output again to show that a second save changes nothing. Rulesets are shared pointers, so an
 * edit made through file->rulesets() reaches the file's next generation. Where a test also calls
 * keptCSS, which reuses text from earlier generations, it must give the same text as generateCSS
 * after each edit.
 */
#include "ModelDump.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QRandomGenerator>
#include <QTest>

using namespace velorin::model;
using namespace Qt::StringLiterals;
using velorin::test::dump;
using velorin::test::roundTrip;

// Each test builds its own files and rulesets, so none depends on what another one left behind or
// on the order they run in.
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
    void nestedTextReadIsKeptWhereItIsTheWritersOwn_data();
    void nestedTextReadIsKeptWhereItIsTheWritersOwn();
    void aRuleTheWriterCannotNestStaysAsTyped_data();
    void aRuleTheWriterCannotNestStaysAsTyped();
    void nestedAtRuleReadFollowsConditionEdits();
    void keptTextIsWrittenAsRead_data();
    void keptTextIsWrittenAsRead();
    void keptTextGetsASemicolonOnceSomethingFollowsIt_data();
    void keptTextGetsASemicolonOnceSomethingFollowsIt();
    void textCutOffByTheEndIsClosed_data();
    void textCutOffByTheEndIsClosed();
    void aCommentRunningToTheEndIsClosedOnlyBeforeWhatFollows();
    void nestedAtRulesWrittenOutsideTheirParent_data();
    void nestedAtRulesWrittenOutsideTheirParent();
    void typedTextKeepsTheStructure_data();
    void typedTextKeepsTheStructure();
    void repeatedGenerationsFollowEveryEdit_data();
    void repeatedGenerationsFollowEveryEdit();
    void aRuleWrittenAgainKeepsAValueNestingDeeply_data();
    void aRuleWrittenAgainKeepsAValueNestingDeeply();
};

namespace {

// Gives a plain top-level rule. Tests that need a nested parent, a condition, comments or a raw
// block set them on the returned pointer.
CSSRulesetPtr rule(const QString &selector, QList<CSSProperty> properties = {})
{
    return std::make_shared<CSSRuleset>(selector, std::move(properties));
}

// Builds the file straight from rulesets, without parsing a text, so a test can write models with
// names and values that a parser would have split.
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
    // A nested rule holds its full selector and names its parent by selector. The writer derives
    // "&:hover" from ".card:hover" and ".card", and ".title" from ".card .title".
    auto hover = rule(QStringLiteral(".card:hover"), {CSSProperty(QStringLiteral("color"), QStringLiteral("blue"))});
    hover->setNestedParent(QStringLiteral(".card"));
    auto title =
        rule(QStringLiteral(".card .title"), {CSSProperty(QStringLiteral("font-weight"), QStringLiteral("bold"))});
    title->setNestedParent(QStringLiteral(".card"));
    // This rule and the next one stand side by side with the same condition, so they share one
    // @media block. The second .card is a separate rule from the first, told apart by its
    // condition.
    auto body = rule(QStringLiteral("body"), {CSSProperty(QStringLiteral("margin"), QStringLiteral("0"))});
    body->setMediaQuery(QStringLiteral("(max-width: 600px)"));
    auto narrowCard = rule(QStringLiteral(".card"), {CSSProperty(QStringLiteral("padding"), QStringLiteral("4px"))});
    narrowCard->setMediaQuery(QStringLiteral("(max-width: 600px)"));
    // A raw block has no selector and is written as it stands, which is why its two-space indent
    // survives among the four-space ones.
    auto fontFace = rule(QString());
    fontFace->setRawBlock(QStringLiteral("@font-face {\n  font-family: X;\n}"));

    // Top-level blocks are set apart by one blank line, and so are the rules inside @media, while
    // rules nested in .card follow each other directly.
    const QString expected = QStringLiteral("/* Theme */\n"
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
    // The order of the list is the order of the text: both nested rules follow their parent, and
    // the two rules of the condition are neighbours.
    const QString written = generate({card, hover, title, body, narrowCard, fontFace}, {QStringLiteral("/* Theme */")},
                                     {QStringLiteral("/* end */")});
    QCOMPARE(written, expected);

    // The text reads back into the model it came from.
    const CSSParseResult reread = CSSParser::parseFull(written);
    // The dump shows the resolved selectors again, ".card:hover" rather than "&:hover", so reading
    // undoes the shortening done by the writer.
    QCOMPARE(dump(reread),
             (QStringList{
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

    // Even a file with nothing in it ends in a line break.
    QTest::newRow("empty model") << QString() << QStringLiteral("\n");
    QTest::newRow("header comments only")
        << QStringLiteral("/* a */\n/* b */\n\n") << QStringLiteral("/* a */\n/* b */\n");
    // Text that forms no rule goes back as it was read, where it was read:
    // the end of its @media block or of the file still ends it, and a "}"
    // that closed nothing still does.
    QTest::newRow("stray text kept in its place")
        << QStringLiteral("/* a */\n\nfoo;\n.a{}\n}\n@media print { bar }\n.b")
        << QStringLiteral("/* a */\n\nfoo;\n\n.a {\n}\n\n}\n\n@media print {\n    bar\n}\n\n.b\n");
    // Both incomplete declarations stay between x and w with their own spacing; "color:;" gains no
    // space after its colon.
    QTest::newRow("declarations without name or value kept in place")
        << QStringLiteral("a{x: y; color:; : z; w: v}")
        << QStringLiteral("a {\n    x: y;\n    color:;\n    : z;\n    w: v;\n}\n");
    QTest::newRow("rule without declarations") << QStringLiteral("a{}") << QStringLiteral("a {\n}\n");
    QTest::newRow("declaration comments")
        << QStringLiteral("a{/* l */ b: c; /* t */\n}") << QStringLiteral("a {\n    /* l */\n    b: c; /* t */\n}\n");
    // The second line keeps its own three spaces. Indenting it would change the comment's text,
    // and would do so again with each save.
    QTest::newRow("multi-line comment indented on its first line only")
        << QStringLiteral("a{\n/* one\n   two */\nb: c}")
        << QStringLiteral("a {\n    /* one\n   two */\n    b: c;\n}\n");
    // Joining the two blocks of condition x would move c ahead of b, and the order of rules
    // decides which one wins in the cascade.
    QTest::newRow("media runs split by a rule without a condition")
        << QStringLiteral("@media x { a{} } b{} @media x { c{} }")
        << QStringLiteral("@media x {\n    a {\n    }\n}\n\nb {\n}\n\n@media x {\n    c {\n    }\n}\n");
    // Conditions are compared by their exact text when neighbours are gathered into a block, so X
    // and x do not share one.
    QTest::newRow("conditions differing in case are separate blocks")
        << QStringLiteral("@media X { a{} } @media x { b{} }")
        << QStringLiteral("@media X {\n    a {\n    }\n}\n\n@media x {\n    b {\n    }\n}\n");
    QTest::newRow("footer after nested rules")
        << QStringLiteral(".a { x: y; &:hover { z: w } /* f */ }")
        << QStringLiteral(".a {\n    x: y;\n    &:hover {\n        z: w;\n    }\n    /* f */\n}\n");
    // The typed "& > b" comes back as "> b": a nested selector that begins with a combinator is
    // already relative to the parent.
    QTest::newRow("nested rules inside media")
        << QStringLiteral("@media p { .a { & > b { x: y } } }")
        << QStringLiteral("@media p {\n    .a {\n        > b {\n            x: y;\n        }\n    }\n}\n");
    // An empty value is valid for a custom property. Both spellings come back with one space after
    // the colon, unlike "color:;" above, which is kept as text.
    QTest::newRow("empty custom property written back")
        << QStringLiteral(".a { --x: ; --y:; }") << QStringLiteral(".a {\n    --x: ;\n    --y: ;\n}\n");
    // The child resolves to "h1:hover, h2:hover". It can be written as "&:hover" because each
    // parent in the list has the same ending.
    QTest::newRow("parent selector list nests exactly")
        << QStringLiteral("h1, h2 { &:hover { x: y } }")
        << QStringLiteral("h1, h2 {\n    &:hover {\n        x: y;\n    }\n}\n");
    // The escaped colon, the escaped slash and the two spaces inside the string have to come
    // through resolving and shortening unchanged, or the rules would match other elements.
    QTest::newRow("escaped names and strings under a parent list nest exactly")
        << QStringLiteral(R"~(.md\:a, [x="y  z"] { &:hover { x: y } .b\/c { z: w } })~")
        << QStringLiteral(R"~(.md\:a, [x="y  z"] {
    &:hover {
        x: y;
    }
    .b\/c {
        z: w;
    }
}
)~");
    QTest::newRow("media nested in a rule stays nested")
        << QStringLiteral(".a { color: blue; @media (min-width: 600px) { color: red } }")
        << QStringLiteral(".a {\n    color: blue;\n    @media (min-width: 600px) {\n        color: red;\n    }\n}\n");
    QTest::newRow("media nested under media stays nested")
        << QStringLiteral("@media screen { .a { @media (x) { b: c } } }")
        << QStringLiteral("@media screen {\n    .a {\n        @media (x) {\n            b: c;\n        }\n    }\n}\n");
    // An @media block with an empty condition is not the same as no block: it is written again
    // around its rule.
    QTest::newRow("rule named like an at-rule keeps its condition-less block")
        << QStringLiteral("@media { @page { margin: 0 } }")
        << QStringLiteral("@media {\n    @page {\n        margin: 0;\n    }\n}\n");
    // A rule the writer could write only flat, with the whole selector it
    // resolves to, stays in its parent's body as it was typed.
    QTest::newRow("child whose selector has a brace in parentheses stays as typed")
        << QStringLiteral(".card { .dark :is(x{y}) & { z: w } }")
        << QStringLiteral(".card {\n    .dark :is(x{y}) & { z: w }\n}\n");
    QTest::newRow("child without a nested form stays in its parent as typed")
        << QStringLiteral(".card { .dark & { x: y } }") << QStringLiteral(".card {\n    .dark & { x: y }\n}\n");
    QTest::newRow("unquoted url holding a comment start")
        << QStringLiteral(".a { b: url(x/*y); c: d }") << QStringLiteral(".a {\n    b: url(x/*y);\n    c: d;\n}\n");
    QTest::newRow("nested supports stays nested")
        << QStringLiteral(".a { x: y; @supports (display: grid) { display: grid; .b { gap: 0 } } }")
        << QStringLiteral(".a {\n    x: y;\n    @supports (display: grid) {\n        display: grid;\n        .b {\n"
                          "            gap: 0;\n        }\n    }\n}\n");
    // "screen" and "not print" cannot be combined with "and" into one valid query, so the inner
    // condition has to remain a block of its own.
    QTest::newRow("media that does not join stays nested as written")
        << QStringLiteral("@media screen { .a { @media not print { x: y } } }")
        << QStringLiteral(
               "@media screen {\n    .a {\n        @media not print {\n            x: y;\n        }\n    }\n}\n");
    // Joined into one condition, each side would need parentheses around its "or". The nested
    // block is written with the inner condition alone, so those do not appear.
    QTest::newRow("inner condition written without the parentheses of the join")
        << QStringLiteral("@media (a) or (b) { .a { @media (c) or (d) { x: y } } }")
        << QStringLiteral(
               "@media (a) or (b) {\n    .a {\n        @media (c) or (d) {\n            x: y;\n        }\n    }\n}\n");
    QTest::newRow("nested media under a query list stays nested")
        << QStringLiteral("@media print, (a) { .a { @media (b), (c) { x: y } } }")
        << QStringLiteral(
               "@media print, (a) {\n    .a {\n        @media (b), (c) {\n            x: y;\n        }\n    }\n}\n");
    // "@apply p-4" keeps its place between the declarations and its semicolon. "foo" was ended by
    // the closing brace, so it gets no semicolon.
    QTest::newRow("statements without a colon in their place")
        << QStringLiteral(".a { x: y; @apply p-4; z: w; foo }")
        << QStringLiteral(".a {\n    x: y;\n    @apply p-4;\n    z: w;\n    foo\n}\n");
    // Red is declared after the nested rule and has to win over blue. The later declarations
    // therefore become a nested "&" rule of their own instead of moving up into the first group.
    QTest::newRow("declarations after a nested rule stay after it")
        << QStringLiteral(".a { & { color: blue } color: red; }")
        << QStringLiteral(".a {\n    & {\n        color: blue;\n    }\n    & {\n        color: red;\n    }\n}\n");
    // The nested rule is empty and sets nothing, so moving the declaration ahead of it cannot
    // change which one wins.
    QTest::newRow("declarations after an empty nested rule go first")
        << QStringLiteral(".a { .b { } color: red; }") << QStringLiteral(".a {\n    color: red;\n    .b {\n    }\n}\n");
    // The class is 3001 characters long with its dot, so "& & &" would resolve to three copies and
    // two spaces, 9005 characters. Such a rule stays in its parent as text, with its double space
    // and its line break.
    const QString longClass = QStringLiteral(".") + QString(3000, u'a');
    QTest::newRow("rule with an over-long resolved selector written back as read")
        << longClass + QStringLiteral(" { x: y; & & &  {z: w;\n  & { v: u } } }")
        << longClass + QStringLiteral(" {\n    x: y;\n    & & &  {z: w;\n  & { v: u } }\n}\n");
    // In a body parentheses protect braces: the kept rule's block opens
    // after the ")", and the braces inside stay as they are.
    QTest::newRow("rule kept as written with braces inside parentheses of its selector")
        << longClass + QStringLiteral(" { & & & :is(.b {}) .c { x: y } }")
        << longClass + QStringLiteral(" {\n    & & & :is(.b {}) .c { x: y }\n}\n");
    QTest::newRow("statement inside media written back inside it")
        << QStringLiteral("@media print { .a {} @layer x; }")
        << QStringLiteral("@media print {\n    .a {\n    }\n\n    @layer x;\n}\n");
    // The second line keeps its two spaces, because only the first line of a kept statement is
    // indented.
    QTest::newRow("statement inside media over two lines keeps its lines")
        << QStringLiteral("@media print { @layer a,\n  b; }")
        << QStringLiteral("@media print {\n    @layer a,\n  b;\n}\n");
}

void tst_CSSWriter::layout()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(roundTrip(input), expected);
}

// Each row gives two full selectors and the text to write for the child inside the parent's body.
// A child without a nested form comes back unchanged.
void tst_CSSWriter::nestedForm_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("expected");

    const QString card = QStringLiteral(".card");
    QTest::newRow("the parent itself") << card << card << QStringLiteral("&");
    // The "&" is needed because ":hover" alone would mean a descendant of .card that is hovered,
    // not .card itself.
    QTest::newRow("pseudo-class") << QStringLiteral(".card:hover") << card << QStringLiteral("&:hover");
    QTest::newRow("compound class") << QStringLiteral(".card.active") << card << QStringLiteral("&.active");
    // Without a space after .card the rest begins directly at the ">", so the form keeps the "&"
    // and adds no space. With spaces, as in the row "child combinator", the result is "> p".
    QTest::newRow("child combinator without spaces") << QStringLiteral(".card>p") << card << QStringLiteral("&>p");
    QTest::newRow("descendant") << QStringLiteral(".card .title") << card << QStringLiteral(".title");
    QTest::newRow("child combinator") << QStringLiteral(".card > p") << card << QStringLiteral("> p");
    // Each item of a list is shortened by itself: the first continues .card and needs "&", the
    // second is a descendant and does not.
    QTest::newRow("list") << QStringLiteral(".card:hover, .card .x") << card << QStringLiteral("&:hover, .x");
    // The text begins with ".card", but it names another class. A plain prefix comparison would
    // give "&-title", which does not mean .card-title in CSS nesting.
    QTest::newRow("no nested form") << QStringLiteral(".card-title") << card << QStringLiteral(".card-title");
    QTest::newRow("comma inside a pseudo-class")
        << QStringLiteral(".card :is(a, b)") << card << QStringLiteral(":is(a, b)");
    // Both children leave the same rest, ":hover", once their own parent is taken off, so one
    // "&:hover" stands for the two.
    QTest::newRow("parent list") << QStringLiteral("h1:hover, h2:hover") << QStringLiteral("h1, h2")
                                 << QStringLiteral("&:hover");
    QTest::newRow("escaped parent list") << QStringLiteral(R"~(.md\:a > p, .w-1\/2 > p)~")
                                         << QStringLiteral(R"~(.md\:a, .w-1\/2)~") << QStringLiteral("> p");
    // The comma inside the first string must not split the list, or two parents would be counted
    // as three.
    QTest::newRow("strings in a parent list")
        << QStringLiteral(R"~([x="a, b"].on, [y='c  d'].on)~") << QStringLiteral(R"~([x="a, b"], [y='c  d'])~")
        << QStringLiteral("&.on");
    // h3 is not among the parents, so "&:hover" would match h2 and miss h3; the child is returned
    // whole.
    QTest::newRow("parent list, partial match")
        << QStringLiteral("h1:hover, h3:hover") << QStringLiteral("h1, h2") << QStringLiteral("h1:hover, h3:hover");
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
    const auto file = CSSFile::load(QUrl(),
                                    QStringLiteral(".a { x: y; .b { z: w; .c { v: u } } }\n"
                                                   "@media p { .m { &:hover { k: l } } }"));
    // Rulesets are listed with parents before their children: 0 is .a, 1 is .a .b, 2 is .a .b .c,
    // 3 is .m and 4 is .m:hover. Renaming 0 and 3 leaves rules 1 and 4 without a rule of the
    // selector they were nested in.
    file->rulesets()[0]->setSelector(QStringLiteral(".renamed"));
    file->rulesets()[3]->setSelector(QStringLiteral(".m2"));
    // The innermost rule is written flat as well, although .a .b still stands right before it.
    QCOMPARE(file->generateCSS(),
             QStringLiteral(".renamed {\n    x: y;\n}\n\n"
                            ".a .b {\n    z: w;\n}\n\n"
                            ".a .b .c {\n    v: u;\n}\n\n"
                            "@media p {\n    .m2 {\n    }\n\n    .m:hover {\n        k: l;\n    }\n}\n"));

    // Now .m2 names a parent that does not exist either, so no rule under this condition has its
    // parent. The block must still be written with both rules in it.
    file->rulesets()[3]->setNestedParent(QStringLiteral(".gone"));
    QVERIFY(file->generateCSS().contains(QStringLiteral("@media p {\n    .m2 {\n    }\n\n    .m:hover {")));
}

void tst_CSSWriter::nestingFollowsEdits()
{
    // The writer remembers how a child is nested; every save must still
    // follow the selectors as they are now.
    const auto file = CSSFile::load(QUrl(), QStringLiteral(".a { x: y; &:hover { z: w } }"));
    const CSSRulesetPtr child = file->rulesets().at(1);
    // This first generation matters: it gives the writer a nesting to remember, which the edits
    // below then have to override.
    QVERIFY(file->generateCSS().contains(QStringLiteral("    &:hover {")));

    child->setSelector(QStringLiteral(".a:focus"));
    QVERIFY(file->generateCSS().contains(QStringLiteral("    &:focus {")));

    // ".x" does not begin with ".a", so the rule has no nested form and leaves the parent's block,
    // although .a is still named as its parent.
    child->setSelector(QStringLiteral(".x"));
    QCOMPARE(file->generateCSS(), QStringLiteral(".a {\n    x: y;\n}\n\n.x {\n    z: w;\n}\n"));

    // Here the named parent .b exists, but the selector begins with .a. Nesting needs both a
    // parent that is present and a selector that can be shortened against it.
    child->setSelector(QStringLiteral(".a .x"));
    file->rulesets().first()->setSelector(QStringLiteral(".b"));
    child->setNestedParent(QStringLiteral(".b"));
    QCOMPARE(file->generateCSS(), QStringLiteral(".b {\n    x: y;\n}\n\n.a .x {\n    z: w;\n}\n"));
}

void tst_CSSWriter::nestedTextReadIsKeptWhereItIsTheWritersOwn_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("nested");
    // A form that is not null is checked twice: as the note kept on the rule, and as the text
    // written for it.
    QTest::addColumn<QString>("form"); // null: not kept

    QTest::newRow("descendant") << u".a"_qs << u".b"_qs << u".b"_qs;
    QTest::newRow("combinator") << u".a"_qs << u"> li"_qs << u"> li"_qs;
    QTest::newRow("pseudo-class") << u".a"_qs << u"&:hover"_qs << u"&:hover"_qs;
    QTest::newRow("the parent itself") << u".a"_qs << u"&"_qs << u"&"_qs;
    // The part after "& " is the writer's own form, so that part is kept, not the whole typed
    // selector.
    QTest::newRow("ampersand and space") << u".a"_qs << u"& > li"_qs << u"> li"_qs;
    QTest::newRow("a list in parentheses") << u".a"_qs << u"&:is(:hover, :focus)"_qs << u"&:is(:hover, :focus)"_qs;
    QTest::newRow("a string") << u".a"_qs << uR"(> [x="a, (b"])"_qs << uR"(> [x="a, (b"])"_qs;
    QTest::newRow("an escape") << u".a"_qs << uR"(.md\:b\(x)"_qs << uR"(.md\:b\(x)"_qs;
    QTest::newRow("under a parent list") << u".a, .c > d"_qs << u"&.on"_qs << u"&.on"_qs;
    // The parent is typed without a space after its comma and is written that way again, and "&"
    // still stands for the whole list.
    QTest::newRow("the parent list itself") << u".a,.c"_qs << u"&"_qs << u"&"_qs;
    QTest::newRow("under a parent with strings") << uR"([x="a, b"], .c)"_qs << u".d"_qs << u".d"_qs;
    QTest::newRow("a further condition") << u".a"_qs << u"@media (min-width: 600px)"_qs
                                         << u"@media (min-width: 600px)"_qs;
    // The three spaces after @media become one in the kept form, since that is how the header is
    // written.
    QTest::newRow("a condition with spaces") << u".a"_qs << u"@media   (x)"_qs << u"@media (x)"_qs;
    QTest::newRow("a group") << u".a"_qs << u"@supports (display: grid)"_qs << u"@supports (display: grid)"_qs;
    // Written as the writer finds it.
    QTest::newRow("a condition with no space") << u".a"_qs << u"@media(x)"_qs << QString();
    QTest::newRow("a condition in capitals") << u".a"_qs << u"@MEDIA (x)"_qs << QString();
    // Under .a this stands for ".a:hover .a". The second "&" names the parent again in the middle
    // of the selector, so the typed text is not kept as the form.
    QTest::newRow("two ampersands") << u".a"_qs << u"&:hover &"_qs << QString();
    QTest::newRow("an ampersand in a string") << u".a"_qs << uR"([x="&"])"_qs << QString();
    // This resolves to one selector per item, ".a .b, .a .c", and no form is kept for a list.
    QTest::newRow("a list") << u".a"_qs << u".b, .c"_qs << QString();
    // A bracket left open in a body holds the "{" after it as text, as a
    // parenthesis does: the two make no nested rule (see tst_CSSParser).
    QTest::newRow("a bracket closing in a string") << u".a"_qs << uR"([x="]"] .b)"_qs << uR"([x="]"] .b)"_qs;
    QTest::newRow("a parenthesis inside brackets") << u".a, .b"_qs << u"[x (y) z]"_qs << u"[x (y) z]"_qs;
}

void tst_CSSWriter::aRuleTheWriterCannotNestStaysAsTyped_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("nested");

    QStringList manyParents;
    // Makes the parents .p0 to .p64. A child of such a list would resolve to 65 selectors, one for
    // each parent.
    for (int i = 0; i < 65; ++i)
        manyParents.append(QStringLiteral(".p%1").arg(i));

    // A type must come first in a compound, so under .a this means "div.a", which does not begin
    // with the parent's selector.
    QTest::newRow("ampersand before a type") << u".a"_qs << u"&div"_qs;
    QTest::newRow("ampersand after") << u".a"_qs << u".b &"_qs;
    QTest::newRow("a comment mark in a string") << u".a"_qs << uR"([x="/*"])"_qs;
    QTest::newRow("more parents than are expanded") << manyParents.join(u", ") << u".b"_qs;
    // Each "&" can be either parent, so the full selector would need four items: .a + .a, .a + .b,
    // .b + .a and .b + .b.
    QTest::newRow("a parent list repeated by two ampersands") << u".a, .b"_qs << u"& + &"_qs;
}

// A nested rule the writer could write only flat, with the whole selector
// it resolves to (which repeats the selectors around it, level after level,
// and would make a save write a multiple of the text), stays in its
// parent's body as it was typed, with all that is nested in it, as a rule
// deeper than nesting is followed does.
void tst_CSSWriter::aRuleTheWriterCannotNestStaysAsTyped()
{
    QFETCH(QString, parent);
    QFETCH(QString, nested);

    // The inner rule .in checks that what is nested in the kept rule stays in its text too.
    const QString rule = nested + u" { z: w; .in { v: u } }"_qs;
    const QString text = parent + u" {\n    x: y;\n    "_qs + rule + u"\n}\n"_qs;
    const auto file = CSSFile::load(QUrl(), text);
    // Only the parent is a ruleset in the model. The nested rule and .in are text in its body, so
    // no edit can reach them as rules.
    QCOMPARE(file->rulesets().size(), 1);
    QCOMPARE(file->generateCSS(), text);
    QCOMPARE(file->keptCSS(), text);
}

// A nested rule whose selector, or its part after "& ", is the form the
// writer would find for it keeps that form, and the writer writes it without
// looking (in a debug build it checks that the two agree); an edit of either
// selector drops it.
void tst_CSSWriter::nestedTextReadIsKeptWhereItIsTheWritersOwn()
{
    QFETCH(QString, parent);
    QFETCH(QString, nested);
    QFETCH(QString, form);

    // The text already has the writer's own layout, so the expected output is this same text with
    // the kept form in place of the typed selector.
    const auto textWith = [&](const QString &selector) {
        return parent + u" {\n    x: y;\n    "_qs + selector + u" {\n        z: w;\n    }\n}\n"_qs;
    };
    const auto file = CSSFile::load(QUrl(), textWith(nested));
    QCOMPARE(file->rulesets().size(), 2);
    const CSSRulesetPtr child = file->rulesets().at(1);
    QCOMPARE(child->readNestedForm(), form);
    const QString written = file->generateCSS();
    // A null row does not say which form the writer finds. It is checked through the selector
    // instead: whatever is written must resolve to the same one when read back.
    if (!form.isNull())
        QCOMPARE(written, textWith(form));
    const auto reread = CSSFile::load(QUrl(), written);
    QCOMPARE(reread->rulesets().size(), 2);
    QCOMPARE(reread->rulesets().at(1)->selector(), child->selector());

    // Set again as it is, the selector keeps no note; what is written stays.
    child->setSelector(child->selector());
    // Setting an equal selector still drops the note, so the writer now has to work the form out
    // itself. The next comparison shows that the result is the same as the kept form.
    QVERIFY(child->readNestedForm().isNull());
    QCOMPARE(file->generateCSS(), written);
    const auto again = CSSFile::load(QUrl(), textWith(nested));
    // The other setter is tried on a fresh load, because the first file's note is already gone.
    again->rulesets().at(1)->setNestedParent(again->rulesets().at(1)->nestedParent());
    QVERIFY(again->rulesets().at(1)->readNestedForm().isNull());
    QCOMPARE(again->generateCSS(), written);
}

// A nested @media or @supports block's header kept as read is written only
// while the conditions of the rule and its parent are those it was read with:
// the nested rule, written and read back, keeps the conditions it was given.
void tst_CSSWriter::nestedAtRuleReadFollowsConditionEdits()
{
    const QString media = u".a {\n    x: y;\n    @media (min-width: 600px) {\n        z: w;\n    }\n}\n"_qs;
    const QString supports = u".a {\n    x: y;\n    @supports (display: grid) {\n        z: w;\n    }\n}\n"_qs;
    using Conditions = std::pair<QString, QStringList>;
    // Writes the file, reads the result and returns the conditions of its last rule, with an empty
    // string where it has no media condition. It relies on the nested rule being last in the
    // written text, whether it is nested there or flat.
    const auto nestedReadBack = [](const CSSFile &file) {
        const CSSRulesetPtr last = CSSFile::load(QUrl(), file.generateCSS())->rulesets().last();
        return Conditions{last->mediaQuery().value_or(QString()), last->enclosingAtRules()};
    };

    auto file = CSSFile::load(QUrl(), media);
    // The note has to exist before the edit, or the checks after it would show nothing about
    // dropping it.
    QVERIFY(!file->rulesets().at(1)->readNestedForm().isNull());
    // A header written from the note would read back as 600px, the condition from before the edit.
    file->rulesets().at(1)->setMediaQuery(u"(min-width: 700px)"_qs);
    QCOMPARE(nestedReadBack(*file), Conditions(u"(min-width: 700px)"_qs, {}));

    file = CSSFile::load(QUrl(), media);
    // Only the parent gains a condition. Left nested in the parent's block, the rule would read
    // back with print joined to its own condition, which it was not given.
    file->rulesets().at(0)->setMediaQuery(u"print"_qs);
    QCOMPARE(nestedReadBack(*file), Conditions(u"(min-width: 600px)"_qs, {}));

    file = CSSFile::load(QUrl(), supports);
    QVERIFY(!file->rulesets().at(1)->readNestedForm().isNull());
    file->rulesets().at(1)->setEnclosingAtRules({u"@supports (display: flex)"_qs});
    QCOMPARE(nestedReadBack(*file), Conditions(QString(), {u"@supports (display: flex)"_qs}));

    file = CSSFile::load(QUrl(), supports);
    // The kept header is only the @supports line, so writing it alone would lose the new print
    // condition. Both conditions have to be found again on reading.
    file->rulesets().at(1)->setMediaQuery(u"print"_qs);
    QCOMPARE(nestedReadBack(*file), Conditions(u"print"_qs, {u"@supports (display: grid)"_qs}));
}

void tst_CSSWriter::keptTextIsWrittenAsRead_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Text that no ";" ended: the end of its block or of the file ends it as
    // well when it is written back, so it goes back character for character.
    QTest::newRow("word on its own line at the end")
        << QStringLiteral(".a{}\nzzz") << QStringLiteral(".a {\n}\n\nzzz\n");
    // A "]" with no opener is plain text here and does not keep the word from being written back.
    QTest::newRow("word and a bracket closing nothing") << QStringLiteral("stray ]") << QStringLiteral("stray ]\n");
    QTest::newRow("word with a comment at the end") << QStringLiteral("zzz /* c */") << QStringLiteral("zzz /* c */\n");
    QTest::newRow("word at the end of an @media block followed by another block")
        << QStringLiteral("@media p { zzz }\n.b{}") << QStringLiteral("@media p {\n    zzz\n}\n\n.b {\n}\n");
    // The closing brace ends the word, so it gets no semicolon, while the declaration before it
    // does.
    QTest::newRow("word last in a body") << QStringLiteral(".a { color: red; zzz }")
                                         << QStringLiteral(".a {\n    color: red;\n    zzz\n}\n");
    QTest::newRow("name and colon last in a body")
        << QStringLiteral(".x {\n    color:\n}") << QStringLiteral(".x {\n    color:\n}\n");
    QTest::newRow("word last in a nested body")
        << QStringLiteral(".a { &:hover { zzz } }") << QStringLiteral(".a {\n    &:hover {\n        zzz\n    }\n}\n");
    // Where it had a ";", or more of the block follows it, it keeps one.
    QTest::newRow("word with its semicolon at the end") << QStringLiteral("zzz;") << QStringLiteral("zzz;\n");
    QTest::newRow("word before a declaration")
        << QStringLiteral(".a { zzz; b: c }") << QStringLiteral(".a {\n    zzz;\n    b: c;\n}\n");
    QTest::newRow("word before a nested rule")
        << QStringLiteral(".a { zzz; &:hover { b: c } }")
        << QStringLiteral(".a {\n    zzz;\n    &:hover {\n        b: c;\n    }\n}\n");
    // The comment stood on its own line and is written as a footer. In the next row it followed
    // the semicolon on the same line and stays there.
    QTest::newRow("word before a footer comment")
        << QStringLiteral(".a { zzz;\n/* f */ }") << QStringLiteral(".a {\n    zzz;\n    /* f */\n}\n");
    QTest::newRow("word with a comment after its semicolon")
        << QStringLiteral(".a { zzz; /* t */ }") << QStringLiteral(".a {\n    zzz; /* t */\n}\n");
    QTest::newRow("word before another in an @media block")
        << QStringLiteral("@media p { zzz; .b{} }") << QStringLiteral("@media p {\n    zzz;\n\n    .b {\n    }\n}\n");
}

void tst_CSSWriter::keptTextIsWrittenAsRead()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString once = roundTrip(input);
    QCOMPARE(once, expected);
    // Writing the written text again must change nothing, or a file would go on changing with each
    // save.
    QCOMPARE(roundTrip(once), once);
}

void tst_CSSWriter::keptTextGetsASemicolonOnceSomethingFollowsIt_data()
{
    QTest::addColumn<QString>("input");
    // A key that the test compares with its own list of edits. A key not found there makes no
    // edit, so a new row needs a matching branch in the test.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a rule added after text at the end of the file")
        << QStringLiteral("zzz") << QStringLiteral("add rule") << QStringLiteral("zzz;\n\n.new {\n}\n");
    QTest::newRow("a trailer comment after text at the end of the file")
        << QStringLiteral("zzz") << QStringLiteral("add trailer") << QStringLiteral("zzz;\n\n/* t */\n");
    // The added rule has the same condition and joins the block, so the word is no longer last in
    // it and needs its semicolon. In the next row the condition differs, the block ends after the
    // word, and the word stays as it was read.
    QTest::newRow("a rule of the same condition after text ending an @media block")
        << QStringLiteral("@media p { zzz }") << QStringLiteral("add rule in p")
        << QStringLiteral("@media p {\n    zzz;\n\n    .new {\n    }\n}\n");
    QTest::newRow("a rule of another condition after text ending an @media block")
        << QStringLiteral("@media p { zzz }") << QStringLiteral("add rule in q")
        << QStringLiteral("@media p {\n    zzz\n}\n\n@media q {\n    .new {\n    }\n}\n");
    QTest::newRow("a footer comment after text ending a body")
        << QStringLiteral(".a { zzz }") << QStringLiteral("add footer")
        << QStringLiteral(".a {\n    zzz;\n    /* f */\n}\n");
    QTest::newRow("a nested rule after text ending a body")
        << QStringLiteral(".a { zzz }") << QStringLiteral("add child")
        << QStringLiteral(".a {\n    zzz;\n    &:hover {\n    }\n}\n");
}

void tst_CSSWriter::keptTextGetsASemicolonOnceSomethingFollowsIt()
{
    // The model changed around text kept as written (a card added, a
    // comment written): read back, what follows it would become part of it
    // without a ";".
    QFETCH(QString, input);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/a.css")), input);
    // The unsaved-changes check keeps the text and writes again only what
    // changed: it must follow the edit too.
    QCOMPARE(file->keptCSS(), roundTrip(input));
    // Appends a rule at the end of the list and returns it, so a caller can go on changing a
    // ruleset that the file already holds.
    const auto added = [&](const QString &selector, const std::optional<QString> &media = std::nullopt) {
        CSSRulesetPtr ruleset = rule(selector);
        ruleset->setMediaQuery(media);
        file->modifyRulesets([&](CSSRulesetList &rulesets) { rulesets.append(ruleset); });
        return ruleset;
    };
    if (edit == u"add rule") {
        added(QStringLiteral(".new"));
    } else if (edit == u"add trailer") {
        file->setTrailerComments({QStringLiteral("/* t */")});
    } else if (edit == u"add rule in p") {
        added(QStringLiteral(".new"), QStringLiteral("p"));
    } else if (edit == u"add rule in q") {
        added(QStringLiteral(".new"), QStringLiteral("q"));
    } else if (edit == u"add footer") {
        file->rulesets().first()->setFooterComments({QStringLiteral("/* f */")});
    } else if (edit == u"add child") {
        // The parent is set after the rule was added, which turns a rule already in the list into
        // a nested one.
        added(QStringLiteral(".a:hover"))->setNestedParent(QStringLiteral(".a"));
    }
    const QString written = file->generateCSS();
    QCOMPARE(written, expected);
    // keptCSS already ran before the edit, so text it kept from then would show here as a missing
    // semicolon or a missing rule.
    QCOMPARE(file->keptCSS(), written);
    QCOMPARE(roundTrip(written), written);
}

void tst_CSSWriter::textCutOffByTheEndIsClosed_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unclosed rule") << QStringLiteral(".a { color: red") << QStringLiteral(".a {\n    color: red;\n}\n");
    QTest::newRow("unclosed raw block") << QStringLiteral("@font-face { font-family: X;")
                                        << QStringLiteral("@font-face { font-family: X;\n}\n");
    // The end of the file ends the statement, so no semicolon is added.
    QTest::newRow("unfinished at-rule statement")
        << QStringLiteral("@import url(x.css)") << QStringLiteral("@import url(x.css)\n");
    // A comment that runs to the end is written as it was read: nothing
    // follows it that it could swallow.
    QTest::newRow("unclosed trailer comment stays open")
        << QStringLiteral(".a{}\n/* open") << QStringLiteral(".a {\n}\n\n/* open\n");
    // The last line break belongs to the open comment. Adding another one would make the file grow
    // by a line with each save.
    QTest::newRow("unclosed comment ending in a line break gets no other")
        << QStringLiteral("/* open .a {\n}\n") << QStringLiteral("/* open .a {\n}\n");
    QTest::newRow("unclosed comment after comments stays open")
        << QStringLiteral("/* a */ /* b") << QStringLiteral("/* a */\n/* b\n");
    // Here a closing brace has to follow, and an open comment would swallow it, so the comment is
    // closed. The mark goes directly after its text.
    QTest::newRow("unclosed footer comment")
        << QStringLiteral(".a { b: c; /* open") << QStringLiteral(".a {\n    b: c; /* open*/\n}\n");
    QTest::newRow("unclosed comment in a value")
        << QStringLiteral(".a { b: c /* open") << QStringLiteral(".a {\n    b: c /* open*/;\n}\n");
    QTest::newRow("unclosed string in a value")
        << QStringLiteral(".a { content: \"abc") << QStringLiteral(".a {\n    content: \"abc\";\n}\n");
    QTest::newRow("unclosed parenthesis in a value")
        << QStringLiteral(".a { b: url(x") << QStringLiteral(".a {\n    b: url(x);\n}\n");
    // The line break ended the string. The missing quote is written instead, so the ";" and the
    // declaration of d remain outside the string.
    QTest::newRow("string cut at a line break") << QStringLiteral(".a { content: \"abc\n; d: e }")
                                                << QStringLiteral(".a {\n    content: \"abc\";\n    d: e;\n}\n");
    QTest::newRow("unclosed url in a value")
        << QStringLiteral(".a { b: url(x") << QStringLiteral(".a {\n    b: url(x);\n}\n");
    QTest::newRow("url opened at the very end")
        << QStringLiteral(".a { b: url(") << QStringLiteral(".a {\n    b: url();\n}\n");
    // The ";" stands inside the open parenthesis and is part of the statement's text. Only the ")"
    // is added, since the end of the file ends the statement.
    QTest::newRow("unfinished statement with an open parenthesis")
        << QStringLiteral("@import foo(x;") << QStringLiteral("@import foo(x;)\n");
    QTest::newRow("kept statement cut off")
        << QStringLiteral(".a { @apply \"x") << QStringLiteral(".a {\n    @apply \"x\"\n}\n");
    // Written again as read, the selector is known to close, however deep
    // its brackets nest.
    QTest::newRow("brackets nested deep in a selector outside ASCII") << u"\uFFFD"_s + QString(65, u'[')
            + u"{ x:i"_s << u"\uFFFD"_s + QString(65, u'[') + QString(65, u']') + u" {\n    x: i;\n}\n"_s;
    // The layer inside a rule of empty selectors, whose "&" cannot be
    // written, stays in it as written, what it left open closed there.
    QTest::newRow("string left open in a rule of a layer in a rule")
        << u",{@layer{x{\")}:"_s << u", {\n    @layer{x{\")}:\"\n}\n}\n}\n"_s;
    // A brace inside a group of a body is text to its matching brace,
    // whatever groups stand in it: a closer written there would be new
    // text, and the rule kept as text could read back as one.
    QTest::newRow("rule kept in a body with a group inside braces inside a group")
        << u"b,c{({(}){"_s << u"b,c {\n    ({(}){\n}\n}\n"_s;
    // Blocks without a selector are rules of their parent's own selector,
    // whose spelling here differs from the parent's ("h1, h2"): the rules
    // nested in them stay in the parent, rather than each written flat
    // with its whole selector.
    QTest::newRow("rules nested in rules of the parent's selector spelt apart")
        << u"h1,h2{{{ x { a: b }"_s << u"h1,h2 {\n    & {\n    }\n    & {\n    }\n    x {\n        a: b;\n    }\n}\n"_s;
}

void tst_CSSWriter::nestedAtRulesWrittenOutsideTheirParent_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    // A null edit matches no branch of the test, so the file is written as it was read.
    const QString none;
    const QString renameParent = QStringLiteral("rename the first rule");
    const QString moveFirst = QStringLiteral("move the last rule first");
    const QString unnestChild = QStringLiteral("rename .card .x to .dark .card");

    // Renamed parent: the at-rule block around the rule's own selector.
    QTest::newRow("supports block around the selector")
        << QStringLiteral(".a { x: y; @supports (display: grid) { display: grid } }") << renameParent
        << QStringLiteral(
               ".b {\n    x: y;\n}\n\n@supports (display: grid) {\n    .a {\n        display: grid;\n    }\n}\n");
    // Outside its parent, the rule is wrapped in its conditions with @layer outermost and @media
    // inside it. Both still apply to the rule under its old selector .a.
    QTest::newRow("layer block outside the media condition")
        << QStringLiteral("@media print { .a { @layer base { x: y } } }") << renameParent
        << QStringLiteral("@media print {\n    .b {\n    }\n}\n\n@layer base {\n    @media print {\n        .a {\n"
                          "            x: y;\n        }\n    }\n}\n");
    // A rule in that block has a rule of its parent's selector before it.
    QTest::newRow("rule nested in a supports block")
        << QStringLiteral(".a { @supports (x) { .c { y: z } } }") << renameParent
        << QStringLiteral(".b {\n}\n\n@supports (x) {\n    .a {\n    }\n}\n\n.a {\n    @supports (x) {\n        .c {\n"
                          "            y: z;\n        }\n    }\n}\n");
    // Only @media blocks: nested in a block of its own selector, which
    // reads back.
    QTest::newRow("media that does not join in a block of the rule's selector")
        << QStringLiteral("@media screen { .a { @media not print { x: y } } }") << renameParent
        << QStringLiteral("@media screen {\n    .b {\n    }\n\n    .a {\n        @media not print {\n"
                          "            x: y;\n        }\n    }\n}\n");
    // Parent standing before it, its block ended by a rule written flat
    // (renamed to a selector that has no nested form): the parent's block
    // opened again.
    QTest::newRow("parent block opened again after a flat rule")
        << QStringLiteral(".card { .x { x: y } @supports (a) { z: w; .t { v: u } } }") << unnestChild
        << QStringLiteral(".card {\n}\n\n.dark .card {\n    x: y;\n}\n\n.card {\n    @supports (a) {\n        z: w;\n"
                          "        .t {\n            v: u;\n        }\n    }\n}\n");
    // Typed so, such a rule stays in its parent as it was typed.
    QTest::newRow("a rule without a nested form before an at-rule block stays as typed")
        << QStringLiteral(".card { .dark & { x: y } @supports (a) { z: w; .t { v: u } } }") << none
        << QStringLiteral(".card {\n    .dark & { x: y }\n    @supports (a) {\n        z: w;\n"
                          "        .t {\n            v: u;\n        }\n    }\n}\n");
    // The at-rule block comes first in the list, so there is no parent block before it to nest in.
    // It is written around the full selector instead.
    QTest::newRow("moved before its parent")
        << QStringLiteral(".a { x: y; @container c (min-width: 1px) { z: w } }") << moveFirst
        << QStringLiteral("@container c (min-width: 1px) {\n    .a {\n        z: w;\n    }\n}\n\n.a {\n    x: y;\n}\n");
    // The layer's own empty rule stays in the first .card block. The renamed rule then stands flat
    // in its own @layer, which ends that block, so .card and @layer are opened a second time for
    // .t.
    QTest::newRow("parent block opened again for a rule inside the at-rule")
        << QStringLiteral(".card { @layer l { .x { x: y } .t { v: u } } }") << unnestChild
        << QStringLiteral(
               ".card {\n    @layer l {\n    }\n}\n\n@layer l {\n    .dark .card {\n        x: y;\n    }\n}\n\n"
               ".card {\n    @layer l {\n        .t {\n            v: u;\n        }\n    }\n}\n");
    QTest::newRow("a rule without a nested form inside an at-rule stays as typed")
        << QStringLiteral(".card { @layer l { .dark & { x: y } .t { v: u } } }") << none
        << QStringLiteral(
               ".card {\n    @layer l {\n        .dark & { x: y }\n        .t {\n            v: u;\n        }\n"
               "    }\n}\n");
}

void tst_CSSWriter::nestedAtRulesWrittenOutsideTheirParent()
{
    QFETCH(QString, input);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    const auto file = CSSFile::load(QUrl(), input);
    if (edit == QStringLiteral("rename the first rule"))
        file->rulesets().first()->setSelector(QStringLiteral(".b"));
    else if (edit == QStringLiteral("move the last rule first"))
        file->modifyRulesets([](CSSRulesetList &rulesets) { rulesets.move(rulesets.size() - 1, 0); });
    else if (edit == QStringLiteral("rename .card .x to .dark .card")) {
        // The rule is looked up by its resolved selector, because its place in the list depends on
        // the row: a rule for the at-rule block itself may stand before it.
        for (const CSSRulesetPtr &ruleset : file->rulesets()) {
            if (ruleset->selector() == u".card .x")
                ruleset->setSelector(QStringLiteral(".dark .card"));
        }
    }
    const QString once = file->generateCSS();
    QCOMPARE(once, expected);
    // The text is a fixed point and holds no selector made of an at-rule.
    const auto reread = CSSFile::load(QUrl(), once);
    QCOMPARE(reread->generateCSS(), once);
    for (const CSSRulesetPtr &ruleset : reread->rulesets())
        QVERIFY2(!ruleset->selector().contains(u'@'), qPrintable(ruleset->selector()));
}

void tst_CSSWriter::typedTextKeepsTheStructure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Only the line of this one declaration, with the semicolon that ends it; the test puts it
    // into the full text.
    QTest::addColumn<QString>("written");

    // The typed semicolon gets a backslash, so the rest stays in the value of color instead of
    // becoming a declaration of background.
    QTest::newRow("semicolon in a value") << QStringLiteral("color") << QStringLiteral("red; background: blue")
                                          << QStringLiteral("color: red\\; background: blue;");
    QTest::newRow("braces in a value") << QStringLiteral("content") << QStringLiteral("a } .b { c")
                                       << QStringLiteral("content: a \\} .b \\{ c;");
    // Parentheses do not protect a lone closing brace, so it is escaped even here.
    QTest::newRow("closing brace inside parentheses")
        << QStringLiteral("x") << QStringLiteral("f(a}b)") << QStringLiteral("x: f(a\\}b);");
    // Brackets protect it, as in CSS.
    QTest::newRow("semicolon inside brackets") << QStringLiteral("grid-template-columns") << QStringLiteral("[a;b] 1fr")
                                               << QStringLiteral("grid-template-columns: [a;b] 1fr;");
    QTest::newRow("bracket left open is closed")
        << QStringLiteral("color") << QStringLiteral("[red") << QStringLiteral("color: [red];");
    // The closers are written in reverse order of opening: ")" for the parenthesis, then "]" for
    // the bracket.
    QTest::newRow("groups closed innermost first")
        << QStringLiteral("x") << QStringLiteral("[a (b") << QStringLiteral("x: [a (b)];");
    // The ")" does not close the bracket and stays as text, so the "]" is still missing and is
    // added.
    QTest::newRow("closer of another group is text")
        << QStringLiteral("x") << QStringLiteral("[a)") << QStringLiteral("x: [a)];");
    // A brace opened inside the parenthesis is closed rather than escaped, and before the ")",
    // since it was opened last.
    QTest::newRow("opening brace inside parentheses is closed")
        << QStringLiteral("x") << QStringLiteral("f(a{b") << QStringLiteral("x: f(a{b});");
    QTest::newRow("protected by parentheses, strings and urls")
        << QStringLiteral("x") << QStringLiteral("f(a;b) \"{;}\" url(c;}d)")
        << QStringLiteral("x: f(a;b) \"{;}\" url(c;}d);");
    QTest::newRow("unclosed string") << QStringLiteral("content") << QStringLiteral("\"a; b")
                                     << QStringLiteral("content: \"a; b\";");
    // The comment is closed before the semicolon, which would otherwise become part of the
    // comment. The "}" inside needs no escape.
    QTest::newRow("unclosed comment") << QStringLiteral("x") << QStringLiteral("a /* b } c")
                                      << QStringLiteral("x: a /* b } c*/;");
    QTest::newRow("brace in a name") << QStringLiteral("a{b") << QStringLiteral("c") << QStringLiteral("a\\{b: c;");
    // A property without a name is a kept statement: its value is written alone, without a colon.
    // The semicolon inside it is escaped as in a value.
    QTest::newRow("kept statement with a semicolon")
        << QString() << QStringLiteral("@apply a; b") << QStringLiteral("@apply a\\; b;");
}

void tst_CSSWriter::typedTextKeepsTheStructure()
{
    // A name or value typed in the property panel or the code tab is written
    // so that it cannot end its declaration or rule early: the rule and the
    // declaration after it read back, and a second save changes nothing.
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, written);
    // The declaration "after" and the rule ".next" stand behind the typed text as markers: if it
    // ended its declaration or rule early, or ran on too far, they would be split off or
    // swallowed.
    const QString text =
        generate({rule(QStringLiteral(".a"),
                       {CSSProperty(name, value), CSSProperty(QStringLiteral("after"), QStringLiteral("ok"))}),
                  rule(QStringLiteral(".next"))});
    QCOMPARE(text, QStringLiteral(".a {\n    %1\n    after: ok;\n}\n\n.next {\n}\n").arg(written));
    const CSSParseResult reread = CSSParser::parseFull(text);
    // Exactly two rules and two declarations mean that the typed text neither added one nor took
    // one in.
    QCOMPARE(reread.rulesets.size(), 2);
    QCOMPARE(reread.rulesets.first()->properties().size(), 2);
    QCOMPARE(reread.rulesets.first()->properties().last().value, QStringLiteral("ok"));
    QCOMPARE(roundTrip(text), text);
}

void tst_CSSWriter::textCutOffByTheEndIsClosed()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString once = roundTrip(input);
    QCOMPARE(once, expected);
    QCOMPARE(roundTrip(once), once);
}

// A rule added after a comment that ran to the end of the file (from the
// cards) would be swallowed by it: then, and only then, it is closed.
void tst_CSSWriter::aCommentRunningToTheEndIsClosedOnlyBeforeWhatFollows()
{
    const auto file = CSSFile::load(QUrl(), QStringLiteral("/* open .a {}\n"));
    QCOMPARE(file->keptCSS(), QStringLiteral("/* open .a {}\n"));
    // The comment before the first rule.
    const QStringList comments = file->headerComments() + file->trailerComments();
    // The comment may have been read into either list, so both were joined first. Moving it to the
    // header puts it before any rule that is added.
    file->setTrailerComments({});
    file->setHeaderComments(comments);
    QCOMPARE(file->keptCSS(), QStringLiteral("/* open .a {}\n"));
    file->setRulesets({rule(QStringLiteral(".n"))});
    // The comment's own text ends in a line break, so the closing mark lands on a line by itself.
    QCOMPARE(file->generateCSS(), QStringLiteral("/* open .a {}\n*/\n\n.n {\n}\n"));
    QCOMPARE(file->keptCSS(), file->generateCSS());
    // With the rule gone the comment is written open again: the closing mark is added while
    // writing and never stored in the comment.
    file->setRulesets({});
    QCOMPARE(file->generateCSS(), QStringLiteral("/* open .a {}\n"));
    QCOMPARE(file->keptCSS(), file->generateCSS());
}

void tst_CSSWriter::repeatedGenerationsFollowEveryEdit_data()
{
    QTest::addColumn<quint32>("seed");
    // With a fixed seed the generator gives the same edits in each run, so a failing row can be
    // repeated exactly.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void tst_CSSWriter::repeatedGenerationsFollowEveryEdit()
{
    // The generation for the unsaved-changes flag copies the text of rules
    // nobody wrote since the last one: after any edit of any kind, of the
    // rule itself, of a rule nested in it, of its neighbours or of the list,
    // and after a generation of another file in between, it must give what
    // writing the whole text gives.
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // The text holds nested rules two levels deep, .d twice, .m under two conditions, a nested
    // @supports, a raw block, and comments at the head, at the tail, before a rule and after a
    // declaration. Edits to one rule can therefore change how its neighbours are written.
    const auto file = CSSFile::load(
        QUrl(),
        QStringLiteral("/* head */\n.a { x: y; &:hover { z: w } .b { v: u; .c { t: s } } }\n"
                       ".d { x: 1 }\n@media print { .m { p: q } .n { p: r; &.o { k: l } } }\n"
                       ".e { @supports (display: grid) { g: h } }\n@font-face { font-family: F }\n"
                       "/* lead */ .f { x: y /* trail */ }\n@media screen { .m { p: 2 } }\n.d { x: 2 }\n/* tail */\n"));
    // This file has a rule .a too, so text remembered for one file would be noticed if it turned
    // up in the other.
    const auto other = CSSFile::load(QUrl(), QStringLiteral(".a { x: y }\n.z { y: x }\n"));
    // Most of these also occur in the text above, so a pick can create duplicates, part a child
    // from its parent or bring the two together again.
    const QStringList selectors{QStringLiteral(".a"), QStringLiteral(".a:hover"), QStringLiteral(".a .b"),
                                QStringLiteral(".d"), QStringLiteral(".m"),       QStringLiteral(".new"),
                                QStringLiteral("@x"), QStringLiteral(".a .b .c")};
    const QList<std::optional<QString>> media{std::nullopt, QStringLiteral("print"), QStringLiteral("screen")};
    // The list must not be empty, as bounded needs a range above zero.
    const auto pick = [&](const auto &list) { return list.at(random.bounded(int(list.size()))); };

    QCOMPARE(file->keptCSS(), file->generateCSS());
    for (int step = 0; step < 300; ++step) {
        // The edits below work in two ways. Cases 0 to 5 and 11 change a ruleset in place, which
        // the file has to notice without being told; cases 6 to 8 change this copy of the list and
        // hand it back.
        CSSRulesetList rulesets = file->rulesets();
        const CSSRulesetPtr ruleset = rulesets.isEmpty() ? nullptr : pick(rulesets);
        // An empty list gives no ruleset to edit, so the step goes to case 6, which adds one and
        // never uses the null pointer.
        switch (ruleset ? random.bounded(12) : 6) {
        case 0:
            ruleset->setSelector(pick(selectors));
            break;
        case 1:
            ruleset->modifyProperties([&](QList<CSSProperty> &properties) {
                if (!properties.isEmpty() && random.bounded(2))
                    properties.removeAt(random.bounded(int(properties.size())));
                else
                    properties.append(CSSProperty(QStringLiteral("n%1").arg(step), QStringLiteral("v")));
            });
            break;
        case 2:
            // Unlike case 1 this leaves the number of declarations alone, so a change of text
            // inside one of them has to be noticed by itself.
            ruleset->modifyProperties([&](QList<CSSProperty> &properties) {
                if (!properties.isEmpty())
                    properties.first().value = QStringLiteral("w%1").arg(step);
            });
            break;
        case 3:
            ruleset->setMediaQuery(pick(media));
            break;
        case 4:
            // The parent is cleared in half of the draws. Otherwise it can be any selector of the
            // list, including one that no rule has or the rule's own.
            ruleset->setNestedParent(random.bounded(2) ? std::nullopt : std::optional<QString>(pick(selectors)));
            break;
        case 5:
            // The text has no comment marks, which does not matter here: the loop compares the two
            // outputs and never reads them back.
            ruleset->setLeadingComments(random.bounded(2) ? QStringList() : QStringList{QStringLiteral("c")});
            break;
        // The upper bound is left out by bounded, so one is added to let the new rule also go to
        // the end of the list.
        case 6:
            rulesets.insert(
                random.bounded(int(rulesets.size()) + 1),
                std::make_shared<CSSRuleset>(
                    pick(selectors), QList<CSSProperty>{CSSProperty(QStringLiteral("a"), QStringLiteral("b"))}));
            file->setRulesets(rulesets);
            break;
        case 7:
            rulesets.removeAt(random.bounded(int(rulesets.size())));
            file->setRulesets(rulesets);
            break;
        case 8:
            // The two positions may be equal; then the same list is set again and the text must
            // stay as it was.
            rulesets.swapItemsAt(random.bounded(int(rulesets.size())), random.bounded(int(rulesets.size())));
            file->setRulesets(rulesets);
            break;
        case 9: {
            // The last choice ends in a comment left open. It has to be closed while rules follow
            // it and may stay open once none do, so edits elsewhere can change how the header is
            // written.
            const QList<QStringList> comments{
                {}, {QStringLiteral("/* h */")}, {QStringLiteral("/* h */"), QStringLiteral("/* i")}};
            file->setHeaderComments(pick(comments));
            break;
        }
        case 10: {
            const QList<QStringList> comments{
                {}, {QStringLiteral("/* t */")}, {QStringLiteral("/* t */"), QStringLiteral("/* u")}};
            file->setTrailerComments(pick(comments));
            break;
        }
        // A raw block gets new text. Any other rule becomes a raw statement in one draw out of
        // four, and in the rest the step changes nothing.
        case 11:
            // The text of a block kept as written, as typing in it on the
            // code tab changes it.
            if (ruleset->hasRawBlock())
                ruleset->setRawBlock(QStringLiteral("@font-face { font-family: G%1 }").arg(step));
            else if (random.bounded(4) == 0)
                ruleset->setRawBlock(QStringLiteral("@charset \"%1\";").arg(step));
            break;
        }
        // In about one step out of ten another file is generated in between, which must not
        // disturb what is kept for the first.
        if (random.bounded(10) == 0)
            QCOMPARE(other->keptCSS(), other->generateCSS());
        // Comparing after each step shows a mismatch at the edit that caused it, before later
        // edits can hide it.
        QCOMPARE(file->keptCSS(), file->generateCSS());
    }
    // Asked again with nothing changed, the kept text is handed out, not
    // copied (the code tab holds it while it shows the file).
    QCOMPARE(file->keptCSS().constData(), file->keptCSS().constData());
}

void tst_CSSWriter::aRuleWrittenAgainKeepsAValueNestingDeeply_data()
{
    QTest::addColumn<QString>("text");
    // Groups nested deeper than a small fixed stack holds.
    QTest::newRow("brackets left open") << QStringLiteral("O{d:") + QString(70, u'[');
    // In this row and the next each group and the rule are closed in the text itself, while the
    // first row leaves 70 brackets and the rule open at the end.
    QTest::newRow("brackets closed") << QStringLiteral("O{d:") + QString(70, u'[') + QString(70, u']') + u'}';
    QTest::newRow("parentheses closed") << QStringLiteral("O{d:") + QString(70, u'(') + QString(70, u')') + u'}';
}

void tst_CSSWriter::aRuleWrittenAgainKeepsAValueNestingDeeply()
{
    // The rule's declarations are written from what was read once its
    // selector changes; the value's text closes everything, as read.
    QFETCH(QString, text);
    const auto file = CSSFile::load(QUrl(), text);
    // This generation comes before the edit, so the one after it rewrites a rule whose text was
    // already kept.
    QCOMPARE(file->keptCSS(), file->generateCSS());
    // Only the selector changes, so the value has to come back with its full depth although nobody
    // edited it.
    file->rulesets().first()->setSelector(QStringLiteral("O b"));
    const QString written = file->generateCSS();
    QCOMPARE(file->keptCSS(), written);
    // Each row uses one kind of group, so one unbroken run of 70 openers of either kind is enough.
    QVERIFY2(written.contains(QString(70, u'[')) || written.contains(QString(70, u'(')), qPrintable(written));
}

QTEST_GUILESS_MAIN(tst_CSSWriter)
#include "tst_csswriter.moc"
