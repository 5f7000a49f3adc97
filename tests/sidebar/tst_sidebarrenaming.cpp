/*
 * Drives the renaming of files and folders in the sidebar's tree with simulated clicks and keys,
 * from the opening of the edit field to its close. A test fills a fresh ShownSidebar with paths
 * and contents, gets a field open through a click, the row's menu, a double-click or a newly
 * created entry, and then commits, cancels or leaves it. The outcome is read in up to three
 * places: the disk, the workspace's file object and the tree's row. Many checks follow
 * letOneTurnPass() or a QTRY wait, so that work put off to a later turn of the event loop is done
 * by then.
 */
#include "SidebarViewFixture.h"

#include <QFileInfo>

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data is
// not a test itself: it runs before its namesake and fills a table, and the namesake then runs
// once for each row, fetching the columns by name.
class tst_SidebarRenaming : public SidebarViewFixture
{
    Q_OBJECT

private Q_SLOTS:
    void clickOnTheSelectedNameRenames();
    void renameFile_data();
    void renameFile();
    void renameFromTheMenuKeepsTheSelection_data();
    void renameFromTheMenuKeepsTheSelection();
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
};

// Two conditions must hold before a click opens the field: the row was selected before the click,
// and the click lands on the name. The test breaks them one at a time on z.css, then meets both on
// style.min.css.
void tst_SidebarRenaming::clickOnTheSelectedNameRenames()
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

    // z.css is the selected row by now, so the first click moves the selection back and the second
    // one opens the field.
    sidebar.click(selected);
    sidebar.click(selected);
    QLineEdit *field = sidebar.renameField(selected);
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("style.min.css"));
    // The preselection stops at the last dot, not the first: of style.min.css, "style.min" is
    // selected and ".css" stays out of it.
    QCOMPARE(field->selectedText(), QStringLiteral("style.min"));
    QTRY_VERIFY(field->hasFocus());
}

// "expected" is the file's name once the field has closed. Rows that are refused, blank or escaped
// expect main.css, the name that renameFile() starts from.
void tst_SidebarRenaming::renameFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");

    QTest::newRow("base name") << QStringLiteral("new") << false << QStringLiteral("new.css");
    // The extension is compared without regard to case: "new.CSS" already counts as having one, so
    // it does not become new.CSS.css, while plain "new" gets ".css" added.
    QTest::newRow("extension in capitals kept") << QStringLiteral("new.CSS") << false << QStringLiteral("new.CSS");
    QTest::newRow("spaces around trimmed") << QStringLiteral("  new  ") << false << QStringLiteral("new.css");
    QTest::newRow("unchanged") << QStringLiteral("main.css") << false << QStringLiteral("main.css");
    // Trimming leaves nothing of the three spaces, so this row must end like the empty one below:
    // the old name stays.
    QTest::newRow("only spaces") << QStringLiteral("   ") << false << QStringLiteral("main.css");
    QTest::newRow("empty") << QString() << false << QStringLiteral("main.css");
    QTest::newRow("slash refused") << QStringLiteral("a/b") << false << QStringLiteral("main.css");
    QTest::newRow("dot-dot refused") << QStringLiteral("..") << false << QStringLiteral("main.css");
    // The clash shows up only once the extension is added: "other" turns into other.css, which
    // renameFile() puts in the same folder.
    QTest::newRow("taken name refused") << QStringLiteral("other") << false << QStringLiteral("main.css");
    QTest::newRow("escape") << QStringLiteral("new") << true << QStringLiteral("main.css");
}

// Opens the field from the row's menu, replaces its text and ends with Return or Escape. A refused
// name closes the field just as a good one does; the test expects no row to leave it open.
void tst_SidebarRenaming::renameFile()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles}, {QStringLiteral("other.css"), styles}}));
    // Taken before the rename and compared after it, so the test also proves that the workspace
    // keeps the same object and changes its name, rather than loading a new one.
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("main.css"));
    const QModelIndex row = sidebar.row(QStringLiteral("main.css"));
    QVERIFY(sidebar.trigger(row, QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(row);
    QVERIFY(field);
    QCOMPARE(field->selectedText(), QStringLiteral("main"));

    // Replaces the whole text, the extension included, so what is committed comes from "typed"
    // alone.
    field->setText(typed);
    QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
    QVERIFY(letOneTurnPass());

    QCOMPARE(file->name(), expected);
    QVERIFY(QFile::exists(sidebar.folder.path(expected)));
    // Looked up again by its new name, since the index taken earlier belongs to the time before
    // the rename.
    const QModelIndex after = sidebar.row(expected);
    QVERIFY(after.isValid());
    QVERIFY(!sidebar.view->controller()->isRenaming(after));
    QCOMPARE(sidebar.folder.workspace->selectedFile(), file);
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{after});
}

// The menu of a row that is not selected renames that row's file; the window
// goes on showing the file and ruleset it showed, while the field is open
// and after it closes.
void tst_SidebarRenaming::renameFromTheMenuKeepsTheSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Return renames") << int(Qt::Key_Return) << QStringLiteral("sub/renamed.css");
    QTest::newRow("Escape keeps the name") << int(Qt::Key_Escape) << QStringLiteral("sub/b.css");
}

// Renames sub/b.css while a.css is the file shown, and checks the selection twice: once with the
// field open and once after it has closed.
void tst_SidebarRenaming::renameFromTheMenuKeepsTheSelection()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("sub/b.css"), styles}}));
    // hasFocus() is true only in the active window, so the focus waits below would time out
    // without this.
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr a = sidebar.folder.file(QStringLiteral("a.css"));
    const CSSFilePtr b = sidebar.folder.file(QStringLiteral("sub/b.css"));
    QCOMPARE(workspace.selectedFile(), a);
    // Selecting a file by a click clears the ruleset. With one set here, a rename that moved the
    // selection to b and back would be noticed, even though a ends up selected again.
    workspace.setSelectedRuleset(a->rulesets().first());
    // The keyboard is in the list, as after a click on a's row.
    sidebar.tree()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(sidebar.tree()->hasFocus());
    // Looks up a.css's row on each call instead of keeping an index, so the same check serves
    // before and after the tree changes.
    const auto shownAsBefore = [&] {
        return workspace.selectedFile() == a && workspace.selectedRuleset() == a->rulesets().first()
            && sidebar.tree()->selectionModel()->selectedRows()
            == QModelIndexList{sidebar.row(QStringLiteral("a.css"))};
    };

    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("sub/b.css")), QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(sidebar.row(QStringLiteral("sub/b.css")));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(shownAsBefore());

    field->setText(QStringLiteral("renamed"));
    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(letOneTurnPass());
    QVERIFY(QFile::exists(sidebar.folder.path(expected)));
    // "expected" is a path inside the opened folder, while name() has no folder in it: for
    // sub/renamed.css the comparison is with renamed.css.
    QCOMPARE(b->name(), QFileInfo(expected).fileName());
    QVERIFY(!sidebar.view->controller()->isRenaming(sidebar.row(expected)));
    QVERIFY(shownAsBefore());
}

// An empty "expected" has a meaning of its own: the field must still be open, and the test takes
// its other branch. Otherwise it is the name after the rename has ended. A new row for a real
// leave therefore needs a name here, even if the name does not change.
void tst_SidebarRenaming::renameEndsWhenTheFieldIsLeft_data()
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
    // The hard case for the click: zz.css sorts after other.css, so the clicked row moves up while
    // the same click is ending the rename. The selection must follow other.css and not the
    // position it had.
    QTest::newRow("click on another file, name sorting after it")
        << QStringLiteral("zz") << Leave::ClickOtherFile << QStringLiteral("zz.css") << QStringLiteral("other.css");
    QTest::newRow("click on another file, blank")
        << QStringLiteral("  ") << Leave::ClickOtherFile << QStringLiteral("main.css") << QStringLiteral("other.css");
    QTest::newRow("tab, new name") << QStringLiteral("new") << Leave::Tab << QStringLiteral("new.css")
                                   << QStringLiteral("new.css");
    // Typed with its extension, so the name clashes as it stands, unlike "other" above, which
    // clashes after ".css" is added.
    QTest::newRow("tab, taken name refused")
        << QStringLiteral("other.css") << Leave::Tab << QStringLiteral("main.css") << QStringLiteral("main.css");
    // Neither is a leave: the field stays, text and all.
    QTest::newRow("another window activated")
        << QStringLiteral("new") << Leave::OtherWindow << QString() << QStringLiteral("main.css");
    QTest::newRow("menu over the field") << QStringLiteral("new") << Leave::PopupMenu << QString()
                                         << QStringLiteral("main.css");
}

// Opens the field with a click, types, leaves it in the way the row names, then splits: either the
// field must have survived and still work, or it must be gone with the rename committed or
// refused.
void tst_SidebarRenaming::renameEndsWhenTheFieldIsLeft()
{
    QFETCH(QString, typed);
    QFETCH(Leave, leave);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles},
                          {QStringLiteral("other.css"), styles},
                          {QStringLiteral("zed.css"), styles}}));
    QVERIFY(sidebar.activate());
    auto &workspace = *sidebar.folder.workspace;
    const CSSFilePtr file = sidebar.folder.file(QStringLiteral("main.css"));
    // The click below depends on this: on a row that is not selected it would select the file and
    // open no field.
    QCOMPARE(workspace.selectedFile(), file);

    // A plain click on the selected file's name opens the field.
    sidebar.click(sidebar.row(QStringLiteral("main.css")));
    // A QPointer turns null when the widget is destroyed. The end of the test relies on that to
    // see the field go, and a plain pointer would be left dangling.
    QPointer<QLineEdit> field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    QTRY_VERIFY(field->hasFocus());
    // The field opens with "main" selected, so Backspace alone would leave ".css" behind. With
    // everything selected it empties the field, which the row with no typed text needs, as
    // keyClicks() then adds nothing.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);

    // Both are declared outside the switch so that they stay alive, and the window or menu stays
    // up, while the checks after it run.
    QWidget otherWindow;
    std::unique_ptr<QMenu> menu;
    switch (leave) {
    case Leave::ClickEmptySpace: {
        QWidget *viewport = sidebar.tree()->viewport();
        // Four pixels above the bottom edge, halfway across. The check that follows makes sure
        // that the three rows do not reach that far, or the click would select a file.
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
        // Until the other window is active the field has not lost anything, and the check that it
        // stays open would pass without having tested it.
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        break;
    case Leave::PopupMenu:
        // The menu is for zed.css, not for the row being renamed. The unique_ptr deletes it at the
        // end of the test, and popup(), unlike exec(), returns at once, so the test goes on with
        // the menu open.
        menu.reset(sidebar.view->controller()->contextMenu(sidebar.row(QStringLiteral("zed.css")), sidebar.tree()));
        menu->popup(sidebar.tree()->viewport()->mapToGlobal(sidebar.namePoint(sidebar.row(QStringLiteral("zed.css")))));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), menu.get());
        break;
    }
    QVERIFY(letOneTurnPass());

    // Still renaming: the same field with the same text, and nothing committed to the disk or to
    // the file object.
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
        // Runs for the menu row too, where this window was never shown and hiding it changes
        // nothing.
        otherWindow.hide();
        sidebar.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sidebar.view.get()));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), typed);
        // The rows that get here both type "new", which is why new.css is written out below. A row
        // with other text would need its own name to check.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(sidebar.row(QStringLiteral("new.css")).isValid());
        QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("new.css"))));
        QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
        // What follows expects a closed field and a name in "expected", and this branch has
        // neither.
        return;
    }

    // Waits instead of checking once, as a closed field may be deleted a few turns later than it
    // disappears from the row.
    QTRY_VERIFY(!field);
    QCOMPARE(file->name(), expected);
    QVERIFY(QFile::exists(sidebar.folder.path(expected)));
    // With an unchanged name the old path is also the expected one, and asking for it to be
    // missing would contradict the check just made.
    if (expected != QStringLiteral("main.css"))
        QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
    const QModelIndex after = sidebar.row(expected);
    QVERIFY(after.isValid());
    // The renamed row must lead to the object taken at the start, so the file was renamed and not
    // replaced.
    QCOMPARE(sidebar.model()->file(after), file);
    QVERIFY(!sidebar.view->controller()->isRenaming(after));
    QVERIFY(!sidebar.renameField(after));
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
    // zed.css is not the selected file in any row of the table, so this click may select it but
    // must not open a field.
    QVERIFY(!sidebar.view->controller()->isRenaming(sidebar.row(QStringLiteral("zed.css"))));
}

// The row's data changes while its field is open. A refresh that wrote the file's name back into
// the field would lose what the user had typed.
void tst_SidebarRenaming::renameKeepsTheTypedTextWhenTheRowUpdates()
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
    // Compares the widgets themselves: a new field with the old text copied in would fail here.
    QCOMPARE(sidebar.renameField(main), field);
    QCOMPARE(field->text(), QStringLiteral("typed"));
    // Committing shows that the field is still tied to its row after the update: "typed" becomes
    // typed.css.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(sidebar.row(QStringLiteral("typed.css")).isValid());
}

// Closing the field for a fresh start takes the focus out of it; that must
// not commit what was typed.
void tst_SidebarRenaming::renamingAgainStartsOverWithoutCommitting()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("main.css"), styles}}));
    QVERIFY(sidebar.activate());
    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("main.css")), QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    // The field must really have the focus first, or choosing "Rename…" again would take none away
    // and the case would go untested.
    QTRY_VERIFY(field->hasFocus());
    // The keys replace the selected "main", so the field reads typed.css. That is the name a wrong
    // commit would leave on disk, and the one looked for below.
    QTest::keyClicks(field, QStringLiteral("typed"));

    QVERIFY(sidebar.trigger(sidebar.row(QStringLiteral("main.css")), QStringLiteral("Rename…")));
    QVERIFY(letOneTurnPass());

    QVERIFY(QFile::exists(sidebar.folder.path(QStringLiteral("main.css"))));
    QVERIFY(!QFile::exists(sidebar.folder.path(QStringLiteral("typed.css"))));
    // Fetched again, because the first field was closed for the new start and its pointer must not
    // be used any more.
    field = sidebar.renameField(sidebar.row(QStringLiteral("main.css")));
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("main.css"));
    QCOMPARE(field->selectedText(), QStringLiteral("main"));
    QTRY_VERIFY(field->hasFocus());
}

// On a folder it takes a double-click on the name to open the field; one on the glyph does
// nothing. The folder starts out expanded, so a toggle by either of them would show as a collapse.
void tst_SidebarRenaming::renameFolderByDoubleClick()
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
    // A folder's name has no extension to spare, so all of "styles.old" is selected, where a file
    // would keep the part after the last dot out.
    QCOMPARE(field->selectedText(), QStringLiteral("styles.old"));
    // Double-clicking never toggles the folder.
    QVERIFY(sidebar.tree()->isExpanded(folder));
}

// Unlike in renameFile_data(), no extension is added to what is typed. "expected" is the folder's
// name afterwards, and rows that are refused, blank or escaped expect "box".
void tst_SidebarRenaming::renameFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new name") << QStringLiteral("fresh") << false << QStringLiteral("fresh");
    QTest::newRow("dots kept, no extension") << QStringLiteral("v1.css") << false << QStringLiteral("v1.css");
    QTest::newRow("tabs and spaces trimmed") << QStringLiteral("\t fresh \t") << false << QStringLiteral("fresh");
    QTest::newRow("blank") << QStringLiteral(" \t ") << false << QStringLiteral("box");
    // Clashes without any addition: renameFolder() creates a folder named "other" beside "box".
    QTest::newRow("taken by a sibling") << QStringLiteral("other") << false << QStringLiteral("box");
    QTest::newRow("slash refused") << QStringLiteral("x/y") << false << QStringLiteral("box");
    QTest::newRow("dot refused") << QStringLiteral(".") << false << QStringLiteral("box");
    QTest::newRow("escape") << QStringLiteral("fresh") << true << QStringLiteral("box");
}

// Renames a folder around a file that is selected and has unsaved edits. Loading the file again
// from its new path would lose both, so the test compares objects and not just names.
void tst_SidebarRenaming::renameFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    ShownSidebar sidebar;
    // A path that ends in a slash stands for a folder with no file in it.
    QVERIFY(sidebar.show({{QStringLiteral("box/in.css"), styles}, {QStringLiteral("other/"), {}}}));
    const CSSFilePtr inner = sidebar.folder.file(QStringLiteral("box/in.css"));
    sidebar.folder.workspace->setSelectedFile(inner);
    editFirstValue(*inner, QStringLiteral("blue"));
    // The edit has to be registered before the rename starts, or the check for unsaved changes at
    // the end would say nothing about the rename.
    QTRY_VERIFY(inner->hasUnsavedChanges());
    const QModelIndex row = sidebar.row(QStringLiteral("box"));
    QVERIFY(sidebar.trigger(row, QStringLiteral("Rename…")));
    QLineEdit *field = sidebar.renameField(row);
    QVERIFY(field);
    QCOMPARE(field->selectedText(), QStringLiteral("box"));

    field->setText(typed);
    QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
    QVERIFY(letOneTurnPass());

    // Asks for a directory, so a file of that name would not pass. For the refused rows this shows
    // that "box" is still in its place.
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

// Renames through the workspace, without a field, and watches which folders are open. All of them
// start expanded, so the test collapses them first; otherwise a folder reset to expanded could not
// be told from one left alone.
void tst_SidebarRenaming::expansionSurvivesARename()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a/deep/x.css"), styles},
                          {QStringLiteral("b/y.css"), styles},
                          {QStringLiteral("top.css"), styles}}));
    SidebarTreeView *tree = sidebar.tree();
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("a"))));
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("a/deep"))));
    tree->collapse(sidebar.row(QStringLiteral("b")));
    // Collapsed separately from its parent: closing "a" hides "deep" but leaves its own state as
    // it was, and finding c/deep expanded would then prove nothing.
    tree->collapse(sidebar.row(QStringLiteral("a/deep")));
    tree->collapse(sidebar.row(QStringLiteral("a")));

    // Renaming a file elsewhere leaves every folder as it was.
    sidebar.folder.workspace->renameFile(sidebar.folder.file(QStringLiteral("top.css")), QStringLiteral("main"));
    // The workspace adds the extension here as well: "main" arrives as main.css.
    QTRY_VERIFY(sidebar.row(QStringLiteral("main.css")).isValid());
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("a"))));
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("b"))));

    // A renamed folder is a new entry: it and the folders in it show
    // expanded; its siblings keep their state.
    sidebar.folder.workspace->renameFolder(sidebar.folder.url(QStringLiteral("a")), QStringLiteral("c"));
    QTRY_VERIFY(sidebar.row(QStringLiteral("c")).isValid());
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("c"))));
    QVERIFY(tree->isExpanded(sidebar.row(QStringLiteral("c/deep"))));
    QVERIFY(!tree->isExpanded(sidebar.row(QStringLiteral("b"))));
}

// untitled.css is taken from the start, so the new file gets the next name, "untitled 2.css". The
// workspace leaves a request to rename it, which the sidebar takes up once the row exists.
void tst_SidebarRenaming::newFileStartsRenaming()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("untitled.css"), {}}}));
    auto &workspace = *sidebar.folder.workspace;

    workspace.createNewFile();

    QTRY_VERIFY(sidebar.row(QStringLiteral("untitled 2.css")).isValid());
    const QModelIndex row = sidebar.row(QStringLiteral("untitled 2.css"));
    QTRY_VERIFY(sidebar.renameField(row));
    QCOMPARE(sidebar.renameField(row)->selectedText(), QStringLiteral("untitled 2"));
    // Opening the field has used up the request. If it stayed set, a later refresh could open the
    // field again.
    QVERIFY(!workspace.pendingRenameFileId());
    QCOMPARE(sidebar.tree()->selectionModel()->selectedRows(), QModelIndexList{row});

    // Once taken, the request does not start renaming again.
    QTest::keyClick(sidebar.renameField(row), Qt::Key_Escape);
    QVERIFY(letOneTurnPass());
    // A refresh is the moment at which a leftover request would be acted on, so it is forced here
    // with the field already closed.
    sidebar.model()->refresh();
    QVERIFY(!sidebar.renameField(sidebar.row(QStringLiteral("untitled 2.css"))));
}

// The request for a new folder is kept as a path and lasts until the folder's row can be seen. The
// first half has the row visible at once, the second hides it in a collapsed parent.
void tst_SidebarRenaming::newFolderStartsRenamingOnceShown()
{
    ShownSidebar sidebar;
    QVERIFY(sidebar.show({{QStringLiteral("a.css"), styles}, {QStringLiteral("shut/"), {}}}));
    auto &workspace = *sidebar.folder.workspace;
    // The New menu's item: in the open folder.
    workspace.createNewFolder();
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))));
    QCOMPARE(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder")))->selectedText(),
             QStringLiteral("untitled folder"));
    QVERIFY(!workspace.pendingRenameFolderPath());
    // Escape drops the edit but not the folder, which keeps the name it was created with. No field
    // is open when the second half begins.
    QTest::keyClick(sidebar.renameField(sidebar.row(QStringLiteral("untitled folder"))), Qt::Key_Escape);

    // Inside a collapsed folder the request waits until the folder opens.
    const QModelIndex shut = sidebar.row(QStringLiteral("shut"));
    sidebar.tree()->collapse(shut);
    QVERIFY(sidebar.trigger(shut, QStringLiteral("New Folder Here")));
    QTRY_VERIFY(sidebar.row(QStringLiteral("shut/untitled folder")).isValid());
    QVERIFY(letOneTurnPass());
    // The request must neither open the parent nor be dropped: it stays pending with the new
    // folder's full path.
    QVERIFY(!sidebar.tree()->isExpanded(shut));
    QVERIFY(!sidebar.renameField(sidebar.row(QStringLiteral("shut/untitled folder"))));
    // QCOMPARE needs the same type on both sides, hence the optional around the expected path. A
    // request already taken would be an empty optional and fail.
    QCOMPARE(workspace.pendingRenameFolderPath(),
             std::optional<QString>(sidebar.folder.path(QStringLiteral("shut/untitled folder"))));

    sidebar.tree()->expand(shut);
    QTRY_VERIFY(sidebar.renameField(sidebar.row(QStringLiteral("shut/untitled folder"))));
    QVERIFY(!workspace.pendingRenameFolderPath());
}

// Q_OBJECT is used in a .cpp file here, so the output of moc has to be included at the end, after
// the class is defined.
QTEST_MAIN(tst_SidebarRenaming)
#include "tst_sidebarrenaming.moc"
