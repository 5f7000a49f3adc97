/*
 * Drives real main windows over small folders of stylesheets and checks which screen, column or
 * panel is visible, how wide it is and what it says. Tests act through the workspace, through
 * mouse and key events, or by changing files on disk as another program would, and then look
 * widgets up by object name or accessor. Checks that depend on the event loop are retried, the
 * rest expect the result at once. Dialogs are answered by a script that must be filled before the
 * click or call that asks. init() gives each test its own directory, and cleanup() closes the
 * windows before deleting it.
 */
#include "AppFixture.h"
#include "ScannedWindow.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "ContentView.h"
#include "EmptyFolderView.h"
#include "AppLook.h"
#include "MainDetailView.h"
#include "MainWindow.h"
#include "ProminentButton.h"
#include "SplitView.h"
#include "WelcomeView.h"
#include "WindowCommands.h"

#include "canvas/CanvasController.h"
#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/ComboBox.h"
#include "canvas/MediaQuerySheet.h"
#include "canvas/NodeCanvasView.h"
#include "canvas/ToolbarTextField.h"
#include "code/CodeEditorView.h"
#include "properties/PropertyEditorController.h"
#include "properties/PropertyEditorView.h"
#include "properties/ElidedLabel.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/AutocompleteField.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarView.h"
#include "variables/VariablesPanel.h"
#include "look/Palette.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>

using namespace velorin;
using app::ContentView;
using app::MainWindow;
using test::editFirstValue;
using test::writeFile;
using velorin::test::showWindowOn;

Q_DECLARE_METATYPE(ContentView::Content)

namespace {

// What a row does to the window once its folder is open. DeleteLastFile removes other/c.css, so it
// only fits a row that opens the folder "other".
enum class Step { None, CloseProject, DeleteLastFile };

// The visible text of the label named name inside parent.
QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    // The marker text keeps a missing label apart from an empty one: checks that expect QString()
    // pass on a blank label but fail when the label is gone.
    return label ? label->text() : QStringLiteral("<no label>");
}

// Whether widget is the page its stacked parent shows.
bool isCurrentPage(const QWidget *widget)
{
    // Climbs from widget to the nearest stacked ancestor and asks whether the branch it came up
    // through is the current page. Widget may thus sit deep inside the page. Stacks further out
    // are not looked at, and a widget outside any stack gives false. The argument must not be
    // null, since its parent is read at once.
    for (const QWidget *child = widget; child->parentWidget(); child = child->parentWidget()) {
        if (const auto *stack = qobject_cast<const QStackedWidget *>(child->parentWidget()))
            return stack->currentWidget() == child;
    }
    return false;
}

} // namespace

// What a window shows for its workspace: the welcome and empty-folder
// screens, the split layout with its columns, and the panes' widths.
class tst_WindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void contentFollowsTheWorkspace_data();
    void contentFollowsTheWorkspace();
    void welcomeScreenShowsItsTexts();
    void welcomeScreenOpensTheChosenFolderHere();
    void welcomeInTheColumnAsksAboutUnsavedFiles_data();
    void welcomeInTheColumnAsksAboutUnsavedFiles();
    void emptyFolderScreenNamesTheFolder();
    void emptyFolderScreenSaysTheFolderWentAway();
    void newFileLeavesTheEmptyFolderScreen_data();
    void newFileLeavesTheEmptyFolderScreen();
    void columnHeaderShowsTheFileAndItsEditedMark();
    void titleMarksAFileRewrittenAsUnreadableText();
    void canvasShowsTheSelectedFilesCards();
    void secondaryTextFollowsAPaletteChange();
    void propertyPanelFollowsTabAndFile_data();
    void propertyPanelFollowsTabAndFile();
    void addPropertyRequestSwitchesToTheNodesTab();
    void canvasToolBarSitsInTheWindowToolBar();
    void panelMediaQuerySheet();
    void panelComesBackAtItsWidth();
    void panelNamesAreWholeAtTheDefaultSize();
    void sidebarButtonHidesAndShowsTheSidebar();
    void sidebarKeepsItsWidthLimits();
    void sidebarDraggedShutComesBackWithOneClick();

private:
    // Usable only between init() and cleanup(), because m_dir is null outside a test.
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }

    // Lives as long as the test object, so all tests share it, while m_dir is replaced for each
    // one.
    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_WindowLayout::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the test functions, so none runs without the
    // temporary settings.
    QVERIFY(m_settings.isValid());
}

void tst_WindowLayout::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Tests rely on this folder's contents: two files, a.css opened first and b.css at index 1,
    // with one ruleset each.
    QVERIFY(writeFile(path(QStringLiteral("site/a.css")), "a{color:red}"));
    QVERIFY(writeFile(path(QStringLiteral("site/b.css")), "b{color:blue}"));
    QVERIFY(writeFile(path(QStringLiteral("other/c.css")), "c{color:green}"));
    // The byte E9 is an accented letter in Latin-1, but on its own before a quote it is not valid
    // UTF-8, which makes this stylesheet unreadable as text. The escaped quote right after it also
    // ends the hex escape, which would otherwise swallow further hex digits.
    QVERIFY(writeFile(path(QStringLiteral("latin/a.css")), "a{content:\"caf\xe9\"}"));
    // mkpath() creates the parent as well. The folder holds a subfolder and a text file, so its
    // screen appears for want of stylesheets and not because the folder is bare. The spaces in its
    // name show up again in the quoted message.
    QVERIFY(QDir().mkpath(path(QStringLiteral("my empty site/sub"))));
    QVERIFY(writeFile(path(QStringLiteral("my empty site/notes.txt")), "x"));
}

void tst_WindowLayout::cleanup()
{
    // The windows go first, so that none still has the folder open when reset() deletes it from
    // disk.
    test::closeEverything();
    m_dir.reset();
}

// Each row names the folder to open, what then happens to it, the state ContentView should report
// and the one screen that should be visible. State and screen are separate columns because Split
// can show either the canvas or an empty-folder screen beside the sidebar.
void tst_WindowLayout::contentFollowsTheWorkspace_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Step>("step");
    QTest::addColumn<ContentView::Content>("expected");
    QTest::addColumn<QString>("shown"); // the screen on view, beside the sidebar or alone

    QTest::newRow("no folder") << QString() << Step::None << ContentView::Content::Welcome << "welcome";
    QTest::newRow("folder without stylesheets")
        << QStringLiteral("my empty site") << Step::None << ContentView::Content::EmptyFolder << "empty folder";
    QTest::newRow("folder with stylesheets")
        << QStringLiteral("site") << Step::None << ContentView::Content::Split << "canvas";
    QTest::newRow("project closed") << QStringLiteral("site") << Step::CloseProject << ContentView::Content::Welcome
                                    << "welcome";
    QTest::newRow("last file vanished") << QStringLiteral("other") << Step::DeleteLastFile
                                        << ContentView::Content::EmptyFolder << "empty folder";
    // The sidebar lists it, greyed, with why it cannot be opened; beside
    // it, the screen of a folder with nothing to edit.
    QTest::newRow("folder with an unreadable stylesheet only")
        << QStringLiteral("latin") << Step::None << ContentView::Content::Split << "empty folder beside the sidebar";
}

void tst_WindowLayout::contentFollowsTheWorkspace()
{
    QFETCH(QString, folder);
    QFETCH(Step, step);
    QFETCH(ContentView::Content, expected);
    QFETCH(QString, shown);

    // A row without a folder gets a plain window with no project; the others are opened on their
    // folder under the temporary directory.
    MainWindow *window = folder.isEmpty() ? new MainWindow : showWindowOn(path(folder));
    window->show();
    switch (step) {
    case Step::None:
        break;
    case Step::CloseProject:
        window->workspace()->closeProject();
        break;
    case Step::DeleteLastFile:
        // Makes sure the window had reached the split layout first, so that the later EmptyFolder
        // state can only come from the deletion.
        QCOMPARE(window->contentView()->content(), ContentView::Content::Split);
        QVERIFY(QFile::remove(path(QStringLiteral("other/c.css"))));
        break;
    }

    ContentView *content = window->contentView();
    // The file is deleted behind the application's back, so the window learns of it only once
    // events are processed; hence the retry.
    QTRY_COMPARE(content->content(), expected);
    // The casts give the branches of the conditional one common type, QWidget pointer. For Split
    // the page is the whole splitter, whichever screen stands beside the sidebar.
    QVERIFY(isCurrentPage(expected == ContentView::Content::Welcome ? static_cast<QWidget *>(content->welcomeView())
                              : expected == ContentView::Content::EmptyFolder
                              ? static_cast<QWidget *>(content->emptyFolderView())
                              : static_cast<QWidget *>(content->sidebarSplitView())));
    const QList<std::pair<QString, const QWidget *>> screens{
        {QStringLiteral("welcome"), content->welcomeView()},
        {QStringLiteral("empty folder"), content->emptyFolderView()},
        {QStringLiteral("canvas"), content->mainDetailView()},
        {QStringLiteral("empty folder beside the sidebar"), content->emptyFolderBesideSidebar()}};
    // Checks all four screens against the one expected name, so a second screen left visible fails
    // too. For "latin" the empty-folder screen beside the sidebar must show while the stand-alone
    // one stays hidden.
    for (const auto &[name, screen] : screens)
        QVERIFY2(screen->isVisible() == (name == shown), qPrintable(name));
    QCOMPARE(window->findChild<sidebar::SidebarView *>()->isVisible(), expected == ContentView::Content::Split);
    // The one unreadable file still takes a row in the sidebar, which is why this folder gets the
    // split layout at all.
    if (folder == u"latin")
        QTRY_COMPARE(window->findChild<sidebar::SidebarView *>()->model()->rowCount(), 1);
    // The sidebar button belongs to the split layout alone.
    auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("windowToolBar"));
    QVERIFY(toolBar);
    QCOMPARE(toolBar->isVisible(), expected == ContentView::Content::Split);
    QVERIFY(window->minimumSize().width() >= 900 && window->minimumSize().height() >= 600);
}

void tst_WindowLayout::welcomeScreenShowsItsTexts()
{
    MainWindow window;
    window.show();
    app::WelcomeView *welcome = window.contentView()->welcomeView();
    QCOMPARE(labelText(welcome, "productName"), QStringLiteral("Velorin"));
    QCOMPARE(labelText(welcome, "tagline"), QStringLiteral("A visual workspace for your stylesheets."));
    QStringList titles;
    for (const QLabel *label : welcome->findChildren<QLabel *>(QStringLiteral("featureTitle")))
        titles.append(label->text());
    // The lists are compared in order, so the features must also appear in this sequence.
    QCOMPARE(titles,
             (QStringList{QStringLiteral("Rulesets as nodes"), QStringLiteral("Visual property editing"),
                          QStringLiteral("Variables resolved live")}));
    QCOMPARE(welcome->openFolderButton()->text(), QStringLiteral("Open Folder\u2026"));
    // The list narrows with the window but never grows past 380.
    QVERIFY(welcome->findChild<QWidget *>(QStringLiteral("featureList"))->width() <= 380);
}

// Clicks the button twice: the first time the folder dialog is cancelled and the window must stay
// without a project, the second time a folder is chosen and must open in this same window.
void tst_WindowLayout::welcomeScreenOpensTheChosenFolderHere()
{
    test::ScriptedAlerts alerts;
    MainWindow window;
    window.show();
    // Counted before any click and compared at the end, so that a folder opened in a new window
    // would be noticed.
    const int windows = QApplication::topLevelWidgets().size();

    // An empty optional stands for a dialog closed without a choice. The request is awaited
    // because the dialog need not be asked for within the click itself.
    alerts.folderAnswers = {std::nullopt};
    QTest::mouseClick(window.contentView()->welcomeView()->openFolderButton(), Qt::LeftButton);
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QCOMPARE(alerts.folderRequests.first().prompt, QStringLiteral("Open Folder"));
    QVERIFY(!window.workspace()->folderUrl());

    alerts.folderAnswers = {QUrl::fromLocalFile(path(QStringLiteral("site")))};
    QTest::mouseClick(window.contentView()->welcomeView()->openFolderButton(), Qt::LeftButton);
    QTRY_COMPARE(window.contentView()->content(), ContentView::Content::Split);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(alerts.alertRequests.isEmpty());
}

// The answers fall into two groups: Save and Don't Save let the new folder replace the old one,
// Cancel and a dismissed alert keep it. Only Save changes the disk, and it writes the rule laid
// out over several lines, so a{color:red} with its value edited to lime becomes the three-line
// text below.
void tst_WindowLayout::welcomeInTheColumnAsksAboutUnsavedFiles_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("Save") << std::optional<QString>(QStringLiteral("Save")) << true
                          << QByteArray("a {\n    color: lime;\n}\n");
    QTest::newRow("Don't Save") << std::optional<QString>(QStringLiteral("Don't Save")) << true
                                << QByteArray("a{color:red}");
    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel")) << false << QByteArray("a{color:red}");
    QTest::newRow("dismissed") << std::optional<QString>() << false << QByteArray("a{color:red}");
}

void tst_WindowLayout::welcomeInTheColumnAsksAboutUnsavedFiles()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, replaced);
    QFETCH(QByteArray, onDisk);

    test::ScriptedAlerts alerts;
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const workspace::WorkspacePtr workspace = window->workspace();
    // Held here so that the file can still be examined after its folder has been replaced in the
    // workspace.
    const model::CSSFilePtr file = workspace->files().first();
    editFirstValue(*file, QStringLiteral("lime"));
    QTRY_VERIFY(file->hasUnsavedChanges());
    // With the project open but no file selected, the centre column shows its own welcome page.
    // That page, not the full-window one, is clicked below, which is why it is looked up inside
    // contentColumn.
    workspace->setSelectedFile(nullptr);

    auto *column = window->findChild<QWidget *>(QStringLiteral("contentColumn"));
    auto *welcome = column->findChild<app::WelcomeView *>();
    QVERIFY(welcome && isCurrentPage(welcome));
    // Both answers are queued before the click, because one click leads to the folder dialog and
    // to the alert about a.css.
    alerts.folderAnswers = {QUrl::fromLocalFile(path(QStringLiteral("other")))};
    alerts.alertAnswers = {answer};
    QTest::mouseClick(welcome->openFolderButton(), Qt::LeftButton);
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, QStringLiteral("Save changes to \"a.css\" before closing?"));
    QCOMPARE(test::ScriptedAlerts::buttonTitles(alerts.alertRequests.first()),
             (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));

    const QString expectedFolder = path(replaced ? QStringLiteral("other") : QStringLiteral("site"));
    QTRY_COMPARE(workspace->folderUrl().value_or(QUrl()).toLocalFile(), expectedFolder);
    // Save is the only answer that clears the mark. Cancel and dismissal keep the project and its
    // edit, so !replaced is true; Don't Save replaces the folder but leaves the dropped file
    // object unsaved, so the second half is true. For Save both halves are false.
    QTRY_COMPARE(file->hasUnsavedChanges(), !replaced || answer == QStringLiteral("Don't Save"));
    QCOMPARE(test::readFile(path(QStringLiteral("site/a.css"))), onDisk);
}

// Opens one folder without stylesheets and, from its screen, another. The texts are checked
// without waiting the first time, as showWindowOn() returns with the folder already shown.
void tst_WindowLayout::emptyFolderScreenNamesTheFolder()
{
    test::ScriptedAlerts alerts;
    MainWindow *window = showWindowOn(path(QStringLiteral("my empty site")));
    app::EmptyFolderView *empty = window->contentView()->emptyFolderView();
    QCOMPARE(empty->messageLabel()->text(), QStringLiteral("\"my empty site\" doesn't contain any CSS files."));
    QCOMPARE(empty->newFileButton()->text(), QStringLiteral("New CSS File"));
    QCOMPARE(empty->openDifferentFolderButton()->text(), QStringLiteral("Open Different Folder\u2026"));

    // Another folder without stylesheets: the same screen, the new name.
    QVERIFY(QDir().mkpath(path(QStringLiteral("bare"))));
    alerts.folderAnswers = {QUrl::fromLocalFile(path(QStringLiteral("bare")))};
    QTest::mouseClick(empty->openDifferentFolderButton(), Qt::LeftButton);
    // The new name is awaited first: the content was already EmptyFolder before the click, so that
    // state alone would not show that the folder changed.
    QTRY_COMPARE(empty->messageLabel()->text(), QStringLiteral("\"bare\" doesn't contain any CSS files."));
    QTRY_COMPARE(window->contentView()->content(), ContentView::Content::EmptyFolder);
}

// Renames the open folder away and back, as a file manager would. The same screen serves as for a
// folder without stylesheets, but with a message that the folder is gone, still under its old
// name.
void tst_WindowLayout::emptyFolderScreenSaysTheFolderWentAway()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    QCOMPARE(window->contentView()->content(), ContentView::Content::Split);
    app::EmptyFolderView *empty = window->contentView()->emptyFolderView();

    QVERIFY(QDir().rename(path(QStringLiteral("site")), path(QStringLiteral("site moved"))));

    QTRY_COMPARE(window->contentView()->content(), ContentView::Content::EmptyFolder);
    QCOMPARE(empty->messageLabel()->text(),
             QStringLiteral("\"site\" is no longer there: another application moved, renamed or deleted it."));

    // Moved back, it is found again.
    QVERIFY(QDir().rename(path(QStringLiteral("site moved")), path(QStringLiteral("site"))));
    // Nothing in the test reopens the folder: the window has to notice its return, list both files
    // again and drop the missing mark.
    QTRY_COMPARE(window->contentView()->content(), ContentView::Content::Split);
    QCOMPARE(window->workspace()->files().size(), 2);
    QVERIFY(!window->workspace()->isFolderMissing());
}

// The screen exists twice, alone in the window and beside the sidebar, and its button has to work
// in both places.
void tst_WindowLayout::newFileLeavesTheEmptyFolderScreen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("alone") << QStringLiteral("my empty site");
    QTest::newRow("beside the sidebar") << QStringLiteral("latin");
}

void tst_WindowLayout::newFileLeavesTheEmptyFolderScreen()
{
    QFETCH(QString, folder);
    MainWindow *window = showWindowOn(path(folder));
    ContentView *content = window->contentView();
    // Takes whichever of the two screens the folder brought up: the stand-alone one for "my empty
    // site", the one beside the sidebar for "latin".
    app::EmptyFolderView *empty =
        content->emptyFolderView()->isVisible() ? content->emptyFolderView() : content->emptyFolderBesideSidebar();
    QVERIFY(empty->isVisible());
    // The wording is the same for "latin", although that folder holds a stylesheet, because the
    // file cannot be read.
    QCOMPARE(empty->messageLabel()->text(), u'"' + folder + QStringLiteral("\" doesn't contain any CSS files."));
    QTest::mouseClick(empty->newFileButton(), Qt::LeftButton);
    // From here on nothing is retried: by the time the click returns, the file must be on disk and
    // selected, and the canvas must have taken the screen's place.
    QCOMPARE(content->content(), ContentView::Content::Split);
    QVERIFY(QFileInfo::exists(path(folder + QStringLiteral("/untitled.css"))));
    QCOMPARE(window->workspace()->selectedFile()->name(), QStringLiteral("untitled.css"));
    QVERIFY(content->mainDetailView()->isVisible());
    QVERIFY(!empty->isVisible());
}

// Follows the header and the window's modified flag through an edit, a change of file and a save.
// The header speaks for the selected file alone, the flag for the whole window, and the two part
// ways while b.css is shown.
void tst_WindowLayout::columnHeaderShowsTheFileAndItsEditedMark()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    auto *column = window->findChild<QWidget *>(QStringLiteral("contentColumn"));
    const model::CSSFilePtr file = window->workspace()->selectedFile();
    QCOMPARE(labelText(column, "fileTitle"), QStringLiteral("a.css"));
    QCOMPARE(labelText(column, "editedLabel"), QString());
    // The [*] is Qt's placeholder for the modified mark. windowTitle() returns it unexpanded
    // whether or not there are changes, so the mark itself is checked through isWindowModified().
    QCOMPARE(window->windowTitle(), QStringLiteral("a.css[*]"));
    QVERIFY(!window->isWindowModified());

    editFirstValue(*file, QStringLiteral("lime"));
    QTRY_COMPARE(labelText(column, "editedLabel"), QStringLiteral("Edited"));
    QVERIFY(window->isWindowModified());

    // Another file: its own name, and no "Edited", while the window still
    // holds an unsaved file.
    window->workspace()->setSelectedFile(window->workspace()->files().at(1));
    QCOMPARE(labelText(column, "fileTitle"), QStringLiteral("b.css"));
    QCOMPARE(labelText(column, "editedLabel"), QString());
    QVERIFY(window->isWindowModified());

    // A false result means the save reported no error. b.css is still selected here, so the file
    // is saved without being the one on view.
    QVERIFY(!file->save());
    window->workspace()->setSelectedFile(file);
    QTRY_VERIFY(!window->isWindowModified());
    QCOMPARE(labelText(column, "editedLabel"), QString());
}

// Another program rewrote the shown file in another encoding: the title says
// that what the window shows is not what is on disk, until it is saved.
void tst_WindowLayout::titleMarksAFileRewrittenAsUnreadableText()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const model::CSSFilePtr file = window->workspace()->selectedFile();
    QCOMPARE(window->windowTitle(), QStringLiteral("a.css[*]"));

    QVERIFY(writeFile(path(QStringLiteral("site/a.css")), "a{content:\"caf\xe9\"}"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("a.css (Changed on Disk)[*]"));
    // The user edited nothing, so the mismatch with the disk shows in the title alone and the
    // window does not count as modified.
    QVERIFY(!window->isWindowModified());

    // Another file selected: its own title.
    window->workspace()->setSelectedFile(window->workspace()->files().at(1));
    QCOMPARE(window->windowTitle(), QStringLiteral("b.css[*]"));

    window->workspace()->setSelectedFile(file);
    test::ScriptedAlerts alerts;
    // Saving over a file that changed on disk asks first, so the answer has to be waiting before
    // saveCurrentFile() is called.
    alerts.alertAnswers = {QStringLiteral("Overwrite")};
    QCOMPARE(window->workspace()->saveCurrentFile(), std::nullopt);
    QCOMPARE(window->windowTitle(), QStringLiteral("a.css[*]"));
}

// The centre column's canvas belongs to the window: its cards are the
// selected file's, and a click selects in the window's own workspace.
void tst_WindowLayout::canvasShowsTheSelectedFilesCards()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    // The click further down aims at a card's position, so the window must be on screen and laid
    // out first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const workspace::WorkspacePtr workspace = window->workspace();
    auto *canvas = window->findChild<canvas::NodeCanvasView *>(QStringLiteral("nodeCanvas"));
    QVERIFY(canvas);
    QVERIFY(canvas->isVisible());
    // Compares pointers: the canvas must work on this very workspace, not on another with the same
    // folder.
    QCOMPARE(window->canvasController()->workspace(), workspace.get());
    QTRY_COMPARE(canvas->cardModel()->rowCount(), 1);
    QCOMPARE(canvas->cardModel()->rulesets().first(), workspace->selectedFile()->rulesets().first());

    workspace->setSelectedFile(workspace->files().at(1));
    QTRY_COMPARE(canvas->cardModel()->rulesets().first(), workspace->selectedFile()->rulesets().first());
    const model::CSSRulesetPtr card = canvas->cardModel()->rulesets().first();
    QWidget *viewport = canvas->cardColumn()->viewport();
    // The card's rectangle is used in the viewport's coordinates, which is why the click goes to
    // the viewport and not to the column view.
    const QPoint center = canvas->cardColumn()->cardBodyRect(card->id()).center();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, center);
    QCOMPARE(workspace->selectedRuleset(), card);
    // Waits for the editor to exist before asking whether it is visible, since the next line would
    // otherwise call through a null pointer.
    QTRY_VERIFY(window->findChild<properties::PropertyEditorView *>());
    QTRY_VERIFY(window->findChild<properties::PropertyEditorView *>()->isVisible());
}

void tst_WindowLayout::secondaryTextFollowsAPaletteChange()
{
    // A desktop turning dark recolours what the screens drew in their
    // secondary text colour.
    MainWindow *window = showWindowOn(path(QStringLiteral("my empty site")));
    QLabel *message = window->contentView()->emptyFolderView()->messageLabel();
    // Starts from the window's own palette and darkens just the two colours, leaving the other
    // roles as they were.
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    window->setPalette(dark);
    // The expected colour is worked out from the new palette by the same function the application
    // offers for secondary text, so no colour value is fixed here.
    QTRY_COMPARE(message->palette().color(QPalette::WindowText), velorin::look::secondaryTextColor(dark));
    // Guards against an empty success: if the dark palette gave the same secondary colour as the
    // default one, the check above would pass without any recolouring.
    QVERIFY(message->palette().color(QPalette::WindowText) != velorin::look::secondaryTextColor(QPalette()));
}

// The panel shows when the Rulesets tab is up and the file has something to show as a node, and a
// raw at-rule is enough for that. The page inside depends on the selection alone, so it is checked
// in hidden panels too: the variables row hides the panel but keeps its property page.
void tst_WindowLayout::propertyPanelFollowsTabAndFile_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<bool>("selectRuleset");
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<QString>("page");

    QTest::newRow("Rulesets tab, nothing selected")
        << QByteArray("a{color:red}") << workspace::CanvasTab::Rulesets << false << true << "selectNodePlaceholder";
    QTest::newRow("Rulesets tab, ruleset selected")
        << QByteArray("a{color:red}") << workspace::CanvasTab::Rulesets << true << true << "propertyPanelPage";
    QTest::newRow("variables tab") << QByteArray("a{color:red}") << workspace::CanvasTab::Variables << true << false
                                   << "propertyPanelPage";
    QTest::newRow("code tab") << QByteArray("a{color:red}") << workspace::CanvasTab::Code << false << false
                              << "selectNodePlaceholder";
    QTest::newRow("raw at-rule only") << QByteArray("@font-face{font-family:x}") << workspace::CanvasTab::Rulesets
                                      << false << true << "selectNodePlaceholder";
    QTest::newRow("no rulesets") << QByteArray("/* nothing */") << workspace::CanvasTab::Rulesets << false << false
                                 << "selectNodePlaceholder";
}

void tst_WindowLayout::propertyPanelFollowsTabAndFile()
{
    QFETCH(QByteArray, css);
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(bool, selectRuleset);
    QFETCH(bool, panelShown);
    QFETCH(QString, page);

    // The folder is made for this row and filled before the window opens on it, so the file is
    // read as part of opening and x.css becomes the selected file.
    QVERIFY(writeFile(path(QStringLiteral("panel/x.css")), css));
    MainWindow *window = showWindowOn(path(QStringLiteral("panel")));
    const workspace::WorkspacePtr workspace = window->workspace();
    workspace->setCanvasTab(tab);
    if (selectRuleset)
        workspace->setSelectedRuleset(workspace->selectedFile()->rulesets().first());

    app::SplitView *split = window->contentView()->mainDetailView()->splitView();
    QTRY_COMPARE(!split->isPaneCollapsed(), panelShown);
    QVERIFY(isCurrentPage(window->findChild<QWidget *>(page)));
    // The width limit matters only for a visible panel, since a collapsed one has no width to
    // hold.
    if (panelShown)
        QTRY_VERIFY(window->findChild<QWidget *>(QStringLiteral("detailColumn"))->width() >= 260);
}

void tst_WindowLayout::addPropertyRequestSwitchesToTheNodesTab()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const workspace::WorkspacePtr workspace = window->workspace();
    app::SplitView *split = window->contentView()->mainDetailView()->splitView();
    workspace->setCanvasTab(workspace::CanvasTab::Code);
    // Waits until the code tab has really hidden the panel; otherwise the later check that it is
    // open could pass on the starting state.
    QTRY_VERIFY(split->isPaneCollapsed());

    // Raising the request changes the tab within the call, so the tab is compared at once, while
    // the panel may need the event loop to reopen.
    workspace->setShouldAddProperty(true);
    QCOMPARE(workspace->canvasTab(), workspace::CanvasTab::Rulesets);
    QTRY_VERIFY(!split->isPaneCollapsed());
    // Lowering the request leaves the tab alone.
    workspace->setCanvasTab(workspace::CanvasTab::Variables);
    workspace->setShouldAddProperty(false);
    QCOMPARE(workspace->canvasTab(), workspace::CanvasTab::Variables);
}

void tst_WindowLayout::canvasToolBarSitsInTheWindowToolBar()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("windowToolBar"));
    canvas::CanvasToolBar *canvasBar = window->contentView()->mainDetailView()->canvasFrame()->toolBar();
    // The bar is reached through the canvas frame but has to be a child of the window's tool bar,
    // which is where the user sees it.
    QCOMPARE(canvasBar->parentWidget(), toolBar);
    QTRY_VERIFY(canvasBar->tabButton(workspace::CanvasTab::Code)->isVisible());

    // A tab button switches the window's tab; the menu's Filter focuses its field.
    QTest::mouseClick(canvasBar->tabButton(workspace::CanvasTab::Variables), Qt::LeftButton);
    QCOMPARE(window->workspace()->canvasTab(), workspace::CanvasTab::Variables);
    // The window's variables tab is the real panel, made for this visit.
    canvas::CanvasFrame *frame = window->contentView()->mainDetailView()->canvasFrame();
    // The cast gives null for any other kind of view, so this waits until the tab holds the real
    // panel and not whatever was there before.
    QTRY_VERIFY(qobject_cast<variables::VariablesPanel *>(frame->tabView()));
    QTest::mouseClick(canvasBar->tabButton(workspace::CanvasTab::Code), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<code::CodeEditorView *>(frame->tabView()));
    QTest::mouseClick(canvasBar->tabButton(workspace::CanvasTab::Rulesets), Qt::LeftButton);
    // A widget only reports focus in the active window, so the window is activated before Filter
    // is triggered.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->commands()->filterAction()->trigger();
    QTRY_VERIFY(canvasBar->rulesetFilter()->hasFocus());
}

// Opens the sheet twice on the same ruleset, applying the first time and cancelling the second.
// The second pass builds on the first: the media query applied there is what changes the title
// from "Wrap in Media Query" to "Edit Media Query".
void tst_WindowLayout::panelMediaQuerySheet()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const workspace::WorkspacePtr workspace = window->workspace();
    QTRY_VERIFY(workspace->selectedFile() && !workspace->selectedFile()->rulesets().isEmpty());
    const model::CSSRulesetPtr ruleset = workspace->selectedFile()->rulesets().first();
    workspace->setSelectedRuleset(ruleset);
    QTRY_VERIFY(window->findChild<properties::PropertyEditorView *>());
    properties::PropertyEditorController *panel = window->findChild<properties::PropertyEditorView *>()->controller();

    panel->promptMediaQuery();
    canvas::MediaQuerySheet *sheet = nullptr;
    // The lookup runs again on each retry and stores its result, so sheet is set once the
    // condition holds. The null test comes first, which keeps isVisible() from being called on
    // nothing.
    QTRY_VERIFY((sheet = window->findChild<canvas::MediaQuerySheet *>()) && sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Wrap in Media Query"));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    sheet->conditionBox()->setFocus();
    // The trailing space is deliberate: the panel's text follows the typing exactly, as "print ",
    // while the ruleset ends up with the trimmed "print".
    QTest::keyClicks(sheet->conditionBox(), QStringLiteral("print "));
    QCOMPARE(panel->mediaQueryText(), QStringLiteral("print "));
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QVERIFY(!panel->showsMediaQuerySheet());
    // The sheet must be gone from the window's children, not just hidden, or the second lookup
    // below could find the old one.
    QTRY_VERIFY(!window->findChild<canvas::MediaQuerySheet *>());
    QCOMPARE(ruleset->mediaQuery(), std::optional(QStringLiteral("print")));

    // Cancel closes it and changes nothing.
    panel->promptMediaQuery();
    QTRY_VERIFY((sheet = window->findChild<canvas::MediaQuerySheet *>()) && sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Edit Media Query"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QVERIFY(!panel->showsMediaQuerySheet());
    QTRY_VERIFY(!window->findChild<canvas::MediaQuerySheet *>());
    QCOMPARE(ruleset->mediaQuery(), std::optional(QStringLiteral("print")));
}

// Widens the panel from its default 300 to 340, hides it by changing tabs and brings it back. The
// width must survive in savedPaneWidth() while the pane is collapsed.
void tst_WindowLayout::panelComesBackAtItsWidth()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    const workspace::WorkspacePtr workspace = window->workspace();
    app::SplitView *split = window->contentView()->mainDetailView()->splitView();
    auto *panel = window->findChild<QWidget *>(QStringLiteral("detailColumn"));
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(panel->width(), 300);

    // The handle takes its share of the splitter too. In a splitter 905 wide with a handle of 5,
    // the sizes are 560 and 340, which fill it exactly, so nothing has to be rescaled.
    split->setSizes({split->width() - 340 - split->handleWidth(), 340});
    QTRY_COMPARE(panel->width(), 340);
    workspace->setCanvasTab(workspace::CanvasTab::Variables);
    QTRY_VERIFY(split->isPaneCollapsed());
    QCOMPARE(split->savedPaneWidth(), 340);
    workspace->setCanvasTab(workspace::CanvasTab::Rulesets);
    QTRY_VERIFY(!split->isPaneCollapsed());
    QTRY_COMPARE(panel->width(), 340);
}

// A framework's card: names that share their first letters, beside values
// longer than the panel is wide.
void tst_WindowLayout::panelNamesAreWholeAtTheDefaultSize()
{
    QVERIFY(writeFile(path(QStringLiteral("names/card.css")),
                      ".card { font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", Arial;"
                      " font-size: calc(1.275rem + 0.3vw); font-weight: 600; border: 1px solid rgba(0, 0, 0, 0.175);"
                      " border-radius: 0.375rem; background-color: rgba(var(--bs-body-bg-rgb), 0.85); color: red; }"));
    MainWindow *window = showWindowOn(path(QStringLiteral("names")));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const workspace::WorkspacePtr workspace = window->workspace();
    QTRY_VERIFY(workspace->selectedFile() && !workspace->selectedFile()->rulesets().isEmpty());
    const model::CSSRulesetPtr ruleset = workspace->selectedFile()->rulesets().first();
    workspace->setSelectedRuleset(ruleset);
    auto *panel = window->findChild<QWidget *>(QStringLiteral("detailColumn"));
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(panel->width(), 300);
    properties::PropertyEditorView *view = nullptr;
    QTRY_VERIFY((view = window->findChild<properties::PropertyEditorView *>()));
    properties::PropertyListView *list = view->listView();

    // Finds a label in a row by its exact text. Hidden labels are passed over, so what gets
    // measured is what the user sees; the result is null when none matches.
    const auto label = [](const QWidget *row, const QString &text) -> const properties::ElidedLabel * {
        for (const auto *found : row->findChildren<properties::ElidedLabel *>()) {
            if (found->isVisible() && found->text() == text)
                return found;
        }
        return nullptr;
    };
    // Stays at -1 until the first row has been measured; that row's right edge then becomes the
    // one the others must match.
    int nameRight = -1;
    for (const model::CSSProperty &property : ruleset->properties()) {
        properties::PropertyRowView *row = nullptr;
        QTRY_VERIFY((row = list->rowFor(property.id)) && row->isVisible());
        const properties::ElidedLabel *name = nullptr;
        QTRY_VERIFY((name = label(row, property.name)));
        // Eliding depends on the final layout, so the check is repeated until the row has settled.
        QTRY_VERIFY2(!name->isElided(), qPrintable(property.name));
        // One column: the values line up after the longest name.
        const int right = name->mapTo(row, QPoint(name->width(), 0)).x();
        if (nameRight < 0)
            nameRight = right;
        QCOMPARE(right, nameRight);
        // The values are cut before any name is.
        const bool longValue = property.value.size() > 30;
        if (longValue) {
            const properties::ElidedLabel *value = label(row, property.value);
            QVERIFY(value);
            QVERIFY2(value->isElided(), qPrintable(property.value));
        }
    }

    // Renaming shows the name whole from its first letter: the field scrolls
    // nothing away.
    properties::PropertyRowView *row = list->rowFor(ruleset->properties().at(5).id);
    QVERIFY(row);
    row->startEdit(properties::PropertyField::Name);
    QTRY_VERIFY(row->nameField() && row->nameField()->isVisible() && row->nameField()->hasFocus());
    properties::AutocompleteField *field = row->nameField();
    QCOMPARE(field->text(), u"background-color"_qs);
    // With the caret at the end (where typing leaves it), nothing of the
    // name is scrolled away: the caret stands a name's width after where it
    // stands before the first letter.
    const auto caretX = [field] {
        field->grab(); // painting is what sets the field's scroll
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    field->home(false);
    const int home = caretX();
    field->end(false);
    const int end = caretX();
    // The caret at the end of the text must still lie inside the field.
    QVERIFY(end < field->width());
    // If the caret stands at 4 before the first letter and the name is 110 wide, it must stand at
    // 113 to 115 after the last one. A scrolled field would give a smaller distance; the tolerance
    // of 1 covers rounding.
    QVERIFY2(qAbs(end - home - field->fontMetrics().horizontalAdvance(field->text())) <= 1,
             qPrintable(QStringLiteral("%1 to %2").arg(home).arg(end)));
}

void tst_WindowLayout::sidebarButtonHidesAndShowsTheSidebar()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    auto *sidebar = window->findChild<QWidget *>(QStringLiteral("sidebarColumn"));
    QVERIFY(sidebar->findChild<sidebar::SidebarView *>());
    QTRY_VERIFY(sidebar->isVisible());
    // Remembered before hiding, because the sidebar has to come back at this width.
    const int width = sidebar->width();

    window->toggleSidebarAction()->trigger();
    QTRY_VERIFY(!sidebar->isVisible());
    QVERIFY(!window->contentView()->isSidebarShown());
    window->toggleSidebarAction()->trigger();
    QTRY_VERIFY(sidebar->isVisible());
    QTRY_COMPARE(sidebar->width(), width);

    // A second window starts with its sidebar shown.
    window->toggleSidebarAction()->trigger();
    // The first window's sidebar is hidden at this moment, so a shown one here proves that the
    // state is kept per window, even for the same folder.
    MainWindow *second = showWindowOn(path(QStringLiteral("site")));
    QVERIFY(second->contentView()->isSidebarShown());
}

void tst_WindowLayout::sidebarKeepsItsWidthLimits()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    app::SplitView *split = window->contentView()->sidebarSplitView();
    auto *sidebar = window->findChild<QWidget *>(QStringLiteral("sidebarColumn"));
    QTRY_VERIFY(sidebar->isVisible());
    // Asks for more than the sidebar may have: 600 is cut to its upper limit of 300, while the 190
    // below lies within the limits and is taken as it is.
    split->setSizes({600, split->width() - 600});
    QTRY_COMPARE(sidebar->width(), 300);
    split->setSizes({190, split->width() - 190});
    QTRY_COMPARE(sidebar->width(), 190);
    QCOMPARE(sidebar->minimumWidth(), 180);
    QVERIFY(window->contentView()->mainDetailView()->width() >= 400);
}

// A sidebar can be out of sight in two ways: switched off by the button, or dragged to nothing
// while still switched on. After a drag the first click must reopen it at its former width;
// without that distinction it would merely switch off a sidebar nobody can see.
void tst_WindowLayout::sidebarDraggedShutComesBackWithOneClick()
{
    MainWindow *window = showWindowOn(path(QStringLiteral("site")));
    app::SplitView *split = window->contentView()->sidebarSplitView();
    auto *sidebar = window->findChild<QWidget *>(QStringLiteral("sidebarColumn"));
    QTRY_VERIFY(sidebar->isVisible() && sidebar->width() > 0);
    const int width = sidebar->width();

    // The user drags the divider all the way to the left.
    QWidget *handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Moving left by the sidebar's full width brings the divider to the edge. The release repeats
    // the same point, so the drag ends where the move left it.
    QTest::mouseMove(handle, grip - QPoint(width, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(width, 0));
    QTRY_VERIFY(split->isPaneCollapsed());
    // The pane has no width now, yet the sidebar still counts as shown; the next click relies on
    // this difference.
    QVERIFY(window->contentView()->isSidebarShown());

    window->toggleSidebarAction()->trigger();
    // The pane is awaited first and its width after, since the width means nothing while the pane
    // is collapsed.
    QTRY_VERIFY(!split->isPaneCollapsed());
    QTRY_COMPARE(sidebar->width(), width);
    QVERIFY(sidebar->isVisible());
    QVERIFY(window->contentView()->isSidebarShown());

    // And the next click hides it as usual.
    window->toggleSidebarAction()->trigger();
    QTRY_VERIFY(!sidebar->isVisible());
    QVERIFY(!window->contentView()->isSidebarShown());
}

// These tests show real widgets, so they need a full QApplication, unlike a test of plain values.
QTEST_MAIN(tst_WindowLayout)
#include "tst_windowlayout.moc"
