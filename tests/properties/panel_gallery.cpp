// Shows the property panel on a small stylesheet and saves pictures of it,
// for looking at it by eye (light and dark palettes):
//   panel_gallery OUTPUT_FOLDER [dark]
// Run it under a display server (xvfb-run works); it is not a test.

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/VariablePickerPopover.h"
#include "workspace/Workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace velorin;

namespace {

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7c, 0xf6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    return palette;
}

const QString stylesheet = QStringLiteral(
    ":root { --brand: #2f7cf6; --space: 8px; --ink: rgba(0, 0, 0, 0.8); }\n"
    "@media screen and (max-width: 600px) { .card { padding: 4px; } }\n"
    ".button { color: var(--brand); background-color: #ffffff; padding: 8px 12px; border-radius: 6px;"
    " font-weight: 600; display: inline-flex; }\n"
    ".button.primary { color: #ffffff; background-color: var(--brand); padding: 8px 12px; border-radius: 6px; }\n"
    ".link { color: #2f7cf6; text-decoration: underline; }\n");

void save(QWidget &widget, const QString &folder, const QString &name)
{
    QTest::qWait(100);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        qWarning("usage: panel_gallery OUTPUT_FOLDER [dark]");
        return 2;
    }
    const QString folder = arguments.at(1);
    const bool dark = arguments.size() > 2 && arguments.at(2) == u"dark";
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    if (dark)
        QApplication::setPalette(darkPalette());
    QDir().mkpath(folder);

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
    workspace.setSelectedRuleset(button);
    properties::PropertyEditorView panel(&workspace, &undo);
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

    panel.controller()->cancelNewProperty();
    properties::PropertyRowView *row = panel.listView()->rowFor(button->properties().at(5).id);
    if (row) {
        row->startEdit(properties::PropertyField::Value);
        QTest::qWait(150);
        save(panel, folder, QStringLiteral("panel-editing") + suffix);
        QTest::keyClicks(row->valueField(), QStringLiteral("in"));
        QTest::qWait(100);
        if (QAbstractItemView *menu = row->valueField()->menuList())
            menu->window()->grab().save(QDir(folder).filePath(QStringLiteral("menu") + suffix + QStringLiteral(".png")));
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
    }
    return 0;
}
