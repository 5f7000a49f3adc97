/*
 * Exercises the variable picker on its own, fed from a fixed list of name and value pairs, and
 * then inside the popup that hosts it. Typed search text filters the list model, which listed()
 * reads back as names; clicks on a row and on the raw value button are checked through signal
 * spies. Each picker is built with its variables, an optional active name and whether the raw
 * value is offered.
 */
#include "properties/VariablePickerPopover.h"
#include "properties/VariablePickerPopup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using velorin::properties::VariableChoice;
using velorin::properties::VariablePickerPopover;
using velorin::properties::VariablePickerPopup;

namespace {

// Order and values both matter to the tests: --text holds var(--accent), so a search for accent
// finds two entries, and the results keep this order.
const QList<VariableChoice> tokens = {
    {u"--accent"_qs, u"#3b82f6"_qs},
    {u"--radius"_qs, u"6px"_qs},
    {u"--shadow"_qs, u"rgba(0, 0, 0, 0.25)"_qs},
    {u"--text"_qs, u"var(--accent)"_qs},
};

// Reads the model rather than the painted rows, so it gives what the filter let through, in order,
// whether scrolled into view or not.
QStringList listed(const VariablePickerPopover &picker)
{
    QStringList names;
    QAbstractItemModel *model = picker.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

} // namespace

// The variable picker's filter, its empty messages, its footer and what a
// click on a row reports.
class tst_VariablePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filter_data();
    void filter();
    void clearButton();
    void footer_data();
    void footer();
    void clickingARowReportsItsName();
    void popupFocusesTheSearchAndReportsItsClose();
};

void tst_VariablePicker::filter_data()
{
    QTest::addColumn<QList<VariableChoice>>("variables");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");

    QTest::newRow("no variables") << QList<VariableChoice>() << QString() << QStringList() << u"No variables"_qs;
    // An untouched search gives No variables; two spaces count as typed text and give No matches,
    // although blank text filters nothing out.
    QTest::newRow("no variables, spaces typed")
        << QList<VariableChoice>() << u"  "_qs << QStringList() << u"No matches"_qs;
    QTest::newRow("blank search lists all, in order")
        << tokens << u" \t "_qs << QStringList{u"--accent"_qs, u"--radius"_qs, u"--shadow"_qs, u"--text"_qs}
        << QString();
    QTest::newRow("capitals find lower case") << tokens << u"RAD"_qs << QStringList{u"--radius"_qs} << QString();
    QTest::newRow("found in a value") << tokens << u"#3b8"_qs << QStringList{u"--accent"_qs} << QString();
    QTest::newRow("name or value, presenter's order")
        << tokens << u"accent"_qs << QStringList{u"--accent"_qs, u"--text"_qs} << QString();
    QTest::newRow("spaces around are ignored") << tokens << u"  6px "_qs << QStringList{u"--radius"_qs} << QString();
    // Only the ends are trimmed: 0, 0 is found inside rgba(0, 0, 0, 0.25) with its inner space
    // intact.
    QTest::newRow("spaces inside count") << tokens << u"0, 0"_qs << QStringList{u"--shadow"_qs} << QString();
    QTest::newRow("no match") << tokens << u"zebra"_qs << QStringList() << u"No matches"_qs;
}

void tst_VariablePicker::filter()
{
    QFETCH(QList<VariableChoice>, variables);
    QFETCH(QString, search);
    VariablePickerPopover picker(variables, std::nullopt, false);
    // isVisible() is false for children of a hidden widget, so the picker has to be shown before
    // the list's visibility is compared.
    picker.show();
    QTest::keyClicks(picker.searchField(), search);
    QTEST(listed(picker), "names");
    QTEST(picker.emptyMessage(), "message");
    QCOMPARE(picker.listView()->isVisible(), !listed(picker).isEmpty());
}

void tst_VariablePicker::clearButton()
{
    VariablePickerPopover picker(tokens, std::nullopt, false);
    picker.show();
    QVERIFY(!picker.clearButton()->isVisible());
    QTest::keyClicks(picker.searchField(), u"r"_qs);
    QVERIFY(picker.clearButton()->isVisible());
    // The letter r occurs in the name --radius and in the values of --shadow (rgba) and --text
    // (var), but nowhere in --accent or #3b82f6, which leaves three of the four.
    QCOMPARE(listed(picker).size(), 3);
    QTest::mouseClick(picker.clearButton(), Qt::LeftButton);
    QCOMPARE(picker.searchField()->text(), QString());
    QVERIFY(!picker.clearButton()->isVisible());
    QCOMPARE(listed(picker).size(), tokens.size());
}

// The footer shows only while a value refers to a variable and the presenter
// offers the raw value; the mark follows the active name exactly.
void tst_VariablePicker::footer_data()
{
    QTest::addColumn<QString>("active"); // "-" for none
    QTest::addColumn<bool>("offers");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<QString>("marked"); // "-" for none

    QTest::newRow("active and offered") << u"--radius"_qs << true << true << u"--radius"_qs;
    QTest::newRow("not offered") << u"--radius"_qs << false << false << u"--radius"_qs;
    QTest::newRow("no active variable") << u"-"_qs << true << false << u"-"_qs;
    // The footer depends on there being an active name, not on finding it in the list, so it shows
    // here with no row marked.
    QTest::newRow("case differs: nothing marked") << u"--Radius"_qs << true << true << u"-"_qs;
    QTest::newRow("not among the variables") << u"--other"_qs << true << true << u"-"_qs;
}

void tst_VariablePicker::footer()
{
    QFETCH(QString, active);
    QFETCH(bool, offers);
    QFETCH(QString, marked);
    VariablePickerPopover picker(tokens, active == u"-" ? std::nullopt : std::optional<QString>(active), offers);
    // Asked before show(), so the answer comes from the picker's state and not from what is on
    // screen.
    QTEST(picker.showsRawValueButton(), "footer");
    QStringList marks;
    QAbstractItemModel *model = picker.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(VariablePickerPopover::ActiveRole).toBool())
            marks.append(model->index(row, 0).data().toString());
    }
    QCOMPARE(marks, marked == u"-" ? QStringList() : QStringList{marked});
    if (picker.showsRawValueButton()) {
        QSignalSpy raw(&picker, &VariablePickerPopover::rawValueRequested);
        picker.show();
        QTest::mouseClick(picker.rawValueButton(), Qt::LeftButton);
        QCOMPARE(raw.size(), 1);
    }
}

void tst_VariablePicker::clickingARowReportsItsName()
{
    VariablePickerPopover picker(tokens, std::nullopt, false);
    picker.show();
    QTest::keyClicks(picker.searchField(), u"s"_qs);
    QSignalSpy chosen(&picker, &VariablePickerPopover::variableChosen);
    QListView *list = picker.listView();
    // Searching for s leaves --radius and --shadow, so row 1 is --shadow; a picker that ignored
    // the filter would report --radius.
    const QModelIndex second = list->model()->index(1, 0);
    // Far right in the row, beside the texts: still the row.
    const QRect rect = list->visualRect(second);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), second.data().toString());
    QCOMPARE(picker.searchField()->text(), u"s"_qs);
    // Return in the search field chooses nothing.
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
}

void tst_VariablePicker::popupFocusesTheSearchAndReportsItsClose()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Guarded so that the last check can see the popup being deleted after it has closed.
    QPointer<VariablePickerPopup> popup =
        new VariablePickerPopup(new VariablePickerPopover(tokens, std::nullopt, false), &window);
    QSignalSpy closed(popup.data(), &VariablePickerPopup::closed);
    // The anchor is given in global coordinates, hence mapToGlobal; a rectangle of one pixel
    // stands for the control the popup is placed below.
    popup->showAt(QRect(window.mapToGlobal(QPoint(20, 20)), QSize(1, 1)), VariablePickerPopup::Side::Below);
    QTRY_VERIFY(popup->content()->searchField()->hasFocus());
    QTest::keyClick(popup->content()->searchField(), Qt::Key_Escape);
    QTRY_COMPARE(closed.size(), 1);
    QTRY_VERIFY(!popup);
}

QTEST_MAIN(tst_VariablePicker)
#include "tst_variablepicker.moc"
