#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velorin::app {

// Tells the user whether a newer version exists. It reads an update feed
// (an RSS-style list of items, each with a <version> and a <link> to a
// download page) from the address under the user defaults key
// "updateFeedURL", compares the newest listed version with the running one
// and says what it found, offering to open the download page in the web
// browser. It never downloads or runs anything itself.
//
// One instance, owned by the application. Main thread only.
class UpdaterController : public QObject
{
    Q_OBJECT

public:
    // runningVersion is compared with the feed's versions.
    explicit UpdaterController(const QVersionNumber &runningVersion, QObject *parent = nullptr);
    ~UpdaterController() override;

    // False while a check is running.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Starts a check; the answer is shown when the feed has been read.
    void checkForUpdates();

    static QUrl feedUrl();

    // The newest release a feed lists, or nullopt when the feed cannot be
    // read or lists no usable item. Only http and https pages are taken.
    struct Release
    {
        QVersionNumber version;
        QUrl page;
    };
    static std::optional<Release> newestRelease(const QByteArray &feed);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheckForUpdates(bool canCheck);
    void finish(QNetworkReply *reply);

    QVersionNumber m_runningVersion;
    QNetworkAccessManager *m_network = nullptr; // owned (child)
    QPointer<QNetworkReply> m_reply;            // owned by m_network while running
    bool m_canCheckForUpdates = true;
};

} // namespace velorin::app
