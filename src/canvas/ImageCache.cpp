#include "ImageCache.h"

#include "platform/Text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorin::canvas {

namespace {

using Clock = std::chrono::steady_clock;

// Thumbnails keep at least this many pixels on their shorter side, enough
// for the strip at twice the logical resolution.
constexpr int thumbnailSide = 192;
// What the thumbnails of the cache may take together, in kilobytes.
constexpr int cacheKilobytes = 48 * 1024;
// QImageReader's allocation limit, in megabytes: an image needing more is
// refused by the decoder itself.
constexpr int allocationLimitMegabytes = 128;

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > ImageCache::maximumImagePixels)
        return {};
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const double factor = std::max(double(thumbnailSide) / size.width(), double(thumbnailSide) / size.height());
        if (factor < 1.0)
            reader.setScaledSize((QSizeF(size) * factor).toSize().expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const double factor = std::max(double(thumbnailSide) / image.width(), double(thumbnailSide) / image.height());
    if (factor < 1.0)
        image = image.scaled((QSizeF(image.size()) * factor).toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

} // namespace

struct ImageCache::ReadResult
{
    enum class Outcome { Unchanged, Read, Failed };
    Outcome outcome = Outcome::Failed;
    Entry::Stamp stamp;
    QImage image;
};

namespace {

// Reads path if it is a regular file of at most maximumImageBytes; when
// known matches its stamp, reports it unchanged without reading. The file
// is opened without waiting (a FIFO or device would only be looked at) and
// checked again on the open descriptor, so a file swapped for something
// else between the two looks is not read either.
template<typename Result, typename Stamp>
Result readFile(const QString &path, const std::optional<Stamp> &known)
{
    Result result;
    const QByteArray local = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumImageBytes)
        return result;
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return result;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumImageBytes)
        return result;
    result.stamp.size = info.st_size;
    result.stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (known && *known == result.stamp) {
        result.outcome = Result::Outcome::Unchanged;
        return result;
    }

    // One byte more than allowed tells a file that grew since fstat.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return result;
        if (got == 0)
            break;
        filled += got;
        if (filled > maximumImageBytes)
            return result;
    }
    bytes.truncate(filled);
    result.image = decode(bytes);
    result.outcome = result.image.isNull() ? Result::Outcome::Failed : Result::Outcome::Read;
    return result;
}

} // namespace

ImageCache::ImageCache(QObject *parent)
    : QObject(parent)
    , m_entries(cacheKilobytes)
{
    // Never raised here, only lowered: other readers may want less.
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > allocationLimitMegabytes)
        QImageReader::setAllocationLimit(allocationLimitMegabytes);
    // A few threads of its own, so that a slow disk never holds up the
    // application's shared pool.
    m_pool.setMaxThreadCount(2);
}

ImageCache::~ImageCache()
{
    m_pool.clear();
    m_pool.waitForDone();
}

ImageCache &ImageCache::shared()
{
    static QPointer<ImageCache> instance;
    if (!instance)
        instance = new ImageCache(QCoreApplication::instance());
    return *instance;
}

ImageCache::Handle ImageCache::image(const ImageSource &source)
{
    QString key = platform::concat({source.kind == ImageSource::Kind::File ? u"f" : u"d", source.text});
    if (std::shared_ptr<Entry> *found = m_entries.object(key)) {
        const std::shared_ptr<Entry> entry = *found;
        // Data does not change; a file is looked at again now and then.
        const bool due = Clock::now() - entry->checkedAt >= m_recheckInterval;
        if (source.kind == ImageSource::Kind::File && !entry->busy && due)
            start(key, source, entry);
        return entry;
    }
    const auto entry = std::make_shared<Entry>();
    m_entries.insert(key, new std::shared_ptr<Entry>(entry), 1);
    start(key, source, entry);
    return entry;
}

void ImageCache::start(const QString &key, const ImageSource &source, const std::shared_ptr<Entry> &entry)
{
    entry->busy = true;
    entry->checkedAt = Clock::now();
    ++m_pending;
    std::optional<Entry::Stamp> known;
    if (entry->status != Status::Loading)
        known = entry->stamp;
    m_pool.start([this, key, source, entry, known] {
        ReadResult result;
        if (source.kind == ImageSource::Kind::File) {
            result = readFile<ReadResult>(source.text, known);
        } else {
            const QByteArray bytes = QByteArray::fromBase64(source.text.toLatin1());
            result.image = bytes.size() > maximumImageBytes ? QImage() : decode(bytes);
            result.outcome = result.image.isNull() ? ReadResult::Outcome::Failed : ReadResult::Outcome::Read;
        }
        // Delivered to the main thread; dropped with the cache, which waits
        // for this thread before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, key, entry, result] {
                --m_pending;
                apply(entry, result);
                // The cost follows the thumbnail's size.
                if (std::shared_ptr<Entry> *held = m_entries.object(key); held && *held == entry) {
                    const int cost = 1 + int(entry->image.sizeInBytes() / 1024);
                    m_entries.insert(key, new std::shared_ptr<Entry>(entry), cost);
                }
            },
            Qt::QueuedConnection);
    });
}

void ImageCache::apply(const std::shared_ptr<Entry> &entry, const ReadResult &result)
{
    entry->busy = false;
    entry->checkedAt = Clock::now();
    const Status before = entry->status;
    switch (result.outcome) {
    case ReadResult::Outcome::Unchanged:
        return;
    case ReadResult::Outcome::Read:
        entry->status = Status::Ready;
        entry->image = result.image;
        break;
    case ReadResult::Outcome::Failed:
        entry->status = Status::Failed;
        entry->image = QImage();
        break;
    }
    entry->stamp = result.stamp;
    if (before != entry->status || entry->status == Status::Ready)
        Q_EMIT imageChanged();
}

void ImageCache::waitForReads()
{
    while (m_pending > 0) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

} // namespace velorin::canvas
