/*
 * Decides by exact lookup in two fixed sets which CSS property names get a shadow or flexbox
 * editor, and by one name comparison whether a shadow layer takes spread and inset.
 */
#include "PickerProperties.h"

namespace velorin::pickers {

const QSet<QString> &boxShadowVisualizerProperties()
{
    // Built on the first call and kept from then on, so callers may hold the returned reference.
    static const QSet<QString> names{QStringLiteral("box-shadow"), QStringLiteral("-webkit-box-shadow"),
                                     QStringLiteral("text-shadow")};
    return names;
}

bool hasBoxShadowVisualizer(QStringView propertyName)
{
    return boxShadowVisualizerProperties().contains(propertyName.toString());
}

bool boxShadowSupportsSpread(QStringView propertyName)
{
    // Unknown names pass too: "color" gives true here, though hasBoxShadowVisualizer() rejects it.
    return propertyName != u"text-shadow";
}

bool boxShadowSupportsInset(QStringView propertyName)
{
    return propertyName != u"text-shadow";
}

const QSet<QString> &flexVisualizerProperties()
{
    static const QSet<QString> names{QStringLiteral("flex-direction"),  QStringLiteral("flex-wrap"),
                                     QStringLiteral("justify-content"), QStringLiteral("align-items"),
                                     QStringLiteral("align-content"),   QStringLiteral("align-self")};
    return names;
}

bool hasFlexVisualizer(QStringView propertyName)
{
    return flexVisualizerProperties().contains(propertyName.toString());
}

} // namespace velorin::pickers
