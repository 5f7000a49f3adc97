/*
 * Runs Workspace::closeProject() against real files under m_root and checks the question it asks,
 * what reaches the disk, and what is left in the workspace and the stored settings. A test opens
 * files through the fixture, edits some, puts the answers into m_alerts and then closes. The
 * answers have to be in place before the call, because the results are checked as soon as it
 * returns. Edits count as unsaved only after the event loop has run, so tests with edits wait
 * between editing and closing.
 */
#include "FileOperationsFixture.h"

class tst_FolderClosing : public FileOperationsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void closeWithoutUnsavedFilesAsksNothing();
    void closePromptNamesTheFiles_data();
    void closePromptNamesTheFiles();
    void closeAnswers_data();
    void closeAnswers();
    void closeWithAFailedWriteStaysOpen();
    void dontSaveStopsPendingAutoSaves();
};

// Closing the folder

void tst_FolderClosing::closeWithoutUnsavedFilesAsksNothing()
{
    open({QStringLiteral("a.css")});
    // A registered workspace has an entry in the session list, as closeAnswers() shows for a
    // folder that stays open. The empty list checked below therefore comes from closing.
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);

    m_workspace->closeProject();

    QVERIFY(m_alerts->alertRequests.isEmpty());
    QVERIFY(!m_workspace->folderUrl());
    QVERIFY(m_workspace->files().isEmpty());
    UserDefaults &defaults = UserDefaults::standard();
    QVERIFY(!defaults.object(lastFolderPathKey));
    QCOMPARE(Workspace::readSessionWindowsList(), QList<SessionWindow>());
}

void tst_FolderClosing::closePromptNamesTheFiles_data()
{
    // One edited file is named in the message, while several are only counted: {"a.css", "b.css",
    // "c.css"} gives "3 files".
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QString>("message");

    QTest::newRow("one file") << QStringList{"b.css"} << "Save changes to \"b.css\" before closing?";
    QTest::newRow("three files") << QStringList{"a.css", "b.css", "c.css"} << "Save changes to 3 files before closing?";
}

void tst_FolderClosing::closePromptNamesTheFiles()
{
    QFETCH(QStringList, edited);
    QFETCH(QString, message);
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    for (const QString &name : std::as_const(edited))
        editFirstValue(*fileAt(*m_workspace, m_root, name), QStringLiteral("blue"));
    // The edits must be known as unsaved before the close, or there would be nothing to ask about.
    QVERIFY(letOneTurnPass());
    // Cancel leaves the folder open, so this test is about the wording and the buttons alone.
    m_alerts->alertAnswers = {QStringLiteral("Cancel")};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.style, AlertRequest::Style::Warning);
    QCOMPARE(alert.message, message);
    QCOMPARE(alert.informativeText, QStringLiteral("Your changes will be lost if you don't save."));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), (QStringList{"Save", "Don't Save", "Cancel"}));
}

void tst_FolderClosing::closeAnswers_data()
{
    // An empty optional stands for an alert that ends without a button, which must have the same
    // effect as Cancel: nothing closes and nothing is written.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saves");

    QTest::newRow("Save") << std::optional<QString>(QStringLiteral("Save")) << true << true;
    QTest::newRow("Don't Save") << std::optional<QString>(QStringLiteral("Don't Save")) << true << false;
    QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("Cancel")) << false << false;
    QTest::newRow("dismissed") << std::optional<QString>() << false << false;
}

void tst_FolderClosing::closeAnswers()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saves);
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    WorkspaceRegistry::shared().registerWorkspace(m_workspace);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr c = fileAt(*m_workspace, m_root, QStringLiteral("c.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    editFirstValue(*c, QStringLiteral("green"));
    QTRY_VERIFY(a->hasUnsavedChanges() && c->hasUnsavedChanges());
    m_workspace->setSelectedFile(c);
    m_workspace->setSelectedRuleset(c->rulesets().first());
    // Kept to show that a refused close leaves the same file objects in the same order, not a list
    // loaded again.
    const QList<CSSFilePtr> files = m_workspace->files();
    // The expected bytes are taken before the close, so they do not depend on what closing does to
    // the file objects.
    const QByteArray editedA = a->generateCSS().toUtf8();
    const QByteArray editedC = c->generateCSS().toUtf8();
    m_alerts->alertAnswers = {answer};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 1);
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), saves ? editedA : QByteArray("a{color:red}"));
    QCOMPARE(readFile(path(QStringLiteral("c.css"))), saves ? editedC : QByteArray("a{color:red}"));
    // Only a.css and c.css were edited, so b.css keeps its bytes even in the row that saves.
    QCOMPARE(readFile(path(QStringLiteral("b.css"))), QByteArray("a{color:red}"));

    UserDefaults &defaults = UserDefaults::standard();
    if (closes) {
        QVERIFY(!m_workspace->folderUrl());
        QVERIFY(m_workspace->files().isEmpty());
        QVERIFY(!m_workspace->selectedFile());
        QVERIFY(!m_workspace->selectedRuleset());
        QVERIFY(!defaults.object(lastFolderPathKey));
        QVERIFY(!defaults.object(lastSelectedFilePathKey));
        QVERIFY(!defaults.object(lastSelectedRulesetSelectorKey));
        QCOMPARE(Workspace::readSessionWindowsList(), QList<SessionWindow>());
        return;
    }
    // From here on only the rows that stay open are checked, "Cancel" and "dismissed": folder,
    // files, selection, edits and stored settings are as they were.
    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(m_workspace->selectedFile(), c);
    QCOMPARE(m_workspace->selectedRuleset(), c->rulesets().first());
    QVERIFY(a->hasUnsavedChanges() && c->hasUnsavedChanges());
    QCOMPARE(defaults.string(lastFolderPathKey), m_root);
    QCOMPARE(defaults.string(lastSelectedFilePathKey), path(QStringLiteral("c.css")));
    QCOMPARE(Workspace::readSessionWindowsList().size(), 1);
    // Still watching.
    QVERIFY(writeFile(path(QStringLiteral("new.css")), "p{}"));
    QTRY_VERIFY(fileAt(*m_workspace, m_root, QStringLiteral("new.css")));
}

void tst_FolderClosing::closeWithAFailedWriteStaysOpen()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css"), QStringLiteral("c.css")});
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    const CSSFilePtr b = fileAt(*m_workspace, m_root, QStringLiteral("b.css"));
    const CSSFilePtr c = fileAt(*m_workspace, m_root, QStringLiteral("c.css"));
    for (const CSSFilePtr &file : {a, b, c})
        editFirstValue(*file, QStringLiteral("blue"));
    QTRY_VERIFY(a->hasUnsavedChanges() && b->hasUnsavedChanges() && c->hasUnsavedChanges());
    // A folder cannot be written over.
    QVERIFY(QFile::remove(path(QStringLiteral("b.css"))));
    // With a folder of the same name in its place, writing b.css fails while a.css and c.css can
    // still be written.
    QVERIFY(QDir(m_root).mkdir(QStringLiteral("b.css")));
    const QList<CSSFilePtr> files = m_workspace->files();
    // The first answer goes to the question about saving, the second to the report that b.css
    // failed.
    m_alerts->alertAnswers = {QStringLiteral("Save"), QStringLiteral("OK")};

    m_workspace->closeProject();

    QCOMPARE(m_alerts->alertRequests.size(), 2);
    const AlertRequest &report = m_alerts->alertRequests.at(1);
    QCOMPARE(report.style, AlertRequest::Style::Error);
    QCOMPARE(report.message, QStringLiteral("\"b.css\" could not be saved."));
    // Only the file name that opens the detail text is compared; the reason after it is left open.
    QVERIFY(report.informativeText.startsWith(QStringLiteral("b.css: ")));
    QCOMPARE(ScriptedAlerts::buttonTitles(report), QStringList{QStringLiteral("OK")});

    QCOMPARE(m_workspace->folderUrl(), QUrl::fromLocalFile(m_root));
    QCOMPARE(m_workspace->files(), files);
    QCOMPARE(UserDefaults::standard().string(lastFolderPathKey), m_root);
    // The others were written, so only b.css is left to lose.
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), a->generateCSS().toUtf8());
    QCOMPARE(readFile(path(QStringLiteral("c.css"))), c->generateCSS().toUtf8());
    QTRY_VERIFY(!a->hasUnsavedChanges() && !c->hasUnsavedChanges());
    QVERIFY(b->hasUnsavedChanges());
}

void tst_FolderClosing::dontSaveStopsPendingAutoSaves()
{
    open({QStringLiteral("a.css"), QStringLiteral("b.css")});
    // Switched on before the edit, so that the edit starts an auto-save for the close to cancel.
    AppPreferences::shared().setAutoSave(true);
    const CSSFilePtr a = fileAt(*m_workspace, m_root, QStringLiteral("a.css"));
    editFirstValue(*a, QStringLiteral("blue"));
    QTRY_VERIFY(a->isAutoSavePending());
    m_alerts->alertAnswers = {QStringLiteral("Don't Save")};

    m_workspace->closeProject();

    QVERIFY(m_workspace->files().isEmpty());
    QVERIFY(!a->isAutoSavePending());
    // The test still holds the file object after the workspace has let it go. Editing it now must
    // not start another auto-save, or the discarded text could reach the disk after all.
    editFirstValue(*a, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!a->isAutoSavePending());
    QCOMPARE(readFile(path(QStringLiteral("a.css"))), QByteArray("a{color:red}"));
}

QTEST_GUILESS_MAIN(tst_FolderClosing)
#include "tst_folderclosing.moc"
