/*
 * Tests how clicks and drags on cards change the selection, the focus and the order of rulesets in
 * the file, by calling the controller's clickCard, dragCard and endCardDrag directly instead of
 * sending mouse events. The table rows are written as short strings that the test bodies split and
 * replay on a fixture of their own, so no selection or order carries over between rows. A drag is
 * a run of dragCard calls that leave the dragged card and its slot in the canvas state, then one
 * endCardDrag that acts on them; both get the same shown order, read before the drag starts. The
 * slot arithmetic is also tested alone through dropSlot.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "look/DropSlot.h"
#include "model/AppPreferences.h"

#include <QTest>

using namespace velorin::canvas;
using velorin::model::CSSRulesetList;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;
using Clock = std::chrono::steady_clock;

namespace {

// The distance between two cards' tops that the drags here are measured in;
// the column's own follows its fonts (tst_CardDrop drags at that one).
constexpr double rowPitch = 54.0;

// The rulesets of the fixture with these selectors, in this order.
CSSRulesetList cards(const CanvasFixture &fixture, const QStringList &selectors)
{
    // The order given here is the order a shift range walks, so a row can show the cards in
    // another order than the file's, or leave one out to hide it.
    CSSRulesetList list;
    for (const QString &selector : selectors)
        list.append(fixture.named(selector));
    return list;
}

QStringList letters(const QString &spaced)
{
    // Skipping empty parts turns an empty column into an empty list, not a list holding one empty
    // name.
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// What clicks and drags on the cards do to the selection and the file.
class tst_CardGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void clicks_data();
    void clicks();

    void dropSlot_data();
    void dropSlot();
    void drags_data();
    void drags();
    void dragStateFollowsThePointer();
    void dragUndoesAsOneStep();

private:
    // As a member it is built before initTestCase() and lasts until the last test has run.
    velorin::test::TemporarySettings m_settings;
};

void tst_CardGestures::initTestCase()
{
    // Qt Test runs no test function when initTestCase() fails, so nothing goes on without valid
    // temporary settings.
    QVERIFY(m_settings.isValid());
}

void tst_CardGestures::init()
{
    // Qt Test calls init() before each test function and each data row, so every one starts with
    // auto-save off, whatever ran before it.
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

void tst_CardGestures::clicks_data()
{
    QTest::addColumn<QString>("focused");   // empty: none
    QTest::addColumn<QString>("selected");  // set after the focus
    QTest::addColumn<QString>("shown");     // the cards shown, in order
    // The prefixes must come in this order: clicks() strips "shift+" first and "ctrl+" second, and
    // "ctrl+shift+C" would leave "shift+C" as the card's name.
    QTest::addColumn<QString>("clicks");    // "[shift+][ctrl+]card@ms ..."
    QTest::addColumn<QString>("selection"); // afterwards, sorted
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("editing"); // the card whose selector is edited
    // Whether the filter field keeps the focus: only plain clicks take it.
    QTest::addColumn<bool>("filterFocused");

    const QString all = u"A B C D E"_qs;
    QTest::newRow("plain") << u"A"_qs << u"A C"_qs << all << u"D@0"_qs << u"D"_qs << u"D"_qs << QString() << false;
    QTest::newRow("shift range from the focus")
        << u"B"_qs << u"B"_qs << all << u"shift+D@0"_qs << u"B C D"_qs << u"B"_qs << QString() << true;
    // The first click selects B C D and leaves the focus on B, so the second range runs from B up
    // to A and lets C and D go.
    QTest::newRow("second shift range replaces the first")
        << u"B"_qs << u"B"_qs << all << u"shift+D@0 shift+A@1000"_qs << u"A B"_qs << u"B"_qs << QString() << true;
    // From B to C as shown lie B, A and C; in file order the range would be B and C alone.
    QTest::newRow("shift range in shown order")
        << u"B"_qs << u"B"_qs << u"D B A C E"_qs << u"shift+C@0"_qs << u"A B C"_qs << u"B"_qs << QString() << true;
    QTest::newRow("shift on the focused card")
        << u"B"_qs << u"B D"_qs << all << u"shift+B@0"_qs << u"B"_qs << u"B"_qs << QString() << true;
    QTest::newRow("shift without a focus is plain")
        << QString() << QString() << all << u"shift+C@0"_qs << u"C"_qs << u"C"_qs << QString() << false;
    // B is missing from the shown cards, so the range has no start to count from.
    QTest::newRow("shift with the focus hidden is plain")
        << u"B"_qs << u"B"_qs << u"A C D E"_qs << u"shift+D@0"_qs << u"D"_qs << u"D"_qs << QString() << false;
    QTest::newRow("shift and ctrl without an anchor toggle")
        << QString() << u"A"_qs << all << u"shift+ctrl+C@0"_qs << u"A C"_qs << u"C"_qs << QString() << true;
    QTest::newRow("ctrl adds and focuses")
        << u"A"_qs << u"A"_qs << all << u"ctrl+C@0"_qs << u"A C"_qs << u"C"_qs << QString() << true;
    QTest::newRow("ctrl removes an unfocused card")
        << u"A"_qs << u"A C"_qs << all << u"ctrl+C@0"_qs << u"A"_qs << u"A"_qs << QString() << true;
    // The focus moves to A, the first selected card as shown, although the row lists E before it.
    QTest::newRow("ctrl removes the focused card")
        << u"C"_qs << u"C E A"_qs << all << u"ctrl+C@0"_qs << u"A E"_qs << u"A"_qs << QString() << true;
    // E is selected but not shown. Once C is taken out no shown card is selected, and E is dropped
    // too instead of staying selected out of sight.
    QTest::newRow("ctrl removes the last shown selected card")
        << u"C"_qs << u"C E"_qs << u"A B C D"_qs << u"ctrl+C@0"_qs << QString() << QString() << QString() << true;
    QTest::newRow("second click renames")
        << QString() << QString() << all << u"B@0 B@200"_qs << u"B"_qs << u"B"_qs << u"B"_qs << false;
    // The limit itself is too late: 349 ms after the first click still renames, 350 ms in the next
    // row does not.
    QTest::newRow("second click just in time")
        << QString() << QString() << all << u"B@0 B@349"_qs << u"B"_qs << u"B"_qs << u"B"_qs << false;
    QTest::newRow("second click too late")
        << QString() << QString() << all << u"B@0 B@350"_qs << u"B"_qs << u"B"_qs << QString() << false;
    QTest::newRow("second click on another card")
        << QString() << QString() << all << u"B@0 C@100"_qs << u"C"_qs << u"C"_qs << QString() << false;
    // The ctrl click takes A out of the selection but neither counts as a click nor resets the
    // wait: the last click comes 200 ms after the first plain one and renames.
    QTest::newRow("modified clicks do not count")
        << QString() << QString() << all << u"A@0 ctrl+A@100 A@200"_qs << u"A"_qs << u"A"_qs << u"A"_qs << false;
    QTest::newRow("a modified click is no first click")
        << QString() << QString() << all << u"ctrl+A@0 A@100"_qs << u"A"_qs << u"A"_qs << QString() << false;
}

void tst_CardGestures::clicks()
{
    QFETCH(QString, focused);
    QFETCH(QString, selected);
    QFETCH(QString, shown);
    QFETCH(QString, clicks);

    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    fixture.focus(focused.isEmpty() ? QStringView() : QStringView(focused));
    fixture.select(letters(selected));
    // Starts out true, so a false at the end can only come from a click.
    fixture.controller->modifyState([](CanvasState &state) { state.searchFocused = true; });
    const CSSRulesetList list = cards(fixture, letters(shown));

    // Click times are offsets from this one moment and are handed to the controller, so the rows
    // at 349 and 350 ms do not depend on how fast the test runs.
    const Clock::time_point start = Clock::now();
    for (const QString &click : letters(clicks)) {
        // For "shift+D@1000" the @ is at 7: the card part is "shift+D", then "D" without its
        // six-character prefix, and the time is 1000.
        const qsizetype at = click.indexOf(u'@');
        QString card = click.first(at);
        Qt::KeyboardModifiers modifiers;
        if (card.startsWith(u"shift+")) {
            modifiers |= Qt::ShiftModifier;
            card.remove(0, 6);
        }
        if (card.startsWith(u"ctrl+")) {
            modifiers |= Qt::ControlModifier;
            card.remove(0, 5);
        }
        const auto time = start + std::chrono::milliseconds(click.sliced(at + 1).toInt());
        fixture.controller->clickCard(fixture.idOf(card), list, modifiers, time);
    }

    QTEST(fixture.selection().join(u' '), "selection");
    QTEST(fixture.focused(), "focus");
    const std::optional<RulesetId> editing = fixture.controller->state().editingRulesetId;
    QString editingCard;
    // With nothing being edited the name stays empty, which is what the rows with QString()
    // expect.
    if (editing)
        editingCard = fixture.controller->ruleset(*editing)->selector();
    QTEST(editingCard, "editing");
    QTEST(fixture.controller->state().searchFocused, "filterFocused");
}

void tst_CardGestures::dropSlot_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("slot");

    // Five cards.
    QTest::newRow("one pitch down") << 2 << 54.0 << 3;
    QTest::newRow("a half and more rounds up") << 2 << 81.0 << 4;
    QTest::newRow("just under a half") << 2 << 80.0 << 3;
    QTest::newRow("one pitch up") << 2 << -54.0 << 1;
    QTest::newRow("half up rounds away from zero") << 2 << -27.0 << 2;
    QTest::newRow("above the first") << 0 << -200.0 << 0;
    QTest::newRow("half above the first") << 0 << -27.0 << 0;
    QTest::newRow("past the end is the end") << 2 << 200.0 << 5;
    // 3 - 140/54 = 0.41, which gives 0 without any clamping.
    QTest::newRow("block dragged up") << 3 << -140.0 << 0;
    // NaN has no defined conversion to an integer, so the card's own position is expected back.
    QTest::newRow("not a number") << 2 << std::nan("") << 2;
}

void tst_CardGestures::dropSlot()
{
    QFETCH(int, position);
    QFETCH(double, dy);
    // QTEST needs the exact type of the column, hence the cast to int.
    QTEST(int(velorin::look::dropSlot(position, dy, rowPitch, 5)), "slot");
}

void tst_CardGestures::drags_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("card");
    QTest::addColumn<double>("dy");
    QTest::addColumn<QString>("order");

    const QByteArray five = "A{} B{} C{} D{} E{}";
    // C has index 2, so 54 gives slot 3, the gap right under C: slots 2 and 3 both leave it where
    // it is.
    QTest::newRow("into its own gap") << five << QString() << QString() << u"C"_qs << 54.0 << u"A B C D E"_qs;
    // Slot 4 is the gap above E, so C lands between D and E.
    QTest::newRow("down one") << five << QString() << QString() << u"C"_qs << 81.0 << u"A B D C E"_qs;
    QTest::newRow("just short of down one") << five << QString() << QString() << u"C"_qs << 80.0 << u"A B C D E"_qs;
    QTest::newRow("up one") << five << QString() << QString() << u"C"_qs << -54.0 << u"A C B D E"_qs;
    QTest::newRow("up half") << five << QString() << QString() << u"C"_qs << -27.0 << u"A B C D E"_qs;
    QTest::newRow("first card up") << five << QString() << QString() << u"A"_qs << -300.0 << u"A B C D E"_qs;
    QTest::newRow("to the end") << five << QString() << QString() << u"C"_qs << 200.0 << u"A B D E C"_qs;
    QTest::newRow("block up") << five << u"B D"_qs << QString() << u"D"_qs << -140.0 << u"B D A C E"_qs;
    QTest::newRow("block before a card") << five << u"B D"_qs << QString() << u"D"_qs << 54.0 << u"A C B D E"_qs;
    // Slot 4 is above E, which is dragged too. No unselected card follows, so the block goes to
    // the end, where it already was.
    QTest::newRow("block skips selected cards") << five << u"D E"_qs << QString() << u"D"_qs << 54.0 << u"A B C D E"_qs;
    QTest::newRow("unselected card moves alone")
        << five << u"B D"_qs << QString() << u"C"_qs << 81.0 << u"A B D C E"_qs;
    QTest::newRow("one selected card moves alone")
        << five << u"B"_qs << QString() << u"B"_qs << 81.0 << u"A C B D E"_qs;
    QTest::newRow("filter typed") << five << QString() << u"A"_qs << u"A"_qs << 200.0 << u"A B C D E"_qs;
    // Spaces count as filter text: they block the drag just as a word does.
    QTest::newRow("filter of spaces") << five << QString() << u"  "_qs << u"C"_qs << 200.0 << u"A B C D E"_qs;
    // Only A and B are cards, yet the slot after the last card means the end of the file, so A
    // lands behind the raw block too.
    QTest::newRow("end of the file, past raw blocks") << QByteArray("A{} B{} @font-face{font-family:x}") << QString()
                                                      << QString() << u"A"_qs << 200.0 << u"B [raw] A"_qs;
}

void tst_CardGestures::drags()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, selected);
    QFETCH(QString, filter);
    QFETCH(QString, card);
    QFETCH(double, dy);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    // The check also guards first(), which must not be called on an empty list.
    if (!selected.isEmpty()) {
        fixture.focus(letters(selected).first());
        fixture.select(letters(selected));
    }
    // Set before shownRulesets() is read, so the drag gets the order as filtered.
    canvas.modifyState([&filter](CanvasState &state) { state.searchText = filter; });
    const DisplayOrder shown = canvas.shownRulesets();

    // The pointer moves in steps, as it does.
    for (double step = 0; std::abs(step) < std::abs(dy); step += dy / 4)
        canvas.dragCard(fixture.idOf(card), shown, step, rowPitch);
    // The loop stops short of dy: for 200 it sends 0, 50, 100 and 150. This last call sends dy
    // itself, free of summed rounding, and it decides the drop, since endCardDrag is given no
    // distance.
    canvas.dragCard(fixture.idOf(card), shown, dy, rowPitch);
    canvas.endCardDrag(fixture.idOf(card), shown);

    QTEST(fixture.describe(), "order");
    QVERIFY(!canvas.state().draggingRulesetId);
    QVERIFY(!canvas.state().dropTargetIndex);
    // The selection is left as it was.
    QCOMPARE(fixture.selection(), [&] {
        // The fixture's selection comes sorted, so the row's is sorted to match. Dragging an
        // unselected card must not select it either.
        QStringList sorted = letters(selected);
        sorted.sort();
        return sorted;
    }());
}

void tst_CardGestures::dragStateFollowsThePointer()
{
    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    const DisplayOrder shown = canvas.shownRulesets();

    // 10/54 is under half a pitch, so the slot is C's own, 2; below, 120/54 = 2.22 gives slot 4.
    canvas.dragCard(fixture.idOf(u"C"), shown, 10, rowPitch);
    QCOMPARE(canvas.state().draggingRulesetId, fixture.idOf(u"C"));
    QCOMPARE(canvas.state().dropTargetIndex, qsizetype(2));
    canvas.dragCard(fixture.idOf(u"C"), shown, 120, rowPitch);
    QCOMPARE(canvas.state().dropTargetIndex, qsizetype(4));
    // Another card's movements leave the drag alone.
    canvas.dragCard(fixture.idOf(u"A"), shown, 0, rowPitch);
    QCOMPARE(canvas.state().draggingRulesetId, fixture.idOf(u"C"));
    QCOMPARE(canvas.state().dropTargetIndex, qsizetype(4));
    // Another card's release only ends it.
    canvas.endCardDrag(fixture.idOf(u"A"), shown);
    // C was headed for slot 4, so an unchanged order shows that the release under A's id dropped
    // nothing.
    QVERIFY(!canvas.state().draggingRulesetId);
    QVERIFY(!canvas.state().dropTargetIndex);
    QCOMPARE(fixture.describe(), u"A B C D E"_qs);
    // The undo stack is read after a turn has passed, so a step registered late would be caught as
    // well.
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.undoManager.canUndo());
}

void tst_CardGestures::dragUndoesAsOneStep()
{
    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    CanvasController &canvas = *fixture.controller;
    fixture.focus(u"B");
    fixture.select({u"B"_qs, u"D"_qs});
    const DisplayOrder shown = canvas.shownRulesets();
    // D has index 3 and 200/54 = 3.7, past the end, so the slot is 5 and B and D land after E in
    // their old order.
    canvas.dragCard(fixture.idOf(u"D"), shown, 200, rowPitch);
    canvas.endCardDrag(fixture.idOf(u"D"), shown);
    QCOMPARE(fixture.describe(), u"A C E B D"_qs);
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Move Rulesets"_qs);
    // A single undo has to bring both cards back; a step for each card would fail the next check.
    fixture.undoManager.undo();
    QCOMPARE(fixture.describe(), u"A B C D E"_qs);
    fixture.undoManager.redo();
    QCOMPARE(fixture.describe(), u"A C E B D"_qs);
}

QTEST_MAIN(tst_CardGestures)

#include "tst_cardgestures.moc"
