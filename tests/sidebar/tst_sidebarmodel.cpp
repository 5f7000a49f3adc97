/*
 * Drives the sidebar's tree model against real folders on disk: a test opens a folder with known
 * contents, puts a SidebarModel over its workspace, changes something and reads the rows back as
 * indented text lines. Changes come from three sides: calls on the workspace, edits to a loaded
 * CSS file, and files written or removed directly on disk. The workspace holds the state and the
 * model follows it, often on a later turn of the event loop, so the tests wait with the QTRY
 * macros, waitForScans or letOneTurnPass before they compare. Signal spies are attached after the
 * model is built and before the change, so they record only what the change causes.
 */
#include "ScanWaiting.h"
#include "SidebarFixture.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "model/CSSFile.h"
#include "sidebar/SidebarModel.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace velorin::sidebar;
using velorin::model::CSSFilePtr;
using velorin::model::CSSProperty;
using velorin::test::editFirstValue;
using velorin::test::letOneTurnPass;
using velorin::test::makeEntries;
using velorin::test::modelLines;
using velorin::test::OpenedFolder;
using velorin::test::rowAt;
using velorin::test::ScriptedAlerts;

namespace {

// Two rulesets, and two properties whose names start with "--". The plain color property must stay
// out of the variable count, so the row reads "2 rulesets · 2 vars".
const QByteArray twoVariables = ":root { --a: 1px; --b: 2px; } a { color: red; }";

// Counts the model's structural signals.
struct StructureSpy
{
    // The spies start counting here, so construct this after the model has been filled and just
    // before the action under test.
    explicit StructureSpy(QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , reset(model, &QAbstractItemModel::modelReset)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , layout(model, &QAbstractItemModel::layoutChanged)
    {
    }
    int structural() const
    {
        // One sum is enough because the caller expects zero: a single insert, removal, reset, move
        // or layout change makes the comparison fail. dataChanged is left out on purpose, since a
        // row may change its content without the tree changing shape.
        return int(inserted.size() + removed.size() + reset.size() + moved.size() + layout.size());
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
    QSignalSpy moved;
    QSignalSpy layout;
};

} // namespace

// QtTest runs each private slot as a test, in the order declared. A slot with the suffix _data
// supplies the table for the slot of the same name, which then runs once for each row of that
// table.
class tst_SidebarModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void showsTheWorkspaceTree();
    void typingUpdatesOneRowWithoutReadingTheDisk();
    void countsFollowRulesetChanges();
    void structuralChanges_data();
    void structuralChanges();
    void foldersFoundByReloadAppear();
    void newFolderResetsTheModel();
    void dropTargets();
    void dropAcceptsLocalFileUrlsOnly_data();
    void dropAcceptsLocalFileUrlsOnly();
    void dropMovesLater();
    void dropWithoutFolderIsRefused();
    void rowsDragAsFileUrls();
    void dragActions_data();
    void dragActions();
    void fileGoneFromDiskWithEditsShowsMarked();
    void openFolderGoneLeavesTheEditedFilesMarked();
    void fileRewrittenAsUnreadableTextShowsMarked();
    void unreadableRowsAreGreyedAndSayWhy();

private:
    // A member rather than a local, so that it exists before initTestCase runs and lasts until the
    // last test is done.
    velorin::test::TemporarySettings m_settings;
};

void tst_SidebarModel::initTestCase()
{
    // A failure in initTestCase keeps QtTest from running any of the test functions, so none of
    // them runs without valid settings.
    QVERIFY(m_settings.isValid());
}

void tst_SidebarModel::showsTheWorkspaceTree()
{
    OpenedFolder folder;
    // The entries are given out of order, and with a text file among them, to show that the model
    // sorts and filters for itself: folders come before files, and a/notes.txt gets no row.
    QVERIFY(folder.open({{QStringLiteral("b/"), {}},
                         {QStringLiteral("a/x.css"), twoVariables},
                         {QStringLiteral("top.css"), "a{}"},
                         {QStringLiteral("a/notes.txt"), "n"}}));
    // The model gets a plain pointer to a workspace that the fixture owns. Declaring the model
    // after the fixture means it is destroyed first and does not outlive the workspace; the other
    // tests keep the same order.
    SidebarModel model(folder.workspace.get());
    // The tester listens to the model's signals and checks rows, parents and indexes for
    // consistency as they change. In QtTest mode a broken rule is reported as a failure of the
    // running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(modelLines(model),
             (QStringList{QStringLiteral("a/"), QStringLiteral("  x.css"), QStringLiteral("b/"),
                          QStringLiteral("top.css")}));
    const QModelIndex file = rowAt(model, QStringLiteral("a/x.css"));
    QCOMPARE(model.file(file), folder.file(QStringLiteral("a/x.css")));
    QCOMPARE(file.data(SidebarModel::StatisticsRole).toString(), QStringLiteral("2 rulesets · 2 vars"));
    QCOMPARE(file.data(SidebarModel::UrlRole).toUrl(), folder.url(QStringLiteral("a/x.css")));
    // The lookups must agree in both directions: index to file, and from that file back to the
    // same index.
    QCOMPARE(model.indexOfFile(model.file(file).get()), file);
    QCOMPARE(model.indexOfFolder(folder.path(QStringLiteral("a"))), rowAt(model, QStringLiteral("a")));
    // Folder rows cannot be selected, file rows can.
    QVERIFY(!(model.flags(rowAt(model, QStringLiteral("a"))) & Qt::ItemIsSelectable));
    QVERIFY(model.flags(file) & Qt::ItemIsSelectable);
}

void tst_SidebarModel::typingUpdatesOneRowWithoutReadingTheDisk()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/x.css"), twoVariables}, {QStringLiteral("y.css"), "b{color:red}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CSSFilePtr file = folder.file(QStringLiteral("a/x.css"));
    folder.workspace->setSelectedFile(file);
    // Taken before the folder is moved away and compared after typing, so it stands for the tree
    // as the first listing gave it.
    const QStringList before = modelLines(model);

    // With the folder gone from its place, any new listing would empty the
    // tree: the rows staying show that typing read nothing.
    QVERIFY(QDir().rename(folder.root(), folder.root() + QStringLiteral("-away")));
    StructureSpy structure(&model);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    // Two edits in a row, so that the row checks below also cover repeated typing and not just the
    // first change to a file that was unmodified until then.
    editFirstValue(*file, QStringLiteral("3px"));
    editFirstValue(*file, QStringLiteral("4px"));
    // The unsaved flag may be set on a later turn of the event loop. The extra turn after it gives
    // a delayed listing the chance to run while the folder is still away, where it would show.
    QTRY_VERIFY(file->hasUnsavedChanges());
    QVERIFY(letOneTurnPass());
    // The folder goes back before the comparisons, because a failed comparison returns from the
    // test at once and would leave it under the other name.
    QVERIFY(QDir().rename(folder.root() + QStringLiteral("-away"), folder.root()));

    QCOMPARE(structure.structural(), 0);
    QCOMPARE(modelLines(model), before);
    QVERIFY(!dataChanged.isEmpty());
    const QModelIndex row = rowAt(model, QStringLiteral("a/x.css"));
    // Arguments 0 and 1 are the top left and bottom right of the changed range. Both must be the
    // edited file's row, so a signal that covers the whole tree or the parent folder fails. The
    // recorded indexes can still be compared because no structural signal was sent in between.
    for (const QList<QVariant> &arguments : std::as_const(dataChanged)) {
        QCOMPARE(arguments.at(0).toModelIndex(), row);
        QCOMPARE(arguments.at(1).toModelIndex(), row);
    }
    QVERIFY(row.data(SidebarModel::UnsavedRole).toBool());
}

void tst_SidebarModel::countsFollowRulesetChanges()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("x.css"), "a { color: red; }"}}));
    SidebarModel model(folder.workspace.get());
    const CSSFilePtr file = folder.file(QStringLiteral("x.css"));
    // This plain index is kept across all the edits below, which works only as long as the file's
    // row neither moves nor is rebuilt.
    const QModelIndex row = rowAt(model, QStringLiteral("x.css"));
    // With no variables the second part is left out entirely, and a count of one takes the
    // singular: "1 ruleset", later "1 ruleset · 1 var".
    QCOMPARE(row.data(SidebarModel::StatisticsRole).toString(), QStringLiteral("1 ruleset"));

    file->rulesets().first()->modifyProperties([](QList<CSSProperty> &properties) {
        properties.append(CSSProperty(QStringLiteral("--gap"), QStringLiteral("1px")));
    });
    // The properties were changed in place, so the file is told about it explicitly. The new count
    // may arrive later, hence the waiting comparison.
    file->markChanged();
    QTRY_COMPARE(row.data(SidebarModel::StatisticsRole).toString(), QStringLiteral("1 ruleset · 1 var"));

    // Replacing the rulesets is compared without waiting: the count must be right as soon as the
    // call returns. Zero takes the plural, and the variable that went with its ruleset is no
    // longer counted.
    file->setRulesets({});
    QCOMPARE(row.data(SidebarModel::StatisticsRole).toString(), QStringLiteral("0 rulesets"));
}

// One value for each workspace action under test. A new value needs both a row in the data table
// and a case in the switch, which has no default.
enum class Change { NewFile, NewFolder, RenameFile, RenameFolder, MoveFile, DeleteFile, DeleteFolder, Duplicate };

void tst_SidebarModel::structuralChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected");

    // Each row lists the whole tree expected after one action on a/in.css, an empty b/ and
    // top.css. For instance, "untitled folder/" comes after b/ but before top.css, since folders
    // come before files whatever their names.
    QTest::newRow("new file") << Change::NewFile
                              << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/"),
                                             QStringLiteral("top.css"), QStringLiteral("untitled.css")};
    QTest::newRow("new folder") << Change::NewFolder
                                << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/"),
                                               QStringLiteral("untitled folder/"), QStringLiteral("top.css")};
    // The test passes just "renamed", without an extension, so this row also checks that the file
    // keeps .css.
    QTest::newRow("rename file") << Change::RenameFile
                                 << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/"),
                                                QStringLiteral("renamed.css")};
    // Renaming a to c changes the sort order as well: c/ now follows b/ and brings in.css with it.
    QTest::newRow("rename folder") << Change::RenameFolder
                                   << QStringList{QStringLiteral("b/"), QStringLiteral("c/"),
                                                  QStringLiteral("  in.css"), QStringLiteral("top.css")};
    QTest::newRow("move file") << Change::MoveFile
                               << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/"),
                                              QStringLiteral("  top.css")};
    QTest::newRow("delete file") << Change::DeleteFile
                                 << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/")};
    QTest::newRow("delete folder") << Change::DeleteFolder
                                   << QStringList{QStringLiteral("b/"), QStringLiteral("top.css")};
    QTest::newRow("duplicate") << Change::Duplicate
                               << QStringList{QStringLiteral("a/"), QStringLiteral("  in.css"), QStringLiteral("b/"),
                                              QStringLiteral("top copy.css"), QStringLiteral("top.css")};
}

void tst_SidebarModel::structuralChanges()
{
    QFETCH(Change, change);
    QFETCH(QStringList, expected);
    OpenedFolder folder;
    QVERIFY(folder.open(
        {{QStringLiteral("a/in.css"), "a{}"}, {QStringLiteral("b/"), {}}, {QStringLiteral("top.css"), "b{}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Spies on resets and refreshes are kept apart: a refresh is what the test waits for, a reset
    // is what must not happen.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy refreshed(&model, &SidebarModel::refreshed);
    ScriptedAlerts alerts;
    // The answer is in place before the action starts, so a confirmation raised during a delete
    // finds it.
    alerts.alertAnswers = {QStringLiteral("Delete")};
    // A persistent index follows its row when others are inserted or removed around it. Folder b
    // starts as row 1 and becomes row 0 when a is deleted or renamed to c. Had the model reset, or
    // removed b and inserted it again, the index would turn invalid.
    const QPersistentModelIndex untouched = rowAt(model, QStringLiteral("b"));
    velorin::workspace::Workspace &workspace = *folder.workspace;
    // Fetched before the change, so the check at the end compares against the object that existed
    // under the old name and place.
    const CSSFilePtr top = folder.file(QStringLiteral("top.css"));

    switch (change) {
    case Change::NewFile:
        workspace.createNewFile(std::optional<QUrl>());
        break;
    case Change::NewFolder:
        workspace.createNewFolder();
        break;
    case Change::RenameFile:
        workspace.renameFile(top, QStringLiteral("renamed"));
        break;
    case Change::RenameFolder:
        workspace.renameFolder(folder.url(QStringLiteral("a")), QStringLiteral("c"));
        break;
    case Change::MoveFile:
        QVERIFY(workspace.moveItem(top->url(), folder.url(QStringLiteral("b"))));
        break;
    case Change::DeleteFile:
        workspace.deleteFile(top);
        break;
    case Change::DeleteFolder:
        workspace.deleteFolder(folder.url(QStringLiteral("a")));
        break;
    case Change::Duplicate:
        workspace.duplicateFile(top);
        break;
    }
    // A refresh marks the point where the model has caught up. One more turn then lets any late
    // signal arrive, so that an unwanted reset is still counted below.
    QTRY_VERIFY(!refreshed.isEmpty());
    QVERIFY(letOneTurnPass());

    QCOMPARE(modelLines(model), expected);
    QCOMPARE(reset.size(), 0);
    // Rows that stay keep their indexes.
    QVERIFY(untouched.isValid());
    QCOMPARE(untouched.data().toString(), QStringLiteral("b"));
    // A file keeps its object through renames and moves.
    if (change == Change::RenameFile || change == Change::MoveFile)
        QCOMPARE(model.file(model.indexOfFile(top.get())), top);
}

void tst_SidebarModel::foldersFoundByReloadAppear()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("top.css"), "b{}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Two nested folders are made behind the workspace's back, with no file in either. Both must
    // appear, which shows that empty folders get rows at every level.
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("made/elsewhere"))));
    folder.workspace->reloadFiles();
    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    // The end of the scan need not be the moment the model has its new rows, so the comparison
    // keeps trying.
    QTRY_COMPARE(modelLines(model),
                 (QStringList{QStringLiteral("made/"), QStringLiteral("  elsewhere/"), QStringLiteral("top.css")}));
}

void tst_SidebarModel::newFolderResetsTheModel()
{
    OpenedFolder first;
    QVERIFY(first.open({{QStringLiteral("one.css"), "a{}"}}));
    OpenedFolder second;
    // The second fixture only provides a directory with entries in it. It is the first fixture's
    // workspace that opens this directory below, while the model stays attached to that same
    // workspace.
    QVERIFY(makeEntries(second.root(), {QStringLiteral("two.css"), QStringLiteral("sub/")}));
    SidebarModel model(first.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    first.workspace->openFolder(QUrl::fromLocalFile(second.root()));
    QVERIFY(velorin::test::waitForScans(*first.workspace));
    QTRY_COMPARE(modelLines(model), (QStringList{QStringLiteral("sub/"), QStringLiteral("two.css")}));
    QVERIFY(reset.size() >= 1);

    first.workspace->closeProject();
    // Exactly two resets in total. As opening has already caused at least one, opening and closing
    // must cause one each; a second reset on opening would make this comparison fail.
    QTRY_COMPARE(reset.size(), 2);
    QCOMPARE(model.rowCount(), 0);
}

void tst_SidebarModel::dropTargets()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/b/x.css"), "a{}"}, {QStringLiteral("top.css"), "b{}"}}));
    SidebarModel model(folder.workspace.get());

    // An invalid index stands for the empty area of the view and targets the open folder itself. A
    // folder row targets that folder, and a file row targets the folder that holds it, so a/b and
    // a/b/x.css give the same answer.
    QCOMPARE(model.dropTarget({}), std::optional<QUrl>(QUrl::fromLocalFile(folder.root())));
    QCOMPARE(model.dropTarget(rowAt(model, QStringLiteral("top.css"))),
             std::optional<QUrl>(QUrl::fromLocalFile(folder.root())));
    QCOMPARE(model.dropTarget(rowAt(model, QStringLiteral("a/b"))),
             std::optional<QUrl>(folder.url(QStringLiteral("a/b"))));
    QCOMPARE(model.dropTarget(rowAt(model, QStringLiteral("a/b/x.css"))),
             std::optional<QUrl>(folder.url(QStringLiteral("a/b"))));
}

void tst_SidebarModel::dropAcceptsLocalFileUrlsOnly_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("file url") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/x.css"))} << QString() << true;
    // A single local file is enough for the whole drop to be accepted, even with web addresses
    // beside it.
    QTest::newRow("file url among web urls") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.css")),
                                                            QUrl::fromLocalFile(QStringLiteral("/tmp/x.css"))}
                                             << QString() << true;
    QTest::newRow("web url only") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.css"))} << QString()
                                  << false;
    // A path that arrives as text is refused, although the same path is accepted when it comes as
    // a file URL.
    QTest::newRow("plain text") << QList<QUrl>{} << QStringLiteral("/tmp/x.css") << false;
    QTest::newRow("nothing") << QList<QUrl>{} << QString() << false;
}

void tst_SidebarModel::dropAcceptsLocalFileUrlsOnly()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("top.css"), "b{}"}}));
    SidebarModel model(folder.workspace.get());
    QMimeData data;
    // Empty columns are not set at all, so the "nothing" row really offers data with no formats
    // instead of an empty list or an empty text.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);

    // Row and column -1 with an invalid parent is how Qt reports a drop on the empty area. The
    // question asked while hovering and the drop itself must give the same answer, or the view
    // would show a wrong cursor.
    QCOMPARE(model.canDropMimeData(&data, Qt::MoveAction, -1, -1, {}), accepted);
    QCOMPARE(model.dropMimeData(&data, Qt::MoveAction, -1, -1, {}), accepted);
    // An accepted drop does its work after returning. The turn is spent here so that the work runs
    // while the model and workspace still exist.
    QVERIFY(letOneTurnPass());
}

void tst_SidebarModel::dropMovesLater()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/"), {}},
                         {QStringLiteral("one.css"), "a{}"},
                         {QStringLiteral("two.css"), "b{}"},
                         {QStringLiteral("a/three.css"), "c{}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QMimeData data;
    // The second is already in the target folder: refused on its own.
    data.setUrls({folder.url(QStringLiteral("one.css")), folder.url(QStringLiteral("a/three.css")),
                  folder.url(QStringLiteral("two.css"))});

    // The drop reports success although one of its three files is refused: a/three.css already
    // lies in a, and that must not stop one.css before it or two.css after it.
    QVERIFY(model.dropMimeData(&data, Qt::MoveAction, -1, -1, rowAt(model, QStringLiteral("a"))));
    // Nothing moved yet: the drop returns first.
    QVERIFY(QFile::exists(folder.path(QStringLiteral("one.css"))));
    QTRY_COMPARE(modelLines(model),
                 (QStringList{QStringLiteral("a/"), QStringLiteral("  one.css"), QStringLiteral("  three.css"),
                              QStringLiteral("  two.css")}));
    // The rows alone would not prove that the file was moved, so the disk is checked too.
    QVERIFY(QFile::exists(folder.path(QStringLiteral("a/one.css"))));
}

void tst_SidebarModel::dropWithoutFolderIsRefused()
{
    // A workspace in which no folder was opened has no root to fall back on, so even a local file
    // URL has no target and is refused.
    velorin::workspace::Workspace workspace;
    SidebarModel model(&workspace);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.css"))});

    QVERIFY(!model.canDropMimeData(&data, Qt::MoveAction, -1, -1, {}));
    QVERIFY(!model.dropMimeData(&data, Qt::MoveAction, -1, -1, {}));
}

void tst_SidebarModel::rowsDragAsFileUrls()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/x.css"), "a{}"}}));
    SidebarModel model(folder.workspace.get());

    // mimeData returns a new object that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(
        model.mimeData({rowAt(model, QStringLiteral("a")), rowAt(model, QStringLiteral("a/x.css"))}));
    QVERIFY(data);
    // The URLs come in the order of the indexes, and a file is listed even when the folder around
    // it is dragged along.
    QCOMPARE(data->urls(), (QList<QUrl>{folder.url(QStringLiteral("a")), folder.url(QStringLiteral("a/x.css"))}));
    QVERIFY(model.mimeTypes().contains(QStringLiteral("text/uri-list")));
}

void tst_SidebarModel::dragActions_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("edited"); // empty: none
    QTest::addColumn<bool>("movable");

    // Columns: the row dragged, the file edited beforehand, and whether a move may be offered.
    // Unsaved work blocks its own file and the folders above it at any depth, so editing a/b/y.css
    // blocks a but not its neighbour a/x.css.
    QTest::newRow("file") << "a/x.css"
                          << "" << true;
    QTest::newRow("file with unsaved edits") << "a/x.css"
                                             << "a/x.css" << false;
    QTest::newRow("folder") << "a"
                            << "" << true;
    QTest::newRow("folder holding a file with unsaved edits, deep") << "a"
                                                                    << "a/b/y.css" << false;
    QTest::newRow("file beside one with unsaved edits") << "a/x.css"
                                                        << "a/b/y.css" << true;
}

void tst_SidebarModel::dragActions()
{
    QFETCH(QString, row);
    QFETCH(QString, edited);
    QFETCH(bool, movable);
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/x.css"), "a{color:red}"}, {QStringLiteral("a/b/y.css"), "a{color:red}"}}));
    SidebarModel model(folder.workspace.get());
    if (!edited.isEmpty()) {
        const CSSFilePtr file = folder.file(edited);
        editFirstValue(*file, QStringLiteral("blue"));
        // The actions depend on the unsaved flag, which may be set later, so wait for it before
        // asking.
        QTRY_VERIFY(file->hasUnsavedChanges());
    }

    // Copy always; a move (by a file manager, say) only of what holds no
    // unsaved work.
    QCOMPARE(model.dragActions(rowAt(model, row)),
             movable ? Qt::DropActions(Qt::CopyAction | Qt::MoveAction) : Qt::DropActions(Qt::CopyAction));
}

void tst_SidebarModel::fileGoneFromDiskWithEditsShowsMarked()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/x.css"), "a{color:red}"}, {QStringLiteral("top.css"), "a{}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CSSFilePtr x = folder.file(QStringLiteral("a/x.css"));
    // saveCurrentFile takes no file, so the one to be saved at the end is selected here.
    folder.workspace->setSelectedFile(x);
    editFirstValue(*x, QStringLiteral("blue"));
    QTRY_VERIFY(x->hasUnsavedChanges());
    // The starting state: unsaved edits alone do not mark a file as missing.
    QVERIFY(!rowAt(model, QStringLiteral("a/x.css")).data(SidebarModel::MissingRole).toBool());

    // A branch switch takes the folder away.
    QVERIFY(QDir(folder.path(QStringLiteral("a"))).removeRecursively());

    // The removal happens outside the workspace and is noticed some time later. The row is looked
    // up afresh on each try, as an index taken earlier may not outlast the update.
    QTRY_VERIFY(rowAt(model, QStringLiteral("a/x.css")).data(SidebarModel::MissingRole).toBool());
    const QModelIndex row = rowAt(model, QStringLiteral("a/x.css"));
    // The folder row a/ stays too, although it is gone from disk, because the kept file needs its
    // parent in the tree.
    QCOMPARE(modelLines(model),
             (QStringList{QStringLiteral("a/"), QStringLiteral("  x.css"), QStringLiteral("top.css")}));
    QVERIFY(row.data(SidebarModel::UnsavedRole).toBool());
    QVERIFY(!row.data(Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(model.file(row), x);

    // Saving writes it again, and the mark goes.
    ScriptedAlerts alerts;
    // An empty result means the save reported no error, even though the folder had been removed
    // along with the file.
    QCOMPARE(folder.workspace->saveCurrentFile(), std::nullopt);
    QVERIFY(!rowAt(model, QStringLiteral("a/x.css")).data(SidebarModel::MissingRole).toBool());
    // The tooltip must be a null value again, not just an empty string.
    QVERIFY(rowAt(model, QStringLiteral("a/x.css")).data(Qt::ToolTipRole).isNull());
}

// Another program rewrote the file in another encoding: the row says the
// disk holds something else than what is shown, until it is saved.
void tst_SidebarModel::fileRewrittenAsUnreadableTextShowsMarked()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("x.css"), "a{color:red}"}, {QStringLiteral("y.css"), "a{}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CSSFilePtr x = folder.file(QStringLiteral("x.css"));
    QCOMPARE(rowAt(model, QStringLiteral("x.css")).data(SidebarModel::ChangedOnDiskRole).toString(), QString());
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);

    // In UTF-8 the byte e9 opens a three-byte sequence, but a plain quote follows it, so the text
    // cannot be decoded. Unlike the tests with edits, the loaded file has no unsaved changes here.
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("x.css")), "a{content:\"caf\xe9\"}"));

    QTRY_COMPARE(rowAt(model, QStringLiteral("x.css")).data(SidebarModel::ChangedOnDiskRole).toString(),
                 QStringLiteral("Changed on disk"));
    QVERIFY(!dataChanged.isEmpty());
    const QModelIndex row = rowAt(model, QStringLiteral("x.css"));
    QVERIFY(row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Not UTF-8 text")));
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole), row.data(Qt::ToolTipRole));
    // The three marks are independent: a file changed on disk is neither unsaved nor missing, and
    // its row keeps the object that was loaded before.
    QVERIFY(!row.data(SidebarModel::UnsavedRole).toBool());
    QVERIFY(!row.data(SidebarModel::MissingRole).toBool());
    QCOMPARE(model.file(row), x);
    QCOMPARE(rowAt(model, QStringLiteral("y.css")).data(SidebarModel::ChangedOnDiskRole).toString(), QString());

    // Overwritten on request, the mark goes.
    ScriptedAlerts alerts;
    // Saving over a file that changed on disk raises an alert, and this answer lets the save go
    // ahead.
    alerts.alertAnswers = {QStringLiteral("Overwrite")};
    folder.workspace->setSelectedFile(x);
    QCOMPARE(folder.workspace->saveCurrentFile(), std::nullopt);
    QCOMPARE(rowAt(model, QStringLiteral("x.css")).data(SidebarModel::ChangedOnDiskRole).toString(), QString());
    QVERIFY(rowAt(model, QStringLiteral("x.css")).data(Qt::ToolTipRole).isNull());
}

void tst_SidebarModel::openFolderGoneLeavesTheEditedFilesMarked()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a/x.css"), "a{color:red}"},
                         {QStringLiteral("a/y.css"), "a{}"},
                         {QStringLiteral("top.css"), "a{}"},
                         {QStringLiteral("latin.css"), "a{content:\"\xe9\"}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const CSSFilePtr x = folder.file(QStringLiteral("a/x.css"));
    editFirstValue(*x, QStringLiteral("blue"));
    QTRY_VERIFY(x->hasUnsavedChanges());

    QVERIFY(QDir(folder.root()).removeRecursively());

    // Only the edited file and its parent folder remain. The unedited a/y.css and top.css and the
    // unreadable latin.css hold no work that could be lost, so their rows go.
    QTRY_COMPARE(modelLines(model), (QStringList{QStringLiteral("a/"), QStringLiteral("  x.css")}));
    const QModelIndex row = rowAt(model, QStringLiteral("a/x.css"));
    QVERIFY(row.data(SidebarModel::MissingRole).toBool());
    QVERIFY(row.data(SidebarModel::UnsavedRole).toBool());
    QVERIFY(!row.data(Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(model.file(row), x);
}

void tst_SidebarModel::unreadableRowsAreGreyedAndSayWhy()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a.css"), "a{}"}, {QStringLiteral("sub/latin.css"), "a{content:\"\xe9\"}"}}));
    SidebarModel model(folder.workspace.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The unreadable file keeps its sorted place in its folder instead of being left out like
    // files of other types.
    QCOMPARE(
        modelLines(model),
        (QStringList{QStringLiteral("sub/"), QStringLiteral("  latin.css (unreadable)"), QStringLiteral("a.css")}));

    const QModelIndex latin = rowAt(model, QStringLiteral("sub/latin.css"));
    QCOMPARE(latin.data(SidebarModel::KindRole).toInt(), int(SidebarNode::Kind::Unreadable));
    QCOMPARE(latin.data(SidebarModel::UnreadableReasonRole).toString(), QStringLiteral("Not UTF-8 text"));
    QCOMPARE(latin.data(Qt::ToolTipRole).toString(), QStringLiteral("Not UTF-8 text"));
    QCOMPARE(latin.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Not UTF-8 text"));
    QCOMPARE(latin.data(SidebarModel::UrlRole).toUrl(), folder.url(QStringLiteral("sub/latin.css")));
    // Greyed: neither enabled nor selectable nor draggable; nothing to open.
    QCOMPARE(latin.flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled), Qt::NoItemFlags);
    QVERIFY(!model.file(latin));
    QVERIFY(!latin.data(SidebarModel::UnsavedRole).toBool());
    QVERIFY(latin.data(SidebarModel::StatisticsRole).isNull());
    // Although the row is disabled, it still resolves to its containing folder as any file row
    // does.
    QCOMPARE(model.dropTarget(latin), std::optional<QUrl>(folder.url(QStringLiteral("sub"))));
    // The loaded file's row says nothing of the kind.
    const QModelIndex a = rowAt(model, QStringLiteral("a.css"));
    QVERIFY(a.data(SidebarModel::UnreadableReasonRole).toString().isEmpty());
    QVERIFY(a.data(Qt::AccessibleDescriptionRole).isNull());
    QVERIFY(a.flags().testFlag(Qt::ItemIsEnabled));

    // Once it is UTF-8 on disk, the next rescan lists it as any file.
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("sub/latin.css")), "a{content:\"\xc3\xa9\"}"));
    folder.workspace->reloadFiles();
    QTRY_COMPARE(modelLines(model),
                 (QStringList{QStringLiteral("sub/"), QStringLiteral("  latin.css"), QStringLiteral("a.css")}));
    const QModelIndex loaded = rowAt(model, QStringLiteral("sub/latin.css"));
    // The row now leads to a loaded file and has the flags and counts of an ordinary one; nothing
    // of the unreadable state may linger.
    QCOMPARE(model.file(loaded), folder.file(QStringLiteral("sub/latin.css")));
    QVERIFY(loaded.flags().testFlag(Qt::ItemIsSelectable));
    QVERIFY(loaded.data(Qt::ToolTipRole).isNull());
    QCOMPARE(loaded.data(SidebarModel::StatisticsRole).toString(), QStringLiteral("1 ruleset"));
}

// Runs with a QCoreApplication and no GUI, which still provides the event loop that the waits
// depend on. The moc file is included after it because the Q_OBJECT class is defined in this
// source file rather than in a header.
QTEST_GUILESS_MAIN(tst_SidebarModel)
#include "tst_sidebarmodel.moc"
