/*
 * Gives workspace tests a fresh temporary folder for every test function, with auto-save off at
 * the start and end of each. The settings object lasts as long as the fixture, while the folder is
 * made in init() and removed in cleanup(). Test classes derive from it and build their paths and
 * stylesheets through its protected helpers.
 */
#pragma once

#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"
#include "WriteDuringSave.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "model/CSSRulesetNotifier.h"
#include "platform/UserDefaults.h"
#include "workspace/FileSaving.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/Workspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFile;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::model::ItemId;
using velorin::platform::AlertRequest;
using velorin::platform::UserDefaults;
using velorin::test::editFirstValue;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::readFile;
using velorin::test::relativePaths;
using velorin::test::ScratchMount;
using velorin::test::ScriptedAlerts;
using velorin::test::selectedPath;
using velorin::test::WriteDuringSave;
using velorin::test::writeFile;

using Write = std::function<void(Workspace &)>;
using Check = std::function<bool(const Workspace &)>;
// Lets these types be columns of a QTest data table, so a row can carry the action to run and the
// check to make.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString lastFolderPathKey = QStringLiteral("lastFolderPath");

} // namespace

class WorkspaceFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

protected:
    // Usable only between init() and cleanup(), as m_dir is null outside them.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    // root/name with "a{color:red}" in it, for every name.
    void writeStylesheets(const QString &root, const QStringList &names);

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

inline void WorkspaceFixture::initTestCase()
{
    ScratchMount::isolateMounts();
    QVERIFY(m_settings.isValid());
}

inline void WorkspaceFixture::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The preferences are one object shared by all tests, so a value left by an earlier one would
    // carry over.
    AppPreferences::shared().setAutoSave(false);
}

inline void WorkspaceFixture::cleanup()
{
    AppPreferences::shared().setAutoSave(false);
    // Work still queued gets its turn while the folder exists; the folder goes only after that.
    QVERIFY(letOneTurnPass());
    m_dir.reset();
}

inline void WorkspaceFixture::writeStylesheets(const QString &root, const QStringList &names)
{
    // A failed QVERIFY returns from this function alone: the remaining names are not written and
    // the test is marked failed, but the caller runs on.
    for (const QString &name : names)
        QVERIFY(writeFile(QDir(root).filePath(name), "a{color:red}"));
}
