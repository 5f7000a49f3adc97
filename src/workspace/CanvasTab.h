#pragma once

#include <QHashFunctions>

namespace velorin::workspace {

// The editor's three tabs, in the order the toolbar shows them. The titles
// belong to the views that show them.
enum class CanvasTab {
    Rulesets,  // the ruleset cards
    Variables, // the custom properties
    Code,      // the stylesheet text
};

inline size_t qHash(CanvasTab tab, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<qsizetype>(tab), seed);
}

} // namespace velorin::workspace
