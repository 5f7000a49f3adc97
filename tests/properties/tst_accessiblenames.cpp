/*
 * Opens real widgets, works them with mouse and keys, and compares what QAccessible answers for
 * them with the expected words, roles and states. The free functions at the top do the asking, and
 * the local ShownPanel adds the visual editors to the shared one. `initTestCase` has to come
 * first, since the application's own interface must be installed before anything is asked for one.
 * Each test builds its own windows and model, so the tests share just the application, the
 * preferences and the temporary settings. QTRY checks stand where a result arrives through the
 * event loop, and plain ones where it must be there at once.
 */
#include "PanelFixture.h"
#include "ShownPanel.h"
#include "ShownWindows.h"
#include "TemporarySettings.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/ToolbarTextField.h"
#include "look/Accessibility.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/PaletteSwatch.h"
#include "pickers/PickerButton.h"
#include "pickers/PickerHooks.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/ElidedLabel.h"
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
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace velorin;
using properties::PropertyEditorView;
using properties::PropertyRowView;
using test::letOneTurnPass;

namespace {

using velorin::test::isActive;

// What assistive technology reads as the widget's name.
QString spokenName(QObject *object)
{
    // Qt keeps and owns the interface, so nothing is deleted here. It is null for an object that
    // has none, and the text returned then makes a failed comparison say so, where an empty string
    // would look like a missing name.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

QAccessible::Role spokenRole(QObject *object)
{
    // NoRole stands for a missing interface, so a comparison with a real role fails instead of
    // reading through a null pointer.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->role() : QAccessible::NoRole;
}

// The shown buttons under root that assistive technology would read without
// a name, by class.
QStringList namelessButtons(QWidget *root)
{
    QStringList nameless;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // isVisibleTo asks whether the button would show if root did, so buttons hidden inside
        // root are left out whether or not root is on the screen. Trimming makes a name of spaces
        // count as none. The class name is what a failed comparison with the empty list prints.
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
        // The base constructor has already made `view`, and the tests call show() later, so the
        // editors are in place before the window appears.
        view->setValueEditorHooks(pickers::valueEditorHooks());
    }
};

} // namespace

// The names and roles assistive technology reads from the property panel,
// the value editors' buttons and popovers, and the canvas tool bar.
class tst_AccessibleNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls it after each test function and after each of its data rows.
    void cleanup();

    void propertyRow_data();
    void propertyRow();
    void addRow();
    void headerMediaRowAndBottomBar();
    void panelRoles();
    void cutLabelsAreDescribedByTheirWholeText();
    void everyButtonOfThePanelHasAName();

    void popovers_data();
    void popovers();
    void colourPopoverFieldAndSwatches();
    void swatchNames_data();
    void swatchNames();

    void canvasToolBar_data();
    void canvasToolBar();

private:
    // Lives as long as the test object, so the settings stay in place through all the tests.
    velorin::test::TemporarySettings m_settings;
};

void tst_AccessibleNames::initTestCase()
{
    // As the application does, before anything asks for an interface.
    look::accessibility::installApplicationInterface();
    // A failure here makes Qt Test skip all the test functions, so none of them runs without its
    // temporary settings.
    QVERIFY(m_settings.isValid());
    // The stylesheets have made-up paths, and the tests edit them, so edits must not lead to a
    // save.
    model::AppPreferences::shared().setAutoSave(false);
}

void tst_AccessibleNames::cleanup()
{
    // Gives work that a test has queued, such as deferred deletions, a turn of the event loop
    // before the next test starts.
    QVERIFY(letOneTurnPass());
}

void tst_AccessibleNames::propertyRow_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("name");

    QTest::newRow("a declaration") << ".a{color:red;margin:0}" << QList<int>{0} << "color: red";
    // Both rulesets are selected and their colours differ, so Mixed stands where the value would
    // be. The first row has one ruleset and shows the value itself.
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

    // The click goes to the value area and not to the middle of the row, so that the edit starts
    // in the value field.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->valueArea().center());
    // The field is tested for null first, as it need not exist before the edit begins, and the
    // focus comes with the event loop.
    QTRY_VERIFY(row->valueField() && row->valueField()->hasFocus());
    QCOMPARE(spokenName(row->nameField()), QStringLiteral("Property name"));
    QCOMPARE(spokenName(row->valueField()), QStringLiteral("Property value"));
    // The expected "color: green" and not "color: redgreen" shows that the edit starts with the
    // old value selected, so typing replaces it. The name follows the text while it is typed,
    // before anything is committed.
    QTest::keyClicks(row->valueField(), QStringLiteral("green"));
    QTRY_COMPARE(spokenName(row), QStringLiteral("color: green"));
    // Escape (after the suggestions) puts the value back, and the name with it.
    if (row->valueField()->isMenuShown())
        QTest::keyClick(row->valueField(), Qt::Key_Escape);
    // With the suggestions open, the first Escape closes them and this one ends the edit. Without
    // them, this one alone is sent. The row must then read as at the start, "color: Mixed"
    // included.
    QTest::keyClick(row->valueField(), Qt::Key_Escape);
    QTRY_VERIFY(!row->isEditing());
    QTRY_COMPARE(spokenName(row), name);
}

void tst_AccessibleNames::addRow()
{
    // .a is at position 1, after :root, which is there to give the file a variable.
    ShownPanel panel(QStringLiteral(":root{--brand:#f00} .a{color:red}"), {1}, 1);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->listView()->addRow());
    // Fetched after the wait, because the add row exists only once the button's click has been
    // handled.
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
    // A ruleset without a media query still has its row, and the row says so in words.
    QCOMPARE(spokenName(media), QStringLiteral("Media query: none"));
    // Changed in the model and not through the panel. The next check does not wait, so the row has
    // to follow within the call. The outer brackets are not read: "(min-width: 1px)" becomes
    // "min-width: 1px".
    panel.file->rulesets().at(0)->setMediaQuery(QStringLiteral("(min-width: 1px)"));
    QCOMPARE(spokenName(media), QStringLiteral("Media query: min-width: 1px"));

    // A rename reaches the title's name.
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->selectorField()->hasFocus());
    // The field opens with the old selector selected, so the typed text replaces it: the result is
    // ".card", not ".a.card".
    QTest::keyClicks(panel.view->selectorField(), QStringLiteral(".card"));
    QTest::keyClick(panel.view->selectorField(), Qt::Key_Return);
    // Checked without waiting: the rename and the title's new name are both done when the key
    // press returns.
    QCOMPARE(spokenName(panel.view->title()), QStringLiteral(".card"));
}

// The panel reads as a list of its rows: the media row (a button that asks
// for the media query), then the declarations as list items, with nothing
// in between; the selector is a heading. What takes the keyboard says it
// can.
void tst_AccessibleNames::panelRoles()
{
    ShownPanel panel(QStringLiteral(".a{color:red;margin:0}"), {0}, 0);
    QVERIFY(panel.show());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(panel.list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Properties"));

    QList<QAccessible::Role> roles;
    QStringList names;
    // Assistive technology walks the tree in both directions, so each child must name the list as
    // its parent and be found again at the index it was read from. For the second row that means
    // child(1), with indexOfChild giving 1.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *item = list->child(i);
        QVERIFY(item);
        QCOMPARE(item->parent(), list);
        QCOMPARE(list->indexOfChild(item), i);
        roles.append(item->role());
        names.append(item->text(QAccessible::Name));
    }
    // Comparing the whole list fixes the order and the count together: a layout helper or a spacer
    // that showed up as a child would make it longer than three.
    QCOMPARE(names, QStringList({u"Media query: none"_qs, u"color: red"_qs, u"margin: 0"_qs}));
    QCOMPARE(roles, (QList<QAccessible::Role>{QAccessible::Button, QAccessible::ListItem, QAccessible::ListItem}));

    // The media row's press asks for the media query, as a click does.
    properties::MediaQueryRow *media = panel.list()->mediaQueryRow();
    QAccessibleInterface *mediaItem = QAccessible::queryAccessibleInterface(media);
    QVERIFY(mediaItem->actionInterface());
    QVERIFY(mediaItem->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The spy is set up before the action so that it catches the signal, and the count of exactly
    // one rules out a press that asks twice.
    QSignalSpy asked(media, &properties::MediaQueryRow::editRequested);
    mediaItem->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(asked.size(), 1);

    // The one ruleset's selector is a button that renames it, as a click
    // on it does; it shows where the keyboard is when it has it.
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(panel.view->title());
    QCOMPARE(title->role(), QAccessible::Button);
    QCOMPARE(spokenName(panel.view->title()), QStringLiteral(".a"));
    QVERIFY(title->actionInterface());
    // Same pattern as for the media row: the accessible press has to end in the signal that a
    // mouse click gives.
    QSignalSpy renameAsked(panel.view->title(), &properties::WrappedTitle::clicked);
    title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(renameAsked.size(), 1);
    // It keeps the keyboard after a rename, so it says it can take it,
    // whether it has it or not.
    QVERIFY(title->state().focusable && !title->state().focused);
    // The press above asked for a rename. It is cancelled so that the selector field does not hold
    // the keyboard when the title is given it.
    panel.controller()->cancelEditingSelector();
    panel.view->title()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(panel.view->title()->hasFocus());
    QVERIFY(title->state().focusable && title->state().focused);

    // A row the panel gives the keyboard is focusable while it holds it.
    PropertyRowView *row = panel.row(u"color");
    // Focus is set directly, as the panel does it, and not by a click, which would start an edit.
    row->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(row->hasFocus());
    // The state is a copy taken at this moment. It has to be read again after the focus moves, as
    // is done for the list below.
    QAccessible::State state = QAccessible::queryAccessibleInterface(row)->state();
    QVERIFY(state.focused);
    QVERIFY(state.focusable);
    // Only the row may say it has the keyboard. If the list said so too, a reader could not tell
    // which of them it is on.
    QVERIFY(!list->state().focused);
    panel.list()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(panel.list()->hasFocus());
    state = list->state();
    QVERIFY(state.focused);
    QVERIFY(state.focusable);
}

// What a screen reader and a check of the screen can tell of a value cut
// short: the label reads its whole text either way, and describes itself by
// it only while it is cut.
void tst_AccessibleNames::cutLabelsAreDescribedByTheirWholeText()
{
    // Long enough to be cut in a panel 300 wide and to fit in one 1200 wide, the two widths used
    // below.
    const QString value = QStringLiteral("opacity 150ms ease-in-out, transform 300ms linear");
    ShownPanel panel(QStringLiteral(".a{transition:%1}").arg(value), {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"transition");
    QVERIFY(row);
    properties::ElidedLabel *label = nullptr;
    // A row can hold more than one elided label. The right one is found by its text, which is the
    // whole value even while the label shows it cut.
    for (properties::ElidedLabel *candidate : row->findChildren<properties::ElidedLabel *>()) {
        if (candidate->text() == value)
            label = candidate;
    }
    QVERIFY(label);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
    QVERIFY(face);

    // The wide panel comes first, where nothing is cut and a description would only repeat the
    // name.
    panel.view->resize(1200, 360);
    QTRY_VERIFY(!label->isElided());
    QCOMPARE(face->text(QAccessible::Name), value);
    QCOMPARE(face->text(QAccessible::Description), QString());

    // The same interface object is asked again after the resize, so the description has to be
    // worked out when it is read and not stored when the interface was made.
    panel.view->resize(300, 360);
    QTRY_VERIFY(label->isElided());
    QCOMPARE(face->text(QAccessible::Name), value);
    QCOMPARE(face->text(QAccessible::Description), value);
}

// Whatever the row places (swatch, editor buttons, variable button) and
// whatever the add row shows, no button is read without a name.
void tst_AccessibleNames::everyButtonOfThePanelHasAName()
{
    // The declarations are chosen for their buttons: color brings a swatch, justify-content and
    // box-shadow an editor button. The variables in :root give the variable buttons something to
    // offer.
    ShownPanel panel(QStringLiteral(":root{--brand:#f00;--gap:4px} "
                                    ".a{color:red;justify-content:center;box-shadow:none;--x:1px}"),
                     {1}, 1);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->listView()->addRow());
    // The add row shows a swatch only when its name calls for a colour, so a name is typed. The
    // turn after it lets the row place the swatch.
    QTest::keyClicks(panel.view->listView()->addRow()->nameField(), QStringLiteral("color"));
    QVERIFY(letOneTurnPass());
    // These four checks make sure that the buttons are there. Without them the empty list below
    // could pass because nothing was shown.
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
    // The name column does double duty: it is the expected title, and it also tells the test which
    // button to press.
    QTest::addColumn<QString>("property"); // the row whose button opens it
    QTest::addColumn<QString>("name");

    QTest::newRow("colour") << "color"
                            << "Color";
    QTest::newRow("box shadow") << "box-shadow"
                                << "Box Shadow";
    QTest::newRow("flexbox") << "justify-content"
                             << "Flexbox";
    // margin stands for a plain row, whose picker is opened with the variable button.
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

    // Turns null when the popup is deleted, which is how the end of the test knows that closing it
    // also removed it.
    QPointer<QWidget> popup;
    if (name == u"Variables") {
        QTest::mouseClick(row->variableButton(), Qt::LeftButton);
        QTRY_VERIFY(row->variablePicker());
        // Asked for again after the wait, because the picker is made by the click and is null
        // before it.
        popup = row->variablePicker();
    } else {
        // The colour row opens its popover from the swatch, the shadow and flexbox rows from the
        // editor button. Both come back as plain widgets.
        QWidget *button = name == u"Color" ? row->colorSwatch() : row->editorButton();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        pickers::PopoverHolder *holder = nullptr;
        // The two button classes each have their own holder(), so the class is found by casting. A
        // button of neither class leaves the holder null, and the check after it fails with a
        // clear cause.
        if (auto *swatch = qobject_cast<pickers::CSSColorPicker *>(button))
            holder = swatch->holder();
        else if (auto *editor = qobject_cast<pickers::PickerButton *>(button))
            holder = editor->holder();
        QVERIFY(holder);
        QTRY_VERIFY(holder->popover);
        popup = holder->popover;
    }
    // The popup must be the active window before the checks below, as the application names its
    // active window as the focused child.
    QVERIFY(isActive(popup));
    QCOMPARE(spokenRole(popup), QAccessible::Dialog);
    QCOMPARE(spokenName(popup), name);
    QCOMPARE(namelessButtons(popup), QStringList());
    // Reachable from the application, which it names as its parent.
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(popup);
    QCOMPARE(dialog->parent(), application);
    // The way up is checked through parent() and the way down through indexOfChild and child. A
    // window that knows its parent but is not listed by it could not be reached from the
    // application. -1 means not listed.
    const int at = application->indexOfChild(dialog);
    QVERIFY(at >= 0);
    QCOMPARE(application->child(at), dialog);
    QCOMPARE(application->focusChild(), dialog);
    // Counted while the dialog is open. Once it is closed and deleted, the count must be lower by
    // exactly one, so no entry for a dead window stays behind.
    const int windows = application->childCount();
    popup->close();
    // Deletion follows the close through the event loop, so it is waited for before the windows
    // are counted again.
    QTRY_VERIFY(popup.isNull());
    QCOMPARE(application->childCount(), windows - 1);
}

// The colour editor's field is read by its caption, and each swatch by the
// colour's name.
void tst_AccessibleNames::colourPopoverFieldAndSwatches()
{
    ShownPanel panel(QStringLiteral(".a{color:red}"), {0}, 0);
    QVERIFY(panel.show());
    auto *swatch = qobject_cast<pickers::CSSColorPicker *>(panel.row(u"color")->colorSwatch());
    QVERIFY(swatch);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QTRY_VERIFY(swatch->holder()->popover);
    // Held as a plain widget pointer that turns null on deletion, so the end of the test can wait
    // for the popover to be gone.
    QPointer<QWidget> popup = swatch->holder()->popover.data();
    QVERIFY(isActive(popup));
    // The popover is only the frame. The field and the palette belong to the content inside it.
    auto *content = qobject_cast<pickers::ColorPickerPopover *>(swatch->holder()->popover->content());
    QVERIFY(content);
    QCOMPARE(spokenName(content->field()), QStringLiteral("Hex / CSS value"));
    const auto *grid = content->findChild<pickers::ColorPaletteGrid *>();
    QVERIFY(grid);
    // An empty grid would let the loop below pass without having checked a single swatch.
    QVERIFY(!grid->swatches().isEmpty());
    for (pickers::PaletteSwatch *each : grid->swatches()) {
        const QString spoken = spokenName(each);
        QVERIFY2(!spoken.isEmpty(), qPrintable(each->toolTip()));
        // Compared with the class's own function, so the loop shows that each swatch passes that
        // name on. The wording itself is checked in `swatchNames`.
        QCOMPARE(spoken, pickers::PaletteSwatch::spokenName(each->entry()));
    }
    popup->close();
    QTRY_VERIFY(popup.isNull());
}

void tst_AccessibleNames::swatchNames_data()
{
    QTest::addColumn<QString>("key"); // the colour's key in its list
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("spoken");

    // The key is a code, but the colour is exactly a CSS one, so its name alone is read and the
    // code is left out.
    QTest::newRow("hex key of a named colour") << "#FF0000" << QColor(255, 0, 0) << "red";
    // A colour without a CSS name is described before its code: a hex code
    // alone tells a listener nothing.
    QTest::newRow("hex key of an unnamed colour") << "#123456" << QColor(0x12, 0x34, 0x56) << "dark blue, #123456";
    QTest::newRow("light unnamed colour") << "#FFB3B3" << QColor(0xFF, 0xB3, 0xB3) << "light red, #FFB3B3";
    QTest::newRow("unnamed grey") << "#7A7B7C" << QColor(0x7A, 0x7B, 0x7C) << "grey, #7A7B7C";
    // A trace of colour, 10, 10 and 11 out of 255, still reads as plain black and not as a dark
    // blue.
    QTest::newRow("unnamed near black") << "#0A0A0B" << QColor(0x0A, 0x0A, 0x0B) << "black, #0A0A0B";
    QTest::newRow("unnamed orange") << "#E08010" << QColor(0xE0, 0x80, 0x10) << "orange, #E08010";
    // The key has its alpha first, as Qt writes it, while the spoken code has it last, as CSS
    // does: #80FF0000 is read as #FF000080. The alpha of 128 is what adds "translucent".
    QTest::newRow("translucent hex key") << "#80FF0000" << QColor(255, 0, 0, 128) << "translucent red, #FF000080";
    QTest::newRow("CSS name") << "cornflowerblue" << QColor(100, 149, 237) << "cornflowerblue";
    // A key made of joined words is parted at the inner capital, so that it is read as two words.
    QTest::newRow("joined words") << "HighlightedText" << QColor(Qt::white) << "Highlighted Text";
    // A key that already has its space keeps it as it is, with no second one added.
    QTest::newRow("words already apart") << "Custom 3" << QColor(Qt::white) << "Custom 3";
}

void tst_AccessibleNames::swatchNames()
{
    QFETCH(QString, key);
    QFETCH(QColor, color);
    QFETCH(QString, spoken);
    // Checked twice: first the function that makes the words, then a real swatch through its
    // accessible interface, which has to give the same.
    QCOMPARE(pickers::PaletteSwatch::spokenName({key, color}), spoken);
    pickers::PaletteSwatch swatch({key, color});
    QCOMPARE(spokenName(&swatch), spoken);
    // The tooltip keeps the key as written, even where the spoken name differs from it.
    QCOMPARE(swatch.toolTip(), key);
}

void tst_AccessibleNames::canvasToolBar_data()
{
    // The filter and the add button differ from tab to tab, so each row names the tab and the
    // words expected on it.
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<QString>("filter"); // empty: no filter field on the tab
    QTest::addColumn<QString>("add");

    QTest::newRow("rulesets") << workspace::CanvasTab::Rulesets << "Filter Rulesets"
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
    // Holds one variable and one ruleset, so both tabs have something to show.
    const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/accessible/bar.css")),
                                                        QStringLiteral(":root{--brand:#f00} .a{color:red}"));
    workspace.setSelectedFile(file);
    canvas::CanvasController controller(&workspace, &undo);
    // Not called again in the test, but it lives for as long as the bar does, since it is declared
    // before it and so destroyed after it.
    variables::VariablesController variablesController(&controller);
    canvas::CanvasToolBar bar(&controller);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    controller.showTab(tab);
    // Waits for the bar to follow, because the tab is changed on the controller and not by
    // pressing a button.
    QTRY_VERIFY(bar.tabButton(tab)->isChecked());

    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Rulesets)), QStringLiteral("Rulesets"));
    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Variables)), QStringLiteral("Variables"));
    QCOMPARE(spokenName(bar.tabButton(workspace::CanvasTab::Code)), QStringLiteral("Code"));
    // Page tabs, the shown one selected, in a page tab list; a press shows
    // its tab.
    for (const workspace::CanvasTab each :
         {workspace::CanvasTab::Rulesets, workspace::CanvasTab::Variables, workspace::CanvasTab::Code}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(bar.tabButton(each));
        QCOMPARE(face->role(), QAccessible::PageTab);
        // Exactly one tab is selected, the row's own, so the comparison is false for the other
        // two.
        QCOMPARE(face->state().selected, each == tab);
        // The buttons can be checked as widgets, which isChecked above relies on. To a reader they
        // are tabs, which are selected, so the checkable state must not show through.
        QVERIFY(!face->state().checkable);
        QCOMPARE(face->parent()->role(), QAccessible::PageTabList);
        QCOMPARE(face->parent()->text(QAccessible::Name), QStringLiteral("Tabs"));
    }
    QAccessibleInterface *code = QAccessible::queryAccessibleInterface(bar.tabButton(workspace::CanvasTab::Code));
    QVERIFY(code->actionInterface());
    // Pressed through the accessible interface and checked without waiting: the workspace and the
    // button's state have both changed when doAction returns.
    code->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(workspace.canvasTab(), workspace::CanvasTab::Code);
    QVERIFY(code->state().selected);
    // Back from Code to the row's tab, because the filter field and the add button checked below
    // belong to it.
    controller.showTab(tab);
    QTRY_VERIFY(bar.tabButton(tab)->isChecked());
    canvas::ToolbarTextField *field =
        tab == workspace::CanvasTab::Rulesets ? bar.rulesetFilter() : bar.variableFilter();
    QVERIFY(field->isVisible());
    QCOMPARE(spokenName(field), filter);
    QTest::keyClicks(field, QStringLiteral("x")); // shows the clear button
    QAbstractButton *clear =
        tab == workspace::CanvasTab::Rulesets ? bar.rulesetClearButton() : bar.variableClearButton();
    // The button shows only while the filter has text, so the letter typed above has to take
    // effect first.
    QTRY_VERIFY(clear->isVisible());
    QCOMPARE(spokenName(clear), QStringLiteral("Clear Filter"));
    QVERIFY(bar.addButton()->isVisible());
    QCOMPARE(spokenName(bar.addButton()), add);
    // Comes last, with text in the filter, so that the clear button is among the buttons looked
    // at.
    QCOMPARE(namelessButtons(&bar), QStringList());
    // Done while both the file and the undo manager are alive, so that no action is left pointing
    // to the file when the locals are destroyed.
    undo.removeAllActions(file.get());
}

// Makes the QApplication and runs the slots. The class is declared in a .cpp file, so moc's output
// has to be included after it for the Q_OBJECT parts to be built.
QTEST_MAIN(tst_AccessibleNames)
#include "tst_accessiblenames.moc"
