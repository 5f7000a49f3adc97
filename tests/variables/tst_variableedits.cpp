// The edits of the variables tab on the model, with their undo steps:
// values, renames with their references, duplicates, deletions and moves.

#include "ScriptedAlerts.h"
#include "VariablesFixture.h"

#include "variables/VariableNames.h"

#include <QTest>

using namespace velorin;
using test::VariablesFixture;
using variables::EditResult;

// Each test builds a file from CSS text, edits it through VariableEdits and compares the file's
// text before and after. Steps registered in one turn of the event loop are undone together, so
// the tests let a turn pass between edits that are to be undone one by one.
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

// Every row renames --a to --b. Only a name in a closed var() call, in any letter case of the
// function, is a reference; the rows that expect their own value back show what has to stay.
void tst_VariableEdits::renameRewritesReferences_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"var(--a)"_qs << u"var(--b)"_qs;
    QTest::newRow("with fallback") << u"var(--a, blue)"_qs << u"var(--b, blue)"_qs;
    QTest::newRow("spaces inside") << u"var( --a )"_qs << u"var( --b )"_qs;
    QTest::newRow("upper-case function") << u"VAR(--a)"_qs << u"VAR(--b)"_qs;
    QTest::newRow("inside calc") << u"calc(var(--a)*2)"_qs << u"calc(var(--b)*2)"_qs;
    // The outer reference is to another name, so the search has to go on into the fallback.
    QTest::newRow("nested fallback") << u"var(--x, var(--a))"_qs << u"var(--x, var(--b))"_qs;
    QTest::newRow("twice") << u"var(--a) var(--a,1px)"_qs << u"var(--b) var(--b,1px)"_qs;
    QTest::newRow("line break after the name") << u"var(--a\n)"_qs << u"var(--b\n)"_qs;
    // The name is compared as a whole: --a is only the beginning of --ab.
    QTest::newRow("longer name untouched") << u"var(--ab)"_qs << u"var(--ab)"_qs;
    QTest::newRow("other letter case of the name untouched") << u"var(--A)"_qs << u"var(--A)"_qs;
    QTest::newRow("string untouched") << u"\"var(--a)\""_qs << u"\"var(--a)\""_qs;
    // The escaped quote does not end the string, so the first var(--a) is still inside it and only
    // the second one changes.
    QTest::newRow("single-quoted string with escaped quote untouched")
        << u"'it\\'s var(--a)' var(--a)"_qs << u"'it\\'s var(--a)' var(--b)"_qs;
    QTest::newRow("comment untouched") << u"/* var(--a) */ var(--a)"_qs << u"/* var(--a) */ var(--b)"_qs;
    // The letters var( also end another function's name, which must not count as a reference.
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

    VariablesFixture fixture(u":root{--a:red} .x{color:x}"_qs);
    const auto x = fixture.ruleset(u".x");
    // The value is put into the model directly, not through the parser, so that even an unclosed
    // call reaches the rename exactly as the row has it. It registers no step, hence the undo
    // below returns to this value and not to x.
    x->modifyProperties([&value](QList<model::CSSProperty> &properties) { properties[0].value = value; });
    const auto a = fixture.declaration(u"--a");
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, u"--b"_qs), EditResult::Accepted);
    QCOMPARE(fixture.text(), u":root{--b:red;} .x{color:"_qs + expected + u";}"_qs);

    QVERIFY(test::letOneTurnPass());
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), u":root{--a:red;} .x{color:"_qs + value + u";}"_qs);
    // An undone rename leaves no redo step, unlike an undone move.
    QVERIFY(!fixture.undoManager.canRedo());
}

void tst_VariableEdits::renameReachesEveryDeclarationAndRawBlock()
{
    // Overrides keep applying, the keyframes keep referring, and one undo
    // restores all of it.
    const QString css = u":root{--a:red;--c:var(--a)} @media (min-width: 10px){:root{--a:blue}} "
                        u".x{color:var(--a);--ab:1} @keyframes pulse{from{color:var(--a)}to{color:\"var(--a)\"}}"_qs;
    VariablesFixture fixture(css);
    const QString before = fixture.text();
    // The generated CSS is kept besides the description, which leaves out things such as the media
    // query around a ruleset.
    const QString generated = fixture.file->generateCSS();
    // Makes sure that the keyframes are part of the description; without them the checks on the
    // raw block would prove nothing.
    QVERIFY2(before.contains(u"@keyframes pulse"), qPrintable(before));

    const auto a = fixture.declaration(u"--a");
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, u"--brand"_qs), EditResult::Accepted);
    const QString after = fixture.text();
    // Both declarations get the new name, the one in the media query too, and so do the
    // references, while --ab keeps its name.
    QVERIFY2(after.startsWith(u":root{--brand:red;--c:var(--brand);} :root{--brand:blue;} "
                              u".x{color:var(--brand);--ab:1;} @keyframes pulse"),
             qPrintable(after));
    // Either spacing is accepted, as the test is about the name in the raw block and not about its
    // layout.
    QVERIFY2(after.contains(u"from{color:var(--brand)}") || after.contains(u"from {color: var(--brand)"),
             qPrintable(after));
    // Text in quotes is no reference in a raw block either.
    QVERIFY2(after.contains(u"\"var(--a)\""), qPrintable(after));
    QCOMPARE(fixture.undoManager.undoActionName(), u"Rename Variable"_qs);

    QVERIFY(test::letOneTurnPass());
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), before);
    QCOMPARE(fixture.file->generateCSS(), generated);
}

void tst_VariableEdits::renameKeepsCommentsAndOtherNames()
{
    VariablesFixture fixture(u":root{/* lead */ --a:1; /* trail */ --b:var(--a)}"_qs);
    const auto a = fixture.declaration(u"--a");
    fixture.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs);
    const model::CSSProperty renamed = fixture.ruleset(u":root")->propertyAt(0);
    QCOMPARE(renamed.name, u"--z"_qs);
    // The declaration keeps its id through the rename, so whoever holds the id still finds it.
    QCOMPARE(renamed.id, a.id);
    QCOMPARE(renamed.leadingComments, QStringList{u"/* lead */"_qs});
    QCOMPARE(fixture.ruleset(u":root")->properties().at(1).name, u"--b"_qs);
}

// A rename whose declarations were edited since cannot be undone; the alert
// that says so stands over the window whose undo it was, whichever window
// is active when it shows.
void tst_VariableEdits::refusedRenameUndoAlertsOverItsWindow()
{
    // Collects the requests for alerts, so that the refusal can be read from the list below.
    test::ScriptedAlerts alerts;
    VariablesFixture fixture(u":root{--a:1;} .x{color:var(--a);}"_qs);
    QObject window;
    fixture.workspace.setWindow(&window);
    const auto a = fixture.declaration(u"--a");
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs), EditResult::Accepted);
    QVERIFY(test::letOneTurnPass());
    // Changes a value that the rename had rewritten, without registering a step, so the undo meets
    // a state other than the one it left.
    fixture.ruleset(u".x")->modifyProperties(
        [](QList<model::CSSProperty> &properties) { properties[0].value = u"red"_qs; });
    fixture.file->markChanged();
    const QString edited = fixture.text();

    fixture.undoManager.undo();
    // Waits for the alert, which need not have been requested by the time undo() returns.
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().window.data(), &window);
    QVERIFY(alerts.alertRequests.first().message.contains(u"Rename Variable"_qs));
    // The refused undo restores nothing at all: the edited value and the new names both stay.
    QCOMPARE(fixture.text(), edited);
    // The step is used up although it was refused, so the same alert cannot be called up again by
    // another undo.
    QVERIFY(!fixture.undoManager.canUndo());
}

// Each name either lacks the two dashes with something behind them or holds a character that would
// end or break the declaration it is written into.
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
    // A backslash at the end would escape whatever is written after the name.
    QTest::newRow("trailing backslash") << u"--a\\"_qs;
}

void tst_VariableEdits::invalidNamesAreRefused()
{
    QFETCH(QString, name);
    // The check is tested alone first, then through a rename, which has to refuse the same names.
    QVERIFY(!variables::isValidVariableName(name));

    VariablesFixture fixture(u":root{--a:1} .x{color:var(--a)}"_qs);
    const QString before = fixture.text();
    const auto a = fixture.declaration(u"--a");
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, name), EditResult::Refused);
    QCOMPARE(fixture.text(), before);
    QVERIFY(!fixture.undoManager.canUndo());
    // A turn passes before the file is asked, so that a change noted late would still be seen.
    QVERIFY(test::letOneTurnPass());
    QVERIFY(!fixture.file->hasUnsavedChanges());
}

void tst_VariableEdits::unchangedNameChangesNothing()
{
    VariablesFixture fixture(u":root{--a:1;--b:2}"_qs);
    const auto a = fixture.declaration(u"--a");
    // Keeping the name is a success and not a refusal, but it registers no step.
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, u"--a"_qs), EditResult::Accepted);
    QVERIFY(!fixture.undoManager.canUndo());
    // Another variable's name is accepted: both then bear it.
    QCOMPARE(fixture.editor().renameVariable(a.id, a.rulesetId, u"--b"_qs), EditResult::Accepted);
    // The two declarations are not joined; each keeps its own value and place.
    QCOMPARE(fixture.text(), u":root{--b:1;--b:2;}"_qs);
}

void tst_VariableEdits::updateValue()
{
    VariablesFixture fixture(u":root{--a:1px}"_qs);
    const auto a = fixture.declaration(u"--a");
    fixture.editor().updateVariable(a.id, a.rulesetId, u"1px"_qs);
    // Setting the value it already has must not leave an undo step that does nothing.
    QVERIFY(!fixture.undoManager.canUndo());

    fixture.editor().updateVariable(a.id, a.rulesetId, u"2px"_qs);
    // Closes the step for 2px; without this turn both edits would be one step, and the first undo
    // would already go back to 1px.
    QVERIFY(test::letOneTurnPass());
    fixture.editor().updateVariable(a.id, a.rulesetId, u"3px"_qs);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(fixture.text(), u":root{--a:3px;}"_qs);
    fixture.undoManager.undo();
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), u":root{--a:1px;}"_qs);
    QVERIFY(!fixture.undoManager.canRedo());
}

void tst_VariableEdits::updateRefusesStructure()
{
    VariablesFixture fixture(u":root{--a:1px}"_qs);
    const auto a = fixture.declaration(u"--a");
    // The semicolon would end the value and make the rest a second declaration. The next two would
    // close the ruleset and leave a string open, so all three are refused and the old value stays.
    QCOMPARE(fixture.editor().updateVariable(a.id, a.rulesetId, u"1px; color: red"_qs), EditResult::Refused);
    QCOMPARE(fixture.editor().updateVariable(a.id, a.rulesetId, u"}"_qs), EditResult::Refused);
    QCOMPARE(fixture.editor().updateVariable(a.id, a.rulesetId, u"\"open"_qs), EditResult::Refused);
    QCOMPARE(fixture.text(), u":root{--a:1px;}"_qs);
    QVERIFY(!fixture.undoManager.canUndo());
}

void tst_VariableEdits::duplicateAndUndo()
{
    VariablesFixture fixture(u":root{/* c */ --x:1;--y:2}"_qs);
    const auto x = fixture.declaration(u"--x");
    const std::optional<model::DeclarationId> copy = fixture.editor().duplicateVariable(x.id, x.rulesetId);
    // The copy is a declaration of its own and needs an id that differs from its source's, as
    // edits find declarations by id.
    QVERIFY(copy && *copy != x.id);
    const model::CSSProperty made = fixture.ruleset(u":root")->propertyAt(1);
    QCOMPARE(made.id, *copy);
    QCOMPARE(made.name, u"--x-copy"_qs);
    // The comment belongs to the source and is not repeated before the copy.
    QVERIFY(made.leadingComments.isEmpty());
    QVERIFY(test::letOneTurnPass());
    // A second copy lands right after the source too, with the same name.
    fixture.editor().duplicateVariable(x.id, x.rulesetId);
    // The second copy goes in at index 1 and pushes the first one to index 2.
    QCOMPARE(fixture.text(), u":root{--x:1;--x-copy:1;--x-copy:1;--y:2;}"_qs);
    QVERIFY(test::letOneTurnPass());
    fixture.undoManager.undo();
    // Both copies have the same name and value, so only the id shows that the undo removed the
    // later one.
    QCOMPARE(fixture.ruleset(u":root")->properties().at(1).id, *copy);
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), u":root{--x:1;--y:2;}"_qs);
}

void tst_VariableEdits::deleteAndUndo()
{
    VariablesFixture fixture(u":root{--a:1;/* keep */ --b:2 /* tail */;--c:3} .x{--d:4}"_qs);
    const auto b = fixture.declaration(u"--b");
    const auto d = fixture.declaration(u"--d");
    // Kept whole, with id and comments, to compare with what undo brings back at the end.
    const model::CSSProperty original = fixture.ruleset(u":root")->properties().at(1);
    // A selected variable is held as two ids, its own and its ruleset's, and both have to be
    // cleared when it is deleted.
    fixture.workspace.setSelectedVariablePropertyId(b.id);
    fixture.workspace.setSelectedVariableRulesetId(b.rulesetId);

    // Deleting another variable leaves the selection.
    fixture.editor().deleteVariable(d.id, d.rulesetId);
    QCOMPARE(fixture.workspace.selectedVariablePropertyId(), std::optional(b.id));
    QVERIFY(test::letOneTurnPass());

    fixture.editor().deleteVariable(b.id, b.rulesetId);
    // The ruleset .x has lost its only declaration and stays as an empty one.
    QCOMPARE(fixture.text(), u":root{--a:1;--c:3;} .x{}"_qs);
    QVERIFY(!fixture.workspace.selectedVariablePropertyId());
    QVERIFY(!fixture.workspace.selectedVariableRulesetId());
    QVERIFY(test::letOneTurnPass());

    // Undo puts it back with its id and comments; at the end when the
    // ruleset has become shorter.
    const auto a = fixture.declaration(u"--a");
    const auto c = fixture.declaration(u"--c");
    fixture.editor().deleteVariable(a.id, a.rulesetId);
    // Deleted in the same turn as --a, so both belong to one step. With --a gone, --c leaves from
    // index 0, and the undo has to end with --a in front of it again.
    fixture.editor().deleteVariable(c.id, c.rulesetId);
    QVERIFY(test::letOneTurnPass());
    fixture.undoManager.undo(); // both of the last turn
    QCOMPARE(fixture.text(), u":root{--a:1;--c:3;} .x{}"_qs);
    QVERIFY(test::letOneTurnPass());
    fixture.editor().deleteVariable(a.id, a.rulesetId);
    QVERIFY(test::letOneTurnPass());
    fixture.undoManager.undo(); // --a
    // With --a back at index 0 and --c behind it, --b returns between them, where it was deleted.
    fixture.undoManager.undo(); // --b, at index 1
    QCOMPARE(fixture.ruleset(u":root")->properties().at(1), original);
    // Undo brings the declaration back but does not select it again.
    QVERIFY(!fixture.workspace.selectedVariablePropertyId());
}

// With no undo manager the edits still change the file, only without steps; a move alone does
// nothing.
void tst_VariableEdits::withoutUndoManager()
{
    VariablesFixture fixture(u":root{--a:1;--b:2}"_qs, VariablesFixture::Undo::Absent);
    const auto a = fixture.declaration(u"--a");
    fixture.editor().updateVariable(a.id, a.rulesetId, u"5"_qs);
    fixture.editor().renameVariable(a.id, a.rulesetId, u"--z"_qs);
    fixture.editor().duplicateVariable(a.id, a.rulesetId);
    // The id taken at the start serves all three edits: the value becomes 5, the name --z, and the
    // copy is made from both.
    QCOMPARE(fixture.text(), u":root{--z:5;--z-copy:5;--b:2;}"_qs);
    // Moves need the undo manager.
    fixture.editor().moveVariable(a.id, std::nullopt);
    QCOMPARE(fixture.text(), u":root{--z:5;--z-copy:5;--b:2;}"_qs);
    QVERIFY(test::letOneTurnPass());
    // The edits mark the file as changed even though no step was registered.
    QVERIFY(fixture.file->hasUnsavedChanges());
}

// The expected text is given for each move, and registered tells whether it leaves an undo step. A
// move that would not change the order of the variables has to leave the file and the undo steps
// alone.
void tst_VariableEdits::move_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("before"); // empty: the end
    QTest::addColumn<QString>("moved");
    QTest::addColumn<bool>("registered");

    QTest::newRow("within a ruleset") << u":root{--a:1;--b:2;--c:3}"_qs << u"--c"_qs << u"--a"_qs
                                      << u":root{--c:3;--a:1;--b:2;}"_qs << true;
    // Only --a leaves :root; color, which is no variable, stays where it is. In .x the moved
    // declaration goes directly before --d, behind --c.
    QTest::newRow("into another ruleset, before the drop row")
        << u":root{--a:1;color:red;--b:2} .x{color:blue;--c:3;--d:4}"_qs << u"--a"_qs << u"--d"_qs
        << u":root{color:red;--b:2;} .x{color:blue;--c:3;--a:1;--d:4;}"_qs << true;
    // The end is the end of .x, after its color, as .y holds no variables and is passed over.
    QTest::newRow("to the end: behind the last ruleset holding variables")
        << u":root{--a:1;--b:2} .x{--c:3;color:red} .y{color:blue}"_qs << u"--a"_qs << QString()
        << u":root{--b:2;} .x{--c:3;color:red;--a:1;} .y{color:blue;}"_qs << true;
    // In the list of variables --a already stands before --b; the color between them does not
    // count, so nothing moves.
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

    VariablesFixture fixture(css);
    const QString original = fixture.text();
    const model::DeclarationId sourceId = fixture.declaration(source).id;
    std::optional<model::DeclarationId> beforeId;
    // An empty column leaves beforeId without a value, which asks for a move to the end.
    if (!before.isEmpty())
        beforeId = fixture.declaration(before).id;
    fixture.editor().moveVariable(sourceId, beforeId);
    QCOMPARE(fixture.text(), moved);
    QCOMPARE(fixture.undoManager.canUndo(), registered);
    // The rest is about undoing the step, and these rows have none.
    if (!registered)
        return;
    QCOMPARE(fixture.undoManager.undoActionName(), u"Move Variable"_qs);
    QVERIFY(test::letOneTurnPass());
    // Undo puts it back where it came from, redo where the move put it.
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), original);
    // The step keeps its name when undo turns it into a redo.
    QCOMPARE(fixture.undoManager.redoActionName(), u"Move Variable"_qs);
    fixture.undoManager.redo();
    QCOMPARE(fixture.text(), moved);
    // The id survives.
    QCOMPARE(fixture.declaration(source).id, sourceId);
}

void tst_VariableEdits::moveUndoRedoAlternate()
{
    // --a leaves :root for .x; its next variable was the first one of .x,
    // yet undo brings it back into :root at its old place.
    VariablesFixture fixture(u":root{--a:1;color:red} .x{--b:2;--c:3}"_qs);
    const QString original = fixture.text();
    // Once --a is gone from :root no variable is left there, so the old place cannot be found by
    // the variable that follows: that is --b, in .x.
    fixture.editor().moveVariable(fixture.declaration(u"--a").id, fixture.declaration(u"--c").id);
    const QString moved = u":root{color:red;} .x{--b:2;--a:1;--c:3;}"_qs;
    QCOMPARE(fixture.text(), moved);
    QVERIFY(test::letOneTurnPass());
    // Each undo has to register the redo and each redo the next undo. Several rounds would show a
    // place that shifts a little every time.
    for (int round = 0; round < 3; ++round) {
        fixture.undoManager.undo();
        QCOMPARE(fixture.text(), original);
        fixture.undoManager.redo();
        QCOMPARE(fixture.text(), moved);
    }
}

void tst_VariableEdits::moveStepOfVanishedDeclarationEndsChain()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    const auto a = fixture.declaration(u"--a");
    // Puts --a behind --c, which makes it the last declaration, the one that is removed below.
    fixture.editor().moveVariable(a.id, std::nullopt);
    QVERIFY(test::letOneTurnPass());
    // Gone without a step of its own (as through the code tab).
    fixture.ruleset(u":root")->modifyProperties([](QList<model::CSSProperty> &properties) { properties.removeLast(); });
    const QString before = fixture.text();
    fixture.undoManager.undo();
    QCOMPARE(fixture.text(), before);
    // With its declaration gone the undo changes nothing and registers no redo, so no further step
    // is made from it.
    QVERIFY(!fixture.undoManager.canRedo());
}

// The number picks the edit in the switch of the test; the name is what the undo manager reports
// for its step.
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
    VariablesFixture fixture(u":root{--a:1;--b:2}"_qs);
    const auto a = fixture.declaration(u"--a");
    variables::VariableEdits editor = fixture.editor();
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
    // Row 4, the move to the end; --a comes first of two, so the move changes the order and
    // registers a step.
    default:
        editor.moveVariable(a.id, std::nullopt);
        break;
    }
    // Read in the same turn as the edit: the name is there before the turn has passed.
    QTEST(fixture.undoManager.undoActionName(), "name");
}

QTEST_GUILESS_MAIN(tst_VariableEdits)
#include "tst_variableedits.moc"
