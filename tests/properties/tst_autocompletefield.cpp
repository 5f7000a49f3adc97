/*
 * Tests a line edit with a suggestion menu, and the text functions that step the numbers in it.
 * The widget tests go through show(), which builds a new FieldWindow with the focus on the
 * neighbouring line edit; a test then installs the handlers it needs, gives the field the focus
 * and sends keys or clicks. Handlers, the submit signal and keys the field ignored all write to
 * one log, so order is checked as well as presence. The nudge and decimalPlaces tables call their
 * functions without a widget.
 */
#include "properties/AutocompleteField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using velorin::properties::AutocompleteField;
using velorin::properties::NudgeDirection;

namespace {

// The field in a window, with a second field to take the focus and a log of
// what the field reported and which keys it let through to its parent.
class FieldWindow : public QWidget
{
public:
    // Creation order is tab order: field first, then next, which is where an unhandled Tab has to
    // land. The submit entry is connected here and not in install(), so it is logged even in rows
    // without callbacks.
    FieldWindow()
    {
        auto *layout = new QVBoxLayout(this);
        field = new AutocompleteField(this);
        next = new QLineEdit(this);
        layout->addWidget(field);
        layout->addWidget(next);
        connect(field, &QLineEdit::returnPressed, this, [this] { log.append(QStringLiteral("submit")); });
        resize(300, 100);
    }

    // Sets a handler only for the names listed, so leaving a name out tests the field with that
    // handler unset. A name other than these four is ignored silently and would show only as an
    // entry missing from the log.
    void install(const QStringList &callbacks)
    {
        if (callbacks.contains(u"confirm"_qs))
            field->setOnConfirm([this] { log.append(QStringLiteral("confirm")); });
        if (callbacks.contains(u"escape"_qs))
            field->setOnEscape([this] { log.append(QStringLiteral("escape")); });
        if (callbacks.contains(u"tab"_qs))
            field->setOnTab([this] { log.append(QStringLiteral("tab")); });
        if (callbacks.contains(u"shifttab"_qs))
            field->setOnShiftTab([this] { log.append(QStringLiteral("shifttab")); });
    }

    AutocompleteField *field = nullptr;
    QLineEdit *next = nullptr;
    QStringList log;

protected:
    // Runs for keys the field ignored, since Qt passes an ignored key event up to the parent
    // widget.
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses a modifier on its own before the key it goes with.
        if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt)
            return;
        // The key is written without its modifiers, so an ignored Return gives "parent:Return".
        log.append(QStringLiteral("parent:") + QKeySequence(event->key()).toString());
    }
};

// Keys as the table writes them: "Down", "Shift+Tab", "Ctrl+Tab", or
// "type:abc" for typed text.
void press(QWidget *widget, const QString &key)
{
    // The prefix is five characters long, so "type:w" types "w".
    if (key.startsWith(u"type:")) {
        QTest::keyClicks(widget, key.sliced(5));
        return;
    }
    // Only the first combination of the sequence is sent: one table entry is one key press.
    const QKeySequence sequence = QKeySequence::fromString(key);
    const QKeyCombination combination = sequence[0];
    Qt::Key pressed = combination.key();
    Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // A keyboard's Shift+Tab reaches Qt widgets as Key_Backtab with Shift still held, while the
    // parsed text gives Key_Tab with Shift. Ctrl+Tab stays Key_Tab.
    if (pressed == Qt::Key_Tab && modifiers.testFlag(Qt::ShiftModifier))
        pressed = Qt::Key_Backtab;
    QTest::keyClick(widget, pressed, modifiers);
}

// Returns s01 to s20. That is more than the twelve suggestions the menu lists, and each contains
// "s", so the one list tests the limit both with and without a typed text.
QStringList twentySuggestions()
{
    QStringList suggestions;
    for (int i = 1; i <= 20; ++i)
        suggestions.append(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));
    return suggestions;
}

// Three of the four contain "col" in lower case, so the text "COL" also checks that matching
// ignores case; width is the one that must drop out.
const QStringList colours = {u"color"_qs, u"background-color"_qs, u"column-gap"_qs, u"width"_qs};

} // namespace

// The field's menu and keys, and the number stepping behind Up and Down.
class tst_AutocompleteField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this slot by its name and calls it after each test function and each data row,
    // failed ones included.
    void cleanup();

    void menuRows_data();
    void menuRows();
    void keys_data();
    void keys();
    void tabMovesTheFocusWithoutAHandler();
    void clickingARowTakesItWithoutConfirm();
    void menuNeverTakesTheFocus();

    void nudge_data();
    void nudge();
    void nudgeIgnoresTheLocale();
    void decimalPlaces_data();
    void decimalPlaces();

private:
    // Owns the window of the current row. The pointer show() returns is valid until the next
    // show() or cleanup().
    std::unique_ptr<FieldWindow> m_window;
    FieldWindow *show(const QString &text, const QStringList &suggestions, bool showOnFocus = true,
                      bool numericStep = false);
};

void tst_AutocompleteField::cleanup()
{
    m_window.reset();
    // nudgeIgnoresTheLocale() changes the default for the whole process, so without this line
    // German would stay in force for the tests after it.
    QLocale::setDefault(QLocale::c());
}

// Returns null when the window does not become active, and the callers check that with QVERIFY.
// The macro returns from the function it stands in, so a check in this helper could not end the
// test.
FieldWindow *tst_AutocompleteField::show(const QString &text, const QStringList &suggestions, bool showOnFocus,
                                         bool numericStep)
{
    m_window = std::make_unique<FieldWindow>();
    m_window->field->setText(text);
    m_window->field->setSuggestions(suggestions);
    m_window->field->setShowSuggestionsOnFocus(showOnFocus);
    m_window->field->setAllowNumericStep(numericStep);
    // Makes next the window's focus widget, so activating the window does not focus the field. The
    // field gets the focus when the test gives it, after the handlers are in place.
    m_window->next->setFocus();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return nullptr;
    return m_window.get();
}

// What the menu lists for a text when the field takes the focus.
void tst_AutocompleteField::menuRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("suggestions");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("empty text: the first twelve") << QString() << twentySuggestions() << twentySuggestions().mid(0, 12);
    QTest::newRow("typed row first, then containing, in order")
        << u"COL"_qs << colours << QStringList{u"COL"_qs, u"color"_qs, u"background-color"_qs, u"column-gap"_qs};
    // The typed row is not merged with an equal suggestion, so "width" is listed twice.
    QTest::newRow("a suggestion equal to the text stays")
        << u"width"_qs << colours << QStringList{u"width"_qs, u"width"_qs};
    // isMenuShown() is expected to be true here as well, although there is nothing to list; it is
    // the list widget that is hidden.
    QTest::newRow("spaces only: no typed row, nothing contains them") << u"  "_qs << colours << QStringList();
    // The typed row comes on top of the limit: 1 + 12 = 13 rows.
    QTest::newRow("at most twelve matches")
        << u"s"_qs << twentySuggestions() << (QStringList{u"s"_qs} + twentySuggestions().mid(0, 12));
}

void tst_AutocompleteField::menuRows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, suggestions);
    QFETCH(QStringList, rows);
    FieldWindow *window = show(text, suggestions);
    QVERIFY(window);
    window->field->setFocus();
    QTRY_VERIFY(window->field->isMenuShown());
    QCOMPARE(window->field->menuRows(), rows);
    QCOMPARE(window->field->selectedIndex(), 0);
    QAbstractItemView *list = window->field->menuList();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), rows.size());
    // isVisibleTo() tells whether the list is hidden within its own window, whether or not that
    // window is on screen yet, so nothing has to be waited for.
    QCOMPARE(list->isVisibleTo(list->window()), !rows.isEmpty());
}

// Keys with the menu shown and hidden. The field starts focused; callbacks
// lists the handlers installed; log is what the field reported, in order
// ("submit" is QLineEdit's returnPressed), and "parent:KEY" a key the field
// let through.
void tst_AutocompleteField::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("suggestions");
    QTest::addColumn<bool>("showOnFocus");
    QTest::addColumn<bool>("numericStep");
    QTest::addColumn<QStringList>("callbacks");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<bool>("menuShown");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("log");

    // With all four installed, a handler run by mistake leaves an extra log entry and fails the
    // row.
    const QStringList all = {u"confirm"_qs, u"escape"_qs, u"tab"_qs, u"shifttab"_qs};
    // An empty text has no typed row, so row 0 is already the suggestion s01.
    QTest::newRow("shown: Return takes the first suggestion, then confirm")
        << QString() << twentySuggestions() << true << false << all << QStringList{u"Return"_qs} << u"s01"_qs << false
        << 0 << QStringList{u"confirm"_qs};
    // Row 0 repeats the typed text, so taking it changes nothing, yet confirm still runs.
    QTest::newRow("shown: Return on the typed row keeps the text")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Return"_qs} << u"COL"_qs << false << 0
        << QStringList{u"confirm"_qs};
    QTest::newRow("shown: Down, Return takes the next row")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Down"_qs, u"Return"_qs} << u"color"_qs << false
        << 0 << QStringList{u"confirm"_qs};
    // The menu uses up the first Return. The second finds it hidden and goes through QLineEdit,
    // which emits returnPressed and then ignores the key, so "submit" is logged before the
    // window's entry.
    QTest::newRow("shown: the Return after a taken row is the field's submit")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Down"_qs, u"Return"_qs, u"Return"_qs}
        << u"color"_qs << false << 0 << QStringList{u"confirm"_qs, u"submit"_qs, u"parent:Return"_qs};
    // The caret is at the end of the taken text, so the "s" gives "colors". No suggestion contains
    // that, and the menu is shown all the same.
    QTest::newRow("shown: typing after a taken row shows the menu again")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Down"_qs, u"Return"_qs, u"type:s"_qs}
        << u"colors"_qs << true << 0 << QStringList{u"confirm"_qs};
    QTest::newRow("shown: one suggestion is row 0")
        << QString() << QStringList{u"auto"_qs} << true << false << all << QStringList{u"Return"_qs} << u"auto"_qs
        << false << 0 << QStringList{u"confirm"_qs};
    QTest::newRow("shown: Up on row 0 stays") << u"COL"_qs << colours << true << false << all << QStringList{u"Up"_qs}
                                              << u"COL"_qs << true << 0 << QStringList();
    // The rows are COL, color, background-color and column-gap, so three presses reach index 3;
    // the fourth and fifth must neither wrap round nor go past it.
    QTest::newRow("shown: Down stops at the last row")
        << u"COL"_qs << colours << true << false << all
        << QStringList{u"Down"_qs, u"Down"_qs, u"Down"_qs, u"Down"_qs, u"Down"_qs} << u"COL"_qs << true << 3
        << QStringList();
    QTest::newRow("shown: Escape hides without onEscape")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Escape"_qs} << u"COL"_qs << false << 0
        << QStringList();
    QTest::newRow("shown then hidden: the second Escape is reported")
        << u"COL"_qs << colours << true << false << all << QStringList{u"Escape"_qs, u"Escape"_qs} << u"COL"_qs << false
        << 0 << QStringList{u"escape"_qs};
    // The empty log is the check: an Escape let through would appear as "parent:Escape".
    QTest::newRow("hidden: Escape without a handler is still taken")
        << u"COL"_qs << colours << false << false << QStringList() << QStringList{u"Escape"_qs} << u"COL"_qs << false
        << 0 << QStringList();
    // confirm is installed but must not run, because no menu row is being taken.
    QTest::newRow("hidden: Return is left to the field's submit")
        << u"COL"_qs << colours << false << false << all << QStringList{u"Return"_qs} << u"COL"_qs << false << 0
        << QStringList{u"submit"_qs, u"parent:Return"_qs};
    // Stepping is switched on, but "auto" holds no number. Keys let through would be logged by the
    // window.
    QTest::newRow("hidden: Up and Down without a number change nothing and are taken")
        << u"auto"_qs << colours << false << true << all << QStringList{u"Up"_qs, u"Down"_qs} << u"auto"_qs << false
        << 0 << QStringList();
    QTest::newRow("not shown on focus: typing shows it")
        << QString() << colours << false << false << all << QStringList{u"type:w"_qs} << u"w"_qs << true << 0
        << QStringList();
    // Down gives 9px and Up brings back 10px; the menu stays shown through both edits.
    QTest::newRow("shown: a number steps instead of moving the highlight")
        << u"10px"_qs << QStringList{u"10px"_qs, u"auto"_qs} << true << true << all << QStringList{u"Down"_qs, u"Up"_qs}
        << u"10px"_qs << true << 0 << QStringList();
    QTest::newRow("shown: Up steps 10px to 11px and shows row 0")
        << u"10px"_qs << QStringList{u"auto"_qs} << true << true << all << QStringList{u"Up"_qs} << u"11px"_qs << true
        << 0 << QStringList();
    QTest::newRow("Tab goes to onTab on the next turn")
        << u"x"_qs << colours << false << false << all << QStringList{u"Tab"_qs} << u"x"_qs << false << 0
        << QStringList{u"tab"_qs};
    QTest::newRow("Shift+Tab goes to onShiftTab")
        << u"x"_qs << colours << false << false << all << QStringList{u"Shift+Tab"_qs} << u"x"_qs << false << 0
        << QStringList{u"shifttab"_qs};
    QTest::newRow("Ctrl+Tab counts as Tab")
        << u"x"_qs << colours << false << false << all << QStringList{u"Ctrl+Tab"_qs} << u"x"_qs << false << 0
        << QStringList{u"tab"_qs};
}

void tst_AutocompleteField::keys()
{
    QFETCH(QString, text);
    QFETCH(QStringList, suggestions);
    QFETCH(bool, showOnFocus);
    QFETCH(bool, numericStep);
    QFETCH(QStringList, callbacks);
    QFETCH(QStringList, keys);

    FieldWindow *window = show(text, suggestions, showOnFocus, numericStep);
    QVERIFY(window);
    window->install(callbacks);
    window->field->setFocus();
    QTRY_VERIFY(window->field->hasFocus());
    for (const QString &key : std::as_const(keys))
        press(window->field, key);
    QCoreApplication::processEvents(); // the Tab handlers run on the next turn

    // QTEST compares with the named column of the current row, so the expected values are not
    // fetched above.
    QTEST(window->field->text(), "expectedText");
    QTEST(window->field->isMenuShown(), "menuShown");
    QTEST(window->field->selectedIndex(), "selected");
    QTEST(window->log, "log");
    // Holds for the Tab rows too: with a handler installed, the key must not also move the focus.
    QVERIFY(window->field->hasFocus());
}

void tst_AutocompleteField::tabMovesTheFocusWithoutAHandler()
{
    // Only Shift+Tab handled: Tab keeps its ordinary meaning.
    FieldWindow *window = show(u"x"_qs, colours, false);
    QVERIFY(window);
    window->install({u"shifttab"_qs});
    window->field->setFocus();
    QTRY_VERIFY(window->field->hasFocus());
    QTest::keyClick(window->field, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(window->log, QStringList{u"shifttab"_qs});
    QVERIFY(window->field->hasFocus());
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_VERIFY(window->next->hasFocus());
    // The log is unchanged, so the Tab went into the focus move and did not reach the window as a
    // key.
    QCOMPARE(window->log, QStringList{u"shifttab"_qs});
}

void tst_AutocompleteField::clickingARowTakesItWithoutConfirm()
{
    FieldWindow *window = show(u"COL"_qs, colours);
    QVERIFY(window);
    window->install({u"confirm"_qs});
    window->field->setFocus();
    QTRY_VERIFY(window->field->isMenuShown());
    // Fetched once and used again after the menu was hidden and shown, so the field has to keep
    // the same view.
    QAbstractItemView *list = window->field->menuList();

    // The typed-text row changes nothing and leaves the menu hidden.
    const QRect typed = list->visualRect(list->model()->index(0, 0));
    // Item views take mouse events on their viewport, and visualRect() is in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, typed.center());
    QCOMPARE(window->field->text(), u"COL"_qs);
    QVERIFY(!window->field->isMenuShown());

    // Typing shows it again; a suggestion clicked is taken, and the menu
    // stays hidden on it.
    QTest::keyClick(window->field, Qt::Key_Backspace);
    QVERIFY(window->field->isMenuShown());
    // Backspace leaves "CO", which matches the same three: CO, color, background-color,
    // column-gap. Index 2 is background-color.
    QCOMPARE(window->field->menuRows().value(2), u"background-color"_qs);
    const QRect second = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(window->field->text(), u"background-color"_qs);
    // confirm is installed, so the empty log shows that neither click ran it, unlike Return on a
    // row.
    QCOMPARE(window->log, QStringList());
    QVERIFY(!window->field->isMenuShown());
    QVERIFY(window->field->hasFocus());
}

void tst_AutocompleteField::menuNeverTakesTheFocus()
{
    FieldWindow *window = show(QString(), colours);
    QVERIFY(window);
    window->field->setFocus();
    QTRY_VERIFY(window->field->isMenuShown());
    QWidget *menu = window->field->menuList()->window();
    QTRY_VERIFY(menu->isVisible());
    // The focus policy, the active window and the focus widget are checked apart, because a menu
    // that refuses the focus could still take the activation from the field's window.
    QVERIFY(menu->focusPolicy() == Qt::NoFocus);
    QCOMPARE(QApplication::activeWindow(), window);
    QCOMPARE(QApplication::focusWidget(), window->field);
    // Losing the focus hides it.
    window->next->setFocus();
    QTRY_VERIFY(!window->field->isMenuShown());
    QVERIFY(!menu->isVisible());
}

// The stepping table: the cases the arrow keys were designed for, then the
// texts in which a digit is not a number of its own.
void tst_AutocompleteField::nudge_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("up");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("result"); // "-" for none

    // Empty flags mean a step of 1. In the rows below Shift steps by 10, Alt by 0.1, and the two
    // together by 1 again.
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    QTest::newRow("10px up") << u"10px"_qs << true << none << u"11px"_qs;
    QTest::newRow("10px down, Shift") << u"10px"_qs << false << shift << u"0px"_qs;
    QTest::newRow("10px up, Alt") << u"10px"_qs << true << alt << u"10.1px"_qs;
    QTest::newRow("10px up, Shift+Alt") << u"10px"_qs << true << shiftAlt << u"11px"_qs;
    // Spelled out as flags because Qt Test checks each value's type against its column, and a bare
    // Qt::ControlModifier is the enum, not the flags type.
    QTest::newRow("Ctrl changes nothing")
        << u"10px"_qs << true << Qt::KeyboardModifiers(Qt::ControlModifier) << u"11px"_qs;
    QTest::newRow("2px down, Alt") << u"2px"_qs << false << alt << u"1.9px"_qs;
    QTest::newRow("1.5em up") << u"1.5em"_qs << true << none << u"2.5em"_qs;
    QTest::newRow("written trailing zero goes") << u"1.50rem"_qs << true << alt << u"1.6rem"_qs;
    QTest::newRow("10.0px up") << u"10.0px"_qs << true << none << u"11px"_qs;
    QTest::newRow("0.9 up, Alt") << u"0.9"_qs << true << alt << u"1"_qs;
    // The step is added and not rounded to a multiple of itself: 1.25 - 0.1 = 1.15.
    QTest::newRow("1.25 down, Alt") << u"1.25"_qs << false << alt << u"1.15"_qs;
    QTest::newRow("0.05 down, Alt") << u"0.05"_qs << false << alt << u"-0.05"_qs;
    QTest::newRow("-5px up") << u"-5px"_qs << true << none << u"-4px"_qs;
    QTest::newRow("-10px up, Shift") << u"-10px"_qs << true << shift << u"0px"_qs;
    QTest::newRow("0 down") << u"0"_qs << false << none << u"-1"_qs;
    QTest::newRow("999 up") << u"999"_qs << true << none << u"1000"_qs;
    QTest::newRow("leading zeros go") << u"007px"_qs << true << none << u"8px"_qs;
    QTest::newRow("100% down, Shift") << u"100%"_qs << false << shift << u"90%"_qs;
    QTest::newRow("only the first number") << u"10px 20px"_qs << true << none << u"11px 20px"_qs;
    QTest::newRow("calc") << u"calc(100% - 20px)"_qs << true << none << u"calc(101% - 20px)"_qs;
    QTest::newRow("rgba") << u"rgba(0, 0, 0, 0.25)"_qs << true << none << u"rgba(1, 0, 0, 0.25)"_qs;
    // The digits of #333 are passed over, so the first number is the 0 after it.
    QTest::newRow("hex colour skipped") << u"#333 0 2px 4px"_qs << true << none << u"#333 1 2px 4px"_qs;
    QTest::newRow("digit in a function name")
        << u"translate3d(10px, 0, 0)"_qs << true << none << u"translate3d(11px, 0, 0)"_qs;
    QTest::newRow("#fff") << u"#fff"_qs << true << none << u"-"_qs;
    QTest::newRow("#1a2b3c") << u"#1a2b3c"_qs << false << none << u"-"_qs;
    QTest::newRow("auto") << u"auto"_qs << true << none << u"-"_qs;
    QTest::newRow("empty") << QString() << true << none << u"-"_qs;
    // The sign is part of the number and is replaced with it: 1 - 10 gives "-9", not "+-9".
    QTest::newRow("plus sign") << u"+1"_qs << false << shift << u"-9"_qs;

    // A number read from its point: .5 is 0.5.
    QTest::newRow(".5em up") << u".5em"_qs << true << none << u"1.5em"_qs;
    QTest::newRow(".5em down, Alt") << u".5em"_qs << false << alt << u"0.4em"_qs;
    QTest::newRow("-.5 up") << u"-.5"_qs << true << none << u"0.5"_qs;
    // Digits that are not a number of their own stay.
    QTest::newRow("variable name") << u"var(--space-2)"_qs << true << none << u"-"_qs;
    // The 2 belongs to the name --space-2, so the first number is the 4 of the fallback.
    QTest::newRow("variable with a fallback") << u"var(--space-2, 4px)"_qs << true << none << u"var(--space-2, 5px)"_qs;
    QTest::newRow("name with a digit") << u"matrix3d(1, 0, 0, 1)"_qs << true << none << u"matrix3d(2, 0, 0, 1)"_qs;
    QTest::newRow("name ending in a digit") << u"h2"_qs << true << none << u"-"_qs;
    // The minus continues the name, so this is not read as a followed by -5.
    QTest::newRow("minus inside a name") << u"a-5"_qs << true << none << u"-"_qs;
    QTest::newRow("url") << u"url(bg2.png)"_qs << true << none << u"-"_qs;
    QTest::newRow("url, then a number") << u"url(img/bg2.png) 10px"_qs << true << none << u"url(img/bg2.png) 11px"_qs;
    QTest::newRow("bare file name") << u"bg2.png"_qs << true << none << u"-"_qs;
    QTest::newRow("string") << u"\"Font 2\" 3px"_qs << true << none << u"\"Font 2\" 4px"_qs;
    QTest::newRow("single-quoted string") << u"'a1'"_qs << true << none << u"-"_qs;
    QTest::newRow("comment") << u"/* 3 */ 1px"_qs << true << none << u"/* 3 */ 2px"_qs;
    QTest::newRow("exponent passed over") << u"1e3 5px"_qs << true << none << u"1e3 6px"_qs;
    QTest::newRow("em is a unit, not an exponent") << u"2em"_qs << false << none << u"1em"_qs;
    // The number ends where its unit begins, so the 2 of px2 stays.
    QTest::newRow("unit with digits") << u"10px2"_qs << true << none << u"11px2"_qs;
}

void tst_AutocompleteField::nudge()
{
    QFETCH(QString, text);
    QFETCH(bool, up);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, result);
    // Turns "no number found" into the table's "-". A stepped text has a digit in it, so the two
    // cannot be confused.
    const std::optional<QString> stepped =
        velorin::properties::nudgeNumeric(text, up ? NudgeDirection::Up : NudgeDirection::Down, modifiers);
    QCOMPARE(stepped.value_or(u"-"_qs), result);
}

void tst_AutocompleteField::nudgeIgnoresTheLocale()
{
    // German uses a comma for the decimal point and a point between thousands, so locale-aware
    // code could misread 1.4 or write 1010 as 1.010.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(velorin::properties::nudgeNumeric(u"1.4em", NudgeDirection::Up, Qt::AltModifier), u"1.5em"_qs);
    QCOMPARE(velorin::properties::nudgeNumeric(u"0.5", NudgeDirection::Up, {}), u"1.5"_qs);
    QCOMPARE(velorin::properties::nudgeNumeric(u"1000px", NudgeDirection::Up, Qt::ShiftModifier), u"1010px"_qs);

    // Through the keys of a field as well.
    FieldWindow *window = show(u"1.5em"_qs, {}, false, true);
    QVERIFY(window);
    window->field->setFocus();
    QTRY_VERIFY(window->field->hasFocus());
    QTest::keyClick(window->field, Qt::Key_Up);
    QCOMPARE(window->field->text(), u"2.5em"_qs);
    // Starts from the 2.5em just written: 2.5 - 0.1 must come out as 2.4, not 2,4.
    QTest::keyClick(window->field, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(window->field->text(), u"2.4em"_qs);
}

void tst_AutocompleteField::decimalPlaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("places");
    QTest::newRow("none") << u"10"_qs << qsizetype(0);
    QTest::newRow("two") << u"1.25"_qs << qsizetype(2);
    // The characters after the first point are "2.3", and the second point counts as one of them:
    // 3.
    QTest::newRow("after the first point") << u"1.2.3"_qs << qsizetype(3);
    // The emoji takes two UTF-16 units, so counting QString units would give 2.
    QTest::newRow("a character beyond U+FFFF counts once") << u"1.\U0001F600"_qs << qsizetype(1);
}

void tst_AutocompleteField::decimalPlaces()
{
    QFETCH(QString, text);
    QTEST(velorin::properties::decimalPlaces(text), "places");
}

// Creates the QApplication the widgets need. The moc output is included below it because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_AutocompleteField)
#include "tst_autocompletefield.moc"
