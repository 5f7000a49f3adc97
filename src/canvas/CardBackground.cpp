/*
 * Turns a ruleset's background declaration into a description that a preview can be drawn from.
 * resolvedBackgroundValue() chooses the declaration and fills in its variables;
 * backgroundPreview() then sorts the text into image, gradient or neither and has imageSource() or
 * gradientColors() read the details. All of it works on text alone: no file is opened and no image
 * data decoded here.
 */
#include "CardBackground.h"

#include "platform/Text.h"

namespace velorin::canvas {

using model::Color;
using model::CSSRuleset;

namespace {

// The standard grey a gradient without readable colours is drawn in.
const QColor unreadableGradientColor(142, 142, 147);

// The argument of a function whose "(" ends just before start: the text up
// to the ")" that closes it, or empty when the text ends first.
QStringView argumentAt(QStringView text, qsizetype start)
{
    // Starts at 1 for the "(" already passed, so inner pairs are skipped: from "rgb(1, 2, 3),
    // red)" the result is "rgb(1, 2, 3), red".
    int depth = 1;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return text.sliced(start, i - start);
        }
    }
    return {};
}

bool isBase64Letter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

// Standard Base64 with its padding and nothing else: no spaces, no line
// breaks, no URL-safe letters.
bool isStrictBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    // At most two "=" count as padding; a third is left to the loop below, which rejects it. Empty
    // text passes.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Letter(text[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

bool hasBackgroundImage(const CSSRuleset &ruleset)
{
    // Any background-image declaration counts, whatever its value.
    if (ruleset.value(u"background-image"))
        return true;
    const std::optional<QString> background = ruleset.value(u"background");
    return background && (background->contains(u"gradient") || background->contains(u"url("));
}

std::optional<QString> resolvedBackgroundValue(const CSSRuleset &ruleset, const model::CSSVariables &variables)
{
    // background-image is preferred wherever it stands in the ruleset; background is read only
    // when it is absent.
    std::optional<QString> declared = ruleset.value(u"background-image");
    if (!declared)
        declared = ruleset.value(u"background");
    if (!declared)
        return std::nullopt;
    return CSSRuleset::resolveVars(*declared, variables);
}

std::optional<ImageSource> imageSource(QStringView value, const std::optional<QUrl> &stylesheetUrl)
{
    const qsizetype url = value.indexOf(u"url(");
    if (url < 0)
        return std::nullopt;
    QStringView argument = platform::trimmedSpaces(argumentAt(value, url + 4));
    // The length test keeps a lone quote from counting as both the opening and the closing one,
    // which would make the slice's length negative.
    if (argument.size() >= 2
        && ((argument.front() == u'"' && argument.back() == u'"')
            || (argument.front() == u'\'' && argument.back() == u'\''))) {
        argument = argument.sliced(1, argument.size() - 2);
    }

    if (argument.startsWith(u"data:")) {
        const qsizetype comma = argument.indexOf(u',');
        if (comma < 0)
            return std::nullopt;
        const QStringView payload = argument.sliced(comma + 1);
        // Four letters hold at most three bytes, so the size is bounded without decoding: 8
        // letters count as 6 bytes, padding included. The cheap test runs first and spares an
        // oversized text the scan.
        if (payload.size() / 4 * 3 > maximumImageBytes || !isStrictBase64(payload))
            return std::nullopt;
        return ImageSource{ImageSource::Kind::Data, payload.toString()};
    }
    // From here on a file is meant, and without a stylesheet URL none is named, not even by an
    // absolute path.
    if (!stylesheetUrl)
        return std::nullopt;
    if (argument.startsWith(u'/'))
        return ImageSource{ImageSource::Kind::File, argument.toString()};
    // The stylesheet's folder with the name appended as written.
    const QString stylesheet = stylesheetUrl->toLocalFile();
    const qsizetype slash = stylesheet.lastIndexOf(u'/');
    // With the stylesheet "/site/css/main.css" the folder is "/site/css", and "img/a.png" becomes
    // "/site/css/img/a.png".
    const QStringView folder = slash < 0 ? QStringView() : QStringView(stylesheet).first(slash);
    return ImageSource{ImageSource::Kind::File, platform::concat({folder, u"/", argument})};
}

QList<QColor> gradientColors(QStringView value)
{
    QStringView argument;
    bool found = false;
    // The kinds are tried in this order over the whole value, so a linear gradient is taken even
    // when a radial one stands before it.
    for (const QStringView function : {u"linear-gradient(", u"radial-gradient(", u"conic-gradient("}) {
        const qsizetype at = value.indexOf(QStringView(function), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            argument = argumentAt(value, at + function.size());
            found = true;
            break;
        }
    }
    if (!found)
        return {unreadableGradientColor};

    // The items between commas outside parentheses; an empty last one is
    // left out.
    QList<QStringView> items;
    // The depth keeps commas inside a function from splitting it: "red, rgb(0, 0, 0), blue" gives
    // three items, not five.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t c = argument[i].unicode();
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            items.append(platform::trimmedSpaces(argument.sliced(start, i - start)));
            start = i + 1;
        }
    }
    const QStringView last = platform::trimmedSpaces(argument.sliced(start));
    if (!last.isEmpty())
        items.append(last);

    QList<QColor> colors;
    for (const QStringView item : std::as_const(items)) {
        if (const std::optional<Color> whole = Color::fromCssString(item)) {
            colors.append(whole->toQColor());
            continue;
        }
        // Not a colour as a whole, so the item's words are tried in turn, as "red" and then "20%"
        // for "red 20%"; the first that reads as a colour is taken. An item without one, such as a
        // direction, adds nothing.
        qsizetype wordStart = 0;
        // Runs one past the end so that the last word is closed like the others.
        for (qsizetype i = 0; i <= item.size(); ++i) {
            if (i < item.size() && item[i] != u' ' && item[i] != u'\t')
                continue;
            if (i > wordStart) {
                if (const std::optional<Color> word = Color::fromCssString(item.sliced(wordStart, i - wordStart))) {
                    colors.append(word->toQColor());
                    break;
                }
            }
            wordStart = i + 1;
        }
    }
    // The list is never empty, so a caller can rely on a first colour.
    if (colors.isEmpty())
        colors.append(unreadableGradientColor);
    return colors;
}

BackgroundPreview backgroundPreview(const std::optional<QString> &resolvedValue,
                                    const std::optional<QUrl> &stylesheetUrl)
{
    BackgroundPreview preview;
    if (!resolvedValue)
        return preview;
    const QString &value = *resolvedValue;
    // Tested before the gradient, so a value with both counts as an image. The source may still be
    // empty, when imageSource() finds nothing it accepts.
    if (value.contains(u"url(")) {
        preview.kind = BackgroundPreview::Kind::Image;
        preview.source = imageSource(value, stylesheetUrl);
    } else if (value.contains(u"gradient")) {
        // A conic gradient has no kind of its own here and counts as linear.
        preview.kind = value.contains(u"radial-gradient", Qt::CaseInsensitive)
            ? BackgroundPreview::Kind::RadialGradient
            : BackgroundPreview::Kind::LinearGradient;
        preview.colors = gradientColors(value);
    }
    return preview;
}

} // namespace velorin::canvas
