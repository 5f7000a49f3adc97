/*
 * Drives a SidebarView with mouse and key events and checks that the rows, the selection, the
 * workspace and the files on disk agree afterwards. ShownSidebar opens a folder, shows the view on
 * it and finds rows by path; the tests then click, type or trigger menu items through it. Some
 * results arrive only after the event loop has turned, so the checks wait with QTRY macros or
 * letOneTurnPass(). ScriptedAlerts supplies the answers to questions and folder choosers and
 * records what was asked. The last tests read the tree through Qt's accessibility interfaces and
 * collect focus events in a list shared by the file.
 */
#include "SidebarFixture.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "look/Accessibility.h"
#include "model/CSSFile.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarDelegate.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace velorin::sidebar;
using velorin::model::CSSFilePtr;
using velorin::test::editFirstValue;
using velorin::test::letOneTurnPass;
using velorin::test::modelLines;
using velorin::test::OpenedFolder;
using velorin::test::rowAt;
using velorin::test::ScriptedAlerts;
using velorin::workspace::RecentFoldersStore;

namespace {
// How the focus leaves an open rename field.
enum class Leave { ClickEmptySpace, ClickOtherFile, Tab, OtherWindow, PopupMenu };
} // namespace
// The macro specializes a Qt template and so must stand at global scope; that is why the unnamed
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Leave)

namespace {

// A sidebar shown on a folder opened from entries.
struct ShownSidebar
{
    // The order of these members matters: they are destroyed in reverse. The tester goes before
    // the view whose model it watches, and the view before the workspace it was given a pointer
    // to.
    OpenedFolder folder;
    std::unique_ptr<SidebarView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Returns false when the folder cannot be opened or the window does not appear, so callers
    // wrap it in QVERIFY. The view is made only once the folder is open;
    // eventLoopTurnsWhileALargeFileLoads() covers a view that is there first.
    bool show(const QList<std::pair<QString, QByteArray>> &entries)
    {
        if (!folder.open(entries))
            return false;
        view = std::make_unique<SidebarView>(folder.workspace.get());
        // Watches the model for the rest of the test and reports a broken rule, such as a wrong
        // parent or row count after a change, as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Tall enough to leave bare space below the few rows of these tests, which the click on
        // empty space in renameEndsWhenTheFieldIsLeft() needs.
        view->resize(280, 600);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    // Brings the sidebar's window to the front with keyboard focus, as the
    // user's window would be.
    bool activate() const
    {
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get());
    }

    SidebarTreeView *tree() const { return view->treeView(); }
    SidebarModel *model() const { return view->model(); }
    // Looks the row up afresh on each call. A plain QModelIndex is not updated when rows move or
    // are replaced, so after a rename or a move the tests ask again with the new path.
    QModelIndex row(const QString &path) const { return rowAt(*model(), path); }

    // The middle of the row's name, in viewport coordinates.
    QPoint namePoint(const QModelIndex &index) const
    {
        // The delegate says where the name lies, so the point stays right when the layout of a row
        // changes.
        const auto *delegate = qobject_cast<SidebarDelegate *>(tree()->itemDelegate());
        return delegate->nameRect(tree()->visualRect(index), index).center();
    }
    // A point 8 pixels in from the left edge of the row at half its height, for clicks that must
    // hit the row but miss its name. A row starting at x = 20 is clicked at x = 28.
    QPoint glyphPoint(const QModelIndex &index) const
    {
        const QRect rect = tree()->visualRect(index);
        return {rect.left() + 8, rect.center().y()};
    }
    void click(const QModelIndex &index, Qt::KeyboardModifiers modifiers = {}) const
    {
        // Item views take mouse events on their viewport, and namePoint() gives viewport
        // coordinates; sent to the tree itself the click would not reach the row.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, namePoint(index));
    }

    // The open rename field is the widget set on the row's index. Null means that no field is open
    // there, and an index that is not valid gives null too, so a test that wants a field should
    // first be sure of its row.
    QLineEdit *renameField(const QModelIndex &index) const
    {
        return qobject_cast<QLineEdit *>(tree()->indexWidget(index));
    }

    QStringList menuTitles(const QModelIndex &index) const
    {
        // The menu has no parent, so the smart pointer is what frees it.
        std::unique_ptr<QMenu> menu(view->controller()->contextMenu(index, nullptr));
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }
    // Triggers the item of the row's context menu; false when it is absent
    // or disabled.
    bool trigger(const QModelIndex &index, const QString &title) const
    {
        // Each call asks for a new menu, so whether an item is enabled reflects the file as it is
        // now and not as it was in an earlier call.
        std::unique_ptr<QMenu> menu(view->controller()->contextMenu(index, nullptr));
        for (QAction *action : menu->actions()) {
            if (action->text() == title && action->isEnabled()) {
                // The slots run inside trigger(), while the menu is still alive; it is deleted
                // when the function returns. A question asked by the item therefore needs its
                // scripted answer in place beforehand.
                action->trigger();
                return true;
            }
        }
        return false;
    }
};

// Two rulesets, the first with the single value 1px. editFirstValue() changes that value, and the
// revert test expects exactly 1px to come back, so the order and the number matter.
const QByteArray styles = ":root { --a: 1px; } a { color: red; }";

} // namespace

// Qt Test runs initTestCase() first wherever it is declared, then the other slots in the order
// they are declared here, with the slots ending in _data feeding their namesakes.
class tst_SidebarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventLoopTurnsWhileALargeFileLoads();
    void initTestCase();

    void headerShowsTheFolderName();
    void clickingAFileSelectsItAndClearsTheRuleset();
    void clickingAFolderChangesNoSelection();
    void deselectingClearsTheSelection();
    void workspaceSelectionShows();
    void clickOnTheSelectedNameRenames();
    void renameFile_data();
    void renameFile();
    void renameEndsWhenTheFieldIsLeft_data();
    void renameEndsWhenTheFieldIsLeft();
    void renameKeepsTheTypedTextWhenTheRowUpdates();
    void renamingAgainStartsOverWithoutCommitting();
    void renameFolderByDoubleClick();
    void renameFolder_data();
    void renameFolder();
    void expansionSurvivesARename();
    void newFileStartsRenaming();
    void newFolderStartsRenamingOnceShown();
    void fileContextMenu();
    void unreadableRowIsNeverOpened();
    void folderContextMenu();
    void revertFromTheRow_data();
    void revertFromTheRow();
    void revertWithoutAWindowAsksNothing();
    void markColors_data();
    void markColors();
    void deleteAndDuplicateFromTheRow();
    void newFileAndFolderHere();
    void dropMovesADirtySelectedFileWithItsEdits();
    void bottomBar();
    void openFolderInNewWindow_data();
    void openFolderInNewWindow();
    void screenReaderReadsTheShownRowsInOrder();
    void onlyTheRowWithTheKeyboardSaysFocused();
    void qtsOwnFocusEventsNameTheRowTheyMean();

private:
    // Shared by all the tests of the class and not renewed between them. State kept outside a
    // test, such as the recent folders, has to be reset by the test that depends on it.
    velorin::test::TemporarySettings m_settings;
};

void tst_SidebarView::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

// Reading and parsing run off the main thread: while a large stylesheet
// loads, timers keep firing, the bar under the header shows, and the file
// arrives selected once parsed.
void tst_SidebarView::eventLoopTurnsWhileALargeFileLoads()
{
    // Each rule takes about 43 bytes, so 60000 of them make roughly 2.5 MB: enough work for the
    // loading to last over several turns of the event loop.
    QByteArray css;
    for (int rule = 0; rule < 60000; ++rule)
        css += ".rule" + QByteArray::number(rule) + " { color: red; margin: 0 auto; }\n";
    OpenedFolder folder;
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("large.css")), css));
    // The view exists and is on screen before openFolder() is called, because the progress bar can
    // only count as visible inside a shown window.
    SidebarView view(folder.workspace.get());
    view.resize(280, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    int ticksWhileLoading = 0;
    bool barShownWhileLoading = false;
    // Declared after everything its lambda captures by reference, so it is destroyed first and no
    // tick can reach a variable that is gone.
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, &view, [&] {
        // The ticker starts before the folder is opened and runs on after the load, so ticks
        // outside the loading time must not be counted.
        if (!folder.workspace->isLoading())
            return;
        ++ticksWhileLoading;
        // Latches: one tick that sees the bar is enough, and a later tick cannot take it back.
        // That the bar goes away again is checked after the wait.
        barShownWhileLoading = barShownWhileLoading || view.loadProgressBar()->isVisible();
    });
    ticker.start();
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    // Checked with no event loop turn since openFolder(), so the call must have returned with the
    // load under way and nothing delivered yet.
    QVERIFY(folder.workspace->isLoading());
    QVERIFY(folder.workspace->files().isEmpty());

    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    // Had the load blocked this thread, no tick could have come while isLoading() was true. Two
    // ticks show that the loop went round more than once; the count is printed on failure.
    QVERIFY2(ticksWhileLoading >= 2, qPrintable(QString::number(ticksWhileLoading)));
    QVERIFY(barShownWhileLoading);
    QVERIFY(!view.loadProgressBar()->isVisible());
    QCOMPARE(folder.workspace->files().size(), 1);
    QCOMPARE(folder.workspace->selectedFile(), folder.workspace->files().first());
    // The full count shows that the file arrives complete and not with the part parsed so far.
    QCOMPARE(folder.workspace->selectedFile()->rulesets().size(), 60000);
}

void tst_SidebarView::headerShowsTheFolderName()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QCOMPARE(sidebar.view->headerLabel()->text(), sidebar.folder.workspace->folderName());
    // By default a QLabel guesses whether its text is markup, so a folder name with tags in it
    // could be drawn as formatted text.
    QCOMPARE(sidebar.view->headerLabel()->textFormat(), Qt::PlainText);
}

void tst_SidebarView::clickingAFileSelectsItAndClearsTheRuleset()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    // Opening the folder selects a.css, although sub/ stands above it in the tree. The click on
    // b.css is therefore a real change of file.
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), a);
    // A ruleset of a.css is selected first, since the test has to show that it does not stay
    // selected once another file is.
    workspace.setSelectedRuleset(a->rulesets().first());

    sidebar.click(sidebar.row(QStringLiteral("sub/b.css")));

    QCOMPARE(workspace.selectedFile(), sidebar.folder.file(QStringLiteral("sub/b.css")));
    QVERIFY(!workspace.selectedRuleset());
    // A click on a row that was not selected selects it and does no more; only a second click on
    // the name opens the field.
    QVERIFY(!sidebar.view->controller()->isRenaming(sidebar.row(QStringLiteral("sub/b.css"))));
}

// A folder row can be clicked without becoming the selected row. Both the name and the glyph are
// tried, and a.css must keep the highlight in the tree as well as the selection in the workspace.
void tst_SidebarView::clickingAFolderChangesNoSelection()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    workspace.setSelectedRuleset(a->rulesets().first());

    sidebar.click(sidebar.row(QStringLiteral("sub")));
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::LeftButton, {},
                      sidebar.glyphPoint(sidebar.row(QStringLiteral("sub"))));

    QCOMPARE(workspace.selectedFile(), a);
    QCOMPARE(workspace.selectedRuleset(), a->rulesets().first());
    QVERIFY(sidebar.tree()->selectionModel()->isSelected(sidebar.row(QStringLiteral("a.css"))));
}

void tst_SidebarView::deselectingClearsTheSelection()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    workspace.setSelectedRuleset(workspace.selectedFile()->rulesets().first());

    // A click with Control on the selected row takes it out of the selection. The workspace must
    // follow and drop the file together with its ruleset.
    sidebar.click(sidebar.row(QStringLiteral("a.css")), Qt::ControlModifier);

    QVERIFY(!workspace.selectedFile());
    QVERIFY(!workspace.selectedRuleset());
}

// The opposite direction to the click tests: the workspace changes and the tree has to follow. The
// comparisons do not wait, so the highlight must be right by the time setSelectedFile() returns.
void tst_SidebarView::workspaceSelectionShows()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    QItemSelectionModel *selection = sidebar.tree()->selectionModel();
    QCOMPARE(selection->selectedRows(), QModelIndexList{sidebar.row(QStringLiteral("a.css"))});

    workspace.setSelectedFile(sidebar.folder.file(QStringLiteral("b.css")));
    QCOMPARE(selection->selectedRows(), QModelIndexList{sidebar.row(QStringLiteral("b.css"))});
    workspace.setSelectedFile(nullptr);
    QVERIFY(selection->selectedRows().isEmpty());
}

void tst_SidebarView::clickOnTheSelectedNameRenames()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("style.min.css"), styles}, {QStringLiteral("z.css"), styles}}));
    const QModelIndex z = sidebar.row(QStringLiteral("z.css"));
    const QModelIndex selected = sidebar.row(QStringLiteral("style.min.css"));

    // Not selected: the click selects only.
    sidebar.click(z);
    QVERIFY(!sidebar.renameField(z));
    // Selected, but a click on the glyph is not on the name.
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.glyphPoint(z));
    QVERIFY(!sidebar.renameField(z));

    sidebar.click(selected);
    // The first of the two clicks selects the row; this one lands on a name already selected and
    // opens the field.
    sidebar.click(selected);
    QLineEdit *field = sidebar.renameField(selected);
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("style.min.css"));
    // The selection stops before the last dot only, so .min counts as part of the name and typing
    // replaces style.min while .css stays.
    QCOMPARE(field->selectedText(), QStringLiteral("style.min"));
    QTRY_VERIFY(field->hasFocus());
}

// The row "escape" ends the field with the Escape key and the others with Return. Where the name
// is refused or blank the expected name is the old one, main.css, and the field still closes.
void tst_SidebarView::renameFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");

    // A name typed without the extension gets .css added.
    QTest::newRow("base name") << QStringLiteral("new") << false << QStringLiteral("new.css");
    // The extension is recognised whatever its case; otherwise the result would be new.CSS.css.
    QTest::newRow("extension in capitals kept") << QStringLiteral("new.CSS") << false << QStringLiteral("new.CSS");
    QTest::newRow("spaces around trimmed") << QStringLiteral("  new  ") << false << QStringLiteral("new.css");
    QTest::newRow("unchanged") << QStringLiteral("main.css") << false << QStringLiteral("main.css");
    QTest::newRow("only spaces") << QStringLiteral("   ") << false << QStringLiteral("main.css");
    QTest::newRow("empty") << QString() << false << QStringLiteral("main.css");
    QTest::newRow("slash refused") << QStringLiteral("a/b") << false << QStringLiteral("main.css");
    QTest::newRow("dot-dot refused") << QStringLiteral("..") << false << QStringLiteral("main.css");
    // Typed without an extension, so it only clashes once it has been completed to other.css,
    // which exists. The name is compared after the extension is added.
    QTest::newRow("taken name refused") << QStringLiteral("other") << false << QStringLiteral("main.css");
    QTest::newRow("escape") << QStringLiteral("new") << true << QStringLiteral("main.css");
}

void tst_SidebarView::renameFile()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles}, {QStringLiteral("other.css"), styles}}));
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("main.css"));
    const QModelIndex row = sidebar.row(QStringLiteral("main.css"));
    QVERIFY(sidebar.trigger(row, QStringLiteral("Rename…")));
    // No wait is needed: the field is already in the row when the menu item's trigger() returns.
    QLineEdit *field = sidebar.renameField(row);
    QVERIFY(field);
    QCOMPARE(field->selectedText(), QStringLiteral("main"));

    field->setText(typed);
    QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
    QVERIFY(letOneTurnPass());

    // The CSSFile object fetched before the rename is asked for its name: a rename changes the
    // file in place, so pointers held elsewhere stay good.
    QCOMPARE(file->name(), expected);
    QVERIFY(QFile::exists(sidebar.folder.path(expected)));
    const QModelIndex after = sidebar.row(expected);
    QVERIFY(after.isValid());
    QVERIFY(!sidebar.view->controller()->isRenaming(after));
    QCOMPARE(sidebar.folder.workspace->selectedFile(), file);
    // The selection is compared with the index looked up under the new path, which shows that the
    // highlight followed the row.
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{after});
}

// The leave column says how the focus goes away. An empty expected name marks the rows in which
// the rename must not end, and the test takes a separate branch for them.
void tst_SidebarView::renameEndsWhenTheFieldIsLeft_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<QString>("expected");
    // The file selected afterwards; none after a click on empty space.
    QTest::addColumn<QString>("selected");

    QTest::newRow("click elsewhere, new name")
        << QStringLiteral("new") << Leave::ClickEmptySpace << QStringLiteral("new.css") << QString();
    QTest::newRow("click elsewhere, name trimmed")
        << QStringLiteral(" new ") << Leave::ClickEmptySpace << QStringLiteral("new.css") << QString();
    QTest::newRow("click elsewhere, unchanged")
        << QStringLiteral("main") << Leave::ClickEmptySpace << QStringLiteral("main.css") << QString();
    QTest::newRow("click elsewhere, empty")
        << QString() << Leave::ClickEmptySpace << QStringLiteral("main.css") << QString();
    QTest::newRow("click elsewhere, slash refused")
        << QStringLiteral("a/b") << Leave::ClickEmptySpace << QStringLiteral("main.css") << QString();
    QTest::newRow("click elsewhere, taken name refused")
        << QStringLiteral("other") << Leave::ClickEmptySpace << QStringLiteral("main.css") << QString();
    // The click both ends the rename and selects the row clicked.
    QTest::newRow("click on another file, new name")
        << QStringLiteral("new") << Leave::ClickOtherFile << QStringLiteral("new.css") << QStringLiteral("other.css");
    // With the new name the order changes from main, other, zed to other, zed, zz. The click was
    // aimed at other.css, so that file must end up selected and not the one that moves into its
    // place.
    QTest::newRow("click on another file, name sorting after it")
        << QStringLiteral("zz") << Leave::ClickOtherFile << QStringLiteral("zz.css") << QStringLiteral("other.css");
    QTest::newRow("click on another file, blank")
        << QStringLiteral("  ") << Leave::ClickOtherFile << QStringLiteral("main.css") << QStringLiteral("other.css");
    // Tab commits like a click elsewhere but selects no other row, so the renamed file stays the
    // selected one.
    QTest::newRow("tab, new name") << QStringLiteral("new") << Leave::Tab << QStringLiteral("new.css")
                                   << QStringLiteral("new.css");
    QTest::newRow("tab, taken name refused")
        << QStringLiteral("other.css") << Leave::Tab << QStringLiteral("main.css") << QStringLiteral("main.css");
    // Neither is a leave: the field stays, text and all.
    QTest::newRow("another window activated")
        << QStringLiteral("new") << Leave::OtherWindow << QString() << QStringLiteral("main.css");
    QTest::newRow("menu over the field") << QStringLiteral("new") << Leave::PopupMenu << QString()
                                         << QStringLiteral("main.css");
}

void tst_SidebarView::renameEndsWhenTheFieldIsLeft()
{
    QFETCH(QString, typed);
    QFETCH(Leave, leave);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles},
                          {QStringLiteral("other.css"), styles},
                          {QStringLiteral("zed.css"), styles}}));
    // Keyboard focus exists only in the active window, and this test is about how the focus leaves
    // the field.
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("main.css"));
    QCOMPARE(workspace.selectedFile(), file);

    // A plain click on the selected file's name opens the field.
    sidebar.click(sidebar.row(QStringLiteral("main.css")));
    // A QPointer turns null when the widget is deleted, which lets the test tell an ended rename
    // from a field that is still open without touching freed memory.
    QPointer<QLineEdit> field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    // Opening the field selects only the base name, so all of it is selected here before
    // Backspace; otherwise .css would stay behind the typed text. With an empty typed text the
    // field is simply left empty.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);

    // Declared outside the switch, like the menu, so that the window stays open while the state of
    // the field is checked.
    QWidget otherWindow;
    std::unique_ptr<QMenu> menu;
    switch (leave) {
    case Leave::ClickEmptySpace: {
        QWidget *viewport = sidebar.tree()->viewport();
        // Four pixels above the bottom edge. The check below proves that no row lies there, so the
        // case fails loudly if the rows ever fill the view.
        const QPoint below(viewport->width() / 2, viewport->height() - 4);
        QVERIFY(!sidebar.tree()->indexAt(below).isValid());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
        break;
    }
    case Leave::ClickOtherFile:
        sidebar.click(sidebar.row(QStringLiteral("other.css")));
        break;
    case Leave::Tab:
        QTest::keyClick(field, Qt::Key_Tab);
        break;
    case Leave::OtherWindow:
        otherWindow.resize(100, 100);
        otherWindow.show();
        otherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        break;
    case Leave::PopupMenu:
        // The menu belongs to another row than the one being renamed, and that must not end the
        // rename either.
        menu.reset(sidebar.view->controller()->contextMenu(sidebar.row(QStringLiteral("zed.css")), sidebar.tree()));
        // popup() returns at once, whereas exec() would run its own event loop and keep the test
        // from looking at the field while the menu is up.
        menu->popup(sidebar.tree()->viewport()->mapToGlobal(sidebar.namePoint(sidebar.row(QStringLiteral("zed.css")))));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), menu.get());
        break;
    }
    QVERIFY(letOneTurnPass());

    // The field must have survived: same widget, same text, and nothing renamed on disk. Both rows
    // that come here type "new", which is why the names further down are fixed.
    if (expected.isEmpty()) {
        QVERIFY(field);
        QCOMPARE(sidebar.renameField(sidebar.row(QStringLiteral("main.css"))), field.data());
        QCOMPARE(field->text(), typed);
        QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
        QCOMPARE(file->name(), QStringLiteral("main.css"));
        QCOMPARE(workspace.selectedFile(), sidebar.folder.file(selected));
        // Back in the window, the field has the focus again and Return
        // still commits what was typed.
        if (menu)
            menu->close();
        otherWindow.hide();
        sidebar.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sidebar.view.get()));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), typed);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(sidebar.row(QStringLiteral("new.css")).isValid());
        QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("new.css"))));
        QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
        return;
    }

    // Waits because the field may be deleted a little later than the rename ends. Only after this
    // are the rows looked at.
    QTRY_VERIFY(!field);
    QCOMPARE(file->name(), expected);
    QVERIFY(QFile::exists(sidebar.folder.path(expected)));
    // With a refused or unchanged name main.css is the expected file and must still be there, so
    // its absence is checked only after a real rename.
    if (expected != QStringLiteral("main.css"))
        QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
    const QModelIndex after = sidebar.row(expected);
    QVERIFY(after.isValid());
    QCOMPARE(sidebar.model()->file(after), file);
    QVERIFY(!sidebar.view->controller()->isRenaming(after));
    QVERIFY(!sidebar.renameField(after));
    // Clicking bare space clears the selection in the workspace as well as in the tree; in the
    // other cases both name the same file.
    if (selected.isEmpty()) {
        QVERIFY(!workspace.selectedFile());
        QVERIFY(sidebar.tree()->selectionModel()->selectedRows().isEmpty());
    } else {
        QCOMPARE(workspace.selectedFile(), sidebar.folder.file(selected));
        QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{sidebar.row(selected)});
    }

    // Later clicks reach the rows again: one click selects another file.
    sidebar.click(sidebar.row(QStringLiteral("zed.css")));
    QCOMPARE(workspace.selectedFile(), sidebar.folder.file(QStringLiteral("zed.css")));
    QVERIFY(!sidebar.view->controller()->isRenaming(sidebar.row(QStringLiteral("zed.css"))));
}

void tst_SidebarView::renameKeepsTheTypedTextWhenTheRowUpdates()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles}, {QStringLiteral("other.css"), styles}}));
    const QModelIndex main = sidebar.row(QStringLiteral("main.css"));
    QVERIFY(sidebar.trigger(main, QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(main);
    QVERIFY(field);
    field->setText(QStringLiteral("typed"));

    // An update of the row (its file edited) leaves the typed text alone.
    editFirstValue(*sidebar.folder.file(QStringLiteral("main.css")), QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    // The very same widget is expected, not a new one with the text copied over, so cursor and
    // focus are not disturbed by the update.
    QCOMPARE(sidebar.renameField(main), field);
    QCOMPARE(field->text(), QStringLiteral("typed"));
    // The field must still be in working order after the update: Return commits the typed name
    // with .css added.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(sidebar.row(QStringLiteral("typed.css")).isValid());
}

// Closing the field for a fresh start takes the focus out of it; that must
// not commit what was typed.
void tst_SidebarView::renamingAgainStartsOverWithoutCommitting()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles}}));
    QVERIFY(sidebar.activate());
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("main.css")), QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("typed"));

    // Asked for while the field is open with unsaved typing, so the old field is closed from
    // inside the program and not by the user.
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("main.css")), QStringLiteral("Rename…")));
    QVERIFY(letOneTurnPass());

    QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
    QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("typed.css"))));
    // Fetched again, since the first field may be gone by now. The new one starts from the name on
    // disk, not from what had been typed.
    field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("main.css"));
    QCOMPARE(field->selectedText(), QStringLiteral("main"));
    QTRY_VERIFY(field->hasFocus());
}

// The place of the double-click decides: on the glyph nothing happens, on the name the rename
// starts. The tree would by default fold the row on a double-click, so the folder is checked to be
// open both times.
void tst_SidebarView::renameFolderByDoubleClick()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("styles.old/a.css"), styles}}));
    const QModelIndex folder = sidebar.row(QStringLiteral("styles.old"));

    QTest::mouseDClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.glyphPoint(folder));
    QVERIFY(!sidebar.renameField(folder));
    QVERIFY(sidebar.tree()->isExpanded(folder));

    QTest::mouseDClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.namePoint(folder));
    QLineEdit *field = sidebar.renameField(folder);
    QVERIFY(field);
    // A folder has no extension, so the whole name is selected although it contains a dot.
    QCOMPARE(field->selectedText(), QStringLiteral("styles.old"));
    // Double-clicking never toggles the folder.
    QVERIFY(sidebar.tree()->isExpanded(folder));
}

// Folder names are taken as typed apart from the blanks around them: nothing is added, and a dot
// in the name has no meaning. Refused and blank names leave box as it was.
void tst_SidebarView::renameFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new name") << QStringLiteral("fresh") << false << QStringLiteral("fresh");
    QTest::newRow("dots kept, no extension") << QStringLiteral("v1.css") << false << QStringLiteral("v1.css");
    QTest::newRow("tabs and spaces trimmed") << QStringLiteral("\t fresh \t") << false << QStringLiteral("fresh");
    QTest::newRow("blank") << QStringLiteral(" \t ") << false << QStringLiteral("box");
    // The clash is with the folder other/, which the test creates beside box/ for this row.
    QTest::newRow("taken by a sibling") << QStringLiteral("other") << false << QStringLiteral("box");
    QTest::newRow("slash refused") << QStringLiteral("x/y") << false << QStringLiteral("box");
    QTest::newRow("dot refused") << QStringLiteral(".") << false << QStringLiteral("box");
    QTest::newRow("escape") << QStringLiteral("fresh") << true << QStringLiteral("box");
}

void tst_SidebarView::renameFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("box/in.css"), styles}, {QStringLiteral("other/"), {}}}));
    const CSSFilePtr inner = sidebar.folder.file(QStringLiteral("box/in.css"));
    sidebar.folder.workspace->setSelectedFile(inner);
    // The file inside is given an unsaved edit first, because the rename changes its path and must
    // not reload it from disk and lose the edit.
    editFirstValue(*inner, QStringLiteral("blue"));
    QTRY_VERIFY(inner->hasUnsavedChanges());
    const QModelIndex row = sidebar.row(QStringLiteral("box"));
    QVERIFY(sidebar.trigger(row, QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(row);
    QVERIFY(field);
    QCOMPARE(field->selectedText(), QStringLiteral("box"));

    field->setText(typed);
    QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
    QVERIFY(letOneTurnPass());

    // Asks for a folder, not just for something that exists, since a name such as v1.css could
    // also belong to a file.
    QVERIFY(QFileInfo(sidebar.folder.path(expected)).isDir());
    const QModelIndex after = sidebar.row(expected);
    QVERIFY(after.isValid());
    QVERIFY(!sidebar.view->controller()->isRenaming(after));
    // The file inside kept its object, edits and selection.
    QCOMPARE(sidebar.model()->file(sidebar.row(expected + QStringLiteral("/in.css"))), inner);
    QVERIFY(inner->hasUnsavedChanges());
    QCOMPARE(sidebar.folder.workspace->selectedFile(), inner);
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(),
             QModelIndexList{sidebar.row(expected + QStringLiteral("/in.css"))});
}

void tst_SidebarView::expansionSurvivesARename()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a/deep/x.css"), styles},
                          {QStringLiteral("b/y.css"), styles},
                          {QStringLiteral("top.css"), styles}}));
    SidebarTreeView *tree = sidebar.tree();
    // Folders start out expanded, so the collapsed state set below can only come from this test.
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("a"))));
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("a/deep"))));
    tree->collapse(sidebar.row(QStringLiteral("b")));
    // The inner folder is collapsed before its parent, so that its own state is set while it is
    // still showing.
    tree->collapse(sidebar.row(QStringLiteral("a/deep")));
    tree->collapse(sidebar.row(QStringLiteral("a")));

    // Renaming a file elsewhere leaves every folder as it was.
    sidebar.folder.workspace->renameFile(sidebar.folder.file(QStringLiteral("top.css")), QStringLiteral("main"));
    QTRY_VERIFY(sidebar.row(QStringLiteral("main.css")).isValid());
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("a"))));
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("b"))));

    // A renamed folder is a new entry: it and the folders in it show
    // expanded; its siblings keep their state.
    sidebar.folder.workspace->renameFolder(sidebar.folder.url(QStringLiteral("a")), QStringLiteral("c"));
    QTRY_VERIFY(sidebar.row(QStringLiteral("c")).isValid());
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("c"))));
    // a/deep was collapsed under its old path and is open under the new one: the state does not
    // move over with a renamed folder. The folder b keeps its path and stays shut.
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("c/deep"))));
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("b"))));
}

void tst_SidebarView::newFileStartsRenaming()
{
    ShownSidebar sidebar;
    // untitled.css is taken in advance, so the new file has to get the next free name, untitled
    // 2.css.
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("untitled.css"), {}}}));
    auto &workspace = *sidebar.folder.workspace;

    workspace.createNewFile();

    QTRY_VERIFY(sidebar.row(QStringLiteral("untitled 2.css")).isValid());
    const QModelIndex row = sidebar.row(QStringLiteral("untitled 2.css"));
    QTRY_VERIFY(sidebar.renameField(row));
    QCOMPARE(sidebar.renameField(row)->selectedText(), QStringLiteral("untitled 2"));
    // The workspace holds the id of the file to rename until a field has opened for it, and then
    // lets it go. This is what keeps a later refresh from opening the field again.
    QVERIFY(!workspace.pendingRenameFileId());
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{row});

    // Once taken, the request does not start renaming again.
    QTest::keyClick(sidebar.renameField(row), Qt::Key_Escape);
    QVERIFY(letOneTurnPass());
    // Makes the model go over its rows once more, the moment at which a request left behind would
    // take effect.
    sidebar.model()->refresh();
    QVERIFY(!sidebar.renameField(sidebar.row(QStringLiteral("untitled 2.css"))));
}

void tst_SidebarView::newFolderStartsRenamingOnceShown()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("shut/"), {}}}));
    auto &workspace = *sidebar.folder.workspace;
    // The New menu's item: in the open folder.
    workspace.createNewFolder();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))));
    QCOMPARE(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder")))->selectedText(),
             QStringLiteral("untitled folder"));
    // Taken as soon as the field is open, just as with the id of a new file.
    QVERIFY(!workspace.pendingRenameFolderPath());
    QTest::keyClick(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))), Qt::Key_Escape);

    // Inside a collapsed folder the request waits until the folder opens.
    const QModelIndex shut = sidebar.row(QStringLiteral("shut"));
    sidebar.tree()->collapse(shut);
    QVERIFY(sidebar.trigger(shut, QStringLiteral("New Folder Here")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("shut/untitled folder")).isValid());
    // Gives a wrongly opened field or folder the time to appear before the checks that neither has
    // happened.
    QVERIFY(letOneTurnPass());
    QVERIFY(!sidebar.tree()->isExpanded(shut));
    QVERIFY(!sidebar.renameField(sidebar.row(QStringLiteral("shut/untitled folder"))));
    // The request is kept as a full path and is still there, so nothing is lost while the folder
    // is shut.
    QCOMPARE(workspace.pendingRenameFolderPath(),
             std::optional<QString>(sidebar.folder.path(QStringLiteral("shut/untitled folder"))));

    // Opening the folder is enough to start the waiting rename; nothing else asks for it here.
    sidebar.tree()->expand(shut);
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("shut/untitled folder"))));
    QVERIFY(!workspace.pendingRenameFolderPath());
}

void tst_SidebarView::fileContextMenu()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    const QModelIndex row = sidebar.row(QStringLiteral("a.css"));
    const QStringList titles{
        QStringLiteral("Duplicate"), QStringLiteral("Rename…"),          QStringLiteral("Show in File Manager"),
        QStringLiteral("-"),         QStringLiteral("Revert to Saved…"), QStringLiteral("-"),
        QStringLiteral("Delete…")};
    QCOMPARE(sidebar.menuTitles(row), titles);
    // The ellipsis is the one character.
    QVERIFY(titles.at(1).endsWith(QChar(0x2026)));

    // "Revert to Saved…" only while there is something to revert.
    QVERIFY(!sidebar.trigger(row, QStringLiteral("Revert to Saved…")));
    editFirstValue(*sidebar.folder.file(QStringLiteral("a.css")), QStringLiteral("blue"));
    QTRY_VERIFY(sidebar.folder.file(QStringLiteral("a.css"))->hasUnsavedChanges());
    // Built anew after the edit. Position 4 follows from the titles above: Duplicate 0, Rename 1,
    // Show 2, a separator 3, Revert 4. The item is only looked at, as triggering it would ask a
    // question.
    std::unique_ptr<QMenu> menu(sidebar.view->controller()->contextMenu(row, nullptr));
    QVERIFY(menu->actions().at(4)->isEnabled());
}

void tst_SidebarView::unreadableRowIsNeverOpened()
{
    // A lone 0xE9 is an accented e in Latin-1 but breaks the rules of UTF-8, so the file is listed
    // as unreadable.
    const QByteArray latin1 = "a{content:\"caf\xe9\"}";
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles},
                          {QStringLiteral("b-latin.css"), latin1},
                          {QStringLiteral("c.css"), styles}}));
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), a);
    const QModelIndex latin = sidebar.row(QStringLiteral("b-latin.css"));
    QVERIFY(latin.isValid());
    QCOMPARE(latin.data(Qt::ToolTipRole).toString(), QStringLiteral("Not UTF-8 text"));
    // Two lines, as a file row: the name, and why it cannot be opened.
    QCOMPARE(sidebar.tree()->visualRect(latin).height(),
             sidebar.tree()->visualRect(sidebar.row(QStringLiteral("a.css"))).height());

    // Clicks, a click on the name of the row clicked before, and a
    // double-click neither select nor rename it.
    sidebar.click(latin);
    sidebar.click(latin);
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.glyphPoint(latin));
    QTest::mouseDClick(sidebar.tree()->viewport(), Qt::LeftButton, {}, sidebar.namePoint(latin));
    QCOMPARE(workspace.selectedFile(), a);
    QVERIFY(sidebar.tree()->selectionModel()->isSelected(sidebar.row(QStringLiteral("a.css"))));
    QVERIFY(!sidebar.tree()->selectionModel()->isSelected(latin));
    QVERIFY(!sidebar.renameField(latin));
    // Called directly, past the mouse handling: the controller itself has to refuse the row, not
    // just the code that reacts to clicks.
    sidebar.view->controller()->beginRename(latin);
    QVERIFY(!sidebar.renameField(latin));
    // Only the item that leaves the file alone is offered; rename, duplicate, revert and delete
    // are all absent.
    QCOMPARE(sidebar.menuTitles(latin), QStringList{QStringLiteral("Show in File Manager")});

    // The arrow keys step over it.
    sidebar.tree()->setFocus(Qt::OtherFocusReason);
    sidebar.tree()->setCurrentIndex(sidebar.row(QStringLiteral("a.css")));
    // From a.css one press must land on c.css, passing over b-latin.css between them, and Up must
    // make the same jump back.
    QTest::keyClick(sidebar.tree(), Qt::Key_Down);
    QCOMPARE(workspace.selectedFile(), sidebar.folder.file(QStringLiteral("c.css")));
    QTest::keyClick(sidebar.tree(), Qt::Key_Up);
    QCOMPARE(workspace.selectedFile(), a);

    // The bytes on disk are compared last, so a write caused by any step above would be noticed.
    QCOMPARE(velorin::test::readFile(sidebar.folder.path(QStringLiteral("b-latin.css"))), latin1);
}

void tst_SidebarView::folderContextMenu()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("sub/a.css"), styles}}));
    QCOMPARE(sidebar.menuTitles(sidebar.row(QStringLiteral("sub"))),
             (QStringList{QStringLiteral("New CSS File Here"), QStringLiteral("New Folder Here"), QStringLiteral("-"),
                          QStringLiteral("Rename…"), QStringLiteral("Show in File Manager"), QStringLiteral("-"),
                          QStringLiteral("Delete…")}));
    // A folder's items do not depend on its state, so unlike "Revert to Saved…" for a file all of
    // them can be used.
    std::unique_ptr<QMenu> menu(sidebar.view->controller()->contextMenu(sidebar.row(QStringLiteral("sub")), nullptr));
    for (QAction *action : menu->actions())
        QVERIFY(action->isEnabled());
}

// Which file is reverted, seen from the selection: a.css is the selected file in each row of the
// table, so the other file is b.css.
enum class RevertTarget { SelectedFile, OtherFile };

void tst_SidebarView::revertFromTheRow_data()
{
    QTest::addColumn<RevertTarget>("target");
    // The title of the button pressed; empty stands for a question closed without pressing one.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reverted");

    QTest::newRow("selected file, Revert") << RevertTarget::SelectedFile << QStringLiteral("Revert") << true;
    QTest::newRow("selected file, Cancel") << RevertTarget::SelectedFile << QStringLiteral("Cancel") << false;
    QTest::newRow("other file, Revert") << RevertTarget::OtherFile << QStringLiteral("Revert") << true;
    QTest::newRow("other file, dismissed") << RevertTarget::OtherFile << QString() << false;
}

void tst_SidebarView::revertFromTheRow()
{
    QFETCH(RevertTarget, target);
    QFETCH(QString, answer);
    QFETCH(bool, reverted);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    sidebar.view->activateWindow();
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    const CSSFilePtr b = sidebar.folder.file(QStringLiteral("b.css"));
    const CSSFilePtr file = target == RevertTarget::SelectedFile ? a : b;
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // The ruleset always comes from the selected a.css, also when b.css is the file to revert, so
    // the last check can tell the two cases apart.
    workspace.setSelectedRuleset(a->rulesets().first());
    ScriptedAlerts alerts;
    // An empty title becomes an empty optional, which is how a dismissed question is scripted. It
    // has to be set before the menu item runs.
    alerts.alertAnswers = {answer.isEmpty() ? std::optional<QString>() : std::optional<QString>(answer)};

    QVERIFY(sidebar.trigger(sidebar.model()->indexOfFile(file.get()), QStringLiteral("Revert to Saved…")));

    QCOMPARE(alerts.alertRequests.size(), 1);
    const velorin::platform::AlertRequest &request = alerts.alertRequests.first();
    QCOMPARE(request.message, QStringLiteral("Revert \"%1\" to saved version?").arg(file->name()));
    QCOMPARE(request.informativeText, QStringLiteral("Your unsaved changes will be lost."));
    QCOMPARE(ScriptedAlerts::buttonTitles(request), (QStringList{QStringLiteral("Revert"), QStringLiteral("Cancel")}));
    QCOMPARE(request.style, velorin::platform::AlertRequest::Style::Warning);
    QCOMPARE(request.buttons.at(0).role, velorin::platform::AlertButton::Role::Default);
    // The roles are checked along with the titles, as they say which button is the default and
    // which one cancels.
    QCOMPARE(request.buttons.at(1).role, velorin::platform::AlertButton::Role::Cancel);
    QVERIFY(request.window);
    // Needed when nothing should be reverted: the comparison below would pass at once, before a
    // mistaken revert had the time to happen.
    QVERIFY(letOneTurnPass());
    QTRY_COMPARE(file->hasUnsavedChanges(), !reverted);
    // Reverting brings back the 1px written in styles; otherwise the edited value blue has to be
    // there still.
    QCOMPARE(file->rulesets().first()->properties().first().value,
             reverted ? QStringLiteral("1px") : QStringLiteral("blue"));
    QCOMPARE(workspace.selectedFile(), a);
    // Reverting the selected file drops the ruleset selection; reverting
    // another file leaves it.
    const bool rulesetKept = !(reverted && target == RevertTarget::SelectedFile);
    QCOMPARE(bool(workspace.selectedRuleset()), rulesetKept);
}

void tst_SidebarView::revertWithoutAWindowAsksNothing()
{
    OpenedFolder folder;
    QVERIFY(folder.open({{QStringLiteral("a.css"), styles}}));
    // The test rests on there being no window at all to ask in, so one left active by an earlier
    // test has to be ruled out.
    QVERIFY(!QApplication::activeWindow());
    SidebarView view(folder.workspace.get()); // never shown
    const CSSFilePtr file = folder.file(QStringLiteral("a.css"));
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    ScriptedAlerts alerts;
    // An agreeing answer is ready on purpose: were the question asked after all, the file would be
    // reverted and the last check would fail too.
    alerts.alertAnswers = {QStringLiteral("Revert")};

    view.controller()->confirmRevert(file);
    QVERIFY(letOneTurnPass());

    QVERIFY(alerts.alertRequests.isEmpty());
    QVERIFY(file->hasUnsavedChanges());
}

// The glyph and the dot get their colours separately. The dot's colour is given for saved files as
// well, so the table covers those rows too.
void tst_SidebarView::markColors_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QPalette::ColorRole>("glyph"); // NoRole: the faded text colour
    QTest::addColumn<QPalette::ColorRole>("dot");

    QTest::newRow("saved, not selected") << false << false << false << QPalette::NoRole << QPalette::Highlight;
    QTest::newRow("saved, selected") << true << false << false << QPalette::Text << QPalette::Highlight;
    QTest::newRow("unsaved, not selected") << false << true << true << QPalette::Highlight << QPalette::Highlight;
    // On the highlight of a focused list a mark in the Highlight colour would vanish, so both
    // marks switch to HighlightedText.
    QTest::newRow("unsaved, selected, list focused")
        << true << true << true << QPalette::HighlightedText << QPalette::HighlightedText;
    // With the focus elsewhere the marks differ: the dot is back to Highlight while the glyph
    // takes the text colour.
    QTest::newRow("unsaved, selected, focus elsewhere")
        << true << true << false << QPalette::Text << QPalette::Highlight;
}

void tst_SidebarView::markColors()
{
    QFETCH(bool, selected);
    QFETCH(bool, unsaved);
    QFETCH(bool, focused);
    QFETCH(QPalette::ColorRole, glyph);
    QFETCH(QPalette::ColorRole, dot);
    QPalette palette;
    // Three colours that cannot be mistaken for each other, so a mixed-up palette role shows as a
    // failure.
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::blue);

    const SidebarDelegate::MarkColors colors = SidebarDelegate::markColors(palette, selected, unsaved, focused);
    if (glyph == QPalette::NoRole) {
        // rgb() leaves the alpha value out, so this compares the plain colour only; the line below
        // then requires it to be partly see-through.
        QCOMPARE(colors.glyph.rgb(), QColor(Qt::black).rgb());
        QVERIFY(colors.glyph.alphaF() < 1);
    } else {
        QCOMPARE(colors.glyph, palette.color(glyph));
    }
    QCOMPARE(colors.dot, palette.color(dot));
}

void tst_SidebarView::deleteAndDuplicateFromTheRow()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    ScriptedAlerts alerts;

    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b.css")), QStringLiteral("Duplicate")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("b copy.css")).isValid());
    // The copy takes over the selection from a.css, although the item was triggered on b.css.
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("b copy.css"));
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("b copy.css"))});

    // Used up in order: the first Delete is cancelled and the second goes through, so a single
    // script covers both outcomes.
    alerts.alertAnswers = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b copy.css")), QStringLiteral("Delete…")));
    // Lets a deletion that ignored the Cancel take effect before the row is checked.
    QVERIFY(letOneTurnPass());
    QVERIFY(sidebar.row(QStringLiteral("b copy.css")).isValid());
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("b copy.css")), QStringLiteral("Delete…")));
    QTRY_VERIFY(!sidebar.row(QStringLiteral("b copy.css")).isValid());
    QCOMPARE(alerts.alertRequests.size(), 2);
    // The deleted copy was the selected file, so the selection has to move on to a file that still
    // exists.
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("a.css"));
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("a.css"))});
}

void tst_SidebarView::newFileAndFolderHere()
{
    ShownSidebar sidebar;
    QVERIFY(
        sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/"), {}}, {QStringLiteral("shut/"), {}}}));
    auto &workspace = *sidebar.folder.workspace;
    const QModelIndex sub = sidebar.row(QStringLiteral("sub"));

    QVERIFY(sidebar.trigger(sub, QStringLiteral("New CSS File Here")));
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("sub/untitled.css"))));
    // The new file is selected as well as opened for renaming, so the two steps must not undo each
    // other.
    QCOMPARE(workspace.selectedFile()->name(), QStringLiteral("untitled.css"));
    QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("sub/untitled.css"))));

    // In a collapsed folder: selected, but the folder stays shut and the
    // rename waits until it is opened.
    const QModelIndex shut = sidebar.row(QStringLiteral("shut"));
    sidebar.tree()->collapse(shut);
    QVERIFY(sidebar.trigger(shut, QStringLiteral("New CSS File Here")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("shut/untitled.css")).isValid());
    QVERIFY(letOneTurnPass());
    const QModelIndex created = sidebar.row(QStringLiteral("shut/untitled.css"));
    // The new row is selected in the tree although its folder is shut and it cannot be seen.
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{created});
    QVERIFY(!sidebar.tree()->isExpanded(shut));
    QVERIFY(!sidebar.renameField(created));
    // The id stays with the workspace until the field can be shown; it is cleared once the folder
    // is expanded below.
    QVERIFY(workspace.pendingRenameFileId());

    sidebar.tree()->expand(shut);
    // The same index is used before and after, since expanding a folder changes only the view and
    // not the model.
    QTRY_VERIFY(sidebar.renameField(created));
    QVERIFY(!workspace.pendingRenameFileId());
}

void tst_SidebarView::dropMovesADirtySelectedFileWithItsEdits()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("target/other.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), file);
    // The move must carry the edit along in memory. A reload from the new place would bring back
    // 1px, because blue was never written to disk.
    editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(file->hasUnsavedChanges());

    QMimeData data;
    // The drag is described by the file's URL alone, as a real one would hand it over.
    data.setUrls({file->url()});
    // Dropped on the file row inside the folder: into that folder.
    QVERIFY(
        sidebar.model()->dropMimeData(&data, Qt::MoveAction, -1, -1, sidebar.row(QStringLiteral("target/other.css"))));

    // The drop is accepted at once, but the row may show up under its new path only later.
    QTRY_VERIFY(sidebar.row(QStringLiteral("target/a.css")).isValid());
    // The whole model is compared, which also shows that the old row at the top level is gone and
    // that a.css is sorted in before other.css.
    QCOMPARE(modelLines(*sidebar.model()),
             (QStringList{QStringLiteral("target/"), QStringLiteral("  a.css"), QStringLiteral("  other.css")}));
    QCOMPARE(workspace.selectedFile(), file);
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->rulesets().first()->properties().first().value, QStringLiteral("blue"));
    QCOMPARE(sidebar.model()->file(sidebar.row(QStringLiteral("target/a.css"))), file);
    QTRY_COMPARE(sidebar.tree()->selectionModel()->selectedRows(),
                 QModelIndexList{sidebar.row(QStringLiteral("target/a.css"))});
}

void tst_SidebarView::bottomBar()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QToolButton *newButton = sidebar.view->newMenuButton();
    QVERIFY(newButton->isVisible());
    QVERIFY(sidebar.view->openFolderButton()->isVisible());
    QCOMPARE(sidebar.view->openFolderButton()->toolTip(), QStringLiteral("Open Folder in New Window…"));
    QCOMPARE(newButton->toolTip(), QStringLiteral("New…"));
    QStringList items;
    for (QAction *action : newButton->menu()->actions())
        items.append(action->text());
    QCOMPARE(items, (QStringList{QStringLiteral("New CSS File"), QStringLiteral("New Folder")}));

    // "New CSS File" goes beside the selected file.
    newButton->menu()->actions().at(0)->trigger();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled.css"))));
    // Triggered while the field for the new file is still open, so starting the next rename must
    // cope with one already under way.
    newButton->menu()->actions().at(1)->trigger();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))));

    // With no folder open there is nowhere to create anything, so the New button goes. The button
    // for opening a folder has to stay, as the way out of this state.
    sidebar.folder.workspace->closeProject();
    QTRY_COMPARE(sidebar.model()->rowCount(), 0);
    QVERIFY(!newButton->isVisible());
    QVERIFY(sidebar.view->openFolderButton()->isVisible());
    QCOMPARE(sidebar.view->headerLabel()->text(), QStringLiteral("No Folder Open"));
}

void tst_SidebarView::openFolderInNewWindow_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void tst_SidebarView::openFolderInNewWindow()
{
    QFETCH(bool, chosen);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QTemporaryDir other;
    // The store is shared by the whole program, and the row "chosen" leaves an entry in it.
    // Without this the row "cancelled" could not expect an empty list.
    RecentFoldersStore::shared().clear();
    ScriptedAlerts alerts;
    // With no answer given the chooser counts as cancelled.
    if (chosen)
        alerts.folderAnswers = {QUrl::fromLocalFile(other.path())};
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy requested(sidebar.view.get(), &SidebarView::openFolderInNewWindowRequested);

    QTest::mouseClick(sidebar.view->openFolderButton(), Qt::LeftButton);
    // The chooser runs after the click has been handled.
    QCOMPARE(alerts.folderRequests.size(), 0);
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, QStringLiteral("Open Folder"));
    QCOMPARE(alerts.folderRequests.first().message, QStringLiteral("Choose a folder containing CSS files"));

    if (chosen) {
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toUrl(), QUrl::fromLocalFile(other.path()));
        // Position 0: the folder just chosen heads the list. value() gives an empty URL on an
        // empty list, so a missing entry fails the comparison and does not crash.
        QCOMPARE(RecentFoldersStore::shared().folders().value(0), QUrl::fromLocalFile(other.path()));
    } else {
        QCOMPARE(requested.size(), 0);
        QVERIFY(RecentFoldersStore::shared().folders().isEmpty());
    }
    // This window's folder stays.
    QCOMPARE(sidebar.folder.workspace->folderUrl(), std::optional<QUrl>(QUrl::fromLocalFile(sidebar.folder.root())));
}

namespace {

// The rows a screen reader reads under the tree, by name; "missing" or
// "misplaced" where a child is not where the tree says it is.
QStringList shownRowNames(QAccessibleInterface *tree)
{
    QStringList names;
    // Child 0 is the column header, hidden: QTreeView counts it in the
    // child numbers of its own events.
    for (int i = 1; i < tree->childCount(); ++i) {
        QAccessibleInterface *row = tree->child(i);
        if (!row)
            return {u"missing"_qs};
        // A round trip for each child: the number it is fetched by must be the number the tree
        // reports for it, and its parent must be the tree itself. Rows are flat children here,
        // even those inside folders.
        if (tree->indexOfChild(row) != i || row->parent() != tree || row->role() != QAccessible::TreeItem)
            return {u"misplaced"_qs};
        names.append(row->text(QAccessible::Name));
    }
    return names;
}

// The names of the rows the focus events heard name.
QStringList heardFocus;

// A plain function, because Qt's update handler is a function pointer and cannot carry state; what
// it hears therefore goes into heardFocus. Events other than focus are ignored, and a focus event
// without an interface is noted as "nothing", so it is not lost.
void hearFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *node = event->accessibleInterface();
    heardFocus.append(node ? node->text(QAccessible::Name) : u"nothing"_qs);
}

} // namespace

void tst_SidebarView::screenReaderReadsTheShownRowsInOrder()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show(
        {{u"a.css"_qs, styles}, {u"sub/b.css"_qs, styles}, {u"sub/c.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    QVERIFY(tree);
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(tree->text(QAccessible::Name), u"Files"_qs);
    QAccessibleInterface *header = tree->child(0);
    QVERIFY(header);
    QCOMPARE(header->role(), QAccessible::ColumnHeader);
    // The header is not on screen, yet it has to keep number 0. The first row is therefore child 1
    // throughout these tests.
    QVERIFY(header->state().invisible);
    QCOMPARE(tree->indexOfChild(header), 0);

    // Folders first, as the tree shows them.
    const QStringList all{u"sub"_qs, u"b.css"_qs, u"c.css"_qs, u"a.css"_qs, u"z.css"_qs};
    QCOMPARE(shownRowNames(tree), all);
    QAccessibleInterface *folder = tree->child(1);
    QVERIFY(folder->state().expandable && folder->state().expanded);
    // The children are header 0, sub 1, b.css 2, c.css 3, a.css 4 and z.css 5, so this is a file
    // at the top level.
    QVERIFY(!tree->child(4)->state().expandable);

    // A collapsed folder's files are not shown, and not read.
    sidebar.tree()->collapse(sidebar.row(u"sub"_qs));
    QCOMPARE(shownRowNames(tree), (QStringList{u"sub"_qs, u"a.css"_qs, u"z.css"_qs}));
    // The interface fetched before the collapse is asked again: it must report the new state and
    // not the one it was made in.
    QVERIFY(folder->state().collapsed && !folder->state().expanded);
    QCOMPARE(tree->indexOfChild(folder), 1);
    sidebar.tree()->expand(sidebar.row(u"sub"_qs));
    QCOMPARE(shownRowNames(tree), all);

    // A file that comes is read where it shows; the rows after it move on.
    QAccessibleInterface *last = tree->child(5);
    sidebar.folder.workspace->createNewFile();
    QTRY_VERIFY(sidebar.row(u"untitled.css"_qs).isValid());
    QCOMPARE(shownRowNames(tree),
             (QStringList{u"sub"_qs, u"b.css"_qs, u"c.css"_qs, u"a.css"_qs, u"untitled.css"_qs, u"z.css"_qs}));
    // untitled.css sorts in before z.css and takes number 5, so the interface held from before
    // must now be found at 6 and still read z.css.
    QCOMPARE(tree->indexOfChild(last), 6);
    QCOMPARE(last->text(QAccessible::Name), u"z.css"_qs);
}

// Qt's own tree marks its current row focused wherever the keyboard is: a
// screen reader would find the file's row focused beside the card or text
// that holds the keyboard.
void tst_SidebarView::onlyTheRowWithTheKeyboardSaysFocused()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{u"a.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QVERIFY(sidebar.activate());
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.tree());
    sidebar.tree()->setCurrentIndex(sidebar.row(u"z.css"_qs));
    QAccessibleInterface *first = tree->child(1);
    QAccessibleInterface *current = tree->child(2);
    QCOMPARE(current->text(QAccessible::Name), u"z.css"_qs);
    // Being selected and having the keyboard are separate states: this one holds while the focus
    // is elsewhere, the other must not.
    QVERIFY(current->state().selected);

    // Any button of the view will do, as long as it can take the keyboard away from the tree.
    auto *elsewhere = sidebar.view->findChild<QToolButton *>();
    QVERIFY(elsewhere);
    elsewhere->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    QVERIFY(!current->state().focused);
    QVERIFY(!tree->state().focused);

    // Emptied right before the sink is set and the focus moved, so the list holds only what this
    // one focus change causes.
    heardFocus.clear();
    velorin::look::accessibility::setSinkForTests(hearFocus);
    // Removes the sink on every way out, including the early return of a failed check, so later
    // tests do not report to it.
    const auto noSink = qScopeGuard([] { velorin::look::accessibility::setSinkForTests(nullptr); });
    sidebar.tree()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    QVERIFY(current->state().focused);
    // The row holds the keyboard; the tree does not say so too.
    QVERIFY(!tree->state().focused);
    QCOMPARE(tree->focusChild(), current);
    // Told of once the tree has taken the focus (again, on a window
    // manager, when the window's activation brings the focus in once more).
    QTRY_VERIFY(!heardFocus.isEmpty());
    // The same row may be named more than once, which is fine; any other name would still be left
    // in the list and fail the comparison.
    heardFocus.removeDuplicates();
    QCOMPARE(heardFocus, QStringList{u"z.css"_qs});

    // Moving inside the tree must move the focused state along, from z.css to a.css, with just one
    // of the two rows claiming it.
    QTest::keyClick(sidebar.tree(), Qt::Key_Up);
    QVERIFY(first->state().focused);
    QVERIFY(!current->state().focused);
    QCOMPARE(tree->focusChild(), first);
}

// QTreeView tells of the current row by its own child number: the tree's
// interface must find the same row there. Only with a bridge listening
// (the desktop tier's run of this test) does Qt send those events.
void tst_SidebarView::qtsOwnFocusEventsNameTheRowTheyMean()
{
    if (!QAccessible::isActive())
        QSKIP("Qt tells of the tree's rows only while an accessibility bridge listens");
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{u"a.css"_qs, styles}, {u"sub/b.css"_qs, styles}, {u"z.css"_qs, styles}}));
    QVERIFY(sidebar.activate());
    sidebar.tree()->setCurrentIndex(sidebar.row(u"sub"_qs));
    sidebar.tree()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    // Lets events from the activation and the first focus run out before the list is emptied, so
    // that only the key presses are recorded.
    QVERIFY(letOneTurnPass());
    heardFocus.clear();
    QAccessible::installUpdateHandler(hearFocus);
    // The handler is global to Qt, so it is taken out again even when the comparison below fails.
    const auto noHandler = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(sidebar.tree(), Qt::Key_Down);
    // From sub the three presses go to b.css, a.css and z.css. Were the numbers off by one, each
    // event would name a neighbour of the row it means.
    QCOMPARE(heardFocus, (QStringList{u"b.css"_qs, u"a.css"_qs, u"z.css"_qs}));
}

// Starts a QApplication, which the widgets, the window activation and the key and mouse events of
// these tests need, unlike the tests of the bare tree.
QTEST_MAIN(tst_SidebarView)
#include "tst_sidebarview.moc"
