#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace velorin::platform {

// The application's persistent key-value settings, one INI file per user.
//
// Every write is synced to disk before it returns, so a value survives a crash
// right after it changed. Reads see the file as it was when it was opened plus
// this process's own writes.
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

private:
    void open(const QString &filePath);
    void write(QAnyStringView key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings; // owned
};

} // namespace velorin::platform
