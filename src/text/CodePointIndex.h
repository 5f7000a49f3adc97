#pragma once

#include <QList>
#include <QStringView>

namespace velorin::text {

// Where a text's surrogate pairs are, so that its UTF-16 offsets and code
// points convert both ways by a binary search (and at no cost in a text
// without any). Assistive technology counts characters in code points: a
// character outside the Basic Multilingual Plane is two UTF-16 units but
// one code point.
class CodePointIndex
{
public:
    CodePointIndex() = default;
    explicit CodePointIndex(QStringView text);

    // The text's surrogate pairs.
    qsizetype pairCount() const { return m_pairs.size(); }
    // The number of code points before position; a position inside a pair
    // counts as the pair's start.
    qsizetype codePointsBefore(qsizetype position) const;
    // The position before the code point numbered codePoint.
    qsizetype positionOfCodePoint(qsizetype codePoint) const;

    // Follows a replacement of removedLength units at position of the
    // indexed text by insertedLength units, text being the text after it.
    void replace(QStringView text, qsizetype position, qsizetype removedLength, qsizetype insertedLength);

    qsizetype capacity() const { return m_pairs.capacity(); }

private:
    void indexStretch(QStringView text, qsizetype from, qsizetype to, QList<quint32> &into) const;

    QList<quint32> m_pairs; // the offset of each pair's second half, ascending
};

} // namespace velorin::text
