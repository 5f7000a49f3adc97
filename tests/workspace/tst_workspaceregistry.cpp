/*
 * Checks the shared registry of workspaces: the order it keeps, how it looks up a folder or an
 * empty workspace, and how it gathers and saves unsaved files across windows. The registry
 * outlives a single test, so cleanup empties it again, while init lays out a new folder with
 * site/a.css and site2/b.css. Workspaces are created and loaded first and registered by the test
 * itself, because the order of registration decides many of the results. Edits become visible as
 * unsaved changes only after a while, so the tests poll for them before asking the registry.
 */
#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::platform::UserDefaults;
using velorin::test::editFirstValue;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::makeEntries;
using velorin::test::readFile;

class tst_WorkspaceRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyRegistryFindsNothing();
    void registrationOrderDecidesFirst();
    void registeringTwiceAndUnregisteringOnceLeavesItOut();
    void folderLookupStandardizesBothSides_data();
    void folderLookupStandardizesBothSides();
    void closedFolderIsNotFoundButIsEmpty();
    void unsavedFilesOfEveryWindow();
    void saveAllWritesEveryWindow();
    void unregisteringRewritesTheSessionAlways();

private:
    WorkspaceRegistry &registry() { return WorkspaceRegistry::shared(); }
    // A registered-later workspace with root/folder open.
    WorkspacePtr openWorkspace(const QString &folder);

    // Lives as long as the test object, so all tests share these settings, whereas the folder
    // below is replaced for each test.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_WorkspaceRegistry::initTestCase()
{
    // When this fails Qt Test skips the test functions, so none of them runs without its temporary
    // settings.
    QVERIFY(m_settings.isValid());
}

void tst_WorkspaceRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(makeEntries(m_dir->path(), {QStringLiteral("site/a.css"), QStringLiteral("site2/b.css")}));
    // With auto-save on, an edited file could be written before the test has counted it as unsaved
    // or saved it through the registry.
    AppPreferences::shared().setAutoSave(false);
}

void tst_WorkspaceRegistry::cleanup()
{
    // Takes out whichever workspace any() offers until it returns null. The pointer in the
    // condition holds the workspace through the call that removes it.
    while (const WorkspacePtr workspace = registry().any())
        registry().unregisterWorkspace(workspace.get());
    // Lets work that was put off to the next turn run while the folder still exists; the folder is
    // deleted right after.
    QVERIFY(letOneTurnPass());
    m_dir.reset();
}

// Returns null when the scan does not finish, and leaves registration to the caller, who thereby
// controls the order.
WorkspacePtr tst_WorkspaceRegistry::openWorkspace(const QString &folder)
{
    auto workspace = std::make_shared<Workspace>();
    workspace->openFolder(QUrl::fromLocalFile(m_dir->filePath(folder)));
    if (!velorin::test::waitForScans(*workspace))
        return nullptr;
    return workspace;
}

void tst_WorkspaceRegistry::emptyRegistryFindsNothing()
{
    QVERIFY(registry().all().isEmpty());
    QVERIFY(!registry().any());
    QVERIFY(!registry().anyEmpty());
    QVERIFY(!registry().workspaceForFolder(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("site")))));
    QVERIFY(registry().allUnsavedFiles().isEmpty());
    QVERIFY(!registry().hasAnyUnsaved());
}

void tst_WorkspaceRegistry::registrationOrderDecidesFirst()
{
    // Registered first but not empty, so any() and anyEmpty() have to give different answers
    // below.
    const WorkspacePtr withFolder = openWorkspace(QStringLiteral("site"));
    const auto firstEmpty = std::make_shared<Workspace>();
    const auto secondEmpty = std::make_shared<Workspace>();

    registry().registerWorkspace(withFolder);
    registry().registerWorkspace(firstEmpty);
    registry().registerWorkspace(secondEmpty);
    registry().registerWorkspace(withFolder); // keeps its place

    QCOMPARE(registry().all(), (QList<WorkspacePtr>{withFolder, firstEmpty, secondEmpty}));
    QCOMPARE(registry().any(), withFolder);
    QCOMPARE(registry().anyEmpty(), firstEmpty);
}

void tst_WorkspaceRegistry::registeringTwiceAndUnregisteringOnceLeavesItOut()
{
    const auto workspace = std::make_shared<Workspace>();
    registry().registerWorkspace(workspace);
    registry().registerWorkspace(workspace);

    // Registrations are not counted: a single removal undoes both.
    registry().unregisterWorkspace(workspace.get());

    QVERIFY(registry().all().isEmpty());
    QVERIFY(!registry().anyEmpty());
}

void tst_WorkspaceRegistry::folderLookupStandardizesBothSides_data()
{
    QTest::addColumn<QString>("opened"); // relative to the test folder
    QTest::addColumn<QString>("looked"); // likewise
    QTest::addColumn<bool>("found");

    QTest::newRow("same path") << "site"
                               << "site" << true;
    QTest::newRow("opened with dot-dot") << "site2/../site"
                                         << "site" << true;
    QTest::newRow("looked up with dot-dot") << "site"
                                            << "site2/../site" << true;
    QTest::newRow("looked up with dot") << "site"
                                        << "./site/." << true;
    QTest::newRow("looked up with a trailing separator") << "site"
                                                         << "site/" << true;
    QTest::newRow("looked up with doubled separators") << "site"
                                                       << "site//" << true;
    QTest::newRow("opened with dot") << "./site"
                                     << "site" << true;
    QTest::newRow("other folder") << "site"
                                  << "site2" << false;
    // The path of site is the beginning of the path of site2, so a lookup that compared only
    // leading text would wrongly match here.
    QTest::newRow("name prefix") << "site2"
                                 << "site" << false;
    QTest::newRow("subfolder") << "site"
                               << "site/sub" << false;
    // Starts with the opened folder's path as written, but site/../site2 comes down to site2 and
    // must not match.
    QTest::newRow("dot-dot leading elsewhere") << "site"
                                               << "site/../site2" << false;
}

void tst_WorkspaceRegistry::folderLookupStandardizesBothSides()
{
    QFETCH(QString, opened);
    QFETCH(QString, looked);
    QFETCH(bool, found);
    // Plain joining keeps the dots and trailing separators of the rows, which a path helper might
    // tidy away.
    const QString base = m_dir->path() + u'/';
    // An empty workspace stands ahead of the wanted one, so the lookup has to pass over an entry
    // that has no folder.
    registry().registerWorkspace(std::make_shared<Workspace>());
    const auto workspace = std::make_shared<Workspace>();
    workspace->openFolder(QUrl::fromLocalFile(base + opened));
    QVERIFY(velorin::test::waitForScans(*workspace));
    registry().registerWorkspace(workspace);

    const WorkspacePtr result = registry().workspaceForFolder(QUrl::fromLocalFile(base + looked));

    QCOMPARE(result, found ? workspace : nullptr);
}

void tst_WorkspaceRegistry::closedFolderIsNotFoundButIsEmpty()
{
    const WorkspacePtr open = openWorkspace(QStringLiteral("site2"));
    const WorkspacePtr closed = openWorkspace(QStringLiteral("site"));
    registry().registerWorkspace(open);
    registry().registerWorkspace(closed);

    closed->closeProject();

    QVERIFY(!registry().workspaceForFolder(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("site")))));
    // The closed workspace is still registered and now counts as empty. The one ahead of it is
    // skipped because its folder is open.
    QCOMPARE(registry().anyEmpty(), closed);
}

void tst_WorkspaceRegistry::unsavedFilesOfEveryWindow()
{
    const WorkspacePtr first = openWorkspace(QStringLiteral("site"));
    // The same folder in a second window gives a second, independent copy of a.css.
    const WorkspacePtr second = openWorkspace(QStringLiteral("site"));
    const WorkspacePtr untouched = openWorkspace(QStringLiteral("site2"));
    // The unedited workspace sits between the two edited ones, so the result must skip it and
    // still follow the order of registration.
    for (const WorkspacePtr &workspace : {first, untouched, second})
        registry().registerWorkspace(workspace);
    QVERIFY(!registry().hasAnyUnsaved());
    const CSSFilePtr firstCopy = fileAt(*first, m_dir->filePath(QStringLiteral("site")), QStringLiteral("a.css"));
    const CSSFilePtr secondCopy = fileAt(*second, m_dir->filePath(QStringLiteral("site")), QStringLiteral("a.css"));
    editFirstValue(*firstCopy, QStringLiteral("blue"));
    editFirstValue(*secondCopy, QStringLiteral("green"));
    QTRY_VERIFY(firstCopy->hasUnsavedChanges() && secondCopy->hasUnsavedChanges());

    QVERIFY(registry().hasAnyUnsaved());
    // Both copies are expected although they share one path: files are listed per window and not
    // merged by location.
    QCOMPARE(registry().allUnsavedFiles(), (QList<CSSFilePtr>{firstCopy, secondCopy}));
}

void tst_WorkspaceRegistry::saveAllWritesEveryWindow()
{
    const WorkspacePtr first = openWorkspace(QStringLiteral("site"));
    const WorkspacePtr second = openWorkspace(QStringLiteral("site2"));
    registry().registerWorkspace(first);
    registry().registerWorkspace(second);
    const CSSFilePtr a = first->files().first();
    const CSSFilePtr b = second->files().first();
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*b, QStringLiteral("green"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges());

    QVERIFY(registry().saveAll().isEmpty());

    // The bytes on disk must equal what the file generates now, which includes the edit made
    // above.
    QCOMPARE(readFile(a->url().toLocalFile()), a->generateCSS().toUtf8());
    QCOMPARE(readFile(b->url().toLocalFile()), b->generateCSS().toUtf8());
    // Polled, so the unsaved state may settle some turns after the write.
    QTRY_VERIFY(!registry().hasAnyUnsaved());
}

void tst_WorkspaceRegistry::unregisteringRewritesTheSessionAlways()
{
    // With the key gone, the value read at the end can only come from the call below.
    UserDefaults::standard().remove(QStringLiteral("sessionWindows"));
    const auto never = std::make_shared<Workspace>();

    // This workspace was never registered, so nothing is removed, yet the session is still
    // written: an empty registry gives an empty JSON array.
    registry().unregisterWorkspace(never.get());

    QCOMPARE(UserDefaults::standard().bytes(QStringLiteral("sessionWindows")), QByteArray("[]"));
}

QTEST_GUILESS_MAIN(tst_WorkspaceRegistry)
#include "tst_workspaceregistry.moc"
