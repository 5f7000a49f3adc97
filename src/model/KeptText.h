#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace velorin::model {

// A file's text as last read from or written to disk, kept for comparisons:
// as UTF-8, half the room of UTF-16 for a stylesheet, whenever UTF-8 holds it
// exactly (it has no unpaired surrogate; text decoded from a file never
// has one), else as given. Compared with UTF-16 texts without decoding it.
class KeptText
{
public:
    KeptText() = default;
    explicit KeptText(const QString &text);
    // text kept as utf8, which must be exactUtf8(text): shares its bytes
    // with whoever else holds them. A null utf8 (a parse gives none when
    // the text could not be held so) keeps text as the first constructor.
    KeptText(const QString &text, const QByteArray &utf8);
    // text kept as it is given, as UTF-16 sharing its characters with whoever
    // else holds them, so that keeping a text another part of the program
    // holds anyway costs nothing; compact() makes it UTF-8 once nothing else
    // holds them.
    static KeptText sharing(const QString &text);

    // Keeps a text held as UTF-16 as UTF-8 instead, when this is the last
    // holder of its characters and UTF-8 holds it exactly. Whether it did.
    bool compact();

    // The text, decoded afresh.
    QString toString() const;
    // The text as QString::toUtf8() encodes it: what a save writes.
    QByteArray toUtf8() const { return m_isUtf8 ? m_utf8 : m_text.toUtf8(); }
    // The text, decoded on the first call and kept until the text is
    // replaced: for callers that need a reference.
    const QString &cachedString() const;

    // UTF-16 units.
    qsizetype size() const { return m_size; }

    // Whether the first line break is CR LF.
    bool breaksWithCrLf() const;

    // Exact equality, unit for unit.
    bool equals(QStringView text) const;
    // Equality as Unicode text (canonically equivalent texts are equal).
    bool sameUnicodeText(QStringView text) const;

    // Access by UTF-16 offset, for comparing part of another text with the
    // same place here. The first call on a text kept as UTF-8 notes where its
    // characters outside ASCII stand (one pass, kept with the text).
    //
    // How many units from the start of text equal this text's from offset
    // on, character by character; nothing when offset falls inside a
    // character here.
    std::optional<qsizetype> commonPrefixAt(qsizetype offset, QStringView text) const;
    // How many units at the end of text equal this text's before offset end,
    // character by character; nothing when end falls inside a character here.
    std::optional<qsizetype> commonSuffixBefore(qsizetype end, QStringView text) const;
    // The unit at offset (below size()) when it is ASCII, else -1.
    int asciiAt(qsizetype offset) const;
    // The units [from, to), decoded; nothing when either falls inside a
    // character.
    std::optional<QString> slice(qsizetype from, qsizetype to) const;

private:
    // A character outside ASCII of the UTF-8 text: where it stands in
    // UTF-16 units, and how many bytes more than units the text holds up to
    // its end.
    struct WidePlace
    {
        quint32 unit;
        quint32 extraAfter : 31;
        quint32 pair : 1; // two units
    };
    const std::vector<WidePlace> &widePlaces() const;
    // The byte where the character at unit offset begins, or nothing inside
    // a character.
    std::optional<qsizetype> byteOffset(qsizetype offset) const;

    QByteArray m_utf8; // when m_isUtf8
    QString m_text;    // otherwise
    bool m_isUtf8 = true;
    qsizetype m_size = 0;
    mutable std::optional<QString> m_decoded;
    // Made on the first access by offset; shared by copies.
    mutable std::shared_ptr<const std::vector<WidePlace>> m_widePlaces;
};

// The places of the units outside ASCII in a text, as exactUtf8() meets
// them on its way: complete when it noted every one, and there are at most
// most of them.
struct WideUnitPlaces
{
    qsizetype most = 0;
    std::vector<quint32> places;
    bool complete = false;
};

// text as UTF-8, or nothing when it holds an unpaired surrogate, which UTF-8
// cannot hold (text decoded from a file never has one). Notes the places of
// its units outside ASCII in wide, when given.
std::optional<QByteArray> exactUtf8(QStringView text, WideUnitPlaces *wide = nullptr);

// exactUtf8() in two steps, for a caller that needs the sizes of parts: the
// UTF-8 size of text, or nothing when it holds an unpaired surrogate; and
// text, of that size, as UTF-8. Qt's encoder goes a character at a time and
// allocates for three bytes a unit; a stylesheet is nearly all ASCII, so
// these go a block at a time, and the bytes are allocated at their size.
std::optional<qsizetype> utf8Size(QStringView text);
QByteArray encodeUtf8(QStringView text, qsizetype size);

} // namespace velorin::model
