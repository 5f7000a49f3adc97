// The variables tab from the keyboard, in a window with a file tree before
// it and a field after it: where the focus goes when a row's field closes,
// moving between variables, renaming and editing values by key, Tab in and
// out of the list, and what assistive technology reads.

#include "VariablesFixture.h"

#include "look/Accessibility.h"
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
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace velorin;
using test::VariablesFixture;
using variables::VariableRow;

namespace {

// What a screen reader is told, as "Focus <name>" or "NameChanged <name>",
// the node found as a bridge finds it: the object's, then its child.
QStringList toldEvents;

void hear(QAccessibleEvent *event)
{
    QString kind;
    if (event->type() == QAccessible::Focus)
        kind = u"Focus"_qs;
    else if (event->type() == QAccessible::NameChanged)
        kind = u"NameChanged"_qs;
    else
        return;
    QAccessibleInterface *node = event->accessibleInterface();
    toldEvents.append(kind + u' ' + (node ? node->text(QAccessible::Name) : u"nothing"_qs));
}

// The tab between a stand-in for the sidebar's file tree (first in the
// window's focus chain, where Qt sends the focus of a hidden field) and a
// field after it.
struct KeysFixture : VariablesFixture
{
    explicit KeysFixture(const QString &css)
        : VariablesFixture(css)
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
    model::DeclarationId id(QStringView name) const { return declaration(name).id; }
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
        const std::optional<model::DeclarationId> selected = workspace.selectedVariablePropertyId();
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
                          variables::rowLook::rowGeometry(rect, false).nameText.center());
    }
    void clickValue(QStringView name)
    {
        const QRect rect = list()->variableRect(id(name));
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier,
                          variables::rowLook::rowGeometry(rect, false).valueText.topRight() + QPoint(-4, 20));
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
    void foldingGroupsFromTheKeyboard();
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
    void movesAndNewNamesAreTold();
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

    KeysFixture fixture(u":root{--a:1px;--b:2px;--c:3px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    const model::DeclarationId b = fixture.id(u"--b");
    if (rename)
        fixture.clickName(u"--b");
    else
        fixture.clickValue(u"--b");
    VariableRow *row = fixture.list()->rowWidget(b);
    QVERIFY(row);
    QLineEdit *field = rename ? row->nameField() : row->valueField();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, typed);
    KeysFixture::key(Qt::Key(key));

    QTEST(fixture.text(), "text");
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    QCOMPARE(fixture.list()->currentVariable(), std::optional(b));
    if (valueFieldFollows) {
        QTRY_VERIFY(row->valueField()->hasFocus());
        KeysFixture::key(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), fixture.list());
    }
    // The next key moves in the list, not in the file tree.
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(fixture.selectedName(), u"--c"_qs);
    QCOMPARE(fixture.tree->currentIndex().row(), 0);
}

void tst_VariableKeys::keysThatAFieldLeavesStayInTheField()
{
    // Down on a value without a number is the text field's; the list under
    // the field neither moves nor selects.
    KeysFixture fixture(u":root{--a:red;--b:blue}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.clickValue(u"--a");
    VariableRow *row = fixture.row(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        KeysFixture::key(key);
        QVERIFY(row->valueField()->hasFocus());
        QVERIFY(row->isEditingValue());
        QCOMPARE(fixture.selectedName(), u"--a"_qs);
        QCOMPARE(fixture.list()->currentVariable(), std::optional(fixture.id(u"--a")));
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

    KeysFixture fixture(u":root{--a:1;--b:2} .x{color:red} .c{--c:3;--d:4}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    for (int key : std::as_const(keys))
        KeysFixture::key(Qt::Key(key));
    QCOMPARE(fixture.list()->currentVariable(), std::optional(fixture.id(current)));
    QTEST(fixture.selectedName(), "selected");
    QCOMPARE(QApplication::focusWidget(), fixture.list());
}

// Left folds the group of the keyboard's row and leaves the keyboard on its
// header, where Up and Down stop while it is folded; Right unfolds it, and
// Space or Return on a header fold and unfold as a click does. The file and
// the selected variable stay as they were, and a screen reader hears the
// header.
void tst_VariableKeys::foldingGroupsFromTheKeyboard()
{
    KeysFixture fixture(u":root{--a:1;--b:2} .c{--c:3;--d:4}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    const QString before = fixture.text();
    const model::RulesetId root = fixture.declaration(u"--a").rulesetId;
    const model::RulesetId c = fixture.declaration(u"--c").rulesetId;
    variables::VariablesListView *list = fixture.list();
    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(fixture.selectedName(), u"--b"_qs);
    toldEvents.clear();
    look::accessibility::setSinkForTests(hear);
    const auto stopListening = qScopeGuard([] { look::accessibility::setSinkForTests(nullptr); });

    // Left on a variable: its group folds, the keyboard on the header.
    KeysFixture::key(Qt::Key_Left);
    QVERIFY(fixture.variables.isCollapsed(root));
    QTRY_VERIFY(!list->variableRect(fixture.id(u"--a")).isValid());
    QCOMPARE(list->currentGroupHeader(), std::optional(root));
    QVERIFY(!list->currentVariable());
    QCOMPARE(list->focusFrameGroup(), std::optional(root));
    QCOMPARE(toldEvents.value(0), u"Focus :root"_qs);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface *header = face->child(list->currentIndex().row());
    QVERIFY(header->state().focused);
    QVERIFY(header->state().focusable);
    QVERIFY(!header->state().expanded);
    QCOMPARE(fixture.selectedName(), u"--b"_qs);

    // Down and Up: the folded header is a stop, the open group's is not.
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(list->currentVariable(), std::optional(fixture.id(u"--c")));
    KeysFixture::key(Qt::Key_Up);
    QCOMPARE(list->currentGroupHeader(), std::optional(root));
    QCOMPARE(fixture.selectedName(), u"--c"_qs);
    KeysFixture::key(Qt::Key_Home);
    QCOMPARE(list->currentGroupHeader(), std::optional(root));

    // Right unfolds; the keyboard stays on the header, Down goes in.
    KeysFixture::key(Qt::Key_Right);
    QVERIFY(!fixture.variables.isCollapsed(root));
    QTRY_VERIFY(list->variableRect(fixture.id(u"--a")).isValid());
    QCOMPARE(list->currentGroupHeader(), std::optional(root));
    KeysFixture::key(Qt::Key_Right); // already open: nothing
    QVERIFY(!fixture.variables.isCollapsed(root));
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(list->currentVariable(), std::optional(fixture.id(u"--a")));

    // End, Left: the last group folds; End then stops on its header.
    KeysFixture::key(Qt::Key_End);
    KeysFixture::key(Qt::Key_Left);
    QVERIFY(fixture.variables.isCollapsed(c));
    QTRY_VERIFY(!list->variableRect(fixture.id(u"--d")).isValid());
    KeysFixture::key(Qt::Key_Home);
    KeysFixture::key(Qt::Key_End);
    QTRY_COMPARE(list->currentGroupHeader(), std::optional(c));
    // Space and Return on a header, as a click.
    KeysFixture::key(Qt::Key_Space);
    QVERIFY(!fixture.variables.isCollapsed(c));
    KeysFixture::key(Qt::Key_Return);
    QVERIFY(fixture.variables.isCollapsed(c));
    KeysFixture::key(Qt::Key_Return);
    QVERIFY(!fixture.variables.isCollapsed(c));
    QCOMPARE(list->currentGroupHeader(), std::optional(c));

    // Tab from a header goes on past the list; nothing was edited.
    KeysFixture::key(Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), fixture.after);
    QCOMPARE(fixture.text(), before);
}

void tst_VariableKeys::tabArrivesOnTheSelectedVariable()
{
    KeysFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    const auto b = fixture.declaration(u"--b");
    // As the canvas does after adding a variable.
    fixture.workspace.setSelectedVariablePropertyId(b.id);
    fixture.workspace.setSelectedVariableRulesetId(b.rulesetId);
    fixture.tabIntoList();
    QCOMPARE(fixture.list()->currentVariable(), std::optional(b.id));
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(fixture.selectedName(), u"--c"_qs);
}

void tst_VariableKeys::movingScrollsToTheVariable()
{
    QString css = u":root{"_qs;
    for (int i = 0; i < 60; ++i)
        css += u"--v"_qs + QString::number(i) + u":1px;"_qs;
    KeysFixture fixture(css + u'}');
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    const auto visible = [&fixture](QStringView name) {
        return fixture.viewport()->rect().contains(fixture.list()->variableRect(fixture.id(name)));
    };
    KeysFixture::key(Qt::Key_End);
    QTRY_VERIFY(visible(u"--v59"));
    QVERIFY(fixture.list()->verticalScrollBar()->value() > 0);
    KeysFixture::key(Qt::Key_Home);
    QTRY_VERIFY(visible(u"--v0"));
    // Down step by step keeps the variable reached in view.
    for (int i = 0; i < 20; ++i)
        KeysFixture::key(Qt::Key_Down);
    QCOMPARE(fixture.selectedName(), u"--v20"_qs);
    QTRY_VERIFY(visible(u"--v20"));
}

void tst_VariableKeys::focusMarkOnlyFromTheKeyboard()
{
    // A click selects without marking a row; the keyboard marks the
    // variable it stands on.
    KeysFixture fixture(u":root{--a:red;--b:blue}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    const model::DeclarationId a = fixture.id(u"--a");
    fixture.clickValue(u"--a");
    VariableRow *row = fixture.row(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    QTest::mouseClick(fixture.viewport(), Qt::LeftButton, Qt::NoModifier,
                      fixture.list()->variableRect(fixture.id(u"--b")).topLeft() + QPoint(200, 2 * 43));
    QTRY_COMPARE(QApplication::focusWidget(), fixture.list());
    QVERIFY(!fixture.list()->focusFrameId());
    QVERIFY(!row->showsFocusFrame());

    fixture.clickValue(u"--a");
    QTRY_VERIFY(row->valueField()->hasFocus());
    KeysFixture::key(Qt::Key_Escape);
    QCOMPARE(fixture.list()->focusFrameId(), std::optional(a));
    // The row widget kept over the painted row carries the mark.
    QVERIFY(row->showsFocusFrame());
    KeysFixture::key(Qt::Key_Down);
    QCOMPARE(fixture.list()->focusFrameId(), std::optional(fixture.id(u"--b")));
    QVERIFY(!row->showsFocusFrame());
    fixture.tree->setFocus(Qt::TabFocusReason);
    QVERIFY(!fixture.list()->focusFrameId());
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
    KeysFixture fixture(u":root{--a:1;--b:2} .c{width:var(--b)}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_Down);
    KeysFixture::key(Qt::Key(key));
    VariableRow *row = fixture.row(u"--b");
    QVERIFY(row && row->isRenamingName());
    QCOMPARE(fixture.list()->renamingId(), std::optional(fixture.id(u"--b")));
    QTRY_VERIFY(row->nameField()->hasFocus());
    QCOMPARE(fixture.selectedName(), u"--b"_qs);

    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), u"gap"_qs);
    KeysFixture::key(Qt::Key_Return);
    QCOMPARE(fixture.text(), u":root{--a:1;--gap:2;} .c{width:var(--gap);}"_qs);
    QTRY_VERIFY(row->valueField()->hasFocus());
}

void tst_VariableKeys::shiftTabLeavesARenameOpen()
{
    // As any loss of the focus, Shift+Tab leaves the rename as typed; F2
    // goes back into it.
    KeysFixture fixture(u":root{--a:1;--b:2}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_F2);
    VariableRow *row = fixture.row(u"--a");
    QTRY_VERIFY(row->nameField()->hasFocus());
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), u"--half"_qs);
    KeysFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    QVERIFY(row->isRenamingName());
    QCOMPARE(fixture.list()->currentVariable(), std::optional(fixture.id(u"--a")));

    KeysFixture::key(Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), row->nameField());
    QCOMPARE(row->nameField()->text(), u"--half"_qs);
    KeysFixture::key(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    QCOMPARE(fixture.text(), u":root{--a:1;--b:2;}"_qs);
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
    KeysFixture fixture(u":root{--a:1px;--b:2px;--c:3px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_Down);
    KeysFixture::key(Qt::Key_Tab);
    VariableRow *row = fixture.row(u"--b");
    QVERIFY(row && row->isEditingValue());
    // At once, not a moment later as after a click.
    QCOMPARE(QApplication::focusWidget(), row->valueField());
    QCOMPARE(row->valueField()->text(), u"2px"_qs);

    row->valueField()->selectAll();
    QTest::keyClicks(row->valueField(), u"5px"_qs);
    if (backwards)
        KeysFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        KeysFixture::key(Qt::Key_Tab);
    // Leaving the field commits it, either way.
    QCOMPARE(fixture.text(), u":root{--a:1px;--b:5px;--c:3px;}"_qs);
    QVERIFY(!row->isEditingValue());
    if (backwards) {
        QCOMPARE(QApplication::focusWidget(), fixture.list());
        QCOMPARE(fixture.list()->currentVariable(), std::optional(fixture.id(u"--b")));
    } else {
        QCOMPARE(QApplication::focusWidget(), fixture.after);
    }
}

void tst_VariableKeys::shiftTabFromListGoesBack()
{
    // Shift+Tab from the field after the list lands on the list, Shift+Tab
    // again on the tree before it.
    KeysFixture fixture(u":root{--a:1px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(fixture.after->hasFocus());
    KeysFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    KeysFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.tree);
}

void tst_VariableKeys::tabNeverStopsOnARowsSwatch()
{
    // The widget of the row last edited stays over its row, swatch and all,
    // at the end of the window's chain.
    KeysFixture fixture(u":root{--brand:#336699}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    const QRect rect = fixture.list()->variableRect(fixture.id(u"--brand"));
    QTest::mouseClick(fixture.viewport(), Qt::LeftButton, Qt::NoModifier,
                      variables::rowLook::rowGeometry(rect, true).valueText.center());
    VariableRow *row = fixture.row(u"--brand");
    QTRY_VERIFY(row->valueField()->hasFocus());
    KeysFixture::key(Qt::Key_Escape);
    QVERIFY(row->swatch() && row->swatch()->isVisible());

    fixture.after->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(fixture.after->hasFocus());
    KeysFixture::key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fixture.tree);
    KeysFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.after);
}

void tst_VariableKeys::currentStaysInPlaceWhenItsVariableGoes()
{
    KeysFixture fixture(u":root{--a:1;--b:2;--c:3}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_Down);
    const auto b = fixture.declaration(u"--b");
    fixture.editor().deleteVariable(b.id, b.rulesetId);
    QTRY_COMPARE(fixture.list()->listModel()->rowCount(), 3);
    QCOMPARE(fixture.list()->currentVariable(), std::optional(fixture.id(u"--c")));
    KeysFixture::key(Qt::Key_Up);
    QCOMPARE(fixture.selectedName(), u"--a"_qs);
}

void tst_VariableKeys::accessibleNames()
{
    KeysFixture fixture(u":root{--brand:#336699;--gap:4px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(fixture.list());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), u"Variables"_qs);
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i)
        items.append(list->child(i)->text(QAccessible::Name));
    QCOMPARE(items, (QStringList{u":root"_qs, u"--brand: #336699"_qs, u"--gap: 4px"_qs}));

    fixture.clickName(u"--gap");
    VariableRow *row = fixture.row(u"--gap");
    QVERIFY(row);
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), u"--gap: 4px"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(row->nameField())->text(QAccessible::Name), u"Variable name"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(row->valueField())->text(QAccessible::Name), u"Variable value"_qs);
    // A stored change is read at once.
    const auto gap = fixture.declaration(u"--gap");
    fixture.editor().updateVariable(gap.id, gap.rulesetId, u"6px"_qs);
    QTRY_COMPARE(list->child(2)->text(QAccessible::Name), u"--gap: 6px"_qs);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), u"--gap: 6px"_qs);
}

// Each key that moves the keyboard in the list tells of the variable it
// lands on; a variable whose name or value changes under a screen reader
// that has read it is told of again, under its new name.
void tst_VariableKeys::movesAndNewNamesAreTold()
{
    KeysFixture fixture(u":root{--brand:#3366ff;--gap:4px;--wide:10px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    fixture.tabIntoList();
    toldEvents.clear();
    look::accessibility::setSinkForTests(hear);
    const auto stopListening = qScopeGuard([] { look::accessibility::setSinkForTests(nullptr); });

    const std::pair<Qt::Key, QString> moves[] = {{Qt::Key_Down, u"--gap: 4px"_qs},
                                                 {Qt::Key_End, u"--wide: 10px"_qs},
                                                 {Qt::Key_Up, u"--gap: 4px"_qs},
                                                 {Qt::Key_Home, u"--brand: #3366ff"_qs}};
    for (const auto &[key, name] : moves) {
        toldEvents.clear();
        KeysFixture::key(key);
        QCOMPARE(toldEvents, QStringList{u"Focus "_qs + name});
    }

    // Renamed in its row: the list's item is told of under the new name.
    toldEvents.clear();
    KeysFixture::key(Qt::Key_F2);
    QTRY_VERIFY(fixture.row(u"--brand") && fixture.row(u"--brand")->nameField()->hasFocus());
    QLineEdit *field = fixture.row(u"--brand")->nameField();
    field->selectAll();
    QTest::keyClicks(field, u"--primary"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(toldEvents.contains(u"NameChanged --primary: #3366ff"_qs));
    QVERIFY(!toldEvents.join(u'|').contains(u"--brand"_qs));
}

// A group's header is a heading that says whether its group is open, not
// an item like the variables; the keyboard's variable is the one focused
// node, and the list's own focus and selection events count its rows.
void tst_VariableKeys::accessibleRoles()
{
    KeysFixture fixture(u":root{--brand:#336699;--gap:4px} .a{--x:1px}"_qs);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(fixture.list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QList<QAccessible::Role> roles;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *item = list->child(i);
        QCOMPARE(item->parent(), list);
        QCOMPARE(list->indexOfChild(item), i);
        roles.append(item->role());
    }
    QCOMPARE(roles,
             (QList<QAccessible::Role>{QAccessible::Heading, QAccessible::ListItem, QAccessible::ListItem,
                                       QAccessible::Heading, QAccessible::ListItem}));
    QAccessibleInterface *header = list->child(0);
    QVERIFY(header->state().expandable);
    QVERIFY(header->state().expanded);
    QVERIFY(!header->state().focusable);

    fixture.tabIntoList();
    KeysFixture::key(Qt::Key_Down);
    const int current = fixture.list()->currentIndex().row();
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
    QVERIFY(fixture.variables.toggleGroup(fixture.declaration(u"--brand").rulesetId));
    QTRY_COMPARE(list->childCount(), 3);
    QVERIFY(!list->child(0)->state().expanded);
    QCOMPARE(list->child(0)->text(QAccessible::Name), u":root"_qs);
}

QTEST_MAIN(tst_VariableKeys)
#include "tst_variablekeys.moc"
