/*
 * Fetches the update feed, picks its newest usable release and tells the user how it compares with
 * the running version. checkForUpdates() starts the request and returns at once; finish() runs
 * when the reply ends, whether it was read, failed, timed out or was aborted, and shows at most
 * one alert. m_checking spans that time and keeps a second request from starting. newestRelease()
 * only parses the bytes it is given and touches neither the network nor the controller's state.
 */
#include "UpdaterController.h"

#include "platform/Alerts.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

namespace velorin::app {

namespace {

// A feed is a few kilobytes; anything far larger is not one.
constexpr qint64 maxFeedBytes = 1024 * 1024;
constexpr int transferTimeoutMs = 30'000;

} // namespace

UpdaterController::UpdaterController(const QVersionNumber &runningVersion, QObject *parent)
    : QObject(parent)
    // Trailing zeros make no release newer: 1.2.0 is 1.2.
    , m_runningVersion(runningVersion.normalized())
    , m_network(new QNetworkAccessManager(this))
{
}

UpdaterController::~UpdaterController() = default;

QUrl UpdaterController::feedUrl()
{
    const QUrl url(platform::UserDefaults::standard().string(u"updateFeedURL").value_or(QString()).trimmed());
    // An address without a scheme, such as "feed.xml", parses as a valid but relative URL; it
    // counts as no address, like an empty one.
    return url.isValid() && !url.isRelative() ? url : QUrl();
}

bool UpdaterController::canCheckForUpdates() const
{
    return !m_checking && !feedUrl().isEmpty();
}

void UpdaterController::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    // Sent after m_checking has changed, and computed afresh: the end of a check still reports
    // false if the feed address has gone meanwhile.
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
}

void UpdaterController::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    QNetworkRequest request(feedUrl());
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    setChecking(true);
    // Aborting ends the reply with an error, so a feed that grows too large reaches finish() by
    // the same path as a failed one.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void UpdaterController::finish(QNetworkReply *reply)
{
    // Deferred, because this runs inside the reply's own finished signal and its data is still
    // read below.
    reply->deleteLater();
    const bool read = reply->error() == QNetworkReply::NoError;
    const std::optional<Release> release = read ? newestRelease(reply->readAll()) : std::nullopt;
    // Done before any alert or early return, so that every way out of this method leaves a new
    // check possible.
    setChecking(false);

    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return;
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Informational;
    if (!release) {
        request.style = platform::AlertRequest::Style::Error;
        request.message = tr("Update Error!");
        request.informativeText = tr("The update information could not be read.");
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        alerts->runAlert(request);
        return;
    }
    // Both sides are normalized, so a listed 1.2.0 equals a running 1.2; compared as written,
    // QVersionNumber would take 1.2.0 for the newer.
    if (release->version <= m_runningVersion) {
        request.message = tr("You're up to date!");
        request.informativeText =
            tr("Velorin %1 is currently the newest version available.").arg(m_runningVersion.toString());
        request.buttons = {{tr("OK"), platform::AlertButton::Role::Default}};
        alerts->runAlert(request);
        return;
    }
    request.message = tr("A new version of Velorin is available!");
    request.informativeText = tr("Velorin %1 is now available; you have %2. Would you like to open the download page?")
                                  .arg(release->version.toString(), m_runningVersion.toString());
    request.buttons = {{tr("Open Download Page"), platform::AlertButton::Role::Default},
                       {tr("Later"), platform::AlertButton::Role::Cancel}};
    // Index 0 is the download button; Later gives 1 and a dismissed alert gives no value, and
    // neither equals 0.
    if (alerts->runAlert(request) == 0)
        QDesktopServices::openUrl(release->page);
}

std::optional<UpdaterController::Release> UpdaterController::newestRelease(const QByteArray &feed)
{
    QXmlStreamReader xml(feed);
    std::optional<Release> newest;
    // Holds a value only between an item's start and end tags, so a link or version of the feed
    // itself is passed over.
    std::optional<Release> item;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"item") {
                item = Release{};
            } else if (item && xml.name() == u"version") {
                // readElementText() also consumes the end tag, and raises an error if it meets a
                // child element, which rejects the whole feed below.
                const QString text = xml.readElementText().trimmed();
                // Receives where parsing stopped: for "1.4beta" that is 3 of 7 characters, so the
                // version stays null and the item is dropped at its end tag.
                qsizetype end = 0;
                const QVersionNumber version = QVersionNumber::fromString(text, &end);
                // "1.4beta" is not a version this comparison understands.
                item->version = end == text.size() ? version.normalized() : QVersionNumber();
            } else if (item && xml.name() == u"link") {
                item->page = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == u"item" && item) {
                const QString scheme = item->page.scheme();
                const bool webPage = item->page.isValid() && (scheme == u"https" || scheme == u"http");
                // Items may come in any order: 1.9, 1.10, 1.2 gives 1.10, as the parts compare as
                // numbers. Of two equal versions the first listed stays.
                if (!item->version.isNull() && webPage && (!newest || item->version > newest->version))
                    newest = item;
                item.reset();
            }
            break;
        default:
            break;
        }
    }
    // A feed cut off halfway gives nothing, even when complete items were read before the break.
    if (xml.hasError())
        return std::nullopt;
    return newest;
}

} // namespace velorin::app
