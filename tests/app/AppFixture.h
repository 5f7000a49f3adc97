#pragma once

#include "FolderFixture.h"

#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

// Shared set-up of the window tests, whose user defaults live in a
// TemporarySettings: a clean registry and session between tests, and a few
// stylesheet folders.
namespace velorin::test {

// Forgets every session key and the freeze of the last test.
inline void resetSession()
{
    workspace::Workspace::setTerminating(false);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    for (const char *key : {"sessionWindows", "lastFolderPath", "lastSelectedFilePath", "lastSelectedRulesetSelector"})
        defaults.remove(QString::fromLatin1(key));
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(true);
}

// Rows for the questions about unsaved work put right after an edit or a
// save, before the steps that follow them have had a turn of the event
// loop: "actions" (see doActions()) and whether the file is to be asked
// about ("asked").
inline void addRightAfterRows()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("asked");

    QTest::newRow("saved") << QStringList{"edit lime", "next turn", "save"} << false;
    QTest::newRow("edited") << QStringList{"edit lime"} << true;
    QTest::newRow("edited and saved") << QStringList{"edit lime", "save"} << false;
    QTest::newRow("saved, then edited") << QStringList{"edit lime", "next turn", "save", "edit navy"} << true;
    QTest::newRow("edit taken back") << QStringList{"edit lime", "edit red"} << false;
}

// Carries out actions on file: "edit X" sets its first value to X as the
// views do, "save" saves it, "next turn" waits until the steps queued so
// far have run.
inline void doActions(model::CSSFile &file, const QStringList &actions)
{
    for (const QString &action : actions) {
        if (action.startsWith(u"edit ")) {
            editFirstValue(file, action.sliced(5));
        } else if (action == u"save") {
            QCOMPARE(file.save(), std::nullopt);
        } else {
            QVERIFY(letOneTurnPass());
        }
    }
}

// Deletes every top-level widget left and empties the registry.
inline void closeEverything()
{
    // Deleting a window deletes its menus and popups, which are top-level
    // widgets too: hold them weakly, and delete only those without a parent.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : QApplication::topLevelWidgets())
        widgets.append(widget);
    for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
        if (widget && !widget->parentWidget())
            delete widget.data();
    }
    while (const workspace::WorkspacePtr workspace = workspace::WorkspaceRegistry::shared().any())
        workspace::WorkspaceRegistry::shared().unregisterWorkspace(workspace.get());
    const bool turned = letOneTurnPass();
    workspace::Workspace::setTerminating(false);
    QVERIFY(turned);
}

} // namespace velorin::test
