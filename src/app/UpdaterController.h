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
// browser. It never downloads or runs anything itself. Without a feed
// address (the default) there is nothing to check against, and no check can
// be started.
//
// One instance, owned by the application. Main thread only.
class UpdaterController : public QObject
{
    Q_OBJECT

public:
    // runningVersion is compared with the feed's versions.
    explicit UpdaterController(const QVersionNumber &runningVersion, QObject *parent = nullptr);
    ~UpdaterController() override;

    // False while no feed is configured and while a check is running.
    bool canCheckForUpdates() const;
    // Starts a check, when one can be; the answer is shown when the feed has
    // been read.
    void checkForUpdates();

    // The configured feed address; empty when none (or no valid one) is.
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
    // When a check starts or ends. A feed configured while running is seen
    // by the next call of canCheckForUpdates().
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setChecking(bool checking);
    void finish(QNetworkReply *reply);

    QVersionNumber m_runningVersion;
    QNetworkAccessManager *m_network = nullptr; // owned (child)
    QPointer<QNetworkReply> m_reply;            // owned by m_network while running
    bool m_checking = false;
};

} // namespace velorin::app
