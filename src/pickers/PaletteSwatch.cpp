/*
 * Draws one palette colour as a small rounded button and works out the name assistive technology
 * reads for it. The constructor keeps a copy of the entry and computes the accessible name once.
 * That name is the entry's own when it has a readable one, then a CSS name with the same hex text,
 * then words made from hue and lightness. Painting uses the stored colour directly, while the hex
 * text comes from model::Color.
 */
#include "PaletteSwatch.h"

#include "PickerLook.h"

#include "model/Color.h"
#include "model/NamedColors.h"
#include "look/FocusFrameStyle.h"
#include "look/Palette.h"

#include <QPainter>

namespace velorin::pickers {

namespace {

// The colour in a few words, by hue and lightness ("dark blue", "light
// grey"): what a listener can picture, where digits say nothing.
QString describedColor(const QColor &color)
{
    const QColor hsl = color.toHsl();
    const float lightness = hsl.lightnessF();
    const float saturation = hsl.hslSaturationF();
    QString hue;
    // Lightness is tested before hue because near both ends the hue can't be seen: rgb(10, 0, 0)
    // is fully saturated, but its lightness of about 0.02 makes it black.
    if (lightness < 0.08F) {
        hue = PaletteSwatch::tr("black");
    } else if (lightness > 0.94F) {
        hue = PaletteSwatch::tr("white");
    } else if (saturation < 0.12F || hsl.hslHue() < 0) {
        // The hue is -1 for a colour without one. Without this test, -1 would fall below the first
        // band's 15 and be called red.
        hue = PaletteSwatch::tr("grey");
    } else {
        const int degrees = hsl.hslHue();
        struct Band
        {
            int below;
            const char *name;
        };
        // Bounds are exclusive and must ascend, since the first one above the hue wins. Red stands
        // at both ends because hue is a circle, and 360 lies above the largest hue, 359, so a band
        // is always found.
        static constexpr Band bands[] = {
            {15, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "red")},
            {45, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "orange")},
            {70, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "yellow")},
            {165, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "green")},
            {195, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "cyan")},
            {255, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "blue")},
            {290, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "purple")},
            {335, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "pink")},
            {360, QT_TRANSLATE_NOOP("velorin::pickers::PaletteSwatch", "red")},
        };
        for (const Band &band : bands) {
            if (degrees < band.below) {
                hue = PaletteSwatch::tr(band.name);
                break;
            }
        }
    }
    QString words = hue;
    // The same limits as above keep "dark" and "light" off black and white. #123456 has hue 210
    // and lightness 0.20, so it becomes "dark blue".
    if (lightness >= 0.08F && lightness <= 0.94F) {
        if (lightness < 0.3F)
            words = PaletteSwatch::tr("dark %1").arg(hue);
        else if (lightness > 0.7F)
            words = PaletteSwatch::tr("light %1").arg(hue);
    }
    if (color.alpha() < 255)
        words = PaletteSwatch::tr("translucent %1").arg(words);
    return words;
}

} // namespace

QString PaletteSwatch::spokenName(const ColorList::Entry &entry)
{
    const QString hex = model::Color::fromQColor(entry.color).cssHexString();
    // A list keyed by hex codes: the CSS name of the same colour reads
    // better than its digits, where there is one.
    if (entry.name.isEmpty() || entry.name.startsWith(u'#')) {
        // Both sides come from cssHexString(), so the texts compare directly. The first match in
        // list order wins when several names share a colour.
        for (const model::NamedColors::Entry &named : model::NamedColors::all()) {
            if (named.color().cssHexString() == hex)
                return named.name.toString();
        }
        return tr("%1, %2").arg(describedColor(entry.color), hex);
    }
    // A key in one word ("HighlightedText") is read as the words it joins.
    QString words;
    for (qsizetype i = 0; i < entry.name.size(); ++i) {
        const QChar c = entry.name[i];
        // A space goes in only where a capital follows a lower-case letter, so a run of capitals
        // stays together. Testing i > 0 first keeps the look back inside the string.
        if (i > 0 && c.isUpper() && entry.name[i - 1].isLower())
            words.append(u' ');
        words.append(c);
    }
    return words;
}

PaletteSwatch::PaletteSwatch(const ColorList::Entry &entry, QWidget *parent)
    : ChoiceButton(parent)
    , m_entry(entry)
{
    setFixedSize(side, side);
    setToolTip(entry.name);
    setAccessibleName(spokenName(entry));
    setFocusPolicy(Qt::TabFocus);
}

QString PaletteSwatch::hex() const
{
    return model::Color::fromQColor(m_entry.color).cssHexString();
}

void PaletteSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No checkerboard: a translucent colour shows the popover through it.
    const QRectF area(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_entry.color);
    painter.drawRoundedRect(area, 3, 3);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.15), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, so the whole outline stays inside the swatch. The radius
    // shrinks by the same 0.25 to follow the fill's corners.
    painter.drawRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), 2.75, 2.75);
    if (hasFocus())
        velorin::look::paintSwatchFocusRing(painter, area, 3, m_entry.color, palette());
}

} // namespace velorin::pickers
