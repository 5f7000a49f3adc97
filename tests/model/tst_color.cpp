/*
 * Checks how colours are read from CSS text, written back as hexadecimal text, judged light or
 * dark, and exchanged with QColor. The reader, hex, name and lightness tests run from tables: a
 * _data slot fills typed columns, and Qt Test then calls the slot of the same name once per row.
 * In the reader table the expected colours are built from fractions instead of being parsed, apart
 * from the two grey spellings, so a reading error cannot hide on both sides of a comparison. The
 * metatype declarations and toString() overloads carry colours through those tables and into
 * failure messages.
 */
#include "model/Color.h"

#include <QColor>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using velorin::model::Color;

// Table columns and QFETCH pass values through Qt's meta-type system, so both the colour and the
// optional colour are declared. The macro specialises a Qt template and therefore has to stand at
// global scope, outside the project's namespace.
Q_DECLARE_METATYPE(std::optional<velorin::model::Color>)
Q_DECLARE_METATYPE(velorin::model::Color)

namespace velorin::model {

// Full precision, so that colours one rounding step apart print differently.
char *toString(const Color &color)
{
    // Seventeen significant digits are enough to tell any two doubles apart. The numbers contain
    // no percent sign, so a later replace() cannot hit text put in by an earlier one. QCOMPARE
    // frees the result with delete[], which is why the text is copied by qstrdup() while the
    // temporary byte array still lives.
    return qstrdup(QByteArray("Color(%1, %2, %3, alpha %4) %5")
                       .replace("%1", QByteArray::number(color.red(), 'g', 17))
                       .replace("%2", QByteArray::number(color.green(), 'g', 17))
                       .replace("%3", QByteArray::number(color.blue(), 'g', 17))
                       .replace("%4", QByteArray::number(color.alpha(), 'g', 17))
                       .replace("%5", color.cssHexString().toLatin1())
                       .constData());
}

// Found by argument-dependent lookup: the namespace of a template argument counts for
// std::optional<Color> too, so this overload must stay beside Color and not move to the anonymous
// namespace below.
char *toString(const std::optional<Color> &color)
{
    return color ? toString(*color) : qstrdup("no colour");
}

} // namespace velorin::model

namespace {

// Builds an expected colour from 8-bit channels. Dividing by 255.0 keeps the fraction, where an
// integer division would give 0 for everything below 255. Alpha is already a fraction and is
// passed on as it is.
Color rgb(int red, int green, int blue, double alpha = 1.0)
{
    return Color::fromRgbF(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

// A typed empty value. A row's data must have exactly the column's type, and a bare std::nullopt
// has a type of its own; the same rule is why the rows wrap their colours in std::optional().
const std::optional<Color> noColor = std::nullopt;

} // namespace

// Qt Test finds its tests through the private slots, so a test declared elsewhere would not run. A
// _data slot is tied to its test by name alone: renaming one without the other leaves the test
// without its rows.
class tst_Color : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reader_data();
    void reader();
    void hexText_data();
    void hexText();
    void namedColorHex_data();
    void namedColorHex();
    void hexForEveryComponentValue();
    void clampsOutOfRangeComponents();
    void isLight_data();
    void isLight();
    void qColorKeepsTheComponents();
};

void tst_Color::reader_data()
{
    QTest::addColumn<QString>("text");
    // Rows must stream their values in the order in which the columns are added here, text first
    // and expected result second.
    QTest::addColumn<std::optional<Color>>("expected");

    const Color red = rgb(255, 0, 0);
    const Color black = rgb(0, 0, 0);
    const Color lime = Color::fromRgbF(0.0, 1.0, 0.0);

    // Trimming and case.
    QTest::newRow("spaces, tab and upper case ignored")
        << QStringLiteral(" #ABC\t") << std::optional(rgb(0xaa, 0xbb, 0xcc));
    // Trimming covers Unicode spaces as well as ASCII ones: here a no-break space in front and an
    // em space behind.
    QTest::newRow("no-break space is a space") << QStringLiteral("\u00A0red\u2003") << std::optional(red);
    // A line break is deliberately outside the set of trimmed characters, so it stays part of the
    // name and the lookup finds nothing.
    QTest::newRow("trailing line break not trimmed") << QStringLiteral("red\n") << noColor;
    // A null QString, which has to behave like text without characters and give no colour.
    QTest::newRow("empty text") << QString() << noColor;
    QTest::newRow("spaces only") << QStringLiteral(" \t ") << noColor;

    // Keywords.
    QTest::newRow("transparent") << QStringLiteral("transparent") << std::optional(Color::fromRgbF(0, 0, 0, 0));
    QTest::newRow("transparent in capitals")
        << QStringLiteral("TRANSPARENT") << std::optional(Color::fromRgbF(0, 0, 0, 0));
    // The CSS-wide keywords and currentColor take their colour from context, which a lone value
    // does not have, so the expected result is no colour and not some default.
    QTest::newRow("inherit") << QStringLiteral("inherit") << noColor;
    QTest::newRow("initial in capitals") << QStringLiteral("INITIAL") << noColor;
    QTest::newRow("unset") << QStringLiteral("unset") << noColor;
    QTest::newRow("currentColor mixed case") << QStringLiteral("currentColor") << noColor;
    QTest::newRow("var reference") << QStringLiteral("var(--accent)") << noColor;
    QTest::newRow("important flag") << QStringLiteral("red !important") << noColor;

    // Hexadecimal.
    QTest::newRow("short hex") << QStringLiteral("#abc") << std::optional(rgb(0xaa, 0xbb, 0xcc));
    QTest::newRow("long hex") << QStringLiteral("#aabbcc") << std::optional(rgb(0xaa, 0xbb, 0xcc));
    // In the short form each digit is doubled, alpha included: d becomes dd, which is 221, so the
    // opacity is 221 / 255.
    QTest::newRow("short hex with alpha")
        << QStringLiteral("#abcd") << std::optional(rgb(0xaa, 0xbb, 0xcc, 221 / 255.0));
    // The last pair is the opacity: 0x80 is 128, giving 128 / 255, which is slightly more than one
    // half.
    QTest::newRow("hex with alpha") << QStringLiteral("#ff000080") << std::optional(rgb(255, 0, 0, 128 / 255.0));
    QTest::newRow("hex alpha comes last") << QStringLiteral("#00000000") << std::optional(rgb(0, 0, 0, 0.0));
    // Together with the rows below, this pins the accepted lengths to 3, 4, 6 and 8 digits.
    QTest::newRow("two digits") << QStringLiteral("#ab") << noColor;
    QTest::newRow("five digits") << QStringLiteral("#abcde") << noColor;
    QTest::newRow("seven digits") << QStringLiteral("#abcdef0") << noColor;
    QTest::newRow("nine digits") << QStringLiteral("#abcdef001") << noColor;
    QTest::newRow("lone hash") << QStringLiteral("#") << noColor;
    QTest::newRow("non-hex digit") << QStringLiteral("#ggg") << noColor;
    // Six characters follow the hash, so the length alone is fine. Qt's number parsing accepts a
    // leading sign and would read "+f" as 15, so the digits need a check of their own.
    QTest::newRow("sign inside a hex pair") << QStringLiteral("#+f+f+f") << noColor;
    // Also a valid length, four characters after the hash, so only a check of the characters can
    // turn it down.
    QTest::newRow("space inside hex") << QStringLiteral("#ab c") << noColor;

    // rgb() and rgba().
    QTest::newRow("rgb") << QStringLiteral("rgb(255, 0, 0)") << std::optional(red);
    QTest::newRow("rgb in capitals without spaces") << QStringLiteral("RGB(255,0,0)") << std::optional(red);
    QTest::newRow("rgba with three values is opaque") << QStringLiteral("rgba(255, 0, 0)") << std::optional(red);
    QTest::newRow("rgb with four values has opacity")
        << QStringLiteral("rgb(255, 0, 0, 0.5)") << std::optional(rgb(255, 0, 0, 0.5));
    // In rgba() a percentage is not a number, and an opacity that is not a number counts as
    // missing, so the colour stays opaque.
    QTest::newRow("opacity in percent is ignored") << QStringLiteral("rgba(0, 0, 0, 50%)") << std::optional(black);
    // Splitting at the commas gives 255, an empty part, 0 and 0. Dropping the empty part leaves
    // the three channels.
    QTest::newRow("empty parts dropped") << QStringLiteral("rgb(255,,0,0)") << std::optional(red);
    // The part between the first two commas holds a space, so it is not dropped as empty. It then
    // counts as the second channel and cannot be read as a number.
    QTest::newRow("space-only part is kept and empty") << QStringLiteral("rgb(255, ,0,0)") << noColor;
    // Channels are not rounded to whole steps: 127.5 / 255 is kept as exactly 0.5.
    QTest::newRow("fractional channel") << QStringLiteral("rgb(127.5, 0, 0)")
                                        << std::optional(Color::fromRgbF(0.5, 0, 0));
    // The number syntax allows a plus sign, an exponent, a negative zero and a missing leading
    // digit: +2.55e2 is 255 and .0 is 0.
    QTest::newRow("signs, exponent and bare points") << QStringLiteral("rgb(+2.55e2, -0, .0)") << std::optional(red);
    QTest::newRow("tabs around arguments") << QStringLiteral("rgb(\t255 ,\t0\t, 0 )") << std::optional(red);
    QTest::newRow("parts after the fourth ignored")
        << QStringLiteral("rgba(255, 0, 0, 0.5, junk)") << std::optional(rgb(255, 0, 0, 0.5));
    // After the prefix "rgb" one character is skipped and the last one is dropped, whatever they
    // are. Here those are "x" and "]", which leaves 255,0,0.
    QTest::newRow("function text is not checked") << QStringLiteral("rgbx255,0,0]") << std::optional(red);
    // The last character is a surrogate pair, two UTF-16 units. Dropping a single unit would leave
    // half of it attached to the final 0, and that channel would no longer be a number.
    QTest::newRow("astral last character dropped whole")
        << QStringLiteral("rgb(255,0,0\U0001F600") << std::optional(red);
    // Percent signs are taken in hsl() but not in the channels of rgb().
    QTest::newRow("rgb percent") << QStringLiteral("rgb(100%, 0%, 0%)") << noColor;
    QTest::newRow("rgb without commas") << QStringLiteral("rgb(255 0 0)") << noColor;
    QTest::newRow("two arguments") << QStringLiteral("rgb(255, 0)") << noColor;
    // The last character is dropped without looking at it, so here the final 0 goes. The third
    // part is then a lone space, which is not a number. The hsl() row without its parenthesis ends
    // differently.
    QTest::newRow("missing paren") << QStringLiteral("rgb(255, 0, 0") << noColor;
    QTest::newRow("bare rgb") << QStringLiteral("rgb") << noColor;
    QTest::newRow("bare rgba") << QStringLiteral("rgba") << noColor;
    QTest::newRow("empty rgb") << QStringLiteral("rgb()") << noColor;
    QTest::newRow("unit on a channel") << QStringLiteral("rgb(255px, 0, 0)") << noColor;
    QTest::newRow("hexadecimal number") << QStringLiteral("rgb(0xff, 0, 0)") << noColor;
    QTest::newRow("line break inside argument") << QStringLiteral("rgb(255, 0, 0\n)") << noColor;
    // U+0663 is the Arabic-Indic digit three. Only ASCII digits may form a number.
    QTest::newRow("digit of another script") << QStringLiteral("rgb(\u0663, 0, 0)") << noColor;

    // Numbers that are not finite.
    QTest::newRow("nan component") << QStringLiteral("rgb(nan, 0, 0)") << noColor;
    QTest::newRow("NaN component in capitals") << QStringLiteral("rgb(0, NaN, 0)") << noColor;
    QTest::newRow("inf component") << QStringLiteral("rgb(0, 0, inf)") << noColor;
    QTest::newRow("minus inf component") << QStringLiteral("rgb(-inf, 0, 0)") << noColor;
    QTest::newRow("infinity spelled out") << QStringLiteral("rgb(infinity, 0, 0)") << noColor;
    // 1e999 is beyond the range of a double, so it counts as infinite and is turned down. The
    // finite 1e300 in the clamping rows is merely clamped.
    QTest::newRow("1e999") << QStringLiteral("rgb(1e999, 0, 0)") << noColor;
    QTest::newRow("minus 1e999") << QStringLiteral("rgb(0, -1e999, 0)") << noColor;
    // A channel that is not finite spoils the whole colour, but an opacity that is not finite is
    // treated as absent, which leaves the colour opaque.
    QTest::newRow("nan opacity reads as no number") << QStringLiteral("rgba(255, 0, 0, nan)") << std::optional(red);
    QTest::newRow("inf opacity reads as no number") << QStringLiteral("rgba(255, 0, 0, inf)") << std::optional(red);
    QTest::newRow("1e999 opacity reads as no number") << QStringLiteral("rgba(255, 0, 0, 1e999)") << std::optional(red);
    QTest::newRow("nan hue") << QStringLiteral("hsl(nan, 100%, 50%)") << noColor;
    QTest::newRow("1e999 hue") << QStringLiteral("hsl(1e999, 100%, 50%)") << noColor;
    QTest::newRow("inf lightness") << QStringLiteral("hsl(0, 100%, inf%)") << noColor;
    QTest::newRow("nan hsla opacity reads as no number")
        << QStringLiteral("hsla(0, 100%, 50%, nan)") << std::optional(red);

    // Out-of-range numbers are clamped into the colour.
    QTest::newRow("channels beyond 0 and 255 clamped")
        << QStringLiteral("rgb(300, -20, 1e300)") << std::optional(rgb(255, 0, 255));
    QTest::newRow("opacity above 1 clamped") << QStringLiteral("rgba(0, 0, 0, 2)") << std::optional(black);
    QTest::newRow("negative opacity clamped")
        << QStringLiteral("rgba(0, 0, 0, -1)") << std::optional(rgb(0, 0, 0, 0.0));
    // Clamped to 100 before the conversion to red, green and blue. An unclamped saturation of 2.5
    // would push the channels outside their range and could shift the hue.
    QTest::newRow("hsl saturation above 100 clamped") << QStringLiteral("hsl(0, 250%, 50%)") << std::optional(red);
    QTest::newRow("hsl lightness above 100 clamped")
        << QStringLiteral("hsl(0, 100%, 150%)") << std::optional(rgb(255, 255, 255));
    QTest::newRow("hsl negative lightness clamped") << QStringLiteral("hsl(0, 100%, -20%)") << std::optional(black);

    // hsl() and hsla().
    QTest::newRow("hsl red") << QStringLiteral("hsl(0, 100%, 50%)") << std::optional(red);
    // With full saturation and lightness 0.25 the spread between the channels is 1 - |2 * 0.25 -
    // 1| = 0.5, and the lowest channel is 0.25 - 0.5 / 2 = 0, so green is exactly 0.5.
    QTest::newRow("hsl dark green") << QStringLiteral("hsl(120, 100%, 25%)")
                                    << std::optional(Color::fromRgbF(0, 0.5, 0));
    QTest::newRow("hsl deg unit") << QStringLiteral("hsl(120deg, 100%, 50%)") << std::optional(lime);
    QTest::newRow("hsl without percent signs") << QStringLiteral("hsl(120, 100, 50)") << std::optional(lime);
    QTest::newRow("hsl white") << QStringLiteral("hsl(0, 0%, 100%)") << std::optional(rgb(255, 255, 255));
    QTest::newRow("hsl blue in capitals") << QStringLiteral("HSL(240, 100%, 50%)") << std::optional(rgb(0, 0, 255));
    // The hue is an angle and wraps where the other numbers are clamped: 480 - 360 = 120, and in
    // the next row -240 + 360 = 120.
    QTest::newRow("hsl wraps hue") << QStringLiteral("hsl(480, 100%, 50%)") << std::optional(lime);
    QTest::newRow("hsl wraps negative hue") << QStringLiteral("hsl(-240, 100%, 50%)") << std::optional(lime);
    QTest::newRow("hsl with four values has opacity")
        << QStringLiteral("hsl(240, 100%, 50%, 0.25)") << std::optional(rgb(0, 0, 255, 0.25));
    // Here the percent sign is stripped, so the opacity is 50 and gets clamped to 1. The result is
    // opaque, as in the rgba() row with 50%, but by another route.
    QTest::newRow("hsla opacity in percent reads as fifty")
        << QStringLiteral("hsla(0, 0%, 0%, 50%)") << std::optional(black);
    QTest::newRow("hsla with three values is opaque") << QStringLiteral("hsla(0, 100%, 50%)") << std::optional(red);
    // Only a percent sign directly after the number is accepted.
    QTest::newRow("hsl space before percent") << QStringLiteral("hsl(120, 100 %, 50%)") << noColor;
    QTest::newRow("hsl two arguments") << QStringLiteral("hsl(120, 100%)") << noColor;
    // The dropped last character is the percent sign, and hsl() also reads numbers without one, so
    // 0, 100% and 50 still make red.
    QTest::newRow("hsl missing paren") << QStringLiteral("hsl(0, 100%, 50%") << std::optional(red);
    QTest::newRow("hsl other unit") << QStringLiteral("hsl(1turn, 100%, 50%)") << noColor;

    // Names.
    QTest::newRow("basic name") << QStringLiteral("red") << std::optional(red);
    // The named value is the three-decimal fraction 0.502 and not 128 / 255, which is about
    // 0.50196. Both write 80 in hexadecimal.
    QTest::newRow("name in capitals") << QStringLiteral("NAVY") << std::optional(Color::fromRgbF(0, 0, 0.502));
    // The expected value comes from the reader itself, so this row shows only that both spellings
    // agree. The value of gray is pinned in the named colour table.
    QTest::newRow("grey like gray") << QStringLiteral("grey") << Color::fromCssString(u"gray");
    QTest::newRow("slategrey like slategray") << QStringLiteral("slategrey") << Color::fromCssString(u"slategray");
    QTest::newRow("newest name in mixed case")
        << QStringLiteral(" RebeccaPurple\t") << std::optional(rgb(102, 51, 153));
    QTest::newRow("unknown name") << QStringLiteral("bluish") << noColor;
    QTest::newRow("name with a letter more") << QStringLiteral("reds") << noColor;
    // Sorts before aliceblue, as "zzz" sorts after yellowgreen: a lookup must come back empty at
    // both ends of the list.
    QTest::newRow("before the first name") << QStringLiteral("aaa") << noColor;
    QTest::newRow("after the last name") << QStringLiteral("zzz") << noColor;
    QTest::newRow("name with a hyphen") << QStringLiteral("alice-blue") << noColor;
    QTest::newRow("name inside a function") << QStringLiteral("rgb(red)") << noColor;
    QTest::newRow("name with a space inside") << QStringLiteral("dark red") << noColor;
    // The start of slateblue and slategray is no match; a name has to be complete.
    QTest::newRow("prefix of a name") << QStringLiteral("slate") << noColor;
}

// Compares the optionals as wholes, so a row expecting no colour fails if a colour comes back, and
// the other way round.
void tst_Color::reader()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Color>, expected);

    QCOMPARE(Color::fromCssString(text), expected);
}

void tst_Color::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("opaque writes six digits") << QStringLiteral("#abcdef") << QStringLiteral("#ABCDEF");
    QTest::newRow("alpha writes eight digits") << QStringLiteral("#ff000080") << QStringLiteral("#FF000080");
    QTest::newRow("short hex expanded") << QStringLiteral("#abcd") << QStringLiteral("#AABBCCDD");
    // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up to 80.
    QTest::newRow("half opacity truncates to 7F")
        << QStringLiteral("rgb(255, 0, 0, 0.5)") << QStringLiteral("#FF00007F");
    QTest::newRow("half channel truncates to 7F") << QStringLiteral("rgb(127.5, 0, 0)") << QStringLiteral("#7F0000");
    // 0.999 * 255 is 254.745 and 0.998 * 255 is 254.49. Both would truncate to FE, so leaving out
    // the alpha digits needs a rule of its own, with its limit between these two opacities.
    QTest::newRow("opacity 0.999 is opaque") << QStringLiteral("rgba(0, 0, 0, 0.999)") << QStringLiteral("#000000");
    QTest::newRow("opacity 0.998 writes FE") << QStringLiteral("rgba(0, 0, 0, 0.998)") << QStringLiteral("#000000FE");
    QTest::newRow("transparent") << QStringLiteral("transparent") << QStringLiteral("#00000000");
    QTest::newRow("hsl dark green") << QStringLiteral("hsl(120, 100%, 25%)") << QStringLiteral("#007F00");
    // Without clamping, 1000 would not fit into two digits. The opacity of 7 becomes 1, so no
    // alpha digits are written.
    QTest::newRow("clamped channels keep two digits")
        << QStringLiteral("rgb(1000, -1000, 0, 7)") << QStringLiteral("#FF0000");
}

// QVERIFY returns from the slot when the text was not read, so the optional is never dereferenced
// empty.
void tst_Color::hexText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const std::optional<Color> color = Color::fromCssString(text);
    QVERIFY(color);
    QCOMPARE(color->cssHexString(), expected);
}

// Three lists keep apart names whose values have different origins. The expected text is the
// truncated one: 127 / 255 is 0.498 to three decimals, and 0.498 * 255 = 126.99 writes 7E, as in
// the green channel of coral.
void tst_Color::namedColorHex_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Our choice for the basic colours: their usual CSS values.
    const QList<std::pair<const char *, const char *>> basic{
        {"black", "#000000"},  {"white", "#FFFFFF"},  {"red", "#FF0000"},    {"blue", "#0000FF"},
        {"yellow", "#FFFF00"}, {"orange", "#FFA500"}, {"purple", "#800080"}, {"pink", "#FFC0CB"},
        {"cyan", "#00FFFF"},   {"gray", "#808080"},   {"grey", "#808080"},
    };
    // Three-decimal fractions, truncated: several sit one step below the
    // familiar values, and must stay there so saved text reads back alike.
    const QList<std::pair<const char *, const char *>> fractions{
        {"green", "#008000"},     {"lime", "#00FF00"},      {"magenta", "#FF00FF"},   {"silver", "#C0C0C0"},
        {"navy", "#000080"},      {"teal", "#008080"},      {"maroon", "#800000"},    {"olive", "#808000"},
        {"coral", "#FF7E50"},     {"salmon", "#F98071"},    {"gold", "#FFD600"},      {"khaki", "#EFE68B"},
        {"indigo", "#4A0082"},    {"violet", "#ED82ED"},    {"turquoise", "#40DFD0"}, {"tomato", "#FF6246"},
        {"crimson", "#DC133B"},   {"chocolate", "#D2691E"}, {"slategray", "#6F8090"}, {"slategrey", "#6F8090"},
        {"steelblue", "#4682B4"}, {"skyblue", "#86CEEB"},   {"limegreen", "#31CD31"}, {"forestgreen", "#218A21"},
        {"darkgreen", "#006300"}, {"darkblue", "#00008A"},  {"darkred", "#8A0000"},
    };
    // Every other name, with its usual value.
    const QList<std::pair<const char *, const char *>> others{
        {"aliceblue", "#F0F8FF"},
        {"antiquewhite", "#FAEBD7"},
        {"aqua", "#00FFFF"},
        {"aquamarine", "#7FFFD4"},
        {"azure", "#F0FFFF"},
        {"beige", "#F5F5DC"},
        {"bisque", "#FFE4C4"},
        {"blanchedalmond", "#FFEBCD"},
        {"blueviolet", "#8A2BE2"},
        {"brown", "#A52A2A"},
        {"burlywood", "#DEB887"},
        {"cadetblue", "#5F9EA0"},
        {"chartreuse", "#7FFF00"},
        {"cornflowerblue", "#6495ED"},
        {"cornsilk", "#FFF8DC"},
        {"darkcyan", "#008B8B"},
        {"darkgoldenrod", "#B8860B"},
        {"darkgray", "#A9A9A9"},
        {"darkgrey", "#A9A9A9"},
        {"darkkhaki", "#BDB76B"},
        {"darkmagenta", "#8B008B"},
        {"darkolivegreen", "#556B2F"},
        {"darkorange", "#FF8C00"},
        {"darkorchid", "#9932CC"},
        {"darksalmon", "#E9967A"},
        {"darkseagreen", "#8FBC8F"},
        {"darkslateblue", "#483D8B"},
        {"darkslategray", "#2F4F4F"},
        {"darkslategrey", "#2F4F4F"},
        {"darkturquoise", "#00CED1"},
        {"darkviolet", "#9400D3"},
        {"deeppink", "#FF1493"},
        {"deepskyblue", "#00BFFF"},
        {"dimgray", "#696969"},
        {"dimgrey", "#696969"},
        {"dodgerblue", "#1E90FF"},
        {"firebrick", "#B22222"},
        {"floralwhite", "#FFFAF0"},
        {"fuchsia", "#FF00FF"},
        {"gainsboro", "#DCDCDC"},
        {"ghostwhite", "#F8F8FF"},
        {"goldenrod", "#DAA520"},
        {"greenyellow", "#ADFF2F"},
        {"honeydew", "#F0FFF0"},
        {"hotpink", "#FF69B4"},
        {"indianred", "#CD5C5C"},
        {"ivory", "#FFFFF0"},
        {"lavender", "#E6E6FA"},
        {"lavenderblush", "#FFF0F5"},
        {"lawngreen", "#7CFC00"},
        {"lemonchiffon", "#FFFACD"},
        {"lightblue", "#ADD8E6"},
        {"lightcoral", "#F08080"},
        {"lightcyan", "#E0FFFF"},
        {"lightgoldenrodyellow", "#FAFAD2"},
        {"lightgray", "#D3D3D3"},
        {"lightgreen", "#90EE90"},
        {"lightgrey", "#D3D3D3"},
        {"lightpink", "#FFB6C1"},
        {"lightsalmon", "#FFA07A"},
        {"lightseagreen", "#20B2AA"},
        {"lightskyblue", "#87CEFA"},
        {"lightslategray", "#778899"},
        {"lightslategrey", "#778899"},
        {"lightsteelblue", "#B0C4DE"},
        {"lightyellow", "#FFFFE0"},
        {"linen", "#FAF0E6"},
        {"mediumaquamarine", "#66CDAA"},
        {"mediumblue", "#0000CD"},
        {"mediumorchid", "#BA55D3"},
        {"mediumpurple", "#9370DB"},
        {"mediumseagreen", "#3CB371"},
        {"mediumslateblue", "#7B68EE"},
        {"mediumspringgreen", "#00FA9A"},
        {"mediumturquoise", "#48D1CC"},
        {"mediumvioletred", "#C71585"},
        {"midnightblue", "#191970"},
        {"mintcream", "#F5FFFA"},
        {"mistyrose", "#FFE4E1"},
        {"moccasin", "#FFE4B5"},
        {"navajowhite", "#FFDEAD"},
        {"oldlace", "#FDF5E6"},
        {"olivedrab", "#6B8E23"},
        {"orangered", "#FF4500"},
        {"orchid", "#DA70D6"},
        {"palegoldenrod", "#EEE8AA"},
        {"palegreen", "#98FB98"},
        {"paleturquoise", "#AFEEEE"},
        {"palevioletred", "#DB7093"},
        {"papayawhip", "#FFEFD5"},
        {"peachpuff", "#FFDAB9"},
        {"peru", "#CD853F"},
        {"plum", "#DDA0DD"},
        {"powderblue", "#B0E0E6"},
        {"rebeccapurple", "#663399"},
        {"rosybrown", "#BC8F8F"},
        {"royalblue", "#4169E1"},
        {"saddlebrown", "#8B4513"},
        {"sandybrown", "#F4A460"},
        {"seagreen", "#2E8B57"},
        {"seashell", "#FFF5EE"},
        {"sienna", "#A0522D"},
        {"slateblue", "#6A5ACD"},
        {"snow", "#FFFAFA"},
        {"springgreen", "#00FF7F"},
        {"tan", "#D2B48C"},
        {"thistle", "#D8BFD8"},
        {"wheat", "#F5DEB3"},
        {"whitesmoke", "#F5F5F5"},
        {"yellowgreen", "#9ACD32"},
    };
    // 11 basic names, 27 fractions and 110 others. The sum catches a row lost while editing the
    // lists, which would otherwise just mean one test fewer.
    QCOMPARE(basic.size() + fractions.size() + others.size(), 148);
    for (const auto &[name, hex] : basic + fractions + others)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(hex);
}

// Reads each name in its plain spelling first and uses that colour as the reference for the other
// spellings.
void tst_Color::namedColorHex()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const std::optional<Color> color = Color::fromCssString(name);
    QVERIFY(color);
    QCOMPARE(color->alpha(), 1.0);
    QCOMPARE(color->cssHexString(), expected);

    // Letter case and surrounding spaces never matter.
    QString mixed = name;
    // Raises every second letter, starting with the first: "red" becomes "ReD".
    for (qsizetype i = 0; i < mixed.size(); i += 2)
        mixed[i] = mixed[i].toUpper();
    QCOMPARE(Color::fromCssString(QStringLiteral(" \t") + mixed + u' '), color);
    QCOMPARE(Color::fromCssString(name.toUpper()), color);
}

// Shows that truncation loses nothing for colours made of whole 8-bit steps. If n / 255.0 * 255
// came out a hair below n and were simply cut off, the text would show n - 1.
void tst_Color::hexForEveryComponentValue()
{
    for (int n = 0; n < 256; ++n) {
        // One channel at a time is set while the others stay 0, so channels written in the wrong
        // order are noticed too.
        const double component = n / 255.0;
        QCOMPARE(Color::fromRgbF(component, 0, 0).cssHexString(), QString::asprintf("#%02X0000", n));
        QCOMPARE(Color::fromRgbF(0, component, 0).cssHexString(), QString::asprintf("#00%02X00", n));
        QCOMPARE(Color::fromRgbF(0, 0, component).cssHexString(), QString::asprintf("#0000%02X", n));
        // Full opacity is written with six digits, so the last round expects no FF at the end.
        const QString withAlpha = n == 255 ? QStringLiteral("#000000") : QString::asprintf("#000000%02X", n);
        QCOMPARE(Color::fromRgbF(0, 0, 0, component).cssHexString(), withAlpha);

        // Written text reads back as the same colour and writes the same text.
        const QString text = QString::asprintf("#%02X%02X%02X%02X", n, 255 - n, n, qMin(n, 254));
        // The text above runs its channels in opposite directions and caps alpha at 254: FF would
        // not be written back, and the eight-digit text could not match. For n = 255 it is
        // #FF00FFFE.
        const std::optional<Color> read = Color::fromCssString(text);
        QVERIFY(read);
        QCOMPARE(read->cssHexString(), text);
        // Saving and loading must be stable: the colour read from written text equals the one that
        // wrote it.
        QCOMPARE(Color::fromCssString(read->cssHexString()), read);
    }
}

// Covers values given directly as numbers, which do not pass through the checks of the text
// reader.
void tst_Color::clampsOutOfRangeComponents()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    const Color high = Color::fromRgbF(1.5, 256.0, infinity, 2.0);
    QCOMPARE(high, Color::fromRgbF(1, 1, 1, 1));
    QCOMPARE(high.cssHexString(), QStringLiteral("#FFFFFF"));

    // Even the tiny -1e-300 must become 0, and so must minus infinity.
    const Color low = Color::fromRgbF(-0.5, -infinity, -1e-300, -3.0);
    QCOMPARE(low, Color::fromRgbF(0, 0, 0, 0));
    QCOMPARE(low.cssHexString(), QStringLiteral("#00000000"));

    // Comparisons with NaN are false, so an ordinary clamp would let it through. It has to become
    // 0 explicitly, in alpha as well.
    const Color notNumbers = Color::fromRgbF(nan, nan, nan, nan);
    QCOMPARE(notNumbers, Color::fromRgbF(0, 0, 0, 0));
    QCOMPARE(notNumbers.cssHexString(), QStringLiteral("#00000000"));
    QVERIFY(!notNumbers.isLight());
}

void tst_Color::isLight_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<bool>("light");

    // One half is exact in binary, so this grey sits precisely on the limit, and the limit itself
    // counts as not light. The nearest 8-bit greys, 127 and 128, lie on either side of it.
    const double half = 0.5;
    QTest::newRow("white") << rgb(255, 255, 255) << true;
    QTest::newRow("black") << rgb(0, 0, 0) << false;
    QTest::newRow("grey 128 is light") << rgb(128, 128, 128) << true;
    QTest::newRow("grey 127 is not") << rgb(127, 127, 127) << false;
    QTest::newRow("grey exactly one half is not light") << Color::fromRgbF(half, half, half) << false;
    // The next double after 0.5. A weighted sum of three equal channels that came out even one
    // rounding step low would make this grey dark.
    const double above = std::nextafter(half, 1.0);
    QTest::newRow("grey one step above one half is light") << Color::fromRgbF(above, above, above) << true;
    const double below = std::nextafter(half, 0.0);
    QTest::newRow("grey one step below one half is not") << Color::fromRgbF(below, below, below) << false;
    // Opacity plays no part in the decision: fully transparent white is still light.
    QTest::newRow("transparent white is light") << rgb(255, 255, 255, 0.0) << true;
    // Green alone passes one half, while red and blue together stay below it, so the channels
    // cannot be weighted equally.
    QTest::newRow("opaque green outweighs") << rgb(0, 255, 0) << true;
    QTest::newRow("red alone is dark") << rgb(255, 0, 0) << false;
    QTest::newRow("blue alone is dark") << rgb(0, 0, 255) << false;
    QTest::newRow("red and blue stay dark") << rgb(255, 0, 255) << false;
    QTest::newRow("yellow is light") << rgb(255, 255, 0) << true;
}

void tst_Color::isLight()
{
    QFETCH(Color, color);
    QFETCH(bool, light);

    QCOMPARE(color.isLight(), light);
}

// Goes to QColor and back for each 8-bit step, with four channels that mostly differ so that a
// swapped pair shows. n / 2 is an integer division, which keeps blue a whole step.
void tst_Color::qColorKeepsTheComponents()
{
    for (int n = 0; n < 256; ++n) {
        const Color color = rgb(n, 255 - n, n / 2, n / 255.0);
        const QColor qColor = color.toQColor();
        QCOMPARE(qColor.red(), n);
        QCOMPARE(qColor.green(), 255 - n);
        QCOMPARE(qColor.blue(), n / 2);
        QCOMPARE(qColor.alpha(), n);
        QCOMPARE(Color::fromQColor(qColor), color);
    }
    // An invalid QColor turns into the default colour, which the next line shows to be opaque
    // black: six digits mean no transparency.
    QCOMPARE(Color::fromQColor(QColor()), Color());
    QCOMPARE(Color().cssHexString(), QStringLiteral("#000000"));
    // A QColor may hold hue, saturation and value instead of red, green and blue. Hue 0 at full
    // saturation and value has to arrive as pure red.
    QCOMPARE(Color::fromQColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f)).cssHexString(), QStringLiteral("#FF0000"));
}

// Runs without a GUI application, since QColor is a plain value type. The class is defined in a
// .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_Color)
#include "tst_color.moc"
