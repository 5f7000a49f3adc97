#pragma once

// The UTF-8 text a stylesheet was read from, which the declaration blocks
// read from it point into and take their room from, and the @media
// conditions those blocks name by number. Its own type because blocks, the
// kept text of a file and the parser each hold references to it.

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace velorin::model {

// The condition of an @media block, made once and shared by the rules read
// in it: a number in the block of each rule's read declarations, or a word
// in its record, rather than a string's room.
struct MediaCondition : QSharedData
{
    explicit MediaCondition(QString condition)
        : text(std::move(condition))
    {
    }
    const std::optional<QString> text; // always holds a value
};
using SharedMediaCondition = QExplicitlySharedDataPointer<const MediaCondition>;

// The text a stylesheet was read from, as UTF-8: what the declarations read
// from it point into. Shared by those declarations, the file's kept text and
// whoever else holds it; freed with the last of them. Never changes.
class SourceText
{
public:
    // The first holder's reference is the caller's.
    static SourceText *create(QByteArray utf8) { return new SourceText(std::move(utf8)); }
    Q_DISABLE_COPY_MOVE(SourceText)

    void ref() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void deref()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // The reference of a block that the reading asking for room (see
    // allocate()) makes: taken from a batch of them taken ahead, as one
    // atomic add costs more than the rest of a small block's making. The
    // reading gives back what is left of the batch before it lets go of its
    // own reference, with releaseReserve().
    void refForReading()
    {
        if (m_reserved == 0) {
            m_refs.fetch_add(ReserveBatch, std::memory_order_relaxed);
            m_reserved = ReserveBatch;
        }
        --m_reserved;
    }
    void releaseReserve()
    {
        // The reading's own reference keeps the count above zero.
        m_refs.fetch_sub(m_reserved, std::memory_order_relaxed);
        m_reserved = 0;
    }

    const QByteArray &bytes() const { return m_bytes; }

    // Room for a block read from this text, freed with the text: one
    // reading at a time may ask for it, on one thread.
    void *allocate(size_t size);

    // The number by which the blocks read from this text name condition,
    // from 1; 0 once there are as many as a number holds. Asked as for
    // allocate(), with the conditions of a text's @media blocks in order.
    quint16 noteMedia(const SharedMediaCondition &condition);
    const MediaCondition *mediaAt(quint16 number) const { return m_media[number - 1].data(); }

private:
    explicit SourceText(QByteArray utf8)
        : m_bytes(std::move(utf8))
    {
    }
    ~SourceText();

    static constexpr qsizetype ReserveBatch = 1024;
    std::atomic<qsizetype> m_refs{1};
    qsizetype m_reserved = 0; // references taken ahead by the reading
    QByteArray m_bytes;
    std::vector<void *> m_chunks;
    char *m_free = nullptr;
    size_t m_left = 0;
    std::vector<SharedMediaCondition> m_media;
};

} // namespace velorin::model
