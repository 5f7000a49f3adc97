#pragma once

#include "model/CSSRuleset.h"
#include "model/Color.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velorin::canvas {

// The background strip of a card: which value of a ruleset it previews and
// what it draws for it. Pure text work; reading images is ImageCache's.

// Whether the ruleset declares a background image or gradient, on the text
// as declared (no var() resolution): any "background-image" (even "none"),
// or a "background" whose value holds "gradient" or "url(".
bool hasBackgroundImage(const model::CSSRuleset &ruleset);

// "background-image", else "background", with var() references resolved;
// none when neither is declared.
std::optional<QString> resolvedBackgroundValue(const model::CSSRuleset &ruleset, const model::CSSVariables &variables);

// The largest image a card reads, as a file or as the decoded bytes of a
// data URL; anything larger shows the placeholder.
constexpr qint64 maximumImageBytes = 8 * 1024 * 1024;

// Where the image named by a value's first "url(...)" comes from.
struct ImageSource
{
    enum class Kind { File, Data };
    Kind kind = Kind::File;
    // File: the path as named (absolute, or appended to the stylesheet's
    // folder unchanged). Data: the Base64 payload after the comma, already
    // checked to be strict Base64.
    QString text;

    friend bool operator==(const ImageSource &, const ImageSource &) = default;
};

// The source of the image named by the value's first "url(": its argument,
// trimmed of spaces and stripped of one pair of matching quotes, is a
// "data:" URL (the payload after its first comma, strict standard Base64
// with padding and nothing else, whatever the media type says), a path
// beginning with "/", or a path relative to the folder of stylesheetUrl
// (taken as written: no decoding, no "~", a web address is a file name).
// None when there is no "url(", a data URL has no comma, bad Base64 or
// decodes to more than maximumImageBytes, or a file path has no stylesheet
// to stand beside.
std::optional<ImageSource> imageSource(QStringView value, const std::optional<QUrl> &stylesheetUrl);

// The colours of the value's gradient, never empty: the argument of the
// first of "linear-gradient(", "radial-gradient(", "conic-gradient(" found
// (in that order of preference, ignoring letter case), split at its
// top-level commas; each item gives itself when it is a colour, else its
// first space-separated word that is one. Grey when there is no gradient or
// no colour in it.
QList<QColor> gradientColors(QStringView value);

// What the strip shows for a resolved background value.
struct BackgroundPreview
{
    enum class Kind {
        Nothing,        // no value, or one with neither "url(" nor "gradient"
        Image,          // source below; without one, the placeholder
        LinearGradient, // top to bottom, whatever the angle
        RadialGradient, // around the centre, radius 0 to 30
    };
    Kind kind = Kind::Nothing;
    std::optional<ImageSource> source;
    QList<QColor> colors;
};

// "url(" (as written) wins over "gradient" (as written); a gradient is
// radial when the value holds "radial-gradient" in any letter case.
BackgroundPreview backgroundPreview(const std::optional<QString> &resolvedValue,
                                    const std::optional<QUrl> &stylesheetUrl);

} // namespace velorin::canvas
