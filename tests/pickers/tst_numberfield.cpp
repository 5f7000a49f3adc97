/*
 * Checks a numeric entry field: how it formats a value, and when an edit changes the value and
 * emits committed. The Form fixture puts the field beside a plain line edit, so that focus can
 * really leave it, and replays short step scripts as key presses. The table in edits_data() gives
 * the start value, the minimum and the script, then the value, commit count and text expected at
 * the end. Form::show() has to succeed before any step, since focus needs an active window.
 */
#include "pickers/NumberField.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace velorin::pickers;

// Lets the optional minimum be a column of the data table.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A number field and a second field to move the focus to, shown and active.
struct Form
{
    // Owns the two widgets below once show() has put them into its layout, which makes them its
    // children. They are raw pointers for that reason.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NumberField *field = new NumberField(QStringLiteral("X"));
    QLineEdit *other = new QLineEdit;

    // Call it once per Form, as it installs the layout. Activation is waited for because
    // hasFocus() stays false in an inactive window.
    bool show()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        layout->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    QLineEdit *edit() const { return field->lineEdit(); }

    // Focus is given to the field but expected on its inner line edit. The function returns void
    // because QTRY_VERIFY leaves with a plain return; a failure is recorded in the test, while the
    // caller carries on.
    void focusField()
    {
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit()->hasFocus());
    }

    // Steps: "type:TEXT" replaces the text by typing, "key:NAME" presses a
    // key ("Return", "Up", "Down", "Shift+Up", "Shift+Down"), "leave" moves
    // the focus to the other field, "enter" back to the number field.
    bool run(const QStringList &steps)
    {
        // Scripts start with the focus inside, so a first step of "leave" is a real focus change.
        focusField();
        for (const QString &step : steps) {
            if (step.startsWith(u"type:")) {
                if (!edit()->hasFocus())
                    focusField();
                // The old text is removed and the new one sent as key events, which the field sees
                // as user edits, unlike a setText() call. An empty "type:" leaves the field blank.
                edit()->selectAll();
                QTest::keyClick(edit(), Qt::Key_Backspace);
                QTest::keyClicks(edit(), step.sliced(5));
            } else if (step.startsWith(u"key:")) {
                const QString name = step.sliced(4);
                const bool shift = name.startsWith(u"Shift+");
                const QString key = shift ? name.sliced(6) : name;
                // A name other than Return or Up is sent as Down.
                const Qt::Key code = key == u"Return" ? Qt::Key_Return : key == u"Up" ? Qt::Key_Up : Qt::Key_Down;
                QTest::keyClick(edit(), code, shift ? Qt::ShiftModifier : Qt::NoModifier);
            } else if (step == u"leave") {
                other->setFocus(Qt::TabFocusReason);
                if (!other->hasFocus())
                    return false;
            } else if (step == u"enter") {
                focusField();
            } else {
                // An unknown step stops the script, and the false result fails the QVERIFY in
                // edits().
                return false;
            }
        }
        return true;
    }
};

} // namespace

class tst_NumberField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void edits_data();
    void edits();
    void callerChangesTheValueWithoutCommit();
    void arrowKeysStayInTheField();
};

void tst_NumberField::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 4.0 << "4";
    QTest::newRow("negative whole") << -3.0 << "-3";
    // Negative zero must lose its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("one decimal") << 2.5 << "2.5";
    QTest::newRow("rounds to one decimal") << 4.26 << "4.3";
    // The choice between whole and decimal is made on the value before rounding: 2.96 is not
    // whole, so it keeps its decimal and shows 3.0, not 3.
    QTest::newRow("rounds up to a whole at one decimal") << 2.96 << "3.0";
    // Whole, but far beyond the range where a double holds each integer exactly, so it appears in
    // exponent form instead of 301 digits.
    QTest::newRow("past the exact integers") << 1e300 << "1e+300";
}

void tst_NumberField::format()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberField::format(value), text);
}

void tst_NumberField::edits_data()
{
    QTest::addColumn<double>("initial");
    QTest::addColumn<std::optional<double>>("minimum");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("commits");
    QTest::addColumn<QString>("text");

    // Typed variables, because a table cell must have exactly the type of its column; a bare 0.0
    // would go in as a double. The initial values are written 4.0 rather than 4 for the same
    // reason.
    const std::optional<double> none;
    const std::optional<double> zero = 0.0;

    // The value keeps what was typed, 4.26, while the text is rounded to 4.3.
    QTest::newRow("typed number and Return")
        << 4.0 << none << QStringList{"type:4.26", "key:Return"} << 4.26 << 1 << "4.3";
    // The step starts from the displayed 4.3, not the stored 4.26, and gives 5.3. Return and Up
    // commit once each.
    QTest::newRow("step from the number shown")
        << 4.0 << none << QStringList{"type:4.26", "key:Return", "key:Up"} << 5.3 << 2 << "5.3";
    // Refused text brings back the old value's text and commits nothing. The rows down to "nan
    // refused" share this result.
    QTest::newRow("word refused") << 4.0 << none << QStringList{"type:abc", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("unit refused") << 4.0 << none << QStringList{"type:12px", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("leading space refused") << 4.0 << none << QStringList{"type: 5", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("empty refused") << 4.0 << none << QStringList{"type:", "key:Return"} << 4.0 << 0 << "4";
    // 1e999 is beyond the largest double, about 1.8e308, and must not turn into infinity.
    QTest::newRow("overflow refused") << 4.0 << none << QStringList{"type:1e999", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("infinity word refused") << 4.0 << none << QStringList{"type:inf", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("nan refused") << 4.0 << none << QStringList{"type:nan", "key:Return"} << 4.0 << 0 << "4";
    QTest::newRow("exponent") << 4.0 << none << QStringList{"type:1e2", "key:Return"} << 100.0 << 1 << "100";
    QTest::newRow("below the minimum") << 4.0 << zero << QStringList{"type:-5", "key:Return"} << 0.0 << 1 << "0";
    // The step to -1 is raised back to 0, and a commit is still reported although the value is
    // unchanged.
    QTest::newRow("down at the minimum") << 0.0 << zero << QStringList{"key:Down"} << 0.0 << 1 << "0";
    QTest::newRow("down without minimum") << 0.0 << none << QStringList{"key:Down"} << -1.0 << 1 << "-1";
    QTest::newRow("shift up by ten") << -1.0 << none << QStringList{"key:Shift+Up"} << 9.0 << 1 << "9";
    QTest::newRow("shift down by ten") << 4.0 << none << QStringList{"key:Shift+Down"} << -6.0 << 1 << "-6";
    // The step takes the uncommitted 7 as its start, and the result 8 is the single commit.
    QTest::newRow("step from typed text") << 4.0 << none << QStringList{"type:7", "key:Up"} << 8.0 << 1 << "8";
    QTest::newRow("leaving commits typed text") << 4.0 << none << QStringList{"type:3", "leave"} << 3.0 << 1 << "3";
    QTest::newRow("leaving restores unreadable text")
        << 4.0 << none << QStringList{"type:x", "leave"} << 4.0 << 0 << "4";
    // Only text the user changed is committed: no second commit after
    // Return, and passing through never rounds 4.26 to the 4.3 it shows.
    QTest::newRow("Return, then leaving")
        << 4.0 << none << QStringList{"type:6", "key:Return", "leave"} << 6.0 << 1 << "6";
    QTest::newRow("passing through keeps decimals")
        << 4.26 << none << QStringList{"leave", "enter", "leave"} << 4.26 << 0 << "4.3";
    QTest::newRow("Return on the shown text") << 4.26 << none << QStringList{"key:Return"} << 4.26 << 0 << "4.3";
    QTest::newRow("retyping the shown text") << 4.0 << none << QStringList{"type:4", "key:Return"} << 4.0 << 0 << "4";
}

void tst_NumberField::edits()
{
    QFETCH(double, initial);
    QFETCH(std::optional<double>, minimum);
    QFETCH(QStringList, steps);
    QFETCH(double, value);
    QFETCH(int, commits);
    QFETCH(QString, text);

    Form form;
    // Value and minimum are set before the spy exists, so setting up cannot add to the count.
    form.field->setValue(initial);
    form.field->setMinimum(minimum);
    QVERIFY(form.show());
    QSignalSpy committed(form.field, &NumberField::committed);

    QVERIFY(form.run(steps));
    // QCOMPARE allows doubles a small relative difference, so 4.3 + 1 matches 5.3 despite binary
    // rounding. An expected 0 has to be met exactly.
    QCOMPARE(form.field->value(), value);
    QCOMPARE(committed.size(), commits);
    // The last record exists only if something was committed. Its first argument is the new value,
    // after any limit was applied.
    if (commits > 0)
        QCOMPARE(committed.last().first().toDouble(), value);
    QCOMPARE(form.edit()->text(), text);
}

// setValue() updates the text even while the user is in the field, but it is not an edit, so
// committed must stay silent then and when the focus leaves.
void tst_NumberField::callerChangesTheValueWithoutCommit()
{
    Form form;
    form.field->setValue(4);
    QVERIFY(form.show());
    form.focusField();
    QSignalSpy committed(form.field, &NumberField::committed);

    form.field->setValue(2.5); // while focused, too
    QCOMPARE(form.edit()->text(), QStringLiteral("2.5"));
    form.field->setValue(2.46); // shows the same text: nothing to replace
    QCOMPARE(form.edit()->text(), QStringLiteral("2.5"));
    QCOMPARE(committed.size(), 0);

    // Leaving after that is not an edit either.
    form.other->setFocus();
    QCOMPARE(committed.size(), 0);
    // Had leaving read the text back, the value would now be 2.5.
    QCOMPARE(form.field->value(), 2.46);
}

// Up steps the value from 1 to 2 and must not move the focus to the neighbouring line edit. The
// cursor is first put at the end of the one-character text.
void tst_NumberField::arrowKeysStayInTheField()
{
    Form form;
    form.field->setValue(1);
    QVERIFY(form.show());
    form.focusField();
    form.edit()->setCursorPosition(1);
    QTest::keyClick(form.edit(), Qt::Key_Up);
    QVERIFY(form.edit()->hasFocus());
    QCOMPARE(form.edit()->text(), QStringLiteral("2"));
}

QTEST_MAIN(tst_NumberField)
#include "tst_numberfield.moc"
