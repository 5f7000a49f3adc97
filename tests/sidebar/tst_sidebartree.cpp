/*
 * Checks the rows that buildSidebarTree() makes from two sources: the folders and files found on
 * disk, and the list of loaded CSSFile objects handed to it. The usual path is to create entries
 * under an OpenedFolder, open that folder in the workspace, wait for the scans, then build the
 * tree and compare it as text. In that text a folder ends in a slash, each level of nesting adds
 * two spaces, and a file that could not be read carries "(unreadable)". No widget takes part, so
 * order, nesting and node ids are checked on plain data.
 */
#include "ScanWaiting.h"
#include "SidebarFixture.h"
#include "TemporarySettings.h"

#include "model/CSSFile.h"
#include "sidebar/SidebarNode.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using namespace velorin::sidebar;
using velorin::model::CSSFile;
using velorin::model::CSSFilePtr;
using velorin::test::makeEntries;
using velorin::test::OpenedFolder;
using velorin::test::treeLines;

// Each test makes its own OpenedFolder, so entries, links and permissions changed by one cannot
// reach the next. Qt Test pairs a slot with the slot of the same name ending in _data and runs it
// once per row.
class tst_SidebarTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void tree_data();
    void tree();

    void unloadedStylesheetIsNotShown();
    void unreadableStylesheetsShowAmongTheFiles();
    void withoutFilesOnlyFoldersShow();
    void idsNameKindAndPath();
    void symbolicLinksAreNotFollowed();
    void unreadableFolderIsEmpty();
    void unreadableRootGivesNoTree();
    void twoFilesWithOnePathStillGiveATree();
    void filesGoneFromDiskStayWhereTheyWere_data();
    void filesGoneFromDiskStayWhereTheyWere();

private:
    // One object for the whole class: it exists before the first test starts and goes away after
    // the last one.
    velorin::test::TemporarySettings m_settings;
};

void tst_SidebarTree::initTestCase()
{
    // A failure in initTestCase() makes Qt Test leave out all the tests of the class, so none runs
    // without valid settings.
    QVERIFY(m_settings.isValid());
}

// The entries are listed out of display order where a row is about sorting, so the order they were
// created in cannot pass for a sorted one.
void tst_SidebarTree::tree_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");

    // The text file itself has no row, yet the folder holding it does: folders come from the disk,
    // whether or not a stylesheet is inside.
    QTest::newRow("folder with only a text file is an empty folder")
        << QStringList{QStringLiteral("notes/notes.txt"), QStringLiteral("a.css")}
        << QStringList{QStringLiteral("notes/"), QStringLiteral("a.css")};
    QTest::newRow("empty folder") << QStringList{QStringLiteral("empty/"), QStringLiteral("a.css")}
                                  << QStringList{QStringLiteral("empty/"), QStringLiteral("a.css")};
    // A leading dot hides a file and a folder alike, and a hidden folder takes everything below it
    // along: neither x.css nor sub/ shows.
    QTest::newRow("hidden entries absent") << QStringList{QStringLiteral(".hidden.css"), QStringLiteral(".git/x.css"),
                                                          QStringLiteral(".git/sub/"), QStringLiteral("a.css")}
                                           << QStringList{QStringLiteral("a.css")};
    // Folders are sorted apart from files: zeta/ stands above Alpha.css although z comes after A.
    QTest::newRow("folders first, then files, case-blind")
        << QStringList{QStringLiteral("zeta/"), QStringLiteral("Alpha.css"), QStringLiteral("beta.css"),
                       QStringLiteral("alpha/")}
        << QStringList{QStringLiteral("alpha/"), QStringLiteral("zeta/"), QStringLiteral("Alpha.css"),
                       QStringLiteral("beta.css")};
    // Comparing plain character codes would fail twice here: B (0x42) would come before a (0x61),
    // and file10 before file2 because 1 is less than 2.
    QTest::newRow("digits by value, case ignored")
        << QStringList{QStringLiteral("file10.css"), QStringLiteral("file2.css"), QStringLiteral("Beta.css"),
                       QStringLiteral("alpha.css")}
        << QStringList{QStringLiteral("alpha.css"), QStringLiteral("Beta.css"), QStringLiteral("file2.css"),
                       QStringLiteral("file10.css")};
    // The accented e sorts as e, so eclair comes before Ezra because c is less than z. The
    // full-width f sorts as f and so comes last. By character code Ezra would lead the list.
    QTest::newRow("accents and width ignored")
        << QStringList{QStringLiteral("\u00E9clair.css"), QStringLiteral("Ezra.css"), QStringLiteral("dart.css"),
                       QStringLiteral("\uFF46ull.css")}
        << QStringList{QStringLiteral("dart.css"), QStringLiteral("\u00E9clair.css"), QStringLiteral("Ezra.css"),
                       QStringLiteral("\uFF46ull.css")};
    // Names that tie when case is ignored need a second comparison, or their order could change
    // from one build to the next. The capital goes first. The row needs a file system that tells
    // a.css from A.css.
    QTest::newRow("names equal but for case in a fixed order")
        << QStringList{QStringLiteral("a.css"), QStringLiteral("A.css"), QStringLiteral("b/"), QStringLiteral("B/")}
        << QStringList{QStringLiteral("B/"), QStringLiteral("b/"), QStringLiteral("A.css"), QStringLiteral("a.css")};
    // Digits are read as numbers, so v009 counts as 9 and falls between 1 and 10. Character by
    // character it would come first, since 0 is less than 1.
    QTest::newRow("leading zeros") << QStringList{QStringLiteral("v10.css"), QStringLiteral("v009.css"),
                                                  QStringLiteral("v1.css")}
                                   << QStringList{QStringLiteral("v1.css"), QStringLiteral("v009.css"),
                                                  QStringLiteral("v10.css")};
    // What the entry is on disk decides its kind, not a name that ends like a stylesheet's.
    QTest::newRow("folder named x.css is a folder")
        << QStringList{QStringLiteral("x.css/inner.css")}
        << QStringList{QStringLiteral("x.css/"), QStringLiteral("  inner.css")};
    QTest::newRow("upper-case extension") << QStringList{QStringLiteral("A.CSS"), QStringLiteral("b.Css")}
                                          << QStringList{QStringLiteral("A.CSS"), QStringLiteral("b.Css")};
    QTest::newRow("other files skipped") << QStringList{QStringLiteral("readme.md"), QStringLiteral("style.css"),
                                                        QStringLiteral("style.scss")}
                                         << QStringList{QStringLiteral("style.css")};
    // The rule holds anew in each folder: in a/ the folder b/ precedes z.css, and in a/b/ the
    // folder c/ precedes top.css. The file deep.css lies three levels down and so gets six spaces.
    QTest::newRow("nested to any depth, folders first in each")
        << QStringList{QStringLiteral("a/z.css"), QStringLiteral("a/b/c/deep.css"), QStringLiteral("a/b/top.css"),
                       QStringLiteral("root.css")}
        << QStringList{QStringLiteral("a/"),          QStringLiteral("  b/"),
                       QStringLiteral("    c/"),      QStringLiteral("      deep.css"),
                       QStringLiteral("    top.css"), QStringLiteral("  z.css"),
                       QStringLiteral("root.css")};
}

void tst_SidebarTree::tree()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), entries));
    // openFolder() returns before the files are loaded. Without the wait, files() could still be
    // empty and the stylesheets would be missing from the tree.
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), folder.workspace->files())), expected);
}

void tst_SidebarTree::unloadedStylesheetIsNotShown()
{
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("a.css"), QStringLiteral("sub/b.css")}));
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    QList<CSSFilePtr> files = folder.workspace->files();
    // Only this copy of the list loses b.css; the workspace still holds the file and the disk
    // still has it. The tree must follow the list it is given for files, and the disk for folders,
    // so sub/ stays as an empty folder.
    files.removeIf([](const CSSFilePtr &file) { return file->name() == QStringLiteral("b.css"); });

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), files)),
             (QStringList{QStringLiteral("sub/"), QStringLiteral("a.css")}));
}

void tst_SidebarTree::unreadableStylesheetsShowAmongTheFiles()
{
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("a.css"), QStringLiteral("c.css"), QStringLiteral("sub/")}));
    // The byte 0xE9 followed by a quote is not valid UTF-8, so this file cannot be read as text.
    // The quote also ends the hex escape in the literal.
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("b-latin.css")), "a{content:\"\xe9\"}"));
    // The length is given because the data begins with a zero byte; measured as a C string it
    // would be empty.
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("sub/binary.css")), QByteArray("\0\x01", 2)));
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    // A copy of its own, so that the two made-up entries below go to buildSidebarTree() without
    // touching the workspace.
    QHash<QString, velorin::platform::TextFile::ReadFailure> unreadable = folder.workspace->unreadableFiles();
    QCOMPARE(unreadable.size(), 2);
    // Listed only where the disk has it; a loaded file at the path wins.
    unreadable.insert(folder.path(QStringLiteral("gone.css")), velorin::platform::TextFile::ReadFailure::NotText);
    unreadable.insert(folder.path(QStringLiteral("c.css")), velorin::platform::TextFile::ReadFailure::NotText);

    const std::vector<SidebarNode> tree =
        buildSidebarTree(QUrl::fromLocalFile(folder.root()), folder.workspace->files(), unreadable);

    // Unreadable files are sorted by name among the loaded ones, so b-latin.css stands between
    // a.css and c.css and not in a group of its own.
    QCOMPARE(treeLines(tree),
             (QStringList{QStringLiteral("sub/"), QStringLiteral("  binary.css (unreadable)"), QStringLiteral("a.css"),
                          QStringLiteral("b-latin.css (unreadable)"), QStringLiteral("c.css")}));
    // The third node at the top level, after sub/ and a.css: binary.css is a child of sub/ and
    // does not count. The comparison above returns on failure, so the index exists here.
    const SidebarNode &latin = tree[2];
    QCOMPARE(latin.kind(), SidebarNode::Kind::Unreadable);
    QCOMPARE(latin.failure(), velorin::platform::TextFile::ReadFailure::NotText);
    QCOMPARE(latin.url(), folder.url(QStringLiteral("b-latin.css")));
    QVERIFY(!latin.cssFile());
    // The prefix tells this kind of node from the F: of folders and the C: of loaded files.
    QVERIFY(latin.id().startsWith(QStringLiteral("U:")));
}

// No folder is opened in the workspace and the file list is empty, so both stylesheets on disk
// stay out and only the folders remain, nested as on disk.
void tst_SidebarTree::withoutFilesOnlyFoldersShow()
{
    OpenedFolder folder;
    QVERIFY(
        makeEntries(folder.root(), {QStringLiteral("a.css"), QStringLiteral("sub/b.css"), QStringLiteral("sub/c/")}));

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), {})),
             (QStringList{QStringLiteral("sub/"), QStringLiteral("  c/")}));
}

// An id is a kind prefix followed by the full path. The folder is named x.css on purpose: its F:
// shows that the prefix follows the kind of the node and not the extension.
void tst_SidebarTree::idsNameKindAndPath()
{
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("x.css/a.css")}));
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));

    const std::vector<SidebarNode> tree =
        buildSidebarTree(QUrl::fromLocalFile(folder.root()), folder.workspace->files());
    // Must come before the first tree[0]: a failed comparison leaves the test, so the elements
    // below are only reached when they exist.
    QCOMPARE(tree.size(), size_t(1));
    QVERIFY(tree[0].isFolder());
    QCOMPARE(tree[0].id(), QStringLiteral("F:") + folder.path(QStringLiteral("x.css")));
    QCOMPARE(tree[0].children().size(), size_t(1));
    const SidebarNode &file = tree[0].children()[0];
    QCOMPARE(file.kind(), SidebarNode::Kind::File);
    QCOMPARE(file.id(), QStringLiteral("C:") + folder.path(QStringLiteral("x.css/a.css")));
    // The very object the workspace holds.
    QCOMPARE(file.cssFile(), folder.file(QStringLiteral("x.css/a.css")));
}

// A walk that followed a/loop would enter the root again from inside itself. Neither link may have
// a row at all, not even as an empty folder.
void tst_SidebarTree::symbolicLinksAreNotFollowed()
{
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("a/x.css"), QStringLiteral("elsewhere/")}));
    // A link back to the root (a loop) and a link to a sibling folder.
    QVERIFY(QFile::link(folder.root(), folder.path(QStringLiteral("a/loop"))));
    // The first argument is the target, the second the name of the new link.
    QVERIFY(QFile::link(folder.path(QStringLiteral("elsewhere")), folder.path(QStringLiteral("linked"))));
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), folder.workspace->files())),
             (QStringList{QStringLiteral("a/"), QStringLiteral("  x.css"), QStringLiteral("elsewhere/")}));
}

void tst_SidebarTree::unreadableFolderIsEmpty()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not keep the superuser from reading a folder");
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(),
                        {QStringLiteral("locked/inner/"), QStringLiteral("locked/x.css"), QStringLiteral("a.css")}));
    // Opened while the folder can still be read, so x.css is loaded and in the file list. It must
    // still have no row once the folder is locked, unlike the files in
    // filesGoneFromDiskStayWhereTheyWere().
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    QFile locked(folder.path(QStringLiteral("locked")));
    const QFile::Permissions permissions = locked.permissions();
    QVERIFY(locked.setPermissions({}));
    const QStringList lines =
        treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), folder.workspace->files()));
    // Restored before the comparison, because a failed QCOMPARE returns at once and would leave a
    // folder on disk that cannot be listed or emptied.
    locked.setPermissions(permissions);

    QCOMPARE(lines, (QStringList{QStringLiteral("locked/"), QStringLiteral("a.css")}));
}

// Two roots that cannot be listed, a path that does not exist and a path to a file, both give an
// empty tree and no error.
void tst_SidebarTree::unreadableRootGivesNoTree()
{
    OpenedFolder folder;
    QVERIFY(buildSidebarTree(QUrl::fromLocalFile(folder.path(QStringLiteral("missing"))), {}).empty());
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("file.css")}));
    QVERIFY(buildSidebarTree(QUrl::fromLocalFile(folder.path(QStringLiteral("file.css"))), {}).empty());
}

void tst_SidebarTree::twoFilesWithOnePathStillGiveATree()
{
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), {QStringLiteral("a.css")}));
    const QUrl url = folder.url(QStringLiteral("a.css"));
    // Two separate objects with the same URL, built by hand without opening the folder. They share
    // one place in the tree, so one row is expected and not two.
    const QList<CSSFilePtr> files{std::make_shared<CSSFile>(url, velorin::model::CSSRulesetList(), QString()),
                                  std::make_shared<CSSFile>(url, velorin::model::CSSRulesetList(), QString())};

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), files)),
             QStringList{QStringLiteral("a.css")});
}

void tst_SidebarTree::filesGoneFromDiskStayWhereTheyWere_data()
{
    QTest::addColumn<QStringList>("entries");
    // A path below the root, naming either a file or a whole folder.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("file deleted, in its name order")
        << QStringList{"a.css", "b.css", "c.css"} << "b.css" << QStringList{"a.css", "b.css", "c.css"};
    QTest::newRow("file deleted from a folder that stays")
        << QStringList{"sub/b.css", "sub/d.css", "a.css"} << "sub/b.css"
        << QStringList{"sub/", "  b.css", "  d.css", "a.css"};
    // With sub/ gone from disk, its row can only come from the path of the loaded b.css. It takes
    // its sorted place before z/, which is still on disk.
    QTest::newRow("folder deleted with it: the folder shows")
        << QStringList{"sub/b.css", "a.css", "z/"} << "sub" << QStringList{"sub/", "  b.css", "z/", "a.css"};
    // Two levels are missing, x/ and x/y/, and both are rebuilt from the path of the one loaded
    // file.
    QTest::newRow("nested folders deleted")
        << QStringList{"x/y/z.css", "top.css"} << "x" << QStringList{"x/", "  y/", "    z.css", "top.css"};
}

void tst_SidebarTree::filesGoneFromDiskStayWhereTheyWere()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, removed);
    QFETCH(QStringList, expected);
    OpenedFolder folder;
    QVERIFY(makeEntries(folder.root(), entries));
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    // Still loaded: the workspace keeps files with unsaved edits.
    const QList<CSSFilePtr> files = folder.workspace->files();
    const QString target = folder.path(removed);
    // The kind of the target decides the call, since QFile::remove() does not delete folders. The
    // file list was taken before this, so it still names what is deleted here.
    QVERIFY(QFileInfo(target).isDir() ? QDir(target).removeRecursively() : QFile::remove(target));

    QCOMPARE(treeLines(buildSidebarTree(QUrl::fromLocalFile(folder.root()), files)), expected);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_SidebarTree)
#include "tst_sidebartree.moc"
