/*
 * Loads CSS into a CanvasFixture, shows it in the Rulesets tab and plays mouse, key, menu and
 * hover events into it, then checks the controller's state, the file's selectors, the geometry or
 * the painted pixels. Nearly all tests build the fixture first, then the screen on top of it, and
 * check both before they go on. State often changes within the event while rows, fields and
 * painting follow in a later turn of the event loop, which is why some checks compare at once and
 * others wait with QTRY. The preferences are shared by all tests and are set anew before each one.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/CardPainter.h"
#include "canvas/EmptyFileView.h"
#include "canvas/ImageCache.h"
#include "canvas/NodeCanvasView.h"

#include "model/AppPreferences.h"

#include "look/ShownText.h"
#include "look/TextFields.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velorin::canvas;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;

namespace {

// The Rulesets tab with the gestures these tests make.
struct CardsOnScreen : velorin::test::CardsOnScreen
{
    using velorin::test::CardsOnScreen::CardsOnScreen;

    // In viewport coordinates, asked afresh on each call, so it stays right after rows have moved.
    // It uses the body and not the whole row because an indented card's body starts further right.
    QPoint centerOf(const RulesetId &id) const { return column()->cardBodyRect(id).center(); }

    void click(const RulesetId &id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, centerOf(id));
    }
    // The event is handled before sendEvent returns, so the menu can be looked up at once by its
    // object name. The result is null if the column has no such menu, which callers check first.
    QMenu *openMenu(const RulesetId &id)
    {
        const QPoint position = centerOf(id);
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport()->mapToGlobal(position));
        QApplication::sendEvent(viewport(), &event);
        return column()->findChild<QMenu *>(u"cardMenu"_qs);
    }
    // The grabbed image is in device pixels while the position is in logical ones. At a ratio of
    // 2, the point (10, 20) is read from pixel (20, 40).
    QColor pixel(const QPoint &at)
    {
        return viewport()->grab().toImage().pixelColor(at * viewport()->devicePixelRatioF());
    }
};

// Separators become "-", so a single list comparison covers the order, the wording and the
// grouping of a menu.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions())
        out.append(action->isSeparator() ? u"-"_qs : action->text());
    return out;
}

// A selector list longer than a line edit holds unless told otherwise
// (32,767 characters): ".item-0, .item-1, ..." of about 40,000.
QString longSelectorList()
{
    QStringList parts;
    // The joined text is measured on every pass, separators included, so the loop ends with the
    // first list of 40,000 characters or more.
    for (int i = 0; parts.join(u", ").size() < 40000; ++i)
        parts.append(u".item-%1"_qs.arg(i));
    return parts.join(u", "_qs);
}

// The selectors run from .r0 to .r(count - 1), so a test can pick a card by number: .r5 is the
// sixth one.
QByteArray manyRulesets(int count)
{
    QByteArray css;
    for (int i = 0; i < count; ++i)
        css += ".r" + QByteArray::number(i) + " { color: red; }\n";
    return css;
}

} // namespace

// The card column and the empty-file screen, driven as a user does.
class tst_CardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each test, and before each row of a test with data; cleanup() runs after each of
    // them in the same way.
    void init();
    void cleanup();

    void cardsInDisplayOrder();
    void rowsFollowEveryEdit_data();
    void rowsFollowEveryEdit();
    void onlyTheRenamedCardHasAWidget();
    void selectedLook();
    void stylingPreferenceChangesEveryCard();
    void cardsResolveTheFilesVariables_data();
    void cardsResolveTheFilesVariables();

    void clicksSelect();
    void quickSecondClickRenames();
    void inlineRename_data();
    void inlineRename();
    void editMovedToAnotherCardCommitsNothingThere();
    void refusedTextKeepsTheFieldOpen();
    void aLongSelectorIsShownCutAndRenamedWhole();

    void contextMenu_data();
    void contextMenu();
    void hoverButtons();
    void hoverButtonsHideNothing_data();
    void hoverButtonsHideNothing();

    void dragMovesTheCard();
    void shortMovementIsAClick();
    void noDragWhileFiltering();

    void clickBelowTheCardsStartsANewRuleset();
    void noMatch();
    void scrollRequestBringsTheCardToTheTop();

    void emptyFile_data();
    void emptyFile();
    void emptyFileButtons();

private:
    // A member of the test object, so it exists before initTestCase() and lasts until the last
    // test has run.
    velorin::test::TemporarySettings m_settings;
};

void tst_CardView::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CardView::init()
{
    // A failed check leaves its test at once. If that happened in
    // stylingPreferenceChangesEveryCard() while styling is off, the later tests would measure
    // smaller cards without this reset.
    velorin::model::AppPreferences::shared().setAutoSave(false);
    velorin::model::AppPreferences::shared().setShowNodeStyling(true);
}

void tst_CardView::cleanup()
{
    // The fixture and the screen are locals of the test and are gone by now. A turn of the event
    // loop lets work they left queued run here and not in the middle of the next test.
    QVERIFY(letOneTurnPass());
}

void tst_CardView::cardsInDisplayOrder()
{
    // The second A comes third in the file but is shown second, right after the plain A it varies.
    // The number after the slash is the extra indent: 0 for a base card, 1 for its follower.
    CanvasFixture fixture("A{} B{} @media (min-width: 600px) { A{} } C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const CardListModel *model = screen.view.cardModel();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown.append(model->data(model->index(row)).toString() + u'/'
                     + model->data(model->index(row), CardListModel::ExtraIndentRole).toString());
    QCOMPARE(shown, QStringList({u"A/0"_qs, u"A/1"_qs, u"B/0"_qs, u"C/0"_qs}));

    // The follower is indented by one step, inside its row.
    const auto &rulesets = model->rulesets();
    // Taken by row, because both cards have the selector A and a lookup by name could not tell
    // them apart.
    const QRect base = screen.column()->cardBodyRect(rulesets[0]->id());
    const QRect follower = screen.column()->cardBodyRect(rulesets[1]->id());
    QCOMPARE(follower.left() - base.left(), 20);
    // The row keeps its full width and only the body inside it moves to the right.
    QCOMPARE(screen.column()->cardRect(rulesets[1]->id()).left(), screen.column()->cardRect(rulesets[0]->id()).left());
    QVERIFY(follower.top() > base.bottom());
    QVERIFY(!screen.view.showsEmptyFile());
}

namespace {

// The kinds of edit the rows have to follow. Declaration is the one that leaves the rows alone as
// long as nothing is searched.
enum class Edit { Declaration, Selector, Media, NestedParent, RawBlock, ListOrder };

// Reads the model anew on each call, so QTRY_COMPARE can repeat it until the rows have caught up
// with an edit.
QStringList shownRows(const CardListModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.data(model.index(row)).toString() + u'/'
                     + model.data(model.index(row), CardListModel::ExtraIndentRole).toString());
    return shown;
}

} // namespace

// The rows are kept across edits that leave the order as it is, and follow
// every one that changes it, with a search (which also looks at
// declarations) and without.
void tst_CardView::rowsFollowEveryEdit_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("a declaration") << Edit::Declaration << QString()
                                   << QStringList{u"A/0"_qs, u"A/1"_qs, u"B/0"_qs, u"C/0"_qs};
    // No card matches "blue" before the edit, as C starts out red. The row C/0 appears only
    // because its declaration changes.
    QTest::newRow("a declaration, searching") << Edit::Declaration << u"blue"_qs << QStringList{u"C/0"_qs};
    // The renamed C stays last without an indent. Two plain rulesets with the same selector are
    // not grouped; only the one in the media query follows its base.
    QTest::newRow("a selector") << Edit::Selector << QString()
                                << QStringList{u"A/0"_qs, u"A/1"_qs, u"B/0"_qs, u"A/0"_qs};
    // Without its condition the second A is an ordinary card again and returns to its place in the
    // file, between B and C.
    QTest::newRow("a media condition") << Edit::Media << QString()
                                       << QStringList{u"A/0"_qs, u"B/0"_qs, u"A/0"_qs, u"C/0"_qs};
    QTest::newRow("a nesting parent") << Edit::NestedParent << QString()
                                      << QStringList{u"A/0"_qs, u"A/1"_qs, u"B/0"_qs, u"C/1"_qs};
    // A ruleset that carries a raw block has no card, so B drops out.
    QTest::newRow("a raw block") << Edit::RawBlock << QString() << QStringList{u"A/0"_qs, u"A/1"_qs, u"C/0"_qs};
    // Reversed, the file reads C, A in the media query, B, plain A. The plain A is still shown
    // before its media variant, so the variant moves from second place to last.
    QTest::newRow("the list's order") << Edit::ListOrder << QString()
                                      << QStringList{u"C/0"_qs, u"B/0"_qs, u"A/0"_qs, u"A/1"_qs};
}

void tst_CardView::rowsFollowEveryEdit()
{
    QFETCH(Edit, edit);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);

    CanvasFixture fixture("A{} B{} @media (min-width: 600px) { A{} } C{ color: red }");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // The search is set and given its turn before the spy exists, so the spy records only what the
    // edit itself causes.
    fixture.controller->modifyState([&](CanvasState &state) { state.searchText = search; });
    QVERIFY(letOneTurnPass());
    const CardListModel &model = *screen.view.cardModel();
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);

    const velorin::model::CSSFilePtr &file = fixture.file();
    // Looked up before the switch, since the selector edit takes the name C away.
    const velorin::model::CSSRulesetPtr c = fixture.named(u"C");
    switch (edit) {
    case Edit::Declaration:
        c->setProperties({velorin::model::CSSProperty(u"color"_qs, u"blue"_qs)});
        break;
    case Edit::Selector:
        c->setSelector(u"A"_qs);
        break;
    case Edit::Media:
        // Index 2 counts in file order, where the A in the media query is third. In display order
        // it would be row 1.
        file->rulesets()[2]->setMediaQuery(std::nullopt);
        break;
    case Edit::NestedParent:
        c->setNestedParent(u"B"_qs);
        break;
    case Edit::RawBlock:
        fixture.named(u"B")->setRawBlock(u"@font-face { font-family: x; }"_qs);
        break;
    case Edit::ListOrder: {
        velorin::model::CSSRulesetList reversed(file->rulesets().crbegin(), file->rulesets().crend());
        file->setRulesets(reversed);
        break;
    }
    }
    // The setters above work on the ruleset or the list directly. The file is marked changed once
    // afterwards, and the rows may follow in a later turn, so the comparison waits.
    file->markChanged();
    QTRY_COMPARE(shownRows(model), shown);
    // Rows kept as they were still show the edit.
    if (edit == Edit::Declaration && search.isEmpty())
        QTRY_VERIFY(!changedRows.isEmpty());
}

void tst_CardView::onlyTheRenamedCardHasAWidget()
{
    CanvasFixture fixture(manyRulesets(2000));
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    QCOMPARE(screen.view.cardModel()->rowCount(), 2000);
    // Cards are painted by the column and are no widgets of their own, so even 2000 of them leave
    // the viewport without children. A widget per card would make large files costly.
    QVERIFY(screen.viewport()->findChildren<QWidget *>().isEmpty());

    fixture.controller->beginRenameRuleset(fixture.idOf(u".r5"));
    // The request only sets the state; the field itself may appear later, so the test waits for it
    // before it counts widgets.
    QTRY_VERIFY(screen.column()->selectorEditor());
    QCOMPARE(screen.viewport()->findChildren<QWidget *>().size(), 1);
    QCOMPARE(screen.column()->selectorEditor()->text(), u".r5"_qs);
    QTRY_VERIFY(screen.column()->selectorEditor()->hasFocus());
}

void tst_CardView::selectedLook()
{
    CanvasFixture fixture("A{} B{} C{} D{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // The color is compared exactly, so a half-faded outline does not count as outlined. The
    // checks below wait until the fade is over.
    const QColor accent = screen.column()->palette().color(QPalette::Active, QPalette::Highlight);
    // The left edge of a card's outline, halfway down. A new focus fades
    // the outlines in and out for a moment.
    const auto outlined = [&](QStringView selector) {
        const QRect body = screen.column()->cardBodyRect(fixture.idOf(selector));
        return screen.pixel(QPoint(body.left() + 1, body.center().y())) == accent;
    };

    // C has the focus but is not among the selected cards. While several cards are selected, the
    // outline shows the selection and leaves the focused card plain.
    fixture.focus(u"C");
    fixture.select({u"A"_qs, u"B"_qs});
    QVERIFY(letOneTurnPass());
    QTRY_VERIFY(outlined(u"A"));
    QTRY_VERIFY(outlined(u"B"));
    QTRY_VERIFY(!outlined(u"C"));

    // With the selection empty, the outline falls back to the focused card, C.
    fixture.workspace.setSelectedRulesetIds({});
    QVERIFY(letOneTurnPass());
    QTRY_VERIFY(!outlined(u"A"));
    QTRY_VERIFY(outlined(u"C"));

    fixture.focus(QStringView());
    QVERIFY(letOneTurnPass());
    QTRY_VERIFY(!outlined(u"C"));
}

void tst_CardView::stylingPreferenceChangesEveryCard()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const int styled = screen.column()->cardRect(fixture.idOf(u"B")).height();
    velorin::model::AppPreferences::shared().setShowNodeStyling(false);
    // Styling accounts for 8 pixels of a card's height. The height is read with no turn of the
    // event loop in between, so the column has to give the new value as soon as the preference
    // changes.
    QCOMPARE(screen.column()->cardRect(fixture.idOf(u"B")).height(), styled - 8);
    velorin::model::AppPreferences::shared().setShowNodeStyling(true);
    QCOMPARE(screen.column()->cardRect(fixture.idOf(u"B")).height(), styled);
}

void tst_CardView::cardsResolveTheFilesVariables_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("small file") << QByteArray();
    // Long enough for its loader to read the variables ahead.
    QTest::newRow("large file") << "/* " + QByteArray(200 * 1024, 'x') + " */\n\n";
}

// A card shows its ruleset's var() with the file's value, and the edited
// one after an edit of the custom property.
void tst_CardView::cardsResolveTheFilesVariables()
{
    // Placed before the rules as a CSS comment, so the two rows differ in the size of the file and
    // not in what it declares.
    QFETCH(QByteArray, before);
    CanvasFixture fixture(before + ":root { --bg: #ff0000; }\n.b { background-color: var(--bg); }\n");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // The share of the card's body painted in color.
    const auto share = [&](const QColor &color) {
        // One sample is taken per logical pixel and divided by the logical area, so the share runs
        // from 0 to 1 at any device pixel ratio. The bounds are inclusive because QRect's right()
        // and bottom() are the last pixels inside.
        const QImage image = screen.viewport()->grab().toImage();
        const qreal ratio = screen.viewport()->devicePixelRatioF();
        const QRect body = screen.column()->cardBodyRect(fixture.idOf(u".b"));
        int count = 0;
        for (int y = body.top(); y <= body.bottom(); ++y) {
            for (int x = body.left(); x <= body.right(); ++x)
                count += image.pixelColor(QPoint(x, y) * ratio) == color ? 1 : 0;
        }
        return double(count) / double(body.width() * body.height());
    };
    const QColor red(0xFF, 0, 0);
    const QColor green(0, 0xFF, 0);
    // Half is enough, since the card's text and other parts cover some of the background. The
    // message gives the measured share if the check fails.
    QVERIFY2(share(red) > 0.5, qPrintable(QString::number(share(red))));
    QCOMPARE(share(green), 0.0);

    // The edit touches :root and not .b, so the card of .b has to be painted again although its
    // own ruleset stays as it was.
    fixture.named(u":root")->modifyProperties(
        [](QList<velorin::model::CSSProperty> &properties) { properties.first().value = u"#00ff00"_qs; });
    fixture.file()->markChanged();
    // Waits for the repaint. After that not one red pixel may remain, which rules out a card
    // painted partly from the old value.
    QTRY_VERIFY2(share(green) > 0.5, qPrintable(QString::number(share(green))));
    QCOMPARE(share(red), 0.0);
}

// The steps build on each other: each click starts from the selection the one before it left, so
// their order matters.
void tst_CardView::clicksSelect()
{
    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // Set by hand to stand for a filter field in use; the next click on a card has to clear it.
    fixture.controller->modifyState([](CanvasState &state) { state.searchFocused = true; });

    screen.click(fixture.idOf(u"B"));
    QCOMPARE(fixture.focused(), u"B"_qs);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs}));
    QVERIFY(!fixture.controller->state().searchFocused);

    // Shift selects the range from the focused card to the clicked one, here B to D. The focus
    // stays on B, so another Shift click would again start there.
    screen.click(fixture.idOf(u"D"), Qt::ShiftModifier);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs, u"C"_qs, u"D"_qs}));
    QCOMPARE(fixture.focused(), u"B"_qs);

    // Ctrl toggles a single card: C was selected and leaves the selection, E was not and joins it.
    // The card that joins also takes the focus.
    screen.click(fixture.idOf(u"C"), Qt::ControlModifier);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs, u"D"_qs}));
    screen.click(fixture.idOf(u"E"), Qt::ControlModifier);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs, u"D"_qs, u"E"_qs}));
    QCOMPARE(fixture.focused(), u"E"_qs);

    // A click between two cards only takes the focus from the filter.
    fixture.controller->modifyState([](CanvasState &state) { state.searchFocused = true; });
    const QRect d = screen.column()->cardBodyRect(fixture.idOf(u"D"));
    // Four pixels below D's body is still above E. The checks after it show that the gap neither
    // changes the selection nor starts a new ruleset, as the area below the last card does.
    QTest::mouseClick(screen.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(d.center().x(), d.bottom() + 4));
    QVERIFY(!fixture.controller->state().searchFocused);
    QCOMPARE(fixture.selection(), QStringList({u"B"_qs, u"D"_qs, u"E"_qs}));
    QVERIFY(!fixture.controller->state().editingRulesetId);
}

void tst_CardView::quickSecondClickRenames()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // The first click only selects. The second follows at once and so falls within the double
    // click interval, which is what opens the rename.
    screen.click(fixture.idOf(u"B"));
    QVERIFY(!fixture.controller->state().editingRulesetId);
    screen.click(fixture.idOf(u"B"));
    // The state changes within the click itself, so it is compared at once; the field may come
    // later and is waited for.
    QCOMPARE(fixture.controller->state().editingRulesetId, fixture.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor());
    QCOMPARE(screen.column()->selectorEditor()->text(), u"B"_qs);
    QCOMPARE(screen.column()->selectorEditor()->placeholderText(), u"selector"_qs);
}

void tst_CardView::inlineRename_data()
{
    QTest::addColumn<QString>("ending"); // how the edit ends
    QTest::addColumn<QString>("after");  // the selectors afterwards

    QTest::newRow("Return commits") << u"return"_qs << u"A B.typed C"_qs;
    QTest::newRow("Escape drops the text") << u"escape"_qs << u"A B C"_qs;
    QTest::newRow("a click on another card commits") << u"click"_qs << u"A B.typed C"_qs;
}

void tst_CardView::inlineRename()
{
    QFETCH(QString, ending);
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    fixture.focus(u"B");
    fixture.controller->beginRenameRuleset(fixture.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor()->hasFocus());
    QLineEdit *editor = screen.column()->selectorEditor();
    // The field opens with nothing selected and the cursor at the end, so the typed text is added:
    // "B" becomes "B.typed". Each key reaches the controller's state before anything is committed.
    QTest::keyClicks(editor, u".typed"_qs);
    QCOMPARE(fixture.controller->state().editingRulesetText, u"B.typed"_qs);

    if (ending == u"return")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (ending == u"escape")
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        screen.click(fixture.idOf(u"C"));

    // Asks the column again, because the field is removed when the edit ends and the pointer in
    // editor must not be used after that.
    QTRY_VERIFY(!screen.column()->selectorEditor());
    QVERIFY(!fixture.controller->state().editingRulesetId);
    QTEST(fixture.describe(), "after");
    // One click does two things here: it commits the text typed for B and moves the focus to C.
    if (ending == u"click")
        QCOMPARE(fixture.focused(), u"C"_qs);
}

// Moving the edit to another card must not write one card's text into the
// other, whichever field reports last.
void tst_CardView::editMovedToAnotherCardCommitsNothingThere()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // Opened directly: two clicks make a double click only within the
    // platform's interval, which a loaded machine can miss.
    fixture.focus(u"B");
    fixture.controller->beginRenameRuleset(fixture.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor()->hasFocus());
    // A QPointer, because this field is deleted during the test; it turns null then, which is
    // checked further down.
    QPointer<QLineEdit> first = screen.column()->selectorEditor();
    QTest::keyClicks(first, u"-typed"_qs);

    // "Rename" from C's menu while B's field is open.
    QMenu *menu = screen.openMenu(fixture.idOf(u"C"));
    QVERIFY(menu);
    // "Rename" is the first entry of the menu, as the lists in contextMenu_data() require.
    menu->actions().first()->trigger();
    menu->close();
    // B's field lingers until the event loop takes it away; whatever it
    // reports now changes nothing.
    QVERIFY(first);
    // Focus loss, further typing and Return come one after the other, since an edit can end by the
    // field losing its focus as well as by a key. The selectors must still read A B C after all
    // three.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(first, &out);
    QTest::keyClicks(first, u"-late"_qs);
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(fixture.describe(), u"A B C"_qs);
    // The state already belongs to C, with C's own selector as its text, before the field for C is
    // waited for.
    QCOMPARE(fixture.controller->state().editingRulesetId, fixture.idOf(u"C"));
    QCOMPARE(fixture.controller->state().editingRulesetText, u"C"_qs);

    // Comparing with the first field makes sure this is a new one and not B's field that has not
    // gone yet.
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor() != first);
    QLineEdit *second = screen.column()->selectorEditor();
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(second->text(), u"C"_qs);
    QCOMPARE(fixture.focused(), u"C"_qs);
    // The selectors are compared once more after the old field is gone, in case its removal makes
    // it report a last time.
    QTRY_VERIFY(!first);
    QCOMPARE(fixture.describe(), u"A B C"_qs);

    QTest::keyClicks(second, u".x"_qs);
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(fixture.describe(), u"A B C.x"_qs);
    QVERIFY(letOneTurnPass());
    QCOMPARE(fixture.undoManager.undoActionName(), u"Rename Ruleset"_qs);
}

void tst_CardView::refusedTextKeepsTheFieldOpen()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    fixture.controller->beginRenameRuleset(fixture.idOf(u"B"));
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor()->hasFocus());
    QLineEdit *editor = screen.column()->selectorEditor();
    editor->selectAll();
    // An opening brace would start a block and cannot be part of a selector, so the text is
    // refused. selectAll() comes first so that it replaces "B" and is not added to it.
    QTest::keyClicks(editor, u"x { y"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(letOneTurnPass());
    // The same pointer means that the field stayed open; a field closed and opened again would not
    // pass.
    QCOMPARE(screen.column()->selectorEditor(), editor);
    QCOMPARE(fixture.describe(), u"A B"_qs);
    // The reason shows under the field.
    QVERIFY(velorin::look::shownRefusal());

    // Left for another card, the field closes with the old name back and
    // the reason shown; the canvas's keys work again.
    screen.click(fixture.idOf(u"A"));
    QTRY_VERIFY(!screen.column()->selectorEditor());
    QCOMPARE(fixture.describe(), u"A B"_qs);
    QVERIFY(!fixture.controller->state().editingRulesetId);
    QVERIFY(velorin::look::shownRefusal());
    QTRY_VERIFY(screen.column()->hasFocus());
    QVERIFY(letOneTurnPass()); // the user's next key comes later
    // The click gave the focus to A, so Down has to land on B. This shows that the keys go to the
    // column again and no longer to a field.
    QTest::keyClick(screen.column(), Qt::Key_Down);
    QCOMPARE(fixture.workspace.selectedRuleset(), fixture.named(u"B"));
    // That key closes the reason.
    QVERIFY(!velorin::look::shownRefusal());
}

// A card whose selector list and media condition run to 40,000 characters
// each is drawn, read and tipped with a line's worth of them; its rename
// field holds the whole list, and a rename keeps every character it did not
// touch, in the model and in the saved file.
void tst_CardView::aLongSelectorIsShownCutAndRenamedWhole()
{
    const QString selector = longSelectorList();
    // The first condition has 16 characters and each of the 2000 repeats adds 21, which makes
    // 42,016.
    const QString condition = u"(min-width: 1px)"_qs + u" and (min-width: 2px)"_qs.repeated(2000);
    CanvasFixture fixture(("A{} @media " + condition + " { " + selector + "{color:red} }").toUtf8());
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const RulesetId id = fixture.idOf(selector);
    const qsizetype bound = velorin::look::shownTextLimit + 1; // the ellipsis

    QAccessibleInterface *column = QAccessible::queryAccessibleInterface(screen.column());
    QVERIFY(column);
    QString spoken;
    for (int i = 0; i < column->childCount(); ++i) {
        // The spoken name is cut, so the card is recognized by how its name begins and not by its
        // whole selector.
        if (const QString name = column->child(i)->text(QAccessible::Name); name.startsWith(u".item-0"))
            spoken = name;
    }
    QVERIFY(spoken.contains(u"@media min-width: 1px"));
    // Room for two cut texts, the selector list and the condition, and ten characters for what
    // joins them.
    QVERIFY(spoken.size() <= 2 * bound + 10);

    const QPoint at = screen.column()->cardBodyRect(id).center();
    // Sent by hand, so the test need not wait for the pause after which a resting pointer brings
    // up a tip.
    QHelpEvent help(QEvent::ToolTip, at, screen.viewport()->mapToGlobal(at));
    QApplication::sendEvent(screen.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().startsWith(u".item-0, .item-1"));
    QVERIFY(QToolTip::text().size() <= 2 * bound + 1);
    // The tip belongs to the whole application and would otherwise stay visible over the steps
    // that follow.
    QToolTip::hideText();

    fixture.focus(selector);
    fixture.controller->beginRenameRuleset(id);
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor()->hasFocus());
    QLineEdit *editor = screen.column()->selectorEditor();
    QCOMPARE(editor->text(), selector);
    // Moves to the end first, so the new part is added after the last item wherever the cursor
    // stood.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, u", .last"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!screen.column()->selectorEditor());
    const QString renamed = selector + u", .last"_qs;
    // Looked up by the complete text, so one lost or changed character makes this fail.
    QVERIFY(fixture.named(renamed));
    QCOMPARE(fixture.named(renamed)->mediaQuery(), std::optional<QString>(condition));

    // save() returns a message on failure and nothing on success; the message becomes the test's
    // output.
    const std::optional<QString> failed = fixture.file()->save();
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    QFile saved(fixture.path(u"site.css"_qs));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(saved.readAll());
    // The space before the brace is a matter of layout, so both spellings are accepted.
    QVERIFY(written.contains(renamed + u" {"_qs) || written.contains(renamed + u'{'));
    QVERIFY(written.contains(condition));
}

void tst_CardView::contextMenu_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("chosen");
    // The selectors left after the choice, except for two words: "sheet" stands for an open media
    // query sheet and "editing" for an open rename.
    QTest::addColumn<QString>("after");

    const QStringList plain = {u"Rename"_qs, u"Duplicate"_qs, u"-"_qs, u"Wrap in Media Query\u2026"_qs,
                               u"-"_qs,      u"Delete"_qs};
    const QStringList inMedia = {
        u"Rename"_qs, u"Duplicate"_qs, u"-"_qs, u"Edit Media Query\u2026"_qs, u"Remove Media Query"_qs,
        u"-"_qs,      u"Delete"_qs};
    QTest::newRow("delete this card only") << QByteArray("A{} B{} C{}") << plain << u"Delete"_qs << u"A C"_qs;
    // The copy goes right after its original, so B appears twice in the middle.
    QTest::newRow("duplicate") << QByteArray("A{} B{} C{}") << plain << u"Duplicate"_qs << u"A B B C"_qs;
    QTest::newRow("wrap") << QByteArray("A{} B{} C{}") << plain << u"Wrap in Media Query\u2026"_qs << u"sheet"_qs;
    QTest::newRow("edit") << QByteArray("A{} @media print { B{} } C{}") << inMedia << u"Edit Media Query\u2026"_qs
                          << u"sheet"_qs;
    QTest::newRow("remove") << QByteArray("A{} @media print { B{} } C{}") << inMedia << u"Remove Media Query"_qs
                            << u"A B C"_qs;
    QTest::newRow("rename") << QByteArray("A{} B{} C{}") << plain << u"Rename"_qs << u"editing"_qs;
}

void tst_CardView::contextMenu()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, chosen);
    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // B is one of three selected cards, not the focused one.
    fixture.focus(u"A");
    // With all three selected, a command that worked on the selection would show: "Delete" must
    // leave "A C" and not an empty file.
    fixture.select({u"A"_qs, u"B"_qs, u"C"_qs});

    QMenu *menu = screen.openMenu(fixture.idOf(u"B"));
    QVERIFY(menu);
    QTEST(texts(menu), "items");
    // Opening the menu selects nothing.
    QCOMPARE(fixture.focused(), u"A"_qs);
    // actions() returns a copy of the list, so the loop does not depend on what a triggered action
    // does to the menu. Separators have no text and match nothing.
    for (QAction *action : menu->actions()) {
        if (action->text() == chosen)
            action->trigger();
    }
    menu->close();

    QFETCH(QString, after);
    if (after == u"sheet") {
        QVERIFY(fixture.controller->state().showMediaQuerySheet);
        QCOMPARE(fixture.controller->state().mediaQueryTargetId, fixture.idOf(u"B"));
    } else if (after == u"editing") {
        QCOMPARE(fixture.controller->state().editingRulesetId, fixture.idOf(u"B"));
        QCOMPARE(fixture.focused(), u"B"_qs);
        QTRY_VERIFY(screen.column()->selectorEditor());
    } else {
        QCOMPARE(fixture.describe(), after);
    }
}

void tst_CardView::hoverButtons()
{
    CanvasFixture fixture("A{} @media print { B{} } C{}");
    QVERIFY(fixture.ok());
    // The condition is present but has no text, so code that looks for text and code that looks
    // for presence would treat this card differently. It is set before the screen is built.
    fixture.named(u"C")->setMediaQuery(QString(u""_qs));
    fixture.file()->markChanged();
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // On a real display the move goes through the window system and comes
    // back as an event some turns later.
    const auto hover = [&](QStringView selector) {
        // The wait ends with false if the hover does not arrive in time. The result is returned
        // because a QVERIFY in here would only leave the lambda and not the test.
        QTest::mouseMove(screen.viewport(), screen.centerOf(fixture.idOf(selector)));
        return QTest::qWaitFor([&] { return screen.column()->hoveredId() == fixture.idOf(selector); });
    };

    QVERIFY(hover(u"A"));
    const QRect wrap = screen.column()->buttonRect(fixture.idOf(u"A"), CardButton::WrapInMediaQuery);
    QVERIFY(!wrap.isEmpty());
    QTest::mouseClick(screen.viewport(), Qt::LeftButton, Qt::NoModifier, wrap.center());
    QVERIFY(fixture.controller->state().showMediaQuerySheet);
    // The target is the card under the button, although nothing has the focus at this point.
    QCOMPARE(fixture.controller->state().mediaQueryTargetId, fixture.idOf(u"A"));
    // The button is no click on the card.
    QVERIFY(fixture.focused().isNull());

    // A card with a media condition, even an empty one, offers only "plus".
    for (const QStringView selector : {u"B", u"C"}) {
        QVERIFY(hover(selector));
        QVERIFY(screen.column()->buttonRect(fixture.idOf(selector), CardButton::WrapInMediaQuery).isEmpty());
    }
    // The loop ended with the pointer on C, so B's buttons are hidden now, yet their place can
    // still be asked for. The click there falls through to the card and gives B the focus.
    const QRect plus = screen.column()->buttonRect(fixture.idOf(u"B"), CardButton::AddRelatedRuleset);
    // Hidden buttons take no clicks.
    QTest::mouseClick(screen.viewport(), Qt::LeftButton, Qt::NoModifier, plus.center());
    QVERIFY(!fixture.controller->state().showNewRulesetSheet);
    QCOMPARE(fixture.focused(), u"B"_qs);
    // The same point is clicked again, this time with the pointer known to be on B, and now it is
    // the button that answers.
    QVERIFY(hover(u"B"));
    QTest::mouseClick(screen.viewport(), Qt::LeftButton, Qt::NoModifier, plus.center());
    QVERIFY(fixture.controller->state().showNewRulesetSheet);
    QCOMPARE(fixture.controller->state().newRulesetSourceId, fixture.idOf(u"B"));
    // The new selector starts with the source's own and a space, so typing ".x" after it gives the
    // descendant selector "B .x".
    QCOMPARE(fixture.controller->state().newSelectorText, u"B "_qs);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(screen.viewport(), &leave);
    QVERIFY(!screen.column()->hoveredId());
}

void tst_CardView::hoverButtonsHideNothing_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("badge");

    QTest::newRow("long selector") << false << QString();
    QTest::newRow("long selector and a background strip") << true << QString();
    QTest::newRow("long selector and a media badge") << false << u"max-width: 600px"_qs;
    QTest::newRow("everything") << true << u"max-width: 600px"_qs;
}

void tst_CardView::hoverButtonsHideNothing()
{
    QFETCH(bool, strip);
    QFETCH(QString, badge);

    // Filled in by hand and passed to the painter without a window or a file, so the test covers
    // the layout alone. The name is far too long for a row of 360, which forces the cut.
    CardAppearance appearance;
    appearance.prefixLabel = u"."_qs;
    appearance.displayName = u"navigation-bar > .menu-item:hover .very-long-selector-name-here"_qs;
    appearance.selector = u"."_qs + appearance.displayName;
    appearance.showsStrip = strip;
    appearance.mediaBadge = badge;
    // A card with a media badge offers no button to wrap it, so the two are never set together
    // here.
    appearance.offersMediaQuery = badge.isEmpty();
    appearance.style.swatch = QColor(Qt::red);
    CardPainter painter;
    const QRectF row(0, 0, 360, painter.cardHeight());

    CardPainter::State shown;
    // 1 means that the buttons show; a default State, used further down, means that they are
    // hidden.
    shown.hover = 1;
    const CardPainter::Geometry g = painter.layout(appearance, row, shown);
    // Without the media button its rectangle is empty and the add button alone is the area to keep
    // free. Otherwise the area spans both.
    const QRectF buttons = g.mediaButton.isEmpty() ? g.addButton : g.addButton.united(g.mediaButton);
    QVERIFY(g.body.contains(buttons));
    // Each part carries its name into the message, so a failure tells which one runs under the
    // buttons.
    for (const auto &[part, area] :
         {std::pair("name", g.name), std::pair("swatch", g.swatch), std::pair("badge", g.badge),
          std::pair("strip", g.strip), std::pair("rule", g.rule)})
        QVERIFY2(!area.intersects(buttons), part);
    // The name is cut before the buttons, and only while they show.
    QVERIFY(!painter.cutText(appearance, row, shown).isEmpty());
    // With the buttons hidden, the name gets back the width it gave up for them.
    const CardPainter::Geometry hidden = painter.layout(appearance, row, CardPainter::State());
    QVERIFY(hidden.name.width() > g.name.width());
    // The buttons answer where they are drawn.
    QCOMPARE(painter.buttonAt(appearance, row, shown, g.addButton.center()), CardButton::AddRelatedRuleset);
}

void tst_CardView::dragMovesTheCard()
{
    CanvasFixture fixture("A{} B{} C{} D{} E{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const QPoint start = screen.centerOf(fixture.idOf(u"C"));
    // Two cards further down, wherever the fonts in use put them: into the
    // gap between D and E.
    const QPoint end = screen.centerOf(fixture.idOf(u"E"));
    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // The first move goes halfway and takes the pointer far enough for a drag to begin; the second
    // carries the card to its target.
    screen.dragTo((start + end) / 2);
    screen.dragTo(end);
    QCOMPARE(fixture.controller->state().draggingRulesetId, fixture.idOf(u"C"));
    // The index counts the list as it was before the move: in A B C D E, position 4 is just before
    // E. Once C is taken out, it ends up fourth, which gives A B D C E.
    QCOMPARE(fixture.controller->state().dropTargetIndex, qsizetype(4));
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(fixture.describe(), u"A B D C E"_qs);
    QVERIFY(!fixture.controller->state().draggingRulesetId);
    // A drag is no click.
    QVERIFY(fixture.focused().isNull());
}

void tst_CardView::shortMovementIsAClick()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const QPoint start = screen.centerOf(fixture.idOf(u"B"));
    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Five pixels each way are about 7 in a straight line, little enough to pass for an unsteady
    // hand. No drag starts, and the release counts as a click on B.
    screen.dragTo(start + QPoint(5, 5));
    QVERIFY(!fixture.controller->state().draggingRulesetId);
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(5, 5));
    QCOMPARE(fixture.focused(), u"B"_qs);
    QCOMPARE(fixture.describe(), u"A B C"_qs);
}

void tst_CardView::noDragWhileFiltering()
{
    CanvasFixture fixture("A{} B{} C{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // A single space is already a filter, so the block on dragging does not depend on whether the
    // text would look empty after trimming.
    fixture.controller->modifyState([](CanvasState &state) { state.searchText = u" "_qs; });
    QVERIFY(letOneTurnPass());
    const QPoint start = screen.centerOf(fixture.idOf(u"A"));
    QTest::mousePress(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // 200 pixels is far more than the small movement that still passes as a click, so only the
    // filter can be what prevents the drag.
    screen.dragTo(start + QPoint(0, 200));
    QVERIFY(!fixture.controller->state().draggingRulesetId);
    QVERIFY(!fixture.controller->state().dropTargetIndex);
    QTest::mouseRelease(screen.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 200));
    QCOMPARE(fixture.describe(), u"A B C"_qs);
}

void tst_CardView::clickBelowTheCardsStartsANewRuleset()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    const QRect filler = screen.column()->fillerRect();
    // Two cards leave most of the viewport free and the area takes all of it, more than the 40
    // pixels it has below a long list.
    QVERIFY(filler.height() > 40);
    // QRect's bottom() is the last row inside, so an area that reaches the lower edge ends at the
    // height less one.
    QCOMPARE(filler.bottom(), screen.viewport()->height() - 1);
    QTest::mouseClick(screen.viewport(), Qt::LeftButton, Qt::NoModifier, filler.center());
    QTRY_VERIFY(screen.column()->selectorEditor() && screen.column()->selectorEditor()->hasFocus());
    // The new card is already in the model while its name is still being typed, before anything is
    // committed.
    QCOMPARE(screen.view.cardModel()->rowCount(), 3);
    QTest::keyClicks(screen.column()->selectorEditor(), u".new"_qs);
    QTest::keyClick(screen.column()->selectorEditor(), Qt::Key_Return);
    QCOMPARE(fixture.describe(), u"A B .new"_qs);

    // With more cards than room, the area is a strip at the end.
    CanvasFixture many(manyRulesets(50));
    QVERIFY(many.ok());
    CardsOnScreen tall(many);
    QVERIFY(tall.ready());
    // The strip comes after the last card, so the column is scrolled to its end before the strip
    // is measured.
    tall.column()->verticalScrollBar()->setValue(tall.column()->verticalScrollBar()->maximum());
    QCOMPARE(tall.column()->fillerRect().height(), 40);
}

void tst_CardView::noMatch()
{
    CanvasFixture fixture("A{} B{}");
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    fixture.controller->modifyState([](CanvasState &state) { state.searchText = u" zzz "_qs; });
    QVERIFY(letOneTurnPass());
    // The message quotes the search as typed, blanks included, so a user can see that a stray
    // space is part of it.
    QCOMPARE(screen.column()->noMatchText(), u"No rulesets match \" zzz \""_qs);
    QVERIFY(!screen.view.showsEmptyFile());
    // Without a match there is no area for starting a ruleset either, even though no cards take up
    // the room.
    QVERIFY(screen.column()->fillerRect().isEmpty());
    fixture.controller->modifyState([](CanvasState &state) { state.searchText.clear(); });
    QVERIFY(letOneTurnPass());
    QVERIFY(screen.column()->noMatchText().isEmpty());
    QCOMPARE(screen.view.cardModel()->rowCount(), 2);
}

void tst_CardView::scrollRequestBringsTheCardToTheTop()
{
    CanvasFixture fixture(manyRulesets(100));
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    // A card can reach the top only if enough cards follow to fill the viewport below it. With 100
    // cards, .r40 has 59 after it.
    const RulesetId target = fixture.idOf(u".r40");
    fixture.controller->modifyState([&target](CanvasState &state) { state.scrollToId = target; });
    QTRY_COMPARE(screen.column()->cardRect(target).top(), 0);

    // The same id again scrolls nothing.
    screen.column()->verticalScrollBar()->setValue(0);
    // The state already holds this id, so setting it again is no new request. The scroll bar was
    // put back to 0 by hand to make an unwanted jump visible.
    fixture.controller->modifyState([&target](CanvasState &state) { state.scrollToId = target; });
    QVERIFY(letOneTurnPass());
    QCOMPARE(screen.column()->verticalScrollBar()->value(), 0);

    // A new card is scrolled to once it shows.
    fixture.controller->duplicateRuleset(fixture.idOf(u".r70"));
    // Duplicating selects the copy, so its id is read from the selection. Its row may not exist
    // yet, which is why the check after it waits.
    const RulesetId copy = fixture.workspace.selectedRuleset()->id();
    QTRY_COMPARE(screen.column()->cardRect(copy).top(), 0);
}

void tst_CardView::emptyFile_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("variablesOffered");

    QTest::newRow("empty") << QByteArray() << QString() << u"This file is empty."_qs << true;
    // The import is a ruleset in the model but has no card, so the file counts as empty on this
    // screen.
    QTest::newRow("only an import") << QByteArray("@import url(a.css);") << QString() << u"This file is empty."_qs
                                    << true;
    // A filter that matches nothing must not bring up the no-match text when there are no cards to
    // filter.
    QTest::newRow("filter left over") << QByteArray("") << u"zzz"_qs << u"This file is empty."_qs << true;
}

void tst_CardView::emptyFile()
{
    QFETCH(QByteArray, css);
    QFETCH(QString, filter);
    CanvasFixture fixture({{u"empty.css"_qs, css}});
    QVERIFY(fixture.ok());
    // The filter is in place before the screen is built, so the view meets it in its very first
    // state.
    fixture.controller->modifyState([&filter](CanvasState &state) { state.searchText = filter; });
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    QVERIFY(screen.view.showsEmptyFile());
    EmptyFileView *empty = screen.view.emptyFileView();
    QCOMPARE(empty->findChild<QLabel *>(u"emptyFileName"_qs)->text(), u"empty.css"_qs);
    QTEST(empty->findChild<QLabel *>(u"emptyFileSubtitle"_qs)->text(), "subtitle");
    QTEST(empty->findChild<QWidget *>(u"variablesFeature"_qs)->isVisible(), "variablesOffered");
    QTEST(empty->findChild<QAbstractButton *>(u"newVariableButton"_qs)->isVisible(), "variablesOffered");
    QVERIFY(empty->findChild<QAbstractButton *>(u"newRulesetButton"_qs)->isVisible());
    // These captions are checked by their wording among all labels, wherever they stand in the
    // layout.
    QStringList labels;
    for (const QLabel *label : empty->findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY(labels.contains(u"Rulesets"_qs));
    QVERIFY(labels.contains(u"Group properties under a CSS selector. Each ruleset becomes a node on the canvas."_qs));
    QVERIFY(labels.contains(
        u"Define CSS custom properties that can be reused and resolved live across your stylesheet."_qs));
}

void tst_CardView::emptyFileButtons()
{
    CanvasFixture fixture({{u"empty.css"_qs, QByteArray("@import url(a.css);")}});
    QVERIFY(fixture.ok());
    CardsOnScreen screen(fixture);
    QVERIFY(screen.ready());
    EmptyFileView *empty = screen.view.emptyFileView();

    // This button starts with an empty selector, while the button on a card fills in that card's
    // selector.
    QTest::mouseClick(empty->findChild<QAbstractButton *>(u"newRulesetButton"_qs), Qt::LeftButton);
    QVERIFY(fixture.controller->state().showNewRulesetSheet);
    QVERIFY(fixture.controller->state().newSelectorText.isEmpty());
    QCOMPARE(fixture.workspace.canvasTab(), velorin::workspace::CanvasTab::Rulesets);
    // Closed here so that the variable button is tried with no other sheet open.
    fixture.controller->cancelNewRulesetSheet();

    // Besides opening its sheet, this button switches the canvas to the Variables tab; the button
    // before it stays on Rulesets.
    QTest::mouseClick(empty->findChild<QAbstractButton *>(u"newVariableButton"_qs), Qt::LeftButton);
    QCOMPARE(fixture.workspace.canvasTab(), velorin::workspace::CanvasTab::Variables);
    QVERIFY(fixture.controller->state().showNewVariableSheet);
    // CSS custom properties must begin with two hyphens, so the name field starts with them.
    QCOMPARE(fixture.controller->state().newVariableName, u"--"_qs);
    // The first ruleset is the import, whose selector is empty.
    QCOMPARE(fixture.controller->state().newVariableSelector, QString());

    // The first card replaces the screen.
    fixture.controller->addRuleset(u".first"_qs, QString(), std::nullopt);
    QTRY_VERIFY(!screen.view.showsEmptyFile());
}

// The tests create widgets and send them events, which takes a full QApplication; this macro
// creates one before the first test runs.
QTEST_MAIN(tst_CardView)

#include "tst_cardview.moc"
