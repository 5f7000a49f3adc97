/*
 * Supplies the preset layers as function-local static lists and returns them by constant
 * reference. The editor's menu actions hold on to these references and read them when triggered,
 * so each function must keep returning a lasting list, never a temporary.
 */
#include "BoxShadowPresets.h"

namespace velorin::pickers::BoxShadowPresets {

namespace {

// Argument order follows CSS: x, y, blur, spread. For example, (false, 0, 4, 6, -1) is an outer
// shadow moved 4 down, blurred by 6 and shrunk by 1.
ShadowSpec layer(bool inset, double x, double y, double blur, double spread, const char16_t *color)
{
    ShadowSpec shadow;
    shadow.inset = inset;
    shadow.offsetX = x;
    shadow.offsetY = y;
    shadow.blur = blur;
    shadow.spread = spread;
    shadow.color = QString::fromUtf16(color);
    return shadow;
}

} // namespace

// The colour texts are written as the menu has always produced them: "0.10"
// with its trailing zero and "1.0" in Hard.

const QList<ShadowSpec> &empty()
{
    // With no offset, blur or spread the shadow lies exactly under its box, so it is a starting
    // point to edit.
    static const QList<ShadowSpec> layers{layer(false, 0, 0, 0, 0, u"rgba(0, 0, 0, 0.25)")};
    return layers;
}

const QList<ShadowSpec> &low()
{
    static const QList<ShadowSpec> layers{layer(false, 0, 1, 2, 0, u"rgba(0, 0, 0, 0.05)")};
    return layers;
}

const QList<ShadowSpec> &soft()
{
    // Order matters: the editor's add button takes the first layer when none is selected.
    static const QList<ShadowSpec> layers{layer(false, 0, 1, 3, 0, u"rgba(0, 0, 0, 0.10)"),
                                          layer(false, 0, 1, 2, -1, u"rgba(0, 0, 0, 0.10)")};
    return layers;
}

const QList<ShadowSpec> &medium()
{
    static const QList<ShadowSpec> layers{layer(false, 0, 4, 6, -1, u"rgba(0, 0, 0, 0.10)"),
                                          layer(false, 0, 2, 4, -2, u"rgba(0, 0, 0, 0.10)")};
    return layers;
}

const QList<ShadowSpec> &high()
{
    static const QList<ShadowSpec> layers{layer(false, 0, 10, 15, -3, u"rgba(0, 0, 0, 0.10)"),
                                          layer(false, 0, 4, 6, -4, u"rgba(0, 0, 0, 0.10)")};
    return layers;
}

const QList<ShadowSpec> &floating()
{
    static const QList<ShadowSpec> layers{layer(false, 0, 20, 25, -5, u"rgba(0, 0, 0, 0.10)"),
                                          layer(false, 0, 8, 10, -6, u"rgba(0, 0, 0, 0.10)")};
    return layers;
}

const QList<ShadowSpec> &hard()
{
    static const QList<ShadowSpec> layers{layer(false, 4, 4, 0, 0, u"rgba(0, 0, 0, 1.0)")};
    return layers;
}

const QList<ShadowSpec> &inset()
{
    // Offered by the menu only for properties that support inset.
    static const QList<ShadowSpec> layers{layer(true, 0, 2, 4, 0, u"rgba(0, 0, 0, 0.25)")};
    return layers;
}

} // namespace velorin::pickers::BoxShadowPresets
