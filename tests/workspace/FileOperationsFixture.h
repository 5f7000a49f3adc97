#pragma once

#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::platform::AlertRequest;
using velorin::platform::UserDefaults;
using velorin::test::editFirstValue;
using velorin::test::entriesUnder;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::makeEntries;
using velorin::test::readFile;
using velorin::test::relativePaths;
using velorin::test::ScriptedAlerts;
using velorin::test::selectedPath;
using velorin::test::writeFile;

namespace {

enum class Operation { NewFile, NewFolder, Duplicate };

const QString lastFolderPathKey = QStringLiteral("lastFolderPath");
const QString lastSelectedFilePathKey = QStringLiteral("lastSelectedFilePath");
const QString lastSelectedRulesetSelectorKey = QStringLiteral("lastSelectedRulesetSelector");

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(std::optional<QString>)

// Creating, duplicating, renaming, moving and deleting items of the open
// folder, and closing it, on real folders. Deleting goes to a real trash in
// a temporary home.

class FileOperationsFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

protected:
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    QString trashed(const QString &name) const { return m_home->filePath(QStringLiteral("data/Trash/files/") + name); }
    // Makes the entries under the root (see makeEntries) and opens it.
    void open(const QStringList &entries);

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::shared_ptr<Workspace> m_workspace;
    std::unique_ptr<ScriptedAlerts> m_alerts;
};

inline void FileOperationsFixture::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

inline void FileOperationsFixture::init()
{
    // A home of its own for every test, on the same file system as the test
    // folders, so that the trash is the home trash under XDG_DATA_HOME.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
    // A desktop always has its data folder; the trash is made inside it.
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("data")));

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(m_root));
    AppPreferences::shared().setAutoSave(false);
    m_alerts = std::make_unique<ScriptedAlerts>();
    m_workspace = std::make_shared<Workspace>();
}

inline void FileOperationsFixture::cleanup()
{
    WorkspaceRegistry::shared().unregisterWorkspace(m_workspace.get());
    m_workspace.reset();
    m_alerts.reset();
    AppPreferences::shared().setAutoSave(false);
    QVERIFY(letOneTurnPass());
    m_dir.reset();
    m_home.reset();
}

inline void FileOperationsFixture::open(const QStringList &entries)
{
    QVERIFY(makeEntries(m_root, entries));
    m_workspace->openFolder(QUrl::fromLocalFile(m_root));
    QVERIFY(velorin::test::waitForScans(*m_workspace));
}
