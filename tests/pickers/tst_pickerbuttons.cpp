/*
 * Drives the flexbox and shadow picker buttons, and the functions that open the same editors from
 * the keyboard, with simulated clicks and keys in a window that is really shown. An opened popover
 * is reached through a PopoverHolder, taken from the button or made by the test, and kept in a
 * QPointer so the test can see when it is destroyed. Picks, edits and dismissals land in locals
 * that the callbacks capture by reference. A test that opens a popover first needs Window::show()
 * to succeed, because its focus and activation checks depend on an active window.
 */
#include "FieldTyping.h"
#include "ShownWindows.h"

#include "pickers/BoxShadowPickerButton.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/FlexOptionGrid.h"
#include "pickers/FlexPickerButton.h"
#include "pickers/FlexPropertyPopover.h"
#include "pickers/NumberField.h"
#include "pickers/PickerButton.h"
#include "pickers/PopoverHost.h"
#include "pickers/ShadowRow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velorin::pickers;
using velorin::test::commitInto;

namespace {

using velorin::test::isActive;

// A main window with a value field, shown and active.
struct Window
{
    // The main window owns the central widget and, through it, whatever is in the layout, so field
    // and layout are plain pointers that must not be used once window is gone.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QLineEdit *field = new QLineEdit;
    QVBoxLayout *layout = new QVBoxLayout;

    Window()
    {
        auto *central = new QWidget;
        central->setLayout(layout);
        layout->addWidget(field);
        window->setCentralWidget(central);
    }

    // Returns false when the window does not become active or the field does not get the focus,
    // and callers stop there with QVERIFY. On success the keyboard is in the field.
    bool show()
    {
        window->setGeometry(40, 40, 500, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        field->setFocus();
        return QTest::qWaitFor([this] { return field->hasFocus(); });
    }
};

// Finds an option by its keyword, not by its place in the grid. Returns null when the popover's
// content is not the flexbox editor, when it has no grid, or when no cell has the keyword.
OptionCell *cellOf(Popover *popover, const QString &keyword)
{
    auto *content = qobject_cast<FlexPropertyPopover *>(popover->content());
    if (!content || !content->grid())
        return nullptr;
    for (OptionCell *cell : content->grid()->cells()) {
        if (cell->keyword() == keyword)
            return cell;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for its namesake, which then runs once for each row.
class tst_PickerButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttons();
    void flexButtonPicksAndCloses();
    void clickingAgainStartsAfresh();
    void shadowButtonStaysOpenWhileEditing();
    void flexFromKeyboard();
    void shadowFromKeyboard();
    void buttonPressedFromTheKeyboard_data();
    void buttonPressedFromTheKeyboard();
    void flexGridKeys_data();
    void flexGridKeys();
};

// The buttons are never shown and have a null callback: this checks what construction alone gives,
// including a holder that has no popover yet.
void tst_PickerButtons::buttons()
{
    BoxShadowPickerButton shadow(QStringLiteral("box-shadow"), QStringLiteral("none"), nullptr);
    FlexPickerButton flex(QStringLiteral("flex-wrap"), QStringLiteral("wrap"), nullptr);
    QCOMPARE(shadow.toolTip(), QStringLiteral("Shadow editor"));
    QCOMPARE(flex.toolTip(), QStringLiteral("Visual controls"));
    QVERIFY(!shadow.icon().isNull());
    QVERIFY(!flex.icon().isNull());
    QVERIFY(shadow.holder() && !shadow.holder()->popover);
}

// Picking reports the keyword and closes the popover. The count is read again after the popover is
// gone, so a second report made while closing would be caught.
void tst_PickerButtons::flexButtonPicksAndCloses()
{
    Window window;
    QStringList picks;
    auto *button = new FlexPickerButton(QStringLiteral("flex-direction"), QStringLiteral("row"),
                                        [&picks](const QString &keyword) { picks.append(keyword); });
    window.layout->addWidget(button);
    QVERIFY(window.show());

    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> popover = button->holder()->popover;
    QVERIFY(isActive(popover));
    QVERIFY(cellOf(popover, QStringLiteral("row"))->isSelected());

    QTest::mouseClick(cellOf(popover, QStringLiteral("column-reverse")), Qt::LeftButton);
    QCOMPARE(picks, QStringList{"column-reverse"});
    // The QPointer turns null when the popover is deleted, so this waits for its destruction and
    // not just for it to be hidden.
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(picks.size(), 1);
}

void tst_PickerButtons::clickingAgainStartsAfresh()
{
    Window window;
    auto *button = new FlexPickerButton(QStringLiteral("flex-wrap"), QStringLiteral("wrap"), nullptr);
    window.layout->addWidget(button);
    QVERIFY(window.show());

    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> first = button->holder()->popover;
    QVERIFY(isActive(first));

    // The value changes after the first popover was built. The next one must mark nowrap and not
    // wrap, which shows that it is made from the button's present value.
    button->setCurrentValue(QStringLiteral("nowrap"));
    button->click(); // as a second click would, whether or not the first is still open
    QPointer<Popover> second = button->holder()->popover;
    QVERIFY(second && second != first);
    QVERIFY(isActive(second));
    QTRY_VERIFY(first.isNull());
    QVERIFY(cellOf(second, QStringLiteral("nowrap"))->isSelected());
    QVERIFY(!cellOf(second, QStringLiteral("wrap"))->isSelected());
    second->close();
}

void tst_PickerButtons::shadowButtonStaysOpenWhileEditing()
{
    Window window;
    QStringList changes;
    auto *button = new BoxShadowPickerButton(QStringLiteral("box-shadow"), QStringLiteral("1px 2px red"),
                                             [&changes](const QString &value) { changes.append(value); });
    window.layout->addWidget(button);
    QVERIFY(window.show());

    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> popover = button->holder()->popover;
    QVERIFY(isActive(popover));
    auto *editor = qobject_cast<BoxShadowPopover *>(popover->content());
    QVERIFY(editor);
    // Opened by a click, the popover has no dismissal to report, so the holder keeps no close
    // observer.
    QVERIFY(!button->holder()->closeObserver);

    // Typing 6 for the blur turns "1px 2px red" into "1px 2px 6px 0px red": the spread that was
    // missing is written out as 0px.
    commitInto(editor->rows().first()->field(ShadowSpec::Field::Blur), QStringLiteral("6"));
    QCOMPARE(changes, QStringList{"1px 2px 6px 0px red"});
    QVERIFY(popover && popover->isVisible());

    // The editor's callback survives the button.
    delete button;
    // The report still has the 6 typed earlier, so the open editor keeps its layers without the
    // button. The list it reports to has to outlive the popover.
    commitInto(editor->rows().first()->field(ShadowSpec::Field::X), QStringLiteral("3"));
    QCOMPARE(changes.last(), QStringLiteral("3px 2px 6px 0px red"));
    popover->close();
    QTRY_VERIFY(popover.isNull());
}

void tst_PickerButtons::flexFromKeyboard()
{
    Window window;
    QVERIFY(window.show());
    PopoverHolder holder;
    QStringList events;
    // Filled in only after the opening call returns. The pick callback captures it by reference,
    // so it points at the open popover by the time an option is clicked.
    QPointer<Popover> shown;
    openFlexPopoverFromKeyboard(
        QStringLiteral("justify-content"), QString(), holder, [&events] { events.append(QStringLiteral("dismiss")); },
        [&events, &shown](const QString &keyword) {
            events.append(
                keyword
                + (shown && shown->isVisible() ? QStringLiteral(" while open") : QStringLiteral(" after closing")));
        });
    shown = holder.popover;
    QVERIFY(isActive(shown));
    // Below the focused field.
    QVERIFY(shown->geometry().top() > window.field->mapToGlobal(QPoint(0, window.field->height())).y());

    QTest::mouseClick(cellOf(shown, QStringLiteral("space-evenly")), Qt::LeftButton);
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(events, (QStringList{"space-evenly while open", "dismiss"}));
}

void tst_PickerButtons::shadowFromKeyboard()
{
    Window window;
    QVERIFY(window.show());
    PopoverHolder holder;
    QStringList changes;
    int dismissals = 0;
    openBoxShadowPopoverFromKeyboard(
        QStringLiteral("text-shadow"), QString(), holder, [&dismissals] { ++dismissals; },
        [&changes](const QString &value) { changes.append(value); });
    QPointer<Popover> popover = holder.popover;
    QVERIFY(isActive(popover));
    auto *editor = qobject_cast<BoxShadowPopover *>(popover->content());
    QVERIFY(editor);
    // From the keyboard the first control takes the focus.
    QTRY_COMPARE(QApplication::focusWidget(), editor->addButton());

    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    // A text shadow has no spread, so the new layer is written with three lengths. Adding it is an
    // edit and not a pick: the popover stays and no dismissal is counted yet.
    QCOMPARE(changes, QStringList{"0px 1px 3px rgba(0, 0, 0, 0.10)"});
    QVERIFY(popover->isVisible());
    QCOMPARE(dismissals, 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(dismissals, 1);
}

void tst_PickerButtons::buttonPressedFromTheKeyboard_data()
{
    QTest::addColumn<bool>("flex");
    QTest::addColumn<int>("key");
    QTest::newRow("flexbox, Space") << true << int(Qt::Key_Space);
    QTest::newRow("flexbox, Return") << true << int(Qt::Key_Return);
    QTest::newRow("shadow, Space") << false << int(Qt::Key_Space);
    QTest::newRow("shadow, Return") << false << int(Qt::Key_Return);
}

// A picker button pressed from the keyboard opens its editor below it with
// the keyboard inside (the flexbox grid on the option in use), so the next
// key works in the editor; Escape closes it and gives the keyboard back.
void tst_PickerButtons::buttonPressedFromTheKeyboard()
{
    QFETCH(bool, flex);
    QFETCH(int, key);
    Window window;
    PickerButton *button = nullptr;
    if (flex)
        button = new FlexPickerButton(QStringLiteral("flex-wrap"), QStringLiteral("wrap"), nullptr);
    else
        button = new BoxShadowPickerButton(QStringLiteral("box-shadow"), QStringLiteral("none"), nullptr);
    window.layout->addWidget(button);
    QVERIFY(window.show());
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    QTest::keyClick(button, Qt::Key(key));
    QPointer<Popover> popover = button->holder()->popover;
    QVERIFY(isActive(popover));
    QWidget *expected = flex
        ? static_cast<QWidget *>(cellOf(popover, QStringLiteral("wrap")))
        : static_cast<QWidget *>(qobject_cast<BoxShadowPopover *>(popover->content())->addButton());
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    // The point at height() is the first row below the button, in screen coordinates; the popover
    // may start there or lower.
    QVERIFY(popover->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(popover.isNull());
    QTRY_COMPARE(QApplication::focusWidget(), button);
}

void tst_PickerButtons::flexGridKeys_data()
{
    // justify-content: three columns of flex-start center flex-end /
    // space-between space-around space-evenly; the value is "center".
    QTest::addColumn<QList<int>>("keys");
    // A row fills either focused or picked and leaves the other empty; picked decides which checks
    // run.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("picked"); // empty: nothing picked

    using Keys = QList<int>;
    QTest::newRow("Right") << Keys{Qt::Key_Right} << u"flex-end"_qs << QString();
    QTest::newRow("Left") << Keys{Qt::Key_Left} << u"flex-start"_qs << QString();
    QTest::newRow("Down") << Keys{Qt::Key_Down} << u"space-around"_qs << QString();
    QTest::newRow("Up at the top stays") << Keys{Qt::Key_Up} << u"center"_qs << QString();
    QTest::newRow("Right at the edge stays") << Keys{Qt::Key_Right, Qt::Key_Right} << u"flex-end"_qs << QString();
    // From center, Right gives flex-end, the second Right stays, Down gives space-evenly and Left
    // space-around. Had the second Right wrapped to space-between, Down and Left would not have
    // ended on space-around.
    QTest::newRow("no wrap to the next line")
        << Keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left} << u"space-around"_qs << QString();
    QTest::newRow("Down, Return picks") << Keys{Qt::Key_Down, Qt::Key_Return} << QString() << u"space-around"_qs;
    QTest::newRow("Enter picks") << Keys{Qt::Key_Left, Qt::Key_Enter} << QString() << u"flex-start"_qs;
    QTest::newRow("Space picks") << Keys{Qt::Key_Space} << QString() << u"center"_qs;
}

// In the flexbox grid the arrows move the keyboard between the options as
// they stand, and Return picks one.
void tst_PickerButtons::flexGridKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    QFETCH(QString, picked);
    Window window;
    QStringList picks;
    auto *button = new FlexPickerButton(QStringLiteral("justify-content"), QStringLiteral("center"),
                                        [&picks](const QString &keyword) { picks.append(keyword); });
    window.layout->addWidget(button);
    QVERIFY(window.show());
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QPointer<Popover> popover = button->holder()->popover;
    QVERIFY(isActive(popover));
    // The keys below go to whichever widget has the focus, so the first has to wait until the
    // option in use has it.
    QTRY_COMPARE(QApplication::focusWidget(), cellOf(popover, QStringLiteral("center")));

    // The focused widget is read afresh for each key, as an arrow moves the focus to another cell.
    // In "Down, Return picks" the Down goes to center and the Return to space-around.
    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    if (picked.isEmpty()) {
        QCOMPARE(picks, QStringList());
        QCOMPARE(QApplication::focusWidget(), cellOf(popover, focused));
        popover->close();
    } else {
        QTRY_COMPARE(picks, QStringList{picked});
        QTRY_VERIFY(popover.isNull());
    }
}

// Expands to a main() that makes the QApplication. The .moc include is needed because the Q_OBJECT
// class is defined in a .cpp.
QTEST_MAIN(tst_PickerButtons)
#include "tst_pickerbuttons.moc"
