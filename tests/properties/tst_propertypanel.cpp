/*
 * Drives a PropertyEditorController directly, without widgets, and checks what it does to parsed
 * CSS. Each test builds a PanelFixture from a CSS text, the indexes of the selected rulesets and
 * the index of the shown one, calls the controller or changes the workspace, then compares the
 * rules written back as text, the panel's state and the name of the undo step. Some effects are
 * there when the call returns, while others arrive on a later turn of the event loop. Tests
 * therefore check the first kind with plain comparisons and wait for the second with QTRY macros
 * or letOneTurnPass.
 */
#include "PanelFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"

#include <QSignalSpy>
#include <QTest>

using velorin::model::AppPreferences;
using velorin::model::CSSProperty;
using velorin::properties::PropertyEditorController;
using velorin::properties::PropertyField;
using velorin::properties::PropertyFocusRequest;
using velorin::test::letOneTurnPass;
using velorin::test::PanelFixture;

// The panel around its rows: what it lists for a selection, adding
// declarations, handing the keyboard on, the selector and media-query edits
// and the workspace's requests.
class tst_PropertyPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase once before all tests and cleanup after each test function, which
    // for a data-driven test means after each row.
    void initTestCase();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the suffix. The
    // pair is matched by name, so both have to be renamed together.
    void listing_data();
    void listing();
    void existingMediaQueries();
    void followsTheWorkspace();
    void keptStatementsAreNoRows();

    void addToThreeSelectedRulesets();
    void addSingle_data();
    void addSingle();
    void addAndContinue();
    void clickElsewhereSettlesTheAddRow_data();
    void clickElsewhereSettlesTheAddRow();

    void tabHandsOnToTheNextRow();

    void renameSelector_data();
    void renameSelector();
    void renameOfTheRulesetLeftMidEdit_data();
    void renameOfTheRulesetLeftMidEdit();
    void tabFromSelector();

    void mediaQuerySheet_data();
    void mediaQuerySheet();

    void requests();

private:
    // A member rather than a local of initTestCase, so the temporary settings last as long as the
    // test object and cover each test.
    velorin::test::TemporarySettings m_settings;
};

void tst_PropertyPanel::initTestCase()
{
    QVERIFY(m_settings.isValid());
    // The preferences are one shared object used across the tests, so switching automatic saving
    // off once here holds for the whole run.
    AppPreferences::shared().setAutoSave(false);
}

void tst_PropertyPanel::cleanup()
{
    // The fixture of the finished test is already destroyed here. Letting a turn pass runs
    // whatever it left queued now, instead of in the middle of the next test.
    QVERIFY(letOneTurnPass());
}

// What the panel lists for a selection, and which names are Mixed.
void tst_PropertyPanel::listing_data()
{
    // "selected" and "focused" are indexes of rulesets in the order they stand in "css". "focused"
    // is the shown ruleset, which need not be among the selected ones. "shown" keeps repeated
    // names, while "mixed" holds each name once.
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("mixed");

    // With no multi-selection the list is not reduced to distinct names: both color declarations
    // of .a get a row.
    QTest::newRow("nothing selected: all of the shown ruleset")
        << ".a{color:red;color:blue;margin:0} .b{color:red}" << QList<int>{} << 0 << false
        << QStringList{"color", "color", "margin"} << QStringList{};
    QTest::newRow("one selected that is not shown: the shown one's")
        << ".a{color:red} .b{margin:0}" << QList<int>{1} << 0 << false << QStringList{"color"} << QStringList{};
    QTest::newRow("names in common, letter case counts")
        << ".a{color:red;margin:0} .b{color:red;Margin:0}" << QList<int>{0, 1} << 0 << true << QStringList{"color"}
        << QStringList{};
    QTest::newRow("letter case makes a value Mixed") << ".a{color:red} .b{color:Red}" << QList<int>{0, 1} << 0 << true
                                                     << QStringList{"color"} << QStringList{"color"};
    // The first color is red in both rulesets, so the name is not Mixed although .a also has blue.
    // The shown ruleset still lists both of its color rows.
    QTest::newRow("only the first declaration of a name counts")
        << ".a{color:red;color:blue} .b{color:red}" << QList<int>{0, 1} << 0 << true << QStringList{"color", "color"}
        << QStringList{};
    QTest::newRow("a selected ruleset without declarations: nothing listed")
        << ".a{color:red} .b{}" << QList<int>{0, 1} << 0 << true << QStringList{} << QStringList{};
    // The names come from what .b and .c share, not from the shown .a. The values of .b and .c
    // decide as well: blue against red makes color Mixed, 0 against 0 leaves margin plain.
    QTest::newRow("the shown ruleset not selected: its names in common")
        << ".a{color:red;margin:0} .b{color:blue;margin:0} .c{color:red;margin:0}" << QList<int>{1, 2} << 0 << true
        << QStringList{"color", "margin"} << QStringList{"color"};
    // The first name ends in one precomposed letter, the second in a plain e followed by a
    // combining accent. A plain QString comparison sees two different strings, so this row passes
    // only if names are normalised before they are matched.
    QTest::newRow("canonically equivalent names are one name")
        << QStringLiteral(".a{caf\u00E9:1} .b{cafe\u0301:2}") << QList<int>{0, 1} << 0 << true
        << QStringList{QStringLiteral("caf\u00E9")} << QStringList{QStringLiteral("caf\u00E9")};
}

void tst_PropertyPanel::listing()
{
    // Only the columns needed as variables are fetched. QTEST reads "multi" and "shown" from the
    // current row by itself.
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(QStringList, mixed);

    PanelFixture fixture(css, selected, focused);
    QTEST(fixture.panel->isMultiSelect(), "multi");
    QTEST(fixture.shownNames(), "shown");
    QStringList mixedNames;
    for (const QString &name : fixture.shownNames()) {
        // shownNames can hold a name twice, as in the color, color rows, so a Mixed name is
        // collected only the first time.
        if (fixture.panel->isMixedValue(name) && !mixedNames.contains(name))
            mixedNames.append(name);
    }
    QCOMPARE(mixedNames, mixed);
}

void tst_PropertyPanel::existingMediaQueries()
{
    // The three conditions give two entries: .a and .c share one text, which is listed once, while
    // the form without parentheses on .d differs as text and stays an entry of its own.
    PanelFixture fixture(QStringLiteral("@media (max-width: 768px) { .a{x:1} } .b{x:1} "
                                        "@media (max-width: 768px) { .c{x:1} } @media max-width: 768px { .d{x:1} }"),
                         {}, 0);
    // Gives .b an empty condition, which must not turn up as a blank entry in the list.
    fixture.rule(1)->setMediaQuery(QString());
    QCOMPARE(fixture.panel->existingMediaQueries(), (QStringList{"(max-width: 768px)", "max-width: 768px"}));
}

void tst_PropertyPanel::followsTheWorkspace()
{
    PanelFixture fixture(QStringLiteral(".a{color:red} .b{color:blue;margin:0}"), {}, 0);
    fixture.panel->beginAddingProperty();
    fixture.panel->setNewPropertyName(QStringLiteral("gap"));

    // No turn passes between this call and the checks below, so the panel has to follow the
    // workspace synchronously.
    fixture.workspace.setSelectedRuleset(fixture.rule(1));
    QCOMPARE(fixture.panel->ruleset(), fixture.rule(1));
    QCOMPARE(fixture.shownNames(), (QStringList{"color", "margin"}));
    // The add row stays open with its text across a change of ruleset.
    QVERIFY(fixture.panel->isAddingProperty());
    QCOMPARE(fixture.panel->newPropertyName(), QStringLiteral("gap"));

    // margin stands only in .b, so color is the one name left once both rulesets are selected.
    fixture.workspace.setSelectedRulesetIds({fixture.rule(0)->id(), fixture.rule(1)->id()});
    QVERIFY(fixture.panel->isMultiSelect());
    QCOMPARE(fixture.shownNames(), QStringList{"color"});

    // Without a ruleset no panel is shown; a later one starts afresh.
    fixture.workspace.setSelectedRuleset(nullptr);
    // Clearing the ruleset also has to end the add row opened above. Otherwise "gap" would come
    // back when .a is selected next.
    QVERIFY(!fixture.panel->isShown());
    QVERIFY(fixture.panel->displayProperties().isEmpty());
    fixture.workspace.setSelectedRuleset(fixture.rule(0));
    QVERIFY(!fixture.panel->isAddingProperty());
    QCOMPARE(fixture.panel->newPropertyName(), QString());
}

// "@apply px-4;" is kept in the file as a declaration without a name; the
// panel lists only real declarations, alone or in a multi-selection.
void tst_PropertyPanel::keptStatementsAreNoRows()
{
    // The nameless statement comes first in .a and last in .b, so neither position may produce a
    // row or disturb the names in common.
    PanelFixture fixture(QStringLiteral(".a{@apply px-4;color:red} .b{color:blue;@apply py-2}"), {}, 0);
    QCOMPARE(fixture.shownNames(), QStringList{"color"});
    fixture.workspace.setSelectedRulesetIds({fixture.rule(0)->id(), fixture.rule(1)->id()});
    QCOMPARE(fixture.shownNames(), QStringList{"color"});
    // Two entries are still in the model: the statement is left out of the list, not dropped from
    // the ruleset.
    QCOMPARE(fixture.rule(0)->properties().size(), 2);
}

void tst_PropertyPanel::addToThreeSelectedRulesets()
{
    // .d is in the file but not selected, so it shows that the addition stays within the
    // selection. .c starts empty and must receive the declaration too.
    PanelFixture fixture(QStringLiteral(".a{color:red} .b{margin:0} .c{} .d{x:1}"), {0, 1, 2}, 0);
    // Watches the file from before the edit, so that a notification for each of the three rulesets
    // would be counted.
    QSignalSpy fileChanged(fixture.file.get(), &velorin::model::CSSFile::changed);
    fixture.panel->beginAddingProperty();
    fixture.panel->setNewPropertyName(QStringLiteral(" gap "));
    fixture.panel->setNewPropertyValue(QStringLiteral("4px\t"));
    QVERIFY(fixture.panel->commitNewProperty());
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:red;gap:4px} .b{margin:0;gap:4px} .c{gap:4px} .d{x:1}"));
    QVERIFY(!fixture.panel->isAddingProperty());
    // The three additions share name and value but need separate ids, because a declaration is
    // looked up by its id. A set drops duplicates, so a size of 3 proves them distinct.
    const QSet<velorin::model::ItemId> ids{fixture.rule(0)->properties().last().id,
                                           fixture.rule(1)->properties().last().id,
                                           fixture.rule(2)->properties().last().id};
    QCOMPARE(ids.size(), 3);
    QCOMPARE(fixture.undo.undoActionName(), QStringLiteral("Add Property"));
    // The file reports its change on a later turn, so the count is read only after one has passed.
    QVERIFY(letOneTurnPass());
    QCOMPARE(fileChanged.count(), 1); // one recomputation

    // Moved and edited meanwhile: still removed, all three with one undo.
    fixture.rule(1)->modifyProperties([](QList<CSSProperty> &properties) {
        // gap moves from index 1 to 0 and its value changes to 8px. Undo can then find the
        // declaration neither by position nor by text, only by its id.
        properties.move(1, 0);
        properties[0].value = QStringLiteral("8px");
    });
    fixture.undo.undo();
    QCOMPARE(fixture.rules(), QStringLiteral(".a{color:red} .b{margin:0} .c{} .d{x:1}"));
    // One undo empties the stack, so the three additions were a single step and the direct edit of
    // .b registered none. Nothing is offered for redo afterwards either.
    QVERIFY(!fixture.undo.canUndo());
    QVERIFY(!fixture.undo.canRedo());
}

void tst_PropertyPanel::addSingle_data()
{
    // "added" is what the commit returns and "stillAdding" whether the row is open afterwards.
    // They are separate because a commit that adds nothing can either close the row or keep it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("stillAdding");
    QTest::addColumn<QString>("rules");

    QTest::newRow("trimmed") << " color "
                             << "red\t" << true << false << ".a{color:red;color:red}";
    QTest::newRow("a name already used is added again") << "color"
                                                        << "blue" << true << false << ".a{color:red;color:blue}";
    QTest::newRow("empty value closes the row") << "color"
                                                << "" << false << false << ".a{color:red}";
    QTest::newRow("value of spaces closes the row") << "color"
                                                    << "   " << false << false << ".a{color:red}";
    // Written out, this value would end the declaration at the semicolon and start a second one,
    // x: y. It is refused, and the row stays open so the text can be corrected.
    QTest::newRow("text that would change the structure keeps the row")
        << "color"
        << "red; x: y" << false << true << ".a{color:red}";
    QTest::newRow("a name with a brace keeps the row") << "a}b"
                                                       << "1" << false << true << ".a{color:red}";
}

void tst_PropertyPanel::addSingle()
{
    QFETCH(QString, name);
    QFETCH(QString, value);

    PanelFixture fixture(QStringLiteral(".a{color:red}"), {}, 0);
    fixture.panel->beginAddingProperty();
    fixture.panel->setNewPropertyName(name);
    fixture.panel->setNewPropertyValue(value);
    QTEST(fixture.panel->commitNewProperty(), "added");
    QTEST(fixture.panel->isAddingProperty(), "stillAdding");
    QTEST(fixture.rules(), "rules");
    // A row kept open holds the name exactly as typed, and a closed one has been emptied for the
    // next addition.
    QCOMPARE(fixture.panel->newPropertyName(), fixture.panel->isAddingProperty() ? name : QString());
}

void tst_PropertyPanel::addAndContinue()
{
    PanelFixture fixture(QStringLiteral(".a{color:red}"), {}, 0);
    fixture.panel->beginAddingProperty();
    fixture.panel->setNewPropertyName(QStringLiteral("margin"));
    fixture.panel->setNewPropertyValue(QStringLiteral("0"));
    QVERIFY(fixture.panel->commitNewPropertyAndContinue());
    // The row closes at once and a new one opens on a later turn, hence a plain check here and a
    // waiting one below.
    QVERIFY(!fixture.panel->isAddingProperty());
    QTRY_VERIFY(fixture.panel->isAddingProperty());
    QCOMPARE(fixture.panel->newPropertyName(), QString());

    // Nothing added: the row closes and stays closed.
    QVERIFY(!fixture.panel->commitNewPropertyAndContinue());
    // A reopening would happen on a later turn, so checking without this wait would pass even if
    // one were queued.
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.panel->isAddingProperty());
}

void tst_PropertyPanel::clickElsewhereSettlesTheAddRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stillAdding");
    QTest::addColumn<QString>("rules");

    QTest::newRow("both filled: added") << "gap"
                                        << "1px" << false << ".a{color:red;gap:1px}";
    // A name of one space counts as empty, so there is nothing to keep and the row closes.
    QTest::newRow("both empty: closed") << " "
                                        << "" << false << ".a{color:red}";
    // Here a missing value leaves the row open, whereas commitNewProperty closes it in the same
    // state.
    QTest::newRow("only a name: stays open") << "gap"
                                             << "" << true << ".a{color:red}";
    QTest::newRow("only a value: stays open") << ""
                                              << "1px" << true << ".a{color:red}";
}

void tst_PropertyPanel::clickElsewhereSettlesTheAddRow()
{
    QFETCH(QString, name);
    QFETCH(QString, value);

    PanelFixture fixture(QStringLiteral(".a{color:red}"), {}, 0);
    fixture.panel->beginAddingProperty();
    fixture.panel->setNewPropertyName(name);
    fixture.panel->setNewPropertyValue(value);
    // Settles whichever edit is open, as a click outside the fields does, and returns nothing that
    // says whether a declaration was added.
    fixture.panel->commitCurrentEdit();
    QTEST(fixture.panel->isAddingProperty(), "stillAdding");
    QTEST(fixture.rules(), "rules");
    if (fixture.panel->isAddingProperty())
        QCOMPARE(fixture.panel->newPropertyName(), name);
}

void tst_PropertyPanel::tabHandsOnToTheNextRow()
{
    using Move = PropertyEditorController::Move;
    // Both rulesets share both names, so the rows run color, margin, and moving between them is
    // tested within a multi-selection.
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0} .b{color:red;margin:0}"), {0, 1}, 0);
    const auto color = fixture.id(u"color");
    const auto margin = fixture.id(u"margin");

    fixture.panel->beginEdit(color);
    fixture.panel->commitAndMove(color, Move::Forward);
    // The hand-over is put off to a later turn, so no request may exist yet when commitAndMove
    // returns.
    QVERIFY(!fixture.panel->requestedPropertyFocus());
    QTRY_COMPARE(fixture.panel->requestedPropertyFocus(), (PropertyFocusRequest{margin, PropertyField::Name}));
    // A request stays until it is cleared. Left in place, it would fail the later checks that none
    // was made.
    fixture.panel->clearRequestedPropertyFocus();

    // After the last row the add row opens.
    fixture.panel->beginEdit(margin);
    fixture.panel->commitAndMove(margin, Move::Forward);
    QTRY_VERIFY(fixture.panel->isAddingProperty());
    QVERIFY(!fixture.panel->requestedPropertyFocus());
    // Closes the add row again, since the last check of this test expects none to be open.
    fixture.panel->cancelNewProperty();

    // Backwards: the row before, on its value; before the first row, out of
    // the rows.
    QSignalSpy leftBackwards(fixture.panel.get(), &PropertyEditorController::firstRowLeftBackwards);
    fixture.panel->beginEdit(margin);
    fixture.panel->commitAndMove(margin, Move::Backward);
    QTRY_COMPARE(fixture.panel->requestedPropertyFocus(), (PropertyFocusRequest{color, PropertyField::Value}));
    fixture.panel->clearRequestedPropertyFocus();
    fixture.panel->beginEdit(color);
    fixture.panel->commitAndMove(color, Move::Backward);
    QTRY_COMPARE(leftBackwards.size(), 1);
    QVERIFY(!fixture.panel->requestedPropertyFocus());
    QVERIFY(!fixture.panel->isAddingProperty());
    // Leaving the rows also ends the edit of color, so no row is left open behind the keyboard.
    QVERIFY(!fixture.panel->editingPropertyId());
}

void tst_PropertyPanel::renameSelector_data()
{
    // "closed" is whether the field has gone after the commit. An empty "undoName" means that no
    // undo step was registered.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("undoName");

    QTest::newRow("trimmed") << "  .b:hover \t" << true << ".b:hover"
                             << "Rename Ruleset";
    QTest::newRow("spaces only") << "   " << true << ".a"
                                 << "";
    QTest::newRow("unchanged") << ".a" << true << ".a"
                               << "";
    QTest::newRow("a brace would open a block: refused, the field stays") << ".a { color: red" << false << ".a"
                                                                          << "";
    // The brace stands inside a quoted string and opens no block, so refusing any text that
    // contains a brace would be too strict.
    QTest::newRow("a brace in an attribute string is fine") << "[title=\"{\"]" << true << "[title=\"{\"]"
                                                            << "Rename Ruleset";
}

void tst_PropertyPanel::renameSelector()
{
    QFETCH(QString, typed);

    PanelFixture fixture(QStringLiteral(".a{color:red}"), {}, 0);
    QSignalSpy focus(fixture.panel.get(), &PropertyEditorController::selectorFocusRequested);
    fixture.panel->beginEditingSelector();
    QCOMPARE(fixture.panel->selectorText(), QStringLiteral(".a"));
    // The focus request is sent while beginEditingSelector runs, without waiting for the event
    // loop.
    QCOMPARE(focus.count(), 1);
    fixture.panel->setSelectorText(typed);
    fixture.panel->commitRenameSelector();
    QTEST(!fixture.panel->isEditingSelector(), "closed");
    QTEST(fixture.rule(0)->selector(), "selector");
    QTEST(fixture.undo.undoActionName(), "undoName");

    // Runs for every row of the table. After a rename it restores .a, and where no step was
    // registered it must change nothing, so one expectation fits both.
    fixture.undo.undo();
    QCOMPARE(fixture.rule(0)->selector(), QStringLiteral(".a"));
    QVERIFY(!fixture.undo.canRedo());
}

// The canvas shows another ruleset while the selector field holds a typed
// text: the ruleset shown before takes it.
void tst_PropertyPanel::renameOfTheRulesetLeftMidEdit_data()
{
    // "rules" is the text of both rulesets, so a rename that landed on the newly shown .b would be
    // caught.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("undoName");

    QTest::newRow("a new selector") << ".x"
                                    << ".x{} .b{}"
                                    << "Rename Ruleset";
    QTest::newRow("blank") << " "
                           << ".a{} .b{}"
                           << "";
    QTest::newRow("unchanged") << ".a"
                               << ".a{} .b{}"
                               << "";
}

void tst_PropertyPanel::renameOfTheRulesetLeftMidEdit()
{
    QFETCH(QString, typed);

    PanelFixture fixture(QStringLiteral(".a{} .b{}"), {}, 0);
    fixture.panel->beginEditingSelector();
    fixture.panel->setSelectorText(typed);
    // Changing the ruleset commits the open field. The typed text belongs to .a, so it has to be
    // applied before the panel takes up .b.
    fixture.workspace.setSelectedRuleset(fixture.rule(1));
    QVERIFY(!fixture.panel->isEditingSelector());
    QTEST(fixture.rules(), "rules");
    QTEST(fixture.undo.undoActionName(), "undoName");
    fixture.undo.undo();
    QCOMPARE(fixture.rules(), QStringLiteral(".a{} .b{}"));
}

void tst_PropertyPanel::tabFromSelector()
{
    PanelFixture fixture(QStringLiteral(".a{color:red;margin:0} .b{}"), {}, 0);
    fixture.panel->beginEditingSelector();
    // Unlike commitAndMove, this makes its focus request before it returns, so it is compared
    // without waiting.
    QVERIFY(fixture.panel->tabFromSelector());
    QCOMPARE(fixture.panel->requestedPropertyFocus(),
             (PropertyFocusRequest{fixture.id(u"color"), PropertyField::Name}));
    fixture.panel->clearRequestedPropertyFocus();

    fixture.workspace.setSelectedRuleset(fixture.rule(1));
    fixture.panel->beginEditingSelector();
    // .b has no declarations, so there is no row to ask the focus for. The call still reports
    // success.
    QVERIFY(fixture.panel->tabFromSelector());
    QVERIFY(!fixture.panel->requestedPropertyFocus());
}

// The media-query sheet of the shown ruleset, then undo.
void tst_PropertyPanel::mediaQuerySheet_data()
{
    // "edits" is true when the ruleset already has a condition, which the sheet then changes
    // instead of wrapping the ruleset in a new one. A "query" without a value means the ruleset
    // stands in no media query.
    QTest::addColumn<QString>("css");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<std::optional<QString>>("query");
    QTest::addColumn<QString>("undoName");

    const QString top = QStringLiteral(".a{x:1}");
    const QString inMedia = QStringLiteral("@media (min-width: 1px) { .a{x:1} }");
    using Query = std::optional<QString>;
    // Normalising trims the text and puts the bare feature in parentheses: " max-width: 768px "
    // becomes "(max-width: 768px)".
    QTest::newRow("wrap, normalised") << top << false << " max-width: 768px " << true
                                      << Query(QStringLiteral("(max-width: 768px)")) << "Wrap in Media Query";
    QTest::newRow("blank on a top-level ruleset: nothing") << top << false << "  " << true << Query() << "";
    // The keyword is lowered to "and" and only the feature gets parentheses, while the media type
    // screen stays bare.
    QTest::newRow("edit") << inMedia << true << "screen AND max-width: 9px" << true
                          << Query(QStringLiteral("screen and (max-width: 9px)")) << "Edit Media Query";
    // The typed text differs from the stored one only by its parentheses. The comparison comes
    // after normalising, so no undo step is made.
    QTest::newRow("unchanged after normalising: nothing")
        << inMedia << true << "min-width: 1px" << true << Query(QStringLiteral("(min-width: 1px)")) << "";
    QTest::newRow("blank removes") << inMedia << true << "\t" << true << Query() << "Remove Media Query";
    QTest::newRow("a brace is refused, the sheet stays")
        << inMedia << true << "screen { .x" << false << Query(QStringLiteral("(min-width: 1px)")) << "";
}

void tst_PropertyPanel::mediaQuerySheet()
{
    QFETCH(QString, css);
    QFETCH(QString, typed);
    QFETCH(bool, closed);

    PanelFixture fixture(css, {}, 0);
    // Taken before the sheet opens, as the state that both undo and cancelling have to lead back
    // to.
    const std::optional<QString> before = fixture.rule(0)->mediaQuery();
    fixture.panel->promptMediaQuery();
    QVERIFY(fixture.panel->showsMediaQuerySheet());
    // A ruleset without a media query opens the sheet with an empty text.
    QCOMPARE(fixture.panel->mediaQueryText(), before.value_or(QString()));
    QTEST(fixture.panel->mediaQuerySheetEdits(), "edits");

    fixture.panel->setMediaQueryText(typed);
    QCOMPARE(fixture.panel->commitMediaQuerySheet(), closed);
    QCOMPARE(fixture.panel->showsMediaQuerySheet(), !closed);
    QTEST(fixture.rule(0)->mediaQuery(), "query");
    QTEST(fixture.undo.undoActionName(), "undoName");

    // After a refused or unchanged text there is no step to take back, and the condition must
    // still equal the one from before.
    fixture.undo.undo();
    QCOMPARE(fixture.rule(0)->mediaQuery(), before);
    QVERIFY(!fixture.undo.canRedo());

    // Cancelling changes nothing; opening again shows the current condition.
    fixture.panel->promptMediaQuery();
    // "print" would be a valid condition, so finding the old text when the sheet opens again shows
    // that cancelling discarded it.
    fixture.panel->setMediaQueryText(QStringLiteral("print"));
    fixture.panel->cancelMediaQuerySheet();
    fixture.panel->promptMediaQuery();
    QCOMPARE(fixture.panel->mediaQueryText(), before.value_or(QString()));
}

void tst_PropertyPanel::requests()
{
    PanelFixture fixture(QStringLiteral(".a{color:red} .b{color:red}"), {}, 0);
    QSignalSpy focus(fixture.panel.get(), &PropertyEditorController::selectorFocusRequested);

    // Served on the next turn: the flag is lowered and the add row opens.
    fixture.workspace.setShouldAddProperty(true);
    // Setting the flag only raises the request. It is still up here because the panel answers on a
    // later turn.
    QVERIFY(fixture.workspace.shouldAddProperty());
    QTRY_VERIFY(fixture.panel->isAddingProperty());
    QVERIFY(!fixture.workspace.shouldAddProperty());

    fixture.workspace.setShouldFocusPropertyPanel(true);
    QTRY_VERIFY(fixture.panel->isEditingSelector());
    QVERIFY(!fixture.workspace.shouldFocusPropertyPanel());
    QCOMPARE(fixture.panel->selectorText(), QStringLiteral(".a"));
    // One request from the workspace leads to exactly one focus signal, which is also the baseline
    // for the count after the multi-selection.
    QCOMPARE(focus.count(), 1);

    // In a multi-selection the request opens no selector field (the view
    // puts the keyboard on the first row).
    fixture.panel->cancelEditingSelector();
    fixture.workspace.setSelectedRulesetIds({fixture.rule(0)->id(), fixture.rule(1)->id()});
    fixture.workspace.setShouldFocusPropertyPanel(true);
    // The flag is lowered although no field opens. Left raised, a later request would write the
    // same value and go unnoticed.
    QTRY_VERIFY(!fixture.workspace.shouldFocusPropertyPanel());
    QVERIFY(!fixture.panel->isEditingSelector());
    QCOMPARE(focus.count(), 1);

    // A request already raised when the panel is made is not served, nor
    // is the same value written again.
    fixture.panel.reset();
    // Raised while no panel exists, so nothing is there to serve it.
    fixture.workspace.setShouldAddProperty(true);
    // Built with the flag already up. Writing true once more is no change, so this panel is not
    // told of it either.
    PropertyEditorController later(&fixture.workspace, &fixture.undo);
    fixture.workspace.setShouldAddProperty(true);
    QVERIFY(letOneTurnPass());
    QVERIFY(!later.isAddingProperty());
    // Still raised, which shows that the request was ignored rather than served and closed again.
    QVERIFY(fixture.workspace.shouldAddProperty());
}

// Runs the tests with a QCoreApplication, which is enough for a controller without widgets and
// needs no display. The moc include below is required because the class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_PropertyPanel)
#include "tst_propertypanel.moc"
