#pragma once

#include <QMimeData>
#include <QString>

#include <functional>
#include <optional>

namespace velorin::text {

// A stretch of a text offered to a clipboard without copying it: the text
// is made when someone reads it (a paste), not each time the selection
// grows by a key. The offer reads its source until keep() is called;
// whoever changes that source or lets it go calls keep() first, so that a
// later paste still gets what was selected (a source that is a copy of its
// own, such as an implicitly shared QString, needs no keep()). Main thread
// only.
class SelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    // Reads count UTF-16 units of the source from start.
    using Reader = std::function<QString(qsizetype start, qsizetype count)>;

    SelectionMimeData(Reader reader, qsizetype start, qsizetype count);
    // Offers a stretch of text, which it holds a shared copy of.
    SelectionMimeData(const QString &text, qsizetype start, qsizetype count);

    // Copies the offered text now and stops reading the source.
    void keep();
    // Whether the text was copied yet.
    bool hasMadeText() const { return m_text.has_value(); }

    bool hasFormat(const QString &mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    const QString &text() const;

    Reader m_reader; // empty once kept
    qsizetype m_start;
    qsizetype m_count;
    mutable std::optional<QString> m_text;
};

} // namespace velorin::text
