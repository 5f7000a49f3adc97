#include "EventLoop.h"
#include "ShownPanel.h"
#include "TemporarySettings.h"

#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/GlyphButton.h"
#include "properties/MediaQueryRow.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/WrappedTitle.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace velorin;
using properties::PropertyRowView;

namespace {

const QString css = QStringLiteral(".a { color: red; margin: 0; padding: 2px; }\n.b { color: blue; }");

// The panel with the keyboard alone: every key goes to the focused widget.
struct KeyPanel : test::ShownPanel
{
    explicit KeyPanel(const QString &text = css)
        : test::ShownPanel(text, {0}, 0)
    {
    }

    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key, modifiers);
    }

    // The declarations of .a as "color:red margin:0 padding:2px".
    QString declarations() const
    {
        QStringList parts;
        for (const model::CSSProperty &property : file->rulesets().at(0)->properties())
            parts.append(property.name + u':' + property.value);
        return parts.join(u' ');
    }

    // Tab (or Shift+Tab) into the list from the header.
    void enterList(bool forward)
    {
        view->title()->setFocus(Qt::OtherFocusReason);
        QVERIFY(QTest::qWaitFor([this] { return view->title()->hasFocus(); }));
        list()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // The list hands the keyboard on to its stop on the next turn.
        QVERIFY(QTest::qWaitFor([this] { return QApplication::focusWidget() != list(); }));
    }

    // Puts the keyboard on the row of ref, as after its edit.
    bool focusRow(QStringView ref)
    {
        PropertyRowView *target = row(ref);
        if (!target)
            return false;
        target->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([target] { return target->hasFocus(); });
    }

    // What the keyboard is on, by name: "media", "row color", "× color",
    // "name color", "value color", "add name", "list" or "other".
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nothing");
        if (focus == list()->mediaQueryRow())
            return QStringLiteral("media");
        if (focus == list())
            return QStringLiteral("list");
        if (properties::AddPropertyRow *adding = list()->addRow()) {
            if (focus == adding->nameField())
                return QStringLiteral("add name");
            if (focus == adding->valueField())
                return QStringLiteral("add value");
        }
        for (const model::CSSProperty &property : workspace.selectedRuleset()->properties()) {
            PropertyRowView *shown = list()->rowFor(property.id);
            if (!shown)
                continue;
            if (focus == shown)
                return u"row "_qs + property.name;
            if (focus == shown->deleteButton())
                return u"× "_qs + property.name;
            if (focus == shown->nameField())
                return u"name "_qs + property.name;
            if (focus == shown->valueField())
                return u"value "_qs + property.name;
        }
        return QStringLiteral("other");
    }
};

// An image of widget as it is painted now.
QImage picture(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

// The property panel from the keyboard alone: reaching every row, the media
// row and the tool buttons, deleting, moving back with Shift+Tab, the add
// row, and seeing where the keyboard is.
class tst_PanelKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void tabVisitsTheListInOrder();
    void deleteFromTheKeyboard_data();
    void deleteFromTheKeyboard();
    void shiftTabGoesBackAField_data();
    void shiftTabGoesBackAField();
    void mediaRowFromTheKeyboard_data();
    void mediaRowFromTheKeyboard();
    void newPropertyWithTheAddRowOpen();
    void returnOnRulesetsSharingNothingOpensTheAddRow();
    void escapeClosesTheAddRow_data();
    void escapeClosesTheAddRow();
    void theKeyboardCanBeSeen_data();
    void theKeyboardCanBeSeen();
    void theLastFocusToldIsWhereTheKeyboardIs();

private:
    test::TemporarySettings m_settings;
};

void tst_PanelKeys::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

// Tab from outside the list lands on its first stop and goes down the list
// as it is shown, through each row and its delete button, then leaves;
// Shift+Tab comes in at the last stop and goes up the same way.
void tst_PanelKeys::tabVisitsTheListInOrder()
{
    KeyPanel panel;
    QVERIFY(panel.show());
    const QStringList order{u"media"_qs,    u"row color"_qs,   u"× color"_qs,  u"row margin"_qs,
                            u"× margin"_qs, u"row padding"_qs, u"× padding"_qs};

    for (const bool forward : {true, false}) {
        panel.enterList(forward);
        QStringList visited{panel.focusName()};
        for (qsizetype step = 1; step < order.size(); ++step) {
            KeyPanel::key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            visited.append(panel.focusName());
        }
        QStringList expected = order;
        if (!forward)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(visited, expected);
    }
    QCOMPARE(panel.declarations(), u"color:red margin:0 padding:2px"_qs);
}

void tst_PanelKeys::deleteFromTheKeyboard_data()
{
    QTest::addColumn<QString>("on");  // the row the keyboard is on
    QTest::addColumn<bool>("button"); // on its × rather than the row
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("Delete on a row") << u"margin"_qs << false << int(Qt::Key_Delete) << u"color:red padding:2px"_qs
                                     << u"row padding"_qs;
    QTest::newRow("Backspace on a row") << u"color"_qs << false << int(Qt::Key_Backspace) << u"margin:0 padding:2px"_qs
                                        << u"row margin"_qs;
    QTest::newRow("Delete on the last row")
        << u"padding"_qs << false << int(Qt::Key_Delete) << u"color:red margin:0"_qs << u"row margin"_qs;
    QTest::newRow("Space on ×") << u"margin"_qs << true << int(Qt::Key_Space) << u"color:red padding:2px"_qs
                                << u"row padding"_qs;
    QTest::newRow("Return on ×") << u"color"_qs << true << int(Qt::Key_Return) << u"margin:0 padding:2px"_qs
                                 << u"row margin"_qs;
}

// A declaration is deleted from the keyboard, and the keyboard stays in the
// list on the row that takes its place.
void tst_PanelKeys::deleteFromTheKeyboard()
{
    QFETCH(QString, on);
    QFETCH(bool, button);
    QFETCH(int, key);
    QFETCH(QString, left);
    QFETCH(QString, focusAfter);

    KeyPanel panel;
    QVERIFY(panel.show());
    QVERIFY(panel.focusRow(on));
    if (button) {
        KeyPanel::key(Qt::Key_Tab);
        QCOMPARE(panel.focusName(), u"× "_qs + on);
    }
    KeyPanel::key(Qt::Key(key));
    QCOMPARE(panel.declarations(), left);
    QTRY_COMPARE(panel.focusName(), focusAfter);
    QCOMPARE(panel.undo.undoActionName(), u"Delete Property"_qs);
}

void tst_PanelKeys::shiftTabGoesBackAField_data()
{
    QTest::addColumn<QString>("editing"); // the row whose name field has the keyboard
    QTest::addColumn<QString>("typed");   // typed into its name field first
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("stillEditing"); // the row in edit afterwards, or empty
    QTest::addColumn<QString>("declarations");

    QTest::newRow("into the row before") << u"padding"_qs << QString() << u"value margin"_qs << u"margin"_qs
                                         << u"color:red margin:0 padding:2px"_qs;
    QTest::newRow("the edit left is committed")
        << u"margin"_qs << u"gap"_qs << u"value color"_qs << u"color"_qs << u"color:red gap:0 padding:2px"_qs;
    QTest::newRow("from the first row to the media row")
        << u"color"_qs << QString() << u"media"_qs << QString() << u"color:red margin:0 padding:2px"_qs;
}

// Shift+Tab in a row's name field goes back one field: the value field of
// the row before, which takes the edit; the row left keeps no edit open.
// In a value field it goes back to the row's own name.
void tst_PanelKeys::shiftTabGoesBackAField()
{
    QFETCH(QString, editing);
    QFETCH(QString, typed);
    QFETCH(QString, focusAfter);
    QFETCH(QString, stillEditing);
    QFETCH(QString, declarations);

    KeyPanel panel;
    QVERIFY(panel.show());
    QVERIFY(panel.focusRow(editing));
    KeyPanel::key(Qt::Key_F2);
    QTRY_COMPARE(panel.focusName(), u"value "_qs + editing);
    KeyPanel::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(panel.focusName(), u"name "_qs + editing);
    if (!typed.isEmpty()) {
        KeyPanel::key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        KeyPanel::key(Qt::Key_Escape); // the suggestions
    }
    KeyPanel::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(panel.focusName(), focusAfter);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(panel.focusName(), focusAfter);
    QCOMPARE(panel.declarations(), declarations);
    QStringList editingRows;
    for (const model::CSSProperty &property : panel.workspace.selectedRuleset()->properties()) {
        if (PropertyRowView *row = panel.list()->rowFor(property.id); row && row->isEditing())
            editingRows.append(property.name);
    }
    QCOMPARE(editingRows, stillEditing.isEmpty() ? QStringList() : QStringList{stillEditing});
}

void tst_PanelKeys::mediaRowFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("F2") << int(Qt::Key_F2);
}

// The media row, reached by Tab, opens its sheet from the keyboard.
void tst_PanelKeys::mediaRowFromTheKeyboard()
{
    QFETCH(int, key);
    KeyPanel panel;
    int presented = 0;
    panel.view->setMediaQuerySheetPresenter([&presented](properties::PropertyEditorController *controller, QWidget *) {
        ++presented;
        controller->cancelMediaQuerySheet();
    });
    QVERIFY(panel.show());
    panel.enterList(true);
    QCOMPARE(panel.focusName(), u"media"_qs);
    KeyPanel::key(Qt::Key(key));
    QTRY_COMPARE(presented, 1);
}

// New Property while the add row is open already, the keyboard elsewhere:
// the keyboard goes into the add row, so what is typed next is the name.
void tst_PanelKeys::newPropertyWithTheAddRowOpen()
{
    KeyPanel panel;
    QVERIFY(panel.show());
    panel.controller()->beginAddingProperty();
    QTRY_COMPARE(panel.focusName(), u"add name"_qs);
    QVERIFY(panel.focusRow(u"color"));

    panel.controller()->beginAddingProperty();
    QTRY_COMPARE(panel.focusName(), u"add name"_qs);
    QTest::keyClicks(QApplication::focusWidget(), u"gap"_qs);
    QCOMPARE(panel.list()->addRow()->name(), u"gap"_qs);
    QCOMPARE(panel.controller()->newPropertyName(), u"gap"_qs);
}

// Return from the cards with several rulesets selected that share no
// declaration: the keyboard goes to the add row, where it can be seen, not
// into an empty list.
void tst_PanelKeys::returnOnRulesetsSharingNothingOpensTheAddRow()
{
    test::ShownPanel panel(u".a { color: red; }\n.b { margin: 0; }"_qs, {0, 1}, 0);
    QVERIFY(panel.show());
    panel.workspace.setShouldFocusPropertyPanel(true);
    QTRY_VERIFY(panel.list()->addRow());
    QTRY_COMPARE(QApplication::focusWidget(), panel.list()->addRow()->nameField());
}

void tst_PanelKeys::escapeClosesTheAddRow_data()
{
    QTest::addColumn<bool>("inValue");
    QTest::newRow("name field") << false;
    QTest::newRow("value field") << true;
}

// Escape in the add row closes it (a first Escape closes an open suggestion
// list only), and the keyboard stays in the panel, on the last row.
void tst_PanelKeys::escapeClosesTheAddRow()
{
    QFETCH(bool, inValue);
    KeyPanel panel;
    QVERIFY(panel.show());
    panel.controller()->beginAddingProperty();
    QTRY_COMPARE(panel.focusName(), u"add name"_qs);
    if (inValue) {
        QTest::keyClicks(QApplication::focusWidget(), u"gap"_qs);
        KeyPanel::key(Qt::Key_Escape); // the suggestions
        KeyPanel::key(Qt::Key_Return);
        QTRY_COMPARE(panel.focusName(), u"add value"_qs);
    }
    for (int press = 0; press < 2 && panel.list()->addRow(); ++press)
        KeyPanel::key(Qt::Key_Escape);
    QTRY_VERIFY(!panel.list()->addRow());
    QVERIFY(!panel.controller()->isAddingProperty());
    QTRY_COMPARE(panel.focusName(), u"row padding"_qs);
    QCOMPARE(panel.declarations(), u"color:red margin:0 padding:2px"_qs);
}

void tst_PanelKeys::theKeyboardCanBeSeen_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a row") << u"row"_qs;
    QTest::newRow("the media row") << u"media"_qs;
    QTest::newRow("a row's ×") << u"×"_qs;
    QTest::newRow("a row's {}") << u"{}"_qs;
    QTest::newRow("the selector, where a rename leaves it") << u"title"_qs;
}

// Each place the keyboard can be in the list looks different while it is
// there.
void tst_PanelKeys::theKeyboardCanBeSeen()
{
    QFETCH(QString, what);
    // A variable, so that the rows have their {} button.
    KeyPanel panel(css + u"\n:root { --x: 1px; }"_qs);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"margin");
    QVERIFY(row);
    QWidget *target = row;
    if (what == u"media")
        target = panel.list()->mediaQueryRow();
    else if (what == u"×")
        target = row->deleteButton();
    else if (what == u"{}")
        target = row->variableButton();
    else if (what == u"title")
        target = panel.view->title();
    QTRY_VERIFY(target->isVisible());

    const QImage before = picture(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QVERIFY(picture(target) != before);
    panel.list()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!target->hasFocus());
    QCOMPARE(picture(target), before);
}

namespace {

// The objects the focus events sent to assistive technology name, in order.
QList<QPointer<QObject>> toldFocus;

void tellFocus(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus)
        toldFocus.append(event->object());
}

} // namespace

// A screen reader follows the focus events: the last one told must name
// the stop the list handed the keyboard to, not the list itself. Only with
// a bridge listening (the desktop tier's run of this test) are they sent.
void tst_PanelKeys::theLastFocusToldIsWhereTheKeyboardIs()
{
    if (!QAccessible::isActive())
        QSKIP("Qt tells of the focus only while an accessibility bridge listens");
    KeyPanel panel;
    QVERIFY(panel.show());
    QAccessible::installUpdateHandler(tellFocus);
    const auto noHandler = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    for (const bool forward : {true, false}) {
        toldFocus.clear();
        panel.enterList(forward);
        QCOMPARE(panel.focusName(), forward ? u"media"_qs : u"× padding"_qs);
        QVERIFY(!toldFocus.isEmpty());
        QCOMPARE(toldFocus.last().data(), QApplication::focusWidget());
    }
}

QTEST_MAIN(tst_PanelKeys)
#include "tst_panelkeys.moc"
