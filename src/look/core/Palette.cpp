#include "Palette.h"

#include "Contrast.h"

namespace velorin::look {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

QColor accentColor(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor onAccentColor(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::HighlightedText);
}

QColor secondaryTextColor(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor blend =
        blended(palette.color(QPalette::Active, QPalette::WindowText), window, isDark(palette) ? 0.55 : 0.5);
    // It is text (names, captions, counts): as legible as body text must be
    // on the window and on the fields it is painted over, though fainter
    // than the text beside it. Half-way on the usual desktop palettes is not.
    return readableOn(readableOn(blend, window), palette.color(QPalette::Active, QPalette::Base));
}

QColor separatorColor(const QPalette &palette)
{
    return blended(palette.color(QPalette::Active, QPalette::WindowText),
                   palette.color(QPalette::Active, QPalette::Window), isDark(palette) ? 0.28 : 0.22);
}

QColor controlBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor textBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor windowBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor blended(const QColor &top, const QColor &bottom, qreal share)
{
    return QColor::fromRgbF(float(top.redF() * share + bottom.redF() * (1 - share)),
                            float(top.greenF() * share + bottom.greenF() * (1 - share)),
                            float(top.blueF() * share + bottom.blueF() * (1 - share)));
}

} // namespace velorin::look
