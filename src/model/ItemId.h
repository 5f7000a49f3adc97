#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <compare>

namespace velorin::model {

// The identity of a ruleset or a declaration: unique among all made in this
// process, never reused, never written to disk (a file read again gets new
// ones). The null id, made by the default constructor, names nothing.
//
// Making one costs an increment of a per-thread counter that takes numbers
// from a process-wide one in blocks, so a parse off the main thread makes ids
// without contending with other threads.
class ItemId
{
public:
    constexpr ItemId() = default;

    static ItemId create();
    // The first of count ids that follow each other (count at least 1), so
    // that a list read at once can name its items by their place.
    static ItemId createRange(quint32 count);

    bool isNull() const { return m_value == 0; }
    // The number behind the id, for printing and ordering only.
    quint64 value() const { return m_value; }

    friend bool operator==(ItemId a, ItemId b) = default;
    friend auto operator<=>(ItemId a, ItemId b) = default;
    friend size_t qHash(ItemId id, size_t seed = 0) noexcept { return qHash(id.m_value, seed); }

private:
    // Keeps its rulesets' ids packed in a word it shares with a pointer.
    friend class CSSRuleset;
    // Names its declarations from the first id of their range.
    friend class DeclarationBlock;

    explicit constexpr ItemId(quint64 value)
        : m_value(value)
    {
    }

    quint64 m_value = 0;
};

// The names signatures give an id by the kind of item it names.
using RulesetId = ItemId;
using DeclarationId = ItemId;

} // namespace velorin::model
