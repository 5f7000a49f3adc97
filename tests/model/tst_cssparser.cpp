/*
 * Feeds CSS texts to the parser and compares a line-by-line dump of the rules, declarations,
 * comments and kept text it returns. Five tests are tables: a slot ending in _data adds rows of
 * input and expected lines, and its partner parses and compares one row at a time. Three tests
 * build their own texts to check ids, shared short texts and the limits on nesting. The remaining
 * three read one text in two ways, split or whole, in one pass or token by token, and need no
 * expected output because the two results must be equal. No state passes between tests.
 */
#include "ModelDump.h"

#include "model/CSSFile.h"
#include "model/CSSNesting.h"
#include "model/CSSParser.h"
#include "model/CSSRulesetSource.h"

#include <QRegularExpression>
#include <QTest>

#include <vector>

using namespace velorin::model;
using velorin::test::parseAndDump;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared. There is no init or cleanup slot,
// so whatever a test needs it builds itself.
class tst_CSSParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds a table by name: it calls documentLevel_data once, then documentLevel for each
    // row. Renaming one slot of a pair without the other leaves the test with no rows, and its
    // QFETCH calls then fail.
    void documentLevel_data();
    void documentLevel();
    void ruleBodies_data();
    void ruleBodies();
    void nesting_data();
    void nesting();
    void structureInsideStringsAndComments_data();
    void structureInsideStringsAndComments();
    void endOfTextClosesWhatIsOpen_data();
    void endOfTextClosesWhatIsOpen();
    // Slots without a _data partner, such as this one, run once.
    void freshIdsOnEveryParse();
    void manyDifferentShortTextsKeepTheirOwnText();
    void deepNestingStaysBounded();
    void readingInSectionsReadsAsTheWhole_data();
    void readingInSectionsReadsAsTheWhole();
    void longTextReadsAsTheWhole();
    void plainBodiesReadAsTokenByToken_data();
    void plainBodiesReadAsTokenByToken();
};

namespace {

// Turns a list of named pairs into test rows. The entry {"one rule", {"a{color:red}", {...}}}
// becomes a row tagged "one rule" whose input is the CSS text and whose expected value is the list
// of dump lines. A ruleset has a line of its own, and its declarations and kept statements follow,
// indented by two spaces. An empty list means that the parser should find nothing at all.
void addRows(const QList<std::pair<const char *, std::pair<QString, QStringList>>> &rows)
{
    // Both columns must exist before the first newRow, and their names and types are what QFETCH
    // asks for in the tests.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("expected");
    // Values go into the columns in the order they are streamed, so the input text has to come
    // before the expected lines.
    for (const auto &[name, row] : rows)
        QTest::newRow(name) << row.first << row.second;
}

// Where each ruleset of a reading with places stands, and where its
// statements end, a line each.
QStringList placesOf(const CSSParser::ParseWithSources &parsed)
{
    // Ruleset lines come first and statement ends after them, in the order the parser lists them.
    // A change of order therefore counts as a difference, just as a wrong offset does.
    QStringList lines;
    for (const CSSRulesetSource &source : parsed.sources) {
        // Each arg call fills the lowest numbered marker left. The values are plain numbers that
        // hold no "%", so a value put in earlier can't be taken for a marker later. Offsets 0, 2,
        // 3 and 10 give "0-2 {3-10}".
        QString line = u"%1-%2 {%3-%4}"_s.arg(source.selectorStart)
                           .arg(source.selectorEnd)
                           .arg(source.bodyStart)
                           .arg(source.bodyEnd);
        // Declaration starts join the line of their own ruleset, so one that moved to a
        // neighbouring ruleset changes two lines instead of going unnoticed in a common list. A
        // start at 4 turns the line into "0-2 {3-10} 4".
        for (const qsizetype start : source.declarationStarts)
            line += u" %1"_s.arg(start);
        lines.append(line);
    }
    // The ruleset count ties each statement end to how many rulesets were read by then, which
    // shows a ruleset credited to the wrong statement even where the offsets agree.
    for (const CSSParser::StatementEnd &end : parsed.statementEnds)
        lines.append(u"end at %1 after %2"_s.arg(end.offset).arg(end.rulesetCount));
    return lines;
}

} // namespace

void tst_CSSParser::documentLevel_data()
{
    // The raw strings use the delimiter ~ because a dump line can hold ")" right before a quote,
    // as in rule "a:is(b)", which would end a plain raw string early. Text that forms no rule is
    // split into statements, so "foo;bar" gives the two raw lines "foo;" and "bar". In "a:is([x {
    // x: y }" two groups are open at the brace; the selector gains "]" and then ")" and becomes
    // "a:is([x])".
    addRows({
        {"empty text", {"", {}}},
        {"whitespace only", {" \n\t\r\n ", {}}},
        {"one rule", {"a{color:red}", {R"~(rule "a")~", R"~(  decl "color" "red")~"}}},
        {"selector list without declarations", {"a, b {}", {R"~(rule "a, b")~"}}},
        {"selector whitespace collapsed", {"ul,\n  >  li\n{}", {R"~(rule "ul, > li")~"}}},
        {"selector with tabs and runs", {"\ta\n  b {}", {R"~(rule "a b")~"}}},
        {"header comment after blank line", {"/* Theme */\n\n.a{}", {R"~(header "/* Theme */")~", R"~(rule ".a")~"}}},
        {"comment with one line break leads the rule", {"/* Theme */\n.a{}", {R"~(rule ".a" lead ["/* Theme */"])~"}}},
        {"CR LF counts like LF", {"/* Theme */\r\n\r\n.a{}", {R"~(header "/* Theme */")~", R"~(rule ".a")~"}}},
        {"comments move to the header together",
         {"/* a */\n/* b */\n\n.x{}", {R"~(header "/* a */")~", R"~(header "/* b */")~", R"~(rule ".x")~"}}},
        {"later comment after one break leads",
         {"/* a */\n\n/* b */\n.x{}", {R"~(header "/* a */")~", R"~(rule ".x" lead ["/* b */"])~"}}},
        {"no header after the first block",
         {".a{}\n\n/* b */\n\n.b{}\n\n/* z */",
          {R"~(rule ".a")~", R"~(rule ".b" lead ["/* b */"])~", R"~(trailer "/* z */")~"}}},
        {"comment before the brace leads the rule", {".a /* why */ {}", {R"~(rule ".a" lead ["/* why */"])~"}}},
        {"import statement is raw", {"@import url(a.css);", {R"~(raw "@import url(a.css);")~"}}},
        {"whitespace before the at sign is not raw text",
         {"  \n@charset \"utf-8\";", {R"~(raw "@charset \"utf-8\";")~"}}},
        {"font-face block is raw verbatim",
         {"@font-face {\n  font-family: X;\n}", {R"~(raw "@font-face {\n  font-family: X;\n}")~"}}},
        {"keyframes with inner blocks",
         {"@keyframes k { from { a: b } to { a: c } } .z{}",
          {R"~(raw "@keyframes k { from { a: b } to { a: c } }")~", R"~(rule ".z")~"}}},
        {"media block",
         {"@media (max-width: 600px) { .a { color: red } .b {} }",
          {R"~(rule ".a" media "(max-width: 600px)")~", R"~(  decl "color" "red")~",
           R"~(rule ".b" media "(max-width: 600px)")~"}}},
        {"media keyword in any case", {"@MEDIA screen { .a{} }", {R"~(rule ".a" media "screen")~"}}},
        {"media without condition", {"@media { .a{} }", {R"~(rule ".a")~"}}},
        {"media condition whitespace collapsed",
         {"@media  screen\n and   (x) { .a{} }", {R"~(rule ".a" media "screen and (x)")~"}}},
        {"comment inside media leads its first rule",
         {"@media print {\n/* c */\n.a{}\n/* d */\n}\n.b{}",
          {R"~(rule ".a" media "print" lead ["/* c */"])~", R"~(rule ".b" lead ["/* d */"])~"}}},
        {"comment in a media condition leads the first rule",
         {"@media /* c */ print { .a{} }", {R"~(rule ".a" media "print" lead ["/* c */"])~"}}},
        {"comment in the prelude of an at-rule read as a rule leads it",
         {"@media print { @supports /* c */ (x) { .a{} } }",
          {R"~(rule "@supports (x)" media "print" lead ["/* c */"])~",
           R"~(rule "@supports (x) .a" media "print" parent "@supports (x)")~"}}},
        {"unicode spaces before an at-rule are not its text",
         {"\u00a0@import x; /* c */", {R"~(raw "@import x;")~", R"~(trailer "/* c */")~"}}},
        {"at-rule with a block inside media is read as a rule",
         {"@media print { @page { margin: 0 } }", {R"~(rule "@page" media "print")~", R"~(  decl "margin" "0")~"}}},
        // It holds under the condition, and is written back inside the block.
        {"at-rule statement inside media is raw with the condition",
         {"@media print { .a{} @layer x; .b{} }",
          {R"~(rule ".a" media "print")~", R"~(raw "@layer x;" media "print")~", R"~(rule ".b" media "print")~"}}},
        // Text that forms no rule is kept as written where it stands, as an
        // unknown at-rule is: a browser skips it, an editor must not drop it.
        {"declaration at top level is kept", {"color: red; .a{}", {R"~(raw "color: red;")~", R"~(rule ".a")~"}}},
        {"stray closing brace kept", {".a{}}.b{}", {R"~(rule ".a")~", R"~(raw "}")~", R"~(rule ".b")~"}}},
        {"stray closing brace ends the text before it",
         {"foo /* c */ } .b{}", {R"~(raw "foo /* c */ }")~", R"~(rule ".b")~"}}},
        {"statements split at semicolons", {"foo;bar", {R"~(raw "foo;")~", R"~(raw "bar")~"}}},
        {"lone semicolon kept", {".a{} ; .b{}", {R"~(rule ".a")~", R"~(raw ";")~", R"~(rule ".b")~"}}},
        {"stray statement takes the comments before it, and keeps its own",
         {"/* a */ x /* b */ ; .b{}", {R"~(raw "x /* b */ ;" lead ["/* a */"])~", R"~(rule ".b")~"}}},
        {"typed brace leaves the rest of the body at the top level",
         {".alpha { color: red; } margin: 1px; padding: 2px; }",
          {R"~(rule ".alpha")~", R"~(  decl "color" "red")~", R"~(raw "margin: 1px;")~", R"~(raw "padding: 2px;")~",
           R"~(raw "}")~"}}},
        {"control characters kept",
         {QStringLiteral("\u0001\u0002; .a{} \u0003"), {R"~(raw "\x01\x02;")~", R"~(rule ".a")~", R"~(raw "\x03")~"}}},
        {"stray text inside media holds under its condition",
         {"@media print { foo; .a{} bar }",
          {R"~(raw "foo;" media "print")~", R"~(rule ".a" media "print")~", R"~(raw "bar" media "print")~"}}},
        {"empty media block kept as written",
         {"/* a */ @media /* p */ print { /* c */ } .b{}",
          {R"~(raw "@media /* p */ print { /* c */ }" lead ["/* a */"])~", R"~(rule ".b")~"}}},
        {"block without a selector kept as written",
         {"/* c */ {x:y} .b{}", {R"~(raw "{x:y}" lead ["/* c */"])~", R"~(rule ".b")~"}}},
        {"a blank line inside a statement keeps its comments",
         {"/* c */\n@import a\n\nb;", {R"~(raw "@import a\n\nb;" lead ["/* c */"])~"}}},
        {"raw block counts as the first block",
         {"/* c */\n\n@import x;", {R"~(header "/* c */")~", R"~(raw "@import x;")~"}}},
        // A "{" in parentheses still opens the block at this level; the
        // parentheses are closed, as the writer closes them, so that nested
        // rules resolve against the same selector on every read.
        {"parenthesis left open by a selector is closed",
         {"a:is(b { x: y; & c { z: w } }",
          {R"~(rule "a:is(b)")~", R"~(  decl "x" "y")~", R"~(rule "a:is(b) c" parent "a:is(b)")~",
           R"~(  decl "z" "w")~"}}},
        {"bracket left open by a selector is closed",
         {"a[href { x: y } .b{}", {R"~(rule "a[href]")~", R"~(  decl "x" "y")~", R"~(rule ".b")~"}}},
        {"groups left open by a selector are closed innermost first",
         {"a:is([x { x: y }", {R"~(rule "a:is([x])")~", R"~(  decl "x" "y")~"}}},
        {"semicolon inside brackets does not end a statement",
         {"foo [a;b]; .b{}", {R"~(raw "foo [a;b];")~", R"~(rule ".b")~"}}},
        {"parenthesis left open by a media condition is closed",
         {"@media (x { .a {} }", {R"~(rule ".a" media "(x)")~"}}},
        {"only comments are trailer comments",
         {"/* a */\n/* b */", {R"~(trailer "/* a */")~", R"~(trailer "/* b */")~"}}},
    });
}

// A failed comparison leaves this function for the current row alone, and the rows after it still
// run.
void tst_CSSParser::documentLevel()
{
    // QFETCH looks a column up by the variable's name and type, so these two declarations must
    // match what addRows sets up.
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    // For lists QCOMPARE reports the first index that differs, which here is the position of the
    // dump line within the row's expected list.
    QCOMPARE(parseAndDump(input), expected);
}

void tst_CSSParser::ruleBodies_data()
{
    // An ordinary property needs a name and a value to be a declaration, so "color: ;" is kept as
    // text, while the custom property "--x: ;" is a declaration with an empty value. In "x: [a);
    // y: z]; w: v" the ")" and the first ";" stand inside the "[", so the value is "[a); y: z]"
    // and w starts after it. A "}" that has no "{" inside the open bracket still ends the body,
    // which is why .b is found after "[red; margin: 0}".
    addRows({
        {"two declarations, last without semicolon",
         {"a{color: red; background: blue}",
          {R"~(rule "a")~", R"~(  decl "color" "red")~", R"~(  decl "background" "blue")~"}}},
        {"name and value trimmed", {"a{  color :  red  ;}", {R"~(rule "a")~", R"~(  decl "color" "red")~"}}},
        {"semicolon inside parentheses",
         {"a{background: url(a;b.png); x: y}",
          {R"~(rule "a")~", R"~(  decl "background" "url(a;b.png)")~", R"~(  decl "x" "y")~"}}},
        {"semicolon inside quotes", {"a{content: 'a;b'}", {R"~(rule "a")~", R"~(  decl "content" "'a;b'")~"}}},
        {"escaped quote does not end the string",
         {R"~(a{content: "a\";b"; x: y})~",
          {R"~(rule "a")~", R"~(  decl "content" "\"a\\\";b\"")~", R"~(  decl "x" "y")~"}}},
        {"only the first colon splits",
         {"a{font: 12px/1.5 'A:B', serif}", {R"~(rule "a")~", R"~(  decl "font" "12px/1.5 'A:B', serif")~"}}},
        {"trailing comment on the same line",
         {"a{color: red;\t /* main */\n}", {R"~(rule "a")~", R"~(  decl "color" "red" trail "/* main */")~"}}},
        {"comment on the next line leads the next declaration",
         {"a{color: red;\n/* x */ b: c}",
          {R"~(rule "a")~", R"~(  decl "color" "red")~", R"~(  decl "b" "c" lead ["/* x */"])~"}}},
        {"comments before a declaration",
         {"a{/* a */\n/* b */\ncolor: red;}",
          {R"~(rule "a")~", R"~(  decl "color" "red" lead ["/* a */", "/* b */"])~"}}},
        {"comment inside a value",
         {"a{color: red /* why */;}", {R"~(rule "a")~", R"~(  decl "color" "red /* why */")~"}}},
        {"footer comment",
         {"a{color: red;\n/* end */}", {R"~(rule "a" foot ["/* end */"])~", R"~(  decl "color" "red")~"}}},
        // A statement that is no declaration stays in its place, as written.
        {"statement without a colon kept with its trailing comment",
         {"a{foo; /* x */ color: red;}",
          {R"~(rule "a")~", R"~(  kept "foo" trail "/* x */")~", R"~(  decl "color" "red")~"}}},
        {"at-rule statement kept between declarations",
         {"a{color: red; @apply px-4  py-2; /* a */\n/* b */\n@include m; x: y}",
          {R"~(rule "a")~", R"~(  decl "color" "red")~", R"~(  kept "@apply px-4  py-2" trail "/* a */")~",
           R"~(  kept "@include m" lead ["/* b */"])~", R"~(  decl "x" "y")~"}}},
        {"statement without a colon at the end of the body",
         {"a{x: y; --mixin\n}", {R"~(rule "a")~", R"~(  decl "x" "y")~", R"~(  kept "--mixin")~"}}},
        {"value over several lines keeps its line breaks",
         {"a{grid-template-areas:\n  'a b'\n  'c d';}",
          {R"~(rule "a")~", R"~(  decl "grid-template-areas" "\n  'a b'\n  'c d'")~"}}},
        {"empty value kept as written",
         {"a{color: ; x: y}", {R"~(rule "a")~", R"~(  kept "color:")~", R"~(  decl "x" "y")~"}}},
        {"empty name kept as written",
         {"a{: red; x: y}", {R"~(rule "a")~", R"~(  kept ": red")~", R"~(  decl "x" "y")~"}}},
        // Written back with the closers of what it leaves open, such a text
        // would read as a declaration.
        {"colon inside what the name leaves open kept as written",
         {"a{b(c: d; x: y}", {R"~(rule "a")~", R"~(  kept "b(c: d; x: y")~"}}},
        // An empty statement takes no comment: the one after its semicolon
        // waits for what follows.
        {"comment after an empty statement leads the next declaration",
         {"a{x: y;; /* c */ z: w}", {R"~(rule "a")~", R"~(  decl "x" "y")~", R"~(  decl "z" "w" lead ["/* c */"])~"}}},
        {"comment after an empty statement at the end of the body",
         {"a{x: y; ; /* c */\n}", {R"~(rule "a" foot ["/* c */"])~", R"~(  decl "x" "y")~"}}},
        {"comment after a declaration without value",
         {"a{color: ; /* c */ x: y}",
          {R"~(rule "a")~", R"~(  kept "color:" trail "/* c */")~", R"~(  decl "x" "y")~"}}},
        // "[" opens a group as "(" does: a ";" or "{" inside it is text, and
        // only "]" closes it.
        {"semicolon inside brackets",
         {"a{grid: [a;b] 1fr; x: y}", {R"~(rule "a")~", R"~(  decl "grid" "[a;b] 1fr")~", R"~(  decl "x" "y")~"}}},
        {"brace inside brackets is text",
         {"a{--m: [b { c: d }]; x: y}", {R"~(rule "a")~", R"~(  decl "--m" "[b { c: d }]")~", R"~(  decl "x" "y")~"}}},
        {"bracket left open runs to the end of the body",
         {"a{color: [red; margin: 0} .b{}",
          {R"~(rule "a")~", R"~(  decl "color" "[red; margin: 0")~", R"~(rule ".b")~"}}},
        {"parenthesis does not close a bracket",
         {"a{x: [a); y: z]; w: v}", {R"~(rule "a")~", R"~(  decl "x" "[a); y: z]")~", R"~(  decl "w" "v")~"}}},
        {"empty custom property kept",
         {"a{--x: ; --y:;}", {R"~(rule "a")~", R"~(  decl "--x" "")~", R"~(  decl "--y" "")~"}}},
        {"unicode spaces trimmed",
         {QStringLiteral("a{\u00a0color\u2003: red\u00a0;}"), {R"~(rule "a")~", R"~(  decl "color" "red")~"}}},
    });
}

// Footers and leading comments of a rule are printed on its own line and those of a declaration on
// the declaration's line, so a comment given to the wrong owner changes two lines.
void tst_CSSParser::ruleBodies()
{
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    QCOMPARE(parseAndDump(input), expected);
}

// Rules inside rules. They come out flat in document order, each with the selector it resolves to
// and, as its parent, the selector it was nested under. Under a parent list the nested selector
// applies to each member: "h1, h2" with "&:hover" gives "h1:hover, h2:hover". The word within
// lists the at-rules around a rule inside its parent, outermost first.
void tst_CSSParser::nesting_data()
{
    // This class has 3001 characters, so "& & &" in the last row resolves to 3 * 3001 + 2 = 9005,
    // above the 8192 that deepNestingStaysBounded checks for. Two copies would make 6003 and still
    // fit. The rule is kept as text and no nested rule is split off, so "t: s" after it stays in
    // the outer rule.
    const QString longClass = QStringLiteral(".") + QString(3000, u'a');
    // Declarations after a nested rule with content get a rule of their own with the parent's
    // selector. Moved ahead of it, they could lose in the cascade: ".a { & { color: blue } color:
    // red }" has to end in red. An empty nested rule overrides nothing, so what follows it stays
    // in the parent's own rule. Joined media lists multiply: "print, (a)" around "(b), (c)" gives
    // 2 * 2 = 4 queries. A block whose query can't be joined shows up under within, and the outer
    // condition stays as it was.
    addRows({
        {"ampersand pseudo-class",
         {".card { &:hover { color: blue } }",
          {R"~(rule ".card")~", R"~(rule ".card:hover" parent ".card")~", R"~(  decl "color" "blue")~"}}},
        {"relative selector",
         {".card { .title { } }", {R"~(rule ".card")~", R"~(rule ".card .title" parent ".card")~"}}},
        {"two ampersands", {".card { & + & {} }", {R"~(rule ".card")~", R"~(rule ".card + .card" parent ".card")~"}}},
        {"selector list in the nested rule",
         {".card { .a, &.b {} }", {R"~(rule ".card")~", R"~(rule ".card .a, .card.b" parent ".card")~"}}},
        {"two levels in document order",
         {".a { .b { .c { x: y } } .d {} }",
          {R"~(rule ".a")~", R"~(rule ".a .b" parent ".a")~", R"~(rule ".a .b .c" parent ".a .b")~",
           R"~(  decl "x" "y")~", R"~(rule ".a .d" parent ".a")~"}}},
        {"comments around a nested rule",
         {".a {\n/* lead */\n&:hover { x: y;\n/* foot */ }\n}",
          {R"~(rule ".a")~", R"~(rule ".a:hover" parent ".a" lead ["/* lead */"] foot ["/* foot */"])~",
           R"~(  decl "x" "y")~"}}},
        {"nested rules inside media share the condition",
         {"@media print { .a { &:hover {} } }",
          {R"~(rule ".a" media "print")~", R"~(rule ".a:hover" media "print" parent ".a")~"}}},
        {"missing semicolon before a nested rule",
         {".p { color: red\n.x { } }", {R"~(rule ".p")~", R"~(rule ".p color: red .x" parent ".p")~"}}},
        {"empty nested selector stands for the parent",
         {".a { { x: y } }", {R"~(rule ".a")~", R"~(rule ".a" parent ".a")~", R"~(  decl "x" "y")~"}}},
        // A rule whose selector the writer could only write flat, with the
        // whole selector it resolves to, stays in its parent as written.
        {"comma inside a pseudo-class does not split",
         {".a { :is(.b, .c) & {} }", {R"~(rule ".a")~", R"~(  kept ":is(.b, .c) & {}")~"}}},
        {"ampersand inside a string stays",
         {".a { &[data-x=\"&\"] {} }", {R"~(rule ".a")~", R"~(rule ".a[data-x=\"&\"]" parent ".a")~"}}},
        // A nested rule under a parent list applies to each selector of it.
        {"parent selector list",
         {"h1, h2 { &:hover { } .x {} }",
          {R"~(rule "h1, h2")~", R"~(rule "h1:hover, h2:hover" parent "h1, h2")~",
           R"~(rule "h1 .x, h2 .x" parent "h1, h2")~"}}},
        {"parent list with two ampersands", {"a, b { & + & {} }", {R"~(rule "a, b")~", R"~(  kept "& + & {}")~"}}},
        // @media inside a rule applies the rule's own selector under the
        // condition; it is never a selector.
        {"media nested in a rule",
         {".a { @media (min-width: 600px) { color: red } }",
          {R"~(rule ".a")~", R"~(rule ".a" media "(min-width: 600px)" parent ".a")~", R"~(  decl "color" "red")~"}}},
        {"media nested in a rule inside media",
         {"@media screen { .a { @media (min-width: 1px) { .b { x: y } } } }",
          {R"~(rule ".a" media "screen")~", R"~(rule ".a" media "screen and (min-width: 1px)" parent ".a")~",
           R"~(rule ".a .b" media "screen and (min-width: 1px)" parent ".a")~", R"~(  decl "x" "y")~"}}},
        // Other conditional and grouping at-rules are kept as what they are.
        {"supports nested in a rule",
         {".a { @supports (x) { color: red } }",
          {R"~(rule ".a")~", R"~(rule ".a" parent ".a" within ["@supports (x)"])~", R"~(  decl "color" "red")~"}}},
        {"rules nested in a nested at-rule",
         {".a { @container card (min-width: 1px) { .b { x: y } } }",
          {R"~(rule ".a")~", R"~(rule ".a" parent ".a" within ["@container card (min-width: 1px)"])~",
           R"~(rule ".a .b" parent ".a" within ["@container card (min-width: 1px)"])~", R"~(  decl "x" "y")~"}}},
        {"grouping at-rules nest in each other and in media",
         {"@media print { .a { @LAYER base { @starting-style { @scope (.x) { @media (y) { o: 0 } } } } } }",
          {R"~(rule ".a" media "print")~", R"~(rule ".a" media "print" parent ".a" within ["@LAYER base"])~",
           R"~(rule ".a" media "print" parent ".a" within ["@LAYER base", "@starting-style"])~",
           R"~(rule ".a" media "print" parent ".a" within ["@LAYER base", "@starting-style", "@scope (.x)"])~",
           R"~(rule ".a" media "print and (y)" parent ".a" within ["@LAYER base", "@starting-style", "@scope (.x)"])~",
           R"~(  decl "o" "0")~"}}},
        {"anonymous layer",
         {".a { @layer { x: y } }",
          {R"~(rule ".a")~", R"~(rule ".a" parent ".a" within ["@layer"])~", R"~(  decl "x" "y")~"}}},
        {"a name that only begins like an at-rule is a selector",
         {".a { @supportsx { x: y } }",
          {R"~(rule ".a")~", R"~(rule ".a @supportsx" parent ".a")~", R"~(  decl "x" "y")~"}}},
        // Nested @media conditions join with the outer one only where the
        // joined query means the same; otherwise the block encloses the rule.
        {"media type and condition join",
         {"@media only screen { .a { @media (x) or (y) { z: w } } }",
          {R"~(rule ".a" media "only screen")~", R"~(rule ".a" media "only screen and ((x) or (y))" parent ".a")~",
           R"~(  decl "z" "w")~"}}},
        {"conditions with or and not are put in parentheses",
         {"@media (a) or (b) { .a { @media not (c) { z: w } } }",
          {R"~(rule ".a" media "(a) or (b)")~", R"~(rule ".a" media "((a) or (b)) and (not (c))" parent ".a")~",
           R"~(  decl "z" "w")~"}}},
        {"query lists join query by query",
         {"@media print, (a) { .a { @media (b), (c) { z: w } } }",
          {R"~(rule ".a" media "print, (a)")~",
           R"~(rule ".a" media "print and (b), print and (c), (a) and (b), (a) and (c)" parent ".a")~",
           R"~(  decl "z" "w")~"}}},
        {"a negated media type does not join",
         {"@media screen { .a { @media not print { z: w } } }",
          {R"~(rule ".a" media "screen")~", R"~(rule ".a" media "screen" parent ".a" within ["@media not print"])~",
           R"~(  decl "z" "w")~"}}},
        {"an inner media type does not join a condition",
         {"@media (a) { .a { @media print { z: w } } }",
          {R"~(rule ".a" media "(a)")~", R"~(rule ".a" media "(a)" parent ".a" within ["@media print"])~",
           R"~(  decl "z" "w")~"}}},
        {"a type query ending in not does not take more",
         {"@media screen and not (a) { .a { @media (b) { z: w } } }",
          {R"~(rule ".a" media "screen and not (a)")~",
           R"~(rule ".a" media "screen and not (a)" parent ".a" within ["@media (b)"])~", R"~(  decl "z" "w")~"}}},
        // Declarations after a nested rule stay after it.
        {"declarations after a nested rule",
         {".a { & { color: blue } color: red; x: y }",
          {R"~(rule ".a")~", R"~(rule ".a" parent ".a")~", R"~(  decl "color" "blue")~", R"~(rule ".a" parent ".a")~",
           R"~(  decl "color" "red")~", R"~(  decl "x" "y")~"}}},
        {"each run of declarations after its nested rule",
         {".a { a: 1; &:hover { b: 2 } /* c */ c: 3; @media (x) { d: 4 } e: 5;\n/* f */ }",
          {R"~(rule ".a" foot ["/* f */"])~", R"~(  decl "a" "1")~", R"~(rule ".a:hover" parent ".a")~",
           R"~(  decl "b" "2")~", R"~(rule ".a" parent ".a")~", R"~(  decl "c" "3" lead ["/* c */"])~",
           R"~(rule ".a" media "(x)" parent ".a")~", R"~(  decl "d" "4")~", R"~(rule ".a" parent ".a")~",
           R"~(  decl "e" "5")~"}}},
        {"declarations after an empty nested rule stay in the rule",
         {".a { .b { } x: y; .c { .d { } } z: w }",
          {R"~(rule ".a")~", R"~(  decl "x" "y")~", R"~(  decl "z" "w")~", R"~(rule ".a .b" parent ".a")~",
           R"~(rule ".a .c" parent ".a")~", R"~(rule ".a .c .d" parent ".a .c")~"}}},
        {"a statement after a nested rule stays after it",
         {".a { .b { x: y } @apply z; }",
          {R"~(rule ".a")~", R"~(rule ".a .b" parent ".a")~", R"~(  decl "x" "y")~", R"~(rule ".a" parent ".a")~",
           R"~(  kept "@apply z")~"}}},
        {"escaped names in a parent list",
         {R"~(.md\:a, .w-1\/2 { &:hover {} })~",
          {R"~(rule ".md\\:a, .w-1\\/2")~", R"~(rule ".md\\:a:hover, .w-1\\/2:hover" parent ".md\\:a, .w-1\\/2")~"}}},
        {"string with two spaces under a parent list",
         {R"~(a, b { [x="y  z"] {} })~",
          {R"~(rule "a, b")~", R"~(rule "a [x=\"y  z\"], b [x=\"y  z\"]" parent "a, b")~"}}},
        {"selector list over several lines",
         {".a,\n  .b\t>  .c {\n  &:hover {} }",
          {R"~(rule ".a, .b > .c")~", R"~(rule ".a:hover, .b > .c:hover" parent ".a, .b > .c")~"}}},
        {"ampersand in a string or escaped is no parent",
         {R"~(.p { [x="&"] \& {} })~", {R"~(rule ".p")~", R"~(rule ".p [x=\"&\"] \\&" parent ".p")~"}}},
        // A parent read once serves every rule nested in it, lists and
        // single selectors with strings and escapes alike.
        {"strings and escapes around a single parent",
         {R"~(a[x="1,2"].b\,c { &[y="&"] + & {} [z='a  b'] {} })~",
          {R"~(rule "a[x=\"1,2\"].b\\,c")~",
           R"~(rule "a[x=\"1,2\"].b\\,c[y=\"&\"] + a[x=\"1,2\"].b\\,c" parent "a[x=\"1,2\"].b\\,c")~",
           R"~(rule "a[x=\"1,2\"].b\\,c [z='a  b']" parent "a[x=\"1,2\"].b\\,c")~"}}},
        {"a parent with commas in parentheses is one selector",
         {":is(.a, .b)[x=\"y\"] { &:hover, .c {} & + & {} }",
          {R"~(rule ":is(.a, .b)[x=\"y\"]")~",
           R"~(rule ":is(.a, .b)[x=\"y\"]:hover, :is(.a, .b)[x=\"y\"] .c" parent ":is(.a, .b)[x=\"y\"]")~",
           R"~(rule ":is(.a, .b)[x=\"y\"] + :is(.a, .b)[x=\"y\"]" parent ":is(.a, .b)[x=\"y\"]")~"}}},
        {"commas in parentheses do not split",
         {".a, .b { &:is(.c, .d) {} }",
          {R"~(rule ".a, .b")~", R"~(rule ".a:is(.c, .d), .b:is(.c, .d)" parent ".a, .b")~"}}},
        // A resolved selector past the length limit: the rule stays as written.
        {"rule with an over-long resolved selector kept in its parent",
         {longClass + QStringLiteral(" { x: y; & & & { z: w; & { v: u } } t: s }"),
          {QStringLiteral("rule \"%1\"").arg(longClass), R"~(  decl "x" "y")~",
           R"~(  kept "& & & { z: w; & { v: u } }")~", R"~(  decl "t" "s")~"}}},
    });
}

// A nested rule that can't be written back in nested form shows as a kept line under its parent,
// not as a rule line, so the rows also pin down where the parser stops resolving selectors.
void tst_CSSParser::nesting()
{
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    QCOMPARE(parseAndDump(input), expected);
}

// Braces, semicolons, quotes and comment marks that are text because they stand in a string, a
// comment, an escape or a url(). Many rows put another rule or declaration behind the tricky part;
// if an inner brace were taken for a real one, that later line would be lost or land under the
// wrong rule.
void tst_CSSParser::structureInsideStringsAndComments_data()
{
    // An unquoted url() ends at its first ")" that is not escaped: in "URL( a'b{c;d\)e )" the
    // quote, the brace, the semicolon and the escaped ")" are all text. In my-url( a comment stays
    // a comment, since only the name url itself gets this treatment. A string ends at a bare line
    // break. In a selector its quote is then closed, so that the "]" behind it still closes the
    // attribute; in a value the text stays "\"open" as written.
    addRows({
        {"brace in a string value",
         {".a { content: \"{\" } .b { x: y }",
          {R"~(rule ".a")~", R"~(  decl "content" "\"{\"")~", R"~(rule ".b")~", R"~(  decl "x" "y")~"}}},
        {"closing brace in a string value",
         {".a { content: '}'; y: z } .b {}",
          {R"~(rule ".a")~", R"~(  decl "content" "'}'")~", R"~(  decl "y" "z")~", R"~(rule ".b")~"}}},
        {"semicolon in an attribute selector",
         {"[data-x=\"a;b\"] { x: y }", {R"~(rule "[data-x=\"a;b\"]")~", R"~(  decl "x" "y")~"}}},
        {"brace in an attribute selector",
         {"[data-x=\"{\"] { x: y }", {R"~(rule "[data-x=\"{\"]")~", R"~(  decl "x" "y")~"}}},
        {"spaces inside a string in a selector are kept",
         {"[title=\"a   b\"]  p {}", {R"~(rule "[title=\"a   b\"] p")~"}}},
        {"escaped brace in a selector", {".a\\{b { x: y }", {R"~(rule ".a\\{b")~", R"~(  decl "x" "y")~"}}},
        {"braces in a comment in a body",
         {".a { /* } */ x: y } .b {}", {R"~(rule ".a")~", R"~(  decl "x" "y" lead ["/* } */"])~", R"~(rule ".b")~"}}},
        {"brace in a comment in a selector",
         {".a /* { */ { x: y }", {R"~(rule ".a" lead ["/* { */"])~", R"~(  decl "x" "y")~"}}},
        {"braces in a string of a raw block",
         {"@font-face { src: url(\"a}.woff\") } .b {}",
          {R"~(raw "@font-face { src: url(\"a}.woff\") }")~", R"~(rule ".b")~"}}},
        {"braces in a comment of a raw block",
         {"@supports (x) { /* } */ .a {} } .b {}", {R"~(raw "@supports (x) { /* } */ .a {} }")~", R"~(rule ".b")~"}}},
        {"semicolon in a string of an import",
         {"@import \"a;b.css\"; .b {}", {R"~(raw "@import \"a;b.css\";")~", R"~(rule ".b")~"}}},
        {"comment inside an at-rule prelude stays in its text",
         {"@import url(a.css) /* c */ print;", {R"~(raw "@import url(a.css) /* c */ print;")~"}}},
        {"comment before an at-rule leads it", {"/* c */ @import x;", {R"~(raw "@import x;" lead ["/* c */"])~"}}},
        {"brace in a string of a nested rule",
         {".a { .b { content: \"}\" } x: y }",
          {R"~(rule ".a")~", R"~(rule ".a .b" parent ".a")~", R"~(  decl "content" "\"}\"")~",
           R"~(rule ".a" parent ".a")~", R"~(  decl "x" "y")~"}}},
        // An unquoted url() is one token up to its ")".
        {"comment start inside an unquoted url",
         {".a { background: url(http://x.org/*.png); color: red } .b { x: y }",
          {R"~(rule ".a")~", R"~(  decl "background" "url(http://x.org/*.png)")~", R"~(  decl "color" "red")~",
           R"~(rule ".b")~", R"~(  decl "x" "y")~"}}},
        {"quotes, braces and semicolons inside an unquoted url",
         {".a { b: URL( a'b{c;d\\)e ); f: g }",
          {R"~(rule ".a")~", R"~(  decl "b" "URL( a'b{c;d\\)e )")~", R"~(  decl "f" "g")~"}}},
        {"unquoted url in an import",
         {"@import url(http://x.org/*.css) print; .b {}",
          {R"~(raw "@import url(http://x.org/*.css) print;")~", R"~(rule ".b")~"}}},
        {"url in a selector", {"a[x=url(/*)] { y: z }", {R"~(rule "a[x=url(/*)]")~", R"~(  decl "y" "z")~"}}},
        {"quoted url is a function with a string",
         {".a { b: url( \"x;y\" ); c: d }",
          {R"~(rule ".a")~", R"~(  decl "b" "url( \"x;y\" )")~", R"~(  decl "c" "d")~"}}},
        {"comment inside other parentheses stays a comment",
         {".a { b: my-url(/* ) */ x); c: d }",
          {R"~(rule ".a")~", R"~(  decl "b" "my-url(/* ) */ x)")~", R"~(  decl "c" "d")~"}}},
        {"semicolon inside parentheses of an at-rule",
         {"@import url(data:text/css;base64,eA==) print; .b {}",
          {R"~(raw "@import url(data:text/css;base64,eA==) print;")~", R"~(rule ".b")~"}}},
        {"braces inside parentheses of a value are text",
         {".a { background: url(data:image/svg+xml,<style>.x{fill:red;}</style>); color: red }",
          {R"~(rule ".a")~", R"~(  decl "background" "url(data:image/svg+xml,<style>.x{fill:red;}</style>)")~",
           R"~(  decl "color" "red")~"}}},
        {"string cut by a line break in a selector is closed",
         {"[title=\"a\n] { x: y }", {R"~(rule "[title=\"a\" ]")~", R"~(  decl "x" "y")~"}}},
        {"backslash before a line break in a selector escapes nothing",
         {"a\\\nb { x: y }", {R"~(rule "a\\\nb")~", R"~(  decl "x" "y")~"}}},
        {"string ends at a line break",
         {".a { content: \"open\n; x: y } .b {}",
          {R"~(rule ".a")~", R"~(  decl "content" "\"open")~", R"~(  decl "x" "y")~", R"~(rule ".b")~"}}},
    });
}

// The dump puts a backslash before quotes and backslashes and writes line breaks as \n. A value
// that consists of a quoted brace is therefore expected as "\"{\"", and each entry stays on one
// line.
void tst_CSSParser::structureInsideStringsAndComments()
{
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    QCOMPARE(parseAndDump(input), expected);
}

// Text that stops in the middle, as it does while someone types. The end of the text closes
// whatever is open: rules and @media blocks keep what was read in them so far, while a raw block
// or a comment takes all the rest as its text.
void tst_CSSParser::endOfTextClosesWhatIsOpen_data()
{
    // Blanks at the end don't belong to kept text, so the font-face row loses its last empty
    // lines. An open url( takes even the "}", which leaves ".a { b: url(x; c: d }" with one
    // declaration. An open @media block that holds a rule gives rules under its condition, but
    // with no rule in it the block is a single raw text.
    addRows({
        {"unclosed rule is kept", {".a { color: red", {R"~(rule ".a")~", R"~(  decl "color" "red")~"}}},
        {"rule opened by typing is kept with the rest",
         {".a { x: y }\n.b {\n.c { z: w }",
          {R"~(rule ".a")~", R"~(  decl "x" "y")~", R"~(rule ".b")~", R"~(rule ".b .c" parent ".b")~",
           R"~(  decl "z" "w")~"}}},
        {"unclosed media block",
         {"@media print { .a { x: y } .b { z: w",
          {R"~(rule ".a" media "print")~", R"~(  decl "x" "y")~", R"~(rule ".b" media "print")~",
           R"~(  decl "z" "w")~"}}},
        {"unclosed raw block keeps its text",
         {"@font-face { font-family: X;\n  \n", {R"~(raw "@font-face { font-family: X;")~"}}},
        {"unfinished at-rule statement",
         {".a{}\n@import url(x.css)  ", {R"~(rule ".a")~", R"~(raw "@import url(x.css)")~"}}},
        {"unclosed comment is a trailer comment", {".a{}\n/* open", {R"~(rule ".a")~", R"~(trailer "/* open")~"}}},
        {"unclosed nested rule takes the rest",
         {".a { .b { x: y", {R"~(rule ".a")~", R"~(rule ".a .b" parent ".a")~", R"~(  decl "x" "y")~"}}},
        {"unclosed url runs to the end",
         {".a { b: url(x; c: d }", {R"~(rule ".a")~", R"~(  decl "b" "url(x; c: d }")~"}}},
        {"selector without a block is kept as written", {".a{}\n.b", {R"~(rule ".a")~", R"~(raw ".b")~"}}},
        {"statement inside media cut off",
         {"@media print { .a{} foo", {R"~(rule ".a" media "print")~", R"~(raw "foo" media "print")~"}}},
        {"media block without a rule cut off", {"@media print {\n", {R"~(raw "@media print {")~"}}},
        // A "{" typed above other rules opens a block without a selector
        // that holds all of them: its text is kept, so none of it is lost.
        {"block left open without a selector keeps its text",
         {".a { x: y }\n{\n.b { z: w }\n.c {}\n",
          {R"~(rule ".a")~", R"~(  decl "x" "y")~", R"~(raw "{\n.b { z: w }\n.c {}")~"}}},
    });
}

// The dump shows text as it was read, without a brace for what the end of the text closed: "@media
// print {" comes back with no "}".
void tst_CSSParser::endOfTextClosesWhatIsOpen()
{
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    QCOMPARE(parseAndDump(input), expected);
}

// Ids must differ between rulesets and properties as well as between parses, even for equal text.
// Otherwise an item of an earlier parse could be taken for one of a later parse.
void tst_CSSParser::freshIdsOnEveryParse()
{
    // Two rulesets with two and one declarations make five ids for each parse. "x: y" occurs in
    // both rules, so an id made from a declaration's text would collide within a single parse.
    const QString text = QStringLiteral(".a { x: y; z: w } .a:hover { x: y }");
    const CSSParseResult first = CSSParser::parseFull(text);
    // Reading the same text again shows up ids that start from a fixed number on each parse, which
    // would be unique within one result and equal across the two.
    const CSSParseResult second = CSSParser::parseFull(text);
    // One set takes in both kinds of id from both parses. A repeated id is stored once and leaves
    // the set too small.
    QSet<ItemId> ids;
    // Looping over pointers avoids a copy of each result.
    for (const CSSParseResult *result : {&first, &second}) {
        for (const CSSRulesetPtr &ruleset : result->rulesets) {
            ids.insert(ruleset->id());
            for (const CSSProperty &property : ruleset->properties())
                ids.insert(property.id);
        }
    }
    // Two parses times (2 rulesets + 3 properties) is 10.
    QCOMPARE(ids.size(), 10);
    // A default-built ItemId must not be given to a real item, which would then be equal to an id
    // that was never set.
    QVERIFY(!ids.contains(ItemId()));
}

// Checks that sharing equal short texts doesn't mix them up. 3000 names and 3000 values make 6000
// different texts, and the second rule asks for each of them again.
void tst_CSSParser::manyDifferentShortTextsKeepTheirOwnText()
{
    // More different short names and values than a small stylesheet's table
    // of shared texts holds at first, each used twice, so that texts are
    // found again after the table has grown.
    constexpr int Count = 3000;
    QString text;
    // Round 0 brings in all the texts and round 1 repeats them in the same order, so the second
    // rule depends on finding entries made before the table grew.
    for (int round = 0; round < 2; ++round) {
        text += QStringLiteral(".r%1 {").arg(round);
        // Rule .r0 begins "p0: v0; p1: v1;" and goes on to p2999. The number in each text is also
        // its position, which the checks below rely on.
        for (int i = 0; i < Count; ++i)
            text += QStringLiteral(" p%1: v%1;").arg(i);
        text += u'}';
    }
    const CSSParseResult result = CSSParser::parseFull(text);
    // Checked before the loop, because with a rule lost the loop would simply run less often and
    // pass.
    QCOMPARE(result.rulesets.size(), 2);
    for (const CSSRulesetPtr &ruleset : result.rulesets) {
        // QCOMPARE leaves the test when it fails, so the indexes up to Count - 1 below stay in
        // range.
        QCOMPARE(ruleset->properties().size(), Count);
        for (int i = 0; i < Count; ++i) {
            const CSSProperty property = ruleset->propertyAt(i);
            // Name and value are compared with the index separately. A lookup that returned a
            // neighbouring text would keep the counts right and be noticed here.
            QCOMPARE(property.name, QStringLiteral("p%1").arg(i));
            QCOMPARE(property.value, QStringLiteral("v%1").arg(i));
        }
    }
}

// Most parts build a text that would grow out of hand if it were followed to the end, then check
// two things: that reading stops at a limit, and that what lies beyond is still there as kept
// text. Where an expectation uses a CSSNesting constant it moves along when the constant changes.
// The literal 8192, the bounds on ruleset counts and the limit in megabytes have to be looked at
// by hand.
void tst_CSSParser::deepNestingStaysBounded()
{
    // Hostile input: thousands of nested blocks neither overflow the stack
    // nor build selectors without bound. Every level keeps its full
    // selector (a rule with only its own selector would match more
    // elements) as deep as the writer nests; the level past that stays in
    // its parent's body as written, with everything nested in it.
    const int depth = 20000;
    // This piece has no brace, so the first ".b { " completes it and the outermost rule is ".a
    // .b", not ".a".
    QString text = QStringLiteral(".a ");
    // Opens 20000 blocks and closes none, so the end of the text has to close all of them, too.
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral(".b { ");
    text += QStringLiteral("x: y");
    const CSSParseResult deep = CSSParser::parseFull(text);
    // The outermost rule is not nested, so MaxNestingDepth further rules fit below it.
    QCOMPARE(deep.rulesets.size(), CSSNesting::MaxNestingDepth + 1);
    QCOMPARE(deep.rulesets.first()->selector(), QStringLiteral(".a .b"));
    // Starts at 1 because each rule is compared with the one before it, and the outermost has no
    // parent. Rule 0 has 5 characters and each level adds the 3 of " .b", so rule 2 is ".a .b .b
    // .b" with 11.
    for (qsizetype i = 1; i < deep.rulesets.size(); ++i) {
        const CSSRuleset &ruleset = *deep.rulesets[i];
        QVERIFY(ruleset.selector().size() <= CSSNesting::MaxResolvedSelectorLength);
        // The parent is optional. Wrapping the expected text in an optional gives QCOMPARE two
        // values of one type, and a rule with no parent then fails as a mismatch.
        QCOMPARE(ruleset.nestedParent(), std::optional<QString>(deep.rulesets[i - 1]->selector()));
        QCOMPARE(ruleset.selector(), deep.rulesets[i - 1]->selector() + QStringLiteral(" .b"));
    }
    // All that was not read as rules sits in the innermost rule as a single property.
    const QList<CSSProperty> &rest = deep.rulesets.last()->properties();
    QCOMPARE(rest.size(), 1);
    QVERIFY(rest.first().isKeptText());
    // The kept value runs from the first level that was not read to the end of the text, 20000 -
    // MaxNestingDepth - 1 blocks in all. Its start and end are checked, as a cut at either side
    // would lose the user's text.
    QVERIFY(rest.first().value.startsWith(QStringLiteral(".b { .b {")));
    QVERIFY(rest.first().value.endsWith(QStringLiteral("x: y")));

    // A rule of its parent's own selector is written beside the rules
    // nested in it, not around them: a chain of them is read whole, however
    // deep, and the rule under it counts from the outermost.
    const CSSParseResult own =
        CSSParser::parseFull(u".a { "_s + QString(u"& { "_s).repeated(300) + u".b { .c { x: y } }"_s);
    // The 303 rulesets are .a, the 300 "&" rules, .b and .c.
    QCOMPARE(own.rulesets.size(), 303);
    // "&" stands for .a at each step, so the 300 levels leave the selector as it was and only .b
    // and .c add to it.
    QCOMPARE(own.rulesets.last()->selector(), u".a .b .c"_s);
    // Had the chain used up the allowed depth, the text inside .b or .c would have been kept as
    // written instead of being read as x: y.
    QVERIFY(!own.rulesets.last()->properties().first().isKeptText());

    // Braces alone open blocks without a selector: the outermost is kept as
    // written, and what is inside it is only counted, never read as rules.
    const QString braces(200000, u'{');
    // A reader that went one call deeper, or made one ruleset, for each brace would do so 200000
    // times here.
    const CSSParseResult block = CSSParser::parseFull(braces);
    QCOMPARE(block.rulesets.size(), 1);
    // The raw text is compared in full, so no brace may be dropped although none of the blocks is
    // closed.
    QCOMPARE(block.rulesets.first()->rawBlock(), std::optional<QString>(braces));

    // "& &" doubles the resolved selector at every level: the first level
    // past the length limit stays in its parent's body as written, with
    // everything nested in it.
    QString doubling = QStringLiteral(".a { ");
    // With n characters in the parent, "& &" resolves to 2n + 1: .a has 2, the next levels 5, 11
    // and 23, the eleventh 6143. The twelfth would have 12287, above 8192, and the fortieth more
    // than three trillion.
    for (int i = 0; i < 40; ++i)
        doubling += QStringLiteral("& & { ");
    const CSSParseResult doubled = CSSParser::parseFull(doubling);
    // Reading all of it would give 41 rulesets, .a and its 40 levels. The bound is loose, since by
    // length alone reading stops far sooner.
    QVERIFY(doubled.rulesets.size() < 41);
    for (const CSSRulesetPtr &ruleset : doubled.rulesets)
        QVERIFY(ruleset->selector().size() <= 8192);
    // The last rule that was read holds nothing but the first level that did not fit.
    const QList<CSSProperty> &kept = doubled.rulesets.last()->properties();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().isKeptText());
    // The built text ends in a blank, which kept text leaves out, so it is trimmed before the two
    // ends are compared. A match down to the last brace shows that no inner level was cut off.
    QVERIFY(doubling.trimmed().endsWith(kept.first().value));
    QVERIFY(kept.first().value.startsWith(QStringLiteral("& & {")));

    // Blocks of at-rules nested in a rule add to what encloses each rule
    // inside them: a list of blocks for @supports, a condition for @media,
    // and a list of queries that multiplies for a nested @media list. They
    // are followed as far as a selector is; the level past that stays in its
    // parent's body as written, and the saved text stays within a few
    // megabytes (it grew with the cube of the depth, or doubled per level).
    const auto nestedBlocks = [](const QString &prelude, int levels) {
        // Puts the given number of blocks one inside the other within .top, each with a
        // declaration of its own, so that each level that is read yields a rule with content.
        QString nested = QStringLiteral(".top { color: red;\n");
        // The level number goes into the header, so no two headers are alike and none can be
        // merged as a repetition.
        for (int i = 0; i < levels; ++i)
            nested += prelude.arg(i) + QStringLiteral(" { a: b;\n");
        // One brace for each block and one for .top, 601 for 600 levels. The text is balanced, so
        // whatever is kept as written is due to a limit and not to the end of the text.
        return nested + QString(levels + 1, u'}');
    };
    // The three headers grow in different ways. @supports adds one entry to the enclosing
    // at-rules, a single @media condition lengthens one query, and the header with print has two
    // queries, so joining it could double the list at each level.
    for (const QString &prelude : {QStringLiteral("@supports (x: %1)"), QStringLiteral("@media (min-width: %1px)"),
                                   QStringLiteral("@media (min-width: %1px), print")}) {
        const QString text = nestedBlocks(prelude, 600);
        const CSSParseResult nested = CSSParser::parseFull(text);
        // Reading everything would give 601 rulesets. The lower bound catches a limit that strikes
        // too early, and the upper one a limit that doesn't strike. The message names the header,
        // as all three share one test.
        QVERIFY2(nested.rulesets.size() > 30, qPrintable(prelude));
        QVERIFY2(nested.rulesets.size() < 600, qPrintable(prelude));
        // Both measures are checked on each rule, because which of them grows depends on the
        // header in use.
        for (const CSSRulesetPtr &ruleset : nested.rulesets) {
            QVERIFY(ruleset->enclosingAtRules().size() <= CSSNesting::MaxNestingDepth);
            // Rules under @supports have no media query here; value_or counts that as length 0.
            QVERIFY(ruleset->mediaQuery().value_or(QString()).size() <= CSSNesting::MaxResolvedSelectorLength);
        }
        // The innermost rule also has its own "a: b", which comes first, so the kept block is
        // looked up as the last property.
        const QList<CSSProperty> &rest = nested.rulesets.last()->properties();
        QVERIFY(rest.last().isKeptText());
        QVERIFY(rest.last().value.startsWith(QStringLiteral("@")));
        // The size is measured on what the writer produces, because headers and selectors repeated
        // for each rule would add up there and not in the parse result.
        const QString saved = CSSFile::load(QUrl::fromLocalFile(u"/t/a.css"_s), text)->generateCSS();
        QVERIFY2(saved.size() < 4 * 1024 * 1024, qPrintable(prelude));
        // Saving, loading and saving again must give the same text. Otherwise the point where
        // rules turn into kept text could shift each time a file is saved.
        QCOMPARE(CSSFile::load(QUrl::fromLocalFile(u"/t/a.css"_s), saved)->generateCSS(), saved);
    }

    // Rules deep inside an at-rule block within a rule count the block as a
    // level, however the writer spells its header: past the depth the writer
    // nests, they stay as written. Read as rules, each would be written flat
    // with the whole selector it resolves to, a save writing many times the
    // text read.
    const auto withoutSpaces = [](QString text) {
        // Blanks are left out of the comparison so that line breaks and indentation added by the
        // writer don't count as growth. The text is taken by value because remove changes it in
        // place.
        text.remove(QRegularExpression(u"\\s"_s));
        return text;
    };
    // The spellings cover capitals, a parenthesis right after the name, and "@mediaa", which only
    // begins like a known at-rule. None of them may escape being counted as a level.
    for (const QString &prelude : {u"@media print"_s, u"@MEDIA print"_s, u"@media(min-width:1px)"_s, u"@mediaa"_s,
                                   u"@supports (x: y)"_s, u"@layer x"_s}) {
        // Twenty rules and the block are open before a further MaxNestingDepth rules begin, so the
        // inner run can't fit within the limit. A single "}" follows b:c, and the end of the text
        // closes the rest.
        const QString text = QString(u"a{"_s).repeated(20) + prelude + u"{"_s
            + QString(u"a{"_s).repeated(CSSNesting::MaxNestingDepth) + u"b:c}"_s;
        const QString saved = CSSFile::load(QUrl::fromLocalFile(u"/t/a.css"_s), text)->generateCSS();
        // Twice the input leaves room for the closing braces that the input leaves to the end of
        // the text. Inner rules written flat would repeat a long selector each and go well past
        // it.
        QVERIFY2(withoutSpaces(saved).size() < 2 * withoutSpaces(text).size(), qPrintable(prelude));
        QCOMPARE(CSSFile::load(QUrl::fromLocalFile(u"/t/a.css"_s), saved)->generateCSS(), saved);
    }
}

void tst_CSSParser::readingInSectionsReadsAsTheWhole_data()
{
    // Each "¦" starts a section; it is taken out of the text. Where a section
    // starts at no statement end, its reading and the one before meet at a
    // later one, or the one before reads on through it.
    QTest::addColumn<QString>("marked");
    // The simple case: each section starts where a statement has ended, so the readings only have
    // to be put one behind the other.
    QTest::newRow("at statement ends") << u".a { x: y }\n¦.b { z: w }\n¦@media print { .c { v: u } }\n¦.d {}"_s;
    QTest::newRow("after at-rule statements") << u"@import url(a.css);\n¦@import url(b.css);\n¦.a {}\n"_s;
    // The second section begins with " z: w }", which by itself reads as a stray statement and a
    // stray brace. Neither may be used, since the first reading goes on to the end of .a.
    QTest::newRow("in a rule's body") << u".a { x: y;¦ z: w }\n.b { v: u }\n.c {}"_s;
    // Read by itself, the second section holds a rule .w. In the whole text that is part of a
    // comment, because the comment was opened before the mark.
    QTest::newRow("in a comment holding rules") << u"/* .x { y: z }¦ .w { v: u } */\n.a { b: c }\n.d { e: f }"_s;
    // From the mark on, ".b { c: d }" looks like a rule and the quote behind it like the start of
    // a string, the reverse of what the whole text says.
    QTest::newRow("in a string holding braces") << u".a { content: \"}}¦ .b { c: d }\" }\n.e { f: g }\n.h {}"_s;
    QTest::newRow("in a url") << u".a { b: url(x}}¦y) }\n.c {}\n.d {}"_s;
    // Read from the mark, .b would stand at the top level without the print condition, and the "}"
    // of the @media block would be a stray one.
    QTest::newRow("in an @media block") << u"@media print {\n  .a { x: y }\n¦  .b { z: w }\n}\n.c { v: u }\n.d {}"_s;
    // Without the header before it, "to { x: z }" looks like an ordinary rule, but in the whole it
    // is part of one raw block.
    QTest::newRow("in a block kept as written")
        << u"@keyframes k {\n  from { x: y }\n¦  to { x: z }\n}\n.a { b: c }\n.e {}"_s;
    // A section that begins with a "}" closing nothing stops there: it was
    // most likely cut inside a block, and the reading before reads on.
    QTest::newRow("in a run of closers") << u"{{{{ a {\n}\n}\n¦}\n}\n¦}\n.a { x: y }\n.b {}"_s;
    // In the whole text this "}" is a raw statement of its own, so the section that stops at it
    // must not make it disappear or appear twice.
    QTest::newRow("at a closer that closes nothing") << u".a { x: y }\n¦}\n.b { z: w }\n¦.c {}\n}\n.d {}"_s;
    // Seen from the mark, .c is a rule of the top level; in the whole text it is ".a .c" with .a
    // as its parent.
    QTest::newRow("between nested rules") << u".a {\n  .b { x: y }\n¦  .c { z: w }\n}\n.d { v: u }\n.e {}"_s;
    // The end of the text is what closes .b, so both later sections lie inside it and contribute
    // nothing of their own.
    QTest::newRow("in a rule left open: the first reading goes through")
        << u".a { x: y }\n.b {\n¦ .c { d: e }\n¦ .f { g: h }\n"_s;
    // On its own, the second section starts with a comment and a blank line, which would make a
    // header. Since .a comes before it in the whole text, the comment leads .b instead.
    QTest::newRow("a comment set apart after the first rule") << u".a {}¦\n/* c */\n\n.b {}"_s;
    // The first section holds just a comment, which by itself would count as a trailer. It can be
    // known as a header only once the rule in the next section is seen.
    QTest::newRow("header, leading and trailer comments") << u"/* head */\n\n¦/* lead */\n.a { x: y }\n¦/* tail */\n"_s;
    // The mark parts the comment from the line break that decides about it: one break means that
    // it leads .a and is no header.
    QTest::newRow("before the first rule, with no blank line") << u"/* lead */¦\n.a { x: y }\n.b {}"_s;
    // "é" is one QChar but two bytes in UTF-8, and "→" is one QChar and three bytes. Positions in
    // the text and in its UTF-8 form therefore drift apart from section to section.
    QTest::newRow("a few characters outside ASCII")
        << u".a { content: \"é→\" }\n¦.b { x: \"ü\" }\n¦.c { y: z /* ☃ */ }"_s;
    QTest::newRow("many characters outside ASCII, a reading going on past its section")
        << u".ä { ö: üü }\n.b { c: \"}}\n¦ö\" ; é: è }\n.ë { ï: î }\n.f { ò: ó }"_s;
    // The mark falls within a surrogate pair, and with it taken out the two halves stand together
    // again. Converted to UTF-8 section by section, each half alone would become a replacement
    // character.
    QTest::newRow("between the halves of a character") << u".a { content: \"\xD83D¦\xDE00\" }\n.b {}"_s;
    // Makes the last start equal to the length of the text, so the last section is empty.
    QTest::newRow("at the end") << u".a { x: y }¦"_s;
}

// The rows hold no expected result, because a reading of the whole text supplies it. Splitting a
// text is a matter of speed and must not be visible in rules, saved text, places or statement
// ends.
void tst_CSSParser::readingInSectionsReadsAsTheWhole()
{
    QFETCH(QString, marked);
    QString text;
    // The first section starts at 0 without a mark. The others are added in rising order, as the
    // marks are met from left to right.
    std::vector<qsizetype> starts{0};
    // as_const keeps the loop from detaching the implicitly shared string.
    for (const QChar ch : std::as_const(marked)) {
        // A start is the length of the text copied so far, so marks already passed don't shift it.
        // The first row gives the starts 0, 12, 24 and 53.
        if (ch == u'¦')
            starts.push_back(text.size());
        else
            text += ch;
    }
    const std::shared_ptr<CSSFile> whole = CSSFile::load(QUrl(), text);
    // The starts are handed over explicitly, so even a text of a few characters is split exactly
    // at the marks.
    const std::shared_ptr<CSSFile> sections = velorin::test::loadInSections(text, starts);
    QCOMPARE(velorin::test::dump(*sections), velorin::test::dump(*whole));
    // The saved text is compared as well, since it is what ends up in the user's file.
    QCOMPARE(sections->generateCSS(), whole->generateCSS());

    // Read with the places of its rulesets, as the code tab reads its text:
    // the same places and statement ends as one reading of the whole.
    const std::vector<qsizetype> one{0};
    // The reference goes through the same function with a single section, so a difference can come
    // from the splitting alone.
    const CSSParser::ParseWithSources placesInOne = CSSParser::parseFullWithSourcesInSections(text, one);
    const CSSParser::ParseWithSources placesInSections = CSSParser::parseFullWithSourcesInSections(text, starts);
    QCOMPARE(velorin::test::dump(placesInSections.result), velorin::test::dump(placesInOne.result));
    // Offsets have to count from the start of the whole text. A section that reported them from
    // its own start would still give an equal dump and be caught here.
    QCOMPARE(placesOf(placesInSections), placesOf(placesInOne));
}

// The row tests choose their own section starts; here the parser picks them itself, and the result
// must still equal a reading in one piece.
void tst_CSSParser::longTextReadsAsTheWhole()
{
    // Long enough to be read in sections wherever there is more than one
    // thread, with rules in @media blocks, nested rules, kept blocks,
    // comments and characters outside ASCII throughout.
    QString text = u"/* head */\n\n"_s;
    // The loop is bounded by the length of the text and not by a number of rules: it stops at 600
    // * 1024 = 614400 characters.
    for (int i = 0; text.size() < 600 * 1024; ++i) {
        text += u".r%1 { color: red; /* ☃ */ margin: 0 %1px }\n"_s.arg(i);
        // The "}}" inside the string would mislead a section that starts just before it. Round 0
        // meets both this condition and the one below, so each kind of statement occurs from the
        // beginning.
        if (i % 7 == 0)
            text += u"@media (min-width: %1px) {\n  .m%1 { x: y }\n  .n { z: \"é}}\" }\n}\n"_s.arg(i);
        if (i % 11 == 0)
            text += u".p%1 {\n  & > .c { a: b }\n  .d { e: f }\n}\n@keyframes k%1 { to { x: y } }\n"_s.arg(i);
    }
    // A single start at 0 keeps the reference reading in one piece, however many threads there
    // are.
    const std::vector<qsizetype> one{0};
    const CSSParser::ParseWithSources whole = CSSParser::parseFullWithSourcesInSections(text, one);
    const CSSParseResult read = CSSParser::parseFull(text);
    QCOMPARE(velorin::test::dump(read), velorin::test::dump(whole.result));
    // Compared with Qt's conversion of the entire text. Bytes repeated or lost at the seam of two
    // sections need not change any rule, so the dump alone could miss them.
    QCOMPARE(read.utf8, text.toUtf8());
    // And with the places of its rulesets.
    const CSSParser::ParseWithSources placed = CSSParser::parseFullWithSources(text);
    QCOMPARE(velorin::test::dump(placed.result), velorin::test::dump(whole.result));
    // Places are checked on the long text too, where an error in adding up section lengths would
    // move the offsets of all later rulesets.
    QCOMPARE(placesOf(placed), placesOf(whole));
    QCOMPARE(placed.result.utf8, text.toUtf8());
}

void tst_CSSParser::plainBodiesReadAsTokenByToken_data()
{
    // A body of declarations alone is read in one pass over its text; any
    // other is left to the tokens. Both must give the same rules, the same
    // text written and blocks that know as much about what they hold.
    QTest::addColumn<QString>("text");
    QTest::newRow("declarations") << u".a { color: red; margin: 0 auto !important }\n.b{x:y}"_s;
    // Empty statements give no property, so both readings must pass over the same semicolons and
    // still find color.
    QTest::newRow("empty declarations") << u".a { ; ;; color: red;; }\n.b {}\n.c { }"_s;
    // By the rules in ruleBodies_data, "@apply px-4", "x" and "y:" are kept as text, "--e:" is a
    // declaration with an empty value, and "z:w" is an ordinary one.
    QTest::newRow("no colon, no value") << u".a { @apply px-4; x; --e: ; y: ; z:w }"_s;
    QTest::newRow("strings holding structure") << u".a { content: \"};{\"; x: 'a;b' \"c\" }"_s;
    QTest::newRow("escapes in strings") << u".a { content: \"\\f101\"; x: y }\n.b { q: '\\''; r: s }"_s;
    // A backslash before a line break continues the string, and CR LF counts as one break there.
    // Skipping just the CR would let the LF end the string and change all that follows.
    QTest::newRow("escaped line breaks in strings") << u".a { c: \"a\\\r\nb\"; d: 'a\\\nb'; e: f }"_s;
    // With no backslash before it, the line break ends the string, so the ";" on the next line is
    // a real one and x: y is a declaration.
    QTest::newRow("a string cut off by a line break") << u".a { content: \"ab\n; x: y }\n.b { z: w }"_s;
    QTest::newRow("a string to the end") << u".a { x: y; content: \"ab"_s;
    // The text ends right at the backslash. A reader that steps over two characters at an escape
    // would pass the end of the text.
    QTest::newRow("a backslash ending the text in a string") << u".a { x: \"a\\"_s;
    QTest::newRow("urls") << u".a { background: url(data:a;b{c}); x: URL(\"q;\") }"_s;
    // The url( is not closed in .a, so the "}" belongs to it and the rule runs to the end of the
    // text.
    QTest::newRow("a url left open") << u".a { background: url(a.png; x: y }"_s;
    QTest::newRow("url( before a string") << u".a { x: url( \"a)\" ); y: z }"_s;
    QTest::newRow("parentheses") << u".a { x: rgba(0, 0, 0, calc(1 / 2)); y: (a) b }"_s;
    QTest::newRow("a semicolon in parentheses") << u".a { x: f(a; b); y: z }"_s;
    // This ")" closes nothing. A count of open parentheses that went below zero here would no
    // longer see the next ";" as the end of the statement.
    QTest::newRow("a parenthesis closing none") << u".a { x: a) b; y: z }"_s;
    // The "}" ends the body even though a "(" is still open, so .b has to be found as a rule of
    // its own.
    QTest::newRow("parentheses open at the brace") << u".a { x: f(a }\n.b { y: z }"_s;
    QTest::newRow("comments") << u".a { x: y; /* c */ z: w }\n.b { x: y; /* t */\n z: w /* e */}"_s;
    QTest::newRow("comments before declarations") << u".a { /* a */ /* b */\n x: y; /* t */ /* u */ z: w; }"_s;
    // The ";" and "}" in the first comment are text, and the second comment stands between a name
    // and its colon, where the statement's split has to look past it.
    QTest::newRow("a comment in a value") << u".a { x: y /* ;} */ z; w: v }\n.b { x /* c */ : y }"_s;
    QTest::newRow("comments after the last declaration")
        << u".a { x: y; /* f */ }\n.b { x: y /* g */ }\n.c { /* only */ }\n.d { x: y;\n/* e */\n}"_s;
    QTest::newRow("a comment after an empty declaration") << u".a { x: y; ; /* c */ z: w; /* d */ ; }"_s;
    QTest::newRow("a comment left open") << u".a { x: y; /* open"_s;
    // U+00A0 is no whitespace in CSS, yet the parser trims it, so it must not count as the start
    // of a statement beside these comments.
    QTest::newRow("comments among blanks") << u".a { \u00a0/* c */\f x: y;\u00a0/* d */ \v}"_s;
    QTest::newRow("slashes that open no comment") << u".a { /x: y; / /* c */ z: w; q: r/ }"_s;
    QTest::newRow("a comment over lines after a semicolon") << u".a { x: y; /* a\nb */ z: w;\t/* c */\r\n}"_s;
    QTest::newRow("slashes") << u".a { grid-area: 1 / 2; font: 12px/1.5 a; b: c/ }"_s;
    QTest::newRow("an escape outside strings") << u".a { x: a\\;b; y: z }\n.b { x: \\66 }"_s;
    QTest::newRow("a nested rule") << u".a { x: y; .b { z: w } v: u }"_s;
    QTest::newRow("outside ASCII") << u".a { content: é; x: \"☃\"; y: 😀 }\n.é { z: w }"_s;
    QTest::newRow("blank characters") << u".a {\f\v x: y;\u00a0; \u00a0z: w\u2028}"_s;
    // The NUL is part of the text, because a _s literal carries its length with it. Passed on as a
    // plain character pointer, the text would end there.
    QTest::newRow("control characters") << u".a { \u0001x: y\u0000; z: \u0007 }"_s;
    QTest::newRow("CR LF") << u".a {\r\n  x: y;\r\n  z: w\r\n}\r\n"_s;
    QTest::newRow("in @media") << u"@media print { .a { x: y } .b { z: \"w;\" } }\n.c { v: u }"_s;
    QTest::newRow("no closing brace") << u".a { x: y; z: w"_s;
    // Puts 40 blanks before a value and uses a name of 300 characters. Giving both strings to one
    // arg call fills %1 and %2 in a single step.
    QTest::newRow("beyond a place") << u".a { x:%1y; %2: z }"_s.arg(QString(40, u' '), QString(300, u'n'));
    QTest::newRow("comments around the rule") << u"/* h */\n\n/* a */ .a { x: y } /* t */"_s;
    QTest::newRow("escaped selector") << u".md\\:flex { display: flex }"_s;
    // After a rule read in one pass, a rule whose selector holds no
    // structure is read up to its brace at once.
    QTest::newRow("rules after rules") << u".a{x:y}\n.b .c > d{z:w}\n\n#e, f{v:u}\r\n  g\t{}"_s;
    // One rule is followed by nearly everything that can come next, among them a string, a
    // comment, a stray brace, a lone semicolon and a parenthesis. Reading a selector up to its
    // brace at once must not swallow any of these.
    QTest::newRow("what follows a rule")
        << u".a{x:y} @import \"b\"; .c{z:w} /* c */ .d{v:u} } .e{t:s} ;.f{r:q} (g){p:o} \"h\"{n:m} é{l:k}\f.i{j:h}"_s;
    QTest::newRow("selectors with structure after a rule")
        << u".a{x:y}\n.md\\:flex{d:f}\n:not(.b){c:d}\n[t=\"a b\"]{e:f}\n.g\\\n{h:i}\n.j/*k*/{l:m}\n.n;{o:p}"_s;
    QTest::newRow("header comments between rules") << u"/* h */\n\n.a{x:y}\n/* b */\n\n.c{z:w}\n/* t */"_s;
    QTest::newRow("rules in @media after rules")
        << u".a{x:y}\n@media (min-width: 30em) {\n .b{c:d}\n .e .f{g:h}\n}\n.i{j:k}"_s;
    QTest::newRow("a selector to the end") << u".a{x:y}\n.b .c"_s;
    QTest::newRow("selectors of words after a rule")
        << u".a{x:y}\n.b  .c{d:e}\n.f\t.g{h:i}\n.j,\n.k{l:m}\n.n .caf\u00e9{o:p}\n.q\u0001r{s:t}\n.u\u007f{v:w}\n"
           u".a-selector-longer-than-a-block .and-more{x:y}\n.z &{a:b}\n.c \u2003{d:e}\n.f {g:h}"_s;
    // Around nested rules, and before what breaks a run, the declarations
    // are read in one pass up to where the tokens must take over.
    QTest::newRow("declarations around nested rules")
        << u".a {\n  x: y; /* t */\n  /* l */\n  .b { z: w; /* u */ v: u }\n  q: r;\n  & > .c { s: t }\n  /* f */\n}"_s;
    QTest::newRow("nested rules first and last") << u".a { .b { x: y } z: w; .c { v: u; } }\n.d{&:hover{e:f}}"_s;
    QTest::newRow("nested rules in nested rules")
        << u".a { x: y; .b { z: w; .c { v: \"u;\" } t: s } .d { r: q } p: o }"_s;
    QTest::newRow("nested at-rules") << u".a { x: y; @media (min-width: 1px) { z: w; .b { v: u } } t: s }"_s;
    QTest::newRow("a comment left open before a nested rule") << u".a { x: y; /* open .b { z: w } }"_s;
    QTest::newRow("a comment after a semicolon before a nested rule") << u".a { x: y; /* c */ .b { z: w } }"_s;
    // Each rule breaks off the fast run in another way: an escape, a ")" without a partner, a
    // semicolon inside parentheses, a string cut by a line break, and an open url(. The tokens
    // must go on from there without losing or repeating the x: y before it.
    QTest::newRow("runs cut short")
        << u".a { x: y; z: a\\;b; .b { c: d } }\n.c { x: y; z: a) (b; c: d }\n.d { x: y; z: f(;); w: v }\n"
           u".e { x: y; .f { z: w; v: \"u\n; t: s } q: r }\n.g { x: y; z: url(a; .h { w: v } }"_s;
    QTest::newRow("parentheses before a nested rule") << u".a { x: y; z: f( .b { w: v } ) }"_s;
    QTest::newRow("a nested rule with no selector") << u".a { x: y; { z: w } v: u }"_s;
    QTest::newRow("nested rules to the end") << u".a { x: y; .b { z: w; v: u"_s;
    QTest::newRow("a nested rule with escapes and strings")
        << u".a { x: \"\\66\"; .b\\:c { z: 'w' } [d=\"}\"] { e: f } g: h }"_s;
    QTest::newRow("outside ASCII around nested rules") << u".é { x: \"☃\"; .ü { y: 😀; } z: é }"_s;
    QTest::newRow("deeper than nesting is followed")
        << u"%1 x: y; %2"_s.arg(QString(u".a { w: v; "_s).repeated(40), QString(u"} "_s).repeated(40));
    // The outer selector is .b followed by 2800 times " .b", 2 + 2800 * 3 = 8402 characters and so
    // over 8192 as written. Whatever is nested in it resolves to something longer still.
    QTest::newRow("a rule past the length limit opened by its tokens")
        << u"%1 { v: u; .c\\:d { x: y; .e { w: v } } t: s; .f { r: q } }"_s.arg(u".b"_s + u" .b"_s.repeated(2800));
    QTest::newRow("a selector doubled at each level")
        << u".a, .b { %1 x: y; %2 z: w }"_s.arg(QString(u"& & { v: u; "_s).repeated(24), QString(u"} "_s).repeated(24));
}

// The token-by-token reading serves as the reference, so the rows need no expected output. An
// input that the fast path can't take still belongs here, as it tests the handover between the
// two.
void tst_CSSParser::plainBodiesReadAsTokenByToken()
{
    QFETCH(QString, text);
    const std::shared_ptr<CSSFile> read = CSSFile::load(QUrl(), text);
    const std::shared_ptr<CSSFile> byToken = velorin::test::loadTokenByToken(text);
    QCOMPARE(velorin::test::dump(*read), velorin::test::dump(*byToken));
    // The dump shows the rules; this second comparison covers what the blocks record about their
    // content, which could differ while the rules are equal.
    QCOMPARE(velorin::test::dumpReadForm(read->rulesets()), velorin::test::dumpReadForm(byToken->rulesets()));
    // Both files are also written out, as a difference in what was recorded may show only in the
    // saved text.
    QCOMPARE(read->generateCSS(), byToken->generateCSS());
}

// The tests need an event-free core application and no display. The moc output is included after
// the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_CSSParser)
#include "tst_cssparser.moc"
