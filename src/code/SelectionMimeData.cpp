/*
 * Serves a stretch of a TextStore as plain text, reading the store at the first request and
 * answering later ones from the cached string. keep() forces that read and then drops the store.
 */
#include "SelectionMimeData.h"

#include "TextStore.h"

namespace velorin::code {

namespace {

const QString &plainText()
{
    static const QString format = QStringLiteral("text/plain");
    return format;
}

} // namespace

SelectionMimeData::SelectionMimeData(const TextStore *store, qsizetype start, qsizetype count)
    : m_store(store)
    , m_start(start)
    , m_count(count)
{
}

void SelectionMimeData::keep()
{
    // Must run before the pointer is cleared: without a store, text() would cache an empty string.
    text();
    m_store = nullptr;
}

bool SelectionMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == plainText();
}

QStringList SelectionMimeData::formats() const
{
    return {plainText()};
}

QVariant SelectionMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type)
    if (mimeType != plainText())
        return {};
    return text();
}

const QString &SelectionMimeData::text() const
{
    if (!m_text)
        m_text = m_store ? m_store->text(m_start, m_count) : QString();
    return *m_text;
}

} // namespace velorin::code
