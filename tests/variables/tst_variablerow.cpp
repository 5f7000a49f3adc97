// One variable row as a widget: the keys of its rename and value fields,
// its swatch and its context menu, each reported through its callbacks.

#include "look/Contrast.h"
#include "look/TextFields.h"
#include "model/CSSRuleset.h"
#include "pickers/CSSColorPicker.h"
#include "variables/VariableNames.h"
#include "variables/VariableRow.h"
#include "variables/VariableRowLook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velorin;
using variables::VariableEntry;
using variables::VariableRow;

namespace {

// A row in a window, with a second field to move the focus to, acting as
// the list does: rename mode follows onBeginRename, onRename (when
// accepted) and onCancelRename; names are refused as the edits refuse
// them; values are refused when they hold a ";".
struct RowFixture
{
    // Builds the window in the order the callbacks need. They reach the row through the row
    // member, which stays null until the VariableRow constructor has returned, so none that uses
    // it may run before then.
    explicit RowFixture(const QString &value, const QString &name = u"--space"_qs)
    {
        const model::CSSProperty property(name, value);
        const model::CSSRuleset ruleset(u".x"_qs, {property});
        entry = VariableEntry{property.id, ruleset.id(), name, value};
        VariableRow::Callbacks callbacks;
        callbacks.onSelect = [this] { log.append(u"select"_qs); };
        // Logs before it decides, so a refused value shows up in the log as well. Accepting one
        // leaves entry as it was: the row's stored value changes only when a test calls setEntry
        // itself.
        callbacks.onChange = [this](const QString &text) {
            log.append(u"change:"_qs + text);
            return !text.contains(u';');
        };
        callbacks.onRename = [this](const QString &text) {
            log.append(u"rename:"_qs + text);
            if (!variables::isValidVariableName(text))
                return false;
            // Closes rename mode before reporting success, while a refused name returns earlier
            // and leaves the mode open. renameKeys checks both outcomes.
            row->setRenamingName(false);
            return true;
        };
        callbacks.onBeginRename = [this] {
            log.append(u"beginRename"_qs);
            row->setRenamingName(true);
        };
        callbacks.onCancelRename = [this] {
            log.append(u"cancelRename"_qs);
            row->setRenamingName(false);
        };
        callbacks.onDuplicate = [this] { log.append(u"duplicate"_qs); };
        callbacks.onDelete = [this] { log.append(u"delete"_qs); };

        auto *layout = new QVBoxLayout(&window);
        row = new VariableRow(entry, callbacks, &window);
        // A fixed size gives the row the same rectangle in each test, which the pixel comparison
        // in focusedValueFieldIsFramed works from.
        row->setFixedSize(420, 43);
        layout->addWidget(row);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        window.show();
        // This only asks for activation. A test that needs the keyboard focus must still wait with
        // qWaitForWindowActive.
        window.activateWindow();
    }

    QStringList log; // first, so that it outlives the window
    // Members go in reverse order of declaration, so the window takes its child widgets down while
    // log still exists for a callback that runs during that time.
    QWidget window;
    VariableEntry entry;
    // The window owns this and elsewhere as their parent, so the fixture must not delete them.
    VariableRow *row = nullptr;
    QLineEdit *elsewhere = nullptr;
};

} // namespace

// A slot ending in _data feeds its rows to the slot of the same name without that ending. Each
// test builds its own RowFixture, so no row state passes from one test to the next.
class tst_VariableRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameKeys_data();
    void renameKeys();
    void renameFocusLossDoesNothing();
    void abandonedRenameStartsFromStoredName();
    void valueKeys_data();
    void valueKeys();
    void valueFocusLossCommits();
    void refusedTextsSayWhy();
    void focusedValueFieldIsFramed();
    void leavingAFocusedField_data();
    void leavingAFocusedField();
    void storedValueChangeKeepsTypedText();
    void swatchFollowsTypedText();
    void contextMenu();
};

// The two flags tell the three outcomes apart: an accepted name closes the name field and opens
// the value field, a cancel leaves both closed, and a refusal keeps only the name field open.
void tst_VariableRow::renameKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("renameOpen");
    QTest::addColumn<bool>("valueOpen");

    // tapName selects the row before it asks for the rename, so each expected log starts with
    // these two entries in this order.
    const QStringList begin{u"select"_qs, u"beginRename"_qs};
    QTest::newRow("name without dashes") << u"x"_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:--x"_qs}
                                         << false << true;
    QTest::newRow("blanks trimmed") << u"  --a  "_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:--a"_qs}
                                    << false << true;
    // Text that does not start with two dashes gets both put in front, whatever it starts with.
    // The dash already there is not counted: "-a" becomes "---a", not "--a".
    QTest::newRow("one dash gets two more")
        << u"-a"_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:---a"_qs} << false << true;
    QTest::newRow("a lone dash") << u"-"_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:---"_qs} << false
                                 << true;
    QTest::newRow("unchanged name is still reported")
        << u"--space"_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:--space"_qs} << false << true;
    // The field is cleared before typing, so a null text sends no keys and Return meets an empty
    // field.
    QTest::newRow("empty cancels") << QString() << int(Qt::Key_Return) << begin + QStringList{u"cancelRename"_qs}
                                   << false << false;
    QTest::newRow("blank cancels") << u"   "_qs << int(Qt::Key_Return) << begin + QStringList{u"cancelRename"_qs}
                                   << false << false;
    // With nothing after the two dashes there is no name to report. The lone dash above differs:
    // it gets its prefix first and is reported as "---".
    QTest::newRow("dashes alone cancel") << u"--"_qs << int(Qt::Key_Return) << begin + QStringList{u"cancelRename"_qs}
                                         << false << false;
    QTest::newRow("tab acts as return") << u"x"_qs << int(Qt::Key_Tab) << begin + QStringList{u"rename:--x"_qs} << false
                                        << true;
    QTest::newRow("escape cancels") << u"x"_qs << int(Qt::Key_Escape) << begin + QStringList{u"cancelRename"_qs}
                                    << false << false;
    // The blank inside the name makes isValidVariableName fail in the fixture's onRename, so
    // rename mode is never switched off.
    QTest::newRow("refused name keeps the field open")
        << u"--a b"_qs << int(Qt::Key_Return) << begin + QStringList{u"rename:--a b"_qs} << true << false;
}

void tst_VariableRow::renameKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, renameOpen);
    QFETCH(bool, valueOpen);

    RowFixture fixture(u"12px"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    // Rename mode is on as soon as this returns, because onBeginRename runs within the call. The
    // focus arrives later through the event loop, hence the QTRY_VERIFY two lines down.
    fixture.row->tapName();
    QVERIFY(fixture.row->isRenamingName());
    QTRY_VERIFY(fixture.row->nameField()->hasFocus());
    QCOMPARE(fixture.row->nameField()->text(), u"--space"_qs);
    fixture.row->nameField()->clear();
    QTest::keyClicks(fixture.row->nameField(), typed);
    QTest::keyClick(fixture.row->nameField(), Qt::Key(key));

    // QTEST fetches the expected value from the named column itself, so "log" has no QFETCH above.
    QTEST(fixture.log, "log");
    QCOMPARE(fixture.row->isRenamingName(), renameOpen);
    QCOMPARE(fixture.row->isEditingValue(), valueOpen);
    if (renameOpen) {
        // After a refusal the field holds exactly what was typed, so the user can correct it.
        QCOMPARE(fixture.row->nameField()->text(), typed);
        QVERIFY(fixture.row->nameField()->hasFocus());
    }
    if (valueOpen) {
        // The stored value, focused a moment later.
        QCOMPARE(fixture.row->valueField()->text(), u"12px"_qs);
        QTRY_VERIFY(fixture.row->valueField()->hasFocus());
    }
}

// Losing the focus neither commits nor cancels a rename, unlike the value field, which commits in
// valueFocusLossCommits. The log must therefore end at beginRename, with the mode still open.
void tst_VariableRow::renameFocusLossDoesNothing()
{
    RowFixture fixture(u"1"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.row->tapName();
    QTRY_VERIFY(fixture.row->nameField()->hasFocus());
    QTest::keyClicks(fixture.row->nameField(), u"x"_qs);
    fixture.elsewhere->setFocus();
    QTRY_VERIFY(fixture.elsewhere->hasFocus());
    // The extra parentheses keep the commas inside the braces from splitting the list into several
    // macro arguments.
    QCOMPARE(fixture.log, (QStringList{u"select"_qs, u"beginRename"_qs}));
    QVERIFY(fixture.row->isRenamingName());
}

void tst_VariableRow::abandonedRenameStartsFromStoredName()
{
    RowFixture fixture(u"1"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.row->tapName();
    QTest::keyClicks(fixture.row->nameField(), u"abandoned"_qs);
    QTest::keyClick(fixture.row->nameField(), Qt::Key_Escape);
    // Escape closes the mode but leaves the typed text in localName. It is the next tapName that
    // puts the stored name back, which the last comparison checks.
    QCOMPARE(fixture.row->localName(), u"abandoned"_qs);
    fixture.row->tapName();
    QCOMPARE(fixture.row->nameField()->text(), u"--space"_qs);
}

// The log column leaves out the "select" of the opening tap, which valueKeys puts in front. The
// text column is the expected localValue after the key, whether or not the field is still open.
void tst_VariableRow::valueKeys_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // replaces the text when not null
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");

    const int none = Qt::NoModifier;
    // Only the report is trimmed. localValue keeps the blanks, since the fixture does not hand the
    // accepted value back through setEntry.
    QTest::newRow("return reports trimmed") << u"1px"_qs << u"  12px  "_qs << int(Qt::Key_Return) << none
                                            << QStringList{u"change:12px"_qs} << u"  12px  "_qs << false;
    // A blank value closes the field without a report, and the stored value does not come back as
    // it does with Escape: localValue stays at two spaces.
    QTest::newRow("return with blank reports nothing")
        << u"1px"_qs << u"  "_qs << int(Qt::Key_Return) << none << QStringList() << u"  "_qs << false;
    QTest::newRow("escape restores the stored value")
        << u"1px"_qs << u"abc"_qs << int(Qt::Key_Escape) << none << QStringList() << u"1px"_qs << false;
    QTest::newRow("refused value keeps the field open")
        << u"1px"_qs << u"2px; color: red"_qs << int(Qt::Key_Return) << none
        << QStringList{u"change:2px; color: red"_qs} << u"2px; color: red"_qs << true;
    // The stepping rows type nothing, so the key works on the stored text. Each step is reported
    // at once and leaves the field open with the unit kept: 10px plus 1 gives 11px.
    QTest::newRow("up steps by one") << u"10px"_qs << QString() << int(Qt::Key_Up) << none
                                     << QStringList{u"change:11px"_qs} << u"11px"_qs << true;
    QTest::newRow("shift up steps by ten") << u"10px"_qs << QString() << int(Qt::Key_Up) << int(Qt::ShiftModifier)
                                           << QStringList{u"change:20px"_qs} << u"20px"_qs << true;
    // 1.5 minus 0.1 must come out as 1.4, with no trailing digits from binary fractions.
    QTest::newRow("alt down steps by a tenth") << u"1.5rem"_qs << QString() << int(Qt::Key_Down) << int(Qt::AltModifier)
                                               << QStringList{u"change:1.4rem"_qs} << u"1.4rem"_qs << true;
    // The digits inside a hex colour must not be taken for a number to step, so the key reports
    // nothing and changes nothing.
    QTest::newRow("hex colour is not stepped")
        << u"#3b82f6"_qs << QString() << int(Qt::Key_Up) << none << QStringList() << u"#3b82f6"_qs << true;
    QTest::newRow("keyword is not stepped")
        << u"auto"_qs << QString() << int(Qt::Key_Up) << none << QStringList() << u"auto"_qs << true;
}

void tst_VariableRow::valueKeys()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, log);
    QFETCH(bool, open);

    RowFixture fixture(stored);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.row->tapValue();
    QVERIFY(fixture.row->isEditingValue());
    QTRY_VERIFY(fixture.row->valueField()->hasFocus());
    // A null text means that the row tests the key on the stored value. An empty but non-null text
    // would pass this test and go through the select and type steps.
    if (!typed.isNull()) {
        fixture.row->valueField()->selectAll();
        QTest::keyClicks(fixture.row->valueField(), typed);
    }
    QTest::keyClick(fixture.row->valueField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Opening the value field has no callback of its own, so the tap adds only "select".
    QCOMPARE(fixture.log, QStringList{u"select"_qs} + log);
    QTEST(fixture.row->localValue(), "text");
    QCOMPARE(fixture.row->isEditingValue(), open);
    if (open)
        QCOMPARE(fixture.row->valueField()->text(), fixture.row->localValue());
}

// Steps start from the typed 5px, not the stored 1px: two presses report 6px and 7px. Losing the
// focus then reports 7px again, which is why that entry stands twice in the log. Typing 5px
// reports nothing by itself.
void tst_VariableRow::valueFocusLossCommits()
{
    RowFixture fixture(u"1px"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.row->tapValue();
    QTRY_VERIFY(fixture.row->valueField()->hasFocus());
    fixture.row->valueField()->selectAll();
    QTest::keyClicks(fixture.row->valueField(), u"5px"_qs);
    // Held keys repeat the step, each reported.
    QTest::keyClick(fixture.row->valueField(), Qt::Key_Up);
    QTest::keyClick(fixture.row->valueField(), Qt::Key_Up);
    fixture.elsewhere->setFocus();
    QTRY_VERIFY(!fixture.row->isEditingValue());
    QCOMPARE(fixture.log, (QStringList{u"select"_qs, u"change:6px"_qs, u"change:7px"_qs, u"change:7px"_qs}));
}

namespace {

// The reason shown for a refused text, when it shows under widget.
QString refusalUnder(const QWidget *widget)
{
    // With no tip showing, or one that is not a QLabel, the cast gives null and the result is an
    // empty string, so a startsWith check on it fails.
    auto *tip = qobject_cast<QLabel *>(velorin::look::shownRefusal());
    if (!tip)
        return {};
    // The tip must start at the widget's left edge and at or below its bottom, in screen
    // coordinates. For a widget 20 high at (100, 200), a tip at (100, 224) counts and one at (101,
    // 224) does not.
    const QPoint below = widget->mapToGlobal(QPoint(0, widget->height()));
    return tip->geometry().top() >= below.y() && tip->geometry().left() == below.x() ? tip->text() : QString();
}

} // namespace

// A refused value stays in its field after Return, with the reason under
// it; the keyboard gone elsewhere, the field closes with the stored value
// back and the reason names the variable. A refused name says why too.
void tst_VariableRow::refusedTextsSayWhy()
{
    RowFixture fixture(u"1px"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    // A failed check returns from the test early, so the tip is closed by a guard rather than by a
    // last line. Otherwise it could still be showing when a later test runs.
    const auto noTip = qScopeGuard([] {
        if (QWidget *tip = velorin::look::shownRefusal())
            tip->close();
    });
    fixture.row->tapValue();
    QLineEdit *field = fixture.row->valueField();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, u"red; color: blue"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(fixture.row->isEditingValue());
    QCOMPARE(field->text(), u"red; color: blue"_qs);
    QVERIFY(refusalUnder(field).startsWith(u"Not changed"_qs));

    // The check just above proved that a tip is showing, so the pointer is not null. Closing it
    // makes sure that the next check finds a new tip, not this one.
    velorin::look::shownRefusal()->close();
    fixture.elsewhere->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!fixture.row->isEditingValue());
    QCOMPARE(fixture.row->localValue(), u"1px"_qs);
    // The field is closed by now, but its position still tells where the tip belongs.
    QVERIFY(refusalUnder(field).startsWith(u"\u201c--space\u201d not changed"_qs));

    velorin::look::shownRefusal()->close();
    fixture.row->tapName();
    QTRY_VERIFY(fixture.row->nameField()->hasFocus());
    fixture.row->nameField()->selectAll();
    QTest::keyClicks(fixture.row->nameField(), u"--a b"_qs);
    QTest::keyClick(fixture.row->nameField(), Qt::Key_Return);
    QVERIFY(fixture.row->isRenamingName());
    QVERIFY(refusalUnder(fixture.row->nameField()).startsWith(u"Not renamed"_qs));
}

// The open value field shows that it has the keyboard by more than its
// caret: a frame round the value, which stands out from the row.
void tst_VariableRow::focusedValueFieldIsFramed()
{
    RowFixture fixture(u"1px"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QLineEdit *field = fixture.row->valueField();
    // Open, the focus not come yet (it comes a moment later).
    fixture.row->tapValue();
    // The first picture must be taken before the focus arrives, or the frame would be in both
    // pictures and no difference would be found. Nothing between the tap and the grab may run the
    // event loop.
    QVERIFY(fixture.row->isEditingValue() && !field->hasFocus());
    const QImage before = fixture.row->grab().toImage();
    QTRY_VERIFY(field->hasFocus());
    const QImage after = fixture.row->grab().toImage();
    QCOMPARE(after.size(), before.size());

    // Round the field, not in it, where the caret blinks.
    const qreal scale = after.devicePixelRatio();
    const QRect area = variables::rowLook::rowGeometry(fixture.row->rect(), false).valueArea;
    // 1 is the contrast of two equal colours, so it remains the result when no pixel round the
    // field has changed.
    double strongest = 1;
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (field->geometry().contains(x, y))
                continue;
            // The geometry is in logical pixels and the image in device pixels. At a scale of 2
            // the point (10, 5) is read at (20, 10), one sample for each logical pixel.
            const QPoint at(int(x * scale), int(y * scale));
            if (before.pixel(at) != after.pixel(at))
                strongest =
                    std::max(strongest, velorin::look::contrastRatio(after.pixelColor(at), before.pixelColor(at)));
        }
    }
    // One pixel that differs strongly enough from its earlier colour is sufficient. The ratio is
    // printed on failure, since the bare condition would not tell how far off it was.
    QVERIFY2(strongest >= velorin::look::glyphContrast, qPrintable(QString::number(strongest)));
}

void tst_VariableRow::leavingAFocusedField_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("taker"); // whether the row's holder takes the focus
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("focus"); // the widget with the focus after the key, "" for none

    const int close = int(VariableRow::FocusExit::Close);
    // A hidden focused field would hand the focus to the next widget of the
    // window; the row offers it to its holder first, or clears it.
    QTest::newRow("value, Return, no taker") << false << int(Qt::Key_Return) << false << close << QString();
    QTest::newRow("value, Escape, no taker") << false << int(Qt::Key_Escape) << false << close << QString();
    QTest::newRow("value, Return") << false << int(Qt::Key_Return) << true << close << u"home"_qs;
    QTest::newRow("value, Escape") << false << int(Qt::Key_Escape) << true << close << u"home"_qs;
    QTest::newRow("rename, Escape, no taker") << true << int(Qt::Key_Escape) << false << close << QString();
    // An accepted rename opens the value field, yet the name field is still left with Close and
    // the holder gets the focus at once.
    QTest::newRow("rename, Return") << true << int(Qt::Key_Return) << true << close << u"home"_qs;
    QTest::newRow("value, Tab") << false << int(Qt::Key_Tab) << true << int(VariableRow::FocusExit::Forward)
                                << u"home"_qs;
    QTest::newRow("value, Shift+Tab") << false << int(Qt::Key_Backtab) << true << int(VariableRow::FocusExit::Backward)
                                      << u"home"_qs;
    // Without a taker Tab does what it does in any field.
    QTest::newRow("value, Tab, no taker")
        << false << int(Qt::Key_Tab) << false << int(VariableRow::FocusExit::Forward) << u"elsewhere"_qs;
}

void tst_VariableRow::leavingAFocusedField()
{
    QFETCH(bool, rename);
    QFETCH(int, key);
    QFETCH(bool, taker);
    QFETCH(int, exit);

    RowFixture fixture(u"1px"_qs);
    // Created after the row and elsewhere, so it comes after them in the tab order. Tab without a
    // taker therefore reaches elsewhere first, as the last data row expects.
    auto *home = new QLineEdit(&fixture.window);
    home->setObjectName(u"home"_qs);
    fixture.elsewhere->setObjectName(u"elsewhere"_qs);
    // The window is already showing, and a child added after that stays hidden, and cannot take
    // the focus, until it is shown itself.
    home->show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QSignalSpy exits(fixture.row, &VariableRow::focusLeaving);
    if (taker) {
        // The slot runs directly within the signal, so the focus has already moved when the row
        // carries on after emitting it. The spy counts the signal with or without this connection.
        QObject::connect(fixture.row, &VariableRow::focusLeaving, home,
                         [home] { home->setFocus(Qt::OtherFocusReason); });
    }
    if (rename)
        fixture.row->tapName();
    else
        fixture.row->tapValue();
    QLineEdit *field = rename ? fixture.row->nameField() : fixture.row->valueField();
    QTRY_VERIFY(field->hasFocus());
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier held, so the simulated key
    // carries both.
    QTest::keyClick(field, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(exits.size(), 1);
    QCOMPARE(int(exits.at(0).at(0).value<VariableRow::FocusExit>()), exit);
    // Read straight after the key, without waiting, so it shows where the key itself left the
    // focus and not where a later event moves it.
    QWidget *focus = QApplication::focusWidget();
    QTEST(focus ? focus->objectName() : QString(), "focus");
    QVERIFY(!field->isVisible());
}

// A new stored value must not overwrite text being typed, but must still reach the row: Escape
// then brings back 3px, not the 1px the field was opened with.
void tst_VariableRow::storedValueChangeKeepsTypedText()
{
    RowFixture fixture(u"1px"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.row->tapValue();
    QTRY_VERIFY(fixture.row->valueField()->hasFocus());
    fixture.row->valueField()->selectAll();
    QTest::keyClicks(fixture.row->valueField(), u"9px"_qs);

    // A copy keeps the ids, so the row sees a new value for the same variable and not another
    // variable.
    VariableEntry changed = fixture.entry;
    changed.value = u"3px"_qs;
    fixture.row->setEntry(changed);
    QCOMPARE(fixture.row->valueField()->text(), u"9px"_qs);
    QTest::keyClick(fixture.row->valueField(), Qt::Key_Escape);
    QCOMPARE(fixture.row->localValue(), u"3px"_qs);

    // A closed field shows the stored value at once.
    changed.value = u"4px"_qs;
    fixture.row->setEntry(changed);
    QCOMPARE(fixture.row->localValue(), u"4px"_qs);
}

void tst_VariableRow::swatchFollowsTypedText()
{
    RowFixture fixture(u"red"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QVERIFY(fixture.row->swatch());
    fixture.row->tapValue();
    QTRY_VERIFY(fixture.row->valueField()->hasFocus());
    fixture.row->valueField()->selectAll();
    QTest::keyClicks(fixture.row->valueField(), u"var(--x)"_qs);
    // The swatch is gone as soon as the text stops being a colour, without a commit. Code that
    // holds the pointer from swatch() must ask again after the text changes.
    QVERIFY(!fixture.row->swatch());
    fixture.row->valueField()->selectAll();
    QTest::keyClicks(fixture.row->valueField(), u"#fff"_qs);
    QVERIFY(fixture.row->swatch());
    QCOMPARE(fixture.row->swatch()->value(), u"#fff"_qs);
    // The swatch followed the text before anything was reported: the tap's "select" is still the
    // only entry.
    QCOMPARE(fixture.log, QStringList{u"select"_qs});

    // Of these keywords only transparent is a colour by itself. The other two take theirs from
    // elsewhere in the sheet, so a row made with them has no swatch.
    for (const QString &value : {u"inherit"_qs, u"currentColor"_qs, u"transparent"_qs}) {
        RowFixture other(value);
        QCOMPARE(other.row->swatch() != nullptr, value == u"transparent");
    }
}

void tst_VariableRow::contextMenu()
{
    RowFixture fixture(u"1"_qs);
    // Made without a parent, the menu has no owner but this pointer, which deletes it when the
    // test ends.
    std::unique_ptr<QMenu> menu(fixture.row->makeContextMenu(nullptr));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? u"|"_qs : action->text());
    QCOMPARE(titles, (QStringList{u"Rename"_qs, u"Duplicate"_qs, u"|"_qs, u"Delete"_qs}));
    // The separator counts as an action, so Delete is at index 3. Rename logs the same two entries
    // as tapName, while Duplicate and Delete log only their own and leave the rename open.
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    menu->actions().at(3)->trigger();
    QCOMPARE(fixture.log, (QStringList{u"select"_qs, u"beginRename"_qs, u"duplicate"_qs, u"delete"_qs}));
    QVERIFY(fixture.row->isRenamingName());
}

// Expands to a main function that creates the application and runs the test slots. The moc output
// is included below it because the Q_OBJECT class is defined in this source file, and must come
// after the class.
QTEST_MAIN(tst_VariableRow)
#include "tst_variablerow.moc"
