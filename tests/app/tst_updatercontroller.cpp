/*
 * Runs update checks against an HTTP server inside the test process and judges them by the alert
 * shown and the pages opened. Server and controller share one thread, so a check advances only
 * while the test runs the event loop, as runCheck() does. The feed's address reaches the
 * controller through the "updateFeedURL" setting, ScriptedAlerts supplies the user's answer, and
 * openedUrl() collects the addresses that would have gone to a browser. The controllers are built
 * as version 1.2, which the versions in the feeds are measured against.
 */
#include "AppFixture.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "UpdaterController.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace velorin;
using app::UpdaterController;

namespace {

// Serves one fixed body over HTTP on 127.0.0.1 to every request.
class FeedServer : public QObject
{
    Q_OBJECT

public:
    // The reply is a 200 whatever the body holds, so an error in a row of check() comes from the
    // feed's content and not from the transfer.
    explicit FeedServer(QByteArray body)
        : m_body(std::move(body))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes all waiting connections, as several may have queued up by the time the signal
            // is handled; nextPendingConnection() returns null when none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request can arrive in pieces. The blank line ends its headers, and nothing
                    // is answered before it.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    // Closes only after the bytes still waiting have been written, so the reply is
                    // not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Without a port given, the system picks a free one, so test runs side by side do not collide.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // Valid only after listen(), as the port is 0 until then.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
};

// Keeps the items in the order given and inserts their text unescaped, so callers pass text
// without markup characters. An empty version gives an empty version element, not a missing one.
QByteArray feedOf(const QList<std::pair<QByteArray, QByteArray>> &items)
{
    QByteArray feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Velorin</title>";
    for (const auto &[version, link] : items)
        feed += "<item><title>Velorin " + version + "</title><version>" + version + "</version><link>" + link
            + "</link></item>";
    return feed + "</channel></rss>";
}

} // namespace

// The update check against a feed the test serves itself.
class tst_UpdaterController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void check_data();
    void check();
    void unreachableFeed();
    void noFeedConfigured_data();
    void noFeedConfigured();

public Q_SLOTS:
    // Has to be a slot, because QDesktopServices calls it by its name.
    void openedUrl(const QUrl &url) { m_openedUrls.append(url); }

private:
    void runCheck(UpdaterController &updater, test::ScriptedAlerts &alerts);

    velorin::test::TemporarySettings m_settings;
    QList<QUrl> m_openedUrls;
};

void tst_UpdaterController::initTestCase()
{
    QVERIFY(m_settings.isValid());
    // The feed is local: no proxy of the environment may stand between.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // From here on, http and https addresses opened through QDesktopServices land in m_openedUrls
    // and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openedUrl");
}

void tst_UpdaterController::cleanupTestCase()
{
    // The handlers point to this object, so they are removed before it goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void tst_UpdaterController::runCheck(UpdaterController &updater, test::ScriptedAlerts &alerts)
{
    // Connected before the check starts, or the first of the two signals would be missed.
    QSignalSpy canCheck(&updater, &UpdaterController::canCheckForUpdatesChanged);
    updater.checkForUpdates();
    // The answer needs the event loop, which has not run since the call, so the check must still
    // be under way here.
    QVERIFY(!updater.canCheckForUpdates());
    QTRY_VERIFY_WITH_TIMEOUT(updater.canCheckForUpdates(), 20000);
    // One change to false at the start and one back to true at the end; a third would mean the
    // state flickered.
    QCOMPARE(canCheck.size(), 2);
    QCOMPARE(alerts.alertRequests.size(), 1);
}

void tst_UpdaterController::check_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QUrl>>("opened");

    const QByteArray page = "https://velorin.example/download/1.4";
    const QString newer = QStringLiteral("A new version of Velorin is available!");
    const QString upToDate = QStringLiteral("You're up to date!");
    const QString error = QStringLiteral("Update Error!");
    const std::optional<QString> download = QStringLiteral("Open Download Page");

    // The newest item stands between two older ones, so taking the first or the last would fail:
    // 1.4 is above 1.3.9 and 1.1, and its own link is the one opened.
    QTest::newRow("newer version, download page opened")
        << feedOf({{"1.1", "https://velorin.example/download/1.1"}, {"1.4", page}, {"1.3.9", "https://x.example/"}})
        << download << newer << QList<QUrl>{QUrl(QString::fromLatin1(page))};
    QTest::newRow("newer version, later")
        << feedOf({{"1.4", page}}) << std::optional<QString>(u"Later"_qs) << newer << QList<QUrl>{};
    // QVersionNumber orders 1.2 before 1.2.0, so a plain comparison would call this an update. The
    // scripted answer is still the download button, yet no page may open.
    QTest::newRow("same version") << feedOf({{"1.2.0", page}}) << download << upToDate << QList<QUrl>{};
    QTest::newRow("older version") << feedOf({{"1.1.9", page}}) << download << upToDate << QList<QUrl>{};
    // The version is readable and newer, but the document breaks off after it: a feed that is not
    // well-formed counts as an error as a whole.
    QTest::newRow("malformed feed") << QByteArray("<rss><channel><item><version>1.4</version>") << download << error
                                    << QList<QUrl>{};
    QTest::newRow("not a feed") << QByteArray("hello") << download << error << QList<QUrl>{};
    // QVersionNumber::fromString() would read 1.4 and stop at the suffix, so the rest of the text
    // has to be looked at too.
    QTest::newRow("version with a suffix") << feedOf({{"1.4beta", page}}) << download << error << QList<QUrl>{};
    QTest::newRow("item without a version") << feedOf({{"", page}}) << download << error << QList<QUrl>{};
    // A feed must not make the application open anything but a web page.
    QTest::newRow("download page that is no web page")
        << feedOf({{"1.4", "file:///bin/sh"}}) << download << error << QList<QUrl>{};
}

void tst_UpdaterController::check()
{
    QFETCH(QByteArray, feed);
    QFETCH(std::optional<QString>, answer);

    FeedServer server(feed);
    QVERIFY(server.listen());
    platform::UserDefaults::standard().setString(u"updateFeedURL", server.url().toString());
    test::ScriptedAlerts alerts;
    alerts.alertAnswers = {answer};
    // The list outlives a row, so addresses opened in the previous one are dropped.
    m_openedUrls.clear();
    UpdaterController updater(QVersionNumber(1, 2));

    runCheck(updater, alerts);

    QTEST(alerts.alertRequests.first().message, "message");
    QTEST(m_openedUrls, "opened");
    // A failure carries the warning icon; news and "up to date" do not.
    QCOMPARE(alerts.alertRequests.first().style == platform::AlertRequest::Style::Error,
             alerts.alertRequests.first().message == u"Update Error!"_qs);
}

void tst_UpdaterController::unreachableFeed()
{
    quint16 port = 0;
    {
        // Listening yields a port that was free, and leaving the block closes it again, so the
        // connection is refused at once instead of timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    platform::UserDefaults::standard().setString(u"updateFeedURL",
                                                 QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port));
    test::ScriptedAlerts alerts;
    UpdaterController updater(QVersionNumber(1, 2));

    runCheck(updater, alerts);

    QCOMPARE(alerts.alertRequests.first().message, u"Update Error!"_qs);
    QCOMPARE(alerts.alertRequests.first().style, platform::AlertRequest::Style::Error);
}

void tst_UpdaterController::noFeedConfigured_data()
{
    QTest::addColumn<std::optional<QString>>("stored");

    QTest::newRow("key absent (the default)") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString());
    QTest::newRow("spaces") << std::optional<QString>(u"  "_qs);
    QTest::newRow("relative address") << std::optional<QString>(u"feed.xml"_qs);
}

void tst_UpdaterController::noFeedConfigured()
{
    QFETCH(std::optional<QString>, stored);

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    // The absent row has to remove the key, since check() and unreachableFeed() leave their
    // address stored.
    if (stored)
        defaults.setString(u"updateFeedURL", *stored);
    else
        defaults.remove(u"updateFeedURL");
    test::ScriptedAlerts alerts;
    UpdaterController updater(QVersionNumber(1, 2));
    QSignalSpy canCheck(&updater, &UpdaterController::canCheckForUpdatesChanged);

    // Without a usable address the controller is unavailable from the start, and asking for a
    // check anyway changes nothing: no signal and no alert.
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates());
    QCOMPARE(canCheck.size(), 0);
    QVERIFY(alerts.alertRequests.isEmpty());
    defaults.remove(u"updateFeedURL");
}

QTEST_MAIN(tst_UpdaterController)
#include "tst_updatercontroller.moc"
