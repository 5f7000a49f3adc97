#pragma once

#include <QString>
#include <QStringView>

namespace velorin::code {

// A text read a range at a time, for readers that need only a part of a
// text held elsewhere (the code tab's document, tens of megabytes in
// chunks) and must not copy the whole of it to read that part. Offsets are
// UTF-16 units; line breaks are "\n".
class TextReader
{
public:
    virtual ~TextReader() = default;

    // The number of characters.
    virtual qsizetype length() const = 0;
    // count characters from position; both within the text.
    virtual QString text(qsizetype position, qsizetype count) const = 0;

    // The line that holds position (within [0, length()]): the offset of its
    // first character and of its end (its line break, or the text's end).
    // This reads the text around position a range at a time; a source with
    // an index of its lines answers from that.
    struct Line
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    virtual Line lineAround(qsizetype position) const;

    // Whether the text from position holds chars, read a range at a time:
    // a long value is checked without a copy of its length. A source that
    // holds its characters in runs compares them where they are.
    virtual bool holdsAt(qsizetype position, QStringView chars) const;
};

// A TextReader over characters held in one run; the view must outlive it.
class StringReader : public TextReader
{
public:
    explicit StringReader(QStringView text)
        : m_text(text)
    {
    }

    qsizetype length() const override { return m_text.size(); }
    QString text(qsizetype position, qsizetype count) const override
    {
        return m_text.sliced(position, count).toString();
    }
    Line lineAround(qsizetype position) const override;

private:
    QStringView m_text;
};

} // namespace velorin::code
