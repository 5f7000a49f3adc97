#include "UserDefaults.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace velorin::platform {

namespace {

// Set by setStandardFile() before or after standard() is first used.
QString &standardFilePath()
{
    static QString path;
    return path;
}

QString defaultStandardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velorin/Velorin.conf");
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
{
    open(filePath);
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults instance(standardFilePath().isEmpty() ? defaultStandardFilePath() : standardFilePath());
    return instance;
}

void UserDefaults::setStandardFile(const QString &filePath)
{
    standardFilePath() = filePath;
    // Constructing the instance here opens filePath directly, so the user's
    // real settings are never read when a test redirects them first.
    UserDefaults &instance = standard();
    if (instance.fileName() != filePath)
        instance.open(filePath);
}

void UserDefaults::open(const QString &filePath)
{
    // What waits belongs to the file it was written for.
    if (m_settings)
        flush();
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

std::optional<QVariant> UserDefaults::object(QAnyStringView key) const
{
    if (!m_waiting.isEmpty()) {
        const auto waiting = m_waiting.constFind(key.toString());
        if (waiting != m_waiting.cend())
            return *waiting;
    }
    if (!m_settings->contains(key))
        return std::nullopt;
    QVariant value = m_settings->value(key);
    // The INI backend writes an empty list as "@Invalid()", which reads back
    // as an invalid variant.
    if (!value.isValid())
        return QVariant(QStringList());
    return value;
}

std::optional<bool> UserDefaults::boolValue(QAnyStringView key) const
{
    const std::optional<QVariant> value = object(key);
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return value->toBool();
    if (value->typeId() == QMetaType::QString) {
        const QString text = value->toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(QAnyStringView key) const
{
    const std::optional<QVariant> value = object(key);
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<QStringList> UserDefaults::stringList(QAnyStringView key) const
{
    const std::optional<QVariant> value = object(key);
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::QStringList:
        return value->toStringList();
    case QMetaType::QString:
        return QStringList{value->toString()};
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> UserDefaults::bytes(QAnyStringView key) const
{
    const std::optional<QVariant> value = object(key);
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value->toByteArray();
}

void UserDefaults::setBool(QAnyStringView key, bool value)
{
    write(key, value);
}

void UserDefaults::setString(QAnyStringView key, const QString &value)
{
    write(key, value);
}

void UserDefaults::setStringList(QAnyStringView key, const QStringList &value)
{
    write(key, value);
}

void UserDefaults::setBytes(QAnyStringView key, const QByteArray &value)
{
    write(key, value);
}

void UserDefaults::remove(QAnyStringView key)
{
    applyWaiting();
    m_settings->remove(key);
    sync();
}

void UserDefaults::write(QAnyStringView key, const QVariant &value)
{
    applyWaiting();
    m_settings->setValue(key, value);
    sync();
}

void UserDefaults::setStringSoon(QAnyStringView key, const QString &value)
{
    writeSoon(key, QVariant(value));
}

void UserDefaults::setBytesSoon(QAnyStringView key, const QByteArray &value)
{
    writeSoon(key, QVariant(value));
}

void UserDefaults::removeSoon(QAnyStringView key)
{
    writeSoon(key, std::nullopt);
}

void UserDefaults::writeSoon(QAnyStringView key, std::optional<QVariant> value)
{
    m_waiting.insert(key.toString(), std::move(value));
    // Without an event loop to run the timer, nothing could write it later.
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    if (!m_flushTimer) {
        m_flushTimer = std::make_unique<QTimer>();
        m_flushTimer->setSingleShot(true);
        m_flushTimer->setInterval(coalescingDelayMs);
        QObject::connect(m_flushTimer.get(), &QTimer::timeout, m_flushTimer.get(), [this] { flush(); });
    }
    // Not restarted by later writes: a value rewritten without pause still
    // reaches the file once a second.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void UserDefaults::flush()
{
    if (m_waiting.isEmpty())
        return;
    applyWaiting();
    sync();
}

void UserDefaults::applyWaiting()
{
    if (m_flushTimer)
        m_flushTimer->stop();
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (it.value())
            m_settings->setValue(it.key(), *it.value());
        else
            m_settings->remove(it.key());
    }
    m_waiting.clear();
}

void UserDefaults::sync()
{
    // A failed write is not reported: the setting simply does not survive.
    m_settings->sync();
    ++m_fileWriteCount;
}

} // namespace velorin::platform
