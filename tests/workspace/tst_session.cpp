/*
 * Checks how open windows become JSON records under "sessionWindows" in UserDefaults, how they are
 * read back, and how one record reopens a folder with its selection. Tests that need windows
 * register workspaces with WorkspaceRegistry, drive them through the selection setters and compare
 * the stored list with literal records. Registry, defaults, preferences and the terminating flag
 * are shared by the whole process, so init() and cleanup() put them back between tests. Opening a
 * folder only starts a scan, so a test waits for it before it uses files or rulesets. Where writes
 * to disk are counted, flushSession() comes first to settle those still waiting.
 */
#include "ScanWaiting.h"
#include "FolderFixture.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/SessionWindow.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::model::ItemId;
using velorin::platform::UserDefaults;
using velorin::test::fileAt;
using velorin::test::letOneTurnPass;
using velorin::test::selectedPath;
using velorin::test::writeFile;

using OptionalText = std::optional<QString>;
using SessionList = QList<SessionWindow>;
// Column types of data-driven tests have to be known to Qt's meta-type system, because addColumn()
// and QFETCH look values up by their type.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(SessionWindow)
Q_DECLARE_METATYPE(SessionList)
Q_DECLARE_METATYPE(std::optional<SessionList>)

namespace velorin::workspace {

// Readable records in failure messages.
char *toString(const SessionWindow &window)
{
    // An absent text prints as a bare none and a present one in quotes, so a record with an empty
    // file name reads {/a, "", none} and cannot be mistaken for one without a file.
    const auto optional = [](const std::optional<QString> &text) {
        return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("none");
    };
    // QCOMPARE deletes the text an overload returns, so it has to be allocated the way
    // QTest::toString() does it. Passing all three texts to one arg() call matters too: a folder
    // name that contains %2 is then not expanded again.
    return QTest::toString(QStringLiteral("{%1, %2, %3}")
                               .arg(window.folder, optional(window.selectedFile), optional(window.selectedRuleset)));
}

} // namespace velorin::workspace

namespace {

// The keys are spelled out instead of being taken from the workspace code. A changed spelling
// there then fails a test, where it would otherwise leave settings stored under the old key
// unread.
const QString sessionWindowsKey = QStringLiteral("sessionWindows");
// This key and the next two describe a single window. The reader falls back to them when no usable
// list is stored.
const QString lastFolderPathKey = QStringLiteral("lastFolderPath");
const QString lastSelectedFilePathKey = QStringLiteral("lastSelectedFilePath");
const QString lastSelectedRulesetSelectorKey = QStringLiteral("lastSelectedRulesetSelector");

} // namespace

// The saved session (its format, reader and writers, the freeze at quit,
// restoring one record) and the selection handlers that write it.
class tst_Session : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data supplies the rows for the test of the same name. Qt Test runs init()
    // and cleanup() around each row, so rows do not see each other's folders or keys.
    void encodeLeavesOutAbsentFields_data();
    void encodeLeavesOutAbsentFields();
    void decodeList_data();
    void decodeList();
    void readerFallsBackToTheSingleWindowKeys_data();
    void readerFallsBackToTheSingleWindowKeys();

    void writerKeepsOneRecordPerFolder();
    void onlyEmptyWindowsWriteAnEmptyList();
    void selectionWritesTheSession();
    void selectionChangesShareOneFileWrite();
    void writeNowTakesTheWaitingWritesAlong();
    void closingEveryWindowLeavesAnEmptyList();
    void terminationFreezesTheList();

    void loadSessionEntryRestoresTheSelection();
    void loadSessionEntryFallsBackToTheFirstFile();
    void loadSessionEntrySkips_data();
    void loadSessionEntrySkips();

    void reassigningTheSelectedFile();
    void relayFollowsTheSelectedFileOnly();
    void choosingAFileWritesTwice();
    void rulesetAssignmentKeepsTheMultiSelection();
    void variableSelectionSurvivesANewFile();
    void releasedWorkspaceIsNotKeptAlive();

private:
    // Resolves against the site folder, not the temporary directory; paths into site2 are built
    // from m_dir.
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }
    // A registered workspace with the root open.
    WorkspacePtr openRegistered(const QString &folder);

    // Lives as long as the test object, so stored keys outlast a single test. That is why init()
    // removes the session keys one by one.
    velorin::test::TemporarySettings m_settings;
    // Replaced in init() and released in cleanup(), so files made by one test are gone before the
    // next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The site folder inside m_dir, without a trailing separator. Expected records use this exact
    // text, because stored folders are compared as text.
    QString m_root;
};

void tst_Session::initTestCase()
{
    // A failed check here keeps Qt Test from running the test functions at all, so none of them
    // works with settings that could not be set up.
    QVERIFY(m_settings.isValid());
}

// Builds site with two stylesheets and site2 with one. a.css comes first in path order, so it is
// the selected file once site is open. b.css holds p at index 0 and .b at index 1, and several
// tests pick .b through at(1).
void tst_Session::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(writeFile(path(QStringLiteral("a.css")), "a{color:red}"));
    QVERIFY(writeFile(path(QStringLiteral("sub/b.css")), "p{margin:0}\n.b{color:blue}"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("site2/c.css")), "c{color:red}"));
    // A process-wide preference, set here so that no test depends on what an earlier one left
    // behind.
    AppPreferences::shared().setAutoSave(false);
    UserDefaults &defaults = UserDefaults::standard();
    // A key left by the previous test would count as a stored list or as the single-window
    // fallback, and tests that expect nothing stored would fail.
    for (const QString &key :
         {sessionWindowsKey, lastFolderPathKey, lastSelectedFilePathKey, lastSelectedRulesetSelectorKey})
        defaults.remove(key);
}

void tst_Session::cleanup()
{
    // Lifted first: while the flag is set, unregistering leaves the stored list alone, and a flag
    // left on would carry over into the next test.
    Workspace::setTerminating(false);
    // any() gives a null pointer once the registry is empty, which ends the loop. The shared
    // pointer in the condition keeps the workspace alive until unregisterWorkspace() has returned.
    while (const WorkspacePtr workspace = WorkspaceRegistry::shared().any())
        WorkspaceRegistry::shared().unregisterWorkspace(workspace.get());
    // Work queued for the next turn of the event loop runs while the folder still exists.
    QVERIFY(letOneTurnPass());
    m_dir.reset();
}

// Registers before opening and returns after the scan, so the files are loaded and the first one
// is selected. The registry keeps the workspace alive: loadSessionEntrySkips() drops the returned
// pointer and still counts on the window being open.
WorkspacePtr tst_Session::openRegistered(const QString &folder)
{
    auto workspace = std::make_shared<Workspace>();
    WorkspaceRegistry::shared().registerWorkspace(workspace);
    workspace->openFolder(QUrl::fromLocalFile(folder));
    velorin::test::waitForScans(*workspace);
    return workspace;
}

// The format

void tst_Session::encodeLeavesOutAbsentFields_data()
{
    // Each row is checked in both directions, so the JSON must be exactly what encodeList() emits:
    // no spaces, members in the order folder, selectedFile, selectedRuleset, and windows in list
    // order.
    QTest::addColumn<SessionList>("windows");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no windows") << SessionList{} << QByteArray("[]");
    // An optional given as {} is absent and its member is left out, while "" is present and empty.
    // Rows further down depend on this difference.
    QTest::newRow("folder only") << SessionList{{"/a", {}, {}}} << QByteArray(R"([{"folder":"/a"}])");
    QTest::newRow("every field") << SessionList{{"/a", "/a/x.css", "nav > a"}}
                                 << QByteArray(
                                        R"([{"folder":"/a","selectedFile":"/a/x.css","selectedRuleset":"nav > a"}])");
    QTest::newRow("ruleset without file")
        << SessionList{{"/a", {}, ".x"}} << QByteArray(R"([{"folder":"/a","selectedRuleset":".x"}])");
    QTest::newRow("empty texts are present")
        << SessionList{{"", "", ""}} << QByteArray(R"([{"folder":"","selectedFile":"","selectedRuleset":""}])");
    // The folder here is /a "b"\c. The expected bytes are a raw literal, so the backslashes in it
    // are those of the JSON escapes.
    QTest::newRow("quotes and backslashes")
        << SessionList{{"/a \"b\"\\c", {}, {}}} << QByteArray(R"([{"folder":"/a \"b\"\\c"}])");
    QTest::newRow("two windows in order")
        << SessionList{{"/b", {}, {}}, {"/a", "/a/x.css", {}}}
        << QByteArray(R"([{"folder":"/b"},{"folder":"/a","selectedFile":"/a/x.css"}])");
}

void tst_Session::encodeLeavesOutAbsentFields()
{
    QFETCH(SessionList, windows);
    QFETCH(QByteArray, json);

    QCOMPARE(SessionWindow::encodeList(windows), json);
    // The way back must give a list even for [], because an optional without a value means
    // unreadable text.
    QCOMPARE(SessionWindow::decodeList(json), std::optional<SessionList>(windows));
}

void tst_Session::decodeList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<SessionList>>("expected");

    // Stands for text that yields no list at all, as opposed to the empty list of the first row.
    const std::optional<SessionList> unreadable;
    QTest::newRow("empty array") << QByteArray("[]") << std::optional<SessionList>(SessionList{});
    // For the two optional members null means the same as leaving them out.
    QTest::newRow("null optionals") << QByteArray(R"([{"folder":"/a","selectedFile":null,"selectedRuleset":null}])")
                                    << std::optional<SessionList>(SessionList{{"/a", {}, {}}});
    QTest::newRow("members in any order, others ignored")
        << QByteArray(R"( [ {"selectedRuleset":".x", "extra":[1,2], "folder":"/a", "selectedFile":"/a/y.css"} ] )")
        << std::optional<SessionList>(SessionList{{"/a", "/a/y.css", ".x"}});
    // JSON allows a slash to be escaped, and both spellings must give the same folder text.
    QTest::newRow("escaped slashes") << QByteArray(R"([{"folder":"\/a\/b"}])")
                                     << std::optional<SessionList>(SessionList{{"/a/b", {}, {}}});
    // One bad record makes the whole list unreadable; the good record before it is not rescued.
    QTest::newRow("one record without folder")
        << QByteArray(R"([{"folder":"/a"},{"selectedFile":"/b/x.css"}])") << unreadable;
    // The folder is the one required member, so null is refused here although the other members
    // accept it.
    QTest::newRow("folder null") << QByteArray(R"([{"folder":null}])") << unreadable;
    QTest::newRow("folder a number") << QByteArray(R"([{"folder":1}])") << unreadable;
    // An optional member may be missing or null, but a value of another type spoils the list
    // instead of being dropped.
    QTest::newRow("selected file a number") << QByteArray(R"([{"folder":"/a","selectedFile":2}])") << unreadable;
    QTest::newRow("selected ruleset an object")
        << QByteArray(R"([{"folder":"/a","selectedRuleset":{}}])") << unreadable;
    QTest::newRow("element not an object") << QByteArray(R"([{"folder":"/a"},"/b"])") << unreadable;
    QTest::newRow("object, not an array") << QByteArray(R"({"folder":"/a"})") << unreadable;
    QTest::newRow("not JSON") << QByteArray(R"([{"folder":"/a")") << unreadable;
    QTest::newRow("nothing") << QByteArray() << unreadable;
}

void tst_Session::decodeList()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<SessionList>, expected);

    const std::optional<SessionList> decoded = SessionWindow::decodeList(json);

    // Presence is compared first because a failed QCOMPARE leaves the function. The contents below
    // are therefore not read from an optional that holds nothing.
    QCOMPARE(decoded.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*decoded, *expected);
}

void tst_Session::readerFallsBackToTheSingleWindowKeys_data()
{
    QTest::addColumn<QVariant>("stored"); // under "sessionWindows"; invalid: nothing
    QTest::addColumn<bool>("singleWindowKeys");
    QTest::addColumn<SessionList>("expected");

    // The one record the reader has to build from the three single-window keys that the test body
    // stores.
    const SessionList fromKeys{{"/last", "/last/x.css", ".sel"}};
    const QByteArray list = R"([{"folder":"/a"},{"folder":"/b","selectedFile":"/b/y.css"}])";
    QTest::newRow("stored list") << QVariant(list) << true << SessionList{{"/a", {}, {}}, {"/b", "/b/y.css", {}}};
    // A readable empty list wins over the keys, since it says that no window was open.
    QTest::newRow("stored empty list") << QVariant(QByteArray("[]")) << true << SessionList{};
    // An unreadable list is passed over as a whole: the result is the record from the keys, not
    // the good entry /a.
    QTest::newRow("stored list with a record without folder")
        << QVariant(QByteArray(R"([{"folder":"/a"},{"selectedFile":"/b"}])")) << true << fromKeys;
    QTest::newRow("stored list with a null folder, no keys")
        << QVariant(QByteArray(R"([{"folder":null}])")) << false << SessionList{};
    // The same JSON as in the first row, but stored as a string. The stored type counts, so the
    // reader takes the keys instead.
    QTest::newRow("stored as text, not data") << QVariant(QString::fromUtf8(list)) << true << fromKeys;
    QTest::newRow("stored invalid JSON") << QVariant(QByteArray("[{")) << true << fromKeys;
    QTest::newRow("nothing stored") << QVariant() << true << fromKeys;
    QTest::newRow("nothing at all") << QVariant() << false << SessionList{};
}

void tst_Session::readerFallsBackToTheSingleWindowKeys()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, singleWindowKeys);
    QFETCH(SessionList, expected);
    UserDefaults &defaults = UserDefaults::standard();
    // The stored type picks the setter, since the text row has to arrive as a string. An invalid
    // QVariant matches neither branch and leaves the key unset, as init() left it.
    if (stored.typeId() == QMetaType::QByteArray)
        defaults.setBytes(sessionWindowsKey, stored.toByteArray());
    else if (stored.typeId() == QMetaType::QString)
        defaults.setString(sessionWindowsKey, stored.toString());
    if (singleWindowKeys) {
        defaults.setString(lastFolderPathKey, QStringLiteral("/last"));
        defaults.setString(lastSelectedFilePathKey, QStringLiteral("/last/x.css"));
        defaults.setString(lastSelectedRulesetSelectorKey, QStringLiteral(".sel"));
    }

    QCOMPARE(Workspace::readSessionWindowsList(), expected);
}

// Writing

void tst_Session::writerKeepsOneRecordPerFolder()
{
    // Opened on the same folder as last, further down. Its ruleset selection must not turn up in
    // the result, which shows that the records of two windows are not merged.
    const WorkspacePtr first = openRegistered(m_root);
    first->setSelectedRuleset(first->selectedFile()->rulesets().first());
    // A window without a folder, placed between the others, must add no record and not disturb the
    // rest.
    WorkspaceRegistry::shared().registerWorkspace(std::make_shared<Workspace>());
    const WorkspacePtr other = openRegistered(m_dir->filePath(QStringLiteral("site2")));
    const WorkspacePtr last = openRegistered(m_root);
    last->setSelectedFile(fileAt(*last, m_root, QStringLiteral("sub/b.css")));
    // Folders compare as text: another spelling is another record.
    const WorkspacePtr spelled = openRegistered(m_root + QStringLiteral("/."));

    Workspace::writeSessionWindowsListNow();

    // Windows were registered as root, empty, site2, root, root/. and three records remain. For
    // the doubled root the later window's selection counts and stands after site2. File paths keep
    // the spelling of their folder, hence /./a.css in the last one.
    const SessionList expected{
        {m_dir->filePath(QStringLiteral("site2")), m_dir->filePath(QStringLiteral("site2/c.css")), {}},
        {m_root, path(QStringLiteral("sub/b.css")), {}},
        {m_root + QStringLiteral("/."), m_root + QStringLiteral("/./a.css"), {}},
    };
    QCOMPARE(Workspace::readSessionWindowsList(), expected);
}

void tst_Session::onlyEmptyWindowsWriteAnEmptyList()
{
    // Neither window has a folder, so neither gives a record, yet the key must still be written.
    // Without it the next start would fall back to the single-window keys.
    WorkspaceRegistry::shared().registerWorkspace(std::make_shared<Workspace>());
    WorkspaceRegistry::shared().registerWorkspace(std::make_shared<Workspace>());

    Workspace::writeSessionWindowsListNow();

    // Looks at the raw bytes because readSessionWindowsList() gives an empty list for a missing
    // key too and could not tell the two cases apart.
    QCOMPARE(UserDefaults::standard().bytes(sessionWindowsKey), QByteArray("[]"));
}

void tst_Session::selectionWritesTheSession()
{
    // Read back at once; the file on disk follows within a second (below).
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr b = fileAt(*workspace, m_root, QStringLiteral("sub/b.css"));
    UserDefaults &defaults = UserDefaults::standard();

    // The file goes first and the ruleset second, since a ruleset belongs to the file it is chosen
    // in.
    workspace->setSelectedFile(b);
    workspace->setSelectedRuleset(b->rulesets().at(1));

    // Each selection is stored twice: in the three single-window keys and as this window's record
    // in the list.
    QCOMPARE(defaults.string(lastFolderPathKey), m_root);
    QCOMPARE(defaults.string(lastSelectedFilePathKey), path(QStringLiteral("sub/b.css")));
    QCOMPARE(defaults.string(lastSelectedRulesetSelectorKey), QStringLiteral(".b"));
    QCOMPARE(Workspace::readSessionWindowsList(), (SessionList{{m_root, path(QStringLiteral("sub/b.css")), ".b"}}));

    workspace->setSelectedFile(nullptr);
    workspace->setSelectedRuleset(nullptr);

    // Clearing a selection removes its key instead of storing an empty text, so object() has to
    // find nothing. The folder stays in the record below.
    QVERIFY(!defaults.object(lastSelectedFilePathKey));
    QVERIFY(!defaults.object(lastSelectedRulesetSelectorKey));
    QCOMPARE(Workspace::readSessionWindowsList(), (SessionList{{m_root, {}, {}}}));
}

void tst_Session::selectionChangesShareOneFileWrite()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr a = fileAt(*workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*workspace, m_root, QStringLiteral("sub/b.css"));
    // Settles the writes that opening the folder caused, so the count taken below moves only
    // through the selections made here.
    Workspace::flushSession();
    const std::optional<SessionList> before(SessionList{{m_root, path(QStringLiteral("a.css")), {}}});
    QCOMPARE(velorin::test::sessionWindowsOnDisk(m_dir->path()), before);
    const UserDefaults &defaults = UserDefaults::standard();
    const int writes = defaults.fileWriteCount();

    // Even rounds choose a.css and odd ones sub/b.css, so round 49 ends on sub/b.css with its
    // first ruleset p: a hundred setter calls without a turn of the event loop between them.
    for (int round = 0; round < 50; ++round) {
        const CSSFilePtr &file = round % 2 == 0 ? a : b;
        workspace->setSelectedFile(file);
        workspace->setSelectedRuleset(file->rulesets().first());
    }
    // The loop has not selected .b, so finding it on disk proves that the very last change was
    // written and not an earlier one.
    workspace->setSelectedRuleset(b->rulesets().at(1));
    QCOMPARE(workspace->selectedFile(), b);

    // Nothing is written while the changes come in.
    QCOMPARE(defaults.fileWriteCount(), writes);
    QCOMPARE(velorin::test::sessionWindowsOnDisk(m_dir->path()), before);
    // Then once, with the last selection.
    QTRY_COMPARE(defaults.fileWriteCount(), writes + 1);
    const std::optional<SessionList> last(
        SessionList{{m_root, path(QStringLiteral("sub/b.css")), QStringLiteral(".b")}});
    QCOMPARE(velorin::test::sessionWindowsOnDisk(m_dir->path()), last);
    // Asks a second UserDefaults instance, because the shared one shows new values before they
    // reach the file.
    const std::unique_ptr<UserDefaults> onDisk = velorin::test::settingsOnDisk(m_dir->path());
    QVERIFY(onDisk);
    QCOMPARE(onDisk->string(lastFolderPathKey), m_root);
    QCOMPARE(onDisk->string(lastSelectedFilePathKey), path(QStringLiteral("sub/b.css")));
    QCOMPARE(onDisk->string(lastSelectedRulesetSelectorKey), QStringLiteral(".b"));
    // One more turn gives a second write, queued behind the first, the chance to show up in the
    // count.
    QVERIFY(letOneTurnPass());
    QCOMPARE(defaults.fileWriteCount(), writes + 1);
}

void tst_Session::writeNowTakesTheWaitingWritesAlong()
{
    // What the application does at quit: the last selection reaches the disk
    // without waiting, in one rewrite with the list.
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr b = fileAt(*workspace, m_root, QStringLiteral("sub/b.css"));
    // Without this the writes left from opening would still be waiting, and the single rewrite
    // counted below could be theirs.
    Workspace::flushSession();
    const int writes = UserDefaults::standard().fileWriteCount();
    workspace->setSelectedFile(b);
    workspace->setSelectedRuleset(b->rulesets().at(1));

    Workspace::writeSessionWindowsListNow();

    QCOMPARE(UserDefaults::standard().fileWriteCount(), writes + 1);
    // Nothing may be left for a later turn, since at quit there might be none.
    QVERIFY(!UserDefaults::standard().hasWaitingWrites());
    const std::unique_ptr<UserDefaults> onDisk = velorin::test::settingsOnDisk(m_dir->path());
    QVERIFY(onDisk);
    QCOMPARE(onDisk->string(lastSelectedFilePathKey), path(QStringLiteral("sub/b.css")));
    QCOMPARE(onDisk->string(lastSelectedRulesetSelectorKey), QStringLiteral(".b"));
    QCOMPARE(
        velorin::test::sessionWindowsOnDisk(m_dir->path()),
        std::optional<SessionList>(SessionList{{m_root, path(QStringLiteral("sub/b.css")), QStringLiteral(".b")}}));
}

void tst_Session::closingEveryWindowLeavesAnEmptyList()
{
    const WorkspacePtr first = openRegistered(m_root);
    const WorkspacePtr second = openRegistered(m_dir->filePath(QStringLiteral("site2")));
    QCOMPARE(Workspace::readSessionWindowsList().size(), 2);

    // Unregistering rewrites the list by itself; no explicit write stands between here and the
    // next check. The local shared pointers keep both workspaces alive meanwhile.
    WorkspaceRegistry::shared().unregisterWorkspace(first.get());
    QCOMPARE(Workspace::readSessionWindowsList().size(), 1);
    WorkspaceRegistry::shared().unregisterWorkspace(second.get());

    // An empty list is an answer: the single-window keys are not consulted.
    QVERIFY(UserDefaults::standard().string(lastFolderPathKey));
    QCOMPARE(Workspace::readSessionWindowsList(), SessionList{});
}

void tst_Session::terminationFreezesTheList()
{
    const WorkspacePtr first = openRegistered(m_root);
    const WorkspacePtr second = openRegistered(m_dir->filePath(QStringLiteral("site2")));
    // The full list has to be stored before the flag goes up, because it is not updated
    // afterwards.
    Workspace::writeSessionWindowsListNow();
    Workspace::setTerminating(true);
    // bytes() returns an optional. It can be dereferenced because the list was written just above.
    const QByteArray frozen = *UserDefaults::standard().bytes(sessionWindowsKey);

    first->setSelectedFile(fileAt(*first, m_root, QStringLiteral("sub/b.css")));
    first->setSelectedRuleset(first->selectedFile()->rulesets().at(1));
    // At quit the windows go one after another. Without the freeze each would take its record
    // along and the list would end as [], as in the test above.
    WorkspaceRegistry::shared().unregisterWorkspace(first.get());
    WorkspaceRegistry::shared().unregisterWorkspace(second.get());

    QCOMPARE(UserDefaults::standard().bytes(sessionWindowsKey), frozen);
    QCOMPARE(Workspace::readSessionWindowsList().size(), 2);
    // The single-window keys still follow the selection.
    QCOMPARE(UserDefaults::standard().string(lastSelectedRulesetSelectorKey), QStringLiteral(".b"));
    QCOMPARE(UserDefaults::standard().string(lastSelectedFilePathKey), path(QStringLiteral("sub/b.css")));
}

// Restoring one record

void tst_Session::loadSessionEntryRestoresTheSelection()
{
    const auto workspace = std::make_shared<Workspace>();
    WorkspaceRegistry::shared().registerWorkspace(workspace);
    // Emptied so that the check below can tell whether restoring adds the folder.
    RecentFoldersStore::shared().clear();

    // The record names a file that is not loaded yet, so the selection can only take effect once
    // the scan has delivered the files.
    workspace->loadSessionEntry({m_root, path(QStringLiteral("sub/b.css")), QStringLiteral(".b")});
    QVERIFY(velorin::test::waitForScans(*workspace));

    QCOMPARE(workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QCOMPARE(workspace->files().size(), 2);
    QCOMPARE(selectedPath(*workspace, m_root), QStringLiteral("sub/b.css"));
    QCOMPARE(workspace->selectedRuleset()->selector(), QStringLiteral(".b"));
    // Restoring does not count as a visit: openFolder() puts its folder into this list, while
    // loadSessionEntry() leaves the list as it was.
    QVERIFY(RecentFoldersStore::shared().folders().isEmpty());
    QCOMPARE(Workspace::readSessionWindowsList(),
             (SessionList{{m_root, path(QStringLiteral("sub/b.css")), QStringLiteral(".b")}}));
    // The folder is watched.
    QVERIFY(writeFile(path(QStringLiteral("new.css")), "n{}"));
    QTRY_VERIFY(fileAt(*workspace, m_root, QStringLiteral("new.css")));
}

void tst_Session::loadSessionEntryFallsBackToTheFirstFile()
{
    // Not registered, since restoring a record does not depend on the registry.
    Workspace workspace;

    workspace.loadSessionEntry({m_root, path(QStringLiteral("gone.css")), QStringLiteral(".b")});
    QVERIFY(velorin::test::waitForScans(workspace));

    QCOMPARE(selectedPath(workspace, m_root), QStringLiteral("a.css"));
    // a.css holds only the ruleset a. A selector that is not found leaves the ruleset selection
    // empty instead of moving to another ruleset.
    QVERIFY(!workspace.selectedRuleset());
}

void tst_Session::loadSessionEntrySkips_data()
{
    QTest::addColumn<QString>("folder");        // relative to the test folder
    QTest::addColumn<QString>("openElsewhere"); // empty: none

    QTest::newRow("folder deleted") << "deleted"
                                    << "";
    QTest::newRow("no folder") << ""
                               << "";
    QTest::newRow("open in another window") << "site"
                                            << "site";
    // site2/../site leads to the same folder as site. The list writer compares folders as text,
    // but the test for a folder that is already open has to see through the spelling.
    QTest::newRow("open in another window, spelled otherwise") << "site"
                                                               << "site2/../site";
}

void tst_Session::loadSessionEntrySkips()
{
    QFETCH(QString, folder);
    QFETCH(QString, openElsewhere);
    if (!openElsewhere.isEmpty())
        openRegistered(m_dir->path() + u'/' + openElsewhere);
    const auto workspace = std::make_shared<Workspace>();
    WorkspaceRegistry::shared().registerWorkspace(workspace);
    // Created before the call so that even an announcement made during loadSessionEntry() is
    // counted.
    QSignalSpy changed(workspace.get(), &Workspace::changed);

    // An empty name must stay an empty folder. Joined to the temporary directory it would name
    // that directory, which exists and could be opened.
    workspace->loadSessionEntry({folder.isEmpty() ? QString() : m_dir->filePath(folder), {}, {}});
    QVERIFY(velorin::test::waitForScans(*workspace));

    QVERIFY(!workspace->folderUrl());
    QVERIFY(workspace->files().isEmpty());
    // A skipped record leaves no trace: no folder, no files and not even an announcement.
    QCOMPARE(changed.size(), 0);
}

// Selection handlers

void tst_Session::reassigningTheSelectedFile()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr a = workspace->selectedFile();
    // Fills the multi-selection so that its clearing can be seen below.
    workspace->setSelectedRulesetIds({a->rulesets().first()->id()});
    // With the key gone, only a fresh write can bring it back, which proves that assigning the
    // same file runs the handler in full.
    UserDefaults::standard().remove(lastSelectedFilePathKey);

    workspace->setSelectedFile(a);

    QCOMPARE(UserDefaults::standard().string(lastSelectedFilePathKey), path(QStringLiteral("a.css")));
    QVERIFY(workspace->selectedRulesetIds().isEmpty());
    QSignalSpy changed(workspace.get(), &Workspace::changed);
    // One announcement, not two: assigning the file again must not connect its change signal a
    // second time.
    a->setRulesets(a->rulesets());
    QCOMPARE(changed.size(), 1);
}

void tst_Session::relayFollowsTheSelectedFileOnly()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr a = fileAt(*workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*workspace, m_root, QStringLiteral("sub/b.css"));
    workspace->setSelectedFile(b);
    // Starts after the selection, whose own announcements would otherwise be counted.
    QSignalSpy changed(workspace.get(), &Workspace::changed);

    // Setting the list a file already has still makes it report a change, a simple way to trigger
    // the relay.
    a->setRulesets(a->rulesets());
    QCOMPARE(changed.size(), 0);
    b->setRulesets(b->rulesets());
    QCOMPARE(changed.size(), 1);
    // The dirty flag too, when an edit sets it.
    b->rulesets().first()->setSelector(QStringLiteral("q"));
    b->markChanged();
    // The flag follows markChanged() with a delay, so it is polled. The whole edit adds one
    // announcement to the one counted above.
    QTRY_VERIFY(b->hasUnsavedChanges());
    QCOMPARE(changed.size(), 2);

    workspace->setSelectedFile(nullptr);
    // Drops what clearing the selection announced; from here on neither file may reach the
    // workspace.
    changed.clear();
    b->setRulesets(b->rulesets());
    a->setRulesets(a->rulesets());
    QCOMPARE(changed.size(), 0);
}

void tst_Session::choosingAFileWritesTwice()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSFilePtr a = workspace->selectedFile();
    // Leaves the selector a in the session, to be seen again in the middle of the change below.
    workspace->setSelectedRuleset(a->rulesets().first());
    const CSSFilePtr b = fileAt(*workspace, m_root, QStringLiteral("sub/b.css"));
    // What the session holds at each announcement; the multi-selection is
    // emptied, and announced, after the file's session write.
    QList<SessionList> seen;
    // Reads the stored list inside each emission, which makes the states between the two setters
    // visible. Connected only now, so opening the folder is not recorded.
    connect(workspace.get(), &Workspace::changed, this, [&seen] { seen.append(Workspace::readSessionWindowsList()); });

    workspace->setSelectedFile(b);
    workspace->setSelectedRuleset(nullptr);

    // Two announcements come from setSelectedFile() and one from setSelectedRuleset().
    QCOMPARE(seen.size(), 3);
    // Choosing a file does not touch the chosen ruleset, so for a moment the session pairs
    // sub/b.css with the selector a of the old file. The caller's second setter puts that right.
    QCOMPARE(seen.at(1), (SessionList{{m_root, path(QStringLiteral("sub/b.css")), QStringLiteral("a")}}));
    QCOMPARE(Workspace::readSessionWindowsList(), (SessionList{{m_root, path(QStringLiteral("sub/b.css")), {}}}));
    QVERIFY(workspace->selectedRulesetIds().isEmpty());
}

void tst_Session::rulesetAssignmentKeepsTheMultiSelection()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    const CSSRulesetPtr ruleset = workspace->selectedFile()->rulesets().first();
    workspace->setSelectedRulesetIds({ruleset->id()});

    // Unlike setSelectedFile(), this setter leaves the multi-selection alone, even when the
    // ruleset is already part of it.
    workspace->setSelectedRuleset(ruleset);

    QCOMPARE(workspace->selectedRulesetIds(), QSet<ItemId>{ruleset->id()});
    QCOMPARE(UserDefaults::standard().string(lastSelectedRulesetSelectorKey), QStringLiteral("a"));
}

void tst_Session::variableSelectionSurvivesANewFile()
{
    const WorkspacePtr workspace = openRegistered(m_root);
    // Made-up ids are enough, because the workspace stores them without looking for a matching
    // variable.
    const ItemId property = ItemId::create();
    const ItemId ruleset = ItemId::create();
    workspace->setSelectedVariablePropertyId(property);
    workspace->setSelectedVariableRulesetId(ruleset);

    workspace->setSelectedFile(fileAt(*workspace, m_root, QStringLiteral("sub/b.css")));

    QCOMPARE(workspace->selectedVariablePropertyId(), property);
    QCOMPARE(workspace->selectedVariableRulesetId(), ruleset);
}

void tst_Session::releasedWorkspaceIsNotKeptAlive()
{
    // Left out of the registry on purpose, since a registered workspace would be kept alive by it.
    auto workspace = std::make_shared<Workspace>();
    workspace->openFolder(QUrl::fromLocalFile(m_root));
    QVERIFY(velorin::test::waitForScans(*workspace));
    const CSSFilePtr a = workspace->selectedFile();
    const std::weak_ptr<Workspace> weak = workspace;

    workspace.reset();

    // Fails if a connection, a watcher or a finished scan still holds a shared pointer to the
    // workspace.
    QVERIFY(weak.expired());
    a->setRulesets(a->rulesets()); // reaches no workspace
}

// The tests need an event loop but no windows, so a QCoreApplication is enough. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_Session)
#include "tst_session.moc"
