// Shows the property panel on a small stylesheet and saves pictures of it,
// for looking at it by eye (light and dark palettes):
//   panel_gallery OUTPUT_FOLDER [dark]
// Run it under a display server (xvfb-run works); it is not a test.

#include "DarkPalette.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/PickerButton.h"
#include "pickers/PickerHooks.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/VariablePickerPopover.h"
#include "properties/VariablePickerPopup.h"
#include "workspace/Workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace velorin;

namespace {

// `main` finds rulesets and declarations by position, so their order here matters. :root is 0, the
// .card inside the media query 1, .button 2 and .button.primary 3. Within .button, color is 0,
// background-color 1, display 5 and box-shadow 7. Adding or moving a declaration means changing
// those numbers too.
const QString stylesheet = QStringLiteral(
    ":root { --brand: #2f7cf6; --space: 8px; --ink: rgba(0, 0, 0, 0.8); }\n"
    "@media screen and (max-width: 600px) { .card { padding: 4px; } }\n"
    ".button { color: var(--brand); background-color: #ffffff; padding: 8px 12px; border-radius: 6px;"
    " font-weight: 600; display: inline-flex; justify-content: center;"
    " box-shadow: 0 1px 2px rgba(0, 0, 0, 0.2); }\n"
    ".button.primary { color: #ffffff; background-color: var(--brand); padding: 8px 12px; border-radius: 6px; }\n"
    ".link { color: #2f7cf6; text-decoration: underline; }\n");

void save(QWidget &widget, const QString &folder, const QString &name)
{
    // The wait runs the event loop, so that pending layout and painting are done before the widget
    // is grabbed.
    QTest::qWait(100);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The panel with the popover that a click on `opener` shows, as the screen
// shows them together.
void saveWithPopover(QWidget &panel, QWidget *opener, pickers::PopoverHolder *holder, const QString &folder,
                     const QString &name)
{
    // A row without the expected button gives a null here, and its picture is skipped while the
    // rest of the gallery goes on.
    if (!opener || !holder)
        return;
    // mouseClick only sends events to the widget, so the pointer itself is moved to the same spot
    // first.
    QCursor::setPos(opener->mapToGlobal(opener->rect().center()));
    QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
    QTest::qWait(300);
    // The popover is a window of its own, which grabbing the panel would leave out. The picture is
    // therefore cut from the screen, over the smallest rectangle that holds both frames: a panel
    // from x 400 to 740 and a popover from 150 to 390 give 150 to 740.
    QRect area = panel.frameGeometry();
    if (holder->popover)
        area = area.united(holder->popover->frameGeometry());
    QScreen *screen = panel.screen();
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
    // Closed before returning, and given time to go, so that it does not stand in the next
    // picture.
    if (holder->popover)
        holder->popover->close();
    QTest::qWait(100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Fusion is drawn by Qt itself, so the pictures do not take on the desktop's native style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStringList arguments = QApplication::arguments();
    // The exit code is 2 without a folder, 1 when the panel's window does not come up, and 0 at
    // the end.
    if (arguments.size() < 2) {
        qWarning("usage: panel_gallery OUTPUT_FOLDER [dark]");
        return 2;
    }
    const QString folder = arguments.at(1);
    const bool dark = arguments.size() > 2 && arguments.at(2) == u"dark";
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    if (dark)
        QApplication::setPalette(test::darkPalette());
    QDir().mkpath(folder);

    // Has to come before the file is selected, because that writes the session. The folder is
    // declared ahead of the workspace and the panel, so it outlives both and is removed when
    // `main` returns.
    QTemporaryDir settings;
    platform::UserDefaults::setStandardFile(settings.filePath(QStringLiteral("settings.conf")));
    model::AppPreferences::shared().setAutoSave(false);

    const model::CSSFilePtr file =
        model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/gallery/site.css")), stylesheet);
    workspace::Workspace workspace;
    platform::UndoManager undo;
    workspace.setSelectedFile(file);
    const model::CSSRulesetPtr button = file->rulesets().at(2);
    const model::CSSRulesetPtr primary = file->rulesets().at(3);

    // Two cards selected: the shared declarations, "color" and
    // "background-color" Mixed.
    workspace.setSelectedRulesetIds({button->id(), primary->id()});
    // Both rulesets have the same padding and border-radius, so those two keep their values beside
    // the Mixed ones. font-weight and display stand in .button alone and are not shared.
    workspace.setSelectedRuleset(button);
    properties::PropertyEditorView panel(&workspace, &undo);
    panel.setValueEditorHooks(pickers::valueEditorHooks());
    // Where a window shows it, at the right, so that the colour popover has
    // room on its leading side.
    panel.move(400, 40);
    panel.resize(340, 520);
    panel.show();
    QApplication::setActiveWindow(&panel);
    if (!QTest::qWaitForWindowExposed(&panel))
        return 1;
    save(panel, folder, QStringLiteral("panel-mixed") + suffix);

    // One card: the media row, the selector, a row being edited with its
    // suggestions, and the add row.
    workspace.setSelectedRulesetIds({file->rulesets().at(1)->id()});
    workspace.setSelectedRuleset(file->rulesets().at(1));
    QTest::qWait(50);
    workspace.setSelectedRulesetIds({button->id()});
    workspace.setSelectedRuleset(button);
    QTest::qWait(50);
    panel.listView()->refreshNow();
    panel.controller()->beginAddingProperty();
    QTest::qWait(50);
    save(panel, folder, QStringLiteral("panel-single-adding") + suffix);

    // Ends the add row left open for the last picture, before an existing row is edited. Position
    // 5 is display, with the value inline-flex.
    panel.controller()->cancelNewProperty();
    properties::PropertyRowView *row = panel.listView()->rowFor(button->properties().at(5).id);
    if (row) {
        row->startEdit(properties::PropertyField::Value);
        QTest::qWait(150);
        save(panel, folder, QStringLiteral("panel-editing") + suffix);
        QTest::keyClicks(row->valueField(), QStringLiteral("in"));
        QTest::qWait(100);
        // The suggestions lie in a window of their own, so the list's window is grabbed and not
        // the list or the panel. With no menu there is no picture.
        if (QAbstractItemView *menu = row->valueField()->menuList())
            menu->window()->grab().save(
                QDir(folder).filePath(QStringLiteral("menu") + suffix + QStringLiteral(".png")));
        // The first Escape closes the suggestions and the second gives up the edit, so that
        // .button has its own display value again for the pictures that follow.
        QTest::keyClick(row->valueField(), Qt::Key_Escape);
        QTest::keyClick(row->valueField(), Qt::Key_Escape);
        QTest::qWait(50);
    }
    // The variable picker of "color", whose value refers to --brand.
    if (properties::PropertyRowView *color = panel.listView()->rowFor(button->properties().at(0).id)) {
        color->openVariablePicker();
        QTest::qWait(300);
        if (properties::VariablePickerPopup *popup = color->variablePicker())
            popup->grab().save(QDir(folder).filePath(QStringLiteral("variables") + suffix + QStringLiteral(".png")));
        if (color->variablePicker())
            color->variablePicker()->close();
        QTest::qWait(100);
    }
    // The colour popover of "background-color", and the shadow editor.
    if (properties::PropertyRowView *background = panel.listView()->rowFor(button->properties().at(1).id)) {
        // qobject_cast gives null both for a missing swatch and for a widget of another class.
        // `saveWithPopover` returns at once on either.
        auto *swatch = qobject_cast<pickers::CSSColorPicker *>(background->colorSwatch());
        saveWithPopover(panel, swatch, swatch ? swatch->holder() : nullptr, folder,
                        QStringLiteral("panel-color-popover") + suffix);
    }
    if (properties::PropertyRowView *shadow = panel.listView()->rowFor(button->properties().at(7).id)) {
        auto *opener = qobject_cast<pickers::PickerButton *>(shadow->editorButton());
        saveWithPopover(panel, opener, opener ? opener->holder() : nullptr, folder,
                        QStringLiteral("panel-shadow-editor") + suffix);
    }
    // The add row on a colour: Tab on the blank value opens the colour
    // popover below the value field.
    panel.controller()->beginAddingProperty();
    QTest::qWait(100);
    if (properties::AddPropertyRow *adding = panel.listView()->addRow()) {
        QTest::keyClicks(adding->nameField(), QStringLiteral("border-color"));
        // Return in the name field moves on to the value field, which the Tab below needs.
        QTest::keyClick(adding->nameField(), Qt::Key_Return);
        QTest::qWait(100);
        QTest::keyClick(adding->valueField(), Qt::Key_Tab);
        QTest::qWait(400);
        QRect area = panel.frameGeometry();
        // The popover is looked up among the panel's children, since no holder is at hand here. A
        // closed one may still be a child while it waits to be deleted, so only visible ones widen
        // the area.
        for (pickers::Popover *popover : panel.findChildren<pickers::Popover *>()) {
            if (popover->isVisible())
                area = area.united(popover->frameGeometry());
        }
        panel.screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(QStringLiteral("panel-adding-color") + suffix + QStringLiteral(".png")));
    }
    return 0;
}
