/*
 * Drives a CanvasController through the CanvasFixture, which opens one or more small stylesheets
 * in a workspace beside an undo manager. A test calls the controller or changes the workspace, as
 * a view would, and then compares the controller's state, the focus and selection, the rulesets of
 * the file and the undo stack. Text a user would type is put into the state with modifyState(),
 * and a commit call then acts on it. Some effects come only after the event loop has run, so tests
 * let a turn pass or poll before they check those.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSParser.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace velorin::canvas;
using velorin::model::CSSRulesetPtr;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;
using velorin::workspace::CanvasTab;

using Action = std::function<void(CanvasFixture &)>;
using Check = std::function<void(CanvasFixture &)>;
// QFETCH and addColumn need the type registered. Check is an alias of the same std::function type,
// so this one line serves both, and a second declaration for it would define the same
// specialization twice.
Q_DECLARE_METATYPE(Action)

class tst_CanvasController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once before the first test, and init() and cleanup() around
    // each test, or around each row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void freshState();
    void stateCarriesOverAndStartsAfreshWithoutAFile();

    // Qt Test pairs a slot with the one of the same name plus _data, which runs first and builds
    // the rows, so both must be renamed together.
    void requests_data();
    void requests();
    void requestRaisedWithoutAFileIsLoweredUnperformed();

    void focusChangeNarrowsTheSelection();
    void focusChangeCommitsAnOpenEdit();
    void renameFromTheCardMenuCommitsNothing();

    void inlineRename_data();
    void inlineRename();
    void inlineNewRuleset();
    void clickBelowWhileEditingOnlyCommits();
    void addRulesetShowsTheNewCard();
    void mediaQuerySheet();

    void keyHandling_data();
    void keyHandling();

    // Rules that keep edits and selection sound.
    void removedRulesetsLeaveTheFocusAndSelection();
    void pendingRulesetNeverReachesDisk();
    void pendingRulesetGoesWhenTheEditMovesOn();
    void undoStepsTargetTheirOwnFile();
    void inlineEditEndsWhenItsRulesetLeaves();
    void structureChangingTextIsRefused_data();
    void structureChangingTextIsRefused();

private:
    // A member rather than a local of initTestCase(), so that it lasts until the last test has
    // run.
    velorin::test::TemporarySettings m_settings;
};

void tst_CanvasController::initTestCase()
{
    // A failure here makes Qt Test skip the test functions.
    QVERIFY(m_settings.isValid());
}

void tst_CanvasController::init()
{
    // The preferences are one shared object, so a value set by one test would carry into the next.
    // With auto-save off, a test can tell its own unsaved changes from a file that was written
    // behind its back.
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

void tst_CanvasController::cleanup()
{
    // Put back here as well, because a failed QVERIFY returns from the test at once and a reset at
    // the end of the test body would be skipped.
    velorin::model::AppPreferences::shared().setAutoSave(false);
    QVERIFY(letOneTurnPass());
}

void tst_CanvasController::freshState()
{
    // The default-constructed state is the baseline: its fields are checked one by one here, then
    // the whole object is compared with the state of a live controller.
    const CanvasState state;
    QVERIFY(!state.showNewRulesetSheet && !state.showNewVariableSheet && !state.showMediaQuerySheet);
    QVERIFY(state.searchText.isEmpty() && state.variableSearchText.isEmpty());
    QVERIFY(!state.searchFocused && !state.variableSearchFocused);
    QCOMPARE(state.newVariableName, u"--"_qs);
    QVERIFY(!state.editingRulesetId && !state.pendingNewRulesetId);
    QVERIFY(!state.draggingRulesetId && !state.dropTargetIndex);
    QVERIFY(state.collapsedGroups.isEmpty());
    // No last click: the first click is never the second of a double click.
    QVERIFY(!state.lastTapTime && !state.lastTapRulesetId);

    CanvasFixture fixture("A{}");
    QVERIFY(fixture.ok());
    // Opening a file that has a ruleset must not leave a trace in the state, so a new controller
    // equals the default in each field that the comparison covers.
    QCOMPARE(fixture.controller->state(), CanvasState());
}

void tst_CanvasController::stateCarriesOverAndStartsAfreshWithoutAFile()
{
    // Each file has one selector with an x and one without, so the same filter text gives a
    // different, non-empty result in each.
    CanvasFixture fixture({{u"a.css"_qs, "A{} .x{}"}, {u"b.css"_qs, "B{} .xy{}"}});
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    const auto a = fixture.file();
    // The fixture starts with the first file selected, so fixture.file() is a.css and the last one
    // is b.css.
    const auto b = fixture.workspace.files().last();
    const RulesetId groupId = fixture.idOf(u"A");
    canvas.modifyState([&](CanvasState &state) {
        state.searchText = u"x"_qs;
        state.variableSearchText = u"v"_qs;
        state.collapsedGroups.insert(groupId);
    });

    fixture.workspace.setSelectedFile(b);
    QCOMPARE(canvas.state().searchText, u"x"_qs);
    QCOMPARE(canvas.state().variableSearchText, u"v"_qs);
    // The id belongs to a ruleset of a.css and is kept although b.css is now shown. Collapsed
    // groups are not pruned on a change of file.
    QCOMPARE(canvas.state().collapsedGroups, QSet<RulesetId>{groupId});
    // The filter is applied to the file now shown: of "B" and ".xy", only ".xy" contains the x.
    QCOMPARE(velorin::test::describe(canvas.filteredRulesets()), u".xy"_qs);

    fixture.workspace.setSelectedFile(a);
    QCOMPARE(velorin::test::describe(canvas.filteredRulesets()), u".x"_qs);

    // Created only now, so that the earlier changes of state are not counted.
    QSignalSpy announced(&canvas, &CanvasController::stateChanged);
    fixture.workspace.setSelectedFile(nullptr);
    QCOMPARE(canvas.state(), CanvasState());
    QVERIFY(!announced.isEmpty());
    // Going through no file at all differs from going from file to file: the filter text and the
    // collapsed group are gone for good, even when the same file comes back.
    fixture.workspace.setSelectedFile(a);
    QCOMPARE(canvas.state(), CanvasState());
}

void tst_CanvasController::requests_data()
{
    // A row reads: the stylesheet, the tab shown before, the request to raise, the tab expected
    // after it, and a check of what the request did.
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<CanvasTab>("tab");
    QTest::addColumn<Action>("raise");
    QTest::addColumn<CanvasTab>("tabAfter");
    QTest::addColumn<Check>("check");

    // A request is a flag on the workspace. The controller reacts to its being raised and lowers
    // it again, which the checks below confirm beside the effect itself.
    const Action newRuleset = [](CanvasFixture &fixture) { fixture.workspace.setShouldShowNewRulesetSheet(true); };
    const Action focusSearch = [](CanvasFixture &fixture) { fixture.workspace.setShouldFocusSearch(true); };
    const Action newVariable = [](CanvasFixture &fixture) { fixture.workspace.setShouldAddVariable(true); };
    const Action deleteRequest = [](CanvasFixture &fixture) { fixture.workspace.setShouldDeleteRuleset(true); };

    // QVERIFY expands to a plain return, so in a lambda it needs a void result and leaves only the
    // lambda. The failure is still recorded for the test that called it.
    const Check sheetWithEmptyFields = [](CanvasFixture &fixture) {
        const CanvasState &state = fixture.controller->state();
        QVERIFY(state.showNewRulesetSheet);
        QVERIFY(state.newSelectorText.isEmpty() && state.newRulesetMediaQuery.isEmpty());
        QVERIFY(!state.newRulesetSourceId);
        QVERIFY(!fixture.workspace.shouldShowNewRulesetSheet());
    };
    const Check rulesetFilterFocused = [](CanvasFixture &fixture) {
        QVERIFY(fixture.controller->state().searchFocused);
        QVERIFY(!fixture.controller->state().variableSearchFocused);
        QVERIFY(!fixture.workspace.shouldFocusSearch());
    };
    const Check variableFilterFocused = [](CanvasFixture &fixture) {
        QVERIFY(!fixture.controller->state().searchFocused);
        QVERIFY(fixture.controller->state().variableSearchFocused);
        QVERIFY(!fixture.workspace.shouldFocusSearch());
    };
    // Returns a check for one expected selector. The selector is captured by value because the
    // check runs after requests_data() has returned and its arguments are gone.
    const auto variableSheetFor = [](const QString &selector) {
        return Check([selector](CanvasFixture &fixture) {
            const CanvasState &state = fixture.controller->state();
            QVERIFY(state.showNewVariableSheet);
            QCOMPARE(state.newVariableName, u"--"_qs);
            QVERIFY(state.newVariableValue.isEmpty());
            QCOMPARE(state.newVariableSelector, selector);
            QVERIFY(!fixture.workspace.shouldAddVariable());
        });
    };
    // requests() focuses B before it raises the flag, so of "A B C" the delete leaves "A C".
    const Check deleted = [](CanvasFixture &fixture) {
        QCOMPARE(fixture.describe(), u"A C"_qs);
        QVERIFY(!fixture.workspace.shouldDeleteRuleset());
        QCOMPARE(fixture.undoManager.undoActionName(), u"Delete Ruleset"_qs);
    };

    const QByteArray css("A{} B{} C{}");
    QTest::newRow("New Ruleset over the variables tab")
        << css << CanvasTab::Variables << newRuleset << CanvasTab::Variables << sheetWithEmptyFields;
    // On the Rulesets and variables tabs the request stays on the tab and focuses that tab's own
    // filter. From the code tab it switches to Rulesets and focuses the filter there.
    QTest::newRow("Filter on the Rulesets tab")
        << css << CanvasTab::Rulesets << focusSearch << CanvasTab::Rulesets << rulesetFilterFocused;
    QTest::newRow("Filter on the variables tab")
        << css << CanvasTab::Variables << focusSearch << CanvasTab::Variables << variableFilterFocused;
    QTest::newRow("Filter on the code tab")
        << css << CanvasTab::Code << focusSearch << CanvasTab::Rulesets << rulesetFilterFocused;
    // The expected selector is A although B has the focus: the sheet offers the first ruleset of
    // the file, not the focused one.
    QTest::newRow("New Variable") << css << CanvasTab::Rulesets << newVariable << CanvasTab::Variables
                                  << variableSheetFor(u"A"_qs);
    // With no ruleset to offer, the sheet falls back to ":root".
    QTest::newRow("New Variable in a file without rulesets") << QByteArray("") << CanvasTab::Rulesets << newVariable
                                                             << CanvasTab::Variables << variableSheetFor(u":root"_qs);
    QTest::newRow("Delete") << css << CanvasTab::Rulesets << deleteRequest << CanvasTab::Rulesets << deleted;
}

void tst_CanvasController::requests()
{
    QFETCH(QByteArray, css);
    QFETCH(CanvasTab, tab);
    QFETCH(Action, raise);
    QFETCH(Check, check);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    // The row with the empty stylesheet has no B to focus.
    if (!fixture.file()->rulesets().isEmpty())
        fixture.focus(u"B");
    fixture.workspace.setCanvasTab(tab);

    raise(fixture);
    // QTEST compares the value with the column of that name in the current row.
    QTEST(fixture.workspace.canvasTab(), "tabAfter");
    check(fixture);
    QVERIFY(letOneTurnPass());

    // Lowered, so that the next raise is seen again.
    fixture.controller->cancelNewRulesetSheet();
    // Both sheets are closed and both filter flags dropped, whichever the row used, so that the
    // second check cannot pass on what the first raise left behind.
    fixture.controller->cancelNewVariableSheet();
    fixture.controller->modifyState(
        [](CanvasState &state) { state.searchFocused = state.variableSearchFocused = false; });
    // The request may have moved to another tab. The second raise has to start from the same tab
    // as the first for "tabAfter" to hold again.
    fixture.workspace.setCanvasTab(tab);
    // Only the delete row gets here with "A C". Its focused ruleset is gone, so the second delete
    // is given A as its target.
    if (fixture.describe() == u"A C")
        fixture.focus(u"A");
    raise(fixture);
    QTEST(fixture.workspace.canvasTab(), "tabAfter");
    // The check of the delete row expects "A C" and would fail on the "C" that a working second
    // delete leaves.
    if (fixture.describe() == u"C")
        return; // the second delete took A
    check(fixture);
}

void tst_CanvasController::requestRaisedWithoutAFileIsLoweredUnperformed()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    const auto file = fixture.file();
    fixture.workspace.setSelectedFile(nullptr);
    // Without a file nothing acts on the flags, so they stay up for now, as the check on the
    // delete flag shows.
    fixture.workspace.setShouldDeleteRuleset(true);
    fixture.workspace.setShouldShowNewRulesetSheet(true);
    QVERIFY(fixture.workspace.shouldDeleteRuleset());

    // Selecting a file lowers the flags without acting on them. If they were carried out late, A
    // would be deleted as soon as it got the focus, or the sheet would open unasked.
    fixture.workspace.setSelectedFile(file);
    fixture.focus(u"A");
    QVERIFY(!fixture.workspace.shouldDeleteRuleset());
    QVERIFY(!fixture.workspace.shouldShowNewRulesetSheet());
    QVERIFY(!fixture.controller->state().showNewRulesetSheet);
    QCOMPARE(fixture.describe(), u"A B"_qs);

    // The same request raised with a file and a focus does work, which shows that the stale one
    // did not block it.
    fixture.workspace.setShouldDeleteRuleset(true);
    QCOMPARE(fixture.describe(), u"B"_qs);
}

void tst_CanvasController::focusChangeNarrowsTheSelection()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());

    fixture.focus(u"A");
    QCOMPARE(fixture.selection(), QStringList{u"A"_qs});
    // A focus inside the multi-selection (a Ctrl-click) leaves it alone.
    fixture.select({u"A"_qs, u"B"_qs});
    // B is already in the selection of A and B, so both stay selected.
    fixture.focus(u"B");
    QCOMPARE(fixture.selection(), (QStringList{u"A"_qs, u"B"_qs}));
    // Reassigning the same ruleset is no change.
    fixture.select({u"C"_qs});
    // B still has the focus although only C is selected. Setting B again changes nothing, so the
    // selection is not narrowed back to B.
    fixture.focus(u"B");
    QCOMPARE(fixture.selection(), QStringList{u"C"_qs});
    fixture.focus(u"C");
    // A null name takes the focus away, and the selection is emptied with it.
    fixture.focus(QStringView());
    QVERIFY(fixture.selection().isEmpty());
}

void tst_CanvasController::focusChangeCommitsAnOpenEdit()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    fixture.focus(u"A");
    canvas.beginRenameRuleset(fixture.idOf(u"A"));
    // Stands in for typing: the field's text lives in the state, and nothing reaches the file
    // until the edit is committed.
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".a2"_qs; });

    // Focusing the card being edited again keeps the edit open.
    fixture.workspace.setSelectedRuleset(fixture.named(u"A"));
    QVERIFY(canvas.state().editingRulesetId);

    // Moving the focus to a different card commits the open edit first, so "A B" becomes ".a2 B"
    // and the typed text is not lost.
    fixture.focus(u"B");
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(fixture.describe(), u".a2 B"_qs);
    // The undo stack is read after a turn of the event loop, here and in most tests below.
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Rename Ruleset"_qs);
}

void tst_CanvasController::renameFromTheCardMenuCommitsNothing()
{
    CanvasFixture fixture("A{} B{} R{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    fixture.focus(u"B");
    canvas.beginRenameRuleset(fixture.idOf(u"B"));
    // Must not reach the file: opening an edit on another card drops the text of the first one
    // instead of committing it.
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u"typed"_qs; });

    // The menu opens the edit on R, then focuses R.
    canvas.beginRenameRuleset(fixture.idOf(u"R"));
    fixture.focus(u"R");
    QCOMPARE(canvas.state().editingRulesetId, fixture.idOf(u"R"));
    // The field starts from R's own selector, so the text typed for B has not moved over to R.
    QCOMPARE(canvas.state().editingRulesetText, u"R"_qs);
    QCOMPARE(fixture.describe(), u"A B R"_qs);

    // A late commit from B's field, as its focus goes, changes nothing.
    QCOMPARE(canvas.commitRenameRuleset(fixture.idOf(u"B")), EditResult::Accepted);
    QCOMPARE(canvas.state().editingRulesetId, fixture.idOf(u"R"));
    QCOMPARE(fixture.describe(), u"A B R"_qs);
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.undoManager.canUndo());
}

void tst_CanvasController::inlineRename_data()
{
    // "registered" tells whether the rename should leave both an undo step and an unsaved change.
    // A row that ends with the old selector must leave neither.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("registered");

    QTest::newRow("new selector, trimmed") << u"  .button \t"_qs << false << u".button .other"_qs << true;
    QTest::newRow("same selector") << u".btn"_qs << false << u".btn .other"_qs << false;
    QTest::newRow("same selector with spaces") << u" .btn  "_qs << false << u".btn .other"_qs << false;
    QTest::newRow("empty") << u""_qs << false << u".btn .other"_qs << false;
    QTest::newRow("spaces only") << u"  \t"_qs << false << u".btn .other"_qs << false;
    // Selectors need not be unique: the rename goes through and the file then holds two ".other"
    // rulesets, told apart by their ids.
    QTest::newRow("another ruleset's selector") << u".other"_qs << false << u".other .other"_qs << true;
    QTest::newRow("escape") << u".typed"_qs << true << u".btn .other"_qs << false;
}

void tst_CanvasController::inlineRename()
{
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(bool, registered);

    CanvasFixture fixture(".btn{} .other{}");
    QVERIFY(fixture.ok());
    // Saved first, so that hasUnsavedChanges() further down speaks for the rename alone. The
    // result of save() counts as false when the save went well.
    QVERIFY(!fixture.file()->save());
    QVERIFY(letOneTurnPass());
    CanvasController &canvas = *fixture.controller;
    const RulesetId id = fixture.idOf(u".btn");
    fixture.focus(u".btn");

    canvas.beginRenameRuleset(id);
    QCOMPARE(canvas.state().editingRulesetText, u".btn"_qs);
    // While a card is being edited the canvas keys are off, so that keys such as Delete go to the
    // text. They come back once the edit ends, by a commit or by a cancel.
    QVERIFY(!canvas.isKeyHandlingActive());
    canvas.modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
    if (cancel)
        canvas.cancelRulesetEdit(id);
    else
        QCOMPARE(canvas.commitRenameRuleset(id), EditResult::Accepted);

    QVERIFY(!canvas.state().editingRulesetId);
    QVERIFY(canvas.isKeyHandlingActive());
    QTEST(fixture.describe(), "after");
    QVERIFY(letOneTurnPass());
    // A commit that changes nothing must not add a step, or the user would undo once with no
    // visible effect.
    QCOMPARE(fixture.undoManager.canUndo(), registered);
    QCOMPARE(fixture.file()->hasUnsavedChanges(), registered);

    // The next rename starts from the selector, not the abandoned text.
    canvas.beginRenameRuleset(id);
    QCOMPARE(canvas.state().editingRulesetText, canvas.ruleset(id)->selector());
}

void tst_CanvasController::inlineNewRuleset()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    QVERIFY(!fixture.file()->save());
    QVERIFY(letOneTurnPass());
    CanvasController &canvas = *fixture.controller;
    // Set beforehand so that the check below proves that opening the new card clears it.
    canvas.modifyState([](CanvasState &state) { state.searchFocused = true; });
    fixture.focus(u"A");

    canvas.beginInlineNewRuleset();
    // The new ruleset is held by the controller, not by the file. It is shown last, found by its
    // id, focused and selected like any other, yet the file stays unchanged and there is nothing
    // to undo.
    const CSSRulesetPtr pending = canvas.pendingRuleset();
    QVERIFY(pending);
    QVERIFY(pending->selector().isEmpty());
    const CanvasState &state = canvas.state();
    QCOMPARE(state.pendingNewRulesetId, pending->id());
    QCOMPARE(state.editingRulesetId, pending->id());
    QCOMPARE(state.scrollToId, pending->id());
    QVERIFY(state.editingRulesetText.isEmpty());
    QVERIFY(!state.searchFocused);
    QCOMPARE(fixture.workspace.selectedRuleset(), pending);
    QCOMPARE(fixture.workspace.selectedRulesetIds(), QSet<RulesetId>{pending->id()});
    QCOMPARE(canvas.shownRulesets().list.last(), pending);
    QCOMPARE(canvas.ruleset(pending->id()), pending);
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.file()->hasUnsavedChanges());
    QVERIFY(!fixture.undoManager.canUndo());

    // Hidden by a filter text, shown again without one.
    canvas.modifyState([](CanvasState &state) { state.searchText = u"A"_qs; });
    // The new card has an empty selector, which does not contain the "A" of the filter.
    QVERIFY(!canvas.filteredRulesets().contains(pending));
    canvas.modifyState([](CanvasState &state) { state.searchText.clear(); });

    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".hero"_qs; });
    // Naming the card is the moment it joins the file. It is the pending object itself that stays
    // focused, so its id still holds afterwards.
    QCOMPARE(canvas.commitRenameRuleset(pending->id()), EditResult::Accepted);
    QCOMPARE(fixture.describe(), u"A B .hero"_qs);
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().pendingNewRulesetId);
    QCOMPARE(fixture.workspace.selectedRuleset(), pending);
    // The request to add a first property comes on a later turn, so the test polls for it.
    QTRY_VERIFY(fixture.workspace.shouldAddProperty());
    QVERIFY(fixture.file()->hasUnsavedChanges());
    QCOMPARE(fixture.undoManager.undoActionName(), u"New Ruleset"_qs);
}

void tst_CanvasController::clickBelowWhileEditingOnlyCommits()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    canvas.beginRenameRuleset(fixture.idOf(u"A"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".a"_qs; });

    // With an edit open, the call only commits that edit: A becomes ".a" and no card appears. It
    // takes a second call, with no edit open, to make one.
    canvas.beginInlineNewRuleset();
    QCOMPARE(fixture.describe(), u".a B"_qs);
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().editingRulesetId);

    canvas.beginInlineNewRuleset();
    QVERIFY(canvas.pendingRuleset());

    // Return or Escape on an empty new card: it goes, leaving nothing.
    for (const bool escape : {false, true}) {
        // Each pass starts with a pending card, made before the loop or at the end of the pass
        // before. The id is read now because the card will be gone after the next step.
        const RulesetId id = canvas.pendingRuleset()->id();
        if (escape)
            canvas.cancelRulesetEdit(id);
        else
            QCOMPARE(canvas.commitRenameRuleset(id), EditResult::Accepted);
        QVERIFY(!canvas.pendingRuleset());
        QVERIFY(!canvas.state().pendingNewRulesetId && !canvas.state().editingRulesetId);
        QVERIFY(!fixture.workspace.selectedRuleset());
        QVERIFY(fixture.workspace.selectedRulesetIds().isEmpty());
        QCOMPARE(fixture.describe(), u".a B"_qs);
        QVERIFY(!canvas.shownRulesets().list.contains(canvas.ruleset(id)));
        canvas.beginInlineNewRuleset();
    }
}

void tst_CanvasController::addRulesetShowsTheNewCard()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    // Starting on another tab and with two rulesets selected shows that adding a ruleset both
    // switches to the Rulesets tab and narrows the selection to the new one.
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    fixture.select({u"A"_qs, u"B"_qs});

    canvas.beginAddRelatedRuleset(fixture.idOf(u"A"));
    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u" \t"_qs; });
    // A blank selector, here a space and a tab, closes the sheet as accepted and adds nothing.
    QCOMPARE(canvas.commitNewRulesetSheet(), EditResult::Accepted);
    QVERIFY(!canvas.state().showNewRulesetSheet);
    QCOMPARE(canvas.state().newRulesetSourceId, fixture.idOf(u"A")); // kept by a blank commit
    QCOMPARE(fixture.describe(), u"A B"_qs);

    canvas.openNewRulesetSheet();
    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u".card"_qs; });
    canvas.commitNewRulesetSheet();
    const CSSRulesetPtr added = fixture.named(u".card");
    QVERIFY(added);
    QCOMPARE(fixture.workspace.selectedRuleset(), added);
    QCOMPARE(fixture.workspace.selectedRulesetIds(), QSet<RulesetId>{added->id()});
    QCOMPARE(canvas.state().scrollToId, added->id());
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Rulesets);
    QCOMPARE(canvas.state().newSelectorText, u".card"_qs); // the fields keep what was typed
    // Must still be false here: the request comes on a later turn than the commit. The order of
    // these two checks matters, because the second one runs the event loop.
    QVERIFY(!fixture.workspace.shouldAddProperty());
    QTRY_VERIFY(fixture.workspace.shouldAddProperty());
}

void tst_CanvasController::mediaQuerySheet()
{
    CanvasFixture fixture("A{} @media (a) { B{} }");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    QCOMPARE(canvas.existingMediaQueries(), QStringList{u"(a)"_qs});

    // B already has a condition, so the sheet opens with "(a)" filled in and counts as editing.
    canvas.promptMediaQuery(fixture.idOf(u"B"));
    QCOMPARE(canvas.state().mediaQueryText, u"(a)"_qs);
    QVERIFY(canvas.isMediaQuerySheetEditing());
    canvas.cancelMediaQuerySheet();
    QVERIFY(!canvas.state().showMediaQuerySheet);

    // An empty condition is titled as a wrap, but applying it is an edit.
    fixture.named(u"A")->setMediaQuery(QString(u""_qs));
    canvas.promptMediaQuery(fixture.idOf(u"A"));
    QVERIFY(!canvas.isMediaQuerySheetEditing());
    canvas.modifyState([](CanvasState &state) { state.mediaQueryText = u"print"_qs; });
    canvas.commitMediaQuerySheet();
    QVERIFY(letOneTurnPass());
    // The name of the undo step follows the condition the ruleset had, even an empty one, and so
    // differs from what isMediaQuerySheetEditing() said for the same sheet.
    QCOMPARE(fixture.undoManager.undoActionName(), u"Edit Media Query"_qs);

    // A target deleted while the sheet is open: Apply only closes it.
    canvas.promptMediaQuery(fixture.idOf(u"B"));
    // Deleting the target leaves the sheet open with an id that no longer leads to a ruleset.
    canvas.deleteRuleset(fixture.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    canvas.modifyState([](CanvasState &state) { state.mediaQueryText = u"screen"_qs; });
    QCOMPARE(canvas.commitMediaQuerySheet(), EditResult::Accepted);
    QVERIFY(!canvas.state().showMediaQuerySheet);
    QCOMPARE(fixture.describe(), u"A@print"_qs);
    // The delete is still the latest step, so the commit on the missing ruleset has registered
    // none.
    QCOMPARE(fixture.undoManager.undoActionName(), u"Delete Ruleset"_qs);

    // Removing a condition that is not there does nothing.
    canvas.removeMediaQuery(fixture.idOf(u"A"));
    // The first call takes "print" away, the second finds no condition. A single undo then brings
    // "print" back, so only one step was made.
    canvas.removeMediaQuery(fixture.idOf(u"A"));
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Remove Media Query"_qs);
    fixture.undoManager.undo();
    QCOMPARE(fixture.describe(), u"A@print"_qs);
}

void tst_CanvasController::keyHandling_data()
{
    QTest::addColumn<CanvasTab>("tab");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("searchFocused");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("active");

    // The one row in which the keys are active. Each of the others changes a single condition of
    // it, so a failing row points to the condition that was ignored.
    QTest::newRow("Rulesets tab, focused card") << CanvasTab::Rulesets << false << false << true << true;
    QTest::newRow("variables tab") << CanvasTab::Variables << false << false << true << false;
    QTest::newRow("code tab") << CanvasTab::Code << false << false << true << false;
    QTest::newRow("inline edit") << CanvasTab::Rulesets << true << false << true << false;
    QTest::newRow("filter focused") << CanvasTab::Rulesets << false << true << true << false;
    QTest::newRow("no focused card") << CanvasTab::Rulesets << false << false << false << false;
}

void tst_CanvasController::keyHandling()
{
    QFETCH(CanvasTab, tab);
    QFETCH(bool, editing);
    QFETCH(bool, searchFocused);
    QFETCH(bool, focused);

    CanvasFixture fixture("A{}");
    QVERIFY(fixture.ok());
    if (focused)
        fixture.focus(u"A");
    // The row "no focused card" does not edit either, so here A already has the focus whenever an
    // edit is opened on it.
    if (editing)
        fixture.controller->beginRenameRuleset(fixture.idOf(u"A"));
    fixture.controller->modifyState([&](CanvasState &state) { state.searchFocused = searchFocused; });
    fixture.workspace.setCanvasTab(tab);
    QTEST(fixture.controller->isKeyHandlingActive(), "active");
}

// The focus and the multi-selection never keep a ruleset that left the file,
// whatever took it out, so the property panel cannot go on editing it.
void tst_CanvasController::removedRulesetsLeaveTheFocusAndSelection()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    velorin::platform::UndoManager &undo = fixture.undoManager;

    // Both are checked together because they are kept separately: a ruleset could leave the focus
    // and still linger in the set of selected ids.
    const auto expectNoFocus = [&fixture] {
        QVERIFY(!fixture.workspace.selectedRuleset());
        QVERIFY(fixture.workspace.selectedRulesetIds().isEmpty());
    };

    canvas.addRuleset(u".new"_qs, {}, std::nullopt);
    QCOMPARE(fixture.focused(), u".new"_qs);
    // The turn comes before the undo so that the addition stands as a finished step of its own.
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();

    canvas.duplicateRuleset(fixture.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();

    canvas.openNewVariableSheet();
    canvas.modifyState([](CanvasState &state) { state.newVariableSelector = u".panel"_qs; });
    // No ruleset is called ".panel" yet, so adding the variable creates it. One undo takes away
    // the ruleset together with its variable, which brings back "A B C".
    canvas.addVariable(u"--x"_qs, u"1"_qs);
    fixture.focus(u".panel");
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();
    QCOMPARE(fixture.describe(), u"A B C"_qs);

    // However a ruleset leaves (here as the code tab would drop it).
    const auto dropFromFile = [&fixture](const QString &selector) {
        const RulesetId id = fixture.idOf(selector);
        // Changes the list in the file directly, without the controller's delete, so the focus and
        // selection can be corrected only by noticing that the file changed.
        fixture.file()->modifyRulesets([&id](velorin::model::CSSRulesetList &rulesets) {
            rulesets.removeIf([&id](const CSSRulesetPtr &ruleset) { return ruleset->id() == id; });
        });
    };
    fixture.focus(u"A");
    // The selection is set after the focus, because focusing A would narrow it to A alone.
    fixture.select({u"A"_qs, u"B"_qs});
    dropFromFile(u"B"_qs);
    QCOMPARE(fixture.focused(), u"A"_qs);
    QCOMPARE(fixture.selection(), QStringList{u"A"_qs});
    // A focused ruleset that drops out of the file this way leaves no focus at all. The
    // controller's own delete moves the focus to a neighbour, as
    // inlineEditEndsWhenItsRulesetLeaves() shows.
    dropFromFile(u"A"_qs);
    expectNoFocus();
}

// The empty ruleset of a click below the cards is not part of the file
// until it is named: a save or an auto-save meanwhile does not write it.
void tst_CanvasController::pendingRulesetNeverReachesDisk()
{
    CanvasFixture fixture("A { color: red; }");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    const QString path = fixture.file()->url().toLocalFile();
    // Opens the file afresh on each call. If it cannot be read the result is an empty string,
    // which fails the comparison instead of stopping the test.
    const auto onDisk = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Parsed again and described, so that the comparison does not depend on the spacing or line
    // breaks with which the file was written.
    const auto rulesetsOnDisk = [&onDisk] {
        return velorin::test::describe(velorin::model::CSSParser::parseFull(onDisk()).rulesets);
    };

    // An edit whose auto-save comes while the new card waits for its name.
    velorin::model::AppPreferences::shared().setAutoSave(true);
    const RulesetId a = fixture.idOf(u"A");
    canvas.beginRenameRuleset(a);
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u"B"_qs; });
    canvas.commitRenameRuleset(a);
    canvas.beginInlineNewRuleset();
    QVERIFY(canvas.pendingRuleset());
    // Waits first for an auto-save to be scheduled and then for it to be done. The second wait
    // alone would not show that an auto-save had come at all.
    QTRY_VERIFY(fixture.file()->isAutoSavePending());
    QTRY_VERIFY(!fixture.file()->isAutoSavePending() && !fixture.file()->hasUnsavedChanges());
    QCOMPARE(rulesetsOnDisk(), u"B{color:red;}"_qs);

    // A save asked for directly must leave the unnamed card out just as the auto-save did.
    QVERIFY(!fixture.file()->save());
    QCOMPARE(rulesetsOnDisk(), u"B{color:red;}"_qs);
    QCOMPARE(fixture.describe(), u"B{color:red;}"_qs);

    // Named, it is an edit like any other.
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".hero"_qs; });
    // With a name the card belongs to the file, and the next auto-save writes it. That happens
    // later, so the content of the disk is polled.
    canvas.commitRenameRuleset(*canvas.state().pendingNewRulesetId);
    QTRY_COMPARE(rulesetsOnDisk(), u"B{color:red;} .hero"_qs);
}

void tst_CanvasController::pendingRulesetGoesWhenTheEditMovesOn()
{
    CanvasFixture fixture({{u"a.css"_qs, "A{} B{}"}, {u"b.css"_qs, "C{}"}});
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;

    // The edit moves to another card.
    canvas.beginInlineNewRuleset();
    // An unnamed card exists only as long as its own edit. Opening an edit on B discards it, and
    // since renaming does not itself focus B, nothing is focused afterwards.
    canvas.beginRenameRuleset(fixture.idOf(u"B"));
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().pendingNewRulesetId);
    QCOMPARE(canvas.state().editingRulesetId, fixture.idOf(u"B"));
    QVERIFY(!fixture.workspace.selectedRuleset());
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"A B"_qs);
    // Ended here because beginInlineNewRuleset() would otherwise only commit the open edit on B
    // and make no new card.
    canvas.cancelRulesetEdit(fixture.idOf(u"B"));

    // Its card is deleted from the context menu or by the Delete key.
    canvas.beginInlineNewRuleset();
    canvas.deleteRuleset(canvas.pendingRuleset()->id());
    QVERIFY(!canvas.pendingRuleset());
    canvas.beginInlineNewRuleset();
    // Works on the unnamed card because that card is the whole selection from the moment it is
    // made.
    canvas.deleteSelectedRulesets();
    QVERIFY(!canvas.pendingRuleset());
    QCOMPARE(fixture.describe(), u"A B"_qs);
    QVERIFY(letOneTurnPass());
    // The card was not in the file, so discarding it gives nothing to undo, whichever way it went.
    QVERIFY(!fixture.undoManager.canUndo());

    // Another file is selected.
    canvas.beginInlineNewRuleset();
    // Changing the file discards the card and ends its edit. It must neither show up among the
    // cards of b.css nor wait in a.css for the way back.
    fixture.workspace.setSelectedFile(fixture.workspace.files().last());
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"C"_qs);
    fixture.workspace.setSelectedFile(fixture.workspace.files().first());
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"A B"_qs);
}

// Each step changes the file it was made for, whichever file is shown when
// it runs.
void tst_CanvasController::undoStepsTargetTheirOwnFile()
{
    CanvasFixture fixture({{u"a.css"_qs, "A{} B{}"}, {u"b.css"_qs, "C{} D{}"}});
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    const auto a = fixture.workspace.files().first();
    const auto b = fixture.workspace.files().last();

    // The edits take a.css from "A B" to "B" and then to ".b", and b.css from "C D" to "D C". A
    // turn after each keeps them as separate steps.
    canvas.deleteRuleset(fixture.idOf(u"A"));
    QVERIFY(letOneTurnPass());
    canvas.beginRenameRuleset(fixture.idOf(u"B"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".b"_qs; });
    canvas.commitRenameRuleset(fixture.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    fixture.workspace.setSelectedFile(b);
    // Moves D to the place of C.
    canvas.moveRuleset(fixture.idOf(u"D"), fixture.idOf(u"C"));
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.describe(), u"D C"_qs);

    fixture.undoManager.undo(); // the move, in b
    // Before each of the next two undos the file shown is switched, so that the rename is undone
    // with a.css on screen and the delete with b.css on screen. A step that worked on the current
    // file would miss its ruleset in the second case.
    fixture.workspace.setSelectedFile(a);
    fixture.undoManager.undo(); // the rename, in a
    fixture.workspace.setSelectedFile(b);
    fixture.undoManager.undo(); // the delete, in a
    QCOMPARE(velorin::test::describe(a->rulesets()), u"A B"_qs);
    QCOMPARE(velorin::test::describe(b->rulesets()), u"C D"_qs);
    fixture.undoManager.redo(); // the move again, in b
    QCOMPARE(velorin::test::describe(b->rulesets()), u"D C"_qs);
    QCOMPARE(velorin::test::describe(a->rulesets()), u"A B"_qs);
}

// An inline edit ends with its ruleset, so that it does not stay open on no
// card with the canvas keys switched off.
void tst_CanvasController::inlineEditEndsWhenItsRulesetLeaves()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;

    fixture.focus(u"A");
    canvas.beginRenameRuleset(fixture.idOf(u"A"));
    QVERIFY(!canvas.isKeyHandlingActive());
    // The delete also moves the focus to the neighbouring B. The keys are then active again, which
    // needs both a focused card and no open edit.
    canvas.deleteRuleset(fixture.idOf(u"A"));
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(fixture.focused(), u"B"_qs);
    QVERIFY(canvas.isKeyHandlingActive());
    QVERIFY(letOneTurnPass());

    // By an undo.
    canvas.addRuleset(u".x"_qs, {}, std::nullopt);
    // Separates the addition from the delete above, so that the undo below takes back only ".x".
    QVERIFY(letOneTurnPass());
    canvas.beginRenameRuleset(fixture.idOf(u".x"));
    fixture.undoManager.undo();
    QVERIFY(!canvas.state().editingRulesetId);

    // By a revert, which replaces every ruleset.
    fixture.focus(u"B");
    canvas.beginRenameRuleset(fixture.idOf(u"B"));
    fixture.workspace.revertCurrentFile();
    // The edit is tied to the id of a ruleset, so another one with the same selector does not keep
    // it open. The wait allows for a revert that is not finished when the call returns.
    QTRY_VERIFY(!canvas.state().editingRulesetId);
}

void tst_CanvasController::structureChangingTextIsRefused_data()
{
    QTest::addColumn<Action>("commit");
    QTest::addColumn<Check>("stillOpen");

    // Builds a commit for the new-ruleset sheet. The texts are captured by copy, because the
    // action runs long after this function has returned.
    const auto sheet = [](const QString &selector, const QString &media) {
        return Action([=](CanvasFixture &fixture) {
            fixture.controller->openNewRulesetSheet();
            fixture.controller->modifyState([&](CanvasState &state) {
                state.newSelectorText = selector;
                state.newRulesetMediaQuery = media;
            });
            // A refusal differs from a blank commit, which is accepted and closes the sheet. Here
            // the sheet stays open with its text, so that the user can correct it.
            QCOMPARE(fixture.controller->commitNewRulesetSheet(), EditResult::Refused);
        });
    };
    const Check sheetOpen = [](CanvasFixture &fixture) { QVERIFY(fixture.controller->state().showNewRulesetSheet); };
    const auto rename = [](const QString &typed) {
        return Action([=](CanvasFixture &fixture) {
            fixture.controller->beginRenameRuleset(fixture.idOf(u"A"));
            fixture.controller->modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
            QCOMPARE(fixture.controller->commitRenameRuleset(fixture.idOf(u"A")), EditResult::Refused);
        });
    };
    // The edit must still be on A, so the refused text can be changed or given up with a cancel.
    const Check editOpen = [](CanvasFixture &fixture) {
        QCOMPARE(fixture.controller->state().editingRulesetId, fixture.idOf(u"A"));
    };
    const Action pendingName = [](CanvasFixture &fixture) {
        fixture.controller->beginInlineNewRuleset();
        fixture.controller->modifyState([](CanvasState &state) { state.editingRulesetText = u".x { color: red"_qs; });
        QCOMPARE(fixture.controller->commitRenameRuleset(*fixture.controller->state().pendingNewRulesetId),
                 EditResult::Refused);
    };
    // After a refusal the new card stays unnamed and under edit. Were the edit to end while the
    // card remained, no field would be left in which to name it.
    const Check pendingOpen = [](CanvasFixture &fixture) {
        QVERIFY(fixture.controller->pendingRuleset());
        QCOMPARE(fixture.controller->state().editingRulesetId, fixture.controller->state().pendingNewRulesetId);
    };
    const auto media = [](const QString &typed) {
        return Action([=](CanvasFixture &fixture) {
            fixture.controller->promptMediaQuery(fixture.idOf(u"A"));
            fixture.controller->modifyState([&](CanvasState &state) { state.mediaQueryText = typed; });
            QCOMPARE(fixture.controller->commitMediaQuerySheet(), EditResult::Refused);
        });
    };
    const Check mediaOpen = [](CanvasFixture &fixture) { QVERIFY(fixture.controller->state().showMediaQuerySheet); };
    // The name and value are passed as arguments, but the ruleset to add to is read from the
    // state, so it has to be set after the sheet is opened.
    const auto variable = [](const QString &name, const QString &value, const QString &selector) {
        return Action([=](CanvasFixture &fixture) {
            fixture.controller->openNewVariableSheet();
            fixture.controller->modifyState([&](CanvasState &state) { state.newVariableSelector = selector; });
            QCOMPARE(fixture.controller->addVariable(name, value), EditResult::Refused);
        });
    };
    const Check variableOpen = [](CanvasFixture &fixture) {
        QVERIFY(fixture.controller->state().showNewVariableSheet);
    };

    // Written out in front of its own block, ".a { color: red" would open the block too early and
    // turn the rest of the rule into part of a declaration.
    QTest::newRow("sheet selector with a brace") << sheet(u".a { color: red"_qs, {}) << sheetOpen;
    QTest::newRow("sheet selector with a semicolon") << sheet(u".a; .b"_qs, {}) << sheetOpen;
    // An unclosed comment would swallow the text after it, up to the next end of a comment or the
    // end of the file.
    QTest::newRow("sheet selector with an open comment") << sheet(u".a /* x"_qs, {}) << sheetOpen;
    QTest::newRow("sheet media condition with a semicolon") << sheet(u".a"_qs, u"screen; print"_qs) << sheetOpen;
    QTest::newRow("rename with a closing brace") << rename(u"A }"_qs) << editOpen;
    // The quote is opened before the x and not closed, so the opening brace that follows the
    // selector would be read as part of a string.
    QTest::newRow("rename with an open string") << rename(u"a[title=\"x]"_qs) << editOpen;
    QTest::newRow("naming a new card with a brace") << pendingName << pendingOpen;
    QTest::newRow("media sheet with a brace") << media(u"print {"_qs) << mediaOpen;
    // Written as "--a:b: 1", this would be read as a variable "--a" with the value "b: 1", since
    // the first colon ends the name.
    QTest::newRow("variable name with a colon") << variable(u"--a:b"_qs, u"1"_qs, u"A"_qs) << variableOpen;
    // The semicolon would end the variable after "1" and make "color: red" a second declaration in
    // the ruleset.
    QTest::newRow("variable value with a semicolon")
        << variable(u"--a"_qs, u"1; color: red"_qs, u"A"_qs) << variableOpen;
    QTest::newRow("variable value with an open string") << variable(u"--a"_qs, u"\"x"_qs, u"A"_qs) << variableOpen;
    QTest::newRow("variable ruleset with a brace") << variable(u"--a"_qs, u"1"_qs, u".p {"_qs) << variableOpen;
}

void tst_CanvasController::structureChangingTextIsRefused()
{
    QFETCH(Action, commit);
    QFETCH(Check, stillOpen);

    CanvasFixture fixture("A { color: red; }");
    QVERIFY(fixture.ok());
    // Taken before the commit, so that one comparison covers each row: a refused text must leave
    // no part of itself in the file.
    const QString before = fixture.describe();
    commit(fixture);
    stillOpen(fixture);
    QCOMPARE(fixture.describe(), before);
    // An undo step that was registered late would show up only after this turn, so the checks for
    // no step and no unsaved change come after it.
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.undoManager.canUndo());
    QVERIFY(!fixture.file()->hasUnsavedChanges());
}

// Builds a main() with a QCoreApplication: there is an event loop for the turns and polls above,
// but no window system is needed. The moc output has to be included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CanvasController)
#include "tst_canvascontroller.moc"
