#include "PanelFixture.h"
#include "ShownPanel.h"
#include "TemporarySettings.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/ToolbarTextField.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/PickerButton.h"
#include "pickers/PickerHooks.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/GlyphButton.h"
#include "properties/MediaQueryRow.h"
#include "properties/PanelLook.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/VariablePickerPopover.h"
#include "properties/VariablePickerPopup.h"
#include "properties/WrappedTitle.h"
#include "variables/VariablesController.h"
#include "workspace/Workspace.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace velorin;
using properties::PropertyEditorView;
using properties::PropertyRowView;
using test::letOneTurnPass;

namespace {

// What assistive technology reads as the widget's name.
QString spokenName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

QAccessible::Role spokenRole(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->role() : QAccessible::NoRole;
}

// The shown buttons under root that assistive technology would read without
// a name, by class.
QStringList namelessButtons(QWidget *root)
{
    QStringList nameless;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && spokenName(button).trimmed().isEmpty())
            nameless.append(QString::fromLatin1(button->metaObject()->className()));
    }
    return nameless;
}

// The shown panel with the visual editors the application hands in.
struct ShownPanel : test::ShownPanel
{
    ShownPanel(const QString &css, const QList<int> &selected, int focused)
        : test::ShownPanel(css, selected, focused)
    {
        view->setValueEditorHooks(pickers::valueEditorHooks());
    }
};

// Waits until the offscreen platform has shown and activated the popup.
bool isActive(QWidget *popup)
{
    if (!popup || !QTest::qWaitForWindowExposed(popup))
        return false;
    const QPointer<QWidget> watched(popup);
    return QTest::qWaitFor([watched] { return watched && QGuiApplication::focusWindow() == watched->windowHandle(); });
}

} // namespace

// The names and roles assistive technology reads from the property panel,
// the value editors' buttons and popovers, and the canvas tool bar.
class tst_AccessibleNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void propertyRow_data();
    void propertyRow();
    void addRow();
    void headerMediaRowAndBottomBar();
    void everyButtonOfThePanelHasAName();

    void popovers_data();
    void popovers();

    void canvasToolBar_data();
    void canvasToolBar();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_AccessibleNames::initTestCase()
{
    QVERIFY(m_settings.isValid());
    model::AppPreferences::shared().setAutoSave(false);
}

void tst_AccessibleNames::cleanup()
{
    QVERIFY(letOneTurnPass());
}

void tst_AccessibleNames::propertyRow_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("name");

    QTest::newRow("a declaration") << ".a{color:red;margin:0}" << QList<int>{0} << "color: red";
    QTest::newRow("a Mixed value") << ".a{color:red} .b{color:blue}" << QList<int>{0, 1} << "color: Mixed";
}

// A row reads as it shows its declaration, and follows its value; its
// fields read as what they hold, not as their placeholders.
void tst_AccessibleNames::propertyRow()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, name);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"color");
    QVERIFY(row);
    QCOMPARE(spokenName(row), name);
    QCOMPARE(spokenName(row->deleteButton()), QStringLiteral("Delete Property"));
    QCOMPARE(spokenName(row->variableButton()), QStringLiteral("Pick Variable"));

    QTest::mouseClick(row, Qt::LeftButton, {}, row->valueArea().center());
    QTRY_VERIFY(row->valueField() && row->valueField()->hasFocus());
    QCOMPARE(spokenName(row->nameField()), QStringLiteral("Property name"));
    QCOMPARE(spokenName(row->valueField()), QStringLiteral("Property value"));
    QTest::keyClicks(row->valueField(), QStringLiteral("green"));
    QTRY_COMPARE(spokenName(row), QStringLiteral("color: green"));
    // Escape (after the suggestions) puts the value back, and the name with it.
    if (row->valueField()->isMenuShown())
        QTest::keyClick(row->valueField(), Qt::Key_Escape);
    QTest::keyClick(row->valueField(), Qt::Key_Escape);
    QTRY_VERIFY(!row->isEditing());
    QTRY_COMPARE(spokenName(row), name);
}

void tst_AccessibleNames::addRow()
{
    ShownPanel panel(QStringLiteral(":root{--brand:#f00} .a{color:red}"), {1}, 1);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->listView()->addRow());
    properties::AddPropertyRow *row = panel.view->listView()->addRow();
    QCOMPARE(spokenName(row), QStringLiteral("New Property"));
    QCOMPARE(spokenName(row->nameField()), QStringLiteral("New property name"));
    QCOMPARE(spokenName(row->valueField()), QStringLiteral("New property value"));
    QCOMPARE(spokenName(row->commitButton()), QStringLiteral("Add Property"));
    QCOMPARE(spokenName(row->cancelButton()), QStringLiteral("Cancel"));
    QCOMPARE(spokenName(row->variableButton()), QStringLiteral("Pick Variable"));
}

void tst_AccessibleNames::headerMediaRowAndBottomBar()
{
    ShownPanel panel(QStringLiteral(".a{color:red;margin:0}"), {0}, 0);
    QVERIFY(panel.show());
    QCOMPARE(spokenName(panel.view->title()), QStringLiteral(".a"));
    QCOMPARE(spokenName(panel.view->selectorField()), QStringLiteral("Selector"));
    QCOMPARE(spokenName(panel.view->addButton()), QStringLiteral("Add Property"));
    QCOMPARE(spokenName(panel.view->sortButton()), QStringLiteral("Sort Alphabetically"));

    properties::MediaQueryRow *media = panel.view->listView()->mediaQueryRow();
    QCOMPARE(spokenName(media), QStringLiteral("Media query: none"));
    panel.file->rulesets().at(0)->setMediaQuery(QStringLiteral("(min-width: 1px)"));
    QCOMPARE(spokenName(media), QStringLiteral("Media query: min-width: 1px"));

    // A rename reaches the title's name.
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->selectorField()->hasFocus());
    QTest::keyClicks(panel.view->selectorField(), QStringLiteral(".card"));
    QTest::keyClick(panel.view->selectorField(), Qt::Key_Return);
    QCOMPARE(spokenName(panel.view->title()), QStringLiteral(".card"));
}

// Whatever the row places (swatch, editor buttons, variable button) and
// whatever the add row shows, no button is read without a name.
void tst_AccessibleNames::everyButtonOfThePanelHasAName()
{
    ShownPanel panel(QStringLiteral(":root{--brand:#f00;--gap:4px} "
                                    ".a{color:red;justify-content:center;box-shadow:none;--x:1px}"),
                     {1}, 1);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->listView()->addRow());
    QTest::keyClicks(panel.view->listView()->addRow()->nameField(), QStringLiteral("color"));
    QVERIFY(letOneTurnPass());
    QVERIFY(panel.row(u"color")->colorSwatch());
    QVERIFY(panel.row(u"box-shadow")->editorButton());
    QVERIFY(panel.row(u"justify-content")->editorButton());
    QVERIFY(panel.view->listView()->addRow()->colorSwatch());
    QCOMPARE(namelessButtons(panel.view.get()), QStringList());
    QCOMPARE(spokenName(panel.row(u"color")->colorSwatch()), QStringLiteral("Pick Color"));
    QCOMPARE(spokenName(panel.row(u"box-shadow")->editorButton()), QStringLiteral("Shadow editor"));
    QCOMPARE(spokenName(panel.row(u"justify-content")->editorButton()), QStringLiteral("Visual controls"));
}

void tst_AccessibleNames::popovers_data()
{
    QTest::addColumn<QString>("property"); // the row whose button opens it
    QTest::addColumn<QString>("name");

    QTest::newRow("colour") << "color"
                            << "Color";
    QTest::newRow("box shadow") << "box-shadow"
                                << "Box Shadow";
    QTest::newRow("flexbox") << "justify-content"
                             << "Flexbox";
    QTest::newRow("variables") << "margin"
                               << "Variables";
}

// Each editor's popover is a dialog named after its editor, and every
// button in it has a name.
void tst_AccessibleNames::popovers()
{
    QFETCH(QString, property);
    QFETCH(QString, name);
    ShownPanel panel(QStringLiteral(":root{--gap:4px} "
                                    ".a{color:red;justify-content:center;box-shadow:0 1px 2px red;margin:0}"),
                     {1}, 1);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(property);
    QVERIFY(row);

    QPointer<QWidget> popup;
    if (name == u"Variables") {
        QTest::mouseClick(row->variableButton(), Qt::LeftButton);
        QTRY_VERIFY(row->variablePicker());
        popup = row->variablePicker();
    } else {
        QWidget *button = name == u"Color" ? row->colorSwatch() : row->editorButton();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        pickers::PopoverHolder *holder = nullptr;
        if (auto *swatch = qobject_cast<pickers::CSSColorPicker *>(button))
            holder = swatch->holder();
        else if (auto *editor = qobject_cast<pickers::PickerButton *>(button))
            holder = editor->holder();
        QVERIFY(holder);
        QTRY_VERIFY(holder->popover);
        popup = holder->popover;
    }
    QVERIFY(isActive(popup));
    QCOMPARE(spokenRole(popup), QAccessible::Dialog);
    QCOMPARE(spokenName(popup), name);
    QCOMPARE(namelessButtons(popup), QStringList());
    popup->close();
    QTRY_VERIFY(popup.isNull());
}

void tst_AccessibleNames::canvasToolBar_data()
{
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<QString>("filter"); // empty: no filter field on the tab
    QTest::addColumn<QString>("add");

    QTest::newRow("rulesets") << workspace::CanvasTab::Nodes << "Filter Rulesets"
                              << "New Ruleset";
    QTest::newRow("variables") << workspace::CanvasTab::Variables << "Filter Variables"
                               << "New Variable";
}

void tst_AccessibleNames::canvasToolBar()
{
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(QString, filter);
    QFETCH(QString, add);
    workspace::Workspace workspace;
    platform::UndoManager undo;
    const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/accessible/bar.css")),
                                                        QStringLiteral(":root{--brand:#f00} .a{color:red}"));
    workspace.setSelectedFile(file);
    canvas::CanvasController controller(&workspace, &undo);
    variables::VariablesController variablesController(&controller);
    canvas::CanvasToolBar bar(&controller);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    controller.showTab(tab);
    QTRY_VERIFY(bar.tabButton(tab)->isChecked());

    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Nodes)), QStringLiteral("Rulesets"));
    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Variables)), QStringLiteral("Variables"));
    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Code)), QStringLiteral("Code"));
    canvas::ToolbarTextField *field = tab == workspace::CanvasTab::Nodes ? bar.rulesetFilter() : bar.variableFilter();
    QVERIFY(field->isVisible());
    QCOMPARE(spokenName(field), filter);
    QTest::keyClicks(field, QStringLiteral("x")); // shows the clear button
    QAbstractButton *clear = tab == workspace::CanvasTab::Nodes ? bar.rulesetClearButton() : bar.variableClearButton();
    QTRY_VERIFY(clear->isVisible());
    QCOMPARE(spokenName(clear), QStringLiteral("Clear Filter"));
    QVERIFY(bar.addButton()->isVisible());
    QCOMPARE(spokenName(bar.addButton()), add);
    QCOMPARE(namelessButtons(&bar), QStringList());
    undo.removeAllActions(file.get());
}

QTEST_MAIN(tst_AccessibleNames)
#include "tst_accessiblenames.moc"
