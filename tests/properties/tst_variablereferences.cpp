/*
 * Checks how a declaration's value is read as a var() reference, which text would take the
 * reference's place, and which custom properties are offered for a given property. Each test is a
 * table: the slot ending in _data fills the rows, and the slot named without that ending runs once
 * per row. The first two tables write "-" for an absent result, because the functions return
 * optionals and value_or() turns an empty one into that text.
 */
#include "properties/VariableReferences.h"

#include <QTest>

using velorin::model::CSSVariables;
using velorin::properties::activeVariableName;
using velorin::properties::compatibleVariables;
using velorin::properties::hasCompatibleVariables;
using velorin::properties::rawValueForReference;

// A value read as a reference to a custom property, and which custom
// properties a declaration is offered.
class tst_VariableReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activeName_data();
    void activeName();
    void rawValue_data();
    void rawValue();
    void offered_data();
    void offered();
};

void tst_VariableReferences::activeName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name"); // "-" for none

    QTest::newRow("with a fallback") << u"var(--accent, #fff)"_qs << u"--accent"_qs;
    QTest::newRow("any letter case, spaces around") << u"  VAR(--Accent)  "_qs << u"--Accent"_qs;
    QTest::newRow("nested fallback") << u"var(--a, var(--b))"_qs << u"--a"_qs;
    // Two hyphens alone already count as a name; nothing has to follow them.
    QTest::newRow("empty name") << u"var(--)"_qs << u"--"_qs;
    QTest::newRow("unclosed") << u"var(--accent"_qs << u"-"_qs;
    // Spaces are allowed around the whole reference, but the name must follow the parenthesis
    // directly.
    QTest::newRow("space after the parenthesis") << u"var( --accent)"_qs << u"-"_qs;
    QTest::newRow("text after it") << u"var(--a) !important"_qs << u"-"_qs;
    // The reference must be the whole value. One that is only part of a longer value gives no
    // name.
    QTest::newRow("inside other text") << u"1px solid var(--line)"_qs << u"-"_qs;
}

void tst_VariableReferences::activeName()
{
    QFETCH(QString, value);
    QTEST(activeVariableName(value).value_or(u"-"_qs), "name");
}

// "Use raw value": the variable's value, else the fallback; never nothing
// in place of a declaration's value.
void tst_VariableReferences::rawValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("raw"); // "-" for not offered

    QTest::newRow("defined") << u"var(--a, red)"_qs << u"#fff"_qs;
    QTest::newRow("defined, no fallback") << u"var(--a)"_qs << u"#fff"_qs;
    QTest::newRow("undefined: the fallback") << u"var(--missing, red)"_qs << u"red"_qs;
    // The fallback is everything after the first comma, so the inner commas of rgb(1, 2, 3)
    // survive and only the space before it is dropped.
    QTest::newRow("a fallback with commas") << u"var(--missing, rgb(1, 2, 3))"_qs << u"rgb(1, 2, 3)"_qs;
    // Only one level is replaced: --a is defined as #fff, yet the result is the text var(--a).
    QTest::newRow("a fallback that is itself a reference") << u"var(--missing, var(--a))"_qs << u"var(--a)"_qs;
    QTest::newRow("undefined, no fallback") << u"var(--missing)"_qs << u"-"_qs;
    // A fallback of nothing but space counts as no fallback.
    QTest::newRow("undefined, empty fallback") << u"var(--missing, )"_qs << u"-"_qs;
    QTest::newRow("defined but blank: the fallback") << u"var(--blank, 1px)"_qs << u"1px"_qs;
    QTest::newRow("letter case of the name counts") << u"var(--A, 2px)"_qs << u"2px"_qs;
    QTest::newRow("not a reference") << u"10px"_qs << u"-"_qs;
}

void tst_VariableReferences::rawValue()
{
    QFETCH(QString, value);
    // --blank holds a single space, so it is defined but has no usable value. --missing and --A
    // are left out on purpose.
    const CSSVariables variables{{u"--a"_qs, u"#fff"_qs}, {u"--blank"_qs, u" "_qs}};
    QTEST(rawValueForReference(value, variables).value_or(u"-"_qs), "raw");
}

void tst_VariableReferences::offered_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QStringList>("names");

    // --c is left out although it leads to a colour through --a; 4px, 1 and 2 are not colours.
    // That leaves red and #ffffff.
    QTest::newRow("colour property: colour text only, references left out")
        << u"color"_qs << QStringList{u"--Zeta"_qs, u"--a"_qs};
    QTest::newRow("colour test ignores case") << u"Color"_qs << QStringList{u"--Zeta"_qs, u"--a"_qs};
    // Z (U+005A) sorts before a (U+0061). The last two tell code points from UTF-16 units: U+FF21
    // is below U+1F600, but the latter starts with the surrogate D83D, so comparing units would
    // swap them.
    QTest::newRow("other property: all, by code point")
        << u"width"_qs
        << QStringList{u"--Zeta"_qs, u"--a"_qs, u"--b"_qs, u"--c"_qs, u"--\uFF21"_qs, u"--\U0001F600"_qs};
    QTest::newRow("a custom property is no colour property")
        << u"--brand"_qs
        << QStringList{u"--Zeta"_qs, u"--a"_qs, u"--b"_qs, u"--c"_qs, u"--\uFF21"_qs, u"--\U0001F600"_qs};
}

void tst_VariableReferences::offered()
{
    QFETCH(QString, property);
    QFETCH(QStringList, names);
    const CSSVariables variables{{u"--a"_qs, u"#ffffff"_qs}, {u"--b"_qs, u"4px"_qs},        {u"--c"_qs, u"var(--a)"_qs},
                                 {u"--Zeta"_qs, u"red"_qs},  {u"--\U0001F600"_qs, u"1"_qs}, {u"--\uFF21"_qs, u"2"_qs}};
    QStringList offered;
    for (const auto &choice : compatibleVariables(property, variables)) {
        offered.append(choice.name);
        // The value is handed on as written: for --c it is var(--a), not the colour behind it.
        QCOMPARE(choice.value, variables.value(choice.name));
    }
    QCOMPARE(offered, names);
    // The yes-or-no question must agree with the list. Each row expects some names, so the false
    // answer is checked separately below, with a single variable that is no colour.
    QCOMPARE(hasCompatibleVariables(property, variables), !names.isEmpty());
    QVERIFY(!hasCompatibleVariables(u"color", {{u"--b"_qs, u"4px"_qs}}));
    QVERIFY(compatibleVariables(u"width", {}).isEmpty());
}

QTEST_GUILESS_MAIN(tst_VariableReferences)
#include "tst_variablereferences.moc"
