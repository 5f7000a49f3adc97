#pragma once

#include "CardBackground.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <chrono>
#include <memory>

namespace velorin::canvas {

// The images that cards preview, read and decoded off the main thread and
// kept as small thumbnails.
//
// Reading is guarded against what a stylesheet may name: only regular files
// are read (a FIFO, a device or a folder is never opened for reading, so
// nothing waits on it), files and decoded data URLs over maximumImageBytes
// are refused, images of more than maximumImagePixels are refused before
// they are decoded, and QImageReader's allocation limit bounds the rest.
// Files are cached by path and checked again (size and modification time,
// in the background) when looked up more than a moment after the last
// check; a data URL is decoded once per text.
//
// Main thread only, apart from the work it hands to its own threads.
class ImageCache : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maximumImagePixels = 32 * 1024 * 1024;

    explicit ImageCache(QObject *parent = nullptr);
    // Waits for the reads in progress, which never block on what they read.
    ~ImageCache() override;

    // The application's cache, made on first use and owned by the
    // application object.
    static ImageCache &shared();

    enum class Status { Loading, Ready, Failed };
    struct Entry
    {
        Status status = Status::Loading;
        QImage image; // set when Ready; at most a few hundred pixels a side

    private:
        friend class ImageCache;
        struct Stamp
        {
            qint64 size = -1;
            qint64 modifiedNanoseconds = 0;
            friend bool operator==(const Stamp &, const Stamp &) = default;
        };
        Stamp stamp;
        std::chrono::steady_clock::time_point checkedAt;
        bool busy = false;
    };
    using Handle = std::shared_ptr<const Entry>;

    // The entry of source, at once and without blocking; the entry is
    // filled in place when its read ends, and imageChanged() tells.
    Handle image(const ImageSource &source);

    // How long a file's entry is trusted before a lookup checks the file
    // again; two seconds unless set.
    void setRecheckInterval(std::chrono::milliseconds interval) { m_recheckInterval = interval; }

    // Blocks until every read started so far has ended and been applied.
    // For tests and benchmarks.
    void waitForReads();

Q_SIGNALS:
    // Some entry's status or image changed.
    void imageChanged();

private:
    struct ReadResult;
    void start(const QString &key, const ImageSource &source, const std::shared_ptr<Entry> &entry);
    void apply(const std::shared_ptr<Entry> &entry, const ReadResult &result);

    QThreadPool m_pool;
    QCache<QString, std::shared_ptr<Entry>> m_entries;
    int m_pending = 0;
    std::chrono::milliseconds m_recheckInterval{2000};
};

} // namespace velorin::canvas
