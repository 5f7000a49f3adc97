/*
 * Answers a request for plain text by calling a reader on the first request and returning the
 * stored result on later ones. Keeping the text makes that call early so that the reader can be
 * let go.
 */
#include "SelectionMimeData.h"

namespace velorin::text {

namespace {

const QString &plainText()
{
    static const QString format = QStringLiteral("text/plain");
    return format;
}

} // namespace

SelectionMimeData::SelectionMimeData(Reader reader, qsizetype start, qsizetype count)
    : m_reader(std::move(reader))
    , m_start(start)
    , m_count(count)
{
}

SelectionMimeData::SelectionMimeData(const QString &text, qsizetype start, qsizetype count)
    : SelectionMimeData([text](qsizetype from, qsizetype length) { return text.mid(from, length); }, start, count)
{
}

void SelectionMimeData::keep()
{
    // The text has to be made before the reader is dropped, or a later paste would get an empty
    // string.
    text();
    m_reader = nullptr;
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
        m_text = m_reader ? m_reader(m_start, m_count) : QString();
    return *m_text;
}

} // namespace velorin::text
