/*
 * Builds fonts at a given pixel size and weight, and finds a font whose letters share one width.
 * Candidates are judged by measuring a few letters rather than by trusting names or flags.
 * monospaceFont() runs that search once per process, from the system's fixed font, and then
 * adjusts copies of the result.
 */
#include "Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace velorin::look {

namespace {

QFont inFamily(QFont font, const QString &family)
{
    font.setFamilies({family});
    // Adds to the strategy flags the font already has instead of replacing them.
    font.setStyleHint(QFont::Monospace, QFont::StyleStrategy(font.styleStrategy() | QFont::PreferMatch));
    return font;
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

bool isOneWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(u'i');
    // Without this, a font that measures zero for every letter would pass the comparison below.
    if (narrow <= 0)
        return false;
    for (const QChar letter : {u'm', u'W', u'.'}) {
        // The tolerance is one percent of the width of "i": at 8 pixels, 0.08.
        if (qAbs(metrics.horizontalAdvance(letter) - narrow) > narrow / 100)
            return false;
    }
    return true;
}

QFont oneWidthFont(const QFont &preferred)
{
    if (isOneWidth(preferred))
        return preferred;
    const QStringList common{
        QStringLiteral("monospace"),       QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
        QStringLiteral("Liberation Mono"), QStringLiteral("Ubuntu Mono"),      QStringLiteral("Hack"),
        QStringLiteral("Source Code Pro"), QStringLiteral("Fira Mono"),        QStringLiteral("Noto Mono"),
        QStringLiteral("Nimbus Mono PS"),  QStringLiteral("Courier New"),
    };
    for (const QString &family : common) {
        const QFont font = inFamily(preferred, family);
        if (isOneWidth(font))
            return font;
    }
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        // The flag only narrows this list; the font is still measured below.
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isFixedPitch(family))
            continue;
        const QFont font = inFamily(preferred, family);
        if (isOneWidth(font))
            return font;
    }
    return preferred;
}

QFont monospaceFont(int pixelSize, QFont::Weight weight)
{
    // Measured once: the views ask for it at every layout.
    static const QFont base = oneWidthFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Size and weight go on a copy, so the shared base stays as found.
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace velorin::look
