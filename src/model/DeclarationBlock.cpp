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

QString textOf(QUtf8StringView text, bool ascii)
{
    return ascii ? QString::fromLatin1(text.data(), text.size()) : QString::fromUtf8(text.data(), text.size());
}

DeclarationBlock *DeclarationBlock::create(SourceText *source, std::span<const Entry> entries, bool ascii,
                                           std::vector<Notes> notes)
{
    Q_ASSERT(!entries.empty());
    static_assert(sizeof(Entry) % alignof(std::vector<Notes> *) == 0, "the notes' address follows the entries");
    const size_t size = sizeof(DeclarationBlock) + entries.size() * sizeof(Entry)
        + (notes.empty() ? 0 : sizeof(std::vector<Notes> *));
    void *memory = ::operator new(size);
    auto *block = new (memory) DeclarationBlock;
    source->ref();
    block->m_source = source;
    block->m_count = quint32(entries.size());
    block->m_firstId = ItemId::createRange(block->m_count).value();
    block->m_ascii = ascii;
    std::memcpy(static_cast<void *>(block->entries()), entries.data(), entries.size() * sizeof(Entry));
    if (!notes.empty()) {
        block->m_hasNotes = true;
        auto *held = new std::vector<Notes>(std::move(notes));
        std::memcpy(static_cast<void *>(block->entries() + block->m_count), &held, sizeof held);
    }
    return block;
}

void DeclarationBlock::destroy(DeclarationBlock *block)
{
    if (!block)
        return;
    delete block->heldNotes();
    block->m_source->deref();
    block->~DeclarationBlock();
    ::operator delete(block);
}

const DeclarationBlock::Notes *DeclarationBlock::notesAt(qsizetype index) const
{
    const std::vector<Notes> *held = heldNotes();
    if (!held)
        return nullptr;
    const std::vector<Notes> &notes = *held;
    const auto found = std::lower_bound(notes.begin(), notes.end(), quint32(index),
                                        [](const Notes &note, quint32 i) { return note.index < i; });
    return found != notes.end() && found->index == quint32(index) ? &*found : nullptr;
}

CSSProperty DeclarationBlock::propertyAt(qsizetype index) const
{
    CSSProperty property(idAt(index), textOf(nameAt(index), m_ascii), textOf(valueAt(index), m_ascii));
    if (const Notes *notes = notesAt(index)) {
        property.leadingComments = notes->leading;
        property.trailingComment = notes->trailing;
    }
    return property;
}

QList<CSSProperty> DeclarationBlock::toList() const
{
    QList<CSSProperty> properties;
    properties.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        properties.append(propertyAt(i));
    return properties;
}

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
            while (k < name.size()
                   && asciiLower(char16_t(uchar(candidate.data()[k]))) == asciiLower(name[k].unicode()))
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
