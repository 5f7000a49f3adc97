/*
 * Packs a run of declarations and their comments into one allocation taken from the SourceText
 * they were read from, and turns them back into CSSProperty objects on request. create() copies
 * the entries and comments in and takes a reference on the source, which destroy() gives back, so
 * the two must be paired. Names, values and comments become QStrings only when propertyAt(),
 * toList() or commentTexts() asks, while indexOfName() can search an ASCII block without
 * converting its text.
 */
#include "DeclarationBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velorin::model {

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool isAsciiText(QStringView text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// Compares in place while both texts are ASCII and falls back to full Unicode lower-casing
// otherwise. One non-ASCII character on either side is enough for the fallback, since such a
// character can lower-case to an ASCII one: the Kelvin sign U+212A matches "k".
bool equalLowerCased(QStringView a, QStringView b)
{
    if (a.size() == b.size()) {
        bool ascii = true;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
                break;
            }
            if (asciiLower(x) != asciiLower(y))
                return false;
        }
        if (ascii)
            return true;
    } else if (isAsciiText(a) && isAsciiText(b)) {
        // Lower-casing an ASCII text keeps its length, so two ASCII texts of
        // different lengths never match.
        return false;
    }
    return a.toString().toLower() == b.toString().toLower();
}

// ascii must be true only when each byte is below 0x80: Latin-1 makes one character of each byte,
// so a two-byte UTF-8 sequence would come out as two wrong characters.
QString textOf(QUtf8StringView text, bool ascii)
{
    return ascii ? QString::fromLatin1(text.data(), text.size()) : QString::fromUtf8(text.data(), text.size());
}

// Entries must not be empty, and comments must be sorted by their declaration's index, because
// findComments() searches them by bisection.
DeclarationBlock *DeclarationBlock::create(SourceText *source, std::span<const Entry> entries, bool ascii, bool closes,
                                           std::span<const Comment> comments)
{
    Q_ASSERT(!entries.empty());
    static_assert(alignof(Comment) <= alignof(quint32) && alignof(Entry) == alignof(quint32),
                  "the comments follow the entries and their count");
    // Layout: the block, its entries, then, only when there are comments, a quint32 count and the
    // comments. Three entries and two comments take sizeof(DeclarationBlock) + 3 * sizeof(Entry) +
    // 4 + 2 * sizeof(Comment) bytes.
    const size_t size = sizeof(DeclarationBlock) + entries.size() * sizeof(Entry)
        + (comments.empty() ? 0 : sizeof(quint32) + comments.size() * sizeof(Comment));
    auto *block = new (source->allocate(size)) DeclarationBlock;
    source->refForReading();
    block->m_source = source;
    block->m_count = quint32(entries.size());
    block->m_firstId = ItemId::createRange(block->m_count).value();
    block->m_ascii = ascii;
    block->m_closes = closes;
    std::memcpy(static_cast<void *>(block->entries()), entries.data(), entries.size() * sizeof(Entry));
    if (!comments.empty()) {
        block->m_hasComments = true;
        const auto count = quint32(comments.size());
        char *after = reinterpret_cast<char *>(block->entries() + block->m_count);
        std::memcpy(after, &count, sizeof count);
        std::memcpy(after + sizeof count, comments.data(), comments.size() * sizeof(Comment));
    }
    return block;
}

void DeclarationBlock::destroy(DeclarationBlock *block)
{
    if (!block)
        return;
    // Read before the destructor runs, as the pointer is a member of the block; the reference goes
    // last because the block itself lies in the source's memory.
    SourceText *source = block->m_source;
    block->~DeclarationBlock();
    source->deref(); // its room goes with the text
}

// With comments at indexes 0, 2, 2, 5, index 2 gives the middle two and index 3 an empty span.
std::span<const DeclarationBlock::Comment> DeclarationBlock::findComments(qsizetype index) const
{
    const Comment *first = comments();
    const Comment *last = first + commentCount();
    const auto byIndex = [](const Comment &comment, quint32 i) { return comment.index < i; };
    const Comment *begin = std::lower_bound(first, last, quint32(index), byIndex);
    const Comment *end = begin;
    while (end != last && end->index == quint32(index))
        ++end;
    return {begin, end};
}

QStringList DeclarationBlock::commentTexts(std::span<const Comment> comments) const
{
    QStringList texts;
    texts.reserve(qsizetype(comments.size()));
    for (const Comment &comment : comments)
        texts.append(textOf(commentText(comment), comment.ascii));
    return texts;
}

CSSProperty DeclarationBlock::propertyAt(qsizetype index) const
{
    CSSProperty property(idAt(index), textOf(nameAt(index), m_ascii), textOf(valueAt(index), m_ascii));
    setComments(property, commentsAt(index), m_source->bytes());
    return property;
}

// Leading comments keep their order; of several trailing ones the last wins. Without comments the
// property is left untouched, otherwise its leading list is replaced, even by an empty one.
void DeclarationBlock::setComments(CSSProperty &property, std::span<const Comment> comments, const QByteArray &source)
{
    if (comments.empty())
        return;
    QStringList leading;
    for (const Comment &comment : comments) {
        QString text = textOf(QUtf8StringView(source.constData() + comment.start, comment.size), comment.ascii);
        if (comment.trailing)
            property.trailingComment = std::move(text);
        else
            leading.append(std::move(text));
    }
    property.leadingComments = std::move(leading);
}

QList<CSSProperty> DeclarationBlock::toList() const
{
    QList<CSSProperty> properties;
    properties.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        properties.append(propertyAt(i));
    return properties;
}

// Gives the first match, so of two declarations with the same name the earlier is found, or -1
// when there is none.
qsizetype DeclarationBlock::indexOfName(QStringView name) const
{
    const bool asciiName = isAsciiText(name);
    for (qsizetype i = 0; i < m_count; ++i) {
        const QUtf8StringView candidate = nameAt(i);
        if (m_ascii && asciiName) {
            // An ASCII name has one byte a character.
            if (candidate.size() != name.size())
                continue;
            qsizetype k = 0;
            while (k < name.size() && asciiLower(char16_t(uchar(candidate.data()[k]))) == asciiLower(name[k].unicode()))
                ++k;
            if (k == name.size())
                return i;
        } else if (equalLowerCased(textOf(candidate, m_ascii), name)) {
            return i;
        }
    }
    return -1;
}

} // namespace velorin::model
