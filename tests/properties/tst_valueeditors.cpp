/*
 * Builds a shown property panel from a CSS string, opens its visual editors by mouse or keyboard,
 * and checks what a pick writes to the model and leaves on the undo stack. ShownPanel installs the
 * editor hooks and finds widgets by name; openedBy and shownContent lead from a button, or from
 * the panel, to the open popover. Written values are read back from the rulesets, so a pick has to
 * travel from widget to model. After a pick or a close, a turn passes before the undo names are
 * read. Preferences and the colour panel are shared between tests.
 */
#include "PanelFixture.h"
#include "ShownPanel.h"
#include "ShownWindows.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/BoxShadowPickerButton.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPanel.h"
#include "pickers/ColorPanelObserver.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/FlexOptionGrid.h"
#include "pickers/FlexPickerButton.h"
#include "pickers/FlexPropertyPopover.h"
#include "pickers/PickerHooks.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/GlyphButton.h"
#include "properties/PanelLook.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "workspace/Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace velorin;
using pickers::Popover;
using properties::PickerKind;
using properties::PropertyEditorView;
using properties::PropertyRowView;
using test::letOneTurnPass;

namespace {

using velorin::test::isActive;

// The shown panel with the visual editors the application hands in.
struct ShownPanel : test::ShownPanel
{
    // selected holds ruleset positions in the file, counted from 0. The tests here pass 0 for
    // focused, so the first ruleset is the one shown at the start.
    ShownPanel(const QString &css, const QList<int> &selected, int focused)
        : test::ShownPanel(css, selected, focused)
    {
        view->setValueEditorHooks(pickers::valueEditorHooks());
    }

    // Null when there is no such row, when the row has no swatch, or when the swatch is of another
    // class, since qobject_cast passes null through.
    pickers::CSSColorPicker *swatch(QStringView name) const
    {
        PropertyRowView *shown = row(name);
        return shown ? qobject_cast<pickers::CSSColorPicker *>(shown->colorSwatch()) : nullptr;
    }

    // Casts to the base class shared by the shadow and flexbox buttons; a test that cares which
    // one it got casts again to the concrete class.
    pickers::PickerButton *editorButton(QStringView name) const
    {
        PropertyRowView *shown = row(name);
        return shown ? qobject_cast<pickers::PickerButton *>(shown->editorButton()) : nullptr;
    }

    // The value of the first declaration of name in every ruleset that has
    // one, in file order.
    QStringList values(QStringView name) const
    {
        // A ruleset without the name adds no entry, so positions in the result are not ruleset
        // positions: .a{color:#112233} .b{margin:0} .c{color:#112233} gives two entries for color,
        // not three.
        QStringList found;
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            for (const model::CSSProperty &property : ruleset->properties()) {
                if (property.name == name) {
                    found.append(property.value);
                    break;
                }
            }
        }
        return found;
    }
};

// The popover the pickers' holder of `button` shows, once it is active.
Popover *openedBy(QWidget *button)
{
    // Each button class offers its own holder(), so both are tried. A null button fails both casts
    // and ends in a null result, which lets callers pass swatch() or editorButton() unchecked.
    pickers::PopoverHolder *holder = nullptr;
    if (auto *picker = qobject_cast<pickers::CSSColorPicker *>(button))
        holder = picker->holder();
    else if (auto *editor = qobject_cast<pickers::PickerButton *>(button))
        holder = editor->holder();
    if (!holder || !isActive(holder->popover))
        return nullptr;
    return holder->popover;
}

// The popover of the window shown last whose content is a T.
template<typename T>
T *shownContent(QWidget *window)
{
    // findChildren searches all levels and also returns popovers that are hidden, or closed but
    // not yet deleted, so both are filtered out. The loop does not stop at a match: if several
    // popovers qualify, the last in the returned order wins.
    T *found = nullptr;
    for (Popover *popover : window->findChildren<Popover *>()) {
        if (popover->isVisible() && !popover->hasClosed())
            if (auto *content = qobject_cast<T *>(popover->content()))
                found = content;
    }
    return found;
}

// Triggers the menu's action directly instead of opening the menu, so no popup has to be shown or
// dismissed. The item text must match exactly; a null editor, a missing button or an unknown item
// gives false, which the callers verify.
bool choosePreset(pickers::BoxShadowPopover *editor, const QString &item)
{
    if (!editor || !editor->presetMenuButton())
        return false;
    for (QAction *action : editor->presetMenuButton()->menu()->actions()) {
        if (action->text() == item) {
            action->trigger();
            return true;
        }
    }
    return false;
}

pickers::OptionCell *cellOf(pickers::FlexPropertyPopover *picker, const QString &keyword)
{
    if (!picker || !picker->grid())
        return nullptr;
    for (pickers::OptionCell *cell : picker->grid()->cells()) {
        if (cell->keyword() == keyword)
            return cell;
    }
    return nullptr;
}

// What the Soft preset is expected to write, in both the row and the add-row tests. It is compared
// as text, so spacing and the trailing zero in 0.10 count.
const QString softShadow = u"0px 1px 3px 0px rgba(0, 0, 0, 0.10), 0px 1px 2px -1px rgba(0, 0, 0, 0.10)"_qs;

} // namespace

// The visual editors in the panel's rows: where the swatch and the editor
// buttons are placed, what a pick writes and the undo step it leaves, and
// the add row opening the editors from the keyboard.
class tst_ValueEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // Qt Test runs a slot once for each row filled in by the slot of the same name ending in
    // _data, and calls cleanup() after each row.
    void placesSwatchAndButtons_data();
    void placesSwatchAndButtons();
    void swatchFollowsTheEditAndThePreference();

    void pickingAColour_data();
    void pickingAColour();
    void aColourPickedInAnEditEndsIt();
    void aPickAgainOfTheSameColourRecordsNothing();
    void colourPanelChangesAreOneStep();
    void aRecycledRowLeavesItsEditorsBehind();
    void shadowPreset_data();
    void shadowPreset();
    void flexboxOption();

    void addRowOpensTheEditorsFromTheKeyboard_data();
    void addRowOpensTheEditorsFromTheKeyboard();
    void addRowStripButtonAndSwatch();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_ValueEditors::initTestCase()
{
    QVERIFY(m_settings.isValid());
    // Set once for the whole run, because the preferences object is shared and cleanup() leaves
    // this setting alone.
    model::AppPreferences::shared().setAutoSave(false);
}

void tst_ValueEditors::cleanup()
{
    // A failed QVERIFY returns from the test at once, so swatchFollowsTheEditAndThePreference()
    // could leave swatches turned off. Turning them on here, which runs after a failure too, keeps
    // later tests from losing the swatches they click.
    model::AppPreferences::shared().setShowColorSwatches(true);
    QVERIFY(letOneTurnPass());
}

// What each row places: "swatch", "flexbox", "shadow" or nothing.
void tst_ValueEditors::placesSwatchAndButtons_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("placed");

    QTest::newRow("colour value") << ".a{color:red}" << QList<int>{0} << "color" << QStringList{"swatch"};
    // Colour property names are matched in any case, flexbox names exactly; the case with
    // Justify-Content below is the other half of this pair.
    QTest::newRow("colour name in capitals")
        << ".a{Background-Color:#fff}" << QList<int>{0} << "Background-Color" << QStringList{"swatch"};
    QTest::newRow("a variable reference is no colour")
        << ".a{color:var(--brand)}" << QList<int>{0} << "color" << QStringList();
    // A custom property has no telling name, so its value decides: #2f7cf6 gives a swatch, 10px
    // does not.
    QTest::newRow("custom property holding a colour")
        << ".a{--brand:#2f7cf6}" << QList<int>{0} << "--brand" << QStringList{"swatch"};
    QTest::newRow("custom property holding a length") << ".a{--gap:10px}" << QList<int>{0} << "--gap" << QStringList();
    // The reverse case: red is a colour, but margin is no colour property, so the value alone is
    // not enough.
    QTest::newRow("no colour property") << ".a{margin:red}" << QList<int>{0} << "margin" << QStringList();
    QTest::newRow("flexbox") << ".a{justify-content:center}" << QList<int>{0} << "justify-content"
                             << QStringList{"flexbox"};
    QTest::newRow("flexbox names are exact")
        << ".a{Justify-Content:center}" << QList<int>{0} << "Justify-Content" << QStringList();
    QTest::newRow("box-shadow") << ".a{box-shadow:none}" << QList<int>{0} << "box-shadow" << QStringList{"shadow"};
    QTest::newRow("text-shadow") << ".a{text-shadow:0 1px red}" << QList<int>{0} << "text-shadow"
                                 << QStringList{"shadow"};
    // A Mixed row has no single colour to show, so it gets no swatch, while the shadow and flexbox
    // buttons stay, as the last two cases check.
    QTest::newRow("Mixed colour: no swatch")
        << ".a{color:red} .b{color:blue}" << QList<int>{0, 1} << "color" << QStringList();
    QTest::newRow("same colour across the selection")
        << ".a{color:red} .b{color:red}" << QList<int>{0, 1} << "color" << QStringList{"swatch"};
    QTest::newRow("Mixed shadow keeps its button") << ".a{box-shadow:none} .b{box-shadow:0 1px 2px red}"
                                                   << QList<int>{0, 1} << "box-shadow" << QStringList{"shadow"};
    QTest::newRow("Mixed flexbox keeps its button") << ".a{align-items:center} .b{align-items:start}"
                                                    << QList<int>{0, 1} << "align-items" << QStringList{"flexbox"};
}

void tst_ValueEditors::placesSwatchAndButtons()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, name);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(name);
    QVERIFY(row);
    QStringList placed;
    if (row->colorSwatch()) {
        placed.append(QStringLiteral("swatch"));
        // A widget's geometry is relative to its parent, so the parent's position is added below
        // to bring the swatch's centre into row coordinates, the ones valueArea() uses.
        QVERIFY(row->colorSwatch()->isVisible());
        // Before the value, inside the area that starts an edit.
        QVERIFY(row->valueArea().contains(row->colorSwatch()->geometry().center()
                                          + row->colorSwatch()->parentWidget()->pos()));
    }
    if (row->editorButtonKind()) {
        placed.append(*row->editorButtonKind() == PickerKind::Flexbox ? QStringLiteral("flexbox")
                                                                      : QStringLiteral("shadow"));
        QVERIFY(row->editorButton()->isVisible());
        // In the tool strip, before the delete button.
        QVERIFY(row->editorButton()->geometry().right() < row->deleteButton()->geometry().left());
        QVERIFY(row->editorButton()->geometry().left() > row->valueArea().right());
    }
    QTEST(placed, "placed");
}

// Follows one row through an edit: --x:10px has no swatch at rest, gets one while edited, trades
// it for the shadow button when renamed to box-shadow, and has neither after Escape. The color row
// then shows that the preference acts on rows already on screen.
void tst_ValueEditors::swatchFollowsTheEditAndThePreference()
{
    ShownPanel panel(u".a{--x:10px;color:red}"_qs, {0}, 0);
    QVERIFY(panel.show());
    // A custom property whose value is no colour gets a swatch in an edit.
    PropertyRowView *custom = panel.row(u"--x");
    QVERIFY(!custom->colorSwatch());
    QTest::mouseClick(custom, Qt::LeftButton, {}, custom->valueArea().center());
    QTRY_VERIFY(custom->valueField() && custom->valueField()->hasFocus());
    QVERIFY(custom->colorSwatch());
    // Typing a name that has the shadow editor shows its button at once.
    custom->nameField()->setText(u"box-shadow"_qs);
    QCOMPARE(custom->editorButtonKind(), std::optional(PickerKind::BoxShadow));
    QVERIFY(!custom->colorSwatch());
    // Escape drops the typed name, so the row is --x:10px again, for which neither a shadow button
    // nor a swatch applies.
    QTest::keyClick(custom->valueField(), Qt::Key_Escape);
    QTRY_VERIFY(!custom->isEditing());
    QVERIFY(!custom->editorButton());
    QVERIFY(!custom->colorSwatch());

    QVERIFY(panel.swatch(u"color"));
    // No refresh is asked for here: changing the preference must itself take the swatch off the
    // row and later put it back.
    model::AppPreferences::shared().setShowColorSwatches(false);
    QVERIFY(!panel.row(u"color")->colorSwatch());
    model::AppPreferences::shared().setShowColorSwatches(true);
    QVERIFY(panel.swatch(u"color"));
}

// A colour chosen in the popover a click on the swatch opened: the value
// written, one step "Edit Color" that undoes and redoes.
void tst_ValueEditors::pickingAColour_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("how"); // "palette", "keyword", "field"
    QTest::addColumn<QStringList>("before");

    QTest::newRow("palette colour") << ".a{color:red}" << QList<int>{0} << "palette" << QStringList{"red"};
    QTest::newRow("keyword") << ".a{color:red}" << QList<int>{0} << "keyword" << QStringList{"red"};
    QTest::newRow("typed in the field") << ".a{color:red}" << QList<int>{0} << "field" << QStringList{"red"};
    // Positions 0 and 2 select .a and .c; .b is left out and must not gain a color, which would
    // make three entries in values().
    QTest::newRow("across the selection, one not having it")
        << ".a{color:#112233} .b{margin:0} .c{color:#112233}" << QList<int>{0, 2} << "palette"
        << QStringList{"#112233", "#112233"};
}

// The three ways of picking share one check: the same text in each selected ruleset, a single undo
// step that empties the stack, and a redo that can itself be undone.
void tst_ValueEditors::pickingAColour()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, how);
    QFETCH(QStringList, before);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    QVERIFY(panel.swatch(u"color"));
    QTest::mouseClick(panel.swatch(u"color"), Qt::LeftButton);
    // Guarded, because the popover may be deleted after it closes; a plain pointer would dangle in
    // the wait for closing below.
    QPointer<Popover> popover = openedBy(panel.swatch(u"color"));
    QVERIFY(popover);
    auto *picker = qobject_cast<pickers::ColorPickerPopover *>(popover->content());
    QVERIFY(picker);
    // The field starts with the value as written, so red stays red and is not turned into a hex
    // colour.
    QCOMPARE(picker->field()->text(), before.first());

    QString picked;
    if (how == u"palette") {
        QVERIFY(!picker->paletteGrid()->swatches().isEmpty());
        pickers::PaletteSwatch *swatch = picker->paletteGrid()->swatches().first();
        // Read before the click, since the click can close the popover and take the swatch with
        // it.
        picked = swatch->hex();
        QTest::mouseClick(swatch, Qt::LeftButton);
    } else if (how == u"keyword") {
        // Relies on the button order: transparent comes first, just as
        // aColourPickedInAnEditEndsIt() relies on currentColor being at index 2.
        picked = QStringLiteral("transparent");
        QTest::mouseClick(picker->keywordButtons().first(), Qt::LeftButton);
    } else {
        picked = QStringLiteral("#00ff88");
        // The old text is selected so that typing replaces it. The spaces typed around the colour
        // must be dropped, so that plain #00ff88 is written.
        picker->field()->selectAll();
        QTest::keyClicks(picker->field(), u"  #00ff88 "_qs);
        QTest::keyClick(picker->field(), Qt::Key_Return);
    }
    // A pick equal to the old value records no step, so the undo checks below would have nothing
    // to work on.
    QVERIFY(!picked.isEmpty() && !before.contains(picked));
    QTRY_VERIFY(!popover || popover->hasClosed());
    QCOMPARE(panel.values(u"color"), QStringList(before.size(), picked));
    QVERIFY(letOneTurnPass());

    QCOMPARE(panel.undo.undoActionName(), u"Edit Color"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"color"), before);
    QVERIFY(!panel.undo.canUndo());
    QCOMPARE(panel.undo.redoActionName(), u"Edit Color"_qs);
    panel.undo.redo();
    QCOMPARE(panel.values(u"color"), QStringList(before.size(), picked));
    QCOMPARE(panel.undo.undoActionName(), u"Edit Color"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"color"), before);
    // The row shows what the model holds.
    QTRY_COMPARE(panel.row(u"color")->localValue(), before.first());
}

// While a row is being edited, a pick counts as part of that edit: it writes the value, ends the
// edit and is recorded under the edit's own name, not as Edit Color.
void tst_ValueEditors::aColourPickedInAnEditEndsIt()
{
    ShownPanel panel(u".a{color:red;margin:0}"_qs, {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"color");
    QTest::mouseClick(row, Qt::LeftButton, {}, row->valueArea().center());
    QTRY_VERIFY(row->valueField() && row->valueField()->hasFocus());
    QVERIFY(panel.swatch(u"color"));
    QTest::mouseClick(panel.swatch(u"color"), Qt::LeftButton);
    QPointer<Popover> popover = openedBy(panel.swatch(u"color"));
    QVERIFY(popover);
    QTest::mouseClick(qobject_cast<pickers::ColorPickerPopover *>(popover->content())->keywordButtons().at(2),
                      Qt::LeftButton);
    QCOMPARE(panel.values(u"color"), QStringList{u"currentColor"_qs});
    QTRY_VERIFY(!row->isEditing());
    QVERIFY(!panel.view->controller()->editingPropertyId());
    QVERIFY(letOneTurnPass());
    // An ordinary commit of the edit, which has no redo.
    QCOMPARE(panel.undo.undoActionName(), u"Edit Property"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"color"), QStringList{u"red"_qs});
    QVERIFY(!panel.undo.canUndo());
    QVERIFY(!panel.undo.canRedo());
}

// Return on the untouched field submits red over red. The popover still closes, but the unchanged
// value leaves the undo stack empty.
void tst_ValueEditors::aPickAgainOfTheSameColourRecordsNothing()
{
    ShownPanel panel(u".a{color:red}"_qs, {0}, 0);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.swatch(u"color"), Qt::LeftButton);
    QPointer<Popover> popover = openedBy(panel.swatch(u"color"));
    QVERIFY(popover);
    auto *picker = qobject_cast<pickers::ColorPickerPopover *>(popover->content());
    QTest::keyClick(picker->field(), Qt::Key_Return);
    QTRY_VERIFY(!popover || popover->hasClosed());
    QVERIFY(letOneTurnPass());
    QCOMPARE(panel.values(u"color"), QStringList{u"red"_qs});
    QVERIFY(!panel.undo.canUndo());
}

// The colour panel's changes are written as they come; its closing makes
// them one step, from the value before the first change to the last colour.
void tst_ValueEditors::colourPanelChangesAreOneStep()
{
    ShownPanel panel(u".a{color:red} .b{color:red}"_qs, {0, 1}, 0);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.swatch(u"color"), Qt::LeftButton);
    QPointer<Popover> popover = openedBy(panel.swatch(u"color"));
    QVERIFY(popover);
    QTest::mouseClick(qobject_cast<pickers::ColorPickerPopover *>(popover->content())->panelButton(), Qt::LeftButton);
    QTRY_VERIFY(!popover || popover->hasClosed());
    QColorDialog *dialog = pickers::ColorPanel::instance()->dialog();
    QVERIFY(dialog && dialog->isVisible());
    // Stands in for a user moving through colours: QColorDialog announces the new current colour,
    // and QColor(0x11, 0x22, 0x33) has to arrive as #112233 in both rulesets without waiting.
    dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
    QCOMPARE(panel.values(u"color"), (QStringList{u"#112233"_qs, u"#112233"_qs}));
    // The turn after each change gives a step the chance to be recorded too early, which the
    // canUndo() check below would notice.
    QVERIFY(letOneTurnPass());
    dialog->setCurrentColor(QColor(0x44, 0x55, 0x66));
    QVERIFY(letOneTurnPass());
    // Nothing is recorded while the panel is open.
    QVERIFY(!panel.undo.canUndo());
    dialog->close();
    QCOMPARE(panel.values(u"color"), (QStringList{u"#445566"_qs, u"#445566"_qs}));
    QVERIFY(letOneTurnPass());
    QCOMPARE(panel.undo.undoActionName(), u"Edit Color"_qs);
    // Goes straight back to red; #112233 was only an intermediate colour and must not come up as a
    // stop.
    panel.undo.undo();
    QCOMPARE(panel.values(u"color"), (QStringList{u"red"_qs, u"red"_qs}));
    QVERIFY(!panel.undo.canUndo());
    panel.undo.redo();
    QCOMPARE(panel.values(u"color"), (QStringList{u"#445566"_qs, u"#445566"_qs}));
}

// A row widget is bound to another declaration when the panel shows
// another ruleset: the colour panel that followed its swatch commits to the
// declaration it was opened on, and follows nobody afterwards.
void tst_ValueEditors::aRecycledRowLeavesItsEditorsBehind()
{
    // Each ruleset has one declaration, so the panel needs one row widget and can reuse it for the
    // other ruleset.
    ShownPanel panel(u".a{--c:#000000} .b{--d:#000000}"_qs, {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"--c");
    QVERIFY(row && panel.swatch(u"--c"));
    QTest::mouseClick(panel.swatch(u"--c"), Qt::LeftButton);
    QPointer<Popover> popover = openedBy(panel.swatch(u"--c"));
    QVERIFY(popover);
    QTest::mouseClick(qobject_cast<pickers::ColorPickerPopover *>(popover->content())->panelButton(), Qt::LeftButton);
    QColorDialog *dialog = pickers::ColorPanel::instance()->dialog();
    dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));

    const model::CSSRulesetPtr other = panel.file->rulesets().at(1);
    // The selection and the shown ruleset are set separately, and both have to move to .b;
    // refreshNow() then rebinds the row without waiting for a later update.
    panel.workspace.setSelectedRulesetIds({other->id()});
    panel.workspace.setSelectedRuleset(other);
    panel.view->listView()->refreshNow();
    // The one row widget now shows the other ruleset's declaration.
    QCOMPARE(panel.view->listView()->rowFor(other->properties().first().id), row);
    // Had the dialog stayed tied to the reused widget, the next colour change would land in --d;
    // with no owner it has no row to write to.
    QCOMPARE(pickers::ColorPanel::instance()->owner(), nullptr);
    dialog->setCurrentColor(QColor(0x44, 0x55, 0x66));
    dialog->close();
    QVERIFY(letOneTurnPass());
    // --c keeps #112233 from before the switch, and #445566 reaches neither declaration.
    QCOMPARE(panel.values(u"--c"), QStringList{u"#112233"_qs});
    QCOMPARE(panel.values(u"--d"), QStringList{u"#000000"_qs});
    QCOMPARE(panel.undo.undoActionName(), u"Edit Color"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"--c"), QStringList{u"#000000"_qs});
    QVERIFY(!panel.undo.canUndo());
}

// A preset chosen in the shadow editor a click on the row's button opened:
// one step "Edit Property", also on a Mixed row, where each ruleset gets its
// own value back.
void tst_ValueEditors::shadowPreset_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("before");

    QTest::newRow("one ruleset") << ".a{box-shadow:none}" << QList<int>{0} << QStringList{"none"};
    QTest::newRow("Mixed row") << ".a{box-shadow:none} .b{box-shadow:0 1px 2px red}" << QList<int>{0, 1}
                               << QStringList{"none", "0 1px 2px red"};
}

// Unlike a colour or flexbox pick, a preset leaves the editor open, so the test closes it itself
// before reading the undo stack.
void tst_ValueEditors::shadowPreset()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, before);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    pickers::PickerButton *button = panel.editorButton(u"box-shadow");
    QVERIFY(qobject_cast<pickers::BoxShadowPickerButton *>(button));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> popover = openedBy(button);
    QVERIFY(popover);
    auto *editor = qobject_cast<pickers::BoxShadowPopover *>(popover->content());
    QVERIFY(editor);
    QVERIFY(choosePreset(editor, QStringLiteral("Soft")));
    QCOMPARE(panel.values(u"box-shadow"), QStringList(before.size(), softShadow));
    // The editor stays open for more changes.
    QVERIFY(popover->isVisible());
    popover->close();
    QVERIFY(letOneTurnPass());

    QCOMPARE(panel.undo.undoActionName(), u"Edit Property"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"box-shadow"), before);
    QVERIFY(!panel.undo.canUndo());
    QCOMPARE(panel.undo.redoActionName(), u"Edit Property"_qs);
    panel.undo.redo();
    QCOMPARE(panel.values(u"box-shadow"), QStringList(before.size(), softShadow));
}

void tst_ValueEditors::flexboxOption()
{
    // The row is Mixed, center and flex-start, yet the button is there and the first ruleset's
    // value decides which option is marked.
    ShownPanel panel(u".a{justify-content:center} .b{justify-content:flex-start}"_qs, {0, 1}, 0);
    QVERIFY(panel.show());
    pickers::PickerButton *button = panel.editorButton(u"justify-content");
    QVERIFY(qobject_cast<pickers::FlexPickerButton *>(button));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> popover = openedBy(button);
    QVERIFY(popover);
    auto *picker = qobject_cast<pickers::FlexPropertyPopover *>(popover->content());
    // The option of the shown ruleset's value is marked.
    QVERIFY(cellOf(picker, u"center"_qs) && cellOf(picker, u"center"_qs)->isSelected());
    QTest::mouseClick(cellOf(picker, u"space-between"_qs), Qt::LeftButton);
    QTRY_VERIFY(!popover || popover->hasClosed());
    QCOMPARE(panel.values(u"justify-content"), (QStringList{u"space-between"_qs, u"space-between"_qs}));
    QVERIFY(letOneTurnPass());
    QCOMPARE(panel.undo.undoActionName(), u"Edit Property"_qs);
    panel.undo.undo();
    QCOMPARE(panel.values(u"justify-content"), (QStringList{u"center"_qs, u"flex-start"_qs}));
    panel.undo.redo();
    QCOMPARE(panel.values(u"justify-content"), (QStringList{u"space-between"_qs, u"space-between"_qs}));
}

// Tab on a blank value in the add row opens the editor of the typed name
// below the value field; what it sets goes into the value, and its closing
// gives the keyboard back to the value field.
void tst_ValueEditors::addRowOpensTheEditorsFromTheKeyboard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colour") << "color"
                            << "transparent";
    // No value exists yet to show that --accent is a colour; on a blank value a custom property
    // opens the colour editor all the same.
    QTest::newRow("custom property") << "--accent"
                                     << "transparent";
    QTest::newRow("box-shadow") << "box-shadow" << softShadow;
    QTest::newRow("flexbox") << "flex-direction"
                             << "column";
}

// Tab has two meanings in this row: on a blank value it opens the editor for the typed name, on a
// filled value it adds the declaration. The test goes through both, with a pick in between.
void tst_ValueEditors::addRowOpensTheEditorsFromTheKeyboard()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ShownPanel panel(u".a{margin:0}"_qs, {0}, 0);
    QVERIFY(panel.show());
    panel.view->controller()->beginAddingProperty();
    properties::AddPropertyRow *row = nullptr;
    // The macro repeats the assignment in its condition until the add row exists and its name
    // field has focus, so row is set for the steps below.
    QTRY_VERIFY((row = panel.view->listView()->addRow()) && row->nameField()->hasFocus());
    QTest::keyClicks(row->nameField(), name);
    QTest::keyClick(row->nameField(), Qt::Key_Return);
    QTRY_VERIFY(row->valueField()->hasFocus());
    QTest::keyClick(row->valueField(), Qt::Key_Tab);

    QPointer<Popover> popover;
    if (name == u"box-shadow") {
        // There is no button to start from here, so the popover is found by the type of its
        // content; the content's parent widget is the popover itself.
        QTRY_VERIFY(shownContent<pickers::BoxShadowPopover>(panel.view.get()));
        auto *editor = shownContent<pickers::BoxShadowPopover>(panel.view.get());
        popover = qobject_cast<Popover *>(editor->parentWidget());
        QVERIFY(isActive(popover));
        QVERIFY(choosePreset(editor, QStringLiteral("Soft")));
        // It stays open; Escape closes it.
        QTest::keyClick(popover, Qt::Key_Escape);
    } else if (name == u"flex-direction") {
        QTRY_VERIFY(shownContent<pickers::FlexPropertyPopover>(panel.view.get()));
        auto *picker = shownContent<pickers::FlexPropertyPopover>(panel.view.get());
        popover = qobject_cast<Popover *>(picker->parentWidget());
        QVERIFY(isActive(popover));
        QTest::mouseClick(cellOf(picker, u"column"_qs), Qt::LeftButton);
    } else {
        QTRY_VERIFY(shownContent<pickers::ColorPickerPopover>(panel.view.get()));
        auto *picker = shownContent<pickers::ColorPickerPopover>(panel.view.get());
        popover = qobject_cast<Popover *>(picker->parentWidget());
        QVERIFY(isActive(popover));
        // Opened from the keyboard, its field takes the keys.
        QTRY_VERIFY(picker->field()->hasFocus());
        QTest::mouseClick(picker->keywordButtons().first(), Qt::LeftButton);
    }
    QTRY_VERIFY(!popover || popover->hasClosed());
    QCOMPARE(row->value(), expected);
    // Row and controller have to agree on the pending value before anything is written to the
    // file.
    QCOMPARE(panel.view->controller()->newPropertyValue(), expected);
    QTRY_VERIFY(row->valueField()->hasFocus());
    // Filled now: Tab adds the declaration.
    QTest::keyClick(row->valueField(), Qt::Key_Tab);
    QTRY_COMPARE(panel.values(name), QStringList{expected});
}

// Sets names with setText and does not wait, so the tools must follow the name immediately: none
// while it is blank, a swatch for Color despite its capital, a flexbox button for align-self.
void tst_ValueEditors::addRowStripButtonAndSwatch()
{
    ShownPanel panel(u".a{margin:0}"_qs, {0}, 0);
    QVERIFY(panel.show());
    panel.view->controller()->beginAddingProperty();
    properties::AddPropertyRow *row = nullptr;
    QTRY_VERIFY((row = panel.view->listView()->addRow()) && row->nameField()->hasFocus());
    QVERIFY(!row->colorSwatch() && !row->editorButton());
    row->nameField()->setText(u"Color"_qs);
    QVERIFY(row->colorSwatch());
    QVERIFY(!row->editorButton());
    row->nameField()->setText(u"align-self"_qs);
    QVERIFY(!row->colorSwatch());
    auto *button = qobject_cast<pickers::FlexPickerButton *>(row->editorButton());
    QVERIFY(button);
    // In the strip, before the commit mark.
    QVERIFY(button->geometry().right() < row->commitButton()->geometry().left());
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<Popover> popover = openedBy(button);
    QVERIFY(popover);
    auto *picker = qobject_cast<pickers::FlexPropertyPopover *>(popover->content());
    QTest::mouseClick(cellOf(picker, u"flex-end"_qs), Qt::LeftButton);
    QCOMPARE(row->value(), u"flex-end"_qs);
    // Nothing is added before the row commits.
    QCOMPARE(panel.values(u"align-self"), QStringList());
}

// Supplies main() with a QApplication. The .moc file is included below because a class with
// Q_OBJECT is defined in this source file, and its generated code needs to see that definition.
QTEST_MAIN(tst_ValueEditors)
#include "tst_valueeditors.moc"
