/*
 * Checks changesStructureWhenWritten against a table of texts. Each row holds a text, the role it
 * would be written in and the expected answer, and QTest calls the test once per row. The rows are
 * grouped by role because the answer depends on it: a colon is plain text in a value but splits a
 * name, and parentheses that protect a brace pair in a value do not protect it in a selector.
 */
#include "model/CSSTextSafety.h"

#include <QTest>

using velorin::model::TextRole;

// Table cells are stored by metatype, so the enum is registered before addColumn and QFETCH name
// it.
Q_DECLARE_METATYPE(velorin::model::TextRole)

// Which typed texts would change a stylesheet's structure once written as a
// name, value, selector or media condition.
class tst_CSSTextSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this with the test by the suffix "_data"; renaming one of the two alone leaves
    // QFETCH without a table.
    void changesStructure_data();
    void changesStructure();
};

void tst_CSSTextSafety::changesStructure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRole>("role");
    QTest::addColumn<bool>("changes");

    const TextRole selector = TextRole::Selector;
    const TextRole media = TextRole::MediaCondition;
    const TextRole name = TextRole::PropertyName;
    const TextRole value = TextRole::PropertyValue;

    QTest::newRow("plain value") << u"0 1px rgba(0, 0, 0, .5)"_qs << value << false;
    QTest::newRow("empty") << u""_qs << value << false;
    // Written after a name, this would read back as two declarations, the second being margin.
    QTest::newRow("semicolon") << u"red; margin: 0"_qs << value << true;
    QTest::newRow("opening brace") << u".a { color: red"_qs << value << true;
    QTest::newRow("closing brace") << u"red } .b"_qs << value << true;
    QTest::newRow("semicolon inside parentheses") << u"url(data:image/png;base64,AA==)"_qs << value << false;
    QTest::newRow("brace pair inside parentheses") << u"url(data:a{b})"_qs << value << false;
    QTest::newRow("brace pair with a colon inside parentheses") << u"url(data:a{b:c})"_qs << value << false;
    // image-set is an ordinary function, so its content is still split into tokens and the "{"
    // stays open past the ")".
    QTest::newRow("unpaired brace inside parentheses") << u"image-set(a{b)"_qs << value << true;
    QTest::newRow("closing brace inside parentheses") << u"image-set(})"_qs << value << true;
    // An unquoted url() is one token up to its ")": braces in it are text.
    QTest::newRow("unpaired brace inside an unquoted url") << u"url(data:a{b)"_qs << value << false;
    QTest::newRow("closing brace inside an unquoted url") << u"url(})"_qs << value << false;
    QTest::newRow("semicolon after the parentheses close") << u"f(a) ; b"_qs << value << true;
    // The ")" closes nothing, so the ";" still stands at the outer level and ends the declaration.
    QTest::newRow("an unmatched closing parenthesis protects nothing") << u"a) ; b"_qs << value << true;
    QTest::newRow("semicolon inside a string") << u"\"a;b}\""_qs << value << false;
    QTest::newRow("semicolon inside a single-quoted string") << u"'{;}'"_qs << value << false;
    QTest::newRow("semicolon inside a comment") << u"red /* ; } */"_qs << value << false;
    QTest::newRow("escaped semicolon") << u"a\\;b"_qs << value << false;
    QTest::newRow("open comment") << u"red /* note"_qs << value << true;
    QTest::newRow("open string") << u"\"abc"_qs << value << true;
    // A line break ends a CSS string, so the last quote opens a second string that nothing closes.
    QTest::newRow("string cut by a line break") << u"\"abc\ndef\""_qs << value << true;
    // The text ends in one backslash, which would escape the ";" written after it. In the next row
    // the second backslash is itself escaped and nothing is left over.
    QTest::newRow("escape at the end") << u"color\\"_qs << value << true;
    QTest::newRow("escaped backslash at the end") << u"a\\\\"_qs << value << false;
    QTest::newRow("escaped quote keeps the string open") << u"\"a\\\""_qs << value << true;
    QTest::newRow("colon in a value") << u"a:b"_qs << value << false;

    QTest::newRow("plain selector") << u".card > a:hover"_qs << selector << false;
    QTest::newRow("brace in a selector") << u".a { color: red"_qs << selector << true;
    QTest::newRow("closing brace in a selector") << u".a}"_qs << selector << true;
    QTest::newRow("brace in parentheses of a selector") << u":is(a{)"_qs << selector << true;
    // A selector ends at its first unprotected "{", and only strings, comments and escapes protect
    // one. Even a matched pair in parentheses counts, unlike in a value.
    QTest::newRow("brace pair in parentheses of a selector") << u":is(a{})"_qs << selector << true;
    QTest::newRow("semicolon in a selector") << u".a; .b"_qs << selector << true;
    QTest::newRow("brace in a selector's string") << u"a[title=\"{;}\"]"_qs << selector << false;
    QTest::newRow("escaped brace in a selector") << u".a\\{b"_qs << selector << false;
    QTest::newRow("escape at the end of a selector") << u".a\\"_qs << selector << true;
    QTest::newRow("open string in a selector") << u"a[title=\"x]"_qs << selector << true;
    QTest::newRow("open comment in a selector") << u".a /* note"_qs << selector << true;
    QTest::newRow("closed comment in a selector") << u".a /* note */"_qs << selector << false;

    QTest::newRow("semicolon in parentheses of a condition") << u"(a;b)"_qs << media << false;
    QTest::newRow("semicolon in a condition") << u"screen; print"_qs << media << true;
    QTest::newRow("brace in a condition") << u"(min-width: 1px) {"_qs << media << true;

    QTest::newRow("plain name") << u"--brand-color"_qs << name << false;
    QTest::newRow("colon in a name") << u"--a:b"_qs << name << true;
    QTest::newRow("semicolon in a name") << u"--a;b"_qs << name << true;
    // The open group would take in the colon and the value written after the name. In a value or
    // selector the same open bracket is accepted, as the rows further down show.
    QTest::newRow("bracket left open in a name") << u"a[b"_qs << name << true;
    QTest::newRow("parenthesis left open in a name") << u"a(b"_qs << name << true;
    QTest::newRow("brackets paired in a name") << u"a[b]"_qs << name << false;
    // "[" is a group as "(" is.
    QTest::newRow("semicolon inside brackets") << u"[a;b] 1fr"_qs << value << false;
    QTest::newRow("brace pair inside brackets") << u"[a{b}]"_qs << value << false;
    QTest::newRow("closing brace inside brackets") << u"[}]"_qs << value << true;
    QTest::newRow("bracket left open in a value") << u"[red"_qs << value << false;
    QTest::newRow("bracket left open in a selector") << u"a[href"_qs << selector << false;
    // Only "]" ends the bracket group, so the ";" is still inside it.
    QTest::newRow("parenthesis closes no bracket") << u"[a) ; b"_qs << value << false;
    QTest::newRow("semicolon after the brackets close") << u"[a] ; b"_qs << value << true;
}

void tst_CSSTextSafety::changesStructure()
{
    QFETCH(QString, text);
    QFETCH(TextRole, role);
    QTEST(velorin::model::changesStructureWhenWritten(text, role), "changes");
}

QTEST_GUILESS_MAIN(tst_CSSTextSafety)
#include "tst_csstextsafety.moc"
