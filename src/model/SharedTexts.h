#pragma once

#include <QString>
#include <QStringView>

#include <cstring>
#include <utility>
#include <vector>

namespace velorin::model {

// Short texts met while reading one stylesheet ("color", "0", "none"), so
// that repeated names and values share one copy. An open-addressing table:
// a lookup hashes the characters once and compares them only with texts of
// the same hash, with no allocation unless the text is new.
class SharedTexts
{
public:
    // Texts longer than this are rarely repeated: each gets its own copy.
    static constexpr qsizetype LongestShared = 24;

    // The table starts small and is made on the first lookup: most
    // declarations of a stylesheet stay places in its text and never come
    // here.
    SharedTexts() = default;

    QString get(QStringView text)
    {
        if (text.size() > LongestShared)
            return text.toString();
        if (2 * (m_used + 1) > qsizetype(m_slots.size()))
            grow();
        const size_t hash = hashOf(text);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (!slot.used) {
                slot.used = true;
                slot.hash = hash;
                slot.text = text.toString();
                ++m_used;
                return slot.text;
            }
            if (slot.hash == hash && slot.text.size() == text.size()
                && std::memcmp(slot.text.constData(), text.data(), size_t(text.size()) * sizeof(QChar)) == 0) {
                return slot.text;
            }
        }
    }

private:
    struct Slot
    {
        size_t hash = 0;
        QString text;
        bool used = false;
    };

    static size_t hashOf(QStringView text)
    {
        // Four characters a word; the last word padded with zeros.
        const char16_t *chars = text.utf16();
        const qsizetype size = text.size();
        quint64 hash = quint64(size) * 0x9E3779B97F4A7C15ull;
        const auto mix = [&hash](quint64 word) {
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        };
        qsizetype i = 0;
        for (; i + 4 <= size; i += 4) {
            quint64 word;
            std::memcpy(&word, chars + i, sizeof word);
            mix(word);
        }
        if (i < size) {
            quint64 word = 0;
            std::memcpy(&word, chars + i, size_t(size - i) * sizeof(char16_t));
            mix(word);
        }
        return size_t(hash);
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(qMax<size_t>(256, 2 * m_slots.size())));
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (!slot.used)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].used)
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    qsizetype m_used = 0;
};

} // namespace velorin::model
