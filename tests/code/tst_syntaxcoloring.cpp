/*
 * Checks the colouring of stylesheet lines at two levels. The first part hands single lines with a
 * hand-made context to colorLine, openAfter and statementEndIn and compares the spans and the
 * state left open at the line's end. The second part loads whole texts into a TextStore and reads
 * them through LineColors, which has to supply that context itself from the lines above, in
 * whatever order lines are asked for and after edits. Spans are turned into short strings first,
 * so an expected result can be written and read as plain text.
 */
#include "code/LineColors.h"
#include "code/SyntaxColoring.h"
#include "code/TextStore.h"

#include <QRandomGenerator>
#include <QTest>

using namespace velorin::code;

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each row
// that one adds, so renaming one of a pair means renaming both. The last two slots have no data
// partner and run once, building their own texts.
class tst_SyntaxColoring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void stringsAreOneColour_data();
    void stringsAreOneColour();
    void openStateCarriesOver_data();
    void openStateCarriesOver();
    void statementEnds_data();
    void statementEnds();
    void linesInTheirText_data();
    void linesInTheirText();
    void carriedStatesReadAsLineByLine();
    void editsRecolourTheLinesAGroupReaches();
};

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a role is added. A value outside the enumerators falls through to the null string, which
// shows up in a comparison as a span without a role name.
QString roleName(CodeColorRole role)
{
    switch (role) {
    case CodeColorRole::Plain:
        return QStringLiteral("plain");
    case CodeColorRole::Comment:
        return QStringLiteral("comment");
    case CodeColorRole::AtKeyword:
        return QStringLiteral("at");
    case CodeColorRole::Selector:
        return QStringLiteral("selector");
    case CodeColorRole::PropertyName:
        return QStringLiteral("name");
    case CodeColorRole::VarReference:
        return QStringLiteral("var");
    case CodeColorRole::Value:
        return QStringLiteral("value");
    case CodeColorRole::Punctuation:
        return QStringLiteral("punct");
    }
    return {};
}

// Each span as "role 'text'", left to right.
QStringList describe(const QString &line, const LineColoring &coloring)
{
    QStringList spans;
    for (const ColoredSpan &span : coloring.spans)
        spans.append(roleName(span.role) + QStringLiteral(" '") + line.sliced(span.start, span.length) + u'\'');
    return spans;
}

// The values are separate bits, so a row can combine them: FirstLine | NextOpens is 5. Rows cast
// to int because the "flags" column is declared as int and Qt Test requires the type streamed in
// to match the column's.
enum Flag { None = 0, FirstLine = 1, LastLine = 2, NextOpens = 4, InComment = 8, InString = 16 };

// Builds the context of a line that stands alone. The group is left at its default, so groups
// reaching over lines are tested through LineColors further down, not with these flags.
LineContext contextOf(int flags)
{
    LineContext context;
    context.firstLine = flags & FirstLine;
    context.lastLine = flags & LastLine;
    context.blockFollows = flags & NextOpens;
    // One construct can be open at a time, so InComment wins if both bits are set. InString means
    // a double-quoted string; the single-quoted state has no flag and is set directly in
    // openStateCarriesOver.
    if (flags & InComment)
        context.open = OpenConstruct::Comment;
    else if (flags & InString)
        context.open = OpenConstruct::DoubleQuotedString;
    return context;
}

} // namespace

void tst_SyntaxColoring::spans_data()
{
    // The column names and types here must match the QFETCH calls in spans(), since the lookup is
    // by name at run time.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty line") << "" << int(None) << QStringList{};
    // Blanks in front of a word belong to that word's span, so the name is "    color" with its
    // indent and the value is " red" with the space after the colon. Expected strings must keep
    // such blanks exactly.
    QTest::newRow("declaration") << "    color: red;" << int(None)
                                 << QStringList{"name '    color'", "punct ':'", "value ' red'", "punct ';'"};
    QTest::newRow("custom property") << "--main: #333;" << int(None)
                                     << QStringList{"name '--main'", "punct ':'", "value ' #333'", "punct ';'"};
    // The role of var() depends on whether the line has put it in a value. After "color:" it is
    // part of one value span; in the next row, where no colon precedes it, it gets the var role of
    // its own.
    QTest::newRow("var() in a value takes the value colour")
        << "  color: var(--a);" << int(None)
        << QStringList{"name '  color'", "punct ':'", "value ' var(--a)'", "punct ';'"};
    QTest::newRow("var() on a continuation line")
        << "    var(--b, 1px)" << int(None) << QStringList{"var 'var(--b, 1px)'"};
    // The selector span runs right up to the brace and so includes the space before it.
    QTest::newRow("selector with its brace")
        << ".card .title {" << int(None) << QStringList{"selector '.card .title '", "punct '{'"};
    QTest::newRow("selector with a slash is not a selector") << "a/b {" << int(None) << QStringList{"punct '{'"};
    // This row and the next differ in NextOpens alone and expect different spans. For both to
    // pass, colorLine must set readsBlockFollows for ".a", or spans() would compare the flipped
    // context with the same expectation and fail.
    QTest::newRow("selector with the brace on the next line") << ".a" << int(NextOpens) << QStringList{"selector '.a'"};
    QTest::newRow("selector without a brace anywhere") << ".a" << int(None) << QStringList{};
    // Without FirstLine the text before the colon reads as a property name, while the text between
    // colon and brace is still a selector. The next row has the same line as the first of its
    // text, where "a" becomes a selector as well.
    QTest::newRow("hover selector after the first line")
        << "a:hover {" << int(None) << QStringList{"name 'a'", "punct ':'", "selector 'hover '", "punct '{'"};
    QTest::newRow("hover selector on the first line")
        << "a:hover {" << int(FirstLine) << QStringList{"selector 'a'", "punct ':'", "selector 'hover '", "punct '{'"};
    QTest::newRow("media head is a selector, keyword on its own is not")
        << "@media screen {" << int(None) << QStringList{"selector '@media screen '", "punct '{'"};
    // With no block after it, the keyword alone gets the at-rule colour and the " url(a.css)"
    // between it and the semicolon gets no span.
    QTest::newRow("import keeps the at-rule colour")
        << "@import url(a.css);" << int(None) << QStringList{"at '@import'", "punct ';'"};
    // Text in a comment is no code, whatever it looks like.
    QTest::newRow("comment with a declaration inside")
        << "/* a: b; */" << int(FirstLine) << QStringList{"comment '/* a: b; */'"};
    // A comment between declarations hides no property name.
    QTest::newRow("declaration after a comment")
        << "/* a */ b: c;" << int(None)
        << QStringList{"comment '/* a */'", "name ' b'", "punct ':'", "value ' c'", "punct ';'"};
    QTest::newRow("declaration after a comment after a brace")
        << ".a { /* note */ color: red; }" << int(FirstLine)
        << QStringList{"selector '.a '", "punct '{'", "comment '/* note */'",
                       "name ' color'",  "punct ':'", "value ' red'",
                       "punct ';'",      "punct '}'"};
    QTest::newRow("declaration after two comments after a semicolon")
        << "  a: b; /* x */ /* y */ c: d;" << int(None)
        << QStringList{"name '  a'",        "punct ':'", "value ' b'", "punct ';'",  "comment '/* x */'",
                       "comment '/* y */'", "name ' c'", "punct ':'",  "value ' d'", "punct ';'"};
    // The flag puts the line's start inside a comment, so the first span begins at column 0 and
    // ends with the closer. What follows is read as the start of a declaration, just as after a
    // comment that opened on the line itself.
    QTest::newRow("declaration after a comment carried from the line before")
        << "  end of note */ color: red;" << int(InComment)
        << QStringList{"comment '  end of note */'", "name ' color'", "punct ':'", "value ' red'", "punct ';'"};
    // Once "b" has started a value, the comment does not end it; a semicolon would. So "c" keeps
    // the value role although a colon follows, and " d" is a second value span after that colon.
    QTest::newRow("a comment after a value is no declaration start")
        << "  a: b /* x */ c: d;" << int(None)
        << QStringList{"name '  a'", "punct ':'", "value ' b '", "comment '/* x */'",
                       "value ' c'", "punct ':'", "value ' d'",  "punct ';'"};
    // The counterpart of "declaration after a comment": same text, but on the first line " b" gets
    // no span, while the colon, value and semicolon keep theirs.
    QTest::newRow("a comment on the first line starts no declaration")
        << "/* a */ b: c;" << int(FirstLine)
        << QStringList{"comment '/* a */'", "punct ':'", "value ' c'", "punct ';'"};
    QTest::newRow("code inside a comment left open")
        << ".a { color: red; } /* .b { margin: 0; }" << int(FirstLine)
        << QStringList{"selector '.a '", "punct '{'", "name ' color'", "punct ':'",
                       "value ' red'",   "punct ';'", "punct '}'",     "comment '/* .b { margin: 0; }'"};
    QTest::newRow("line inside an open comment")
        << ".b { margin: 0; }" << int(InComment) << QStringList{"comment '.b { margin: 0; }'"};
    // A selector list over several lines: every line up to the brace.
    QTest::newRow("selector list line") << ".a," << int(FirstLine | NextOpens) << QStringList{"selector '.a,'"};
    // NextOpens decides this one. The line is not the first, yet "  a" is a selector and not a
    // name, because the line ends in a comma and a block follows.
    QTest::newRow("pseudo-class in a selector list line")
        << "  a:hover," << int(NextOpens) << QStringList{"selector '  a'", "punct ':'", "selector 'hover,'"};
    QTest::newRow("value over several lines is no selector")
        << "  font-family: a," << int(None) << QStringList{"name '  font-family'", "punct ':'", "value ' a,'"};
    // The semicolon has ended the statement on this line, so the block that follows belongs to
    // something else and blockFollows must not turn the name into a selector.
    QTest::newRow("a declaration line is no selector even before a block")
        << "  color: red;" << int(NextOpens) << QStringList{"name '  color'", "punct ':'", "value ' red'", "punct ';'"};
    QTest::newRow("comment opened and left open") << "x /* open" << int(None) << QStringList{"comment '/* open'"};
    QTest::newRow("value before a closing brace")
        << "a { b: c }" << int(FirstLine)
        << QStringList{"selector 'a '", "punct '{'", "name ' b'", "punct ':'", "value ' c '", "punct '}'"};
    // A value with neither semicolon nor brace after it is coloured to the line's end on other
    // lines, as "font-family: a," shows, but not on the last line of the text. There the name and
    // the colon are the spans that remain.
    QTest::newRow("value at the end of the text is not a value")
        << "  b: c" << int(LastLine) << QStringList{"name '  b'", "punct ':'"};
    // An unquoted url is read to its ")": a comment opener, a semicolon or a
    // brace in it is the url's.
    QTest::newRow("comment opener in an unquoted url")
        << "  background: url(a/*b.png);" << int(None)
        << QStringList{"name '  background'", "punct ':'", "value ' url(a/*b.png)'", "punct ';'"};
    QTest::newRow("semicolon in an unquoted url")
        << "  background: url(a;b.png); color: red;" << int(None)
        << QStringList{"name '  background'", "punct ':'", "value ' url(a;b.png)'", "punct ';'",
                       "name ' color'",       "punct ':'", "value ' red'",          "punct ';'"};
    QTest::newRow("an unquoted url and the next rule on one line")
        << ".a { background: url(x/*y); } .b { color: red; }" << int(FirstLine)
        << QStringList{"selector '.a '", "punct '{'", "name ' background'", "punct ':'",     "value ' url(x/*y)'",
                       "punct ';'",      "punct '}'", "punct '{'",          "name ' color'", "punct ':'",
                       "value ' red'",   "punct ';'", "punct '}'"};
    // Without a ")" the url takes the rest of the line, so the semicolon is part of the value and
    // not punctuation.
    QTest::newRow("an unquoted url left open ends with its line")
        << "  background: url(a;b" << int(None) << QStringList{"name '  background'", "punct ':'", "value ' url(a;b'"};
    QTest::newRow("a quoted url is a string")
        << "  background: url(\"a;/*\");" << int(None)
        << QStringList{"name '  background'", "punct ':'", "value ' url(\"a;/*\")'", "punct ';'"};
    QTest::newRow("a function of another name is no url")
        << "  x: myurl(a/*b);" << int(None)
        << QStringList{"name '  x'", "punct ':'", "value ' myurl(a'", "comment '/*b);'"};
    // An unclosed parenthesis takes what follows as its value's text, as
    // the reader does: no name, selector or punctuation in it.
    QTest::newRow("declarations swallowed by an unclosed parenthesis")
        << "a { width: calc(1px; color: red; } .b { color: blue; }" << int(FirstLine)
        << QStringList{"selector 'a '", "punct '{'", "name ' width'", "punct ':'", "value ' calc(1px; color: red; '",
                       "punct '}'",     "punct '{'", "name ' color'", "punct ':'", "value ' blue'",
                       "punct ';'",     "punct '}'"};
    // Braces inside the swallowed text are counted: the "{" after ".b" is matched by the first
    // "}", which stays in the value, and the second "}" is the one that ends the block and is
    // punctuation.
    QTest::newRow("a rule swallowed by an unclosed parenthesis")
        << "a { x: f(1; .b { color: red; } }" << int(FirstLine)
        << QStringList{"selector 'a '", "punct '{'", "name ' x'", "punct ':'", "value ' f(1; .b { color: red; } '",
                       "punct '}'"};
    // There is neither a "]" nor a "}" to stop the bracket, so the value covers the rest of the
    // line, both semicolons included.
    QTest::newRow("a bracket swallows to the line's end")
        << "  grid-template-columns: [a; b: c;" << int(None)
        << QStringList{"name '  grid-template-columns'", "punct ':'", "value ' [a; b: c;'"};
    QTest::newRow("a semicolon in closed parentheses is the value's")
        << "  x: f(1; 2); y: z;" << int(None)
        << QStringList{"name '  x'", "punct ':'", "value ' f(1; 2)'", "punct ';'",
                       "name ' y'",  "punct ':'", "value ' z'",       "punct ';'"};
    // The group rule holds for values. Here the parenthesis follows a colon in a selector, so the
    // brace after it still opens the block and the declaration inside is coloured as usual.
    QTest::newRow("a parenthesis in a selector swallows nothing")
        << ".a:is(.b, .c) { color: red; }" << int(FirstLine)
        << QStringList{"selector '.a'", "punct ':'",     "selector 'is(.b, .c) '",
                       "punct '{'",     "name ' color'", "punct ':'",
                       "value ' red'",  "punct ';'",     "punct '}'"};
    QTest::newRow("brace inside a string is the value's")
        << "  content: \"{\";" << int(None)
        << QStringList{"name '  content'", "punct ':'", "value ' \"{\"'", "punct ';'"};
}

// Colours the row's line in the context its flags describe, then, where the result claims not to
// depend on blockFollows, colours it again with that one bit flipped. The XOR works in both
// directions: 0 becomes 4, and 5 becomes 1.
void tst_SyntaxColoring::spans()
{
    QFETCH(QString, line);
    QFETCH(int, flags);
    QFETCH(QStringList, expected);
    const LineColoring coloring = colorLine(line, contextOf(flags));
    QCOMPARE(describe(line, coloring), expected);
    // A colouring that does not read blockFollows is the same with either
    // value of it, so callers may leave it unknown.
    if (!coloring.readsBlockFollows)
        QCOMPARE(describe(line, colorLine(line, contextOf(flags ^ NextOpens))), expected);
}

void tst_SyntaxColoring::stringsAreOneColour_data()
{
    // Same columns as spans_data, as the two test functions read their rows alike. Raw string
    // literals keep the quotes and backslashes of a line as the colouring sees them.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("comment opener in a string")
        << R"(  content: "/*";)" << int(None)
        << QStringList{"name '  content'", "punct ':'", R"(value ' "/*"')", "punct ';'"};
    QTest::newRow("block in a string") << R"(  content: "a { b; }";)" << int(None)
                                       << QStringList{"name '  content'", "punct ':'", R"(value ' "a { b; }"')",
                                                      "punct ';'"};
    QTest::newRow("var() and colon in a string")
        << R"(  content: "var(--a): x";)" << int(None)
        << QStringList{"name '  content'", "punct ':'", R"(value ' "var(--a): x"')", "punct ';'"};
    QTest::newRow("single quotes") << "  content: '}';" << int(None)
                                   << QStringList{"name '  content'", "punct ':'", "value ' '}''", "punct ';'"};
    QTest::newRow("other quote inside") << R"(  content: "it's";)" << int(None)
                                        << QStringList{"name '  content'", "punct ':'", R"(value ' "it's"')",
                                                       "punct ';'"};
    QTest::newRow("escaped quote inside")
        << R"(  content: "a\"; b";)" << int(None)
        << QStringList{"name '  content'", "punct ':'", R"(value ' "a\"; b"')", "punct ';'"};
    // The brace within the quotes is part of the attribute's value, so the selector runs on
    // through the closing bracket to the second brace, and just that one is punctuation.
    QTest::newRow("string in a selector")
        << R"(a[href="/x{"] {)" << int(None) << QStringList{R"(selector 'a[href="/x{"] ')", "punct '{'"};
    QTest::newRow("unclosed string ends with its line")
        << R"(  content: "a; b: c)" << int(None)
        << QStringList{"name '  content'", "punct ':'", R"(value ' "a; b: c')"};
    // The line starts inside a double-quoted string, so its first quote closes rather than opens.
    // The semicolon before that quote is string text, the one after it ends the declaration, and
    // the blank between gets no span.
    QTest::newRow("string carried over from the line before")
        << R"(b; c" ;)" << int(InString) << QStringList{R"(value 'b; c"')", "punct ';'"};
    QTest::newRow("comment after a string")
        << R"(  content: "*/"; /* x */)" << int(None)
        << QStringList{"name '  content'", "punct ':'", R"(value ' "*/"')", "punct ';'", "comment '/* x */'"};
    QTest::newRow("quote in a comment opens no string")
        << R"(/* it's */ a: b;)" << int(None)
        << QStringList{"comment '/* it's */'", "name ' a'", "punct ':'", "value ' b'", "punct ';'"};
}

void tst_SyntaxColoring::stringsAreOneColour()
{
    QFETCH(QString, line);
    QFETCH(int, flags);
    QFETCH(QStringList, expected);
    const LineColoring coloring = colorLine(line, contextOf(flags));
    QCOMPARE(describe(line, coloring), expected);
    // A colouring that does not read blockFollows is the same with either
    // value of it, so callers may leave it unknown.
    if (!coloring.readsBlockFollows)
        QCOMPARE(describe(line, colorLine(line, contextOf(flags ^ NextOpens))), expected);
}

void tst_SyntaxColoring::openStateCarriesOver_data()
{
    // Rows give the construct open before the line, then the one open after it, then the spans.
    QTest::addColumn<QString>("line");
    QTest::addColumn<OpenConstruct>("before");
    QTest::addColumn<OpenConstruct>("after");
    QTest::addColumn<QStringList>("expected");

    const auto none = OpenConstruct::None;
    const auto comment = OpenConstruct::Comment;
    const auto doubleQuoted = OpenConstruct::DoubleQuotedString;
    const auto singleQuoted = OpenConstruct::SingleQuotedString;
    QTest::newRow("inside a comment") << "still comment" << comment << comment
                                      << QStringList{"comment 'still comment'"};
    QTest::newRow("closing it") << "end */ .a {" << comment << none << QStringList{"comment 'end */'", "punct '{'"};
    QTest::newRow("closed and opened again")
        << "a */ b /* c" << comment << comment << QStringList{"comment 'a */'", "comment '/* c'"};
    QTest::newRow("comment opener in a string opens nothing")
        << R"(  content: "/*";)" << none << none
        << QStringList{"name '  content'", "punct ':'", R"(value ' "/*"')", "punct ';'"};
    QTest::newRow("a quote in a comment opens no string: its closer closes it")
        << R"(x "*/" y)" << comment << none << QStringList{R"(comment 'x "*/')"};
    QTest::newRow("comment closer in a string closes nothing")
        << R"(a: "*/" /*)" << none << comment
        << QStringList{"name 'a'", "punct ':'", R"(value ' "*/" ')", "comment '/*'"};
    QTest::newRow("unclosed string ends with its line")
        << R"(  content: "/* a)" << none << none << QStringList{"name '  content'", "punct ':'", R"(value ' "/* a')"};
    // The line's last character is a backslash, which escapes the line break. That is what keeps
    // the string open into the next line; without it the row above applies and the string ends
    // here.
    QTest::newRow("escaped line break carries a string on")
        << R"(  content: "a\)" << none << doubleQuoted
        << QStringList{"name '  content'", "punct ':'", R"(value ' "a\')"};
    QTest::newRow("escaped line break in single quotes")
        << R"(  content: 'a\)" << none << singleQuoted
        << QStringList{"name '  content'", "punct ':'", R"(value ' 'a\')"};
    // The two backslashes pair up, the first escaping the second, so nothing is left to escape the
    // line break. Looking at the last character alone would wrongly carry the string on.
    QTest::newRow("escaped backslash before the line break ends it")
        << R"(  content: "a\\)" << none << none << QStringList{"name '  content'", "punct ':'", R"(value ' "a\\')"};
    QTest::newRow("carried string closes")
        << R"(/* "; /*)" << doubleQuoted << comment << QStringList{R"(value '/* "')", "punct ';'", "comment '/*'"};
    QTest::newRow("carried string goes on") << R"(a\)" << singleQuoted << singleQuoted << QStringList{R"(value 'a\')"};
    QTest::newRow("comment opener in an unquoted url opens nothing")
        << "  b: url(/*);" << none << none << QStringList{"name '  b'", "punct ':'", "value ' url(/*)'", "punct ';'"};
}

void tst_SyntaxColoring::openStateCarriesOver()
{
    QFETCH(QString, line);
    QFETCH(OpenConstruct, before);
    QFETCH(OpenConstruct, after);
    QFETCH(QStringList, expected);
    LineContext context;
    context.open = before;
    const LineColoring coloring = colorLine(line, context);
    QCOMPARE(coloring.open, after);
    // openAfter gives the end state without the spans. It has to agree with the open state of
    // colorLine, or a caller that carries states with one and colours with the other would drift
    // apart.
    QCOMPARE(openAfter(line, before), after);
    QCOMPARE(describe(line, coloring), expected);
}

// The three results tell whether a statement on the line ends by opening a block, ends in another
// way, or does not end. Characters in strings and unquoted urls must not count, which the later
// rows check by placing a decoy before the real end or where there is none.
void tst_SyntaxColoring::statementEnds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<StatementEnd>("expected");
    QTest::newRow("block") << ".a {" << StatementEnd::Block;
    QTest::newRow("declaration") << "a: b;" << StatementEnd::Other;
    QTest::newRow("neither") << ".a," << StatementEnd::None;
    QTest::newRow("semicolon in a string") << R"(a[title="x;"] {)" << StatementEnd::Block;
    QTest::newRow("semicolon in an unquoted url") << "a: url(x;y)," << StatementEnd::None;
    QTest::newRow("brace in a string") << R"(a: "{" b;)" << StatementEnd::Other;
    // The "\'" does not close the string, so the brace after it is still string text and the quote
    // after the brace is the closer. That leaves just "]," outside, which ends nothing.
    QTest::newRow("escaped quote in a string") << R"(a[title='\'}'],)" << StatementEnd::None;
}

void tst_SyntaxColoring::statementEnds()
{
    QFETCH(QString, line);
    QFETCH(StatementEnd, expected);
    QCOMPARE(statementEndIn(line), expected);
}

namespace {

// Each line of the store as "role 'text'" spans, as LineColors colours it.
QStringList describeLines(const TextStore &store, LineColors &colors)
{
    QStringList lines;
    // Goes from the top down, so by the time a line is asked for, the ones above it have been
    // coloured. Tests that need another order call contextOf on a late line before calling this.
    for (qsizetype line = 0; line < store.lineCount(); ++line)
        lines.append(describe(store.line(line).toString(), colors.coloringOf(line)).join(QStringLiteral(", ")));
    return lines;
}

} // namespace

void tst_SyntaxColoring::linesInTheirText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // per line

    // An unclosed parenthesis or bracket of a value takes the lines after
    // it as the value's text, to its closer or to the "}" that ends the
    // block: nothing in them is a name, a selector or punctuation.
    QTest::newRow("declarations swallowed to the block's end")
        << "a {\n  width: calc(1px;\n  color: red;\n}\n.b { color: blue; }"
        << QStringList{"selector 'a ', punct '{'", "name '  width', punct ':', value ' calc(1px;'",
                       "value '  color: red;'", "punct '}'",
                       "selector '.b ', punct '{', name ' color', punct ':', value ' blue', punct ';', punct '}'"};
    // The lines show the brace count carried over line ends: "  .b {" raises it, "  }" lowers it
    // again and so stays value text, and the "}" in the first column ends both the group and the
    // block. The ".c" after it is a selector again.
    QTest::newRow("a rule swallowed over several lines") << "a {\n  x: f(1;\n  .b {\n    color: red;\n  }\n}\n.c {"
                                                         << QStringList{"selector 'a ', punct '{'",
                                                                        "name '  x', punct ':', value ' f(1;'",
                                                                        "value '  .b {'",
                                                                        "value '    color: red;'",
                                                                        "value '  }'",
                                                                        "punct '}'",
                                                                        "selector '.c ', punct '{'"};
    // The group ends at the ")" in the middle of the third line, so that line's semicolon is
    // punctuation and "margin" on the next line is a name.
    QTest::newRow("a group closed on a later line swallows to its closer")
        << "a {\n  x: f(1;\n  color: red);\n  margin: 0;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  x', punct ':', value ' f(1;'",
                       "value '  color: red)', punct ';'", "name '  margin', punct ':', value ' 0', punct ';'",
                       "punct '}'"};
    QTest::newRow("a bracket swallows as a parenthesis does")
        << "a {\n  grid-template-columns: [a;\n  color: red;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  grid-template-columns', punct ':', value ' [a;'",
                       "value '  color: red;'", "punct '}'"};
    // Unlike the row before, the text carried into the group's last line holds no colon, semicolon
    // or brace that had to be swallowed. It therefore gets no span, as on an ordinary continuation
    // line, and just the semicolon is coloured.
    QTest::newRow("a group closed on the next line with nothing in it to swallow")
        << "a {\n  transition: cubic-bezier(0.4,\n    0, 1);\n  color: red;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  transition', punct ':', value ' cubic-bezier(0.4,'",
                       "punct ';'", "name '  color', punct ':', value ' red', punct ';'", "punct '}'"};
    // A closer has to match its opener. The "]" leaves the "(" open, so the following declaration
    // is swallowed too, until the block's "}".
    QTest::newRow("a parenthesis closed by a bracket stays open")
        << "a {\n  x: f(1;\n  y: z];\n  w: v;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  x', punct ':', value ' f(1;'", "value '  y: z];'",
                       "value '  w: v;'", "punct '}'"};
    // The open comment and the open group are carried side by side. When the comment closes on the
    // third line the group is still open, so "margin: 0;" is value text.
    QTest::newRow("a comment in a swallowed group stays a comment")
        << "a {\n  x: f(1; /* note\n  color: red; */\n  margin: 0;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  x', punct ':', value ' f(1; ', comment '/* note'",
                       "comment '  color: red; */'", "value '  margin: 0;'", "punct '}'"};
    QTest::newRow("a brace in a string in a swallowed group is the string's")
        << "a {\n  x: f(1;\n  content: \"}\";\n  color: red;\n}\nb {"
        << QStringList{"selector 'a ', punct '{'",
                       "name '  x', punct ':', value ' f(1;'",
                       "value '  content: \"}\";'",
                       "value '  color: red;'",
                       "punct '}'",
                       "selector 'b ', punct '{'"};
    QTest::newRow("a parenthesis in a string opens nothing")
        << "a {\n  content: \"(\";\n  color: red;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  content', punct ':', value ' \"(\"', punct ';'",
                       "name '  color', punct ':', value ' red', punct ';'", "punct '}'"};
    // A url without ")" is cut off by its line's end and leaves nothing open, in contrast to
    // "calc(1px;" above, which swallows the lines below it.
    QTest::newRow("an unquoted url left open opens no group")
        << "a {\n  background: url(a;b\n  color: red;\n}"
        << QStringList{"selector 'a ', punct '{'", "name '  background', punct ':', value ' url(a;b'",
                       "name '  color', punct ':', value ' red', punct ';'", "punct '}'"};
    QTest::newRow("a parenthesis of a selector list opens no group")
        << ".a:is(.b,\n.c) {\n  color: red;\n}"
        << QStringList{"selector '.a', punct ':', selector 'is(.b,'", "selector '.c) ', punct '{'",
                       "name '  color', punct ':', value ' red', punct ';'", "punct '}'"};
    // A comment between declarations hides no property name, on whatever
    // line it opened.
    QTest::newRow("a property name after a comment on its line")
        << "a {\n  /* note */ color: red;\n}"
        << QStringList{"selector 'a ', punct '{'",
                       "comment '/* note */', name ' color', punct ':', value ' red', punct ';'", "punct '}'"};
    QTest::newRow("a property name after a comment over two lines")
        << "a { /* one\n  two */ color: red;\n}"
        << QStringList{"selector 'a ', punct '{', comment '/* one'",
                       "comment '  two */', name ' color', punct ':', value ' red', punct ';'", "punct '}'"};
}

void tst_SyntaxColoring::linesInTheirText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TextStore store;
    store.append(text, 0, text.size());
    // LineColors is given a pointer to the store, so the store is declared first and is destroyed
    // last.
    LineColors colors(&store);
    QCOMPARE(describeLines(store, colors), expected);
    // Asked for the last line first, the lines above are read on the way.
    LineColors lastFirst(&store);
    // A second, fresh LineColors is used because the first one has already been through the lines
    // and could answer from what it knows.
    lastFirst.contextOf(store.lineCount() - 1);
    QCOMPARE(describeLines(store, lastFirst), expected);
}

void tst_SyntaxColoring::carriedStatesReadAsLineByLine()
{
    // What each line begins with, as colouring the lines one by one from
    // the top gives it, on texts of the characters that open and close
    // comments, strings, urls, groups and blocks, over many chunks: the
    // colours need not be made for every line to know it.
    const QStringList bits{"(", ")", "[", "]", "{", "}", ";", ":", " x", "/*", "*/", "\"", "url(", "\n", "\n"};
    // The fixed seed gives the same texts in each run, so a failure can be repeated. The generator
    // is shared by the rounds and moves on, so the four texts differ.
    QRandomGenerator random(7);
    for (int round = 0; round < 4; ++round) {
        QString text;
        // The line break stands twice among the 15 pieces to keep lines short. The pieces average
        // 1.4 characters, so 80,000 characters take some 57,000 pieces, and two in fifteen of
        // those give roughly 7,600 lines per round.
        while (text.size() < 80'000)
            text += bits[random.bounded(bits.size())];
        TextStore store;
        store.append(text, 0, text.size());
        LineColors colors(&store);
        const qsizetype lines = store.lineCount();
        // Rounds 1 and 3 ask for the last line first, so the states of the lines above are worked
        // out before their colours are asked for. Rounds 0 and 2 go from the top, with colours and
        // states made together.
        if (round % 2)
            colors.contextOf(lines - 1);
        // Starts as the default, with nothing open, which is what the first line must begin with.
        // From there it holds the end of the line just coloured, so a wrong state is caught at the
        // first line that begins with it.
        LineEnd before;
        for (qsizetype line = 0; line < lines; ++line) {
            const LineContext context = colors.contextOf(line);
            QVERIFY2(context.open == before.open && context.group == before.group,
                     qPrintable(QStringLiteral("line %1: %2").arg(line).arg(store.line(line))));
            // Colours the line directly from the context just checked, which makes this result the
            // reference both for the next line's start and for what LineColors itself returns.
            const LineColoring coloring = colorLine(store.line(line), context);
            before = {coloring.open, coloring.group};
            // Found only where it is read, blockFollows leaves the colours
            // as they are in the whole context.
            const LineColoring found = colors.coloringOf(line);
            QCOMPARE(found.spans, coloring.spans);
            // The end state is compared as well as the spans, because two colourings can look the
            // same on a line and still leave different constructs open for the next one.
            QVERIFY(found.open == coloring.open && found.group == coloring.group);
        }
    }
}

void tst_SyntaxColoring::editsRecolourTheLinesAGroupReaches()
{
    const QString rule = QStringLiteral("a {\n  width: calc(1px);\n  color: red;\n  margin: 0;\n}\n");
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += rule;
    TextStore store;
    store.append(text, 0, text.size());
    LineColors colors(&store);
    // Keeps the two declarations as they look with the group closed; the steps below compare
    // against this string after breaking and restoring the first rule.
    const QString declarations = describeLines(store, colors).mid(2, 2).join(u'|');
    QCOMPARE(declarations,
             "name '  color', punct ':', value ' red', punct ';'|name '  margin', punct ':', value ' 0', punct ';'");

    // Taking the closer away opens the group: the lines after it, to the
    // block's end, are the value's.
    const qsizetype closer = store.lineStart(1) + store.line(1).indexOf(u')');
    // The first line "a {" and its line break take 4 characters and the ")" is at index 17 of the
    // second line, so the position is 21. It stays valid for putting the character back, since
    // nothing before it changes.
    store.replace(closer, 1, u"");
    colors.textChangedFrom(1);
    QCOMPARE(describeLines(store, colors).mid(2, 3).join(u'|'), "value '  color: red;'|value '  margin: 0;'|punct '}'");
    QCOMPARE(describeLines(store, colors).mid(7, 2).join(u'|'), declarations);

    // Typing it back ends the group where it was.
    store.replace(closer, 0, u")");
    colors.textChangedFrom(1);
    QCOMPARE(describeLines(store, colors).mid(2, 2).join(u'|'), declarations);

    // An edit far from any group is read only as far as the lines asked
    // for, not to the text's end.
    colors.contextOf(store.lineCount() - 1);
    // First the whole text is made known, so that a low result at the end can come just from the
    // edit having thrown knowledge away. The insertion turns "color" into "xcolor" and opens
    // nothing.
    store.replace(store.lineStart(2) + 2, 0, u"x");
    colors.textChangedFrom(2);
    colors.contextOf(40);
    QVERIFY(colors.knownThrough() < store.lineCount() / 2);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_SyntaxColoring)
#include "tst_syntaxcoloring.moc"
