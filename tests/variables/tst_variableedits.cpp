// The edits of the variables tab on the model, with their undo steps:
// values, renames with their references, duplicates, deletions and moves.

#include "ScriptedAlerts.h"
#include "VariablesFixture.h"

#include "variables/VariableNames.h"

#include <QTest>

using namespace velorin;
using test::VariablesBench;
using variables::EditResult;

class tst_VariableEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameRewritesReferences_data();
    void renameRewritesReferences();
    void renameReachesEveryDeclarationAndRawBlock();
    void renameKeepsCommentsAndOtherNames();
    void refusedRenameUndoAlertsOverItsWindow();
    void invalidNamesAreRefused_data();
    void invalidNamesAreRefused();
    void unchangedNameChangesNothing();

    void updateValue();
    void updateRefusesStructure();
    void duplicateAndUndo();
    void deleteAndUndo();
    void withoutUndoManager();

    void move_data();
    void move();
    void moveUndoRedoAlternate();
    void moveStepOfVanishedDeclarationEndsChain();

    void stepNames_data();
    void stepNames();
};

void tst_VariableEdits::renameRewritesReferences_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"var(--a)"_qs << u"var(--b)"_qs;
    QTest::newRow("with fallback") << u"var(--a, blue)"_qs << u"var(--b, blue)"_qs;
    QTest::newRow("spaces inside") << u"var( --a )"_qs << u"var( --b )"_qs;
    QTest::newRow("upper-case function") << u"VAR(--a)"_qs << u"VAR(--b)"_qs;
    QTest::newRow("inside calc") << u"calc(var(--a)*2)"_qs << u"calc(var(--b)*2)"_qs;
    QTest::newRow("nested fallback") << u"var(--x, var(--a))"_qs << u"var(--x, var(--b))"_qs;
    QTest::newRow("twice") << u"var(--a) var(--a,1px)"_qs << u"var(--b) var(--b,1px)"_qs;
    QTest::newRow("line break after the name") << u"var(--a\n)"_qs << u"var(--b\n)"_qs;
    QTest::newRow("longer name untouched") << u"var(--ab)"_qs << u"var(--ab)"_qs;
    QTest::newRow("other letter case of the name untouched") << u"var(--A)"_qs << u"var(--A)"_qs;
    QTest::newRow("string untouched") << u"\"var(--a)\""_qs << u"\"var(--a)\""_qs;
    QTest::newRow("single-quoted string with escaped quote untouched")
        << u"'it\\'s var(--a)' var(--a)"_qs << u"'it\\'s var(--a)' var(--b)"_qs;
    QTest::newRow("comment untouched") << u"/* var(--a) */ var(--a)"_qs << u"/* var(--a) */ var(--b)"_qs;
    QTest::newRow("other function name untouched") << u"myvar(--a) var(--a)"_qs << u"myvar(--a) var(--b)"_qs;
    QTest::newRow("the name alone untouched") << u"--a"_qs << u"--a"_qs;
    QTest::newRow("unclosed reference untouched") << u"var(--a"_qs << u"var(--a"_qs;
}

void tst_VariableEdits::renameRewritesReferences()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The rewrite itself, and through a rename of the file.
    QCOMPARE(variables::renameReferences(value, u"--a", u"--b").value_or(value), expected);

    VariablesBench bench(u":root{--a:red} .x{color:x}"_qs);
    const auto x = bench.ruleset(u".x");
    x->modifyProperties([&value](QList<model::CSSProperty> &properties) { properties[0].value = value; });
    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, u"--b"_qs), EditResult::Accepted);
    QCOMPARE(bench.text(), u":root{--b:red;} .x{color:"_qs + expected + u";}"_qs);

    QVERIFY(test::letOneTurnPass());
    bench.undoManager.undo();
    QCOMPARE(bench.text(), u":root{--a:red;} .x{color:"_qs + value + u";}"_qs);
    QVERIFY(!bench.undoManager.canRedo());
}

void tst_VariableEdits::renameReachesEveryDeclarationAndRawBlock()
{
    // Overrides keep applying, the keyframes keep referring, and one undo
    // restores all of it.
    const QString css = u":root{--a:red;--c:var(--a)} @media (min-width: 10px){:root{--a:blue}} "
                        u".x{color:var(--a);--ab:1} @keyframes pulse{from{color:var(--a)}to{color:\"var(--a)\"}}"_qs;
    VariablesBench bench(css);
    const QString before = bench.text();
    const QString generated = bench.file->generateCSS();
    QVERIFY2(before.contains(u"@keyframes pulse"), qPrintable(before));

    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, u"--brand"_qs), EditResult::Accepted);
    const QString after = bench.text();
    QVERIFY2(after.startsWith(u":root{--brand:red;--c:var(--brand);} :root{--brand:blue;} "
                              u".x{color:var(--brand);--ab:1;} @keyframes pulse"),
             qPrintable(after));
    QVERIFY2(after.contains(u"from{color:var(--brand)}") || after.contains(u"from {color: var(--brand)"),
             qPrintable(after));
    QVERIFY2(after.contains(u"\"var(--a)\""), qPrintable(after));
    QCOMPARE(bench.undoManager.undoActionName(), u"Rename Variable"_qs);

    QVERIFY(test::letOneTurnPass());
    bench.undoManager.undo();
    QCOMPARE(bench.text(), before);
    QCOMPARE(bench.file->generateCSS(), generated);
}

void tst_VariableEdits::renameKeepsCommentsAndOtherNames()
{
    VariablesBench bench(u":root{/* lead */ --a:1; /* trail */ --b:var(--a)}"_qs);
    const auto a = bench.declaration(u"--a");
    bench.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs);
    const model::CSSProperty renamed = bench.ruleset(u":root")->propertyAt(0);
    QCOMPARE(renamed.name, u"--z"_qs);
    QCOMPARE(renamed.id, a.id);
    QCOMPARE(renamed.leadingComments, QStringList{u"/* lead */"_qs});
    QCOMPARE(bench.ruleset(u":root")->properties().at(1).name, u"--b"_qs);
}

// A rename whose declarations were edited since cannot be undone; the alert
// that says so stands over the window whose undo it was, whichever window
// is active when it shows.
void tst_VariableEdits::refusedRenameUndoAlertsOverItsWindow()
{
    test::ScriptedAlerts alerts;
    VariablesBench bench(u":root{--a:1;} .x{color:var(--a);}"_qs);
    QObject window;
    bench.workspace.setWindow(&window);
    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs), EditResult::Accepted);
    QVERIFY(test::letOneTurnPass());
    bench.ruleset(u".x")->modifyProperties([](QList<model::CSSProperty> &properties) {
        properties[0].value = u"red"_qs;
    });
    bench.file->markChanged();
    const QString edited = bench.text();

    bench.undoManager.undo();
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().window.data(), &window);
    QVERIFY(alerts.alertRequests.first().message.contains(u"Rename Variable"_qs));
    QCOMPARE(bench.text(), edited);
    QVERIFY(!bench.undoManager.canUndo());
}

void tst_VariableEdits::invalidNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("dashes alone") << u"--"_qs;
    QTest::newRow("no leading dashes") << u"brand"_qs;
    QTest::newRow("one dash") << u"-brand"_qs;
    QTest::newRow("inner space") << u"--a b"_qs;
    QTest::newRow("tab") << u"--a\tb"_qs;
    QTest::newRow("line break") << u"--a\nb"_qs;
    QTest::newRow("semicolon") << u"--a;b"_qs;
    QTest::newRow("opening brace") << u"--a{"_qs;
    QTest::newRow("closing brace") << u"--a}"_qs;
    QTest::newRow("opening parenthesis") << u"--a("_qs;
    QTest::newRow("closing parenthesis") << u"--a)"_qs;
    QTest::newRow("double quote") << u"--a\""_qs;
    QTest::newRow("single quote") << u"--'a'"_qs;
    QTest::newRow("comment start") << u"--a/*b"_qs;
    QTest::newRow("comment end") << u"--a*/"_qs;
    QTest::newRow("colon") << u"--a:b"_qs;
    QTest::newRow("trailing backslash") << u"--a\\"_qs;
}

void tst_VariableEdits::invalidNamesAreRefused()
{
    QFETCH(QString, name);
    QVERIFY(!variables::isValidVariableName(name));

    VariablesBench bench(u":root{--a:1} .x{color:var(--a)}"_qs);
    const QString before = bench.text();
    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, name), EditResult::Refused);
    QCOMPARE(bench.text(), before);
    QVERIFY(!bench.undoManager.canUndo());
    QVERIFY(test::letOneTurnPass());
    QVERIFY(!bench.file->hasUnsavedChanges());
}

void tst_VariableEdits::unchangedNameChangesNothing()
{
    VariablesBench bench(u":root{--a:1;--b:2}"_qs);
    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, u"--a"_qs), EditResult::Accepted);
    QVERIFY(!bench.undoManager.canUndo());
    // Another variable's name is accepted: both then bear it.
    QCOMPARE(bench.editor().renameVariable(a.id, a.rulesetId, u"--b"_qs), EditResult::Accepted);
    QCOMPARE(bench.text(), u":root{--b:1;--b:2;}"_qs);
}

void tst_VariableEdits::updateValue()
{
    VariablesBench bench(u":root{--a:1px}"_qs);
    const auto a = bench.declaration(u"--a");
    bench.editor().updateVariable(a.id, a.rulesetId, u"1px"_qs);
    QVERIFY(!bench.undoManager.canUndo());

    bench.editor().updateVariable(a.id, a.rulesetId, u"2px"_qs);
    QVERIFY(test::letOneTurnPass());
    bench.editor().updateVariable(a.id, a.rulesetId, u"3px"_qs);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(bench.text(), u":root{--a:3px;}"_qs);
    bench.undoManager.undo();
    bench.undoManager.undo();
    QCOMPARE(bench.text(), u":root{--a:1px;}"_qs);
    QVERIFY(!bench.undoManager.canRedo());
}

void tst_VariableEdits::updateRefusesStructure()
{
    VariablesBench bench(u":root{--a:1px}"_qs);
    const auto a = bench.declaration(u"--a");
    QCOMPARE(bench.editor().updateVariable(a.id, a.rulesetId, u"1px; color: red"_qs), EditResult::Refused);
    QCOMPARE(bench.editor().updateVariable(a.id, a.rulesetId, u"}"_qs), EditResult::Refused);
    QCOMPARE(bench.editor().updateVariable(a.id, a.rulesetId, u"\"open"_qs), EditResult::Refused);
    QCOMPARE(bench.text(), u":root{--a:1px;}"_qs);
    QVERIFY(!bench.undoManager.canUndo());
}

void tst_VariableEdits::duplicateAndUndo()
{
    VariablesBench bench(u":root{/* c */ --x:1;--y:2}"_qs);
    const auto x = bench.declaration(u"--x");
    const std::optional<canvas::DeclarationId> copy = bench.editor().duplicateVariable(x.id, x.rulesetId);
    QVERIFY(copy && *copy != x.id);
    const model::CSSProperty made = bench.ruleset(u":root")->propertyAt(1);
    QCOMPARE(made.id, *copy);
    QCOMPARE(made.name, u"--x-copy"_qs);
    QVERIFY(made.leadingComments.isEmpty());
    QVERIFY(test::letOneTurnPass());
    // A second copy lands right after the source too, with the same name.
    bench.editor().duplicateVariable(x.id, x.rulesetId);
    QCOMPARE(bench.text(), u":root{--x:1;--x-copy:1;--x-copy:1;--y:2;}"_qs);
    QVERIFY(test::letOneTurnPass());
    bench.undoManager.undo();
    QCOMPARE(bench.ruleset(u":root")->properties().at(1).id, *copy);
    bench.undoManager.undo();
    QCOMPARE(bench.text(), u":root{--x:1;--y:2;}"_qs);
}

void tst_VariableEdits::deleteAndUndo()
{
    VariablesBench bench(u":root{--a:1;/* keep */ --b:2 /* tail */;--c:3} .x{--d:4}"_qs);
    const auto b = bench.declaration(u"--b");
    const auto d = bench.declaration(u"--d");
    const model::CSSProperty original = bench.ruleset(u":root")->properties().at(1);
    bench.workspace.setSelectedVariablePropertyId(b.id);
    bench.workspace.setSelectedVariableRulesetId(b.rulesetId);

    // Deleting another variable leaves the selection.
    bench.editor().deleteVariable(d.id, d.rulesetId);
    QCOMPARE(bench.workspace.selectedVariablePropertyId(), std::optional(b.id));
    QVERIFY(test::letOneTurnPass());

    bench.editor().deleteVariable(b.id, b.rulesetId);
    QCOMPARE(bench.text(), u":root{--a:1;--c:3;} .x{}"_qs);
    QVERIFY(!bench.workspace.selectedVariablePropertyId());
    QVERIFY(!bench.workspace.selectedVariableRulesetId());
    QVERIFY(test::letOneTurnPass());

    // Undo puts it back with its id and comments; at the end when the
    // ruleset has become shorter.
    const auto a = bench.declaration(u"--a");
    const auto c = bench.declaration(u"--c");
    bench.editor().deleteVariable(a.id, a.rulesetId);
    bench.editor().deleteVariable(c.id, c.rulesetId);
    QVERIFY(test::letOneTurnPass());
    bench.undoManager.undo(); // both of the last turn
    QCOMPARE(bench.text(), u":root{--a:1;--c:3;} .x{}"_qs);
    QVERIFY(test::letOneTurnPass());
    bench.editor().deleteVariable(a.id, a.rulesetId);
    QVERIFY(test::letOneTurnPass());
    bench.undoManager.undo(); // --a
    bench.undoManager.undo(); // --b, at index 1
    QCOMPARE(bench.ruleset(u":root")->properties().at(1), original);
    QVERIFY(!bench.workspace.selectedVariablePropertyId());
}

void tst_VariableEdits::withoutUndoManager()
{
    VariablesBench bench(u":root{--a:1;--b:2}"_qs, VariablesBench::Undo::Absent);
    const auto a = bench.declaration(u"--a");
    bench.editor().updateVariable(a.id, a.rulesetId, u"5"_qs);
    bench.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs);
    bench.editor().duplicateVariable(a.id, a.rulesetId);
    QCOMPARE(bench.text(), u":root{--z:5;--z-copy:5;--b:2;}"_qs);
    // Moves need the undo manager.
    bench.editor().moveVariable(a.id, std::nullopt);
    QCOMPARE(bench.text(), u":root{--z:5;--z-copy:5;--b:2;}"_qs);
    QVERIFY(test::letOneTurnPass());
    QVERIFY(bench.file->hasUnsavedChanges());
}

void tst_VariableEdits::move_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("before"); // empty: the end
    QTest::addColumn<QString>("moved");
    QTest::addColumn<bool>("registered");

    QTest::newRow("within a ruleset") << u":root{--a:1;--b:2;--c:3}"_qs << u"--c"_qs << u"--a"_qs
                                      << u":root{--c:3;--a:1;--b:2;}"_qs << true;
    QTest::newRow("into another ruleset, before the drop row")
        << u":root{--a:1;color:red;--b:2} .x{color:blue;--c:3;--d:4}"_qs << u"--a"_qs << u"--d"_qs
        << u":root{color:red;--b:2;} .x{color:blue;--c:3;--a:1;--d:4;}"_qs << true;
    QTest::newRow("to the end: behind the last ruleset holding variables")
        << u":root{--a:1;--b:2} .x{--c:3;color:red} .y{color:blue}"_qs << u"--a"_qs << QString()
        << u":root{--b:2;} .x{--c:3;color:red;--a:1;} .y{color:blue;}"_qs << true;
    QTest::newRow("before its own next variable: nothing")
        << u":root{--a:1;color:red;--b:2}"_qs << u"--a"_qs << u"--b"_qs << u":root{--a:1;color:red;--b:2;}"_qs << false;
    QTest::newRow("the last variable to the end: nothing")
        << u":root{--a:1} .x{--b:2;color:red}"_qs << u"--b"_qs << QString() << u":root{--a:1;} .x{--b:2;color:red;}"_qs
        << false;
    QTest::newRow("before itself: nothing")
        << u":root{--a:1;--b:2}"_qs << u"--a"_qs << u"--a"_qs << u":root{--a:1;--b:2;}"_qs << false;
}

void tst_VariableEdits::move()
{
    QFETCH(QString, css);
    QFETCH(QString, source);
    QFETCH(QString, before);
    QFETCH(QString, moved);
    QFETCH(bool, registered);

    VariablesBench bench(css);
    const QString original = bench.text();
    const canvas::DeclarationId sourceId = bench.declaration(source).id;
    std::optional<canvas::DeclarationId> beforeId;
    if (!before.isEmpty())
        beforeId = bench.declaration(before).id;
    bench.editor().moveVariable(sourceId, beforeId);
    QCOMPARE(bench.text(), moved);
    QCOMPARE(bench.undoManager.canUndo(), registered);
    if (!registered)
        return;
    QCOMPARE(bench.undoManager.undoActionName(), u"Move Variable"_qs);
    QVERIFY(test::letOneTurnPass());
    // Undo puts it back where it came from, redo where the move put it.
    bench.undoManager.undo();
    QCOMPARE(bench.text(), original);
    QCOMPARE(bench.undoManager.redoActionName(), u"Move Variable"_qs);
    bench.undoManager.redo();
    QCOMPARE(bench.text(), moved);
    // The id survives.
    QCOMPARE(bench.declaration(source).id, sourceId);
}

void tst_VariableEdits::moveUndoRedoAlternate()
{
    // --a leaves :root for .x; its next variable was the first one of .x,
    // yet undo brings it back into :root at its old place.
    VariablesBench bench(u":root{--a:1;color:red} .x{--b:2;--c:3}"_qs);
    const QString original = bench.text();
    bench.editor().moveVariable(bench.declaration(u"--a").id, bench.declaration(u"--c").id);
    const QString moved = u":root{color:red;} .x{--b:2;--a:1;--c:3;}"_qs;
    QCOMPARE(bench.text(), moved);
    QVERIFY(test::letOneTurnPass());
    for (int round = 0; round < 3; ++round) {
        bench.undoManager.undo();
        QCOMPARE(bench.text(), original);
        bench.undoManager.redo();
        QCOMPARE(bench.text(), moved);
    }
}

void tst_VariableEdits::moveStepOfVanishedDeclarationEndsChain()
{
    VariablesBench bench(u":root{--a:1;--b:2;--c:3}"_qs);
    const auto a = bench.declaration(u"--a");
    bench.editor().moveVariable(a.id, std::nullopt);
    QVERIFY(test::letOneTurnPass());
    // Gone without a step of its own (as through the code tab).
    bench.ruleset(u":root")->modifyProperties([](QList<model::CSSProperty> &properties) { properties.removeLast(); });
    const QString before = bench.text();
    bench.undoManager.undo();
    QCOMPARE(bench.text(), before);
    QVERIFY(!bench.undoManager.canRedo());
}

void tst_VariableEdits::stepNames_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("name");
    QTest::newRow("update") << 0 << u"Edit Variable"_qs;
    QTest::newRow("rename") << 1 << u"Rename Variable"_qs;
    QTest::newRow("duplicate") << 2 << u"Duplicate Variable"_qs;
    QTest::newRow("delete") << 3 << u"Delete Variable"_qs;
    QTest::newRow("move") << 4 << u"Move Variable"_qs;
}

void tst_VariableEdits::stepNames()
{
    QFETCH(int, operation);
    VariablesBench bench(u":root{--a:1;--b:2}"_qs);
    const auto a = bench.declaration(u"--a");
    variables::VariableEdits editor = bench.editor();
    switch (operation) {
    case 0:
        editor.updateVariable(a.id, a.rulesetId, u"2"_qs);
        break;
    case 1:
        editor.renameVariable(a.id, a.rulesetId, u"--z"_qs);
        break;
    case 2:
        editor.duplicateVariable(a.id, a.rulesetId);
        break;
    case 3:
        editor.deleteVariable(a.id, a.rulesetId);
        break;
    default:
        editor.moveVariable(a.id, std::nullopt);
        break;
    }
    QTEST(bench.undoManager.undoActionName(), "name");
}

QTEST_GUILESS_MAIN(tst_VariableEdits)
#include "tst_variableedits.moc"
