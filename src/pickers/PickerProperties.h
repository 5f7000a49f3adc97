#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

// Which properties get a value editor, and which parts of a shadow layer a
// property takes. Names are matched whole and case-sensitively, untrimmed:
// "Box-Shadow" and " box-shadow" get no editor.
namespace velorin::pickers {

// "box-shadow", "-webkit-box-shadow" and "text-shadow".
const QSet<QString> &boxShadowVisualizerProperties();
bool hasBoxShadowVisualizer(QStringView propertyName);
// False only for exactly "text-shadow", which has no spread and no inset.
bool boxShadowSupportsSpread(QStringView propertyName);
bool boxShadowSupportsInset(QStringView propertyName);

// "flex-direction", "flex-wrap", "justify-content", "align-items",
// "align-content" and "align-self".
const QSet<QString> &flexVisualizerProperties();
bool hasFlexVisualizer(QStringView propertyName);

} // namespace velorin::pickers
