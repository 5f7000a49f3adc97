/*
 * Checks two text functions against tables of input and expected result. normalizeMediaQuery() has
 * to bring a typed query into one canonical spelling, and changesStructure() has to tell whether a
 * text, put into a stylesheet in a given role, would break out of its place. Each _data function
 * fills a table, and the test of the same name runs once per row and fetches the columns by name.
 * The rows share no state, so their order is free.
 */
#include "canvas/MediaQuery.h"
#include "canvas/StructureCheck.h"

#include <QTest>

using namespace velorin::canvas;

// Lets a TextRole travel in a QVariant, which addColumn<TextRole>() and QFETCH need. The macro has
// to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(velorin::canvas::TextRole)

class tst_MediaQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    void structure_data();
    void structure();
};

void tst_MediaQuery::normalize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("empty") << u""_qs << u""_qs;
    QTest::newRow("spaces and tabs only") << u"  \t "_qs << u""_qs;
    QTest::newRow("bare feature is wrapped") << u"max-width: 600px"_qs << u"(max-width: 600px)"_qs;
    QTest::newRow("trimmed first") << u" \tmax-width: 600px  "_qs << u"(max-width: 600px)"_qs;
    // The query is split at the joining word and each part is looked at alone: screen has no colon
    // and stays bare, max-width: 600px has one and gets its parentheses.
    QTest::newRow("type and feature") << u"screen and max-width: 600px"_qs << u"screen and (max-width: 600px)"_qs;
    QTest::newRow("only the joining word changes case")
        << u"SCREEN AND (min-width: 600px)"_qs << u"SCREEN and (min-width: 600px)"_qs;
    QTest::newRow("comma without spaces") << u"print, screen and min-width:600px"_qs
                                          << u"print,screen and (min-width:600px)"_qs;
    QTest::newRow("already canonical") << u"(min-width: 600px) and (max-width: 900px)"_qs
                                       << u"(min-width: 600px) and (max-width: 900px)"_qs;
    QTest::newRow("and inside a word") << u"orientation: landscape"_qs << u"(orientation: landscape)"_qs;
    QTest::newRow("a parenthesis keeps it unwrapped") << u"min-width: calc(10px + 1em)"_qs
                                                      << u"min-width: calc(10px + 1em)"_qs;
    QTest::newRow("no split inside parentheses") << u"(a, b) and (c and d)"_qs << u"(a, b) and (c and d)"_qs;
    // Only an opening parenthesis prevents the wrapping, so the stray closer stays and a further
    // pair is put around it.
    QTest::newRow("unmatched closer") << u"max-width: 600px)"_qs << u"(max-width: 600px))"_qs;
    // The opener never closes, so neither the comma nor the "and" after it splits, and the colon
    // in c: d brings no parentheses.
    QTest::newRow("unclosed opener protects the rest") << u"(a, b and c: d"_qs << u"(a, b and c: d"_qs;
    QTest::newRow("leading and") << u"and screen"_qs << u" and screen"_qs;
    QTest::newRow("trailing and") << u"screen and"_qs << u"screen and "_qs;
    QTest::newRow("spaces around and collapse") << u"screen   and   print"_qs << u"screen and print"_qs;
    // Unlike spaces and tabs, the line break is not trimmed: it stays at the end of the first
    // part, and the joiner adds its own space after it.
    QTest::newRow("and after a line break") << u"screen\nand print"_qs << u"screen\n and print"_qs;
    QTest::newRow("empty condition between commas") << u"a,,b"_qs << u"a,,b"_qs;
    QTest::newRow("inner spaces kept") << u"max-width :  600px"_qs << u"(max-width :  600px)"_qs;
}

void tst_MediaQuery::normalize()
{
    QFETCH(QString, typed);
    QTEST(normalizeMediaQuery(typed), "canonical");
}

void tst_MediaQuery::structure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRole>("role");
    QTest::addColumn<bool>("changes");

    const TextRole selector = TextRole::Selector;
    const TextRole media = TextRole::MediaCondition;
    const TextRole name = TextRole::PropertyName;
    const TextRole value = TextRole::PropertyValue;

    QTest::newRow("plain selector") << u".card > a:hover"_qs << selector << false;
    QTest::newRow("brace in a selector") << u".a { color: red"_qs << selector << true;
    QTest::newRow("closing brace in a selector") << u".a}"_qs << selector << true;
    // Parentheses do not shield a brace in a selector; the rows below show that a string or a
    // backslash does.
    QTest::newRow("brace in parentheses of a selector") << u":is(a{)"_qs << selector << true;
    QTest::newRow("semicolon in a selector") << u".a; .b"_qs << selector << true;
    QTest::newRow("brace in a selector's string") << u"a[title=\"{;}\"]"_qs << selector << false;
    QTest::newRow("escaped brace in a selector") << u".a\\{b"_qs << selector << false;
    QTest::newRow("open string in a selector") << u"a[title=\"x]"_qs << selector << true;
    QTest::newRow("open comment in a selector") << u".a /* note"_qs << selector << true;
    QTest::newRow("closed comment in a selector") << u".a /* note */"_qs << selector << false;
    QTest::newRow("semicolon in parentheses of a condition") << u"(a;b)"_qs << media << false;
    QTest::newRow("semicolon in a condition") << u"screen; print"_qs << media << true;
    QTest::newRow("brace in a condition") << u"(min-width: 1px) {"_qs << media << true;
    QTest::newRow("plain name") << u"--brand-color"_qs << name << false;
    // A colon ends the name, so --a:b would turn into the name --a with the value b. Within a
    // value the same colon changes nothing.
    QTest::newRow("colon in a name") << u"--a:b"_qs << name << true;
    QTest::newRow("semicolon in a name") << u"--a;b"_qs << name << true;
    QTest::newRow("plain value") << u"rgba(0, 0, 0, .5)"_qs << value << false;
    QTest::newRow("semicolon in a value") << u"red; color: blue"_qs << value << true;
    QTest::newRow("semicolon in a value's parentheses") << u"url(data:image/png;base64,AA)"_qs << value << false;
    QTest::newRow("closing brace in a value") << u"red }"_qs << value << true;
    QTest::newRow("closing brace in a value's parentheses") << u"url(})"_qs << value << true;
    // Braces inside a value's parentheses have to pair up: {b:c} balances, while the lone closer
    // above and the lone opener below do not.
    QTest::newRow("brace pair in a value's parentheses") << u"url(data:a{b:c})"_qs << value << false;
    QTest::newRow("unpaired brace in a value's parentheses") << u"url(data:a{b)"_qs << value << true;
    QTest::newRow("open string in a value") << u"\"Helvetica"_qs << value << true;
    QTest::newRow("brace in a value's string") << u"\"}\""_qs << value << false;
    QTest::newRow("open comment in a value") << u"red /*"_qs << value << true;
    QTest::newRow("colon in a value") << u"a:b"_qs << value << false;
}

void tst_MediaQuery::structure()
{
    QFETCH(QString, text);
    QFETCH(TextRole, role);
    QTEST(changesStructure(text, role), "changes");
}

QTEST_GUILESS_MAIN(tst_MediaQuery)
#include "tst_mediaquery.moc"
