// The variables tab's state and decisions without a widget: the rename
// that at most one row has open, the drag and where it drops, and edits
// bound to the file their row was made for.

#include "VariablesFixture.h"

#include "variables/VariableList.h"

#include <QTest>

using namespace velorin;
using test::VariablesFixture;

namespace {

// The distance between rows as a view reports it with each drag.
constexpr double rowPitch = 24;

// The variables the list would show for the fixture's file, unfiltered.
QList<variables::VariableEntry> shownEntries(const VariablesFixture &fixture)
{
    return variables::variableEntries(fixture.file->rulesets());
}

} // namespace

class tst_VariablesController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameOneAtATime();
    void renameCommit_data();
    void renameCommit();
    void renameOfAVariableNoLongerShownCloses();

    void dragDropsWhereThePointerPoints_data();
    void dragDropsWhereThePointerPoints();
    void dragNeedsABlankFilter();
    void dragOverAShrunkListEndsWithoutAMove();
    void newListForgetsRenameAndDrag();

    void editsStayWithTheirFile();
    void valueThatBreaksStructureIsRefused();
};

void tst_VariablesController::renameOneAtATime()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const model::DeclarationId a = fixture.declaration(u"--a").id;
    const model::DeclarationId b = fixture.declaration(u"--b").id;

    QCOMPARE(controller.beginRename(a), std::nullopt);
    // Opening it again on the same row hands over nothing.
    QCOMPARE(controller.beginRename(a), std::nullopt);
    // Another row takes it over; the first closes without a commit.
    QCOMPARE(controller.beginRename(b), std::optional(a));
    QCOMPARE(controller.renamingId(), std::optional(b));
    // A late cancel from the row that lost it leaves the open one alone.
    controller.endRename(a);
    QCOMPARE(controller.renamingId(), std::optional(b));
    controller.endRename(b);
    QVERIFY(!controller.renamingId());
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);
}

void tst_VariablesController::renameCommit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new name") << u"--c"_qs << true << u":root{--c:1;} a{color:var(--c);}"_qs;
    QTest::newRow("same name") << u"--a"_qs << true << u":root{--a:1;} a{color:var(--a);}"_qs;
    QTest::newRow("not a custom property") << u"color"_qs << false << u":root{--a:1;} a{color:var(--a);}"_qs;
    QTest::newRow("would break the sheet") << u"--c;}"_qs << false << u":root{--a:1;} a{color:var(--a);}"_qs;
}

void tst_VariablesController::renameCommit()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    VariablesFixture fixture(u":root{--a:1;} a{color:var(--a);}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const VariablesFixture::Declaration a = fixture.declaration(u"--a");

    controller.beginRename(a.id);
    QCOMPARE(controller.commitRename(fixture.file, a.id, a.rulesetId, name), accepted);
    // A refused name keeps the field open for correction.
    QCOMPARE(controller.renamingId().has_value(), !accepted);
    QTEST(fixture.text(), "expected");
}

void tst_VariablesController::renameOfAVariableNoLongerShownCloses()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const VariablesFixture::Declaration a = fixture.declaration(u"--a");
    controller.beginRename(a.id);

    controller.listChanged(shownEntries(fixture));
    QCOMPARE(controller.renamingId(), std::optional(a.id));

    fixture.editor().deleteVariable(a.id, a.rulesetId);
    controller.listChanged(shownEntries(fixture));
    QVERIFY(!controller.renamingId());
}

void tst_VariablesController::dragDropsWhereThePointerPoints_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<int>("rows"); // the distance in rows, fractions included
    QTest::addColumn<QString>("expected");

    // Four variables in two rulesets; slots 0 to 4.
    QTest::newRow("no distance stays") << u"--b"_qs << 0 << u":root{--a:1;--b:2;} .x{--c:3;--d:4;}"_qs;
    QTest::newRow("one down is its own place") << u"--a"_qs << 1 << u":root{--a:1;--b:2;} .x{--c:3;--d:4;}"_qs;
    QTest::newRow("two down goes before the third") << u"--a"_qs << 2 << u":root{--b:2;} .x{--a:1;--c:3;--d:4;}"_qs;
    QTest::newRow("far down goes behind the last") << u"--a"_qs << 40 << u":root{--b:2;} .x{--c:3;--d:4;--a:1;}"_qs;
    QTest::newRow("far up goes first") << u"--d"_qs << -40 << u":root{--d:4;--a:1;--b:2;} .x{--c:3;}"_qs;
}

void tst_VariablesController::dragDropsWhereThePointerPoints()
{
    QFETCH(QString, dragged);
    QFETCH(int, rows);
    VariablesFixture fixture(u":root{--a:1;--b:2;} .x{--c:3;--d:4;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const QList<variables::VariableEntry> shown = shownEntries(fixture);
    qsizetype flatIndex = 0;
    while (shown[flatIndex].name != dragged)
        ++flatIndex;
    const model::DeclarationId id = shown[flatIndex].propertyId;

    // A first move of less than half a row, then the distance: the slot
    // follows the pointer, and the row that began the drag keeps it.
    QVERIFY(controller.dragVariable(id, flatIndex, 0.4 * rowPitch, rowPitch, shown.size()));
    QVERIFY(controller.dragVariable(id, flatIndex, rows * rowPitch, rowPitch, shown.size()));
    QVERIFY(controller.dragVariable(shown[0].propertyId == id ? shown[1].propertyId : shown[0].propertyId, flatIndex,
                                    rows * rowPitch, rowPitch, shown.size()));
    QCOMPARE(controller.draggingId(), std::optional(id));
    controller.endDrag(shown);
    QTEST(fixture.text(), "expected");
    QVERIFY(!controller.draggingId());
    QVERIFY(!controller.dropTargetIndex());
}

void tst_VariablesController::dragNeedsABlankFilter()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const QList<variables::VariableEntry> shown = shownEntries(fixture);

    fixture.controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText = u"a"_qs; });
    QVERIFY(!controller.dragVariable(shown[0].propertyId, 0, 3 * rowPitch, rowPitch, shown.size()));
    QVERIFY(!controller.draggingId());
    controller.endDrag(shown);
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);

    // Spaces and tabs alone filter nothing.
    fixture.controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText = u" \t"_qs; });
    QVERIFY(controller.dragVariable(shown[0].propertyId, 0, 3 * rowPitch, rowPitch, shown.size()));
    QCOMPARE(controller.dropTargetIndex(), std::optional(qsizetype(2)));
}

void tst_VariablesController::dragOverAShrunkListEndsWithoutAMove()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;--c:3;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    QList<variables::VariableEntry> shown = shownEntries(fixture);
    const model::DeclarationId a = shown[0].propertyId;
    QVERIFY(controller.dragVariable(a, 0, 3 * rowPitch, rowPitch, shown.size()));
    QCOMPARE(controller.dropTargetIndex(), std::optional(qsizetype(3)));

    // A list as long as before keeps the drag.
    controller.listChanged(shown);
    QCOMPARE(controller.draggingId(), std::optional(a));

    const VariablesFixture::Declaration c = fixture.declaration(u"--c");
    fixture.editor().deleteVariable(c.id, c.rulesetId);
    shown = shownEntries(fixture);
    controller.listChanged(shown);
    QVERIFY(!controller.draggingId());
    QVERIFY(!controller.dropTargetIndex());
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);
    // Releasing the button afterwards moves nothing either.
    controller.endDrag(shown);
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);
}

void tst_VariablesController::newListForgetsRenameAndDrag()
{
    VariablesFixture fixture(u":root{--a:1;--b:2;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const QList<variables::VariableEntry> shown = shownEntries(fixture);
    controller.beginRename(shown[1].propertyId);
    QVERIFY(controller.dragVariable(shown[0].propertyId, 0, rowPitch, rowPitch, shown.size()));

    controller.resetListState();
    QVERIFY(!controller.renamingId());
    QVERIFY(!controller.draggingId());
    // A release after it moves nothing.
    controller.endDrag(shown);
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);
}

void tst_VariablesController::editsStayWithTheirFile()
{
    VariablesFixture fixture(u":root{--a:1;}"_qs);
    variables::VariablesController &controller = fixture.variables;
    const VariablesFixture::Declaration a = fixture.declaration(u"--a");
    std::weak_ptr<model::CSSFile> rowFile = fixture.file;

    // Another file is shown: the edits of a row made for the first still go
    // there, never into the file shown now.
    const model::CSSFilePtr other =
        model::CSSFile::load(QUrl::fromLocalFile(u"/velorin-test/other.css"_qs), u":root{--a:1;}"_qs);
    fixture.workspace.setSelectedFile(other);
    QVERIFY(controller.changeValue(rowFile, a.id, a.rulesetId, u"2"_qs));
    controller.duplicateVariable(rowFile, a.id, a.rulesetId);
    QCOMPARE(fixture.text(), u":root{--a:2;--a-copy:2;}"_qs);
    QCOMPARE(test::describe(other->rulesets()), u":root{--a:1;}"_qs);

    // Once that file is gone, they are taken as done and change nothing.
    const QString before = test::describe(other->rulesets());
    std::weak_ptr<model::CSSFile> goneFile;
    {
        const model::CSSFilePtr gone =
            model::CSSFile::load(QUrl::fromLocalFile(u"/velorin-test/gone.css"_qs), u":root{--a:1;}"_qs);
        goneFile = gone;
    }
    QVERIFY(controller.changeValue(goneFile, a.id, a.rulesetId, u"3"_qs));
    controller.beginRename(a.id);
    QVERIFY(controller.commitRename(goneFile, a.id, a.rulesetId, u"--z"_qs));
    QVERIFY(!controller.renamingId());
    controller.deleteVariable(goneFile, a.id, a.rulesetId);
    QCOMPARE(test::describe(other->rulesets()), before);
    QCOMPARE(fixture.text(), u":root{--a:2;--a-copy:2;}"_qs);
}

void tst_VariablesController::valueThatBreaksStructureIsRefused()
{
    VariablesFixture fixture(u":root{--a:1;}"_qs);
    const VariablesFixture::Declaration a = fixture.declaration(u"--a");
    QVERIFY(!fixture.variables.changeValue(fixture.file, a.id, a.rulesetId, u"1;} b{x:y"_qs));
    QCOMPARE(fixture.text(), u":root{--a:1;}"_qs);
    QVERIFY(!fixture.undoManager.canUndo());
}

QTEST_MAIN(tst_VariablesController)
#include "tst_variablescontroller.moc"
