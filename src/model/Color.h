#pragma once

#include <QStringView>

#include <optional>

class QColor;
class QString;

namespace velorin::model {

// A colour as stylesheets describe it: red, green, blue and opacity in sRGB,
// each a double from 0 (none) to 1 (full). Every way of making a Color clamps
// into that range (a value that is not a number counts as 0), so a Color never
// holds a value the hexadecimal writer or a painter could choke on.
//
// QColor is not used for storage because it keeps 16-bit channels and float
// accessors, which lose the exact fractions that the hexadecimal writer's
// truncation depends on.
class Color
{
public:
    // Opaque black.
    constexpr Color() = default;

    static Color fromRgbF(double red, double green, double blue, double alpha = 1.0);
    // The colour's sRGB form; an invalid QColor, which has none, gives opaque
    // black (it writes as #000000 and is not light).
    static Color fromQColor(const QColor &color);

    // Reads the colour text of a declaration value: hexadecimal (#rgb, #rgba,
    // #rrggbb, #rrggbbaa), rgb()/rgba(), hsl()/hsla(), "transparent" and the
    // CSS named colours (NamedColors), ignoring letter case and surrounding
    // spaces and tabs. Yields no
    // colour for anything else, including inherit, initial, unset,
    // currentcolor, var() references and values with !important.
    static std::optional<Color> fromCssString(QStringView text);

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }

    // "#RRGGBB", or "#RRGGBBAA" when the opacity is below 0.999; upper-case
    // digits. Each channel is scaled to 0...255 and truncated, not rounded, so
    // that n / 255 always writes back as n.
    QString cssHexString() const;

    // Whether the luma 0.299 R + 0.587 G + 0.114 B is above one half; the
    // opacity plays no part. Used to pick a readable label colour on top.
    bool isLight() const;

    QColor toQColor() const;

    friend bool operator==(const Color &, const Color &) = default;

private:
    double m_red = 0.0;
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 1.0;
};

} // namespace velorin::model
