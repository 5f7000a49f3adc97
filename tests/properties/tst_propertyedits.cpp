/*
 * Drives the property panel's controller without widgets, through short scripts or direct calls,
 * and checks the stylesheet, the open edit and the undo and redo names that result. The two tables
 * cover text edits and value pickers, and differ mainly in redo: undoing a text edit offers none,
 * while undoing a picker change does. The tests after them cover what a table row can't show: late
 * reports, signals, refused texts and the file on disk. Undo steps made in the same turn of the
 * event loop merge, so some tests let a turn pass first.
 */
#include "PanelFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSRulesetNotifier.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velorin::model::AppPreferences;
using velorin::properties::EditCommit;
using velorin::test::letOneTurnPass;
using velorin::test::PanelFixture;

// Editing a declaration row: the edit session from its start to its end, the
// undo step it leaves, and picker changes with their undo and redo chain.
class tst_PropertyEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void edits_data();
    void edits();
    void pickers_data();
    void pickers();

    void lateReportsOfALeftRowAreIgnored();
    void clickInsideTheEditedRowKeepsTheSession();
    void liveWritesTouchOnlyTheCapturedDeclarations();
    void returnWithBlankOrStructuralTextKeepsTheEditOpen_data();
    void returnWithBlankOrStructuralTextKeepsTheEditOpen();
    void pickerCapturesBeforeItsFirstWrite();
    void deletingTheEditedDeclarationEndsItsEditFirst();
    void whereTheKeyboardGoesWhenAnEditEnds();
    void autoSaveWaitsForTheEditsEnd_data();
    void autoSaveWaitsForTheEditsEnd();

private:
    // A member, so that the temporary settings last as long as the test object and cover the whole
    // run.
    velorin::test::TemporarySettings m_settings;
};

void tst_PropertyEdits::initTestCase()
{
    QVERIFY(m_settings.isValid());
    // The preference is shared by the whole process. Only autoSaveWaitsForTheEditsEnd turns it on,
    // and it turns it off again itself.
    AppPreferences::shared().setAutoSave(false);
}

void tst_PropertyEdits::cleanup()
{
    // Qt Test calls this after each data row too, so a turn of the event loop passes between one
    // row's fixture and the next.
    QVERIFY(letOneTurnPass());
}

// Each row: a stylesheet, the selection (positions) and the shown ruleset, a
// script of the panel's inputs (see PanelFixture::run), then the rulesets,
// whether a row is still being edited and what the Edit menu offers.
void tst_PropertyEdits::edits_data()
{
    QTest::addColumn<QString>("css");
    // An empty list selects no ruleset, and the edit then reaches the shown one only.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("undoName");
    QTest::addColumn<QString>("redoName");

    const QString single = QStringLiteral(".a{color:red}");
    const QString edit = QStringLiteral("Edit Property");

    // One ruleset.
    QTest::newRow("single: Return commits one step")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blu", "type color: blue", "return"}
        << ".a{color:blue}" << false << edit << "";
    // The empty last column is deliberate: undoing a text edit leaves nothing to redo, unlike the
    // undo of a picker change in pickers_data().
    QTest::newRow("single: undo puts the value back, with no redo")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blue", "return", "undo"}
        << ".a{color:red}" << false << ""
        << "";
    // Whether a step is registered depends on the texts at the start and at the end. Blue was in
    // the model for a while, but red to red is no change.
    QTest::newRow("single: typed away and back registers nothing")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blue", "type color: red", "return"}
        << ".a{color:red}" << false << ""
        << "";
    // Both halves are trimmed: the name "color \t" is stored as color, the value "blue\t " as
    // blue.
    QTest::newRow("single: the commit trims spaces and tabs")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type  color \t: blue\t ", "return"}
        << ".a{color:blue}" << false << edit << "";
    // The undo has to put back the name as well as the value, so background becomes color again.
    QTest::newRow("single: rename and undo")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type background: red", "return", "turn", "undo"}
        << ".a{color:red}" << false << ""
        << "";
    // Name and value were both changed by live writes, so Escape has to write both back: colour:
    // blue becomes color: red.
    QTest::newRow("single: Escape puts the start texts back, no step")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type colour: blue", "escape"} << ".a{color:red}"
        << false << ""
        << "";
    QTest::newRow("single: a click elsewhere commits")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blue", "elsewhere"}
        << ".a{color:blue}" << false << edit << "";
    // A blank value is not written, so the model still holds blue when the click comes. Leaving
    // must go back to the red of the start, not settle for the last text that could be stored.
    QTest::newRow("single: the value emptied, then a click elsewhere cancels")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blue", "type color: ", "elsewhere"}
        << ".a{color:red}" << false << ""
        << "";
    // The same rule for a blank name. A click elsewhere can't keep the edit open as a refused
    // Return does, so it cancels.
    QTest::newRow("single: the name emptied, then a click elsewhere cancels")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type : blue", "elsewhere"} << ".a{color:red}"
        << false << ""
        << "";
    // Stored as typed, the semicolon would end color and make margin a second declaration. The
    // whole text is dropped, not just the part after the semicolon.
    QTest::newRow("single: text that would split the declaration, then a click elsewhere cancels")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: red; margin: 0", "elsewhere"}
        << ".a{color:red}" << false << ""
        << "";
    // Semicolons and braces count as structure only outside strings, so a plain search for these
    // characters would refuse a valid value.
    QTest::newRow("single: a semicolon inside a string is committed")
        << ".a{content:\"x\"}" << QList<int>{} << 0 << QStringList{"begin content", "type content: \"a;b{}\"", "return"}
        << ".a{content:\"a;b{}\"}" << false << edit << "";
    // The semicolon in the data URL stands inside the parentheses of url( ), where it does not end
    // the declaration.
    QTest::newRow("single: a semicolon inside parentheses is committed")
        << ".a{background:none}" << QList<int>{} << 0
        << QStringList{"begin background", "type background: url(data:image/png;base64,AA==)", "return"}
        << ".a{background:url(data:image/png;base64,AA==)}" << false << edit << "";

    // Several rulesets selected, the first shown.
    const QString threeRed = QStringLiteral(".a{color:red} .b{color:red} .c{color:red}");
    // There is no Return in this script: the edit is still open, all three rulesets already hold
    // blue, and no undo step exists until the edit ends.
    QTest::newRow("multi, same values: every keystroke reaches all")
        << threeRed << QList<int>{0, 1, 2} << 0 << QStringList{"begin color", "type color: blue"}
        << ".a{color:blue} .b{color:blue} .c{color:blue}" << true << ""
        << "";
    QTest::newRow("multi, same values: undo puts red back in all")
        << threeRed << QList<int>{0, 1, 2} << 0 << QStringList{"begin color", "type color: blue", "return", "undo"}
        << threeRed << false << ""
        << "";

    const QString mixed = QStringLiteral(".a{color:red} .b{color:green}");
    // The rulesets start with different values, red and green, and one typed text replaces both.
    QTest::newRow("multi, Mixed: Return keeps the typed value in both")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: blue", "return"}
        << ".a{color:blue} .b{color:blue}" << false << edit << "";
    // One old value for the whole edit would not do: the step has to remember red for .a and green
    // for .b.
    QTest::newRow("multi, Mixed: undo gives each ruleset its own value")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: blue", "return", "undo"} << mixed
        << false << ""
        << "";
    // Two rulesets change, yet the Edit menu gets a single step, the same as after Return.
    QTest::newRow("multi, Mixed: a click elsewhere keeps the typed value as one step")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: blue", "elsewhere"}
        << ".a{color:blue} .b{color:blue}" << false << edit << "";
    // Opening a Mixed row and leaving it is not an edit: the blank value must not be written, and
    // red and green stay as they were.
    QTest::newRow("multi, Mixed: opened and left empty by a click elsewhere")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "elsewhere"} << mixed << false << ""
        << "";
    // The live writes put b and then bl into both rulesets. Leaving with a blank value cancels, so
    // each has to get its own start value back, red and green.
    QTest::newRow("multi, Mixed: typed, emptied again, then a click elsewhere")
        << mixed << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type color: b", "type color: bl", "type color: ", "elsewhere"} << mixed << false
        << ""
        << "";
    // The typed texts pass through green and then red, each of them one ruleset's own value.
    // Escape must go by the values held at the start, not by what the model holds now.
    QTest::newRow("multi, Mixed: Escape after typing gives each its own value")
        << mixed << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type color: green", "type color: red", "escape"} << mixed << false << ""
        << "";
    // Compared with .a alone, red would look like no change. The edit still has to be written and
    // registered, since .b goes from green to red.
    QTest::newRow("multi, Mixed: typing the shown ruleset's own value still changes the other")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: red", "return"}
        << ".a{color:red} .b{color:red}" << false << edit << "";
    // Here .a has the same value before and after the step, and only .b changes, from red back to
    // green.
    QTest::newRow("multi, Mixed: that step gives the other its value back")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: red", "return", "undo"} << mixed
        << false << ""
        << "";

    const QString margins = QStringLiteral(".a{margin:0} .b{margin:1px}");
    // After "type m: 0" no ruleset has a margin left, so a search by the old name would lose .b at
    // the second keystroke. The counterpart found at the start has to be followed through m, ma
    // and gap.
    QTest::newRow("multi: a rename carries the counterparts along")
        << margins << QList<int>{0, 1} << 0
        << QStringList{"begin margin", "type m: 0", "type ma: 0", "type gap: 0", "return"} << ".a{gap:0} .b{gap:0}"
        << false << edit << "";
    // The undo restores names and values together: .a gets margin:0 and .b gets its own
    // margin:1px.
    QTest::newRow("multi: undo renames back and gives each its own value")
        << margins << QList<int>{0, 1} << 0 << QStringList{"begin margin", "type gap: 0", "return", "undo"} << margins
        << false << ""
        << "";
    // The name is back at color before Escape comes, so the texts equal those of the start and
    // neither a change nor a step may be left behind.
    QTest::newRow("multi: Escape after a rename renames all back")
        << ".a{color:red} .b{color:red}" << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type background-color: red", "type color: red", "escape"}
        << ".a{color:red} .b{color:red}" << false << ""
        << "";

    // In .b the name colo is taken by a declaration that is not part of the edit and stands before
    // the edited one.
    const QString passesThrough = QStringLiteral(".a{color:red} .b{colo:x;color:red}");
    // At "type colo: red" .b holds two declarations named colo. If the next keystroke looked its
    // target up by name, it would take colo:x, the first, so the edit must hold on to the
    // declaration it began with.
    QTest::newRow("multi: a rename through a name another ruleset has leaves that declaration")
        << passesThrough << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type colo: red", "type col: red", "type col: blue", "return"}
        << ".a{col:blue} .b{colo:x;col:blue}" << false << edit << "";
    // The declaration colo:x was never part of the edit, so the undo must not rename it to color
    // or give it another value.
    QTest::newRow("multi: and undo restores only the edited ones")
        << passesThrough << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type colo: red", "type col: blue", "return", "undo"} << passesThrough << false
        << ""
        << "";

    const QString collision = QStringLiteral(".a{color:red} .b{color:red;background:white}");
    // The two background declarations in .b are neither merged nor reordered: the renamed one
    // stays first, in the place color had.
    QTest::newRow("multi: a rename onto a name the other ruleset has")
        << collision << QList<int>{0, 1} << 0 << QStringList{"begin color", "type background: red", "return"}
        << ".a{background:red} .b{background:red;background:white}" << false << edit << "";
    // Two declarations are named background when the undo runs, and only the renamed one may
    // become color again. The white one keeps its name and value.
    QTest::newRow("multi: its undo leaves the other declaration of that name alone")
        << collision << QList<int>{0, 1} << 0 << QStringList{"begin color", "type background: red", "return", "undo"}
        << collision << false << ""
        << "";

    const QString fallbacks =
        QStringLiteral(".a{display:-webkit-box;display:flex} .b{display:-webkit-box;display:flex}");
    // The script edits the second display of .a, but the counterpart in .b is found by name and is
    // the first one. So flex becomes grid in .a, while in .b it is -webkit-box that becomes grid.
    QTest::newRow("multi, fallback pair: the counterpart is the other's first declaration")
        << fallbacks << QList<int>{0, 1} << 0 << QStringList{"begin display#2", "type display: grid", "return"}
        << ".a{display:-webkit-box;display:grid} .b{display:grid;display:flex}" << false << edit << "";
    // The two edited declarations started with different values: the undo gives flex back to .a
    // and -webkit-box to .b.
    QTest::newRow("multi, fallback pair: undo gives the counterpart its own value")
        << fallbacks << QList<int>{0, 1} << 0 << QStringList{"begin display#2", "type display: grid", "return", "undo"}
        << fallbacks << false << ""
        << "";

    // A name declared twice has one counterpart, not two: color:blue in .b stays as it is.
    QTest::newRow("multi: only the first of two declarations of the name follows")
        << ".a{color:red} .b{color:red;color:blue}" << QList<int>{0, 1} << 0
        << QStringList{"begin color", "type color: green", "return"} << ".a{color:green} .b{color:green;color:blue}"
        << false << edit << "";
    // The selection holds .b and .c and the panel shows .a. The edit reaches the shown ruleset as
    // well as the selected ones, three in all.
    QTest::newRow("multi: the shown ruleset need not be selected")
        << ".a{color:red} .b{color:red} .c{color:red}" << QList<int>{1, 2} << 0
        << QStringList{"begin color", "type color: blue", "return"} << ".a{color:blue} .b{color:blue} .c{color:blue}"
        << false << edit << "";
    // With a single ruleset selected the edit goes to the shown one alone: .a changes, and .b
    // keeps red although it is the selected one.
    QTest::newRow("one selected ruleset that is not shown: single mode")
        << ".a{color:red} .b{color:red}" << QList<int>{1} << 0
        << QStringList{"begin color", "type color: blue", "return"} << ".a{color:blue} .b{color:red}" << false << edit
        << "";

    // The canvas changes what the panel shows while a row is being edited.
    QTest::newRow("another ruleset shown mid-edit: the edit is committed first")
        << ".a{color:red} .b{color:red}" << QList<int>{} << 0
        << QStringList{"begin color", "type color: blue", "focus 1"} << ".a{color:blue} .b{color:red}" << false << edit
        << "";
    // By the time of the undo the panel shows .b. The step must act on .a, where the edit was
    // made, not on what is shown now.
    QTest::newRow("another ruleset shown mid-edit: its undo restores the edited ruleset")
        << ".a{color:red} .b{color:red}" << QList<int>{} << 0
        << QStringList{"begin color", "type color: blue", "focus 1", "undo"} << ".a{color:red} .b{color:red}" << false
        << ""
        << "";
    // The blank value can't be committed when the panel moves on, so blue is taken back and .a has
    // red again, as after a click elsewhere.
    QTest::newRow("another ruleset shown mid-edit with a blank value: cancelled")
        << ".a{color:red} .b{color:red}" << QList<int>{} << 0
        << QStringList{"begin color", "type color: blue", "type color:", "focus 1"} << ".a{color:red} .b{color:red}"
        << false << ""
        << "";
    // The edit began with both rulesets selected, so it ends with both: .b gets blue even though
    // the new selection leaves it out.
    QTest::newRow("selection narrowed mid-edit: the Mixed edit is committed to all")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: blue", "select 0"}
        << ".a{color:blue} .b{color:blue}" << false << edit << "";
    // The step still reaches .b, which is no longer selected at the time of the undo.
    QTest::newRow("selection narrowed mid-edit: undo gives each its own value")
        << mixed << QList<int>{0, 1} << 0 << QStringList{"begin color", "type color: blue", "select 0", "undo"} << mixed
        << false << ""
        << "";
    // Deselecting the file ends the edit like a click elsewhere, and its step stays available in
    // the Edit menu.
    QTest::newRow("file deselected mid-edit: committed")
        << single << QList<int>{} << 0 << QStringList{"begin color", "type color: blue", "file none"}
        << ".a{color:blue}" << false << edit << "";
}

void tst_PropertyEdits::edits()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(QStringList, script);

    PanelFixture fixture(css, selected, focused);
    // The script runs to its end before anything is compared, so a row checks the final state
    // only. To pin down a state on the way, end a row's script there.
    fixture.run(script);

    QTEST(fixture.rules(), "rules");
    // True only for rows whose script leaves the edit open; a commit or a cancel clears the id.
    QTEST(fixture.panel->editingPropertyId().has_value(), "editing");
    QTEST(fixture.undo.undoActionName(), "undoName");
    QTEST(fixture.undo.redoActionName(), "redoName");
}

// As edits(), for value pickers used outside a text edit.
void tst_PropertyEdits::pickers_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    // There is no column for the shown ruleset or for an open edit: pickers() shows the first
    // ruleset and does not check the other.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("undoName");
    QTest::addColumn<QString>("redoName");

    const QString red = QStringLiteral(".a{color:red}");
    // The name of the step depends on the picker: pick commands give Edit Color, flex commands
    // give Edit Property.
    const QString color = QStringLiteral("Edit Color");
    const QString property = QStringLiteral("Edit Property");

    // Two live changes and the final one make a single step. The final colour, #00F, had already
    // been live before #00E.
    QTest::newRow("single colour: picked")
        << red << QList<int>{} << QStringList{"target color", "pick #00F", "pick #00E", "pickend #00F"}
        << ".a{color:#00F}" << color << "";
    // The undo goes back to red, the value before the first live change, and not to #00E, the last
    // live one.
    QTest::newRow("single colour: undo") << red << QList<int>{}
                                         << QStringList{"target color", "pick #00E", "pickend #00F", "undo"} << red
                                         << "" << color;
    // No live change comes before this pickend, so the closing call alone has to note the old
    // value, write the new one and register the step.
    QTest::newRow("single colour: undo, redo")
        << red << QList<int>{} << QStringList{"target color", "pickend #00F", "undo", "redo"} << ".a{color:#00F}"
        << color << "";
    // Redo must register an undo of its own, or the chain would stop here with #00F and nothing to
    // take back.
    QTest::newRow("single colour: undo, redo, undo")
        << red << QList<int>{} << QStringList{"target color", "pickend #00F", "undo", "redo", "undo"} << red << ""
        << color;
    // The live #00F was written to the model, but the pick ends at the red it started from, so
    // there is no step.
    QTest::newRow("single colour: back to where it began registers nothing")
        << red << QList<int>{} << QStringList{"target color", "pick #00F", "pickend red"} << red << ""
        << "";
    // After the undo the step is offered for redo under the same name it had for undo.
    QTest::newRow("flexbox: the step is named Edit Property and redoes")
        << ".a{justify-content:center}" << QList<int>{}
        << QStringList{"target justify-content", "flexend space-between", "undo"} << ".a{justify-content:center}"
        << "" << property;

    const QString threeRed = QStringLiteral(".a{color:red} .b{color:red} .c{color:red}");
    QTest::newRow("multi colour: all take the new colour")
        << threeRed << QList<int>{0, 1, 2} << QStringList{"target color", "pick #00E", "pickend #00F"}
        << ".a{color:#00F} .b{color:#00F} .c{color:#00F}" << color << "";
    QTest::newRow("multi colour: undo") << threeRed << QList<int>{0, 1, 2}
                                        << QStringList{"target color", "pick #00E", "pickend #00F", "undo"} << threeRed
                                        << "" << color;
    // The redo has to write #00F into all three rulesets again, not only into the shown one.
    QTest::newRow("multi colour: undo, redo")
        << threeRed << QList<int>{0, 1, 2} << QStringList{"target color", "pickend #00F", "undo", "redo"}
        << ".a{color:#00F} .b{color:#00F} .c{color:#00F}" << color << "";

    const QString mixed = QStringLiteral(".a{justify-content:center} .b{justify-content:flex-start}");
    QTest::newRow("Mixed flexbox: both take the choice")
        << mixed << QList<int>{0, 1} << QStringList{"target justify-content", "flexend space-between"}
        << ".a{justify-content:space-between} .b{justify-content:space-between}" << property << "";
    // Each ruleset gets its own value back, center and flex-start, and unlike a Mixed text edit
    // the step can be redone.
    QTest::newRow("Mixed flexbox: undo gives each its own value")
        << mixed << QList<int>{0, 1} << QStringList{"target justify-content", "flexend space-between", "undo"} << mixed
        << "" << property;
    // The redo makes both values equal. The second undo still has to know center and flex-start
    // apart, so the separate old values must survive the whole chain.
    QTest::newRow("Mixed flexbox: undo, redo, undo")
        << mixed << QList<int>{0, 1}
        << QStringList{"target justify-content", "flexend space-between", "undo", "redo", "undo"} << mixed << ""
        << property;
    // The pick changes declarations that exist and adds none: .b has no color before it and gets
    // none from the pick, the undo or the redo.
    QTest::newRow("multi: a ruleset without the name is left alone")
        << ".a{color:red;margin:0} .b{margin:0}" << QList<int>{0, 1}
        << QStringList{"target color", "pickend #00F", "undo", "redo"} << ".a{color:#00F;margin:0} .b{margin:0}"
        << color << "";
    // While a text edit is open on the row, the picker's change belongs to that edit and follows
    // its rules, so the undo leaves nothing to redo.
    QTest::newRow("picked while the row is edited: a text commit without redo")
        << red << QList<int>{} << QStringList{"begin color", "pickend #00F", "undo"} << red << ""
        << "";
}

void tst_PropertyEdits::pickers()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, script);

    PanelFixture fixture(css, selected, 0);
    fixture.run(script);

    QTEST(fixture.rules(), "rules");
    QTEST(fixture.undo.undoActionName(), "undoName");
    QTEST(fixture.undo.redoActionName(), "redoName");
}

// A row can still report after another row has taken over the edit. Each report names its
// declaration, and one that is not in edit must neither write nor end the edit that is open.
void tst_PropertyEdits::lateReportsOfALeftRowAreIgnored()
{
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0}"), {}, 0);
    const auto color = fixture.id(u"color");
    const auto margin = fixture.id(u"margin");

    fixture.panel->beginEdit(color);
    fixture.panel->liveEdit(color, QStringLiteral("color"), QStringLiteral("blue"));
    // Another row starts its edit; the first row then reports its own end.
    fixture.panel->beginEdit(margin);
    // This late green must not be written. The rules checked below still show blue, which was
    // committed when margin began its edit.
    fixture.panel->liveEdit(color, QStringLiteral("color"), QStringLiteral("green"));
    QCOMPARE(fixture.panel->commitEdit(color), EditCommit::Ignored);
    fixture.panel->cancelEdit(color);

    // The late cancel of color neither closed the edit of margin nor took back the committed blue.
    QCOMPARE(fixture.panel->editingPropertyId(), margin);
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:blue;margin:0}"));
    QCOMPARE(fixture.undo.undoActionName(), QStringLiteral("Edit Property"));

    // After Return the row commits once more when its edit mode ends.
    fixture.panel->liveEdit(margin, QStringLiteral("margin"), QStringLiteral("4px"));
    QCOMPARE(fixture.panel->commitEdit(margin), EditCommit::Committed);
    // The second commit finds no open edit. It is ignored and not refused, and it adds no second
    // step.
    QCOMPARE(fixture.panel->commitEdit(margin), EditCommit::Ignored);
    // Both commits, color and margin, were made before this turn passes, so they form one undo
    // group. The single undo below restores red and 0 together and leaves nothing more to undo.
    QVERIFY(letOneTurnPass());
    fixture.undo.undo();
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:red;margin:0}"));
    QVERIFY(!fixture.undo.canUndo());
}

// The second "begin color" comes while color is already in edit and must not note the start values
// again. If it did, they would be blue in both rulesets, and Escape would leave blue instead of
// red and green.
void tst_PropertyEdits::clickInsideTheEditedRowKeepsTheSession()
{
    PanelFixture fixture(QStringLiteral(".a{color:red} .b{color:green}"), {0, 1}, 0);
    fixture.run({"begin color", "type color: blue", "begin color", "type color: blue", "escape"});
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:red} .b{color:green}"));
}

void tst_PropertyEdits::liveWritesTouchOnlyTheCapturedDeclarations()
{
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0} .b{color:red} .c{margin:0}"), {0, 1}, 0);
    // QSignalSpy can't be copied, so the list holds shared pointers to the spies.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (int i = 0; i < 3; ++i)
        spies.append(
            std::make_shared<QSignalSpy>(fixture.rule(i)->notifier(), &velorin::model::CSSRulesetNotifier::changed));
    fixture.run({"begin color", "type color: b", "type color: bl"});
    // Two keystrokes give two change signals in each edited ruleset: one for each write, with none
    // for the name that stayed the same.
    QCOMPARE(spies[0]->count(), 2);
    QCOMPARE(spies[1]->count(), 2);
    // The third ruleset is neither selected nor shown, so it must not even signal a change.
    QCOMPARE(spies[2]->count(), 0);
    // A report of the texts already held writes nothing.
    fixture.run({"type color: bl"});
    QCOMPARE(spies[0]->count(), 2);
}

void tst_PropertyEdits::returnWithBlankOrStructuralTextKeepsTheEditOpen_data()
{
    // The rows hold two kinds of text: blank ones, and ones that would reach beyond their own
    // declaration once written into the stylesheet.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("empty value") << "color"
                                 << "";
    QTest::newRow("value of spaces and tabs") << "color"
                                              << " \t ";
    QTest::newRow("empty name") << ""
                                << "blue";
    QTest::newRow("semicolon in the value") << "color"
                                            << "blue; margin: 0";
    // Written out, this value would close the rule and open a new one for .x.
    QTest::newRow("closing brace in the value") << "color"
                                                << "blue } .x { color: red";
    QTest::newRow("opening brace in the name") << "a{b"
                                               << "blue";
    // An open comment would swallow the end of the declaration and the rules after it. An open
    // string, in the next row, is refused for a like reason.
    QTest::newRow("open comment") << "color"
                                  << "blue /* note";
    QTest::newRow("open string") << "content"
                                 << "\"abc";
    // The backslash would escape the colon that follows the name, so name and value would no
    // longer be told apart.
    QTest::newRow("escape at the end of the name") << "color\\"
                                                   << "blue";
}

void tst_PropertyEdits::returnWithBlankOrStructuralTextKeepsTheEditOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, value);

    PanelFixture fixture(QStringLiteral(".a{color:red} .b{color:red}"), {0, 1}, 0);
    const auto color = fixture.id(u"color");
    fixture.panel->beginEdit(color);
    // A storable text goes first, so the model has a live value that the refused text must leave
    // alone.
    fixture.panel->liveEdit(color, QStringLiteral("color"), QStringLiteral("blue"));
    fixture.panel->liveEdit(color, name, value);

    // Such texts never reach the model; the last storable ones stay.
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:blue} .b{color:blue}"));
    QCOMPARE(fixture.panel->commitEdit(color), EditCommit::Refused);
    // Moving on to the next field commits first, so it is refused too, and the keyboard can't
    // leave a text that can't be stored.
    QCOMPARE(fixture.panel->commitAndMove(color, velorin::properties::PropertyEditorController::Move::Forward),
             EditCommit::Refused);
    QCOMPARE(fixture.panel->editingPropertyId(), color);
    // The live blue is in both rulesets, but it becomes a step only when the edit is committed.
    QVERIFY(!fixture.undo.canUndo());

    // The refusals left the edit usable: the next good text is written live and committed without
    // a new beginEdit().
    fixture.panel->liveEdit(color, QStringLiteral("color"), QStringLiteral("green"));
    QCOMPARE(fixture.panel->commitEdit(color), EditCommit::Committed);
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:green} .b{color:green}"));
}

void tst_PropertyEdits::pickerCapturesBeforeItsFirstWrite()
{
    // The other rulesets' values are overwritten by the first live change;
    // the undo of the pick still gives each its own.
    PanelFixture fixture(QStringLiteral(".a{box-shadow:none} .b{box-shadow:0 1px red} .c{box-shadow:0 2px blue}"),
                         {0, 1, 2}, 0);
    fixture.run({"target box-shadow", "flex 0 0 1px black", "flex 0 0 2px black", "flexend 0 0 3px black"});
    QCOMPARE(fixture.rules(),
             QStringLiteral(".a{box-shadow:0 0 3px black} .b{box-shadow:0 0 3px black} "
                            ".c{box-shadow:0 0 3px black}"));
    fixture.run({"undo"});
    QCOMPARE(fixture.rules(), QStringLiteral(".a{box-shadow:none} .b{box-shadow:0 1px red} .c{box-shadow:0 2px blue}"));
}

void tst_PropertyEdits::deletingTheEditedDeclarationEndsItsEditFirst()
{
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0} .b{color:green;margin:0}"), {0, 1}, 0);
    fixture.run({"begin color", "type color: blue", "delete color"});
    // The Mixed edit was committed to both rulesets before the delete, so .b has blue instead of
    // green. The delete itself takes color from the shown .a only.
    QCOMPARE(fixture.rules(), QStringLiteral(".a{margin:0} .b{color:blue;margin:0}"));
    // An edit left open here would refer to a declaration that .a no longer has.
    QVERIFY(!fixture.panel->editingPropertyId());
    // Both steps were made in one turn: one undo takes back both.
    fixture.run({"undo"});
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:red;margin:0} .b{color:green;margin:0}"));
}

void tst_PropertyEdits::whereTheKeyboardGoesWhenAnEditEnds()
{
    using velorin::properties::PropertyEditorController;
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0;padding:0}"), {}, 0);
    // The two signals are the two outcomes for the keyboard: released asks for it to leave the
    // field, kept names the row that holds on to it.
    QSignalSpy released(fixture.panel.get(), &PropertyEditorController::focusReleaseRequested);
    QSignalSpy kept(fixture.panel.get(), &PropertyEditorController::rowCommitted);
    fixture.run({"begin color", "type color: ", "return"});
    QCOMPARE(released.count(), 0);
    QCOMPARE(kept.count(), 0); // refused: the field keeps the keyboard
    // A commit by the row's own key keeps the keyboard on that row.
    fixture.run({"type color: blue", "return", "begin padding", "type padding: 1px", "tab"});
    QCOMPARE(released.count(), 0);
    QCOMPARE(kept.count(), 2);
    QCOMPARE(kept.at(0).at(0).value<velorin::properties::DeclarationId>(), fixture.id(u"color"));
    QCOMPARE(kept.at(1).at(0).value<velorin::properties::DeclarationId>(), fixture.id(u"padding"));
    // Two releases are expected although only one edit was open: Escape has already ended it when
    // the click elsewhere comes.
    fixture.run({"begin margin", "escape", "elsewhere"});
    QCOMPARE(released.count(), 2);
    QCOMPARE(kept.count(), 2);
}

void tst_PropertyEdits::autoSaveWaitsForTheEditsEnd_data()
{
    QTest::addColumn<QString>("end");      // how the edit ends
    QTest::addColumn<QByteArray>("saved"); // on disk at last
    const QByteArray before = "a { border: 1px solid red; }";
    // A save writes the stylesheet in its own layout, so the committed text differs from the old
    // one in line breaks and indentation too. After Escape the file must keep its original bytes.
    const QByteArray after = "a {\n    border: 3px dashed red;\n}\n";
    QTest::newRow("Return") << u"return"_qs << after;
    QTest::newRow("a click elsewhere") << u"elsewhere"_qs << after;
    QTest::newRow("Escape") << u"escape"_qs << before;
    QTest::newRow("a picker's change, committed") << u"picker"_qs << after;
}

// With "Auto-save on change", a value half typed is never written: the
// file waits while the edit is open, saves once it is committed, and has
// nothing to save when it is cancelled.
void tst_PropertyEdits::autoSaveWaitsForTheEditsEnd()
{
    QFETCH(QString, end);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(u"site.css"_qs);
    const QByteArray onDisk = "a { border: 1px solid red; }";
    {
        // The block closes the file before the panel can touch it, so the text is on disk by then.
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(onDisk) == onDisk.size());
    }
    // A file that can't be opened reads as empty, which matches neither expected text, so the
    // comparison fails.
    const auto readDisk = [&target] {
        QFile in(target);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    AppPreferences::shared().setAutoSave(true);
    // Off again however the row ends, so a failure leaves the next test as
    // the others find it.
    const auto autoSaveOff = qScopeGuard([] { AppPreferences::shared().setAutoSave(false); });
    PanelFixture panel(QString::fromUtf8(onDisk), {0}, 0);
    // The fixture's stylesheet comes from a string. The URL ties it to the file on disk, where
    // auto-save will write.
    panel.file->setUrl(QUrl::fromLocalFile(target));
    const velorin::properties::DeclarationId border = panel.id(u"border");

    if (end == u"picker") {
        // A picker needs no beginEdit(): its first live change opens the pending change, which
        // holds auto-save back as an open text edit does.
        panel.panel->pickerLiveChange(border, u"3px dashed re"_qs, velorin::properties::PickerKind::BoxShadow);
    } else {
        panel.panel->beginEdit(border);
        panel.panel->liveEdit(border, u"border"_qs, u"3px dashed re"_qs);
    }
    // Once the edit counts as a change, any auto-save it started has come
    // due (and been held): the disk still holds the text before the edit.
    QTRY_VERIFY(panel.file->hasUnsavedChanges());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.file->isAutoSavePending(), 5000);
    QCOMPARE(readDisk(), onDisk);
    // Holding the save back must not mark the file as saved, or the committed text might never be
    // written.
    QVERIFY(panel.file->hasUnsavedChanges());

    if (end == u"return") {
        // The text half typed so far, 3px dashed re, is completed to red before the commit, so the
        // disk shows which of the two was saved.
        panel.panel->liveEdit(border, u"border"_qs, u"3px dashed red"_qs);
        panel.panel->commitEdit(border);
    } else if (end == u"elsewhere") {
        panel.panel->liveEdit(border, u"border"_qs, u"3px dashed red"_qs);
        // Unlike commitEdit(), this takes no id: a click elsewhere ends the current edit,
        // whichever row it is on.
        panel.panel->commitCurrentEdit();
    } else if (end == u"escape") {
        panel.panel->cancelEdit(border);
    } else {
        panel.panel->commitPickerChange(border, u"3px dashed red"_qs, velorin::properties::PickerKind::BoxShadow);
    }
    // True for the Escape row alone: its expected bytes are those already on disk, so the test has
    // to prove that no save is still to come.
    if (saved == onDisk) {
        // Nothing left queued and no auto-save waiting: none can come.
        QTRY_VERIFY(!panel.file->hasPendingChanges());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.file->isAutoSavePending(), 5000);
        QCOMPARE(readDisk(), onDisk);
    } else {
        // The save comes some time after the commit, so the file is read again and again until it
        // matches or five seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(readDisk(), saved, 5000);
        QTRY_VERIFY(!panel.file->hasUnsavedChanges());
    }
}

// No GUI application is needed, since these tests talk to the controller and the model directly
// and see the keyboard only through signals.
QTEST_GUILESS_MAIN(tst_PropertyEdits)

#include "tst_propertyedits.moc"
