#include "code/SyntaxColoring.h"

#include <QTest>

using namespace velorin::code;

class tst_SyntaxColoring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void commentStateCarriesOver_data();
    void commentStateCarriesOver();
};

namespace {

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

enum Flag { None = 0, FirstLine = 1, LastLine = 2, NextOpens = 4, InComment = 8 };

} // namespace

void tst_SyntaxColoring::spans_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty line") << "" << int(None) << QStringList{};
    QTest::newRow("declaration") << "    color: red;" << int(None)
                                 << QStringList{"name '    color'", "punct ':'", "value ' red'", "punct ';'"};
    QTest::newRow("custom property") << "--main: #333;" << int(None)
                                     << QStringList{"name '--main'", "punct ':'", "value ' #333'", "punct ';'"};
    QTest::newRow("var() in a value takes the value colour")
        << "  color: var(--a);" << int(None)
        << QStringList{"name '  color'", "punct ':'", "value ' var(--a)'", "punct ';'"};
    QTest::newRow("var() on a continuation line")
        << "    var(--b, 1px)" << int(None) << QStringList{"var 'var(--b, 1px)'"};
    QTest::newRow("selector with its brace")
        << ".card .title {" << int(None) << QStringList{"selector '.card .title '", "punct '{'"};
    QTest::newRow("selector with a slash is not a selector") << "a/b {" << int(None) << QStringList{"punct '{'"};
    QTest::newRow("selector with the brace on the next line") << ".a" << int(NextOpens) << QStringList{"selector '.a'"};
    QTest::newRow("selector without a brace anywhere") << ".a" << int(None) << QStringList{};
    QTest::newRow("hover selector after the first line")
        << "a:hover {" << int(None) << QStringList{"name 'a'", "punct ':'", "selector 'hover '", "punct '{'"};
    QTest::newRow("hover selector on the first line")
        << "a:hover {" << int(FirstLine) << QStringList{"selector 'a'", "punct ':'", "selector 'hover '", "punct '{'"};
    QTest::newRow("media head is a selector, keyword on its own is not")
        << "@media screen {" << int(None) << QStringList{"selector '@media screen '", "punct '{'"};
    QTest::newRow("import keeps the at-rule colour")
        << "@import url(a.css);" << int(None) << QStringList{"at '@import'", "punct ';'"};
    // Text in a comment is no code, whatever it looks like.
    QTest::newRow("comment with a declaration inside")
        << "/* a: b; */" << int(FirstLine) << QStringList{"comment '/* a: b; */'"};
    QTest::newRow("declaration after a comment")
        << "/* a */ b: c;" << int(None) << QStringList{"comment '/* a */'", "punct ':'", "value ' c'", "punct ';'"};
    QTest::newRow("code inside a comment left open")
        << ".a { color: red; } /* .b { margin: 0; }" << int(FirstLine)
        << QStringList{"selector '.a '", "punct '{'", "name ' color'", "punct ':'",
                       "value ' red'",   "punct ';'", "punct '}'",     "comment '/* .b { margin: 0; }'"};
    QTest::newRow("line inside an open comment")
        << ".b { margin: 0; }" << int(InComment) << QStringList{"comment '.b { margin: 0; }'"};
    // A selector list over several lines: every line up to the brace.
    QTest::newRow("selector list line") << ".a," << int(FirstLine | NextOpens) << QStringList{"selector '.a,'"};
    QTest::newRow("pseudo-class in a selector list line")
        << "  a:hover," << int(NextOpens) << QStringList{"selector '  a'", "punct ':'", "selector 'hover,'"};
    QTest::newRow("value over several lines is no selector")
        << "  font-family: a," << int(None) << QStringList{"name '  font-family'", "punct ':'", "value ' a,'"};
    QTest::newRow("a declaration line is no selector even before a block")
        << "  color: red;" << int(NextOpens) << QStringList{"name '  color'", "punct ':'", "value ' red'", "punct ';'"};
    QTest::newRow("comment opened and left open") << "x /* open" << int(None) << QStringList{"comment '/* open'"};
    QTest::newRow("value before a closing brace")
        << "a { b: c }" << int(FirstLine)
        << QStringList{"selector 'a '", "punct '{'", "name ' b'", "punct ':'", "value ' c '", "punct '}'"};
    QTest::newRow("value at the end of the text is not a value")
        << "  b: c" << int(LastLine) << QStringList{"name '  b'", "punct ':'"};
    QTest::newRow("brace inside a string counts as a selector's brace")
        << "  content: \"{\";" << int(None)
        << QStringList{"name '  content'", "punct ':'", "selector ' \"'", "punct '{'", "punct ';'"};
}

void tst_SyntaxColoring::spans()
{
    QFETCH(QString, line);
    QFETCH(int, flags);
    QFETCH(QStringList, expected);
    LineContext context;
    context.firstLine = flags & FirstLine;
    context.lastLine = flags & LastLine;
    context.blockFollows = flags & NextOpens;
    context.inComment = flags & InComment;
    QCOMPARE(describe(line, colorLine(line, context)), expected);
}

void tst_SyntaxColoring::commentStateCarriesOver_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("inComment");
    QTest::addColumn<bool>("endsInComment");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("inside a comment") << "still comment" << true << true << QStringList{"comment 'still comment'"};
    QTest::newRow("closing it") << "end */ .a {" << true << false << QStringList{"comment 'end */'", "punct '{'"};
    QTest::newRow("closed and opened again")
        << "a */ b /* c" << true << true << QStringList{"comment 'a */'", "comment '/* c'"};
}

void tst_SyntaxColoring::commentStateCarriesOver()
{
    QFETCH(QString, line);
    QFETCH(bool, inComment);
    QFETCH(bool, endsInComment);
    QFETCH(QStringList, expected);
    LineContext context;
    context.inComment = inComment;
    const LineColoring coloring = colorLine(line, context);
    QCOMPARE(coloring.endsInComment, endsInComment);
    QCOMPARE(describe(line, coloring), expected);
}

QTEST_GUILESS_MAIN(tst_SyntaxColoring)
#include "tst_syntaxcoloring.moc"
