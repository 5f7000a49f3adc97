#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;
class QTimer;

namespace velorin::platform {

// The application's persistent key-value settings, one INI file per user.
//
// Every write is synced to disk before it returns, so a value survives a crash
// right after it changed, except the coalesced writes below. Reads see the
// file as it was when it was opened plus this process's own writes, coalesced
// ones included.
//
// Coalesced writes (setStringSoon(), setBytesSoon(), removeSoon()) are for
// values rewritten many times a minute, such as the saved session: they wait
// in memory and reach the file together, in one rewrite, at most one second
// after the first of them. A write made at once, flush(), and pointing the
// standard instance at another file write them earlier. What still waits
// when the object is destroyed is lost, as in a crash: whoever ends the
// process calls flush() last.
//
// The INI file keeps no types: booleans come back as the texts "true" and
// "false", and a one-item string list is written as a plain text. The typed
// readers below undo that, so a value reads back the same in a later launch
// as in the process that wrote it.
//
// Not thread-safe; use it from the main thread.
class UserDefaults
{
public:
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();

    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The process-wide instance, created on first use. Its file is the one
    // given to setStandardFile(), else Velorin.conf in the user's config
    // folder.
    static UserDefaults &standard();
    // Points the standard instance at filePath from now on: tests use it to
    // keep away from the user's real settings. References already taken to
    // standard() stay valid and follow the new file.
    static void setStandardFile(const QString &filePath);

    QString fileName() const;

    // The stored value, or nullopt when the key is absent. A stored empty
    // string list reads as an empty QStringList.
    std::optional<QVariant> object(QAnyStringView key) const;
    // nullopt when absent or when the value is not a boolean; the texts
    // "true" and "false" (exactly) count as booleans.
    std::optional<bool> boolValue(QAnyStringView key) const;
    // nullopt when absent or not a text.
    std::optional<QString> string(QAnyStringView key) const;
    // nullopt when absent or not a list of texts; a single text reads as a
    // one-item list, since that is how such a list is stored.
    std::optional<QStringList> stringList(QAnyStringView key) const;
    // nullopt when absent or not a byte array.
    std::optional<QByteArray> bytes(QAnyStringView key) const;

    void setBool(QAnyStringView key, bool value);
    void setString(QAnyStringView key, const QString &value);
    void setStringList(QAnyStringView key, const QStringList &value);
    void setBytes(QAnyStringView key, const QByteArray &value);
    void remove(QAnyStringView key);

    // Coalesced writes, see above.
    void setStringSoon(QAnyStringView key, const QString &value);
    void setBytesSoon(QAnyStringView key, const QByteArray &value);
    void removeSoon(QAnyStringView key);
    // Writes what waits now, in one rewrite of the file; nothing when
    // nothing waits.
    void flush();
    bool hasWaitingWrites() const { return !m_waiting.isEmpty(); }

    // How many times this object has rewritten its file: for tests, which
    // cannot tell two rewrites within a second apart by the file's time.
    int fileWriteCount() const { return m_fileWriteCount; }

    // How long the first coalesced write may wait, in milliseconds.
    static constexpr int coalescingDelayMs = 1000;

private:
    void open(const QString &filePath);
    void write(QAnyStringView key, const QVariant &value);
    // Hands the waiting writes to the settings, before one made at once.
    void applyWaiting();
    void sync();
    // value nullopt: remove.
    void writeSoon(QAnyStringView key, std::optional<QVariant> value);

    std::unique_ptr<QSettings> m_settings; // owned
    // Coalesced writes not in the settings yet, by key; nullopt: removed.
    QHash<QString, std::optional<QVariant>> m_waiting;
    std::unique_ptr<QTimer> m_flushTimer; // owned; single-shot, made on first use
    int m_fileWriteCount = 0;
};

} // namespace velorin::platform
