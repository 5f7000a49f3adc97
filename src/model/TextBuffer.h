#pragma once

// The writer's output buffer, and the helpers that write into room claimed
// from it. The writer makes many short appends per rule; this keeps each to
// a copy, with no bookkeeping.

#include "platform/HugePages.h"

#include <QChar>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QUtf8StringView>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velorin::model::CSSWriter::detail {

constexpr char16_t IndentUnit[] = u"    ";

// The writer's output: a QString written through a raw cursor, so that the
// many short appends cost a copy each and no bookkeeping.
class TextBuffer
{
public:
    // Writes into storage's allocation when it is large enough and not
    // shared, so a caller that hands the same string back each time writes
    // without allocating.
    TextBuffer(QString storage, qsizetype capacity)
        : m_text(std::move(storage))
    {
        const bool fresh = capacity > m_text.capacity();
        m_text.resize(qMax<qsizetype>(qMax(capacity, m_text.capacity()), 64));
        m_begin = m_text.data();
        if (fresh)
            platform::adviseHugePages(m_begin, m_text.size() * qsizetype(sizeof(QChar)));
        m_cursor = m_begin;
        m_end = m_begin + m_text.size();
    }

    // A literal: its size is known, and it is copied without a loop.
    template<size_t N>
    TextBuffer &operator+=(const char16_t (&literal)[N])
    {
        static_assert(N >= 2, "a literal of one character or more");
        reserve(N - 1);
        // The cursor is read before the copy: read after, it would wait for
        // the stores (see appendUtf8()).
        QChar *const cursor = m_cursor;
        std::memcpy(cursor, literal, (N - 1) * sizeof(QChar));
        m_cursor = cursor + (N - 1);
        return *this;
    }

    TextBuffer &operator+=(QStringView text)
    {
        const qsizetype count = text.size();
        reserve(count);
        QChar *const cursor = m_cursor;
        if (count > 16) {
            std::memcpy(cursor, text.data(), size_t(count) * sizeof(QChar));
        } else {
            // Most appends are a few characters: copies of fixed sizes, which
            // the compiler turns into moves, cost less than a call.
            const QChar *from = text.data();
            QChar *to = cursor;
            qsizetype left = count;
            for (; left >= 4; left -= 4, from += 4, to += 4)
                std::memcpy(to, from, 4 * sizeof(QChar));
            if (left & 2) {
                std::memcpy(to, from, 2 * sizeof(QChar));
                from += 2;
                to += 2;
            }
            if (left & 1)
                *to = *from;
        }
        m_cursor = cursor + count;
        return *this;
    }
    // Text in UTF-8, all ASCII when ascii.
    void appendUtf8(QUtf8StringView text, bool ascii)
    {
        if (!ascii) {
            // Decoded in place, without a string between.
            reserve(m_decoder.requiredSpace(text.size()));
            m_cursor = m_decoder.appendToBuffer(m_cursor, QByteArrayView(text.data(), text.size()));
            return;
        }
        const qsizetype count = text.size();
        reserve(count);
        // A local: the stores below may change the member for all the
        // compiler knows, which would then be read again after each.
        QChar *const cursor = m_cursor;
        widenAscii(cursor, text.data(), count);
        m_cursor = cursor + count;
    }

    // Writes count ASCII bytes from from as as many characters at to.
    static void widenAscii(QChar *to, const char *from, qsizetype count)
    {
        qsizetype i = 0;
#if defined(__SSE2__)
        // Widened sixteen bytes at a time: most of what the writer writes.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            auto *out = reinterpret_cast<__m128i *>(to + i);
            _mm_storeu_si128(out, _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(bytes, zero));
        }
        // The rest, and the short names and values most appends are, in
        // two runs of eight or four bytes that may overlap: never reading
        // past the text.
        const auto widen8 = [&](qsizetype at) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), _mm_unpacklo_epi8(bytes, zero));
        };
        const auto widen4 = [&](qsizetype at) {
            quint32 four;
            std::memcpy(&four, from + at, sizeof four);
            const __m128i bytes = _mm_cvtsi32_si128(int(four));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to + at), _mm_unpacklo_epi8(bytes, zero));
        };
        if (count >= 8) {
            if (count - i > 8)
                widen8(i);
            if (count > i)
                widen8(count - 8);
            i = count;
        } else if (count >= 4) {
            widen4(0);
            widen4(count - 4);
            i = count;
        }
#endif
        for (; i < count; ++i)
            to[i] = QChar(char16_t(uchar(from[i])));
    }

    // Room for count characters, written by the caller from the pointer
    // returned, which then hands the end of what it wrote to release().
    QChar *claim(qsizetype count)
    {
        reserve(count);
        return m_cursor;
    }
    void release(QChar *end)
    {
        Q_ASSERT(end >= m_cursor && end <= m_end);
        m_cursor = end;
    }

    TextBuffer &operator+=(char16_t ch)
    {
        reserve(1);
        *m_cursor++ = QChar(ch);
        return *this;
    }

    qsizetype size() const
    {
        return m_cursor - m_begin;
    }
    QStringView sliced(qsizetype from) const
    {
        return QStringView(m_begin + from, m_cursor);
    }
    bool endsWith(char16_t ch) const
    {
        return m_cursor != m_begin && m_cursor[-1] == ch;
    }
    // Takes back the last count characters written.
    void chop(qsizetype count)
    {
        Q_ASSERT(count >= 0 && count <= size());
        m_cursor -= count;
    }

    void insert(qsizetype position, char16_t ch)
    {
        reserve(1);
        std::copy_backward(m_begin + position, m_cursor, m_cursor + 1);
        m_begin[position] = QChar(ch);
        ++m_cursor;
    }

    QString take()
    {
        m_text.resize(size());
        m_begin = m_cursor = m_end = nullptr;
        return std::move(m_text);
    }
    // The same, for a text that is kept: the room left after it (up to half
    // of it, after a guess of its size or a doubling) is given back, which
    // for a large text shrinks the allocation where it stands.
    QString takeFitted()
    {
        QString text = take();
        if (text.capacity() - text.size() > text.size() / 16)
            text.squeeze();
        return text;
    }

private:
    void reserve(qsizetype count)
    {
        if (m_end - m_cursor < count) [[unlikely]]
            grow(count);
    }

    Q_NEVER_INLINE void grow(qsizetype count)
    {
        const qsizetype used = size();
        // An append larger than the buffer (a value of megabytes) gets room
        // for the short appends that end its statement as well, rather
        // than a doubling, and a copy of it, right after.
        const qsizetype needed = used + count;
        m_text.resize(qMax(2 * m_text.size(), needed + needed / 16 + 256));
        m_begin = m_text.data();
        platform::adviseHugePages(m_begin + used, (m_text.size() - used) * qsizetype(sizeof(QChar)));
        m_cursor = m_begin + used;
        m_end = m_begin + m_text.size();
    }

    QString m_text;
    QChar *m_begin = nullptr;
    QChar *m_cursor = nullptr;
    QChar *m_end = nullptr;
    // The text is read from complete UTF-8: no state is kept between calls.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// Writing into room claimed from a TextBuffer: each moves to past what it
// wrote. Always inline, as the loops that write a rule as read call them
// for every part of it.
template<size_t N>
Q_ALWAYS_INLINE void putLiteral(QChar *&to, const char16_t (&literal)[N])
{
    std::memcpy(static_cast<void *>(to), literal, (N - 1) * sizeof(QChar));
    to += N - 1;
}

Q_ALWAYS_INLINE void putAscii(QChar *&to, QUtf8StringView text)
{
    TextBuffer::widenAscii(to, text.data(), text.size());
    to += text.size();
}

Q_ALWAYS_INLINE void putIndent(QChar *&to, int times)
{
    for (int i = 0; i < times; ++i)
        putLiteral(to, IndentUnit);
}

// level indents at the end of out.
inline void writeIndent(TextBuffer &out, int level)
{
    for (int i = 0; i < level; ++i)
        out += IndentUnit;
}

} // namespace velorin::model::CSSWriter::detail
