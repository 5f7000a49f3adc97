/*
 * Drives commands of the canvas, the property panel and the variables tab against one shared file
 * and undo manager, and checks the text and both stacks after each undo and redo. A Window holds
 * these parts, and a Command is a function that performs one user action on it, so the same action
 * can serve several tables. The tests let one turn pass after a command before they look at the
 * stacks. One group repeats undo and redo, and the other takes the target ruleset out of the file
 * first and expects the step to change nothing.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "properties/PropertyEditorController.h"
#include "variables/VariableEdits.h"

#include <QTest>

#include <functional>
#include <memory>

// Undo and redo across the canvas, the property panel and the variables
// tab on one file and one undo manager, driven as the Edit menu drives it:
// every step that has a redo alternates with its undo on the same objects,
// the others leave nothing to redo, and a step whose ruleset or
// declaration has left the file changes nothing and leaves nothing behind.

using namespace velorin::canvas;
using velorin::model::CSSProperty;
using velorin::model::CSSRulesetPtr;
using velorin::model::DeclarationId;
using velorin::model::RulesetId;
using velorin::properties::PickerKind;
using velorin::properties::PropertyEditorController;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;
using velorin::variables::VariableEdits;

namespace {

// The canvas, the panel and the variables tab of one window.
struct Window
{
    explicit Window(const QByteArray &css)
        : fixture(css)
    {
        // The panel receives pointers to the workspace and undo manager inside the fixture, so it
        // can be made only once the fixture stands and must go before it.
        panel = std::make_unique<PropertyEditorController>(&fixture.workspace, &fixture.undoManager);
    }
    ~Window()
    {
        // The panel goes first, then the steps registered for the file are dropped while file and
        // manager both still exist. The file may be null here when the fixture failed to set up
        // and the test stopped at its ok() check.
        panel.reset();
        if (fixture.file())
            fixture.undoManager.removeAllActions(fixture.file().get());
    }

    // The whole stylesheet as text, which lets a test compare complete states before and after a
    // step. It needs a loaded file, so check fixture.ok() before calling it.
    QString text() const { return fixture.file()->generateCSS(); }
    velorin::platform::UndoManager &undo() { return fixture.undoManager; }
    // Each call makes a new object that lasts for one statement. The undo runs long after it is
    // gone, so a step must not depend on the object that registered it.
    VariableEdits variables() { return VariableEdits(fixture.file(), &fixture.undoManager, &fixture.workspace); }

    // The id of the first declaration called name in the ruleset.
    DeclarationId declaration(QStringView selector, QStringView name) const
    {
        // Ids rather than names are what the commands take. A name that is not there ends the
        // program through qFatal(), so a mistyped row cannot carry on with a meaningless id.
        for (const CSSProperty &property : fixture.named(selector)->properties()) {
            if (property.name == name)
                return property.id;
        }
        qFatal("no declaration %s", qPrintable(name.toString()));
    }

    // Shows the ruleset in the panel, as a click on its card does.
    void show(QStringView selector) { fixture.focus(selector); }

    void addProperty(QStringView selector, const QString &name, const QString &value)
    {
        show(selector);
        panel->beginAddingProperty();
        panel->setNewPropertyName(name);
        panel->setNewPropertyValue(value);
        // A failed check returns from this helper only; the calling test goes on, though it is
        // already marked as failed.
        QVERIFY(panel->commitNewProperty());
    }

    // Takes the ruleset out of the file behind every step's back, as the
    // code tab does when its text no longer has it.
    void removeBehindTheBack(QStringView selector)
    {
        // The id is read before the change, while the selector can still be looked up. The removal
        // goes straight to the file, not through the undo manager, so the steps already registered
        // are left holding a ruleset that is no longer in the list.
        const RulesetId id = fixture.idOf(selector);
        fixture.file()->modifyRulesets([&id](velorin::model::CSSRulesetList &rulesets) {
            rulesets.removeIf([&id](const CSSRulesetPtr &ruleset) { return ruleset->id() == id; });
        });
        fixture.file()->markChanged();
    }

    // The declaration order matters: members are destroyed in reverse, so the panel, which points
    // into the fixture, never outlives it.
    CanvasFixture fixture;
    std::unique_ptr<PropertyEditorController> panel;
};

using Command = std::function<void(Window &)>;

void addRulesetFromSheet(Window &window, const QString &selector)
{
    QCOMPARE(window.fixture.controller->addRuleset(selector, QString(), std::nullopt), EditResult::Accepted);
}

void addRulesetInline(Window &window, const QString &selector)
{
    CanvasController &canvas = *window.fixture.controller;
    // Starts a ruleset whose name is typed on its card. The controller keeps its id in
    // pendingNewRulesetId, which has to be set before the commit below dereferences it. The
    // selector is handed over through the editing text, and the commit is the same one that
    // renames a ruleset, yet the step must be called "New Ruleset".
    canvas.beginInlineNewRuleset();
    canvas.modifyState([&selector](CanvasState &state) { state.editingRulesetText = selector; });
    QCOMPARE(canvas.commitRenameRuleset(*canvas.state().pendingNewRulesetId), EditResult::Accepted);
}

void addVariable(Window &window, const QString &name, const QString &value, const QString &selector)
{
    CanvasController &canvas = *window.fixture.controller;
    canvas.openNewVariableSheet();
    // The target ruleset is not an argument of addVariable() but part of the sheet's state. An
    // existing selector adds to that ruleset; one the file does not have, such as .new or .panel,
    // creates it.
    canvas.modifyState([&selector](CanvasState &state) { state.newVariableSelector = selector; });
    QCOMPARE(canvas.addVariable(name, value), EditResult::Accepted);
}

void pickColor(Window &window)
{
    window.show(u".a");
    const DeclarationId id = window.declaration(u".a", u"color");
    // A preview while the picker is open, followed by the final value. The two must form a single
    // step: one undo has to lead from #00F back to red, not to the previewed #00E.
    window.panel->pickerLiveChange(id, u"#00E"_qs, PickerKind::Color);
    window.panel->commitPickerChange(id, u"#00F"_qs, PickerKind::Color);
}

void pickFlexbox(Window &window)
{
    window.show(u".a");
    // Commits without a preview before it, and for this kind the step is expected under the name
    // "Edit Property" rather than "Edit Color".
    window.panel->commitPickerChange(window.declaration(u".a", u"justify-content"), u"space-between"_qs,
                                     PickerKind::Flexbox);
}

void moveProperty(Window &window)
{
    window.show(u".a");
    // The property color is the middle one of three in .a, so wherever it lands the text changes
    // and the step can be told from doing nothing.
    window.panel->moveProperty(window.declaration(u".a", u"color"), std::nullopt);
}

void moveVariable(Window &window)
{
    // Takes --one out of :root and puts it into .b, so a single step touches two rulesets, and
    // undo and redo have to change both or neither.
    window.variables().moveVariable(window.declaration(u":root", u"--one"), window.declaration(u".b", u"--three"));
}

} // namespace

// Needed to store a Command in a test table. It stands after the unnamed namespace because the
// macro works only at global scope and needs the alias to be known.
Q_DECLARE_METATYPE(Command)

class tst_UndoRedo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void undoAfterRedoUndoesTheSameAddition_data();
    void undoAfterRedoUndoesTheSameAddition();

    void redoFollowsEachCommand_data();
    void redoFollowsEachCommand();

    void stepWithItsTargetGoneDoesNothing_data();
    void stepWithItsTargetGoneDoesNothing();
    void addedVariableLeavesACreatedRulesetThatGainedDeclarations();

private:
    // A member, so it is in place before initTestCase() runs and stays until the last test is
    // over.
    velorin::test::TemporarySettings m_settings;
};

void tst_UndoRedo::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions.
    QVERIFY(m_settings.isValid());
}

void tst_UndoRedo::init()
{
    // Runs before every row, not once per function. The preferences are shared by the whole
    // program, so setting the value each time keeps a row independent of those before it.
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

void tst_UndoRedo::undoAfterRedoUndoesTheSameAddition_data()
{
    QTest::addColumn<bool>("inlineAddition");
    QTest::newRow("from the sheet") << false;
    QTest::newRow("inline") << true;
}

void tst_UndoRedo::undoAfterRedoUndoesTheSameAddition()
{
    QFETCH(bool, inlineAddition);

    Window window(".a { color: red; }\n");
    QVERIFY(window.fixture.ok());
    velorin::platform::UndoManager &undo = window.undo();
    const QString original = window.text();

    // An older step is put beneath the addition on purpose. If redo failed to register its own
    // undo, the next undo would hit this property instead, and the texts below would show it.
    window.addProperty(u".a", u"margin"_qs, u"0"_qs);
    QVERIFY(letOneTurnPass());
    const QString withProperty = window.text();
    QVERIFY(withProperty.contains(u"margin"));
    QCOMPARE(undo.undoActionName(), u"Add Property"_qs);

    if (inlineAddition)
        addRulesetInline(window, u".b"_qs);
    else
        addRulesetFromSheet(window, u".b"_qs);
    QVERIFY(letOneTurnPass());
    const QString withRuleset = window.text();
    QVERIFY(withRuleset.contains(u".b"));
    // Kept to check later that redo brings back this very object and not a new ruleset with the
    // same text. Steps that refer to the ruleset rely on that.
    const CSSRulesetPtr added = window.fixture.named(u".b");
    QCOMPARE(undo.undoActionName(), u"New Ruleset"_qs);
    QVERIFY(!undo.canRedo());

    undo.undo();
    QCOMPARE(window.text(), withProperty);
    QCOMPARE(undo.undoActionName(), u"Add Property"_qs);
    QCOMPARE(undo.redoActionName(), u"New Ruleset"_qs);

    undo.redo();
    QCOMPARE(window.text(), withRuleset);
    QCOMPARE(window.fixture.named(u".b"), added);
    QCOMPARE(undo.undoActionName(), u"New Ruleset"_qs);
    // Redo moves the step to the undo stack and must leave no second copy behind for another redo.
    QVERIFY(!undo.canRedo());

    // The addition again, not the property before it.
    undo.undo();
    QCOMPARE(window.text(), withProperty);
    QCOMPARE(undo.undoActionName(), u"Add Property"_qs);
    QCOMPARE(undo.redoActionName(), u"New Ruleset"_qs);

    // "Add Property" has no redo of its own; the addition, made on top of
    // it, can no longer be redone either.
    undo.undo();
    QCOMPARE(window.text(), original);
    QVERIFY(!undo.canUndo());
    QVERIFY(!undo.canRedo());
}

void tst_UndoRedo::redoFollowsEachCommand_data()
{
    // The name column is the action name expected in the Edit menu, and redoes tells whether an
    // undo of the command leaves something to redo.
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("redoes");

    // The order margin, color, justify-content is not alphabetical, so the sort row really changes
    // the text. A row whose command changed nothing would fail in the test.
    const QByteArray panelCss(".a { margin: 0; color: red; justify-content: center; }\n.b { color: red; }\n");
    const QByteArray variablesCss(":root { --one: 1; --two: 2; }\n.b { --three: 3; }\n");

    // The explicit Command(...) is required: the type streamed into a row has to be the type of
    // the column, and a function or lambda is not converted by itself.
    QTest::newRow("panel: colour pick") << panelCss << Command(pickColor) << u"Edit Color"_qs << true;
    QTest::newRow("panel: flexbox pick") << panelCss << Command(pickFlexbox) << u"Edit Property"_qs << true;
    QTest::newRow("panel: move") << panelCss << Command(moveProperty) << u"Move Property"_qs << true;
    QTest::newRow("panel: typed edit") << panelCss << Command([](Window &window) {
        window.show(u".a");
        const DeclarationId id = window.declaration(u".a", u"color");
        // Begin, live edit and commit together must come out as one step, since the test allows a
        // single undo before the stack is empty.
        window.panel->beginEdit(id);
        window.panel->liveEdit(id, u"color"_qs, u"blue"_qs);
        window.panel->commitEdit(id);
    }) << u"Edit Property"_qs << false;
    QTest::newRow("panel: add") << panelCss
                                << Command([](Window &window) { window.addProperty(u".b", u"gap"_qs, u"1px"_qs); })
                                << u"Add Property"_qs << false;
    QTest::newRow("panel: delete") << panelCss << Command([](Window &window) {
        window.show(u".a");
        window.panel->deleteProperty(window.declaration(u".a", u"margin"));
    }) << u"Delete Property"_qs << false;
    QTest::newRow("panel: sort") << panelCss << Command([](Window &window) {
        window.show(u".a");
        window.panel->sortPropertiesAlphabetically();
    }) << u"Sort Properties"_qs << false;
    QTest::newRow("panel: selector rename") << panelCss << Command([](Window &window) {
        window.show(u".a");
        window.panel->beginEditingSelector();
        window.panel->setSelectorText(u".z"_qs);
        QVERIFY(window.panel->commitRenameSelector());
    }) << u"Rename Ruleset"_qs << false;
    QTest::newRow("panel: wrap in a media query") << panelCss << Command([](Window &window) {
        window.show(u".a");
        window.panel->setMediaQuery(u"print"_qs);
    }) << u"Wrap in Media Query"_qs << false;

    QTest::newRow("variables: move into another ruleset")
        << variablesCss << Command(moveVariable) << u"Move Variable"_qs << true;
    QTest::newRow("variables: move within its ruleset") << variablesCss << Command([](Window &window) {
        // Moves --two to --one within :root, so the order of the two swaps and the text differs
        // although no value does.
        window.variables().moveVariable(window.declaration(u":root", u"--two"), window.declaration(u":root", u"--one"));
    }) << u"Move Variable"_qs << true;
    QTest::newRow("variables: value edit") << variablesCss << Command([](Window &window) {
        QCOMPARE(window.variables().updateVariable(window.declaration(u":root", u"--two"),
                                                   window.fixture.idOf(u":root"), u"20"_qs),
                 EditResult::Accepted);
    }) << u"Edit Variable"_qs << false;
    QTest::newRow("variables: duplicate") << variablesCss << Command([](Window &window) {
        QVERIFY(window.variables().duplicateVariable(window.declaration(u":root", u"--two"),
                                                     window.fixture.idOf(u":root")));
    }) << u"Duplicate Variable"_qs << false;
    QTest::newRow("variables: delete") << variablesCss << Command([](Window &window) {
        window.variables().deleteVariable(window.declaration(u":root", u"--two"), window.fixture.idOf(u":root"));
    }) << u"Delete Variable"_qs << false;
}

void tst_UndoRedo::redoFollowsEachCommand()
{
    QFETCH(QByteArray, css);
    QFETCH(Command, command);
    QFETCH(QString, name);
    QFETCH(bool, redoes);

    Window window(css);
    QVERIFY(window.fixture.ok());
    velorin::platform::UndoManager &undo = window.undo();
    const QString before = window.text();

    command(window);
    QVERIFY(letOneTurnPass());
    const QString after = window.text();
    // Makes sure the command did something; otherwise the comparison after the undo would hold for
    // a command without effect.
    QVERIFY(after != before);
    QCOMPARE(undo.undoActionName(), name);

    undo.undo();
    QCOMPARE(window.text(), before);
    // One undo has to empty the stack, which proves that the command registered exactly one step.
    QVERIFY(!undo.canUndo());
    QCOMPARE(undo.canRedo(), redoes);
    if (!redoes) {
        // Without a redo, its menu name has to be empty too. The return keeps these rows out of
        // the loop, which needs a redo.
        QVERIFY(undo.redoActionName().isEmpty());
        return;
    }
    // Several rounds, because each undo registers the redo anew and each redo the undo. A step
    // that captured the wrong state on the way might pass once and fail on the next turn.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(undo.redoActionName(), name);
        undo.redo();
        QCOMPARE(window.text(), after);
        QCOMPARE(undo.undoActionName(), name);
        QVERIFY(!undo.canRedo());
        undo.undo();
        QCOMPARE(window.text(), before);
        QVERIFY(!undo.canUndo());
    }
}

void tst_UndoRedo::stepWithItsTargetGoneDoesNothing_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("removed");  // the ruleset the code tab takes out
    QTest::addColumn<bool>("whenRedoing"); // false: before the undo

    const QByteArray panelCss(".a { margin: 0; color: red; justify-content: center; }\n.b { color: red; }\n");
    const QByteArray variablesCss(":root { --one: 1; --two: 2; }\n.b { --three: 3; }\n");
    const Command newRuleset = [](Window &window) { addRulesetFromSheet(window, u".x"_qs); };
    const Command inlineRuleset = [](Window &window) { addRulesetInline(window, u".x"_qs); };
    // Two variants of the same command: .b is already in the stylesheet, while .new is not, so
    // there the step also covers the creation of the ruleset.
    const Command variableIntoB = [](Window &window) { addVariable(window, u"--v"_qs, u"1"_qs, u".b"_qs); };
    const Command variableWithRuleset = [](Window &window) { addVariable(window, u"--v"_qs, u"1"_qs, u".new"_qs); };

    // The added ruleset itself taken out: nothing left to undo.
    QTest::newRow("New Ruleset, the ruleset gone") << QByteArray("A{} B{}") << newRuleset << u".x"_qs << false;
    QTest::newRow("inline New Ruleset, the ruleset gone")
        << QByteArray("A{} B{}") << inlineRuleset << u".x"_qs << false;
    QTest::newRow("Add Variable, the created ruleset gone")
        << variablesCss << variableWithRuleset << u".new"_qs << false;
    // These five commands are tried in both directions, giving ten rows. The three rows above
    // exist for undo only: undoing them takes the added ruleset out itself, so before a redo there
    // would be nothing left to remove.
    for (const bool redoing : {false, true}) {
        const char *when = redoing ? "redo" : "undo";
        // addRow() formats its arguments like printf, which keeps the row names distinct for the
        // two directions.
        QTest::addRow("Add Variable, its ruleset gone, %s", when)
            << variablesCss << variableIntoB << u".b"_qs << redoing;
        QTest::addRow("colour pick, %s", when) << panelCss << Command(pickColor) << u".a"_qs << redoing;
        QTest::addRow("flexbox pick, %s", when) << panelCss << Command(pickFlexbox) << u".a"_qs << redoing;
        QTest::addRow("property move, %s", when) << panelCss << Command(moveProperty) << u".a"_qs << redoing;
        // Here .b is the target of the move. Before the undo, --one disappears together with .b,
        // and undo must not bring it back into :root. Before the redo, --one is in :root again,
        // and redo must not take it out with nowhere to put it.
        QTest::addRow("variable move, its ruleset gone, %s", when)
            << variablesCss << Command(moveVariable) << u".b"_qs << redoing;
    }
}

void tst_UndoRedo::stepWithItsTargetGoneDoesNothing()
{
    QFETCH(QByteArray, css);
    QFETCH(Command, command);
    QFETCH(QString, removed);
    QFETCH(bool, whenRedoing);

    Window window(css);
    QVERIFY(window.fixture.ok());
    velorin::platform::UndoManager &undo = window.undo();

    command(window);
    QVERIFY(letOneTurnPass());
    // For a redo the step first has to reach the redo stack. The check makes sure it did, as
    // redo() on an empty stack would pass the comparison below without testing anything.
    if (whenRedoing) {
        undo.undo();
        QVERIFY(undo.canRedo());
    }
    window.removeBehindTheBack(removed);
    QVERIFY(letOneTurnPass());
    // Read after the removal, so it describes the file without the ruleset. The step must leave
    // exactly this text, neither restoring the ruleset nor changing what remains.
    const QString left = window.text();

    if (whenRedoing)
        undo.redo();
    else
        undo.undo();
    QCOMPARE(window.text(), left);
    // The step is used up and put nothing on the other stack.
    QVERIFY(!undo.canUndo());
    QVERIFY(!undo.canRedo());
}

void tst_UndoRedo::addedVariableLeavesACreatedRulesetThatGainedDeclarations()
{
    Window window("A { color: red; }\n");
    QVERIFY(window.fixture.ok());
    velorin::platform::UndoManager &undo = window.undo();

    // The stylesheet has no .panel, so this one step creates the ruleset and puts --gap into it.
    addVariable(window, u"--gap"_qs, u"8px"_qs, u".panel"_qs);
    QVERIFY(letOneTurnPass());
    // Typed into the code tab, without a step of its own.
    const CSSRulesetPtr created = window.fixture.named(u".panel");
    // The new declaration goes directly into the ruleset, so the undo manager knows nothing of it,
    // and the addition of the variable is still the latest step.
    created->modifyProperties(
        [](QList<CSSProperty> &properties) { properties.append(CSSProperty(u"margin"_qs, u"0"_qs)); });
    window.fixture.file()->markChanged();
    const QString typed = window.fixture.describe();
    QCOMPARE(typed, u"A{color:red;} .panel{--gap:8px;margin:0;}"_qs);

    for (int round = 0; round < 2; ++round) {
        undo.undo();
        // Undo takes back --gap alone. Removing the whole ruleset it created would also lose
        // margin, which came later and belongs to no step.
        QCOMPARE(window.fixture.describe(), u"A{color:red;} .panel{margin:0;}"_qs);
        QCOMPARE(window.fixture.named(u".panel"), created);
        QCOMPARE(undo.redoActionName(), u"Add Variable"_qs);
        undo.redo();
        // The full comparison also covers the place: redo has to put --gap in front of margin
        // again, not after it.
        QCOMPARE(window.fixture.describe(), typed);
        QCOMPARE(undo.undoActionName(), u"Add Variable"_qs);
    }
}

QTEST_GUILESS_MAIN(tst_UndoRedo)
#include "tst_undoredo.moc"
