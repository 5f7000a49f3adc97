/*
 * Checks that the tree's selection and the workspace's selected file and ruleset agree, whichever
 * side changes first. Most tests click in a ShownSidebar and read the workspace; the last one sets
 * the file in the workspace and reads the tree. Clicks on folders and right clicks must leave both
 * sides as they were. Two further tests cover the progress bar while a folder loads and the
 * header's label.
 */
#include "SidebarViewFixture.h"

#include <QContextMenuEvent>

class tst_SidebarSelection : public SidebarViewFixture
{
    Q_OBJECT

private Q_SLOTS:
    void eventLoopTurnsWhileALargeFileLoads();

    void headerShowsTheFolderName();
    void clickingAFileSelectsItAndClearsTheRuleset();
    void clickingAFolderChangesNoSelection();
    void rightClickKeepsTheSelection();
    void deselectingClearsTheSelection();
    void workspaceSelectionShows();
};

// Reading and parsing run off the main thread: while a large stylesheet
// loads, timers keep firing, the bar under the header shows, and the file
// arrives selected once parsed.
void tst_SidebarSelection::eventLoopTurnsWhileALargeFileLoads()
{
    // 60,000 rules of about 43 bytes each come to some 2.5 MB, meant to keep the load going long
    // enough for the timer to fire during it.
    QByteArray css;
    for (int rule = 0; rule < 60000; ++rule)
        css += ".rule" + QByteArray::number(rule) + " { color: red; margin: 0 auto; }\n";
    // Builds the view by hand around a folder not opened yet, since the test has to see the state
    // before and during the load. The file must be on disk before openFolder() is called.
    OpenedFolder folder;
    QVERIFY(velorin::test::writeFile(folder.path(QStringLiteral("large.css")), css));
    SidebarView view(folder.workspace.get());
    view.resize(280, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    int ticksWhileLoading = 0;
    bool barShownWhileLoading = false;
    QTimer ticker;
    // The timer is declared after the two variables its handler writes to, so it is destroyed
    // before them.
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, &view, [&] {
        // Ticks before or after the load say nothing about a blocked main thread and are not
        // counted.
        if (!folder.workspace->isLoading())
            return;
        ++ticksWhileLoading;
        barShownWhileLoading = barShownWhileLoading || view.loadProgressBar()->isVisible();
    });
    ticker.start();
    folder.workspace->openFolder(QUrl::fromLocalFile(folder.root()));
    // openFolder() has returned with the load under way and no file there yet, so the reading was
    // not done inside the call.
    QVERIFY(folder.workspace->isLoading());
    QVERIFY(folder.workspace->files().isEmpty());

    QVERIFY(velorin::test::waitForScans(*folder.workspace));
    // A load that blocked the main thread would let no tick through while it ran. The count is
    // printed if the check fails.
    QVERIFY2(ticksWhileLoading >= 2, qPrintable(QString::number(ticksWhileLoading)));
    QVERIFY(barShownWhileLoading);
    QVERIFY(!view.loadProgressBar()->isVisible());
    QCOMPARE(folder.workspace->files().size(), 1);
    QCOMPARE(folder.workspace->selectedFile(), folder.workspace->files().first());
    QCOMPARE(folder.workspace->selectedFile()->rulesets().size(), 60000);
}

void tst_SidebarSelection::headerShowsTheFolderName()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    QCOMPARE(sidebar.view->headerLabel()->text(), sidebar.folder.workspace->folderName());
    // With plain text set, a folder name that looks like HTML is shown character by character and
    // not rendered.
    QCOMPARE(sidebar.view->headerLabel()->textFormat(), Qt::PlainText);
}

void tst_SidebarSelection::clickingAFileSelectsItAndClearsTheRuleset()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), a);
    // Without a ruleset selected first, the check that the click clears it would pass even if the
    // click did nothing.
    workspace.setSelectedRuleset(a->rulesets().first());

    sidebar.click(sidebar.row(QStringLiteral("sub/b.css")));

    QCOMPARE(workspace.selectedFile(), sidebar.folder.file(QStringLiteral("sub/b.css")));
    QVERIFY(!workspace.selectedRuleset());
    QVERIFY(!sidebar.view->controller()->isRenaming(sidebar.row(QStringLiteral("sub/b.css"))));
}

void tst_SidebarSelection::clickingAFolderChangesNoSelection()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    workspace.setSelectedRuleset(a->rulesets().first());

    // Clicks the folder's name and then its glyph, as the two spots could be handled differently.
    sidebar.click(sidebar.row(QStringLiteral("sub")));
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::LeftButton, {},
                      sidebar.glyphPoint(sidebar.row(QStringLiteral("sub"))));

    QCOMPARE(workspace.selectedFile(), a);
    QCOMPARE(workspace.selectedRuleset(), a->rulesets().first());
    QVERIFY(sidebar.tree()->selectionModel()->isSelected(sidebar.row(QStringLiteral("a.css"))));
}

// The menu of another file's row acts on that file; the window goes on
// showing the file it showed.
void tst_SidebarSelection::rightClickKeepsTheSelection()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    QCOMPARE(workspace.selectedFile(), a);
    workspace.setSelectedRuleset(a->rulesets().first());
    const QModelIndex b = sidebar.row(QStringLiteral("sub/b.css"));
    const QPoint point = sidebar.namePoint(b);

    // The press must not select the row by itself, and the request for the menu, sent separately
    // below, must not either. It carries the point twice, in the viewport's coordinates and in the
    // screen's.
    QTest::mouseClick(sidebar.tree()->viewport(), Qt::RightButton, {}, point);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, sidebar.tree()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(sidebar.tree()->viewport(), &request);
    // Checked through the application because the menu is created by the view and the test holds
    // no pointer to it yet.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());

    QCOMPARE(workspace.selectedFile(), a);
    QCOMPARE(workspace.selectedRuleset(), a->rulesets().first());
    QVERIFY(sidebar.tree()->selectionModel()->isSelected(sidebar.row(QStringLiteral("a.css"))));
    QVERIFY(!sidebar.tree()->selectionModel()->isSelected(b));

    // The menu is the row's: "Rename…" renames the file clicked.
    QAction *rename = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Rename…"))
            rename = action;
    }
    QVERIFY(rename);
    // Triggered while the menu is still open, since the action may not outlive it. The field may
    // then open on a later turn, hence the wait.
    rename->trigger();
    menu->close();
    QTRY_VERIFY(sidebar.view->controller()->isRenaming(b));
}

void tst_SidebarSelection::deselectingClearsTheSelection()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    workspace.setSelectedRuleset(workspace.selectedFile()->rulesets().first());

    // Ctrl with a click toggles a row, so on the selected one it takes the selection away, and the
    // workspace must drop both file and ruleset.
    sidebar.click(sidebar.row(QStringLiteral("a.css")), Qt::ControlModifier);

    QVERIFY(!workspace.selectedFile());
    QVERIFY(!workspace.selectedRuleset());
}

void tst_SidebarSelection::workspaceSelectionShows()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("b.css"), styles}}));
    auto &workspace = *sidebar.folder.workspace;
    QItemSelectionModel *selection = sidebar.tree()->selectionModel();
    QCOMPARE(selection->selectedRows(), QModelIndexList{sidebar.row(QStringLiteral("a.css"))});

    // No wait in between: the tree has to follow within the call itself, and a null file has to
    // empty the selection in the same way.
    workspace.setSelectedFile(sidebar.folder.file(QStringLiteral("b.css")));
    QCOMPARE(selection->selectedRows(), QModelIndexList{sidebar.row(QStringLiteral("b.css"))});
    workspace.setSelectedFile(nullptr);
    QVERIFY(selection->selectedRows().isEmpty());
}

QTEST_MAIN(tst_SidebarSelection)
#include "tst_sidebarselection.moc"
