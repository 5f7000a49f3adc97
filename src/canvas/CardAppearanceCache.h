#pragma once

#include "CardPainter.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QHash>

namespace velorin::canvas {

// The appearances of a view's cards, each remembered with what it was
// computed from, so that painting and hit-testing recompute a card only
// after its inputs changed. Past a few thousand entries all are dropped at
// once: a column shows few cards, and dropping is cheaper than tracking use.
class CardAppearanceCache
{
public:
    // What an appearance depends on besides its ruleset: any change of a
    // model object bumps the revision, of the palette the generation.
    struct Inputs
    {
        quint64 revision = 0;
        int paletteGeneration = 0;
        CardStyling styling = CardStyling::Preview;
        bool selected = false;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    // The appearance stored for id with these inputs, or null. The pointer
    // holds until the next store() or clear().
    const CardAppearance *find(const model::RulesetId &id, const Inputs &inputs) const;
    const CardAppearance &store(const model::RulesetId &id, const Inputs &inputs, CardAppearance appearance);
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        CardAppearance appearance;
        Inputs inputs;
    };
    QHash<model::RulesetId, Entry> m_entries;
};

} // namespace velorin::canvas
