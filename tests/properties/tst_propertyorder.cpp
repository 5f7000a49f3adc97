/*
 * Runs a properties panel controller against rulesets parsed from short CSS strings and compares
 * the resulting declaration order. Apart from the plain arithmetic check of dropPosition, a test
 * builds its own PanelFixture, calls the panel, then reads the model back through names() or
 * fixture.rules(). Functions ending in _data supply the rows, and QtTest runs the matching test
 * once per row. Several tests then edit the ruleset directly, bypassing the panel, to show that an
 * undo works on the contents present at that moment and not on a stored copy.
 */
#include "PanelFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "properties/DeclarationOrder.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using velorin::model::AppPreferences;
using velorin::model::CSSProperty;
using velorin::properties::DeclarationId;
using velorin::test::letOneTurnPass;
using velorin::test::PanelFixture;

namespace {

// Joins only the names, in list order and with their case kept. Values do not show up here, so
// tests that care about them compare fixture.rules() instead.
QString names(const QList<CSSProperty> &properties)
{
    QStringList list;
    for (const CSSProperty &property : properties)
        list.append(property.name);
    return list.join(u' ');
}

} // namespace

// The order of a ruleset's declarations: deleting, moving and dragging rows,
// sorting, each with its undo.
class tst_PropertyOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes QtTest skip all the test functions, so nothing runs against settings
    // that could not be set up.
    void initTestCase();
    // QtTest calls this after each data row as well as after each plain test. The local fixture is
    // already destroyed by then, so work still queued runs here and not in the middle of the next
    // row.
    void cleanup();

    void dropPosition_data();
    void dropPosition();

    void moves_data();
    void moves();
    void moveUndoAfterTheModelChanged_data();
    void moveUndoAfterTheModelChanged();
    void noMoveWithoutUndoManager();

    void drags_data();
    void drags();

    void deleteAndUndo();

    void sortOrder_data();
    void sortOrder();
    void sortAndUndo();
    void sortUndoKeepsLaterContents();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_PropertyOrder::initTestCase()
{
    QVERIFY(m_settings.isValid());
    AppPreferences::shared().setAutoSave(false);
}

void tst_PropertyOrder::cleanup()
{
    QVERIFY(letOneTurnPass());
}

void tst_PropertyOrder::dropPosition_data()
{
    // QtTest checks the type of each streamed value against its column. That is why the rows spell
    // out qsizetype(2): a bare 2 is an int and would not match.
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<double>("translation");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("expected");

    // The expected values follow from a row height of 41: the translation is divided by it,
    // rounded with halves away from zero, and added to the position. 20.4 is just under half a row
    // and gives 2 + 0, while 20.5 gives 2 + 1.
    QTest::newRow("less than half a row stays") << qsizetype(2) << 20.4 << qsizetype(5) << qsizetype(2);
    QTest::newRow("less than half a row up stays") << qsizetype(2) << -20.4 << qsizetype(5) << qsizetype(2);
    QTest::newRow("half a row up is one up") << qsizetype(2) << -20.5 << qsizetype(5) << qsizetype(1);
    QTest::newRow("half a row down is one down") << qsizetype(2) << 20.5 << qsizetype(5) << qsizetype(3);
    QTest::newRow("one row down") << qsizetype(2) << 41.0 << qsizetype(5) << qsizetype(3);
    // 61.5 / 41 is 1.5, which rounds to 2, so position 2 becomes 4.
    QTest::newRow("one and a half rows down") << qsizetype(2) << 61.5 << qsizetype(5) << qsizetype(4);
    QTest::newRow("far above clamps to the top") << qsizetype(3) << -5000.0 << qsizetype(5) << qsizetype(0);
    // The result is a gap between rows, not a row index, so count itself is valid and means after
    // the last row. With five rows the range is 0 to 5.
    QTest::newRow("far below clamps after the last row") << qsizetype(1) << 5000.0 << qsizetype(5) << qsizetype(5);
    // Converting an infinite double to an integer is undefined in C++, so the limit has to be
    // applied while the value is still floating point.
    QTest::newRow("infinitely far below")
        << qsizetype(1) << std::numeric_limits<double>::infinity() << qsizetype(5) << qsizetype(5);
    // Comparisons with NaN are false, so a clamp written with them does not catch it. The expected
    // result is the unchanged position.
    QTest::newRow("not a number stays") << qsizetype(1) << std::numeric_limits<double>::quiet_NaN() << qsizetype(5)
                                        << qsizetype(1);
}

void tst_PropertyOrder::dropPosition()
{
    QFETCH(qsizetype, position);
    QFETCH(double, translation);
    QFETCH(qsizetype, count);
    QTEST(velorin::properties::dropPosition(position, translation, count), "expected");
}

// moveProperty on a, b, c, then undo, then redo: the order after each.
void tst_PropertyOrder::moves_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("before"); // empty: the end
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("undone");
    QTest::addColumn<QString>("redone");

    QTest::newRow("first to the end") << "a"
                                      << ""
                                      << "b c a"
                                      << "a b c"
                                      << "b c a";
    QTest::newRow("last before the first") << "c"
                                           << "a"
                                           << "c a b"
                                           << "a b c"
                                           << "c a b";
    QTest::newRow("first before the last") << "a"
                                           << "c"
                                           << "b a c"
                                           << "a b c"
                                           << "b a c";
    QTest::newRow("before its own successor: nothing") << "b"
                                                       << "c"
                                                       << "a b c"
                                                       << "a b c"
                                                       << "a b c";
    QTest::newRow("before itself: nothing") << "b"
                                            << "b"
                                            << "a b c"
                                            << "a b c"
                                            << "a b c";
    QTest::newRow("last to the end: nothing") << "c"
                                              << ""
                                              << "a b c"
                                              << "a b c"
                                              << "a b c";
}

void tst_PropertyOrder::moves()
{
    QFETCH(QString, source);
    QFETCH(QString, before);

    PanelFixture fixture(QStringLiteral(".r{a:1;b:2;c:3}"), {}, 0);
    // Left without a value, the target means the end of the ruleset; otherwise the source goes
    // directly before the declaration with this id.
    std::optional<DeclarationId> beforeId;
    if (!before.isEmpty())
        beforeId = fixture.id(before);
    fixture.panel->moveProperty(fixture.id(source), beforeId);
    QTEST(names(fixture.rule(0)->properties()), "moved");
    // Taken from the undo manager right after the call, so that the action names expected below
    // are empty when the move registered no undo step.
    const bool moved = fixture.undo.canUndo();
    QCOMPARE(fixture.undo.undoActionName(), moved ? QStringLiteral("Move Property") : QString());

    // Undo and redo alternate, each under the same name.
    for (int round = 0; round < 2; ++round) {
        // The second round shows that a redo registers an undo again. Where nothing moved, both
        // calls find nothing to do and the order stays a b c.
        fixture.undo.undo();
        QTEST(names(fixture.rule(0)->properties()), "undone");
        QCOMPARE(fixture.undo.redoActionName(), moved ? QStringLiteral("Move Property") : QString());
        fixture.undo.redo();
        QTEST(names(fixture.rule(0)->properties()), "redone");
    }
}

// A move of c before a, then the model changes before the undo.
void tst_PropertyOrder::moveUndoAfterTheModelChanged_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("undone");

    // The undo looks for the declaration that used to follow c, not for c's old index. With d
    // deleted, index 2 would give a b c e; the expected a b e c shows c going to the end once its
    // successor cannot be found.
    QTest::newRow("the former successor gone: to the end") << "d"
                                                           << "a b e c";
    QTest::newRow("the moved declaration gone: nothing") << "c"
                                                         << "a b d e";
}

void tst_PropertyOrder::moveUndoAfterTheModelChanged()
{
    QFETCH(QString, deleted);

    PanelFixture fixture(QStringLiteral(".r{a:1;b:2;c:3;d:4;e:5}"), {}, 0);
    fixture.panel->moveProperty(fixture.id(u"c"), fixture.id(u"a"));
    QCOMPARE(names(fixture.rule(0)->properties()), QStringLiteral("c a b d e"));
    QVERIFY(letOneTurnPass());
    // Removed where the undo history does not reach (the code tab).
    const DeclarationId gone = fixture.id(deleted);
    fixture.rule(0)->modifyProperties([&](QList<CSSProperty> &properties) {
        properties.removeIf([&](const CSSProperty &property) { return property.id == gone; });
    });
    fixture.undo.undo();
    QTEST(names(fixture.rule(0)->properties()), "undone");
}

void tst_PropertyOrder::noMoveWithoutUndoManager()
{
    PanelFixture fixture(QStringLiteral(".r{a:1;b:2;c:3}"), {}, 0);
    // A second controller on the same workspace, with no undo manager. Its calls must leave the
    // ruleset alone, although the fixture's own panel would carry out the same move.
    velorin::properties::PropertyEditorController panel(&fixture.workspace, nullptr);
    panel.moveProperty(fixture.id(u"a"), std::nullopt);
    // 200 is nearly five rows, which for three rows clamps to the end. The drop would therefore
    // give b c a if it were accepted.
    panel.updateDrag(fixture.id(u"a"), 200);
    panel.endDrag(fixture.id(u"a"));
    QCOMPARE(names(fixture.rule(0)->properties()), QStringLiteral("a b c"));
    panel.sortPropertiesAlphabetically();
    QCOMPARE(names(fixture.rule(0)->properties()), QStringLiteral("a b c"));
}

// A row dragged by a vertical translation: the drop marker's position among
// the listed rows, then the order after the drop.
void tst_PropertyOrder::drags_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<double>("translation");
    QTest::addColumn<qsizetype>("marker");
    QTest::addColumn<QString>("order"); // of the shown ruleset

    const QString abc = QStringLiteral(".r{a:1;b:2;c:3}");
    QTest::newRow("a short drag moves nothing") << abc << QList<int>{} << "b" << 20.0 << qsizetype(1) << "a b c";
    QTest::newRow("half a row up") << abc << QList<int>{} << "b" << -20.5 << qsizetype(0) << "b a c";
    // Gap 1 lies directly below a's own row, so the marker moves but dropping there leaves a where
    // it was. It takes one and a half rows to reach gap 2, which is before c.
    QTest::newRow("one row down shows the marker under the next row")
        << abc << QList<int>{} << "a" << 41.0 << qsizetype(1) << "a b c";
    QTest::newRow("one and a half rows down") << abc << QList<int>{} << "a" << 61.5 << qsizetype(2) << "b a c";
    QTest::newRow("far below: after the last row") << abc << QList<int>{} << "a" << 900.0 << qsizetype(3) << "b c a";
    QTest::newRow("far above: to the top") << abc << QList<int>{} << "c" << -900.0 << qsizetype(0) << "c a b";

    // Listed: a and c (b is only in the shown ruleset).
    const QString multi = QStringLiteral(".r{a:1;b:2;c:3;d:4} .s{a:1;c:3}");
    // Marker positions count listed rows only, while the order covers the whole ruleset. c is
    // listed row 1, so one row up is gap 0, before a, and c also passes the unlisted b.
    QTest::newRow("multi: one row up lands above that row")
        << multi << QList<int>{0, 1} << "c" << -41.0 << qsizetype(0) << "c a b d";
    // 82 is two rows, so a reaches gap 2, the number of listed rows. That stands for the end of
    // the whole ruleset, so a also lands behind d, which is not listed.
    QTest::newRow("multi: one row down lands after the last row")
        << multi << QList<int>{0, 1} << "a" << 82.0 << qsizetype(2) << "b c d a";
    // Gap 1 is before c, yet a does not jump over the unlisted b to get there: a drop on either
    // side of the dragged row's own place counts as no move.
    QTest::newRow("multi: onto the next listed row moves nothing")
        << multi << QList<int>{0, 1} << "a" << 41.0 << qsizetype(1) << "a b c d";
}

void tst_PropertyOrder::drags()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, dragged);
    QFETCH(double, translation);

    PanelFixture fixture(css, selected, 0);
    const DeclarationId id = fixture.id(dragged);
    // Each update carries the total translation since the drag began, not a step. Were the two
    // added up, a drag of 41 would count as 20.5 + 41 = 61.5 and put the marker at 2 instead of 1.
    fixture.panel->updateDrag(id, translation / 2);
    fixture.panel->updateDrag(id, translation);
    // Another row's drag events while one drag runs change nothing.
    fixture.panel->updateDrag(fixture.id(u"a") == id ? fixture.id(u"c") : fixture.id(u"a"), 1000);
    QCOMPARE(fixture.panel->draggingPropertyId(), id);
    QTEST(*fixture.panel->dropTargetIndex(), "marker");

    // Ends the drag by performing the move, and clears both the dragged id and the marker. The
    // marker therefore has to be checked before this call.
    fixture.panel->endDrag(id);
    QTEST(names(fixture.rule(0)->properties()), "order");
    QVERIFY(!fixture.panel->draggingPropertyId());
    QVERIFY(!fixture.panel->dropTargetIndex());
}

void tst_PropertyOrder::deleteAndUndo()
{
    PanelFixture fixture(QStringLiteral(".r{/* lead */ a:1;b:2;c:3} .s{b:2}"), {0, 1}, 0);
    // Copied before the delete, so that the last check can compare the restored declaration itself
    // and not just its name.
    const CSSProperty first = fixture.rule(0)->properties().at(0);
    fixture.panel->deleteProperty(fixture.id(u"a"));
    QVERIFY(letOneTurnPass());
    fixture.panel->deleteProperty(fixture.id(u"b"));
    // Both rulesets are selected and both declare b, but the delete touches only the declaration
    // whose id was passed, so .s keeps its own.
    QCOMPARE(fixture.rules(), QStringLiteral(".r{c:3} .s{b:2}"));
    QCOMPARE(fixture.undo.undoActionName(), QStringLiteral("Delete Property"));

    fixture.undo.undo();
    QCOMPARE(fixture.rules(), QStringLiteral(".r{b:2;c:3} .s{b:2}"));
    // Unlike a move, an undone delete offers no redo.
    QVERIFY(!fixture.undo.canRedo());
    // Its index is beyond the end by now: it goes last.
    fixture.rule(0)->setProperties({});
    fixture.undo.undo();
    QCOMPARE(fixture.rule(0)->properties(), QList<CSSProperty>{first});
}

void tst_PropertyOrder::sortOrder_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("sorted");

    QTest::newRow("case ignored") << ".r{width:1;Color:red;background:none}"
                                  << "background Color width";
    // The three names compare as equal, so a stable sort keeps Color between the two lower-case
    // ones. A case-sensitive sort would put Color first.
    QTest::newRow("equal names keep their order") << ".r{color:red;margin:0;Color:blue;color:green}"
                                                  << "color Color color margin";
    // Names are compared with their leading dashes, and a dash sorts before letters, which places
    // custom properties ahead of z.
    QTest::newRow("custom properties") << ".r{z:1;--b:2;--a:3}"
                                       << "--a --b z";
}

void tst_PropertyOrder::sortOrder()
{
    QFETCH(QString, css);
    PanelFixture fixture(css, {}, 0);
    fixture.panel->sortPropertiesAlphabetically();
    QTEST(names(fixture.rule(0)->properties()), "sorted");
}

void tst_PropertyOrder::sortAndUndo()
{
    PanelFixture fixture(QStringLiteral(".r{width:1;Color:red;background:none}"), {}, 0);
    fixture.panel->sortPropertiesAlphabetically();
    QCOMPARE(fixture.rules(), QStringLiteral(".r{background:none;Color:red;width:1}"));
    QCOMPARE(fixture.undo.undoActionName(), QStringLiteral("Sort Properties"));
    fixture.undo.undo();
    QCOMPARE(fixture.rules(), QStringLiteral(".r{width:1;Color:red;background:none}"));
    QVERIFY(!fixture.undo.canRedo());

    // Already in order: nothing to undo, the file not marked.
    PanelFixture sorted(QStringLiteral(".r{a:1;b:2}"), {}, 0);
    // Created after the fixture, so signals sent while the fixture was being built are not
    // counted. The turn passed below gives a delayed signal the chance to arrive before the count
    // is read.
    QSignalSpy fileChanged(sorted.file.get(), &velorin::model::CSSFile::changed);
    sorted.panel->sortPropertiesAlphabetically();
    QVERIFY(letOneTurnPass());
    QVERIFY(!sorted.undo.canUndo());
    QCOMPARE(fileChanged.count(), 0);
}

void tst_PropertyOrder::sortUndoKeepsLaterContents()
{
    PanelFixture fixture(QStringLiteral(".r{width:1;color:red;background:none}"), {}, 0);
    fixture.panel->sortPropertiesAlphabetically();
    QVERIFY(letOneTurnPass());
    // Changed where the undo history does not reach (the code tab), and a
    // declaration added there.
    fixture.rule(0)->modifyProperties([](QList<CSSProperty> &properties) {
        // After the sort the order is background, color, width, so index 1 is color.
        properties[1].value = QStringLiteral("blue");
        properties.append(CSSProperty(QStringLiteral("margin"), QStringLiteral("0")));
    });
    fixture.undo.undo();
    // The undo rearranges the declarations now in the ruleset: width, color and background return
    // to their old order, color keeps its new value blue, and margin, which the old order does not
    // know, stays last.
    QCOMPARE(fixture.rules(), QStringLiteral(".r{width:1;color:blue;background:none;margin:0}"));
}

// Provides a main() with a QCoreApplication, so events can be delivered without a GUI platform.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_PropertyOrder)
#include "tst_propertyorder.moc"
