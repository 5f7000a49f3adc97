#pragma once

#include "FolderFixture.h"

#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Shared set-up of the window tests: settings in a temporary file, a clean
// registry and session between tests, and a few stylesheet folders.
namespace velorin::test {

// Points the user defaults at a file inside dir; call before anything reads
// them.
inline void useTemporaryDefaults(const QTemporaryDir &dir)
{
    platform::UserDefaults::setStandardFile(dir.filePath(QStringLiteral("settings.conf")));
}

// Forgets every session key and the freeze of the last test.
inline void resetSession()
{
    workspace::Workspace::setTerminating(false);
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    for (const char *key : {"sessionWindows", "lastFolderPath", "lastSelectedFilePath",
                            "lastSelectedRulesetSelector"})
        defaults.remove(QString::fromLatin1(key));
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(true);
}

// Deletes every top-level widget left and empties the registry.
inline void closeEverything()
{
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        delete widget;
    while (const workspace::WorkspacePtr workspace = workspace::WorkspaceRegistry::shared().any())
        workspace::WorkspaceRegistry::shared().unregisterWorkspace(workspace.get());
    drainMainQueue();
    workspace::Workspace::setTerminating(false);
}

} // namespace velorin::test
