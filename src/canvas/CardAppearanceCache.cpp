/*
 * Keeps one card appearance for each ruleset id together with its inputs; find() returns it only
 * while those inputs are equal, and store() replaces it.
 */
#include "CardAppearanceCache.h"

namespace velorin::canvas {

namespace {

// The appearances remembered at most; more are dropped all at once.
constexpr qsizetype entryLimit = 4096;

} // namespace

const CardAppearance *CardAppearanceCache::find(const model::RulesetId &id, const Inputs &inputs) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.cend() || found->inputs != inputs)
        return nullptr;
    return &found->appearance;
}

const CardAppearance &CardAppearanceCache::store(const model::RulesetId &id, const Inputs &inputs,
                                                 CardAppearance appearance)
{
    // Emptied before the insertion, so the new entry stays. At the limit this happens even when id
    // is already stored.
    if (m_entries.size() >= entryLimit)
        m_entries.clear();
    Entry &entry = m_entries[id];
    entry.appearance = std::move(appearance);
    entry.inputs = inputs;
    return entry.appearance;
}

} // namespace velorin::canvas
