/*
 * Keeps the searchable texts of a ruleset list lower-cased in one buffer, so that a query can run
 * over many neighbouring rulesets in one scan. update() rebuilds the entries, copying the bytes of
 * unchanged rulesets and reading the others again; appendMatches() then scans the buffer and maps
 * each hit back to its ruleset through the entries' offsets. Rulesets with text outside ASCII have
 * no bytes in the buffer and are tested directly. appendMatches() relies on update() having run
 * for the same list, since positions index both.
 */
#include "RulesetSearchIndex.h"

#include "RulesetSearch.h"

#include "model/DeclarationBlock.h"

#include <utility>

namespace velorin::canvas {

namespace {

char lowerAscii(char c)
{
    // The range test matters: without it '[' (0x5B) would turn into '{' (0x7B).
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

void appendLowered(QByteArray &out, const char *text, qsizetype size)
{
    const qsizetype at = out.size();
    out.resize(at + size + 1);
    // Taken after the resize, which may move the buffer.
    char *to = out.data() + at;
    for (qsizetype i = 0; i < size; ++i)
        to[i] = lowerAscii(text[i]);
    to[size] = '\0';
}

// False when text holds a unit outside ASCII.
bool appendLowered(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() + 1);
    char *to = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80) {
            // Takes back the whole text, so a refused one leaves no partial bytes behind.
            out.resize(at);
            return false;
        }
        to[i] = lowerAscii(char(unit));
    }
    to[text.size()] = '\0';
    return true;
}

} // namespace

void RulesetSearchIndex::clear()
{
    m_entries.clear();
    // Clearing a vector keeps its capacity, hence the request to shrink. With no old entries left,
    // the next update() reads every ruleset again.
    m_entries.shrink_to_fit();
    m_text = QByteArray();
}

// Appends selector, media condition, then names and values, each ended by a NUL: ".A" with color:
// Red becomes ".a", "color", "red", 13 bytes in all. Returns false, with the buffer as it was,
// once a text is not ASCII; such text cannot be lower-cased bytewise, as the Kelvin sign, for one,
// folds to "k".
bool RulesetSearchIndex::appendTexts(const model::CSSRuleset &ruleset)
{
    const qsizetype start = m_text.size();
    const auto refuse = [this, start] {
        m_text.resize(start);
        return false;
    };
    bool ascii = false;
    if (const QUtf8StringView read = ruleset.readSelector(&ascii); read.data()) {
        if (!ascii)
            return refuse();
        appendLowered(m_text, read.data(), read.size());
    } else if (const QString *held = ruleset.heldSelector()) {
        if (!appendLowered(m_text, *held))
            return refuse();
    }
    if (const std::optional<QString> &media = ruleset.mediaQuery(); media && !appendLowered(m_text, *media))
        return refuse();
    if (const model::DeclarationBlock *block = ruleset.readDeclarations()) {
        if (!block->isAscii())
            return refuse();
        for (qsizetype i = 0; i < block->size(); ++i) {
            const QUtf8StringView name = block->nameAt(i);
            const QUtf8StringView value = block->valueAt(i);
            appendLowered(m_text, name.data(), name.size());
            appendLowered(m_text, value.data(), value.size());
        }
    } else {
        for (const model::CSSProperty &property : ruleset.heldProperties()) {
            if (!appendLowered(m_text, property.name) || !appendLowered(m_text, property.value))
                return refuse();
        }
    }
    return true;
}

void RulesetSearchIndex::update(const model::CSSRulesetList &rulesets)
{
    std::vector<Entry> old = std::exchange(m_entries, {});
    const QByteArray oldText = std::exchange(m_text, QByteArray());
    // Only an estimate, 6400 bytes for 100 rulesets the first time; the buffer still grows when it
    // is exceeded.
    m_text.reserve(oldText.isEmpty() ? rulesets.size() * 64 : oldText.size() + 1024);
    m_entries.resize(size_t(rulesets.size()));
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        const model::CSSRuleset &ruleset = *rulesets[i];
        Entry &entry = m_entries[size_t(i)];
        entry.ruleset = &ruleset;
        entry.id = ruleset.id();
        entry.writes = ruleset.writeCount();
        entry.start = quint32(m_text.size());
        // Old bytes are reused only for the same object at the same position with an equal write
        // count that is not zero. The id is compared too, because a new ruleset may occupy the
        // address of a deleted one. Inserting a ruleset shifts those after it, so they are read
        // again.
        if (size_t(i) < old.size() && old[size_t(i)].ruleset == &ruleset && old[size_t(i)].id == entry.id
            && old[size_t(i)].writes && old[size_t(i)].writes == entry.writes) {
            const Entry &before = old[size_t(i)];
            entry.visible = before.visible;
            entry.indexed = before.indexed;
            m_text.append(oldText.constData() + before.start, before.size);
        } else {
            entry.visible = !ruleset.hasRawBlock();
            entry.indexed = entry.visible && appendTexts(ruleset);
        }
        entry.size = quint32(m_text.size() - entry.start);
    }
}

void RulesetSearchIndex::appendMatches(const model::CSSRulesetList &rulesets, std::span<const qint32> candidates,
                                       const RulesetSearch &search, std::vector<qint32> &matched) const
{
    // A NUL in the query could match across the separators, so each candidate is tested on its
    // own.
    if (!search.searchesFoldedText()) {
        for (const qint32 position : candidates) {
            if (search.matches(*rulesets[position]))
                matched.push_back(position);
        }
        return;
    }
    const size_t count = candidates.size();
    size_t first = 0;
    while (first < count) {
        // The run of candidates that stand next to each other.
        size_t last = first;
        // Neighbouring positions have adjoining bytes: candidates 2, 3, 5 give one scan over 2 and
        // 3 and another over 5.
        while (last + 1 < count && candidates[last + 1] == candidates[last] + 1)
            ++last;
        const Entry &begin = m_entries[size_t(candidates[first])];
        const Entry &end = m_entries[size_t(candidates[last])];
        const char *text = m_text.constData() + begin.start;
        const qsizetype size = qsizetype(end.start + end.size - begin.start);
        size_t at = first;
        qsizetype from = 0;
        while (at <= last) {
            const qsizetype found = search.findInFoldedText(text, size, from);
            // With entries ending at 10, 10 (not indexed) and 18 and a hit at 12, the first is
            // passed over, the second tested directly and the third, ending after 12, holds the
            // hit. Without a hit, stop is the end of the run and every remaining entry is passed
            // this way.
            const qsizetype stop = found < 0 ? size : found;
            // Rulesets before the match (or all, without one) have none,
            // except those searched as they are.
            for (; at <= last; ++at) {
                const Entry &entry = m_entries[size_t(candidates[at])];
                const qsizetype entryEnd = qsizetype(entry.start + entry.size - begin.start);
                // Tested in its turn, which keeps matched in the order of candidates. Raw blocks
                // are not indexed either and would be tested here, so candidates should leave them
                // out.
                if (!entry.indexed) {
                    if (search.matches(*rulesets[candidates[at]]))
                        matched.push_back(candidates[at]);
                    continue;
                }
                if (entryEnd > stop)
                    break;
            }
            if (found < 0 || at > last)
                break;
            matched.push_back(candidates[at]);
            // Resumes behind the matched ruleset's bytes, so further hits inside it cannot add it
            // twice.
            from = qsizetype(m_entries[size_t(candidates[at])].start + m_entries[size_t(candidates[at])].size
                             - begin.start);
            ++at;
        }
        first = last + 1;
    }
}

} // namespace velorin::canvas
