/*
 * Drives the Help, Preferences, About and update commands of a real main window and checks what
 * comes out: a URL, an alert, a preferences window or a changed enabled state. Tests that need a
 * help host or an update feed write it to the shared UserDefaults, emit the help menu's
 * aboutToShow so that the action takes the new value, and remove the key again for the tests that
 * follow. Outside effects are caught on the way: an opener set on the window's commands receives
 * the page, and ScriptedAlerts records the alerts. Two tests need no window, as they run the
 * Markdown converter or read the manual pages it wrote.
 */
#include "WindowCommandsFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class tst_ApplicationCommands : public WindowCommandsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void helpOpensTheConfiguredHost();
    void helpWithoutAHostOpensTheManualOrIsDisabled();
    void markdownIsWrittenAsHtml();
    void manualPagesLeadToEachOther();
    void helpSaysWhenNoProgramOpensThePage_data();
    void helpSaysWhenNoProgramOpensThePage();
    void preferencesOpenOnce();
    void about();
    void checkForUpdatesFollowsTheUpdater();
};

void tst_ApplicationCommands::helpOpensTheConfiguredHost()
{
    MainWindow *window = windowOn(QString());
    // This opener reports success at once through done, so the path that warns about a page nobody
    // opened is not entered here.
    window->commands()->setUrlOpener([this](const QUrl &url, QObject *, const std::function<void(bool)> &done) {
        openedUrl(url);
        done(true);
    });
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    // The menu takes a host configured while the application runs when it opens.
    QMetaObject::invokeMethod(window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu")), "aboutToShow");
    window->commands()->helpAction()->trigger();
    // The key goes before the comparison, because a failing QCOMPARE returns from the function and
    // would leave the host set for later tests.
    platform::UserDefaults::standard().remove(u"helpHost"_qs);

    QCOMPARE(m_openedUrls, (QList<QUrl>{QUrl(u"https://docs.internal.example/plom/docs/index.html"_qs)}));
}

void tst_ApplicationCommands::helpWithoutAHostOpensTheManualOrIsDisabled()
{
    // No placeholder address: without a configured host, the manual shipped
    // with the program, and without that, nothing to open.
    platform::UserDefaults::standard().remove(u"helpHost"_qs);
    QTemporaryDir shipped;
    const QString manual = QDir(shipped.path()).filePath(QStringLiteral("README.md"));
    const QString absent = QDir(shipped.path()).filePath(QStringLiteral("absent/README.md"));
    QVERIFY(test::writeFile(manual, "# Velorin\n"));
    // The first candidate that exists wins. The folder of absent was never made, so it is passed
    // over and manual comes back as a file URL.
    QCOMPARE(WindowCommands::helpUrl({absent, manual}), std::optional<QUrl>(QUrl::fromLocalFile(manual)));
    // With no file to offer the result is nullopt rather than an empty QUrl, so a caller can tell
    // that there is nothing to open.
    QCOMPARE(WindowCommands::helpUrl({absent}), std::nullopt);
    // The page a browser shows comes before the Markdown it is written from.
    const QStringList installed = WindowCommands::installedManuals();
    // Only the ends of the two paths are compared, as what comes before them depends on where the
    // program runs.
    QCOMPARE(installed.size(), 2);
    QVERIFY(installed.at(0).endsWith(u"/share/doc/velorin/README.html"));
    QVERIFY(installed.at(1).endsWith(u"/share/doc/velorin/README.md"));
    const QString page = QDir(shipped.path()).filePath(QStringLiteral("README.html"));
    QVERIFY(test::writeFile(page, "<html><body><h1>Velorin</h1></body></html>\n"));
    // Both files exist by now, so nothing but their order in the list decides between them.
    QCOMPARE(WindowCommands::helpUrl({page, manual}), std::optional<QUrl>(QUrl::fromLocalFile(page)));

    // The test program has no manual beside it: the command is disabled,
    // and enabled again as soon as a host is configured.
    MainWindow *window = windowOn(QString());
    QMenu *help = window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu"));
    QVERIFY(help);
    // invokeMethod emits the signal by its name. Menu and test live in one thread, so the slots
    // have run when the call returns and the action can be checked on the next line.
    QMetaObject::invokeMethod(help, "aboutToShow");
    QVERIFY(!window->commands()->helpAction()->isEnabled());
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    QMetaObject::invokeMethod(help, "aboutToShow");
    QVERIFY(window->commands()->helpAction()->isEnabled());
    platform::UserDefaults::standard().remove(u"helpHost"_qs);
}

// The build's tool writes a Markdown page as HTML with Qt's reader: markup
// becomes elements, links to other pages lead to their HTML, and a page it
// cannot read fails the build rather than leave a page behind.
void tst_ApplicationCommands::markdownIsWrittenAsHtml()
{
    QTemporaryDir dir;
    const QString markdown = dir.filePath(QStringLiteral("page.md"));
    const QString html = dir.filePath(QStringLiteral("page.html"));
    // One page holds each construct checked below. The bytes c3 a9 are the UTF-8 form of é, and
    // the full stop after them ends the escape; a letter from a to f in its place would be read as
    // part of it.
    QVERIFY(test::writeFile(markdown,
                            "# Velorin Help\n\nSome **bold** text, a [page](docs/layers.md#rules), a [site]"
                            "(https://example.org/notes.md) and caf\xc3\xa9.\n\n"
                            "```css\na { color: red; }\n```\n\n| Key | Does |\n|---|---|\n| Ctrl+S | Save |\n"));
    QProcess tool;
    tool.start(QStringLiteral(VELORIN_MARKDOWN_HTML), {markdown, html});
    // On a timeout waitForFinished returns false and the test stops here, so the exit status below
    // is read only from a process that has ended.
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    const QString page = QString::fromUtf8(test::readFile(html));
    QVERIFY2(page.contains(u"<title>Velorin Help</title>"), qPrintable(page));
    QVERIFY(page.contains(u"<meta charset=\"utf-8\""));
    QVERIFY(page.contains(u"<h1"));
    // A relative link changes its suffix and keeps its fragment: docs/layers.md#rules becomes
    // docs/layers.html#rules. The absolute link on the next line also ends in .md but has to stay
    // as it is, since it leads outside the pages the tool writes.
    QVERIFY(page.contains(u"href=\"docs/layers.html#rules\""));
    QVERIFY(page.contains(u"href=\"https://example.org/notes.md\""));
    QVERIFY(page.contains(u"<pre"));
    QVERIFY(page.contains(u"<table"));
    QVERIFY(page.contains(u"caf\u00e9"));
    // Each of these four strings occurs in the source above, so finding one in the page means that
    // a construct was copied as text instead of becoming an element.
    for (const char *markup : {"**", "```", "](", "|---"})
        QVERIFY2(!page.contains(QLatin1String(markup)), markup);

    const QString missing = dir.filePath(QStringLiteral("missing.html"));
    // The same QProcess can start again because its first run has ended. The source named here was
    // never written, which is the failure the tool has to report with exit code 1.
    tool.start(QStringLiteral(VELORIN_MARKDOWN_HTML), {dir.filePath(QStringLiteral("missing.md")), missing});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(missing));
}

// The manual the build wrote beside the program: each page as HTML, whose
// links to other pages and pictures lead to files that are there.
void tst_ApplicationCommands::manualPagesLeadToEachOther()
{
    const QDir manual(QStringLiteral(VELORIN_MANUAL_DIR));
    QVERIFY(manual.exists(QStringLiteral("README.md")));
    const QString readme = QString::fromUtf8(test::readFile(manual.filePath(QStringLiteral("README.html"))));
    QVERIFY(readme.contains(u"<title>Velorin</title>"));
    // The group takes the target of a link or picture up to its fragment:
    // href="docs/layers.html#rules" yields docs/layers.html, which can be looked up as a file. A
    // link that is only a fragment, such as "#rules", does not match, since at least one character
    // must come before the #.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#:]+)[^\"]*\""));
    int pages = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(readme)) {
        const QString target = match.captured(1);
        QVERIFY2(!target.endsWith(u".md"), qPrintable(target));
        QVERIFY2(manual.exists(target), qPrintable(target));
        // The bool adds 1 for a page and 0 for a picture or other target, so pages counts links to
        // HTML alone.
        pages += target.endsWith(u".html");
    }
    // Without this check a README in which the pattern finds no page link would pass, the loop
    // having tested nothing.
    QVERIFY(pages > 0);
}

void tst_ApplicationCommands::helpSaysWhenNoProgramOpensThePage_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("a program takes the page") << true;
    QTest::newRow("no program opens it") << false;
}

// The opener's answer is held back so that the time between handing over the page and learning the
// result can be checked too: no alert may appear before the answer, and only a false answer may
// bring one.
void tst_ApplicationCommands::helpSaysWhenNoProgramOpensThePage()
{
    QFETCH(bool, opens);

    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    QList<QUrl> handed;
    // The opener answers later, as xdg-open does when it ends.
    std::function<void(bool)> answer;
    window->commands()->setUrlOpener([&handed, &answer](const QUrl &url, QObject *, std::function<void(bool)> done) {
        handed.append(url);
        // done is called only after trigger() has returned, so it is moved out of the opener's
        // parameter into a variable that lives longer.
        answer = std::move(done);
    });
    platform::UserDefaults::standard().setString(u"helpHost", QStringLiteral("docs.internal.example"));
    QMetaObject::invokeMethod(window->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu")), "aboutToShow");
    window->commands()->helpAction()->trigger();
    platform::UserDefaults::standard().remove(u"helpHost"_qs);

    const QUrl page(u"https://docs.internal.example/plom/docs/index.html"_qs);
    QCOMPARE(handed, QList<QUrl>{page});
    QVERIFY(alerts.alertRequests.isEmpty());
    // Calling an empty std::function throws, so the test first makes sure that the opener was
    // given something to answer.
    QVERIFY(answer);
    answer(opens);
    if (opens) {
        QVERIFY(alerts.alertRequests.isEmpty());
        return;
    }
    QCOMPARE(alerts.alertRequests.size(), 1);
    const platform::AlertRequest &alert = alerts.alertRequests.first();
    QCOMPARE(alert.style, platform::AlertRequest::Style::Error);
    QCOMPARE(alert.message, u"Velorin Help cannot be opened."_qs);
    // Only the address is looked for, which leaves the wording around it free to change.
    QVERIFY2(alert.informativeText.contains(page.toString()), qPrintable(alert.informativeText));
    QCOMPARE(test::ScriptedAlerts::buttonTitles(alert), QStringList{u"OK"_qs});
    QCOMPARE(alert.window.data(), window);
}

void tst_ApplicationCommands::preferencesOpenOnce()
{
    MainWindow *first = windowOn(QStringLiteral("site"));
    MainWindow *second = windowOn(QString());
    first->commands()->preferencesAction()->trigger();
    second->commands()->preferencesAction()->trigger();
    // A window that has a parent still counts as a top-level widget, so the search finds the
    // preferences whichever main window owns them. Hidden ones are passed over, since only what
    // the user sees must be single.
    const QList<app::PreferencesWindow *> shown = [] {
        QList<app::PreferencesWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *preferences = qobject_cast<app::PreferencesWindow *>(widget);
                preferences && preferences->isVisible())
                found.append(preferences);
        }
        return found;
    }();
    QCOMPARE(shown.size(), 1);
    // It belongs to the window it was last opened over: closing the first
    // leaves it open.
    QCOMPARE(shown.first()->parentWidget(), second);
    QPointer<app::PreferencesWindow> preferences = shown.first();
    QPointer<MainWindow> closing = first;
    QVERIFY(first->close());
    // The closed window is deleted later, from the event loop, and Qt deletes children with their
    // parent. Waiting for the QPointer to become null makes the next checks meaningful:
    // preferences still owned by first would be gone by then.
    QTRY_VERIFY(!closing);
    QVERIFY(preferences);
    QVERIFY(preferences->isVisible());
}

// The about box takes the same road as error alerts; its Informational style is what sets it
// apart.
void tst_ApplicationCommands::about()
{
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    window->commands()->aboutAction()->trigger();
    QCOMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().style, platform::AlertRequest::Style::Informational);
    QCOMPARE(alerts.alertRequests.first().message, u"Velorin"_qs);
}

void tst_ApplicationCommands::checkForUpdatesFollowsTheUpdater()
{
    quint16 port = 0;
    {
        QTcpServer closed; // nothing listens on its port afterwards
        // Without a port argument the system picks a free one. The server is destroyed at the end
        // of the block, so a connection to that number is refused quickly and the update check
        // fails without any network.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    test::ScriptedAlerts alerts;
    MainWindow *window = windowOn(QString());
    QAction *check = window->commands()->checkForUpdatesAction();
    QCOMPARE(check->text(), u"Check for &Updates\u2026"_qs);
    // No feed is configured by default: there is nothing to check against.
    platform::UserDefaults::standard().remove(u"updateFeedURL");
    QMenu *helpMenu = window->findChild<QMenu *>(QStringLiteral("helpMenu"));
    QVERIFY(helpMenu);
    Q_EMIT helpMenu->aboutToShow();
    QVERIFY(!check->isEnabled());
    // A disabled QAction ignores trigger(), so no check starts and no alert may appear.
    check->trigger();
    QVERIFY(alerts.alertRequests.isEmpty());

    platform::UserDefaults::standard().setString(u"updateFeedURL",
                                                 QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port));
    Q_EMIT helpMenu->aboutToShow();
    QVERIFY(check->isEnabled());

    check->trigger();
    // The command is disabled while a check runs, which keeps a second one from starting beside
    // it. The check ends from the event loop, which QTRY_VERIFY keeps turning until the command is
    // enabled again.
    QVERIFY(!check->isEnabled());
    QTRY_VERIFY(check->isEnabled());
    QCOMPARE(alerts.alertRequests.size(), 1);
    platform::UserDefaults::standard().remove(u"updateFeedURL");
}

QTEST_MAIN(tst_ApplicationCommands)
#include "tst_applicationcommands.moc"
