/*
 * Drives one PropertyRowView in a small window of its own and checks what it reports, which fields
 * and buttons it shows, and how it divides its width. RowUnderTest stands in for the row's owner:
 * it turns the row's signals into text lines in a log and opens and closes the edit in reply. The
 * function run() feeds the row a script of clicks and keys, and the test then compares the log
 * with the expected lines, so both the content and the order of the reports count. Most cases come
 * from data tables, and each builds a new row. The last tests leave the log aside and measure
 * labels, fields and the tooltip in pixels.
 */
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "properties/AutocompleteField.h"
#include "properties/ElidedLabel.h"
#include "properties/GlyphButton.h"
#include "properties/PanelLook.h"
#include "properties/PropertyRowView.h"
#include "properties/RowTools.h"
#include "properties/VariablePickerPopover.h"
#include "properties/VariablePickerPopup.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QToolTip>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using velorin::model::CSSProperty;
using velorin::model::CSSVariables;
using velorin::properties::AutocompleteField;
using velorin::properties::PickerKind;
using velorin::properties::PropertyField;
using velorin::properties::PropertyRowView;
using velorin::properties::VariablePickerPopover;
namespace PanelLook = velorin::properties::PanelLook;

// How much room a row has for its name and its value.
enum class RowRoom { BothWhole, ValueCut, NameCut };
// QTest::addColumn and QFETCH carry RowRoom through QVariant, which needs this declaration. The
// macro has to stand at global scope, so the enum comes before the unnamed namespace.
Q_DECLARE_METATYPE(RowRoom)

namespace {

// One row in a window, with a stand-in for the panel: it puts the row in
// edit mode when it reports a start, ends the edit on the next turn after a
// commit, Tab or cancel (as the panel's redraw does), and logs every report.
struct RowUnderTest
{
    // The row is bound before the signals are connected, so nothing reported by this first bind
    // can reach the log.
    RowUnderTest(const CSSProperty &property, bool mixed, const CSSVariables &variables)
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 60);
        row = new PropertyRowView(window.get());
        row->setGeometry(0, 0, 420, PropertyRowView::rowHeight);
        row->bind(property, mixed, variables);
        // Sender and receiver share a thread, so this runs inside the emit: the row is already in
        // edit mode when editStarted returns to it.
        QObject::connect(row, &PropertyRowView::editStarted, row, [this] {
            log.append(QStringLiteral("start"));
            row->setEditing(true);
        });
        QObject::connect(row, &PropertyRowView::liveChanged, row, [this](const QString &name, const QString &value) {
            log.append(QStringLiteral("live ") + name + u':' + value);
        });
        // Captures this by value and is copied into the three connections below, so it may outlive
        // the constructor. Because the connections hold the address of this struct, a RowUnderTest
        // must not be moved once built.
        const auto endLater = [this](const QString &what) {
            log.append(what);
            // The delay lets the row finish handling its key before the edit closes. Closing can
            // itself report a commit, which posts a second timer; isEditing() is false by then, so
            // "end" is logged once. "end" is appended before setEditing(false), so reports made
            // while closing come after it. With the row as context object, the timer is dropped if
            // the row is destroyed first.
            QTimer::singleShot(0, row, [this] {
                if (row->isEditing()) {
                    log.append(QStringLiteral("end"));
                    row->setEditing(false);
                }
            });
        };
        QObject::connect(row, &PropertyRowView::commitRequested, row,
                         [endLater] { endLater(QStringLiteral("commit")); });
        QObject::connect(row, &PropertyRowView::tabCommitRequested, row,
                         [endLater] { endLater(QStringLiteral("tab")); });
        QObject::connect(row, &PropertyRowView::cancelRequested, row,
                         [endLater] { endLater(QStringLiteral("cancel")); });
        QObject::connect(row, &PropertyRowView::pickerChanged, row, [this](const QString &value, PickerKind) {
            log.append(QStringLiteral("picker-live ") + value);
        });
        QObject::connect(row, &PropertyRowView::pickerCommitted, row, [this](const QString &value, PickerKind kind) {
            // Kinds other than Color share the prefix "editor", so the log tells a colour from the
            // rest but not those from each other.
            log.append((kind == PickerKind::Color ? QStringLiteral("color ") : QStringLiteral("editor ")) + value);
        });
        QObject::connect(row, &PropertyRowView::deleteRequested, row, [this] { log.append(QStringLiteral("delete")); });
    }

    // The window has to be active, because hasFocus() and focusWidget() work only within the
    // active window. Returns false if activation times out, and the tests stop there.
    bool show()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    // Looked up anew for each key step, since the focus can move between the name and value fields
    // in the middle of a script.
    QWidget *focus() const { return QApplication::focusWidget(); }

    std::unique_ptr<QWidget> window;
    PropertyRowView *row = nullptr; // owned by window
    QStringList log;
};

// Runs a script on the row: "click name", "click value", "click colon",
// "type TEXT" (into the focused field), "key NAME" (Return, Escape, Tab),
// "turn" (the event loop finishes a turn). A click waits for its field to
// take the focus when it starts an edit.
bool run(RowUnderTest &test, const QStringList &script)
{
    for (const QString &line : script) {
        // Only the first space separates command and argument; later ones belong to the text.
        // "type  1px " with two spaces after the command gives the argument " 1px ", with its
        // leading and trailing space kept.
        const qsizetype space = line.indexOf(u' ');
        const QString command = space < 0 ? line : line.first(space);
        const QString argument = space < 0 ? QString() : line.sliced(space + 1);
        if (command == u"click") {
            // Positions are in the row's coordinates. An argument other than "name" or "value"
            // lands 6 pixels right of the name area, which is where the colon case clicks.
            QPoint at;
            if (argument == u"name")
                at = {6, PropertyRowView::rowHeight / 2};
            else if (argument == u"value")
                at = test.row->valueArea().center();
            else
                at = {test.row->nameArea().right() + 6, PropertyRowView::rowHeight / 2};
            QTest::mouseClick(test.row, Qt::LeftButton, {}, at);
            if (argument != u"colon") {
                // Read once, right after the click, so the field must exist by then. A null field
                // never satisfies the wait, and the script fails when it times out instead of
                // crashing.
                AutocompleteField *field = argument == u"name" ? test.row->nameField() : test.row->valueField();
                if (!QTest::qWaitFor([&] { return field && field->hasFocus(); }))
                    return false;
            }
        } else if (command == u"type") {
            // Sends one press and release per character, so a field that reports live changes does
            // so once per character: "2em" gives "2", "2e" and "2em".
            QTest::keyClicks(test.focus(), argument);
        } else if (command == u"key") {
            // The name is parsed as a key sequence and its first combination is used, so modifiers
            // such as "Shift+Tab" would work too.
            const QKeyCombination key = QKeySequence::fromString(argument)[0];
            QTest::keyClick(test.focus(), key.key(), key.keyboardModifiers());
        } else if (command == u"turn") {
            // Lets the zero timer from endLater fire, so that "end" and whatever the row reports
            // while closing are in the log. A script without this step is compared while the edit
            // is still open.
            QTest::qWait(0);
            QCoreApplication::processEvents();
        } else {
            // A mistyped step fails the script instead of being skipped, which could otherwise let
            // a test pass without doing its work.
            qWarning("unknown step %s", qPrintable(line));
            return false;
        }
    }
    return true;
}

} // namespace

// A declaration row on its own: what it reports for each key and click, its
// variable button and picker, and the values the value editors hand it.
class tst_PropertyRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order declared, with initTestCase first. A slot ending in
    // _data is not a test: it fills the table for the slot of the same name, which then runs once
    // per row.
    void initTestCase();

    void reports_data();
    void reports();
    void returnInTheNameFieldMovesToTheValue();
    void aClickInsideTheEditMovesBetweenFields();
    void aChangeOfTheDeclarationOutsideAnEdit();
    void variableButton_data();
    void variableButton();
    void choosingAVariable_data();
    void choosingAVariable();
    void editorValues_data();
    void editorValues();
    void deleteButton();
    void nameKeepsItsColumnBeforeTheValue_data();
    void nameKeepsItsColumnBeforeTheValue();
    void aHugeValuesTooltipFitsItsText();

private:
    // A member, so it is built before the first test and lives until the last one has finished.
    velorin::test::TemporarySettings m_settings;
};

// If this check fails, QtTest runs none of the other tests.
void tst_PropertyRow::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

// Each script starts on the row "padding: 4px" (or a Mixed "color: red").
void tst_PropertyRow::reports_data()
{
    // The values streamed into each row below must follow this column order and these types, and
    // QFETCH finds them by these names.
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("log");

    // Typing gives the first live report, Return the second one and the commit. The turn then
    // closes the edit, and the row reports the value and commits again. The log holds "8" and not
    // "4px8", so typing replaces the old value.
    QTest::newRow("Return commits the typed value, then once more when the edit ends")
        << false << QStringList{u"click value"_qs, u"type 8"_qs, u"key Return"_qs, u"turn"_qs}
        << QStringList{u"start"_qs, u"live padding:8"_qs, u"live padding:8"_qs, u"commit"_qs,
                       u"end"_qs,   u"live padding:8"_qs, u"commit"_qs};
    // Three live reports come from the keys and the fourth from Tab itself. Tab logs "tab" in
    // place of "commit"; the ordinary commit follows when the edit closes.
    QTest::newRow("Tab commits through the hand-on")
        << false << QStringList{u"click value"_qs, u"type 2em"_qs, u"key Tab"_qs, u"turn"_qs}
        << QStringList{u"start"_qs,
                       u"live padding:2"_qs,
                       u"live padding:2e"_qs,
                       u"live padding:2em"_qs,
                       u"live padding:2em"_qs,
                       u"tab"_qs,
                       u"end"_qs,
                       u"live padding:2em"_qs,
                       u"commit"_qs};
    // Each space typed is reported as it stands, and only the report just before the commit
    // carries "1px". There is no turn, so no "end" is expected.
    QTest::newRow("spaces are reported live and trimmed at the commit")
        << false << QStringList{u"click value"_qs, u"type  1px "_qs, u"key Return"_qs}
        << QStringList{u"start"_qs,
                       u"live padding: "_qs,
                       u"live padding: 1"_qs,
                       u"live padding: 1p"_qs,
                       u"live padding: 1px"_qs,
                       u"live padding: 1px "_qs,
                       u"live padding:1px"_qs,
                       u"commit"_qs};
    // The argument is a single space. Return adds neither a live report nor a commit, so endLater
    // is not called and even the turn brings no "end".
    QTest::newRow("a blank value commits nothing and the edit stays")
        << false << QStringList{u"click value"_qs, u"type  "_qs, u"key Return"_qs, u"turn"_qs}
        << QStringList{u"start"_qs, u"live padding: "_qs};
    // The live report of "4px" lets a listener undo what it showed while typing. Unlike after
    // Return, nothing may follow "end".
    QTest::newRow("Escape reports the start texts, cancels, and no commit follows")
        << false << QStringList{u"click value"_qs, u"type 9"_qs, u"key Escape"_qs, u"turn"_qs}
        << QStringList{u"start"_qs, u"live padding:9"_qs, u"live padding:4px"_qs, u"cancel"_qs, u"end"_qs};
    QTest::newRow("a click on the colon starts nothing") << false << QStringList{u"click colon"_qs} << QStringList();
    // "color" has value suggestions: the first Escape closes their menu.
    QTest::newRow("Mixed: the value starts empty and nothing is reported until it is typed")
        << true << QStringList{u"click value"_qs, u"type b"_qs, u"key Escape"_qs, u"key Escape"_qs}
        << QStringList{u"start"_qs, u"live color:b"_qs, u"live color:red"_qs, u"cancel"_qs};
    // Escape closes the names' menu, the first Return moves on to the value and the second finds
    // it empty. The changed name is not reported either, so "start" stays the only entry.
    QTest::newRow("Mixed: Return before a value is typed commits nothing")
        << true << QStringList{u"click name"_qs, u"type x"_qs, u"key Escape"_qs, u"key Return"_qs, u"key Return"_qs}
        << QStringList{u"start"_qs};
}

// The fixture is built anew for each table row, so neither the log nor an open edit carries over.
// QTEST compares with the column of the given name.
void tst_PropertyRow::reports()
{
    QFETCH(bool, mixed);
    QFETCH(QStringList, script);
    const CSSProperty property = mixed ? CSSProperty(u"color"_qs, u"red"_qs) : CSSProperty(u"padding"_qs, u"4px"_qs);
    RowUnderTest test(property, mixed, {});
    QVERIFY(test.show());
    QVERIFY(run(test, script));
    QTEST(test.log, "log");
}

void tst_PropertyRow::returnInTheNameFieldMovesToTheValue()
{
    RowUnderTest test(CSSProperty(u"padding"_qs, u"4px"_qs), false, {});
    QVERIFY(test.show());
    QVERIFY(run(test, {u"click name"_qs}));
    AutocompleteField *name = test.row->nameField();
    // The names' menu opens with the field; its first Return only takes the
    // typed row.
    QTRY_VERIFY(name->isMenuShown());
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(name->hasFocus());
    QVERIFY(!name->isMenuShown());
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(test.row->valueField()->hasFocus());
    // Moving from the name to the value is neither a live change nor a commit, so the log holds
    // the start alone.
    QCOMPARE(test.log, QStringList{u"start"_qs});
    QVERIFY(test.row->isEditing());
}

void tst_PropertyRow::aClickInsideTheEditMovesBetweenFields()
{
    // The panel keeps one edit per row open; a click on the other column
    // moves the focus and keeps what was typed.
    RowUnderTest test(CSSProperty(u"padding"_qs, u"4px"_qs), false, {});
    QVERIFY(test.show());
    QVERIFY(run(test, {u"click value"_qs, u"type 7"_qs}));
    // A plain click at x = 4, inside the name column, while the value field has the focus. Losing
    // the focus must not commit: the log checked below has no "commit", and "7" stays in the
    // field.
    QTest::mouseClick(test.row, Qt::LeftButton, {}, QPoint(4, PropertyRowView::rowHeight / 2));
    QTRY_VERIFY(test.row->nameField()->hasFocus());
    QCOMPARE(test.row->valueField()->text(), u"7"_qs);
    QCOMPARE(test.log, (QStringList{u"start"_qs, u"live padding:7"_qs}));
}

void tst_PropertyRow::aChangeOfTheDeclarationOutsideAnEdit()
{
    RowUnderTest test(CSSProperty(u"padding"_qs, u"4px"_qs), false, {});
    QVERIFY(test.show());
    // Works on a copy of the bound property, so the row takes each changed value as the same
    // declaration. The newly built "margin" property further down counts as another one.
    CSSProperty changed = test.row->property();
    changed.value = u"6px"_qs;
    test.row->bind(changed, false, {});
    QCOMPARE(test.row->localValue(), u"6px"_qs);

    // During an edit the typed texts stay.
    QVERIFY(run(test, {u"click value"_qs, u"type 9"_qs}));
    // The same kind of bind that gave "6px" outside an edit must now leave "9" in both the row's
    // local value and the field.
    changed.value = u"1px"_qs;
    test.row->bind(changed, false, {});
    QCOMPARE(test.row->localValue(), u"9"_qs);
    QCOMPARE(test.row->valueField()->text(), u"9"_qs);

    // Another declaration bound to the row drops the edit without a report.
    test.log.clear();
    test.row->bind(CSSProperty(u"margin"_qs, u"0"_qs), false, {});
    QVERIFY(!test.row->isEditing());
    QCOMPARE(test.row->localValue(), u"0"_qs);
    QCOMPARE(test.log, QStringList());
}

// Which variables the button offers, and its colour.
void tst_PropertyRow::variableButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("accent");

    // Of the three variables only --a holds a literal colour. --c is var(--a) and is not offered
    // here, although it leads to a colour.
    QTest::newRow("colour property: colour values only")
        << u"color"_qs << u"#fff"_qs << true << QStringList{u"--a"_qs} << false;
    // The value is exactly one var() reference, which is what gives the button its accent colour.
    // In the border row below, the same reference is only part of the value and the colour stays
    // secondary.
    QTest::newRow("other property: all, by name")
        << u"width"_qs << u"var(--a)"_qs << true << QStringList{u"--a"_qs, u"--b"_qs, u"--c"_qs} << true;
    QTest::newRow("a reference inside other text is not active")
        << u"border"_qs << u"1px solid var(--a)"_qs << true << QStringList{u"--a"_qs, u"--b"_qs, u"--c"_qs} << false;
    QTest::newRow("colour property without colour variables")
        << u"background-color"_qs << u"red"_qs << false << QStringList() << false;
}

void tst_PropertyRow::variableButton()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, offered);
    QFETCH(bool, accent);
    CSSVariables variables{{u"--a"_qs, u"#ffffff"_qs}, {u"--b"_qs, u"4px"_qs}, {u"--c"_qs, u"var(--a)"_qs}};
    // Leaves a single length variable, so nothing suits a colour property: the list of offered
    // names is empty and the button is hidden.
    if (name == u"background-color")
        variables = {{u"--b"_qs, u"4px"_qs}};
    RowUnderTest test(CSSProperty(name, value), false, variables);
    QVERIFY(test.show());
    QTEST(test.row->variableButton()->isVisible(), "shown");
    QStringList names;
    for (const auto &choice : test.row->compatibleVariables())
        names.append(choice.name);
    QCOMPARE(names, offered);
    // The glyph's colour marks a value that is one reference.
    const QColor expected = accent ? velorin::look::accentColor(test.row->palette())
                                   : velorin::look::secondaryTextColor(test.row->palette());
    QCOMPARE(test.row->variableButton()->glyphColor(), expected);
}

// Choosing in the variable picker, and "Use raw value": a reference to a
// variable the file does not define uses the reference's fallback, and
// without one the footer is not offered, so no declaration is emptied.
void tst_PropertyRow::choosingAVariable_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("choose"); // a name, or "raw" for the footer
    QTest::addColumn<bool>("footer");
    QTest::addColumn<QStringList>("log");

    // The fallback goes too: "var(--a, red)" becomes "var(--b)", not "var(--b, red)".
    QTest::newRow("a variable replaces the whole value")
        << u"var(--a, red)"_qs << u"--b"_qs << true
        << QStringList{u"start"_qs, u"live width:var(--b)"_qs, u"commit"_qs};
    // --a is defined as #fff in the test's variables, so the definition wins over the fallback
    // "red".
    QTest::newRow("raw value of a defined variable")
        << u"var(--a, red)"_qs << u"raw"_qs << true << QStringList{u"start"_qs, u"live width:#fff"_qs, u"commit"_qs};
    QTest::newRow("raw value of an undefined variable: its fallback")
        << u"var(--gone, 12px)"_qs << u"raw"_qs << true
        << QStringList{u"start"_qs, u"live width:12px"_qs, u"commit"_qs};
    QTest::newRow("undefined without a fallback: no footer")
        << u"var(--gone)"_qs << QString() << false << QStringList();
    QTest::newRow("no reference: no footer") << u"10px"_qs << QString() << false << QStringList();
}

void tst_PropertyRow::choosingAVariable()
{
    QFETCH(QString, value);
    QFETCH(QString, choose);
    RowUnderTest test(CSSProperty(u"width"_qs, value), false, {{u"--a"_qs, u"#fff"_qs}, {u"--b"_qs, u"2px"_qs}});
    QVERIFY(test.show());
    QTest::mouseClick(test.row->variableButton(), Qt::LeftButton);
    // Two waits, because the second dereferences the picker and is only valid once the first has
    // seen it exist.
    QTRY_VERIFY(test.row->variablePicker());
    QTRY_VERIFY(test.row->variablePicker()->isVisible());
    VariablePickerPopover *picker = test.row->variablePicker()->content();
    QTEST(picker->showsRawValueButton(), "footer");
    if (choose == u"raw") {
        QTest::mouseClick(picker->rawValueButton(), Qt::LeftButton);
    } else if (!choose.isEmpty()) {
        QListView *list = picker->listView();
        // Finds the entry by its display text, so the test does not depend on the order of the
        // list. The click goes to the viewport, since visualRect() is in viewport coordinates and
        // that widget receives an item view's mouse events.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() == choose)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }
    }
    // Compared straight after the click, before the event loop runs the timer from endLater;
    // waiting first would add "end" to the log. With nothing chosen the log must be empty, so
    // opening the picker reports nothing.
    QTEST(test.log, "log");
    if (!choose.isEmpty())
        QTRY_VERIFY(!test.row->variablePicker());
}

// What the row reports for a value handed in by the colour, flexbox and
// box-shadow editors, outside and inside an edit.
void tst_PropertyRow::editorValues_data()
{
    QTest::addColumn<bool>("editing");
    // Holds a method and a value in one string: "live", "color" or "editor", a space, then the
    // text to hand to the row.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("shown");

    QTest::newRow("colour panel change") << false << u"live #112233"_qs << QStringList{u"picker-live #112233"_qs}
                                         << u"#112233"_qs;
    QTest::newRow("colour chosen") << false << u"color #445566"_qs << QStringList{u"color #445566"_qs} << u"#445566"_qs;
    QTest::newRow("flexbox value") << false << u"editor center"_qs << QStringList{u"editor center"_qs} << u"center"_qs;
    // The report is the same as outside an edit, but the new value must also show in the open
    // field, and no typed-text commit is logged.
    QTest::newRow("colour chosen in an edit goes into the field")
        << true << u"color #445566"_qs << QStringList{u"color #445566"_qs} << u"#445566"_qs;
}

void tst_PropertyRow::editorValues()
{
    QFETCH(bool, editing);
    QFETCH(QString, call);
    QFETCH(QString, shown);
    RowUnderTest test(CSSProperty(u"color"_qs, u"red"_qs), false, {});
    QVERIFY(test.show());
    if (editing) {
        QVERIFY(run(test, {u"click value"_qs}));
        // Drops the "start" from the click, so the expected log covers only the call under test.
        test.log.clear();
    }
    const QString value = call.sliced(call.indexOf(u' ') + 1);
    if (call.startsWith(u"live"))
        test.row->applyColorLiveChange(value);
    else if (call.startsWith(u"color"))
        test.row->applyColorCommit(value);
    else
        test.row->applyEditorValue(value, PickerKind::Flexbox);
    QTEST(test.log, "log");
    QCOMPARE(test.row->localValue(), shown);
    if (editing)
        QCOMPARE(test.row->valueField()->text(), shown);
}

void tst_PropertyRow::deleteButton()
{
    RowUnderTest test(CSSProperty(u"color"_qs, u"red"_qs), true, {});
    QVERIFY(test.show());
    // The row is Mixed here, and deleting must still report once and start no edit.
    QTest::mouseClick(test.row->deleteButton(), Qt::LeftButton);
    QCOMPARE(test.log, QStringList{u"delete"_qs});
}

void tst_PropertyRow::nameKeepsItsColumnBeforeTheValue_data()
{
    QTest::addColumn<RowRoom>("room");
    QTest::addColumn<bool>("editing");

    QTest::newRow("wide row: both whole") << RowRoom::BothWhole << false;
    QTest::newRow("narrow row: the value is cut, the name whole") << RowRoom::ValueCut << false;
    QTest::newRow("too narrow for both: the name yields last") << RowRoom::NameCut << false;
    QTest::newRow("in an edit, narrow row: the name field shows it whole") << RowRoom::ValueCut << true;
}

void tst_PropertyRow::nameKeepsItsColumnBeforeTheValue()
{
    QFETCH(RowRoom, room);
    QFETCH(bool, editing);

    const QString name = u"background-color"_qs;
    const QString value = u"rgba(var(--bs-body-bg-rgb), 0.85)"_qs;
    RowUnderTest test(CSSProperty(name, value), false, CSSVariables());
    // Searches by full text on each call and returns null if no label holds it, which the check
    // after show() rules out before the labels are used.
    const auto label = [&test](const QString &text) -> const velorin::properties::ElidedLabel * {
        for (const auto *found : test.row->findChildren<velorin::properties::ElidedLabel *>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    };
    // What the row takes beside the name column and the value, measured on
    // a row wide enough for anything.
    const int wide = 2000;
    test.window->resize(wide, 60);
    test.row->setGeometry(0, 0, wide, PropertyRowView::rowHeight);
    QVERIFY(test.show());
    QVERIFY(label(value) && label(name));
    const int column = velorin::properties::sharedNameColumnWidth(velorin::properties::nameTextWidth(name));
    QTRY_COMPARE(test.row->nameArea().width(), column);
    QTRY_VERIFY(label(value)->width() > 0);
    // At this width the value label takes the room that is left, so the difference is the fixed
    // part of the row. For example, a column of 130 and a value label of 1800 give 2000 - 130 -
    // 1800 = 70.
    const int beside = wide - column - label(value)->width();
    const QFontMetricsF metrics(velorin::look::monospaceFont());
    // Rounded up with one pixel added, so a fractional text width does not count as cut.
    const int valueWidth = int(std::ceil(metrics.horizontalAdvance(value))) + 1;
    const int valueLeast =
        int(std::ceil(metrics.horizontalAdvance(QString(velorin::properties::rowValueMinimumCharacters, u'm'))));

    // Leaves no room for the value yet; each case adds its share. Take a column of 130, 70 beside
    // it, a least value width of 60 and a full one of 260: the cases below give 462, 360 and 130.
    int width = column + beside;
    switch (room) {
    case RowRoom::BothWhole:
        width += valueWidth + 2;
        break;
    case RowRoom::ValueCut:
        // Halfway between the least and the full width, so the value is cut but still above its
        // minimum and the name need not give way.
        width += (valueLeast + valueWidth) / 2;
        break;
    case RowRoom::NameCut:
        // Takes the column out again, leaving only the fixed part and the value's minimum: 200 +
        // 60 - 130 = 130. Nothing remains for the name, so it has to shrink.
        width += valueLeast - column;
        break;
    }
    test.window->resize(width, 60);
    test.row->setGeometry(0, 0, width, PropertyRowView::rowHeight);
    if (editing) {
        test.row->setEditing(true);
        QTRY_VERIFY(test.row->nameField() && test.row->nameField()->isVisible());
    }
    // Compares two truths, not widths: the name area has exactly the shared column width unless
    // the name is cut. It retries because the layout may settle only after the resize has been
    // processed.
    QTRY_COMPARE(test.row->nameArea().width() == column, room != RowRoom::NameCut);
    if (editing) {
        // The whole name fits its field, the caret after it.
        velorin::properties::AutocompleteField *field = test.row->nameField();
        QCOMPARE(field->text(), name);
        const auto caretX = [field] {
            field->grab(); // painting is what sets the field's scroll
            return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        };
        // The caret is measured at both ends of the text; false means that moving it selects
        // nothing.
        field->home(false);
        const int home = caretX();
        field->end(false);
        const int end = caretX();
        QVERIFY(end < field->width());
        // If the field had to scroll to show the end, the distance would shrink by the scrolled
        // amount: a 120 pixel name scrolled by 15 gives 105. One pixel is allowed for rounding.
        QVERIFY2(qAbs(end - home - field->fontMetrics().horizontalAdvance(name)) <= 1,
                 qPrintable(QStringLiteral("%1 to %2").arg(home).arg(end)));
        return;
    }
    QTRY_COMPARE(!label(value)->isElided(), room == RowRoom::BothWhole);
    QCOMPARE(!label(name)->isElided(), room != RowRoom::NameCut);
    if (room == RowRoom::NameCut) {
        // A name that yields keeps its first letters.
        const int letters =
            int(std::ceil(metrics.horizontalAdvance(QString(velorin::properties::rowNameMinimumCharacters, u'm'))));
        // The row was given no width for the name, so its label must sit exactly at the minimum,
        // not merely at or above it.
        QCOMPARE(label(name)->width(), letters);
    }
}

// A value of 200,000 characters without a space (an inlined image): the
// tooltip over its cut label shows its first part in lines the screen
// holds, in a box no larger than those lines.
void tst_PropertyRow::aHugeValuesTooltipFitsItsText()
{
    // The run of letters offers no place for a word wrap, so lines can arise only if the tooltip
    // text itself is broken up.
    const QString value = u"url(data:image/png;base64,"_qs + QString(200'000, u'A') + u')';
    RowUnderTest test(CSSProperty(u"background-image"_qs, value), false, CSSVariables());
    test.window->resize(420, 60);
    test.row->setGeometry(0, 0, 420, PropertyRowView::rowHeight);
    QVERIFY(test.show());
    const velorin::properties::ElidedLabel *label = nullptr;
    for (const auto *found : test.row->findChildren<velorin::properties::ElidedLabel *>()) {
        if (found->text() == value)
            label = found;
    }
    QVERIFY(label);
    QTRY_VERIFY(label->isElided());
    // The help event takes a position in the receiver's coordinates as well as a global one. It is
    // sent to the row directly, so no hover delay has to pass.
    const QPoint at = label->mapTo(test.row, label->rect().center());
    QHelpEvent help(QEvent::ToolTip, at, test.row->mapToGlobal(at));
    QApplication::sendEvent(test.row, &help);

    QLabel *tip = nullptr;
    // The lambda is called anew on each retry, so a tip that appears late is still found.
    // QToolTip's label class is private to Qt, hence the search by class name and the cast to
    // QLabel for its text and font.
    QTRY_VERIFY([&tip] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = qobject_cast<QLabel *>(widget);
        }
        return tip != nullptr;
    }());
    const QStringList lines = tip->text().split(u'\n');
    QVERIFY2(lines.size() > 1, qPrintable(tip->text().left(200)));
    QVERIFY(tip->text().startsWith(u"url(data:image/png;base64,AAAA"));
    // Measured in the tip's own font, which need not be the one the row uses for values.
    const QFontMetrics metrics(tip->font());
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QVERIFY2(widest <= tip->screen()->availableGeometry().width(), qPrintable(QString::number(widest)));
    // The box holds the lines and little more: no empty space below them.
    const int frame = tip->height() - int(lines.size()) * metrics.lineSpacing();
    QVERIFY2(frame >= 0 && frame <= 4 * metrics.lineSpacing(),
             qPrintable(QStringLiteral("%1 lines in a box %2 high").arg(lines.size()).arg(tip->height())));
    QVERIFY2(tip->width() <= widest + 4 * metrics.averageCharWidth(),
             qPrintable(QStringLiteral("%1 wide for lines of %2").arg(tip->width()).arg(widest)));
    // The tip is a top-level window shared by the application, not a child of the test's window,
    // so it is hidden explicitly.
    QToolTip::hideText();
}

// Creates the QApplication before the test object, as widgets require. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_PropertyRow)
#include "tst_propertyrow.moc"
