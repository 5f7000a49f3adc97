#pragma once

#include <QMimeData>
#include <QString>

#include <optional>

namespace velorin::code {

class TextStore;

// A stretch of a text offered to the selection clipboard without copying
// it: the text is made when someone reads it (a paste), not each time the
// selection grows by a key. The offer reads the store it was made on until
// keep() is called; whoever changes that store or lets it go calls keep()
// first, so that a later paste still gets what was selected. Main thread
// only.
class SelectionMimeData : public QMimeData
{
    Q_OBJECT

public:
    // start and count are in UTF-16 units of store.
    SelectionMimeData(const TextStore *store, qsizetype start, qsizetype count);

    // Copies the offered text now and stops reading the store.
    void keep();
    // Whether the text was copied yet.
    bool hasMadeText() const { return m_text.has_value(); }

    bool hasFormat(const QString &mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    const QString &text() const;

    const TextStore *m_store; // not owned; null once kept
    qsizetype m_start;
    qsizetype m_count;
    mutable std::optional<QString> m_text;
};

} // namespace velorin::code
