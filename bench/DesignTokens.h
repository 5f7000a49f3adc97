#pragma once

#include <QString>

namespace velorin::bench {

// A design-token sheet of tokenCount custom properties (colours, spacing,
// type scale and references between them) in a light :root block and a
// dark theme block, about 42 characters each, then a rule that uses two of
// them.
inline QString designTokens(int tokenCount)
{
    static const char16_t *const hues[] = {u"red",  u"orange", u"amber",  u"green", u"teal",
                                           u"blue", u"indigo", u"violet", u"pink",  u"gray"};
    QString css;
    css.reserve(tokenCount * 48);
    const auto token = [&css](int i) {
        const int hue = i % 10;
        const int step = (i / 10) % 10;
        switch (i % 4) {
        case 0:
            css += QStringLiteral("--color-%1-%2-%3: #%4;")
                       .arg(QStringView(hues[hue]))
                       .arg(step * 100)
                       .arg(i)
                       .arg(i * 2654435761u % 0xFFFFFF, 6, 16, QLatin1Char('0'));
            break;
        case 1:
            css += QStringLiteral("--space-%1: %2rem;").arg(i).arg(i % 64 * 0.25);
            break;
        case 2:
            css += QStringLiteral("--text-%1: var(--color-%2-%3-%4, currentColor);")
                       .arg(i)
                       .arg(QStringView(hues[hue]))
                       .arg(step * 100)
                       .arg(i - 2);
            break;
        default:
            css += QStringLiteral("--font-size-%1: calc(1rem + %2px);").arg(i).arg(i % 12);
            break;
        }
    };
    css += u":root {"_qs;
    for (int i = 0; i < tokenCount * 4 / 5; ++i)
        token(i);
    css += u"}\n[data-theme=\"dark\"] {"_qs;
    for (int i = tokenCount * 4 / 5; i < tokenCount; ++i)
        token(i);
    css += u"}\n.button { color: var(--text-2); padding: var(--space-1); }\n"_qs;
    return css;
}

} // namespace velorin::bench
