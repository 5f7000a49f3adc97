/*
 * Measures how well one colour stands out from another and shifts a colour until it does. Channels
 * are made linear and weighted into a luminance, and two luminances make a ratio. readableOn()
 * tests that ratio on ever stronger blends, and accentInk() feeds it palette colours.
 */
#include "Contrast.h"

#include "Palette.h"

#include <cmath>

namespace velorin::look {

namespace {

double linear(float channel)
{
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor &color, const QColor &background, double minimum)
{
    if (contrastRatio(color, background) >= minimum)
        return color;
    // Towards the end of the scale that the background is further from.
    const QColor target = relativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int steps = 40;
    // Shares rise from 1/40 to 39/40, so the first blend that passes is the smallest shift at this
    // step size.
    for (int step = 1; step < steps; ++step) {
        QColor candidate = blended(target, color, double(step) / steps);
        // blended() returns an opaque colour, so the alpha is put back.
        candidate.setAlphaF(color.alphaF());
        if (contrastRatio(candidate, background) >= minimum)
            return candidate;
    }
    return target;
}

QColor accentInk(const QPalette &palette, QPalette::ColorRole background, double minimum)
{
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), palette.color(QPalette::Active, background),
                      minimum);
}

} // namespace velorin::look
