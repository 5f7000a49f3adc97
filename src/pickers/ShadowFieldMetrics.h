#pragma once

#include <QtGlobal>

// The size shared by the small controls of the box-shadow editor's layer
// rows, which are drawn as fields: as wide as their column, fieldRowHeight
// tall, on a rounded rectangle with a thin border inside its edge.
namespace velorin::pickers {

inline constexpr int fieldRowHeight = 22;
inline constexpr qreal fieldCornerRadius = 5;

} // namespace velorin::pickers
