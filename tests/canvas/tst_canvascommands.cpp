/*
 * Runs the canvas controller's editing commands on small in-memory stylesheets and checks the
 * resulting rulesets, the undo history, the focus and the multi-selection. The helpers at the top
 * build Command closures, which data tables carry as a column and the test bodies call on a
 * freshly opened CanvasFixture. Expected states are written in the compact text of describe(), so
 * a row compares a whole stylesheet with one string. After a command the tests let the event loop
 * turn once before they read the undo history or the unsaved flag. insertionIndex is the
 * exception: it calls the placement rule directly on a parsed list, without a fixture.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "canvas/RulesetEdits.h"
#include "model/AppPreferences.h"
#include "model/CSSParser.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace velorin::canvas;
using velorin::model::CSSRulesetList;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;

using Command = std::function<void(CanvasFixture &)>;
// Lets a std::function travel through a QTest data column and come back with QFETCH. The macro has
// to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(Command)

namespace {

// Calls addRuleset() directly instead of filling the sheet's fields. A null after means no source
// ruleset, so the new one goes to the end.
Command addFromSheet(const QString &selector, const QString &mediaQuery = {}, const QString &after = {})
{
    // Captures by value, because the closure runs long after the _data function and its strings
    // are gone. Selectors are turned into ids only here, since ids exist only once the fixture has
    // parsed its file.
    return [=](CanvasFixture &fixture) {
        const std::optional<RulesetId> source = after.isNull() ? std::nullopt : std::optional(fixture.idOf(after));
        // A failing QCOMPARE returns from this lambda only. The failure is recorded, but the
        // calling test function carries on with its own checks; the same holds for the helpers
        // below.
        QCOMPARE(fixture.controller->addRuleset(selector, mediaQuery, source), EditResult::Accepted);
    };
}

// Drives the inline editor in three steps: begin, put the typed text into the state, commit. The
// commit takes only the id, so the text must already be in editingRulesetText by then.
Command rename(const QString &selector, const QString &typed)
{
    return [=](CanvasFixture &fixture) {
        const RulesetId id = fixture.idOf(selector);
        fixture.controller->beginRenameRuleset(id);
        fixture.controller->modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
        QCOMPARE(fixture.controller->commitRenameRuleset(id), EditResult::Accepted);
    };
}

// A new inline ruleset is committed through the same call as a rename, with the id that
// beginInlineNewRuleset() leaves in pendingNewRulesetId. That id is dereferenced unchecked, so the
// begin call must come first.
Command addInline(const QString &typed)
{
    return [=](CanvasFixture &fixture) {
        fixture.controller->beginInlineNewRuleset();
        fixture.controller->modifyState([&](CanvasState &state) { state.editingRulesetText = typed; });
        QCOMPARE(fixture.controller->commitRenameRuleset(*fixture.controller->state().pendingNewRulesetId),
                 EditResult::Accepted);
    };
}

// Covers wrapping, editing and removing with one path. Which of them happens depends on whether
// the ruleset already has a media query and whether the typed text is blank, and the undo name
// tells them apart.
Command applyMediaQuery(const QString &selector, const QString &typed)
{
    return [=](CanvasFixture &fixture) {
        fixture.controller->promptMediaQuery(fixture.idOf(selector));
        fixture.controller->modifyState([&](CanvasState &state) { state.mediaQueryText = typed; });
        QCOMPARE(fixture.controller->commitMediaQuerySheet(), EditResult::Accepted);
    };
}

// The target selector goes in through the sheet's state, while name and value are passed as
// arguments. The sheet is opened first so that the selector written here replaces its preset.
Command addVariable(const QString &name, const QString &value, const QString &selector)
{
    return [=](CanvasFixture &fixture) {
        fixture.controller->openNewVariableSheet();
        fixture.controller->modifyState([&](CanvasState &state) { state.newVariableSelector = selector; });
        QCOMPARE(fixture.controller->addVariable(name, value), EditResult::Accepted);
    };
}

// Deletes by id whatever the multi-selection is, unlike deleteSelection().
Command deleteOne(const QString &selector)
{
    return [=](CanvasFixture &fixture) { fixture.controller->deleteRuleset(fixture.idOf(selector)); };
}

// Replaces the multi-selection before deleting, so a selection set up earlier in the test has no
// influence. The selectors must exist in the file, because select() looks up an id for each.
Command deleteSelection(const QStringList &selectors)
{
    return [=](CanvasFixture &fixture) {
        fixture.select(selectors);
        fixture.controller->deleteSelectedRulesets();
    };
}

} // namespace

// Each slot with a _data partner runs once per table row, and builds its own fixture, so no rows
// share a file or an undo history.
class tst_CanvasCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots; if it fails, QTest runs none of them.
    void initTestCase();
    // QTest calls this before each test function and again before each data row.
    void init();

    void insertionIndex_data();
    void insertionIndex();
    void relatedRulesetGoesAfterItsSourceAndRun();

    void undoAndRedo_data();
    void undoAndRedo();
    void commandsWithoutUndoManager();

    void focusAfterDelete_data();
    void focusAfterDelete();

    void moves_data();
    void moves();
    void moveOfAnUnchangedBlockMarksButRegistersNothing();

    void addVariableTargets_data();
    void addVariableTargets();

private:
    // Lives as long as the test object, so it is in place before initTestCase() checks it and
    // before init() writes a preference.
    velorin::test::TemporarySettings m_settings;
};

void tst_CanvasCommands::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CanvasCommands::init()
{
    // undoAndRedo() looks at hasUnsavedChanges() after a redo and expects it to be true, so the
    // only saves may be those the tests make themselves.
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

// Indices count positions in the list before the insertion, so 5 in a list of five means
// appending.
void tst_CanvasCommands::insertionIndex_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("source");     // null: none; "gone": an id of no ruleset here
    QTest::addColumn<QString>("mediaQuery"); // null: none
    QTest::addColumn<int>("index");

    // Neither string repeats a selector, so a selector is enough to name the source in a row. In
    // run, D and E sit at 3 and 4 under one media query and F follows at 5.
    const QString plain = u"A{} B{} C{} D{} E{}"_qs;
    const QString run = u"A{} B{} C{} @media (max-width: 600px) { D{} E{} } F{}"_qs;
    QTest::newRow("no source: the end") << plain << QString() << QString() << 5;
    QTest::newRow("deleted source: the end") << plain << u"gone"_qs << QString() << 5;
    // C is at 2, so the answer is 3. Without a wanted media query nothing is skipped, even though
    // D has one.
    QTest::newRow("no media: right after the source")
        << u"A{} B{} C{} @media (x) { D{} } E{}"_qs << u"C"_qs << QString() << 3;
    // The search starts behind C at 3, passes D and E because their query equals the wanted one,
    // and stops at F, giving 5.
    QTest::newRow("after the run of the same media") << run << u"C"_qs << u"(max-width: 600px)"_qs << 5;
    // D's query is not print, so the run is empty and the index stays at 3.
    QTest::newRow("another media ends the run") << run << u"C"_qs << u"print"_qs << 3;
    QTest::newRow("no media ends the run") << u"A{} B{} C{} D{}"_qs << u"B"_qs << u"print"_qs << 2;
    // The query texts are compared as written: without the space after the colon it differs from
    // D's, so the index is 3 instead of 5.
    QTest::newRow("spacing counts in the run") << run << u"C"_qs << u"(max-width:600px)"_qs << 3;
    QTest::newRow("source at the end") << plain << u"E"_qs << u"print"_qs << 5;
}

void tst_CanvasCommands::insertionIndex()
{
    QFETCH(QString, css);
    QFETCH(QString, source);
    QFETCH(QString, mediaQuery);

    const CSSRulesetList rulesets = velorin::model::CSSParser::parseFull(css).rulesets;
    std::optional<RulesetId> sourceId;
    if (source == u"gone") {
        // A ruleset made on the spot has an id that matches nothing in the parsed list, which
        // stands for a source deleted in the meantime.
        sourceId = velorin::model::CSSRuleset(u"X"_qs, {}).id();
    } else if (!source.isNull()) {
        for (const auto &ruleset : rulesets) {
            if (ruleset->selector() == source)
                sourceId = ruleset->id();
        }
        // Guards against a mistyped selector in a row, which would otherwise quietly test the case
        // without a source.
        QVERIFY(sourceId);
    }
    const std::optional<QString> media = mediaQuery.isNull() ? std::nullopt : std::optional(mediaQuery);
    // QTEST compares with the column's type, so the result is cast to the int that the index
    // column holds.
    QTEST(int(RulesetEdits::insertionIndex(rulesets, sourceId, media)), "index");
}

// Follows the sheet from prefilled fields to the inserted ruleset, and then checks that a
// cancelled sheet leaves nothing behind for the next one.
void tst_CanvasCommands::relatedRulesetGoesAfterItsSourceAndRun()
{
    CanvasFixture fixture("A{} @media (max-width: 600px) { .btn{} .x{} } .y{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;

    canvas.beginAddRelatedRuleset(fixture.idOf(u".btn"));
    // The prefilled selector ends in a space, ready for a descendant to be typed after it.
    QCOMPARE(canvas.state().newSelectorText, u".btn "_qs);
    QCOMPARE(canvas.state().newRulesetMediaQuery, u"(max-width: 600px)"_qs);
    QCOMPARE(canvas.state().newRulesetSourceId, fixture.idOf(u".btn"));
    QVERIFY(canvas.state().showNewRulesetSheet);

    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u".btn:hover"_qs; });
    QCOMPARE(canvas.commitNewRulesetSheet(), EditResult::Accepted);
    // .btn is at 1 and .x at 2 with the same query, so the new ruleset lands at 3, behind .x and
    // before .y, rather than directly after its source.
    QCOMPARE(fixture.describe(),
             u"A .btn@(max-width: 600px) .x@(max-width: 600px) .btn:hover@(max-width: 600px) .y"_qs);
    QVERIFY(!canvas.state().showNewRulesetSheet);
    QVERIFY(!canvas.state().newRulesetSourceId);

    // Cancelled, then opened from the toolbar: empty fields, no source.
    canvas.beginAddRelatedRuleset(fixture.idOf(u"A"));
    canvas.cancelNewRulesetSheet();
    canvas.openNewRulesetSheet();
    QVERIFY(canvas.state().newSelectorText.isEmpty());
    QVERIFY(canvas.state().newRulesetMediaQuery.isEmpty());
    QVERIFY(!canvas.state().newRulesetSourceId);
    // The surrounding blanks must not reach the ruleset: the last selector is expected to be
    // exactly .last.
    canvas.modifyState([](CanvasState &state) { state.newSelectorText = u"  .last\t"_qs; });
    canvas.commitNewRulesetSheet();
    QCOMPARE(fixture.file()->rulesets().last()->selector(), u".last"_qs);
}

// The undo name also serves as the redo name where redo exists. Adding from the sheet or inline,
// adding a variable and moving can be redone; renaming, duplicating, deleting and media query
// changes leave redoName empty.
void tst_CanvasCommands::undoAndRedo_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("undoName");
    QTest::addColumn<QString>("afterUndo");
    QTest::addColumn<QString>("redoName"); // empty: cannot be redone

    const QString newRuleset = u"New Ruleset"_qs;
    QTest::newRow("New Ruleset from the sheet")
        << QByteArray("A{} B{}") << addFromSheet(u" .x "_qs) << u"A B .x"_qs << newRuleset << u"A B"_qs << newRuleset;
    // The query is typed without parentheses and is stored with them. B has no media query, so the
    // new ruleset goes directly behind A.
    QTest::newRow("New Ruleset with a media query")
        << QByteArray("A{} B{}") << addFromSheet(u".x"_qs, u"max-width: 1px"_qs, u"A"_qs)
        << u"A .x@(max-width: 1px) B"_qs << newRuleset << u"A B"_qs << newRuleset;
    QTest::newRow("New Ruleset inline") << QByteArray("A{} B{}") << addInline(u" .hero"_qs) << u"A B .hero"_qs
                                        << newRuleset << u"A B"_qs << newRuleset;
    QTest::newRow("Rename Ruleset") << QByteArray("A{} B{}") << rename(u"A"_qs, u" .z\t"_qs) << u".z B"_qs
                                    << u"Rename Ruleset"_qs << u"A B"_qs << QString();
    // The copy takes over the declarations but not the media query, and stands right after its
    // original.
    QTest::newRow("Duplicate Ruleset") << QByteArray("@media (m) { A{color:red} } B{}")
                                       << Command([](CanvasFixture &fixture) {
                                              fixture.controller->duplicateRuleset(fixture.idOf(u"A"));
                                          })
                                       << u"A@(m){color:red;} A{color:red;} B"_qs << u"Duplicate Ruleset"_qs
                                       << u"A@(m){color:red;} B"_qs << QString();
    QTest::newRow("Delete Ruleset") << QByteArray("A{} B{}") << deleteOne(u"A"_qs) << u"B"_qs << u"Delete Ruleset"_qs
                                    << u"A B"_qs << QString();
    QTest::newRow("Delete Rulesets") << QByteArray("A{} B{} C{}") << deleteSelection({u"A"_qs, u"C"_qs}) << u"B"_qs
                                     << u"Delete Rulesets"_qs << u"A B C"_qs << QString();
    QTest::newRow("Wrap in Media Query") << QByteArray("A{} B{}") << applyMediaQuery(u"A"_qs, u"max-width: 1px"_qs)
                                         << u"A@(max-width: 1px) B"_qs << u"Wrap in Media Query"_qs << u"A B"_qs
                                         << QString();
    QTest::newRow("Edit Media Query") << QByteArray("@media (a) { A{} }") << applyMediaQuery(u"A"_qs, u"print"_qs)
                                      << u"A@print"_qs << u"Edit Media Query"_qs << u"A@(a)"_qs << QString();
    // Typing the same text still registers a step, although the stylesheet looks the same before
    // and after.
    QTest::newRow("Edit Media Query to the same text")
        << QByteArray("@media (a) { A{} }") << applyMediaQuery(u"A"_qs, u"(a)"_qs) << u"A@(a)"_qs
        << u"Edit Media Query"_qs << u"A@(a)"_qs << QString();
    // Blank text, here a space and a tab, takes the ruleset out of its media query.
    QTest::newRow("Remove Media Query") << QByteArray("@media (a) { A{} }") << applyMediaQuery(u"A"_qs, u" \t"_qs)
                                        << u"A"_qs << u"Remove Media Query"_qs << u"A@(a)"_qs << QString();
    // The name is typed without its two hyphens, which the command adds.
    QTest::newRow("Add Variable") << QByteArray(":root{} A{}") << addVariable(u"brand"_qs, u"#f00"_qs, u":root"_qs)
                                  << u":root{--brand:#f00;} A"_qs << u"Add Variable"_qs << u":root A"_qs
                                  << u"Add Variable"_qs;
    // No ruleset matches .panel, so one is made at the end. It and its variable form a single
    // step, and one undo removes both.
    QTest::newRow("Add Variable with a new ruleset")
        << QByteArray("A{}") << addVariable(u"--gap"_qs, u"8px"_qs, u".panel"_qs) << u"A .panel{--gap:8px;}"_qs
        << u"Add Variable"_qs << u"A"_qs << u"Add Variable"_qs;
    // :ROOT finds :root because case is ignored. Undo must take out only --c and leave the two
    // declarations that were there before.
    QTest::newRow("Add Variable into a ruleset in the middle")
        << QByteArray("A{} :root{--a:1;--b:2;} B{}") << addVariable(u"--c"_qs, u"3"_qs, u":ROOT"_qs)
        << u"A :root{--a:1;--b:2;--c:3;} B"_qs << u"Add Variable"_qs << u"A :root{--a:1;--b:2;} B"_qs
        << u"Add Variable"_qs;
    QTest::newRow("Move Ruleset") << QByteArray("A{} B{} C{}") << Command([](CanvasFixture &fixture) {
        fixture.controller->moveRuleset(fixture.idOf(u"C"), fixture.idOf(u"A"));
    }) << u"C A B"_qs << u"Move Ruleset"_qs
                                  << u"A B C"_qs << u"Move Ruleset"_qs;
    // A missing target id means the end: with A and C lifted out, B D remain and the block follows
    // them.
    QTest::newRow("Move Rulesets") << QByteArray("A{} B{} C{} D{}") << Command([](CanvasFixture &fixture) {
        fixture.select({u"A"_qs, u"C"_qs});
        fixture.controller->moveSelectedRulesets(std::nullopt);
    }) << u"B D A C"_qs << u"Move Rulesets"_qs
                                   << u"A B C D"_qs << u"Move Rulesets"_qs;
}

// Checks one command as exactly one undo step, then, where redo exists, the alternation of undo
// and redo. Generated text is compared as well as describe(), since the latter leaves out the
// contents of raw blocks.
void tst_CanvasCommands::undoAndRedo()
{
    QFETCH(QByteArray, css);
    QFETCH(Command, command);
    QFETCH(QString, redoName);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    // The saved text in the writer's layout, so that "unchanged" is exact.
    QVERIFY(!fixture.file()->save());
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.file()->hasUnsavedChanges());
    velorin::platform::UndoManager &undo = fixture.undoManager;
    const QString textBefore = fixture.file()->generateCSS();

    command(fixture);
    QTEST(fixture.describe(), "after");
    const QString textAfter = fixture.file()->generateCSS();
    // The names and the unsaved flag are read only after a turn of the event loop; keep this
    // between the command and the checks on the history.
    QVERIFY(letOneTurnPass());
    QTEST(undo.undoActionName(), "undoName");
    // A new command leaves nothing to redo.
    QVERIFY(!undo.canRedo());

    undo.undo();
    QTEST(fixture.describe(), "afterUndo");
    QCOMPARE(fixture.file()->generateCSS(), textBefore);
    QVERIFY(letOneTurnPass());
    // Undoing back to the saved text must also clear the unsaved flag, not just restore the
    // rulesets.
    QVERIFY(!fixture.file()->hasUnsavedChanges());
    // One undo empties the history, so the command registered one step even if it changed several
    // rulesets.
    QVERIFY(!undo.canUndo());
    QCOMPARE(undo.canRedo(), !redoName.isEmpty());
    QCOMPARE(undo.redoActionName(), redoName);
    if (redoName.isEmpty())
        return;

    // Redo brings the same objects back and registers the undo again, so the
    // two alternate for as long as the history lasts.
    for (int round = 0; round < 3; ++round) {
        undo.redo();
        QTEST(fixture.describe(), "after");
        QCOMPARE(fixture.file()->generateCSS(), textAfter);
        QCOMPARE(undo.undoActionName(), redoName);
        QVERIFY(!undo.canRedo());
        QVERIFY(letOneTurnPass());
        QVERIFY(fixture.file()->hasUnsavedChanges());

        undo.undo();
        QTEST(fixture.describe(), "afterUndo");
        QCOMPARE(fixture.file()->generateCSS(), textBefore);
        QCOMPARE(undo.redoActionName(), redoName);
        QVERIFY(!undo.canUndo());
        QVERIFY(letOneTurnPass());
        QVERIFY(!fixture.file()->hasUnsavedChanges());
    }
}

// The controller gets a null undo manager here. Edits are still carried out, but moves are not.
void tst_CanvasCommands::commandsWithoutUndoManager()
{
    CanvasFixture fixture("A{} B{} C{}", CanvasFixture::Undo::Absent);
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;

    // Helper commands can be called directly too; this one appends .x, since it has no source.
    addFromSheet(u".x"_qs)(fixture);
    canvas.duplicateRuleset(fixture.idOf(u"A"));
    canvas.setMediaQuery(u"print"_qs, fixture.idOf(u"B"));
    QCOMPARE(fixture.describe(), u"A A B@print C .x"_qs);

    // Moves need the undo manager to be made at all.
    canvas.moveRuleset(fixture.idOf(u"C"), fixture.idOf(u"A"));
    fixture.select({u"C"_qs});
    // Both kinds of move would put C in front of the first A if they took effect, so the unchanged
    // text shows that neither did.
    canvas.moveSelectedRulesets(fixture.idOf(u"A"));
    QCOMPARE(fixture.describe(), u"A A B@print C .x"_qs);
    QVERIFY(letOneTurnPass());
    // The fixture's own undo manager exists but was not handed to the controller, so it must have
    // stayed empty.
    QVERIFY(!fixture.undoManager.canUndo());
}

// The focus goes to the card that moves into the first removed place, past raw blocks; if there is
// none, to the nearest card before it, and otherwise to nothing. The multi-selection follows the
// focus.
void tst_CanvasCommands::focusAfterDelete_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("focus"); // null: none
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QStringList>("selectionAfter");
    QTest::addColumn<QString>("after");

    const QByteArray three("A{} B{} C{}");
    QTest::newRow("focused: the next one") << three << u"B"_qs << QStringList{u"B"_qs} << deleteOne(u"B"_qs) << u"C"_qs
                                           << QStringList{u"C"_qs} << u"A C"_qs;
    QTest::newRow("focused last: the new last") << three << u"C"_qs << QStringList{u"C"_qs} << deleteOne(u"C"_qs)
                                                << u"B"_qs << QStringList{u"B"_qs} << u"A B"_qs;
    QTest::newRow("the only one: none") << QByteArray("A{}") << u"A"_qs << QStringList{u"A"_qs} << deleteOne(u"A"_qs)
                                        << QString() << QStringList() << u""_qs;
    // Deleting an unfocused ruleset leaves the focus on A and only drops B from the
    // multi-selection.
    QTest::newRow("not focused: the focus stays") << three << u"A"_qs << QStringList{u"A"_qs, u"B"_qs}
                                                  << deleteOne(u"B"_qs) << u"A"_qs << QStringList{u"A"_qs} << u"A C"_qs;
    // With A gone the raw block is at 0, where the focus would land, so it goes on to B.
    QTest::newRow("never onto a raw block: the next card")
        << QByteArray("A{} @font-face { src: x; } B{}") << u"A"_qs << QStringList{u"A"_qs} << deleteOne(u"A"_qs)
        << u"B"_qs << QStringList{u"B"_qs} << u"[raw] B"_qs;
    QTest::newRow("never onto a raw block: the card before")
        << QByteArray("A{} B{} @font-face { src: x; }") << u"B"_qs << QStringList{u"B"_qs} << deleteOne(u"B"_qs)
        << u"A"_qs << QStringList{u"A"_qs} << u"A [raw]"_qs;
    QTest::newRow("never onto a raw block: none")
        << QByteArray("@import url(x.css); A{}") << u"A"_qs << QStringList{u"A"_qs} << deleteOne(u"A"_qs) << QString()
        << QStringList() << u"[raw]"_qs;

    const QByteArray ten("R0{} R1{} R2{} R3{} R4{} R5{} R6{} R7{} R8{} R9{}");
    // The removed places are 2, 5 and 7. The first one counts, and after the removal R3 stands at
    // 2, whichever of the three had the focus.
    QTest::newRow("three selected: the one after the first")
        << ten << u"R5"_qs << QStringList() << deleteSelection({u"R2"_qs, u"R5"_qs, u"R7"_qs}) << u"R3"_qs
        << QStringList{u"R3"_qs} << u"R0 R1 R3 R4 R6 R8 R9"_qs;
    // Unlike deleting a single unfocused ruleset, deleting a selection moves the focus although R0
    // survives.
    QTest::newRow("the focus moves even when it was not removed")
        << ten << u"R0"_qs << QStringList() << deleteSelection({u"R2"_qs, u"R7"_qs}) << u"R3"_qs
        << QStringList{u"R3"_qs} << u"R0 R1 R3 R4 R5 R6 R8 R9"_qs;
    // The first removed place is 8, but only eight rulesets remain, so the focus falls back to the
    // last one at 7.
    QTest::newRow("the last ones: the new last")
        << ten << u"R9"_qs << QStringList() << deleteSelection({u"R8"_qs, u"R9"_qs}) << u"R7"_qs
        << QStringList{u"R7"_qs} << u"R0 R1 R2 R3 R4 R5 R6 R7"_qs;
    // Clears the multi-selection explicitly, so that the command has only the focus to go by.
    QTest::newRow("no selection: the focused one")
        << three << u"B"_qs << QStringList() << Command([](CanvasFixture &fixture) {
               fixture.workspace.setSelectedRulesetIds({});
               fixture.controller->deleteSelectedRulesets();
           })
        << u"C"_qs << QStringList{u"C"_qs} << u"A C"_qs;
    // Neither id belongs to the file, so nothing is deleted and the selection is left as it was.
    // selection() adds its marker once, however many ids are unknown.
    QTest::newRow("ids of no ruleset here: nothing happens")
        << three << u"B"_qs << QStringList() << Command([](CanvasFixture &fixture) {
               fixture.workspace.setSelectedRulesetIds(
                   {velorin::model::CSSRuleset(u"X"_qs, {}).id(), velorin::model::CSSRuleset(u"Y"_qs, {}).id()});
               fixture.controller->deleteSelectedRulesets();
           })
        << u"B"_qs << QStringList{u"<not in the file>"_qs} << u"A B C"_qs;
}

void tst_CanvasCommands::focusAfterDelete()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, focus);
    QFETCH(QStringList, selection);
    QFETCH(Command, command);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    const QString before = fixture.describe();
    fixture.focus(focus);
    // An empty column leaves the multi-selection as focusing made it; it does not clear it.
    if (!selection.isEmpty())
        fixture.select(selection);

    command(fixture);
    QTEST(fixture.focused(), "focusAfter");
    QTEST(fixture.selection(), "selectionAfter");
    QTEST(fixture.describe(), "after");

    // Undo puts every removed ruleset back where it was.
    QVERIFY(letOneTurnPass());
    // Not every row registers a step: the one with unknown ids deletes nothing and has nothing to
    // undo.
    if (fixture.undoManager.canUndo()) {
        fixture.undoManager.undo();
        QCOMPARE(fixture.describe(), before);
    }
}

// Rows cover a single move and a block move to the place before a given ruleset or, with a null
// target, to the end. The name is read only for rows that change the order.
void tst_CanvasCommands::moves_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("after"); // the same as before: no step
    QTest::addColumn<QString>("name");

    const auto move = [](const QString &source, const QString &before) {
        return Command([=](CanvasFixture &fixture) {
            fixture.controller->moveRuleset(fixture.idOf(source),
                                            before.isNull() ? std::nullopt : std::optional(fixture.idOf(before)));
        });
    };
    const auto moveBlock = [](const QStringList &selection, const QString &before) {
        return Command([=](CanvasFixture &fixture) {
            fixture.select(selection);
            fixture.controller->moveSelectedRulesets(before.isNull() ? std::nullopt
                                                                     : std::optional(fixture.idOf(before)));
        });
    };
    const QString single = u"Move Ruleset"_qs;
    const QString block = u"Move Rulesets"_qs;
    // The target is a ruleset, not an index: with A lifted out B C D E remain, and A goes before
    // D, at 2.
    QTest::newRow("A before D") << move(u"A"_qs, u"D"_qs) << u"B C A D E"_qs << single;
    QTest::newRow("D before A") << move(u"D"_qs, u"A"_qs) << u"D A B C E"_qs << single;
    QTest::newRow("A to the end") << move(u"A"_qs, QString()) << u"B C D E A"_qs << single;
    QTest::newRow("B before C: no change") << move(u"B"_qs, u"C"_qs) << u"A B C D E"_qs << single;
    // A ruleset dropped on itself is a move to where it already is, so it must not register a
    // step.
    QTest::newRow("B before itself: no change") << move(u"B"_qs, u"B"_qs) << u"A B C D E"_qs << single;
    QTest::newRow("E to the end: no change") << move(u"E"_qs, QString()) << u"A B C D E"_qs << single;
    QTest::newRow("B and D before A") << moveBlock({u"B"_qs, u"D"_qs}, u"A"_qs) << u"B D A C E"_qs << block;
    QTest::newRow("B and D to the end") << moveBlock({u"B"_qs, u"D"_qs}, QString()) << u"A C E B D"_qs << block;
    QTest::newRow("B and C before D: no change") << moveBlock({u"B"_qs, u"C"_qs}, u"D"_qs) << u"A B C D E"_qs << block;
    // The selection is a set without order, so the block takes the order of the file: B before D,
    // whatever the row lists first.
    QTest::newRow("D and B before C, gathered in document order")
        << moveBlock({u"D"_qs, u"B"_qs}, u"C"_qs) << u"A B D C E"_qs << block;
}

void tst_CanvasCommands::moves()
{
    QFETCH(Command, command);
    QFETCH(QString, after);
    QFETCH(QString, name);

    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    const QString before = fixture.describe();
    fixture.focus(u"C");
    // Keeps the focused object itself, to show at the end that the focus still lies on C after the
    // moves.
    const auto focusedBefore = fixture.workspace.selectedRuleset();
    velorin::platform::UndoManager &undo = fixture.undoManager;

    command(fixture);
    // Taken after the command on purpose, because block moves set the multi-selection as part of
    // their command.
    const QSet<RulesetId> selectedBefore = fixture.workspace.selectedRulesetIds();
    QCOMPARE(fixture.describe(), after);
    QVERIFY(letOneTurnPass());
    // A move that changes nothing must leave no step, or the user would have an undo without
    // visible effect.
    if (after == before) {
        QVERIFY(!undo.canUndo());
        return;
    }
    QCOMPARE(undo.undoActionName(), name);

    // Undo, Redo, Undo alternate, each under the same name, without
    // touching the focus or the multi-selection.
    for (int round = 0; round < 2; ++round) {
        undo.undo();
        QCOMPARE(fixture.describe(), before);
        QCOMPARE(undo.redoActionName(), name);
        undo.redo();
        QCOMPARE(fixture.describe(), after);
        QCOMPARE(undo.undoActionName(), name);
    }
    undo.undo();
    QCOMPARE(fixture.describe(), before);
    QCOMPARE(fixture.workspace.selectedRuleset(), focusedBefore);
    QCOMPARE(fixture.workspace.selectedRulesetIds(), selectedBefore);
}

// The selection holds only an id that is not in the file, so the block to move is empty. The file
// still reports a change, but there is no step to undo.
void tst_CanvasCommands::moveOfAnUnchangedBlockMarksButRegistersNothing()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    QVERIFY(!fixture.file()->save());
    QVERIFY(letOneTurnPass());
    // Created after the save and the turn of the event loop, so that it counts only signals from
    // the move.
    QSignalSpy changes(fixture.file().get(), &velorin::model::CSSFile::changed);

    fixture.workspace.setSelectedRulesetIds({velorin::model::CSSRuleset(u"X"_qs, {}).id()});
    fixture.controller->moveSelectedRulesets(std::nullopt);
    QCOMPARE(fixture.describe(), u"A B"_qs);
    QVERIFY(letOneTurnPass());
    QVERIFY(!changes.isEmpty());
    QVERIFY(!fixture.undoManager.canUndo());
}

// Covers how the sheet cleans its input and picks the target ruleset. A row whose after equals its
// input, as describe() writes it, is a refusal.
void tst_CanvasCommands::addVariableTargets_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("after"); // unchanged: refused

    // The name gains its hyphens, the value loses its surrounding blanks, and the declaration goes
    // behind the existing one.
    QTest::newRow("into :root at its end") << QByteArray(":root { --a: 1; } A{}") << u"brand"_qs << u" #f00 "_qs
                                           << u":root"_qs << u":root{--a:1;--brand:#f00;} A"_qs;
    QTest::newRow("letter case of the selector ignored")
        << QByteArray(".card{}") << u"--gap"_qs << u"8px"_qs << u" .Card "_qs << u".card{--gap:8px;}"_qs;
    QTest::newRow("missing ruleset made at the end")
        << QByteArray("A{} B{}") << u"--gap"_qs << u"8px"_qs << u".panel"_qs << u"A B .panel{--gap:8px;}"_qs;
    QTest::newRow("blank selector: the existing :root")
        << QByteArray("A{} :root{}") << u"--x"_qs << u"1"_qs << u" \t"_qs << u"A :root{--x:1;}"_qs;
    QTest::newRow("blank selector: a new :root")
        << QByteArray("A{}") << u"--x"_qs << u"1"_qs << u""_qs << u"A :root{--x:1;}"_qs;
    // The raw block comes first in the file but must not be taken as the target; a :root is made
    // at the end instead.
    QTest::newRow("blank selector never means a raw block")
        << QByteArray("@import url(base.css); A{}") << u"--x"_qs << u"1"_qs << u""_qs << u"[raw] A :root{--x:1;}"_qs;
    // The null selector keeps the field as openNewVariableSheet() filled it, so this row tests the
    // preset itself.
    QTest::newRow("the preset of a file that starts with a raw block")
        << QByteArray("@font-face { src: x; } :root{}") << u"--x"_qs << u"1"_qs << QString()
        << u"[raw] :root{--x:1;}"_qs;
    // With no rulesets at all the typed .card is ignored and a :root is made.
    QTest::newRow("empty file: :root whatever the field says")
        << QByteArray("") << u"--x"_qs << u"1"_qs << u".card"_qs << u":root{--x:1;}"_qs;
    // A single hyphen does not count as the prefix, so two are put in front of it: -- and - give
    // ---.
    QTest::newRow("one hyphen gives three")
        << QByteArray(":root{}") << u"-"_qs << u"1"_qs << u":root"_qs << u":root{---:1;}"_qs;
    QTest::newRow("two hyphens alone are refused")
        << QByteArray(":root{}") << u"--"_qs << u"1"_qs << u":root"_qs << u":root"_qs;
    QTest::newRow("empty name is refused") << QByteArray(":root{}") << u" "_qs << u"1"_qs << u":root"_qs << u":root"_qs;
    QTest::newRow("blank value is refused")
        << QByteArray(":root{}") << u"--x"_qs << u"  "_qs << u":root"_qs << u":root"_qs;
    // The first match in file order wins, even inside a media block, so the plain :root stays
    // empty.
    QTest::newRow("the first :root, in a media block") << QByteArray("@media print { :root{} } :root{}") << u"--x"_qs
                                                       << u"1"_qs << u":root"_qs << u":root@print{--x:1;} :root"_qs;
    // Existing names are not looked for: the new declaration is appended and the old one keeps its
    // value.
    QTest::newRow("a name that exists is added again")
        << QByteArray(":root { --x: 1; }") << u"--x"_qs << u"2"_qs << u":root"_qs << u":root{--x:1;--x:2;}"_qs;
}

void tst_CanvasCommands::addVariableTargets()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, selector);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    const QString before = fixture.describe();
    CanvasController &canvas = *fixture.controller;
    canvas.openNewVariableSheet();
    QCOMPARE(canvas.state().newVariableName, u"--"_qs);
    QVERIFY(canvas.state().newVariableValue.isEmpty());
    // Skipped for a null selector only; a blank one is written to the field and tests the fallback
    // to :root.
    if (!selector.isNull())
        canvas.modifyState([&](CanvasState &state) { state.newVariableSelector = selector; });
    canvas.modifyState([&](CanvasState &state) {
        state.newVariableName = name;
        state.newVariableValue = value;
        // Closes all groups first, so that finding the target's group open afterwards proves that
        // the command opened it.
        for (const auto &ruleset : fixture.file()->rulesets())
            state.collapsedGroups.insert(ruleset->id());
    });

    // Refused rows also report Accepted and close the sheet. The refusal shows only in the
    // unchanged rulesets and the empty history.
    QCOMPARE(canvas.commitNewVariableSheet(), EditResult::Accepted);
    QVERIFY(!canvas.state().showNewVariableSheet);
    QTEST(fixture.describe(), "after");
    QVERIFY(letOneTurnPass());
    if (fixture.describe() == before) {
        QVERIFY(!fixture.undoManager.canUndo());
        return;
    }

    // The variable is selected, its group open and scrolled to.
    const auto rulesetId = fixture.workspace.selectedVariableRulesetId();
    const auto propertyId = fixture.workspace.selectedVariablePropertyId();
    QVERIFY(rulesetId && propertyId);
    QCOMPARE(canvas.state().variableScrollToPropertyId, propertyId);
    const auto target = canvas.ruleset(*rulesetId);
    QVERIFY(target);
    // A variable is always appended, so the selected id must be that of the last declaration.
    QCOMPARE(target->properties().last().id, *propertyId);
    QVERIFY(!canvas.state().collapsedGroups.contains(*rulesetId));

    // One step takes it back, with a ruleset it made; its redo puts the same
    // declaration (and ruleset) back.
    QCOMPARE(fixture.undoManager.undoActionName(), u"Add Variable"_qs);
    fixture.undoManager.undo();
    QCOMPARE(fixture.describe(), before);
    QVERIFY(!fixture.undoManager.canUndo());
    QCOMPARE(fixture.undoManager.redoActionName(), u"Add Variable"_qs);
    fixture.undoManager.redo();
    QTEST(fixture.describe(), "after");
    // Looks the ruleset up by its old id after undo and redo, which works only if redo brings it
    // back under the same id, even where the command had made it.
    const auto back = canvas.ruleset(*rulesetId);
    QCOMPARE(back, target);
    QCOMPARE(back->properties().last().id, *propertyId);
}

// Runs on a core application without a GUI: an event loop is needed for the turns above, but no
// widget is created.
QTEST_GUILESS_MAIN(tst_CanvasCommands)
#include "tst_canvascommands.moc"
