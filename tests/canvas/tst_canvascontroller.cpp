#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSParser.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace velorin::canvas;
using velorin::model::CSSRulesetPtr;
using velorin::test::CanvasBench;
using velorin::test::letOneTurnPass;
using velorin::workspace::CanvasTab;

using Action = std::function<void(CanvasBench &)>;
using Check = std::function<void(CanvasBench &)>;
Q_DECLARE_METATYPE(Action)

class tst_CanvasController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void freshState();
    void stateCarriesOverAndStartsAfreshWithoutAFile();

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
    velorin::test::TemporarySettings m_settings;
};

void tst_CanvasController::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CanvasController::init()
{
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

void tst_CanvasController::cleanup()
{
    velorin::model::AppPreferences::shared().setAutoSave(false);
    QVERIFY(letOneTurnPass());
}

void tst_CanvasController::freshState()
{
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

    CanvasBench bench("A{}");
    QVERIFY(bench.ok());
    QCOMPARE(bench.controller->state(), CanvasState());
}

void tst_CanvasController::stateCarriesOverAndStartsAfreshWithoutAFile()
{
    CanvasBench bench({{u"a.css"_qs, "A{} .x{}"}, {u"b.css"_qs, "B{} .xy{}"}});
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    const auto a = bench.file();
    const auto b = bench.workspace.files().last();
    const RulesetId groupId = bench.idOf(u"A");
    canvas.modifyState([&](CanvasState &state) {
        state.searchText = u"x"_qs;
        state.variableSearchText = u"v"_qs;
        state.collapsedGroups.insert(groupId);
    });

    bench.workspace.setSelectedFile(b);
    QCOMPARE(canvas.state().searchText, u"x"_qs);
    QCOMPARE(canvas.state().variableSearchText, u"v"_qs);
    QCOMPARE(canvas.state().collapsedGroups, QSet<RulesetId>{groupId});
    QCOMPARE(velorin::test::describe(canvas.filteredRulesets()), u".xy"_qs);

    bench.workspace.setSelectedFile(a);
    QCOMPARE(velorin::test::describe(canvas.filteredRulesets()), u".x"_qs);

    QSignalSpy announced(&canvas, &CanvasController::stateChanged);
    bench.workspace.setSelectedFile(nullptr);
    QCOMPARE(canvas.state(), CanvasState());
    QVERIFY(!announced.isEmpty());
    bench.workspace.setSelectedFile(a);
    QCOMPARE(canvas.state(), CanvasState());
}

void tst_CanvasController::requests_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<CanvasTab>("tab");
    QTest::addColumn<Action>("raise");
    QTest::addColumn<CanvasTab>("tabAfter");
    QTest::addColumn<Check>("check");

    const Action newRuleset = [](CanvasBench &bench) { bench.workspace.setShouldShowNewRulesetSheet(true); };
    const Action focusSearch = [](CanvasBench &bench) { bench.workspace.setShouldFocusSearch(true); };
    const Action newVariable = [](CanvasBench &bench) { bench.workspace.setShouldAddVariable(true); };
    const Action deleteRequest = [](CanvasBench &bench) { bench.workspace.setShouldDeleteRuleset(true); };

    const Check sheetWithEmptyFields = [](CanvasBench &bench) {
        const CanvasState &state = bench.controller->state();
        QVERIFY(state.showNewRulesetSheet);
        QVERIFY(state.newSelectorText.isEmpty() && state.newRulesetMediaQuery.isEmpty());
        QVERIFY(!state.newRulesetSourceId);
        QVERIFY(!bench.workspace.shouldShowNewRulesetSheet());
    };
    const Check rulesetFilterFocused = [](CanvasBench &bench) {
        QVERIFY(bench.controller->state().searchFocused);
        QVERIFY(!bench.controller->state().variableSearchFocused);
        QVERIFY(!bench.workspace.shouldFocusSearch());
    };
    const Check variableFilterFocused = [](CanvasBench &bench) {
        QVERIFY(!bench.controller->state().searchFocused);
        QVERIFY(bench.controller->state().variableSearchFocused);
        QVERIFY(!bench.workspace.shouldFocusSearch());
    };
    const auto variableSheetFor = [](const QString &selector) {
        return Check([selector](CanvasBench &bench) {
            const CanvasState &state = bench.controller->state();
            QVERIFY(state.showNewVariableSheet);
            QCOMPARE(state.newVariableName, u"--"_qs);
            QVERIFY(state.newVariableValue.isEmpty());
            QCOMPARE(state.newVariableSelector, selector);
            QVERIFY(!bench.workspace.shouldAddVariable());
        });
    };
    const Check deleted = [](CanvasBench &bench) {
        QCOMPARE(bench.describe(), u"A C"_qs);
        QVERIFY(!bench.workspace.shouldDeleteRuleset());
        QCOMPARE(bench.undoManager.undoActionName(), u"Delete Ruleset"_qs);
    };

    const QByteArray css("A{} B{} C{}");
    QTest::newRow("New Ruleset over the variables tab")
        << css << CanvasTab::Variables << newRuleset << CanvasTab::Variables << sheetWithEmptyFields;
    QTest::newRow("Filter on the nodes tab")
        << css << CanvasTab::Nodes << focusSearch << CanvasTab::Nodes << rulesetFilterFocused;
    QTest::newRow("Filter on the variables tab")
        << css << CanvasTab::Variables << focusSearch << CanvasTab::Variables << variableFilterFocused;
    QTest::newRow("Filter on the code tab")
        << css << CanvasTab::Code << focusSearch << CanvasTab::Nodes << rulesetFilterFocused;
    QTest::newRow("New Variable") << css << CanvasTab::Nodes << newVariable << CanvasTab::Variables
                                  << variableSheetFor(u"A"_qs);
    QTest::newRow("New Variable in a file without rulesets")
        << QByteArray("") << CanvasTab::Nodes << newVariable << CanvasTab::Variables << variableSheetFor(u":root"_qs);
    QTest::newRow("Delete") << css << CanvasTab::Nodes << deleteRequest << CanvasTab::Nodes << deleted;
}

void tst_CanvasController::requests()
{
    QFETCH(QByteArray, css);
    QFETCH(CanvasTab, tab);
    QFETCH(Action, raise);
    QFETCH(Check, check);

    CanvasBench bench(css);
    QVERIFY(bench.ok());
    if (!bench.file()->rulesets().isEmpty())
        bench.focus(u"B");
    bench.workspace.setCanvasTab(tab);

    raise(bench);
    QTEST(bench.workspace.canvasTab(), "tabAfter");
    check(bench);
    QVERIFY(letOneTurnPass());

    // Lowered, so that the next raise is seen again.
    bench.controller->cancelNewRulesetSheet();
    bench.controller->cancelNewVariableSheet();
    bench.controller->modifyState(
        [](CanvasState &state) { state.searchFocused = state.variableSearchFocused = false; });
    bench.workspace.setCanvasTab(tab);
    if (bench.describe() == u"A C")
        bench.focus(u"A");
    raise(bench);
    QTEST(bench.workspace.canvasTab(), "tabAfter");
    if (bench.describe() == u"C")
        return; // the second delete took A
    check(bench);
}

void tst_CanvasController::requestRaisedWithoutAFileIsLoweredUnperformed()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    const auto file = bench.file();
    bench.workspace.setSelectedFile(nullptr);
    bench.workspace.setShouldDeleteRuleset(true);
    bench.workspace.setShouldShowNewRulesetSheet(true);
    QVERIFY(bench.workspace.shouldDeleteRuleset());

    bench.workspace.setSelectedFile(file);
    bench.focus(u"A");
    QVERIFY(!bench.workspace.shouldDeleteRuleset());
    QVERIFY(!bench.workspace.shouldShowNewRulesetSheet());
    QVERIFY(!bench.controller->state().showNewRulesetSheet);
    QCOMPARE(bench.describe(), u"A B"_qs);

    bench.workspace.setShouldDeleteRuleset(true);
    QCOMPARE(bench.describe(), u"B"_qs);
}

void tst_CanvasController::focusChangeNarrowsTheSelection()
{
    CanvasBench bench("A{} B{} C{}");
    QVERIFY(bench.ok());

    bench.focus(u"A");
    QCOMPARE(bench.selection(), QStringList{u"A"_qs});
    // A focus inside the multi-selection (a Ctrl-click) leaves it alone.
    bench.select({u"A"_qs, u"B"_qs});
    bench.focus(u"B");
    QCOMPARE(bench.selection(), (QStringList{u"A"_qs, u"B"_qs}));
    // Reassigning the same ruleset is no change.
    bench.select({u"C"_qs});
    bench.focus(u"B");
    QCOMPARE(bench.selection(), QStringList{u"C"_qs});
    bench.focus(u"C");
    bench.focus(QStringView());
    QVERIFY(bench.selection().isEmpty());
}

void tst_CanvasController::focusChangeCommitsAnOpenEdit()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    bench.focus(u"A");
    canvas.beginRenameRuleset(bench.idOf(u"A"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".a2"_qs; });

    // Focusing the card being edited again keeps the edit open.
    bench.workspace.setSelectedRuleset(bench.named(u"A"));
    QVERIFY(canvas.state().editingRulesetId);

    bench.focus(u"B");
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(bench.describe(), u".a2 B"_qs);
    QVERIFY(letOneTurnPass());
    QCOMPARE(bench.undoManager.undoActionName(), u"Rename Ruleset"_qs);
}

void tst_CanvasController::renameFromTheCardMenuCommitsNothing()
{
    CanvasBench bench("A{} B{} R{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    bench.focus(u"B");
    canvas.beginRenameRuleset(bench.idOf(u"B"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u"typed"_qs; });

    // The menu opens the edit on R, then focuses R.
    canvas.beginRenameRuleset(bench.idOf(u"R"));
    bench.focus(u"R");
    QCOMPARE(canvas.state().editingRulesetId, bench.idOf(u"R"));
    QCOMPARE(canvas.state().editingRulesetText, u"R"_qs);
    QCOMPARE(bench.describe(), u"A B R"_qs);

    // A late commit from B's field, as its focus goes, changes nothing.
    QCOMPARE(canvas.commitRenameRuleset(bench.idOf(u"B")), EditResult::Accepted);
    QCOMPARE(canvas.state().editingRulesetId, bench.idOf(u"R"));
    QCOMPARE(bench.describe(), u"A B R"_qs);
    QVERIFY(letOneTurnPass());
    QVERIFY(!bench.undoManager.canUndo());
}

void tst_CanvasController::inlineRename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("registered");

    QTest::newRow("new selector, trimmed") << u"  .button \t"_qs << false << u".button .other"_qs << true;
    QTest::newRow("same selector") << u".btn"_qs << false << u".btn .other"_qs << false;
    QTest::newRow("same selector with spaces") << u" .btn  "_qs << false << u".btn .other"_qs << false;
    QTest::newRow("empty") << u""_qs << false << u".btn .other"_qs << false;
    QTest::newRow("spaces only") << u"  \t"_qs << false << u".btn .other"_qs << false;
    QTest::newRow("another ruleset's selector") << u".other"_qs << false << u".other .other"_qs << true;
    QTest::newRow("escape") << u".typed"_qs << true << u".btn .other"_qs << false;
}

void tst_CanvasController::inlineRename()
{
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(bool, registered);

    CanvasBench bench(".btn{} .other{}");
    QVERIFY(bench.ok());
    QVERIFY(!bench.file()->save());
    QVERIFY(letOneTurnPass());
    CanvasController &canvas = *bench.controller;
    const RulesetId id = bench.idOf(u".btn");
    bench.focus(u".btn");

    canvas.beginRenameRuleset(id);
    QCOMPARE(canvas.state().editingRulesetText, u".btn"_qs);
    QVERIFY(!canvas.isKeyHandlingActive());
    canvas.modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
    if (cancel)
        canvas.cancelRulesetEdit(id);
    else
        QCOMPARE(canvas.commitRenameRuleset(id), EditResult::Accepted);

    QVERIFY(!canvas.state().editingRulesetId);
    QVERIFY(canvas.isKeyHandlingActive());
    QTEST(bench.describe(), "after");
    QVERIFY(letOneTurnPass());
    QCOMPARE(bench.undoManager.canUndo(), registered);
    QCOMPARE(bench.file()->hasUnsavedChanges(), registered);

    // The next rename starts from the selector, not the abandoned text.
    canvas.beginRenameRuleset(id);
    QCOMPARE(canvas.state().editingRulesetText, canvas.ruleset(id)->selector());
}

void tst_CanvasController::inlineNewRuleset()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    QVERIFY(!bench.file()->save());
    QVERIFY(letOneTurnPass());
    CanvasController &canvas = *bench.controller;
    canvas.modifyState([](CanvasState &state) { state.searchFocused = true; });
    bench.focus(u"A");

    canvas.beginInlineNewRuleset();
    const CSSRulesetPtr pending = canvas.pendingRuleset();
    QVERIFY(pending);
    QVERIFY(pending->selector().isEmpty());
    const CanvasState &state = canvas.state();
    QCOMPARE(state.pendingNewRulesetId, pending->id());
    QCOMPARE(state.editingRulesetId, pending->id());
    QCOMPARE(state.scrollToId, pending->id());
    QVERIFY(state.editingRulesetText.isEmpty());
    QVERIFY(!state.searchFocused);
    QCOMPARE(bench.workspace.selectedRuleset(), pending);
    QCOMPARE(bench.workspace.selectedRulesetIds(), QSet<RulesetId>{pending->id()});
    QCOMPARE(canvas.shownRulesets().list.last(), pending);
    QCOMPARE(canvas.ruleset(pending->id()), pending);
    QVERIFY(letOneTurnPass());
    QVERIFY(!bench.file()->hasUnsavedChanges());
    QVERIFY(!bench.undoManager.canUndo());

    // Hidden by a filter text, shown again without one.
    canvas.modifyState([](CanvasState &state) { state.searchText = u"A"_qs; });
    QVERIFY(!canvas.filteredRulesets().contains(pending));
    canvas.modifyState([](CanvasState &state) { state.searchText.clear(); });

    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".hero"_qs; });
    QCOMPARE(canvas.commitRenameRuleset(pending->id()), EditResult::Accepted);
    QCOMPARE(bench.describe(), u"A B .hero"_qs);
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().pendingNewRulesetId);
    QCOMPARE(bench.workspace.selectedRuleset(), pending);
    QTRY_VERIFY(bench.workspace.shouldAddProperty());
    QVERIFY(bench.file()->hasUnsavedChanges());
    QCOMPARE(bench.undoManager.undoActionName(), u"New Ruleset"_qs);
}

void tst_CanvasController::clickBelowWhileEditingOnlyCommits()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    canvas.beginRenameRuleset(bench.idOf(u"A"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".a"_qs; });

    canvas.beginInlineNewRuleset();
    QCOMPARE(bench.describe(), u".a B"_qs);
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().editingRulesetId);

    canvas.beginInlineNewRuleset();
    QVERIFY(canvas.pendingRuleset());

    // Return or Escape on an empty new card: it goes, leaving nothing.
    for (const bool escape : {false, true}) {
        const RulesetId id = canvas.pendingRuleset()->id();
        if (escape)
            canvas.cancelRulesetEdit(id);
        else
            QCOMPARE(canvas.commitRenameRuleset(id), EditResult::Accepted);
        QVERIFY(!canvas.pendingRuleset());
        QVERIFY(!canvas.state().pendingNewRulesetId && !canvas.state().editingRulesetId);
        QVERIFY(!bench.workspace.selectedRuleset());
        QVERIFY(bench.workspace.selectedRulesetIds().isEmpty());
        QCOMPARE(bench.describe(), u".a B"_qs);
        QVERIFY(!canvas.shownRulesets().list.contains(canvas.ruleset(id)));
        canvas.beginInlineNewRuleset();
    }
}

void tst_CanvasController::addRulesetShowsTheNewCard()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    bench.workspace.setCanvasTab(CanvasTab::Variables);
    bench.select({u"A"_qs, u"B"_qs});

    canvas.beginAddRelatedRuleset(bench.idOf(u"A"));
    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u" \t"_qs; });
    QCOMPARE(canvas.commitNewRulesetSheet(), EditResult::Accepted);
    QVERIFY(!canvas.state().showNewRulesetSheet);
    QCOMPARE(canvas.state().newRulesetSourceId, bench.idOf(u"A")); // kept by a blank commit
    QCOMPARE(bench.describe(), u"A B"_qs);

    canvas.openNewRulesetSheet();
    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u".card"_qs; });
    canvas.commitNewRulesetSheet();
    const CSSRulesetPtr added = bench.named(u".card");
    QVERIFY(added);
    QCOMPARE(bench.workspace.selectedRuleset(), added);
    QCOMPARE(bench.workspace.selectedRulesetIds(), QSet<RulesetId>{added->id()});
    QCOMPARE(canvas.state().scrollToId, added->id());
    QCOMPARE(bench.workspace.canvasTab(), CanvasTab::Nodes);
    QCOMPARE(canvas.state().newSelectorText, u".card"_qs); // the fields keep what was typed
    QVERIFY(!bench.workspace.shouldAddProperty());
    QTRY_VERIFY(bench.workspace.shouldAddProperty());
}

void tst_CanvasController::mediaQuerySheet()
{
    CanvasBench bench("A{} @media (a) { B{} }");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    QCOMPARE(canvas.existingMediaQueries(), QStringList{u"(a)"_qs});

    canvas.promptMediaQuery(bench.idOf(u"B"));
    QCOMPARE(canvas.state().mediaQueryText, u"(a)"_qs);
    QVERIFY(canvas.isMediaQuerySheetEditing());
    canvas.cancelMediaQuerySheet();
    QVERIFY(!canvas.state().showMediaQuerySheet);

    // An empty condition is titled as a wrap, but applying it is an edit.
    bench.named(u"A")->setMediaQuery(QString(u""_qs));
    canvas.promptMediaQuery(bench.idOf(u"A"));
    QVERIFY(!canvas.isMediaQuerySheetEditing());
    canvas.modifyState([](CanvasState &state) { state.mediaQueryText = u"print"_qs; });
    canvas.commitMediaQuerySheet();
    QVERIFY(letOneTurnPass());
    QCOMPARE(bench.undoManager.undoActionName(), u"Edit Media Query"_qs);

    // A target deleted while the sheet is open: Apply only closes it.
    canvas.promptMediaQuery(bench.idOf(u"B"));
    canvas.deleteRuleset(bench.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    canvas.modifyState([](CanvasState &state) { state.mediaQueryText = u"screen"_qs; });
    QCOMPARE(canvas.commitMediaQuerySheet(), EditResult::Accepted);
    QVERIFY(!canvas.state().showMediaQuerySheet);
    QCOMPARE(bench.describe(), u"A@print"_qs);
    QCOMPARE(bench.undoManager.undoActionName(), u"Delete Ruleset"_qs);

    // Removing a condition that is not there does nothing.
    canvas.removeMediaQuery(bench.idOf(u"A"));
    canvas.removeMediaQuery(bench.idOf(u"A"));
    QVERIFY(letOneTurnPass());
    QCOMPARE(bench.undoManager.undoActionName(), u"Remove Media Query"_qs);
    bench.undoManager.undo();
    QCOMPARE(bench.describe(), u"A@print"_qs);
}

void tst_CanvasController::keyHandling_data()
{
    QTest::addColumn<CanvasTab>("tab");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("searchFocused");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("active");

    QTest::newRow("nodes tab, focused card") << CanvasTab::Nodes << false << false << true << true;
    QTest::newRow("variables tab") << CanvasTab::Variables << false << false << true << false;
    QTest::newRow("code tab") << CanvasTab::Code << false << false << true << false;
    QTest::newRow("inline edit") << CanvasTab::Nodes << true << false << true << false;
    QTest::newRow("filter focused") << CanvasTab::Nodes << false << true << true << false;
    QTest::newRow("no focused card") << CanvasTab::Nodes << false << false << false << false;
}

void tst_CanvasController::keyHandling()
{
    QFETCH(CanvasTab, tab);
    QFETCH(bool, editing);
    QFETCH(bool, searchFocused);
    QFETCH(bool, focused);

    CanvasBench bench("A{}");
    QVERIFY(bench.ok());
    if (focused)
        bench.focus(u"A");
    if (editing)
        bench.controller->beginRenameRuleset(bench.idOf(u"A"));
    bench.controller->modifyState([&](CanvasState &state) { state.searchFocused = searchFocused; });
    bench.workspace.setCanvasTab(tab);
    QTEST(bench.controller->isKeyHandlingActive(), "active");
}

// The focus and the multi-selection never keep a ruleset that left the file,
// whatever took it out, so the property panel cannot go on editing it.
void tst_CanvasController::removedRulesetsLeaveTheFocusAndSelection()
{
    CanvasBench bench("A{} B{} C{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    velorin::platform::UndoManager &undo = bench.undoManager;

    const auto expectNoFocus = [&bench] {
        QVERIFY(!bench.workspace.selectedRuleset());
        QVERIFY(bench.workspace.selectedRulesetIds().isEmpty());
    };

    canvas.addRuleset(u".new"_qs, {}, std::nullopt);
    QCOMPARE(bench.focused(), u".new"_qs);
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();

    canvas.duplicateRuleset(bench.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();

    canvas.openNewVariableSheet();
    canvas.modifyState([](CanvasState &state) { state.newVariableSelector = u".panel"_qs; });
    canvas.addVariable(u"--x"_qs, u"1"_qs);
    bench.focus(u".panel");
    QVERIFY(letOneTurnPass());
    undo.undo();
    expectNoFocus();
    QCOMPARE(bench.describe(), u"A B C"_qs);

    // However a ruleset leaves (here as the code tab would drop it).
    const auto dropFromFile = [&bench](const QString &selector) {
        const RulesetId id = bench.idOf(selector);
        bench.file()->modifyRulesets([&id](velorin::model::CSSRulesetList &rulesets) {
            rulesets.removeIf([&id](const CSSRulesetPtr &ruleset) { return ruleset->id() == id; });
        });
    };
    bench.focus(u"A");
    bench.select({u"A"_qs, u"B"_qs});
    dropFromFile(u"B"_qs);
    QCOMPARE(bench.focused(), u"A"_qs);
    QCOMPARE(bench.selection(), QStringList{u"A"_qs});
    dropFromFile(u"A"_qs);
    expectNoFocus();
}

// The empty ruleset of a click below the cards is not part of the file
// until it is named: a save or an auto-save meanwhile does not write it.
void tst_CanvasController::pendingRulesetNeverReachesDisk()
{
    CanvasBench bench("A { color: red; }");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    const QString path = bench.file()->url().toLocalFile();
    const auto onDisk = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto rulesetsOnDisk = [&onDisk] {
        return velorin::test::describe(velorin::model::CSSParser::parseFull(onDisk()).rulesets);
    };

    // An edit whose auto-save comes while the new card waits for its name.
    velorin::model::AppPreferences::shared().setAutoSave(true);
    const RulesetId a = bench.idOf(u"A");
    canvas.beginRenameRuleset(a);
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u"B"_qs; });
    canvas.commitRenameRuleset(a);
    canvas.beginInlineNewRuleset();
    QVERIFY(canvas.pendingRuleset());
    QTRY_VERIFY(bench.file()->isAutoSavePending());
    QTRY_VERIFY(!bench.file()->isAutoSavePending() && !bench.file()->hasUnsavedChanges());
    QCOMPARE(rulesetsOnDisk(), u"B{color:red;}"_qs);

    QVERIFY(!bench.file()->save());
    QCOMPARE(rulesetsOnDisk(), u"B{color:red;}"_qs);
    QCOMPARE(bench.describe(), u"B{color:red;}"_qs);

    // Named, it is an edit like any other.
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".hero"_qs; });
    canvas.commitRenameRuleset(*canvas.state().pendingNewRulesetId);
    QTRY_COMPARE(rulesetsOnDisk(), u"B{color:red;} .hero"_qs);
}

void tst_CanvasController::pendingRulesetGoesWhenTheEditMovesOn()
{
    CanvasBench bench({{u"a.css"_qs, "A{} B{}"}, {u"b.css"_qs, "C{}"}});
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;

    // The edit moves to another card.
    canvas.beginInlineNewRuleset();
    canvas.beginRenameRuleset(bench.idOf(u"B"));
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().pendingNewRulesetId);
    QCOMPARE(canvas.state().editingRulesetId, bench.idOf(u"B"));
    QVERIFY(!bench.workspace.selectedRuleset());
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"A B"_qs);
    canvas.cancelRulesetEdit(bench.idOf(u"B"));

    // Its card is deleted from the context menu or by the Delete key.
    canvas.beginInlineNewRuleset();
    canvas.deleteRuleset(canvas.pendingRuleset()->id());
    QVERIFY(!canvas.pendingRuleset());
    canvas.beginInlineNewRuleset();
    canvas.deleteSelectedRulesets();
    QVERIFY(!canvas.pendingRuleset());
    QCOMPARE(bench.describe(), u"A B"_qs);
    QVERIFY(letOneTurnPass());
    QVERIFY(!bench.undoManager.canUndo());

    // Another file is selected.
    canvas.beginInlineNewRuleset();
    bench.workspace.setSelectedFile(bench.workspace.files().last());
    QVERIFY(!canvas.pendingRuleset());
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"C"_qs);
    bench.workspace.setSelectedFile(bench.workspace.files().first());
    QCOMPARE(velorin::test::describe(canvas.shownRulesets().list), u"A B"_qs);
}

// Each step changes the file it was made for, whichever file is shown when
// it runs.
void tst_CanvasController::undoStepsTargetTheirOwnFile()
{
    CanvasBench bench({{u"a.css"_qs, "A{} B{}"}, {u"b.css"_qs, "C{} D{}"}});
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;
    const auto a = bench.workspace.files().first();
    const auto b = bench.workspace.files().last();

    canvas.deleteRuleset(bench.idOf(u"A"));
    QVERIFY(letOneTurnPass());
    canvas.beginRenameRuleset(bench.idOf(u"B"));
    canvas.modifyState([](CanvasState &state) { state.editingRulesetText = u".b"_qs; });
    canvas.commitRenameRuleset(bench.idOf(u"B"));
    QVERIFY(letOneTurnPass());
    bench.workspace.setSelectedFile(b);
    canvas.moveRuleset(bench.idOf(u"D"), bench.idOf(u"C"));
    QVERIFY(letOneTurnPass());
    QCOMPARE(bench.describe(), u"D C"_qs);

    bench.undoManager.undo(); // the move, in b
    bench.workspace.setSelectedFile(a);
    bench.undoManager.undo(); // the rename, in a
    bench.workspace.setSelectedFile(b);
    bench.undoManager.undo(); // the delete, in a
    QCOMPARE(velorin::test::describe(a->rulesets()), u"A B"_qs);
    QCOMPARE(velorin::test::describe(b->rulesets()), u"C D"_qs);
    bench.undoManager.redo(); // the move again, in b
    QCOMPARE(velorin::test::describe(b->rulesets()), u"D C"_qs);
    QCOMPARE(velorin::test::describe(a->rulesets()), u"A B"_qs);
}

// An inline edit ends with its ruleset, so that it does not stay open on no
// card with the canvas keys switched off.
void tst_CanvasController::inlineEditEndsWhenItsRulesetLeaves()
{
    CanvasBench bench("A{} B{}");
    QVERIFY(bench.ok());
    CanvasController &canvas = *bench.controller;

    bench.focus(u"A");
    canvas.beginRenameRuleset(bench.idOf(u"A"));
    QVERIFY(!canvas.isKeyHandlingActive());
    canvas.deleteRuleset(bench.idOf(u"A"));
    QVERIFY(!canvas.state().editingRulesetId);
    QCOMPARE(bench.focused(), u"B"_qs);
    QVERIFY(canvas.isKeyHandlingActive());
    QVERIFY(letOneTurnPass());

    // By an undo.
    canvas.addRuleset(u".x"_qs, {}, std::nullopt);
    QVERIFY(letOneTurnPass());
    canvas.beginRenameRuleset(bench.idOf(u".x"));
    bench.undoManager.undo();
    QVERIFY(!canvas.state().editingRulesetId);

    // By a revert, which replaces every ruleset.
    bench.focus(u"B");
    canvas.beginRenameRuleset(bench.idOf(u"B"));
    bench.workspace.revertCurrentFile();
    QTRY_VERIFY(!canvas.state().editingRulesetId);
}

void tst_CanvasController::structureChangingTextIsRefused_data()
{
    QTest::addColumn<Action>("commit");
    QTest::addColumn<Check>("stillOpen");

    const auto sheet = [](const QString &selector, const QString &media) {
        return Action([=](CanvasBench &bench) {
            bench.controller->openNewRulesetSheet();
            bench.controller->modifyState([&](CanvasState &state) {
                state.newSelectorText = selector;
                state.newRulesetMediaQuery = media;
            });
            QCOMPARE(bench.controller->commitNewRulesetSheet(), EditResult::Refused);
        });
    };
    const Check sheetOpen = [](CanvasBench &bench) { QVERIFY(bench.controller->state().showNewRulesetSheet); };
    const auto rename = [](const QString &typed) {
        return Action([=](CanvasBench &bench) {
            bench.controller->beginRenameRuleset(bench.idOf(u"A"));
            bench.controller->modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
            QCOMPARE(bench.controller->commitRenameRuleset(bench.idOf(u"A")), EditResult::Refused);
        });
    };
    const Check editOpen = [](CanvasBench &bench) {
        QCOMPARE(bench.controller->state().editingRulesetId, bench.idOf(u"A"));
    };
    const Action pendingName = [](CanvasBench &bench) {
        bench.controller->beginInlineNewRuleset();
        bench.controller->modifyState([](CanvasState &state) { state.editingRulesetText = u".x { color: red"_qs; });
        QCOMPARE(bench.controller->commitRenameRuleset(*bench.controller->state().pendingNewRulesetId),
                 EditResult::Refused);
    };
    const Check pendingOpen = [](CanvasBench &bench) {
        QVERIFY(bench.controller->pendingRuleset());
        QCOMPARE(bench.controller->state().editingRulesetId, bench.controller->state().pendingNewRulesetId);
    };
    const auto media = [](const QString &typed) {
        return Action([=](CanvasBench &bench) {
            bench.controller->promptMediaQuery(bench.idOf(u"A"));
            bench.controller->modifyState([&](CanvasState &state) { state.mediaQueryText = typed; });
            QCOMPARE(bench.controller->commitMediaQuerySheet(), EditResult::Refused);
        });
    };
    const Check mediaOpen = [](CanvasBench &bench) { QVERIFY(bench.controller->state().showMediaQuerySheet); };
    const auto variable = [](const QString &name, const QString &value, const QString &selector) {
        return Action([=](CanvasBench &bench) {
            bench.controller->openNewVariableSheet();
            bench.controller->modifyState([&](CanvasState &state) { state.newVariableSelector = selector; });
            QCOMPARE(bench.controller->addVariable(name, value), EditResult::Refused);
        });
    };
    const Check variableOpen = [](CanvasBench &bench) { QVERIFY(bench.controller->state().showNewVariableSheet); };

    QTest::newRow("sheet selector with a brace") << sheet(u".a { color: red"_qs, {}) << sheetOpen;
    QTest::newRow("sheet selector with a semicolon") << sheet(u".a; .b"_qs, {}) << sheetOpen;
    QTest::newRow("sheet selector with an open comment") << sheet(u".a /* x"_qs, {}) << sheetOpen;
    QTest::newRow("sheet media condition with a semicolon") << sheet(u".a"_qs, u"screen; print"_qs) << sheetOpen;
    QTest::newRow("rename with a closing brace") << rename(u"A }"_qs) << editOpen;
    QTest::newRow("rename with an open string") << rename(u"a[title=\"x]"_qs) << editOpen;
    QTest::newRow("naming a new card with a brace") << pendingName << pendingOpen;
    QTest::newRow("media sheet with a brace") << media(u"print {"_qs) << mediaOpen;
    QTest::newRow("variable name with a colon") << variable(u"--a:b"_qs, u"1"_qs, u"A"_qs) << variableOpen;
    QTest::newRow("variable value with a semicolon")
        << variable(u"--a"_qs, u"1; color: red"_qs, u"A"_qs) << variableOpen;
    QTest::newRow("variable value with an open string") << variable(u"--a"_qs, u"\"x"_qs, u"A"_qs) << variableOpen;
    QTest::newRow("variable ruleset with a brace") << variable(u"--a"_qs, u"1"_qs, u".p {"_qs) << variableOpen;
}

void tst_CanvasController::structureChangingTextIsRefused()
{
    QFETCH(Action, commit);
    QFETCH(Check, stillOpen);

    CanvasBench bench("A { color: red; }");
    QVERIFY(bench.ok());
    const QString before = bench.describe();
    commit(bench);
    stillOpen(bench);
    QCOMPARE(bench.describe(), before);
    QVERIFY(letOneTurnPass());
    QVERIFY(!bench.undoManager.canUndo());
    QVERIFY(!bench.file()->hasUnsavedChanges());
}

QTEST_GUILESS_MAIN(tst_CanvasController)
#include "tst_canvascontroller.moc"
