/*
 * Puts a small shell script in the place of xdg-open and checks both what it is handed and what
 * the caller is told afterwards. The script stores its first argument in a record file and then
 * ends as the data row says, so each answer can be traced to one kind of ending. PATH belongs to
 * the whole process, so tests hold a guard that puts it back when they return, even after a failed
 * check. One test leaves PATH without the script and catches the address through a
 * QDesktopServices handler instead.
 */
#include "FileOperationsFixture.h"

#include "platform/ExternalOpener.h"
#include "platform/FileManager.h"

#include <QDesktopServices>
#include <QFile>

// Handing addresses and folders to the desktop's programs, with an xdg-open
// of the test's own on PATH that records what it was given and ends as told.
// The session bus is out of reach here, so the file manager is asked through
// the opener.
class tst_ExternalOpening : public FileOperationsFixture
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls this by name, so it must stay a slot taking one QUrl. Qt Test runs
    // private slots as tests, which is why it stands among the public ones.
    void openedUrl(const QUrl &url) { m_handed.append(url); }

private Q_SLOTS:
    void openerTellsWhetherAProgramTookTheAddress_data();
    void openerTellsWhetherAProgramTookTheAddress();
    void withoutXdgOpenQtsOpenerAnswers();
    void showingWithoutAFileManagerSaysSo_data();
    void showingWithoutAFileManagerSaysSo();

private:
    // Puts an xdg-open that records its argument and then runs ending (shell
    // text) alone on PATH, until the returned guard puts PATH back.
    [[nodiscard]] auto installOpener(const QByteArray &ending)
    {
        // A failed QVERIFY in makeOpener leaves only that function, so the guard below is made in
        // any case and PATH is put back.
        makeOpener(ending);
        return qScopeGuard([this] { qputenv("PATH", m_path); });
    }
    // Returns nothing because QVERIFY leaves its function with a plain return, so it cannot hand
    // back the guard itself.
    void makeOpener(const QByteArray &ending);
    QString handedArgument() const { return QString::fromUtf8(readFile(m_record)); }

    // Holds the script and its record. A new folder replaces the old one at each makeOpener, so a
    // record from an earlier row cannot be read by mistake.
    std::unique_ptr<QTemporaryDir> m_bin;
    QString m_record;
    // Read when the test object is built, before a test here changes PATH.
    QByteArray m_path = qgetenv("PATH");
    QList<QUrl> m_handed;
};

void tst_ExternalOpening::makeOpener(const QByteArray &ending)
{
    m_bin = std::make_unique<QTemporaryDir>();
    QVERIFY(m_bin->isValid());
    m_record = m_bin->filePath(QStringLiteral("handed"));
    const QString opener = m_bin->filePath(QStringLiteral("xdg-open"));
    // The argument is recorded before the ending runs, so it is there even when the script is
    // killed. The script names /bin/sh in full because PATH will hold nothing but its own folder.
    QVERIFY(
        writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(m_record) + "'\n" + ending + '\n'));
    // Without the execute bit the script would not be started as a program.
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(m_bin->path()));
}

void tst_ExternalOpening::openerTellsWhetherAProgramTookTheAddress_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("opened");

    const QUrl page(u"https://docs.example/plom/docs/index.html?a=b c"_qs);
    // The space in the query makes the encoding visible: "a=b c" has to arrive as "a=b%20c".
    const QString pageText = page.toString(QUrl::FullyEncoded);
    QTest::newRow("a browser took it") << QByteArray("exit 0") << page << pageText << true;
    // What xdg-open says when it finds no browser.
    QTest::newRow("no program for the address") << QByteArray("exit 3") << page << pageText << false;
    QTest::newRow("the opener failed") << QByteArray("exit 4") << page << pageText << false;
    // $$ is the shell's own process number, so the script ends by a signal and leaves no ordinary
    // exit status.
    QTest::newRow("the opener was killed") << QByteArray("kill -9 $$") << page << pageText << false;
    QTest::newRow("a local page goes as its path")
        << QByteArray("exit 0") << QUrl::fromLocalFile(u"/usr/share/doc/velorin/README.html"_qs)
        << u"/usr/share/doc/velorin/README.html"_qs << true;
}

void tst_ExternalOpening::openerTellsWhetherAProgramTookTheAddress()
{
    QFETCH(QByteArray, ending);
    QFETCH(QUrl, url);

    const auto restorePath = installOpener(ending);
    QObject context;
    QList<bool> answers;
    velorin::platform::ExternalOpener::open(url, &context, [&answers](bool opened) { answers.append(opened); });
    // The answer depends on how the script ended, so the event loop has to run until it comes. By
    // then the record read below is complete.
    QTRY_COMPARE(answers.size(), 1);
    QTEST(answers.first(), "opened");
    QTEST(handedArgument(), "argument");
}

void tst_ExternalOpening::withoutXdgOpenQtsOpenerAnswers()
{
    QTemporaryDir empty;
    const auto restorePath = qScopeGuard([this] { qputenv("PATH", m_path); });
    qputenv("PATH", QFile::encodeName(empty.path()));
    // With this handler set, Qt passes https addresses to openedUrl and starts no program.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
    QObject context;
    QList<bool> answers;
    const QUrl page(u"https://docs.example/plom/docs/index.html"_qs);
    velorin::platform::ExternalOpener::open(page, &context, [&answers](bool opened) { answers.append(opened); });
    // Removed ahead of the checks, since a failing one returns at once and would leave the handler
    // set for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // A plain comparison, with no waiting: on this path the answer must be there when open
    // returns.
    QCOMPARE(answers, QList<bool>{true});
    QCOMPARE(m_handed, QList<QUrl>{page});
}

void tst_ExternalOpening::showingWithoutAFileManagerSaysSo_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a stylesheet") << false;
    QTest::newRow("a folder") << true;
}

void tst_ExternalOpening::showingWithoutAFileManagerSaysSo()
{
    QFETCH(bool, folder);

    open({QStringLiteral("parts/a.css")});
    const auto restorePath = installOpener("exit 3");
    const CSSFilePtr file = fileAt(*m_workspace, m_root, QStringLiteral("parts/a.css"));
    QVERIFY(file);
    if (folder)
        m_workspace->showFolderInFileManager(url(QStringLiteral("parts")));
    else
        m_workspace->showInFileManager(file);

    // The folder that holds the item goes to the desktop's opener; no
    // program shows folders, and the user is told.
    QTRY_COMPARE(m_alerts->alertRequests.size(), 1);
    // For the folder "parts" the opener gets the root, and for "parts/a.css" it gets "parts".
    QCOMPARE(handedArgument(), folder ? m_root : path(QStringLiteral("parts")));
    const AlertRequest &alert = m_alerts->alertRequests.first();
    QCOMPARE(alert.style, AlertRequest::Style::Error);
    QCOMPARE(alert.message, u"No file manager was found."_qs);
    // The text names the item the user asked for, not the folder that was handed over.
    QVERIFY2(alert.informativeText.contains(folder ? u"\"parts\""_qs : u"\"a.css\""_qs),
             qPrintable(alert.informativeText));
    QCOMPARE(ScriptedAlerts::buttonTitles(alert), QStringList{u"OK"_qs});
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it.
QTEST_GUILESS_MAIN(tst_ExternalOpening)
#include "tst_externalopening.moc"
