// The variables tab from the keyboard, in a window with a file tree before
// it and a field after it: where the focus goes when a row's field closes,
// moving between variables, renaming and editing values by key, Tab in and
// out of the list, and what assistive technology reads.

#include "VariablesFixture.h"

#include "pickers/CSSColorPicker.h"
#include "variables/VariableRow.h"
#include "variables/VariableRowLook.h"
#include "variables/VariablesListModel.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace velorin;
using test::VariablesBench;
using variables::VariableRow;

namespace {

// The tab between a stand-in for the sidebar's file tree (first in the
// window's focus chain, where Qt sends the focus of a hidden field) and a
// field after it.
struct KeysBench : VariablesBench
{
    explicit KeysBench(const QString &css)
        : VariablesBench(css)
    {
        auto *layout = new QHBoxLayout(&window);
        tree = new QTreeView(&window);
        tree->setObjectName(u"fileTree"_qs);
        auto *files = new QStandardItemModel(tree);
        files->appendRow(new QStandardItem(u"site.css"_qs));
        files->appendRow(new QStandardItem(u"other.css"_qs));
        tree->setModel(files);
        tree->setCurrentIndex(files->index(0, 0));
        layout->addWidget(tree);
        panel = new variables::VariablesPanel(&variables, &window);
        layout->addWidget(panel, 1);
        after = new QLineEdit(&window);
        after->setObjectName(u"afterField"_qs);
        layout->addWidget(after);
        tester = std::make_unique<QAbstractItemModelTester>(list()->listModel());
        window.resize(720, 400);
        window.show();
        window.activateWindow();
    }

    variables::VariablesListView *list() const { return panel->listView(); }
    QWidget *viewport() const { return list()->viewport(); }
    canvas::DeclarationId id(QStringView name) const { return declaration(name).id; }
    VariableRow *row(QStringView name) const { return list()->rowWidget(id(name)); }

    // A key to whatever has the focus, as the keyboard sends it.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    }

    // Into the list from the tree by Tab, as the user comes to it.
    void tabIntoList()
    {
        tree->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(tree->hasFocus());
        key(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), list());
    }

    QString selectedName() const
    {
        const std::optional<canvas::DeclarationId> selected = workspace.selectedVariablePropertyId();
        if (!selected)
            return {};
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            for (const model::CSSProperty &property : ruleset->properties()) {
                if (property.id == *selected)
                    return property.name;
            }
        }
        return u"(gone)"_qs;
    }

    void clickName(QStringView name)
    {
        const QRect rect = list()->variableRect(id(name));
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier,
                          variables::look::rowGeometry(rect, false).nameText.center());
    }
    void clickValue(QStringView name)
    {
        const QRect rect = list()->variableRect(id(name));
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier,
                          variables::look::rowGeometry(rect, false).valueText.topRight() + QPoint(-4, 20));
    }

    QWidget window;
    QTreeView *tree = nullptr;
    variables::VariablesPanel *panel = nullptr; // owned by the window
    QLineEdit *after = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

class tst_VariableKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingAFieldKeepsFocusInList_data();
    void closingAFieldKeepsFocusInList();
    void keysThatAFieldLeavesStayInTheField();
    void arrowKeysMoveBetweenVariables_data();
    void arrowKeysMoveBetweenVariables();
    void tabArrivesOnTheSelectedVariable();
    void movingScrollsToTheVariable();
    void focusMarkOnlyFromTheKeyboard();
    void renameKeys_data();
    void renameKeys();
    void shiftTabLeavesARenameOpen();
    void tabThroughTheValueField_data();
    void tabThroughTheValueField();
    void shiftTabFromListGoesBack();
    void tabNeverStopsOnARowsSwatch();
    void currentStaysInPlaceWhenItsVariableGoes();
    void accessibleNames();
    void accessibleRoles();
};

void tst_VariableKeys::closingAFieldKeepsFocusInList_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // After a committed rename the value field opens and takes the focus.
    QTest::addColumn<bool>("valueFieldFollows");

    const QString unchanged = u":root{--a:1px;--b:2px;--c:3px;}"_qs;
    QTest::newRow("value, Return") << false << u"9px"_qs << int(Qt::Key_Return) << u":root{--a:1px;--b:9px;--c:3px;}"_qs
                                   << false;
    QTest::newRow("value, Escape") << false << u"9px"_qs << int(Qt::Key_Escape) << unchanged << false;
    QTest::newRow("value, Return on a blank text") << false << u"  "_qs << int(Qt::Key_Return) << unchanged << false;
    QTest::newRow("rename, Escape") << true << u"--x"_qs << int(Qt::Key_Escape) << unchanged << false;
    QTest::newRow("rename, Return on a blank name") << true << u" "_qs << int(Qt::Key_Return) << unchanged << false;
    QTest::newRow("rename, Return") << true << u"--x"_qs << int(Qt::Key_Return) << u":root{--a:1px;--x:2px;--c:3px;}"_qs
                                    << true;
    QTest::newRow("rename, Tab") << true << u"--x"_qs << int(Qt::Key_Tab) << u":root{--a:1px;--x:2px;--c:3px;}"_qs
                                 << true;
}

void tst_VariableKeys::closingAFieldKeepsFocusInList()
{
    QFETCH(bool, rename);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, valueFieldFollows);

    KeysBench bench(u":root{--a:1px;--b:2px;--c:3px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    const canvas::DeclarationId b = bench.id(u"--b");
    if (rename)
        bench.clickName(u"--b");
    else
        bench.clickValue(u"--b");
    VariableRow *row = bench.list()->rowWidget(b);
    QVERIFY(row);
    QLineEdit *field = rename ? row->nameField() : row->valueField();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, typed);
    KeysBench::key(Qt::Key(key));

    QTEST(bench.text(), "text");
    QCOMPARE(QApplication::focusWidget(), bench.list());
    QCOMPARE(bench.list()->currentVariable(), std::optional(b));
    if (valueFieldFollows) {
        QTRY_VERIFY(row->valueField()->hasFocus());
        KeysBench::key(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), bench.list());
    }
    // The next key moves in the list, not in the file tree.
    KeysBench::key(Qt::Key_Down);
    QCOMPARE(bench.selectedName(), u"--c"_qs);
    QCOMPARE(bench.tree->currentIndex().row(), 0);
}

void tst_VariableKeys::keysThatAFieldLeavesStayInTheField()
{
    // Down on a value without a number is the text field's; the list under
    // the field neither moves nor selects.
    KeysBench bench(u":root{--a:red;--b:blue}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.clickValue(u"--a");
    VariableRow *row = bench.row(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        KeysBench::key(key);
        QVERIFY(row->valueField()->hasFocus());
        QVERIFY(row->isEditingValue());
        QCOMPARE(bench.selectedName(), u"--a"_qs);
        QCOMPARE(bench.list()->currentVariable(), std::optional(bench.id(u"--a")));
    }
}

void tst_VariableKeys::arrowKeysMoveBetweenVariables_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");

    QTest::newRow("Tab alone selects nothing") << QList<int>{} << u"--a"_qs << QString();
    QTest::newRow("down") << QList<int>{Qt::Key_Down} << u"--b"_qs << u"--b"_qs;
    QTest::newRow("down passes a header") << QList<int>{Qt::Key_Down, Qt::Key_Down} << u"--c"_qs << u"--c"_qs;
    QTest::newRow("up at the first stays") << QList<int>{Qt::Key_Up} << u"--a"_qs << QString();
    QTest::newRow("end") << QList<int>{Qt::Key_End} << u"--d"_qs << u"--d"_qs;
    QTest::newRow("down at the last stays") << QList<int>{Qt::Key_End, Qt::Key_Down} << u"--d"_qs << u"--d"_qs;
    QTest::newRow("up passes a header") << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Up} << u"--b"_qs << u"--b"_qs;
    QTest::newRow("home") << QList<int>{Qt::Key_End, Qt::Key_Home} << u"--a"_qs << u"--a"_qs;
    QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << u"--d"_qs << u"--d"_qs;
}

void tst_VariableKeys::arrowKeysMoveBetweenVariables()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, current);

    KeysBench bench(u":root{--a:1;--b:2} .x{color:red} .c{--c:3;--d:4}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    for (int key : std::as_const(keys))
        KeysBench::key(Qt::Key(key));
    QCOMPARE(bench.list()->currentVariable(), std::optional(bench.id(current)));
    QTEST(bench.selectedName(), "selected");
    QCOMPARE(QApplication::focusWidget(), bench.list());
}

void tst_VariableKeys::tabArrivesOnTheSelectedVariable()
{
    KeysBench bench(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    const auto b = bench.declaration(u"--b");
    // As the canvas does after adding a variable.
    bench.workspace.setSelectedVariablePropertyId(b.id);
    bench.workspace.setSelectedVariableRulesetId(b.rulesetId);
    bench.tabIntoList();
    QCOMPARE(bench.list()->currentVariable(), std::optional(b.id));
    KeysBench::key(Qt::Key_Down);
    QCOMPARE(bench.selectedName(), u"--c"_qs);
}

void tst_VariableKeys::movingScrollsToTheVariable()
{
    QString css = u":root{"_qs;
    for (int i = 0; i < 60; ++i)
        css += u"--v"_qs + QString::number(i) + u":1px;"_qs;
    KeysBench bench(css + u'}');
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    const auto visible = [&bench](QStringView name) {
        return bench.viewport()->rect().contains(bench.list()->variableRect(bench.id(name)));
    };
    KeysBench::key(Qt::Key_End);
    QTRY_VERIFY(visible(u"--v59"));
    QVERIFY(bench.list()->verticalScrollBar()->value() > 0);
    KeysBench::key(Qt::Key_Home);
    QTRY_VERIFY(visible(u"--v0"));
    // Down step by step keeps the variable reached in view.
    for (int i = 0; i < 20; ++i)
        KeysBench::key(Qt::Key_Down);
    QCOMPARE(bench.selectedName(), u"--v20"_qs);
    QTRY_VERIFY(visible(u"--v20"));
}

void tst_VariableKeys::focusMarkOnlyFromTheKeyboard()
{
    // A click selects without marking a row; the keyboard marks the
    // variable it stands on.
    KeysBench bench(u":root{--a:red;--b:blue}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    const canvas::DeclarationId a = bench.id(u"--a");
    bench.clickValue(u"--a");
    VariableRow *row = bench.row(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, Qt::NoModifier,
                      bench.list()->variableRect(bench.id(u"--b")).topLeft() + QPoint(200, 2 * 43));
    QTRY_COMPARE(QApplication::focusWidget(), bench.list());
    QVERIFY(!bench.list()->focusFrameId());
    QVERIFY(!row->showsFocusFrame());

    bench.clickValue(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    KeysBench::key(Qt::Key_Escape);
    QCOMPARE(bench.list()->focusFrameId(), std::optional(a));
    // The row widget kept over the painted row carries the mark.
    QVERIFY(row->showsFocusFrame());
    KeysBench::key(Qt::Key_Down);
    QCOMPARE(bench.list()->focusFrameId(), std::optional(bench.id(u"--b")));
    QVERIFY(!row->showsFocusFrame());
    bench.tree->setFocus(Qt::TabFocusReason);
    QVERIFY(!bench.list()->focusFrameId());
}

void tst_VariableKeys::renameKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_VariableKeys::renameKeys()
{
    QFETCH(int, key);
    KeysBench bench(u":root{--a:1;--b:2} .c{width:var(--b)}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    KeysBench::key(Qt::Key_Down);
    KeysBench::key(Qt::Key(key));
    VariableRow *row = bench.row(u"--b");
    QVERIFY(row && row->isRenamingName());
    QCOMPARE(bench.list()->renamingId(), std::optional(bench.id(u"--b")));
    QTRY_VERIFY(row->nameField()->hasFocus());
    QCOMPARE(bench.selectedName(), u"--b"_qs);

    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), u"gap"_qs);
    KeysBench::key(Qt::Key_Return);
    QCOMPARE(bench.text(), u":root{--a:1;--gap:2;} .c{width:var(--gap);}"_qs);
    QTRY_VERIFY(row->valueField()->hasFocus());
}

void tst_VariableKeys::shiftTabLeavesARenameOpen()
{
    // As any loss of the focus, Shift+Tab leaves the rename as typed; F2
    // goes back into it.
    KeysBench bench(u":root{--a:1;--b:2}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    KeysBench::key(Qt::Key_F2);
    VariableRow *row = bench.row(u"--a");
    QTRY_VERIFY(row->nameField()->hasFocus());
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), u"--half"_qs);
    KeysBench::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), bench.list());
    QVERIFY(row->isRenamingName());
    QCOMPARE(bench.list()->currentVariable(), std::optional(bench.id(u"--a")));

    KeysBench::key(Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), row->nameField());
    QCOMPARE(row->nameField()->text(), u"--half"_qs);
    KeysBench::key(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), bench.list());
    QCOMPARE(bench.text(), u":root{--a:1;--b:2;}"_qs);
}

void tst_VariableKeys::tabThroughTheValueField_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab goes on after the list") << false;
    QTest::newRow("Shift+Tab goes back to the list") << true;
}

void tst_VariableKeys::tabThroughTheValueField()
{
    QFETCH(bool, backwards);
    KeysBench bench(u":root{--a:1px;--b:2px;--c:3px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    KeysBench::key(Qt::Key_Down);
    KeysBench::key(Qt::Key_Tab);
    VariableRow *row = bench.row(u"--b");
    QVERIFY(row && row->isEditingValue());
    // At once, not a moment later as after a click.
    QCOMPARE(QApplication::focusWidget(), row->valueField());
    QCOMPARE(row->valueField()->text(), u"2px"_qs);

    row->valueField()->selectAll();
    QTest::keyClicks(row->valueField(), u"5px"_qs);
    if (backwards)
        KeysBench::key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        KeysBench::key(Qt::Key_Tab);
    // Leaving the field commits it, either way.
    QCOMPARE(bench.text(), u":root{--a:1px;--b:5px;--c:3px;}"_qs);
    QVERIFY(!row->isEditingValue());
    if (backwards) {
        QCOMPARE(QApplication::focusWidget(), bench.list());
        QCOMPARE(bench.list()->currentVariable(), std::optional(bench.id(u"--b")));
    } else {
        QCOMPARE(QApplication::focusWidget(), bench.after);
    }
}

void tst_VariableKeys::shiftTabFromListGoesBack()
{
    // Shift+Tab from the field after the list lands on the list, Shift+Tab
    // again on the tree before it.
    KeysBench bench(u":root{--a:1px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(bench.after->hasFocus());
    KeysBench::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), bench.list());
    KeysBench::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), bench.tree);
}

void tst_VariableKeys::tabNeverStopsOnARowsSwatch()
{
    // The widget of the row last edited stays over its row, swatch and all,
    // at the end of the window's chain.
    KeysBench bench(u":root{--brand:#336699}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    const QRect rect = bench.list()->variableRect(bench.id(u"--brand"));
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, Qt::NoModifier,
                      variables::look::rowGeometry(rect, true).valueText.center());
    VariableRow *row = bench.row(u"--brand");
    QTRY_VERIFY(row->valueField()->hasFocus());
    KeysBench::key(Qt::Key_Escape);
    QVERIFY(row->swatch() && row->swatch()->isVisible());

    bench.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(bench.after->hasFocus());
    KeysBench::key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bench.tree);
    KeysBench::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), bench.after);
}

void tst_VariableKeys::currentStaysInPlaceWhenItsVariableGoes()
{
    KeysBench bench(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    bench.tabIntoList();
    KeysBench::key(Qt::Key_Down);
    const auto b = bench.declaration(u"--b");
    bench.editor().deleteVariable(b.id, b.rulesetId);
    QTRY_COMPARE(bench.list()->listModel()->rowCount(), 3);
    QCOMPARE(bench.list()->currentVariable(), std::optional(bench.id(u"--c")));
    KeysBench::key(Qt::Key_Up);
    QCOMPARE(bench.selectedName(), u"--a"_qs);
}

void tst_VariableKeys::accessibleNames()
{
    KeysBench bench(u":root{--brand:#336699;--gap:4px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(bench.list());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), u"Variables"_qs);
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i)
        items.append(list->child(i)->text(QAccessible::Name));
    QCOMPARE(items, (QStringList{u":root"_qs, u"--brand: #336699"_qs, u"--gap: 4px"_qs}));

    bench.clickName(u"--gap");
    VariableRow *row = bench.row(u"--gap");
    QVERIFY(row);
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), u"--gap: 4px"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(row->nameField())->text(QAccessible::Name), u"Variable name"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(row->valueField())->text(QAccessible::Name), u"Variable value"_qs);
    // A stored change is read at once.
    const auto gap = bench.declaration(u"--gap");
    bench.editor().updateVariable(gap.id, gap.rulesetId, u"6px"_qs);
    QTRY_COMPARE(list->child(2)->text(QAccessible::Name), u"--gap: 6px"_qs);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), u"--gap: 6px"_qs);
}

// A group's header is a heading that says whether its group is open, not
// an item like the variables; the keyboard's variable is the one focused
// node, and the list's own focus and selection events count its rows.
void tst_VariableKeys::accessibleRoles()
{
    KeysBench bench(u":root{--brand:#336699;--gap:4px} .a{--x:1px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&bench.window));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(bench.list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QList<QAccessible::Role> roles;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *item = list->child(i);
        QCOMPARE(item->parent(), list);
        QCOMPARE(list->indexOfChild(item), i);
        roles.append(item->role());
    }
    QCOMPARE(roles, (QList<QAccessible::Role>{QAccessible::Heading, QAccessible::ListItem, QAccessible::ListItem,
                                               QAccessible::Heading, QAccessible::ListItem}));
    QAccessibleInterface *header = list->child(0);
    QVERIFY(header->state().expandable);
    QVERIFY(header->state().expanded);
    QVERIFY(!header->state().focusable);

    bench.tabIntoList();
    KeysBench::key(Qt::Key_Down);
    const int current = bench.list()->currentIndex().row();
    QVERIFY(current > 0);
    QAccessibleInterface *focused = list->child(current);
    QVERIFY(focused->state().focused);
    QVERIFY(focused->state().selected);
    QVERIFY(!list->state().focused);
    QCOMPARE(list->focusChild(), focused);
    int saying = 0;
    for (int i = 0; i < list->childCount(); ++i)
        saying += list->child(i)->state().focused ? 1 : 0;
    QCOMPARE(saying, 1);

    // A collapsed group's header says so, and its variables leave the list.
    QVERIFY(bench.variables.toggleGroup(bench.declaration(u"--brand").rulesetId));
    QTRY_COMPARE(list->childCount(), 3);
    QVERIFY(!list->child(0)->state().expanded);
    QCOMPARE(list->child(0)->text(QAccessible::Name), u":root"_qs);
}

QTEST_MAIN(tst_VariableKeys)
#include "tst_variablekeys.moc"
