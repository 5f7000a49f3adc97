/*
 * Drives an AddPropertyRow in an active window with synthetic keys and clicks, then checks what it
 * reports and where the keyboard ends up. AddRowUnderTest builds the window and row and turns the
 * row's signals and the opening of the fake editors into one ordered string log, so most tests
 * come down to comparing that log with an expected list. The fixture also keeps the report and
 * dismiss callbacks the row last handed to an editor, which lets a test act as that editor. A test
 * must call show() before sending keys, since the checks depend on real focus. The table-driven
 * tests read their key scripts and expected logs from the matching _data functions.
 */
#include "EventLoop.h"

#include "properties/AddPropertyRow.h"
#include "properties/RowTools.h"
#include "properties/AutocompleteField.h"
#include "properties/GlyphButton.h"
#include "properties/PanelLook.h"
#include "properties/VariablePickerPopover.h"
#include "properties/VariablePickerPopup.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using velorin::model::CSSVariables;
using velorin::properties::AddPropertyRow;
using velorin::properties::AutocompleteField;
using velorin::properties::ValueEditorHooks;
using velorin::properties::VariablePickerPopover;
using Pick = AddPropertyRow::Pick;

namespace {

// A stand-in for an editor's control: logs the keyboard opening of its
// popover.
class FakeControl : public QWidget, public velorin::properties::ValueEditorControl
{
    Q_OBJECT

public:
    // The callback must hold a target, because openFromKeyboard() calls it unchecked and an empty
    // std::function would throw.
    FakeControl(QWidget *parent, std::function<void()> onOpen)
        : QWidget(parent)
        , m_onOpen(std::move(onOpen))
    {
        // A bare QWidget has no size hint of its own, so the fixed size gives the control a
        // definite extent in the row.
        setFixedSize(20, 20);
    }

    // The object is both the control interface and the widget, so it hands back itself.
    QWidget *widget() override { return this; }
    void setTarget(const QString &, const QString &) override { }
    void openFromKeyboard() override { m_onOpen(); }
    void closePopover() override { }

private:
    std::function<void()> m_onOpen;
};

// The add row in a window, its actions logged. Editors handed in through
// the hooks are stand-ins that log their opening and hand back a value only
// when asked.
struct AddRowUnderTest
{
    explicit AddRowUnderTest(const CSSVariables &variables = {}, bool withEditors = false)
    {
        window = std::make_unique<QWidget>();
        window->resize(460, 60);
        row = new AddPropertyRow(window.get());
        row->setGeometry(0, 0, 460, 40);
        row->setVariables(variables);
        if (withEditors) {
            // Flexbox and box shadow are each offered for one exact, case-sensitive name. No such
            // test is set for colour, so the row itself decides which names get the swatch.
            ValueEditorHooks hooks;
            hooks.offersFlexbox = [](QStringView name) { return name == u"justify-content"; };
            hooks.offersBoxShadow = [](QStringView name) { return name == u"box-shadow"; };
            const auto opener = [this](const QString &what) {
                // The inner lambda copies the label because it outlives the call that made it, and
                // the label is passed in as a temporary. If the owner check fails, QCOMPARE leaves
                // this lambda before logging, so the missing entry shows up in the test's log as
                // well.
                return [this, what](QWidget *owner, const QString &, const QString &,
                                    std::function<void(const QString &)> report, std::function<void()> onDismiss) {
                    QCOMPARE(owner, row);
                    log.append(QStringLiteral("open ") + what);
                    lastReport = std::move(report);
                    lastDismiss = std::move(onDismiss);
                };
            };
            hooks.makeColorSwatch = [this](QWidget *parent, ValueEditorHooks::Reports reports) {
                // The reports are captured by value, since the control opens long after this
                // factory call has returned. Storing them on opening, not on creation, means
                // lastReport and lastDismiss belong to the editor opened last.
                return new FakeControl(parent, [this, reports] {
                    log.append(QStringLiteral("open color"));
                    lastReport = reports.commit;
                    lastDismiss = reports.dismiss;
                });
            };
            hooks.openFlexbox = opener(QStringLiteral("flex"));
            hooks.openBoxShadow = opener(QStringLiteral("shadow"));
            row->setValueEditorHooks(hooks);
        }
        // Each signal logs its own word, so a test can tell a plain commit from a commit that
        // continues, and an extra emission appears as an extra entry.
        QObject::connect(row, &AddPropertyRow::commitRequested, row, [this] { log.append(QStringLiteral("commit")); });
        QObject::connect(row, &AddPropertyRow::commitAndContinueRequested, row,
                         [this] { log.append(QStringLiteral("continue")); });
        QObject::connect(row, &AddPropertyRow::cancelRequested, row, [this] { log.append(QStringLiteral("cancel")); });
    }

    // Returns false if the window does not become active or the name field does not gain focus in
    // time. Nothing here sets that focus: the row has to take it by itself.
    bool show()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get())
            && QTest::qWaitFor([this] { return row->nameField()->hasFocus(); });
    }

    // Types the name (closing its menu with Return, which moves on to the
    // value) and the value.
    void type(const QString &name, const QString &value)
    {
        // Empty strings send no keys, so an empty name still moves on with the Return and an empty
        // value leaves the value field blank but focused.
        QTest::keyClicks(row->nameField(), name);
        QTest::keyClick(row->nameField(), Qt::Key_Return);
        QTest::keyClicks(row->valueField(), value);
    }

    // Owns the row through Qt parenthood, so the raw row pointer is valid as long as this window
    // is.
    std::unique_ptr<QWidget> window;
    AddPropertyRow *row = nullptr; // owned by window
    QStringList log;
    std::function<void(const QString &)> lastReport;
    std::function<void()> lastDismiss;
};

// One colour and one length, so that a colour property is expected to match one of them and a
// custom property both.
const CSSVariables colourVariables{{u"--brand"_qs, u"#2f7cf6"_qs}, {u"--gap"_qs, u"8px"_qs}};

} // namespace

// The add row's keys and buttons, and the pickers Tab opens in turn.
class tst_AddPropertyRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these private slots as test functions and pairs a slot with the one of the same
    // name ending in _data, so renaming one of a pair means renaming the other.
    void startsInTheNameFieldWithItsMenu();
    void keys_data();
    void keys();
    void buttons();
    void swatchAndSuggestionsFollowTheName();
    void pickerCycle_data();
    void pickerCycle();
    void variableFromTheKeyboard();
    void anEditorsValueAndDismissal();
    void aNarrowRowKeepsTheValueInSight();
};

void tst_AddPropertyRow::startsInTheNameFieldWithItsMenu()
{
    AddRowUnderTest test;
    QVERIFY(test.show());
    QTRY_VERIFY(test.row->nameField()->isMenuShown());
    // -1 means that no picker has been opened in the current cycle.
    QCOMPARE(test.row->currentPickerIndex(), -1);
}

// Keys in the two fields; the script types "name" then "value" first.
void tst_AddPropertyRow::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("keys"); // "Return", "Escape", "Tab", "Shift+Tab"
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("valueFocused");

    QTest::newRow("Return in the value commits and continues")
        << u"margin"_qs << u"0"_qs << QStringList{u"Return"_qs} << QStringList{u"continue"_qs} << true;
    QTest::newRow("Return with both empty still reports")
        << QString() << QString() << QStringList{u"Return"_qs} << QStringList{u"continue"_qs} << true;
    QTest::newRow("Escape cancels once") << u"margin"_qs << u"0"_qs << QStringList{u"Escape"_qs}
                                         << QStringList{u"cancel"_qs} << true;
    QTest::newRow("Tab with a value commits and continues")
        << u"margin"_qs << u"10px"_qs << QStringList{u"Tab"_qs} << QStringList{u"continue"_qs} << true;
    QTest::newRow("Shift+Tab with a value does nothing")
        << u"margin"_qs << u"10px"_qs << QStringList{u"Shift+Tab"_qs} << QStringList() << true;
    // The keys test builds its row with neither variables nor editor hooks, so there is nothing to
    // open for "width" and focus leaves the value field.
    QTest::newRow("Tab with no picker moves on")
        << u"width"_qs << QString() << QStringList{u"Tab"_qs} << QStringList() << false;
    // Typing "fle", then Down and Return, must give "flex" with an empty log. The tags of this row
    // and the next both contain "taken suggestion", which keys() searches for to run its extra
    // checks, so keep that text when renaming them.
    QTest::newRow("a taken suggestion does not commit")
        << u"display"_qs << u"fle"_qs << QStringList{u"Down"_qs, u"Return"_qs} << QStringList() << true;
    QTest::newRow("the Return after a taken suggestion commits")
        << u"display"_qs << u"fle"_qs << QStringList{u"Down"_qs, u"Return"_qs, u"Return"_qs}
        << QStringList{u"continue"_qs} << true;
    // The same key logs "cancel" in the earlier row, where the value is "0"; here the open menu
    // uses up the first Escape.
    QTest::newRow("Escape with the menu shown only hides it")
        << u"display"_qs << u"fle"_qs << QStringList{u"Escape"_qs} << QStringList() << true;
}

void tst_AddPropertyRow::keys()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, keys);
    AddRowUnderTest test;
    QVERIFY(test.show());
    test.type(name, value);
    QVERIFY(test.row->valueField()->hasFocus());
    for (const QString &key : std::as_const(keys)) {
        // Qt delivers Shift+Tab as Key_Backtab, so it is sent that way. The other scripts are
        // single keys, and the branch below passes on only the key, dropping any modifier.
        if (key == u"Shift+Tab")
            QTest::keyClick(test.row->valueField(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(test.row->valueField(), QKeySequence::fromString(key)[0].key());
    }
    // The log is compared after this wait, so a repeated report arriving during it would fail rows
    // such as "Escape cancels once".
    QVERIFY(velorin::test::letOneTurnPass());
    QTEST(test.log, "log");
    QTEST(test.row->valueField()->hasFocus(), "valueFocused");
    if (QByteArray(QTest::currentDataTag()).contains("taken suggestion")) {
        QCOMPARE(test.row->value(), u"flex"_qs);
        // The suggestion taken closes the menu: nothing is left to take.
        QVERIFY(!test.row->valueField()->isMenuShown());
    }
}

void tst_AddPropertyRow::buttons()
{
    AddRowUnderTest test;
    QVERIFY(test.show());
    // The button logs "commit", unlike Return in the value field, which logs "continue".
    QTest::mouseClick(test.row->commitButton(), Qt::LeftButton);
    QTest::mouseClick(test.row->cancelButton(), Qt::LeftButton);
    QCOMPARE(test.log, (QStringList{u"commit"_qs, u"cancel"_qs}));
}

void tst_AddPropertyRow::swatchAndSuggestionsFollowTheName()
{
    AddRowUnderTest test(colourVariables);
    QVERIFY(test.show());
    // The signal comes with each edit, so the last recorded one must carry the whole word and not
    // a part of it.
    QSignalSpy names(test.row, &AddPropertyRow::nameEdited);
    QTest::keyClicks(test.row->nameField(), u"Color"_qs);
    QCOMPARE(names.last().first().toString(), u"Color"_qs);
    // Value suggestions match the name exactly; the colour test ignores case.
    QVERIFY(test.row->valueField()->suggestions().isEmpty());
    // Of the two variables only --brand holds a colour, hence one match, even with the capital C.
    QCOMPARE(test.row->compatibleVariables().size(), 1);
    test.row->nameField()->setText(u"color"_qs);
    QVERIFY(!test.row->valueField()->suggestions().isEmpty());
    // A custom property has no known values to suggest, yet it accepts both variables whatever
    // they hold.
    test.row->nameField()->setText(u"--brand"_qs);
    QVERIFY(test.row->valueField()->suggestions().isEmpty());
    QCOMPARE(test.row->compatibleVariables().size(), 2);
    QVERIFY(test.row->variableButton()->isVisible());
    test.row->valueField()->setText(u"var(--gap)"_qs);
    // A value that refers to a variable tints the button with the accent colour.
    QCOMPARE(test.row->variableButton()->glyphColor(), velorin::look::accentColor(test.row->palette()));
}

// Tab (+) and Shift+Tab (-) on a blank value: the picks opened in turn,
// each once; the press after the last moves on ("away"), and the next
// press in the field starts again.
void tst_AddPropertyRow::pickerCycle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("variables");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("opened");

    // Trace: the first Tab opens the only pick, the second finds none left and moves on, and the
    // third, back in the field, opens the shadow editor again.
    QTest::newRow("box-shadow, no variables: always the shadow editor")
        << u"box-shadow"_qs << false << u"+++"_qs << QStringList{u"open shadow"_qs, u"away"_qs, u"open shadow"_qs};
    QTest::newRow("color with variables: colour, variables, colour")
        << u"color"_qs << true << u"+++"_qs << QStringList{u"open color"_qs, u"open variables"_qs, u"away"_qs};
    // Shift+Tab does not step backwards from the start: it opens the colour pick, and the Tab
    // after it goes on to the variables.
    QTest::newRow("Shift+Tab first opens the first pick too")
        << u"color"_qs << true << u"-+"_qs << QStringList{u"open color"_qs, u"open variables"_qs};
    QTest::newRow("capitals keep the colour pick") << u"COLOR"_qs << false << u"+"_qs << QStringList{u"open color"_qs};
    QTest::newRow("flexbox names are exact: nothing to open, Tab moves on")
        << u"Justify-Content"_qs << false << u"+"_qs << QStringList{u"away"_qs};
    QTest::newRow("flexbox") << u"justify-content"_qs << true << u"++"_qs
                             << QStringList{u"open flex"_qs, u"open variables"_qs};
    QTest::newRow("custom property: colour and every variable")
        << u"--x"_qs << true << u"++"_qs << QStringList{u"open color"_qs, u"open variables"_qs};
    // The script's space types two blanks into the value before the Tab. The editor must still
    // open, where a filled value would have committed.
    QTest::newRow("spaces count as empty") << u"color"_qs << false << u" +"_qs << QStringList{u"open color"_qs};
}

void tst_AddPropertyRow::pickerCycle()
{
    QFETCH(QString, name);
    QFETCH(bool, variables);
    QFETCH(QString, presses);
    AddRowUnderTest test(variables ? colourVariables : CSSVariables(), true);
    QVERIFY(test.show());
    // Setting the text directly skips the name field's keystrokes and its Return, so the value
    // field has to be focused by hand.
    test.row->nameField()->setText(name);
    test.row->valueField()->setFocus();
    // Fake editors log their own opening, whereas the variable picker is the row's own, so the
    // loop adds "open variables" and "away" itself. For "color" with variables, "+++" gives the
    // editor's entry first, then the loop's two.
    for (const QChar press : presses) {
        if (press == u' ') {
            QTest::keyClicks(test.row->valueField(), u"  "_qs);
            continue;
        }
        if (press == u'+')
            QTest::keyClick(test.row->valueField(), Qt::Key_Tab);
        else
            QTest::keyClick(test.row->valueField(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(velorin::test::letOneTurnPass());
        // An editor opened here leaves the keyboard in the field; a move
        // on takes it out.
        if (!test.row->variablePicker() && QApplication::focusWidget() != test.row->valueField()) {
            test.log.append(QStringLiteral("away"));
            // Focus goes back to the field so that the next press starts a new cycle there.
            test.row->valueField()->setFocus();
            continue;
        }
        if (test.row->variablePicker()) {
            test.log.append(QStringLiteral("open variables"));
            // The picker takes the keyboard; the next press goes to the
            // field again.
            QTRY_VERIFY(test.row->variablePicker()->isVisible());
            test.row->valueField()->setFocus();
        }
    }
    QTEST(test.log, "opened");
}

void tst_AddPropertyRow::variableFromTheKeyboard()
{
    AddRowUnderTest test(colourVariables);
    QVERIFY(test.show());
    test.type(u"width"_qs, QString());
    QTest::keyClick(test.row->valueField(), Qt::Key_Tab);
    QTRY_VERIFY(test.row->variablePicker());
    // Borrowed from the popup, which the row lets go of after a pick. Neither this pointer nor the
    // list taken from it may be used after the click below.
    VariablePickerPopover *picker = test.row->variablePicker()->content();
    QVERIFY(!picker->showsRawValueButton());
    QTRY_VERIFY(picker->searchField()->hasFocus());
    QTest::keyClicks(picker->searchField(), u"gap"_qs);
    QListView *list = picker->listView();
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates.
    // Once "gap" has filtered the list, index 0 is --gap, as the value check confirms.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(test.row->value(), u"var(--gap)"_qs);
    QTRY_VERIFY(!test.row->variablePicker());
    QTRY_VERIFY(test.row->valueField()->hasFocus());
    // Picking a variable fills the value without committing it.
    QCOMPARE(test.log, QStringList());
    // The value is filled now: Tab commits.
    QTest::keyClick(test.row->valueField(), Qt::Key_Tab);
    QTRY_COMPARE(test.log, QStringList{u"continue"_qs});
}

void tst_AddPropertyRow::anEditorsValueAndDismissal()
{
    AddRowUnderTest test({}, true);
    QVERIFY(test.show());
    QSignalSpy values(test.row, &AddPropertyRow::valueEdited);
    test.type(u"box-shadow"_qs, QString());
    QTest::keyClick(test.row->valueField(), Qt::Key_Tab);
    // Waiting for this entry also guards the callbacks used below: they are set in the same call
    // that logs the opening, and calling them empty would throw.
    QTRY_COMPARE(test.log, QStringList{u"open shadow"_qs});
    // Focus is dropped on purpose, so that finding it in the field after the dismissal proves the
    // row put it back.
    test.row->valueField()->clearFocus();
    test.lastReport(u"0 4px 8px 0 rgba(0, 0, 0, 0.25)"_qs);
    QCOMPARE(test.row->value(), u"0 4px 8px 0 rgba(0, 0, 0, 0.25)"_qs);
    // A value coming from an editor is announced through valueEdited just like a typed one.
    QCOMPARE(values.last().first().toString(), test.row->value());
    test.lastDismiss();
    QVERIFY(test.row->valueField()->hasFocus());
    // Changing the name starts the cycle over.
    QCOMPARE(test.row->currentPickerIndex(), 0);
    // The name is changed and then restored, so the index falls from 0 to -1 although the final
    // name equals the one the cycle began with.
    test.row->nameField()->setText(u"box-shadoww"_qs);
    test.row->nameField()->setText(u"box-shadow"_qs);
    QCOMPARE(test.row->currentPickerIndex(), -1);
}

void tst_AddPropertyRow::aNarrowRowKeepsTheValueInSight()
{
    // As narrow as the panel is at 200 % on a small screen: the name typed
    // stays whole in its field, and the value keeps a few characters in
    // sight beside it.
    AddRowUnderTest test;
    // The fixture starts at 460 wide, so this halves both the window and the row before they are
    // shown.
    test.window->resize(230, 60);
    test.row->setGeometry(0, 0, 230, 40);
    QVERIFY(test.show());
    test.type(u"padding"_qs, u"1.5rem 2rem"_qs);
    // Both limits are measured in the monospace font: the name field must be wider than "padding",
    // and the value field at least as wide as rowValueMinimumCharacters letters.
    const QFontMetrics metrics(velorin::look::monospaceFont());
    QTRY_VERIFY(test.row->nameField()->width() > metrics.horizontalAdvance(u"padding"_qs));
    QVERIFY(test.row->valueField()->width()
            >= metrics.horizontalAdvance(QString(velorin::properties::rowValueMinimumCharacters, u'm')));
}

// The .moc include that follows supplies the meta-object code for the Q_OBJECT classes defined in
// this source file; without it they would not link.
QTEST_MAIN(tst_AddPropertyRow)
#include "tst_addpropertyrow.moc"
