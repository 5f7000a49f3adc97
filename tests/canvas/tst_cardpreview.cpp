/*
 * Checks how a card's look and background picture follow from CSS, from small inline stylesheets
 * to decoded thumbnails. The table-driven tests turn a row's text into a ruleset or value, call
 * the canvas functions, and compare a short text or enum form of the result with the row. The last
 * three tests drive ImageCache on real files and data URLs: a handle is fetched at once,
 * waitForReads lets the reading finish, and the held handle is then inspected. Helpers at the top
 * supply fixed palettes, in-memory pictures and the text forms, so that rows stay readable and do
 * not depend on the system's colours.
 */
#include "FileContents.h"

#include "canvas/CardBackground.h"
#include "canvas/CardStyle.h"
#include "canvas/ImageCache.h"

#include "model/CSSParser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace velorin::canvas;
using velorin::model::CSSRuleset;
using velorin::model::CSSVariables;
using velorin::test::writeFile;

namespace {

// A ruleset with the declarations written as in a stylesheet's block.
std::shared_ptr<CSSRuleset> rulesetWith(const QString &declarations)
{
    // The declarations are wrapped in a block with the selector x because the parser wants a whole
    // stylesheet. If it yields no ruleset, an empty one stands in, so callers can dereference the
    // result without a check.
    const auto parsed = velorin::model::CSSParser::parseFull(QString(u"x {"_qs + declarations + u"}"_qs));
    return parsed.rulesets.isEmpty() ? std::make_shared<CSSRuleset>(u"x"_qs, QList<velorin::model::CSSProperty>())
                                     : parsed.rulesets.first();
}

// Variables are written like ordinary declarations, so "--bg: #123456" goes through the same
// parser as the ruleset and is then copied by name and value.
CSSVariables variablesFrom(const QString &declarations)
{
    CSSVariables variables;
    const auto ruleset = rulesetWith(declarations);
    for (const auto &property : ruleset->properties())
        variables.insert(property.name, property.value);
    return variables;
}

// The roles have distinct colours within a scheme, which lets describe() turn a colour back into
// the role it came from. A change that makes two roles equal, or makes one equal to a colour used
// in the rows, would blur what the rows check.
CardPalette testPalette(bool dark)
{
    CardPalette palette;
    palette.dark = dark;
    // Deliberately neither pure white nor pure black: a result of #ffffff or #000000 can then be
    // told from the label colour.
    palette.label = dark ? QColor(0xF5, 0xF5, 0xF7) : QColor(0x1D, 0x1D, 0x1F);
    palette.separator = dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xD0, 0xD0, 0xD0);
    // The light control background is one step off white in blue, so a declared #fff fill is
    // described as "#ffffff" and not as "control".
    palette.controlBackground = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFE);
    palette.accent = QColor(0x0A, 0x84, 0xFF);
    palette.canvas = dark ? QColor(0x2A, 0x2A, 0x2C) : QColor(0xEC, 0xEC, 0xEC);
    return palette;
}

// A colour as the palette's role it is, else its hex form.
QString describe(const QColor &color, const CardPalette &palette)
{
    // Roles are tested before the hex form, and the comparison includes alpha, so a translucent
    // version of a role's colour comes out as hex.
    if (color == palette.label)
        return u"label"_qs;
    if (color == palette.separator)
        return u"separator"_qs;
    if (color == palette.controlBackground)
        return u"control"_qs;
    if (color == palette.accent)
        return u"accent"_qs;
    // HexRgb drops alpha, so it is used for opaque colours alone. Others become #AARRGGBB: white
    // at 0.1 has alpha 26 of 255 and reads "#1affffff".
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

// Gradient colours are written without role names, separated by spaces, so that a whole list fits
// in one table column, as in "#ff0000 #80000000".
QString describe(const QList<QColor> &colors)
{
    QStringList names;
    for (const QColor &color : colors)
        names.append(color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb));
    return names.join(u' ');
}

// Encodes a plain picture in memory, giving the tests valid PNG data for files and for Base64
// payloads without any fixture on disk. The buffer has to be opened for writing before the image
// can be saved into it.
QByteArray pngBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A bitmap header that claims a picture of width by height pixels, with
// hardly any pixel data behind it.
QByteArray claimedBitmap(quint32 width, quint32 height)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header of the BMP format;
    // fields not set below stay zero.
    QByteArray bytes(54, '\0');
    // BMP stores numbers with the lowest byte first, whatever the machine's own order. For 40000,
    // which is 0x9C40, four bytes are written: 40 9C 00 00.
    const auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The stated file size matches what is really there, 54 bytes of header and 16 of data, so
    // that width and height are the untrue part.
    put(2, 54 + 16, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    // At 24 bits a pixel, 40000 by 40000 pixels would take about 4.8 GB, against the 16 bytes
    // appended here.
    put(28, 24, 2);
    bytes.append(16, '\0');
    return bytes;
}

} // namespace

// What a card previews of its ruleset: colours, border, radius, weight,
// and its background strip with the images it reads.
class tst_CardPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there. Renaming one without the other breaks the pairing.
    void style_data();
    void style();
    void paletteFromTheSystem();

    void backgroundDeclared_data();
    void backgroundDeclared();
    void imageSource_data();
    void imageSource();
    void gradients_data();
    void gradients();
    void preview_data();
    void preview();

    void images_data();
    void images();
    void dataUrlIsDecodedOnce();
    void changedFileIsReadAgain();
};

// Rows give the CSS, its variables and the card's state, then the expected look. Colours are in
// the form describe() produces, and the outline column must match the text style() builds,
// character for character.
void tst_CardPreview::style_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("variables");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outline"); // colour width dash, or "hidden"
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("swatch"); // empty: none

    const int regular = QFont::Normal;
    const int bold = QFont::Bold;
    // With no declarations the name is expected in plain black or white, whichever reads on the
    // fill, and not in the label colour. The label appears when a declared text colour is
    // replaced, or when styling is off.
    QTest::newRow("bare, light") << QString() << QString() << false << false << true << u"control"_qs << u"#000000"_qs
                                 << u"hidden"_qs << 0.0 << regular << QString();
    QTest::newRow("bare, dark") << QString() << QString() << true << false << true << u"control"_qs << u"#ffffff"_qs
                                << u"hidden"_qs << 0.0 << regular << QString();
    QTest::newRow("bare, selected") << QString() << QString() << false << true << true << u"control"_qs << u"#000000"_qs
                                    << u"accent 2 solid"_qs << 0.0 << regular << QString();
    // White text cannot be read on a white fill, so the name takes the light scheme's dark label,
    // and the swatch keeps the declared colour visible.
    QTest::newRow("white on white") << u"color: #fff; background-color: #fff"_qs << QString() << false << false << true
                                    << u"#ffffff"_qs << u"label"_qs << u"hidden"_qs << 0.0 << regular << u"#ffffff"_qs;
    // Name and swatch are decided separately: here #333 gives way to the label with no swatch,
    // while the next row keeps #eee for the name and still expects a swatch of it.
    QTest::newRow("dark text, dark scheme, no fill")
        << u"color: #333"_qs << QString() << true << false << true << u"control"_qs << u"label"_qs << u"hidden"_qs
        << 0.0 << regular << QString();
    QTest::newRow("light text, dark scheme, no fill")
        << u"color: #eee"_qs << QString() << true << false << true << u"control"_qs << u"#eeeeee"_qs << u"hidden"_qs
        << 0.0 << regular << u"#eeeeee"_qs;
    QTest::newRow("dark text on light fill")
        << u"color: #222; background: #fafafa"_qs << QString() << true << false << true << u"#fafafa"_qs
        << u"#222222"_qs << u"hidden"_qs << 0.0 << regular << QString();
    // The dark scheme's label is light too: black reads there.
    QTest::newRow("light text on light fill")
        << u"color: #eee; background: #fafafa"_qs << QString() << true << false << true << u"#fafafa"_qs
        << u"#000000"_qs << u"hidden"_qs << 0.0 << regular << u"#eeeeee"_qs;
    QTest::newRow("white on white, dark")
        << u"color: #fff; background-color: #fff"_qs << QString() << true << false << true << u"#ffffff"_qs
        << u"#000000"_qs << u"hidden"_qs << 0.0 << regular << u"#ffffff"_qs;
    // The mirror of the row above: the light scheme's label is nearly as dark as the #333 fill, so
    // it cannot replace #222 and white is used.
    QTest::newRow("dark text on dark fill, light")
        << u"color: #222; background-color: #333"_qs << QString() << false << false << true << u"#333333"_qs
        << u"#ffffff"_qs << u"hidden"_qs << 0.0 << regular << u"#222222"_qs;
    QTest::newRow("contrasting text") << u"color: white; background: navy"_qs << QString() << false << false << true
                                      << u"#000080"_qs << u"#ffffff"_qs << u"hidden"_qs << 0.0 << regular << QString();
    // Colours as they show: a transparent fill is the canvas behind it, and
    // the card keeps a hairline so that it does not vanish.
    QTest::newRow("transparent fill, light")
        << u"background-color: transparent"_qs << QString() << false << false << true << u"#00000000"_qs
        << u"#000000"_qs << u"separator 1 solid"_qs << 0.0 << regular << QString();
    QTest::newRow("transparent fill, dark")
        << u"background-color: transparent; color: #fff"_qs << QString() << true << false << true << u"#00000000"_qs
        << u"#ffffff"_qs << u"separator 1 solid"_qs << 0.0 << regular << QString();
    // An alpha of 0.02 is 5 of 255, hence "#05ffffff". Over the dark canvas the fill still looks
    // dark, so the name is white. Judged without its alpha, the fill would count as white and call
    // for black text.
    QTest::newRow("nearly transparent white fill, dark")
        << u"background: rgba(255, 255, 255, 0.02)"_qs << QString() << true << false << true << u"#05ffffff"_qs
        << u"#ffffff"_qs << u"separator 1 solid"_qs << 0.0 << regular << QString();
    // The hairline stands in where no border is declared; a declared one keeps its colour and
    // dash.
    QTest::newRow("transparent fill keeps its own border")
        << u"background-color: transparent; border: 1px dashed red"_qs << QString() << true << false << true
        << u"#00000000"_qs << u"#ffffff"_qs << u"#ff0000 1 6,4"_qs << 0.0 << regular << QString();
    // A fully transparent text colour is still a declared colour: the name needs the label to be
    // seen, and the swatch is "#00000000", not missing.
    QTest::newRow("transparent text, light")
        << u"color: transparent"_qs << QString() << false << false << true << u"control"_qs << u"label"_qs
        << u"hidden"_qs << 0.0 << regular << u"#00000000"_qs;
    QTest::newRow("transparent text, dark")
        << u"color: transparent"_qs << QString() << true << false << true << u"control"_qs << u"label"_qs
        << u"hidden"_qs << 0.0 << regular << u"#00000000"_qs;
    // White at 0.1 over #111 shows as a dark grey, so it counts as unreadable although its own
    // components are white. The light scheme's label is too dark as well, which leaves white. The
    // swatch keeps the declared alpha.
    QTest::newRow("faint text on a dark fill")
        << u"color: rgba(255, 255, 255, 0.1); background: #111"_qs << QString() << false << false << true
        << u"#111111"_qs << u"#ffffff"_qs << u"hidden"_qs << 0.0 << regular << u"#1affffff"_qs;
    // The shorthand serves as a fill when its whole value reads as a colour; the #fff in front of
    // the image is not picked out.
    QTest::newRow("shorthand with an image is no colour")
        << u"background: #fff url(a.png)"_qs << QString() << false << false << true << u"control"_qs << u"#000000"_qs
        << u"hidden"_qs << 0.0 << regular << QString();
    // The presence of background-color decides, not whether it resolves: red is not used as a
    // second choice, and the card shows the default fill.
    QTest::newRow("unresolved background-color hides the shorthand")
        << u"background-color: var(--missing); background: red"_qs << QString() << false << false << true
        << u"control"_qs << u"#000000"_qs << u"hidden"_qs << 0.0 << regular << QString();
    QTest::newRow("variables resolved") << u"background-color: var(--bg); color: var(--fg)"_qs
                                        << u"--bg: #123456; --fg: #fedcba"_qs << false << false << true << u"#123456"_qs
                                        << u"#fedcba"_qs << u"hidden"_qs << 0.0 << regular << QString();
    // Unlike background-color above, a border-color that cannot be read does let the shorthand
    // supply the colour.
    QTest::newRow("unreadable border-color falls back to border")
        << u"border-color: nonsense; border: 1px solid red"_qs << QString() << false << false << true << u"control"_qs
        << u"#000000"_qs << u"#ff0000 1 solid"_qs << 0.0 << regular << QString();
    // Split at spaces, the value gives "1px", "solid", "rgb(0,", "0," and "0)". None of these is a
    // colour, so the separator's colour is used, while "solid" still makes the border visible.
    QTest::newRow("rgb() split at spaces is no colour")
        << u"border: 1px solid rgb(0, 0, 0)"_qs << QString() << false << false << true << u"control"_qs << u"#000000"_qs
        << u"separator 1 solid"_qs << 0.0 << regular << QString();
    // "Dashed" is not recognised as a style in the shorthand, and without a style no outline is
    // shown, even though a width and a colour are given.
    QTest::newRow("keywords are case-sensitive in border")
        << u"border: 2px Dashed #000"_qs << QString() << false << false << true << u"control"_qs << u"#000000"_qs
        << u"hidden"_qs << 0.0 << regular << QString();
    // Declared through border-style, an unrecognised style does show an outline, drawn solid. This
    // differs from the shorthand in the row above.
    QTest::newRow("border-style as written")
        << u"border-style: DASHED"_qs << QString() << false << false << true << u"control"_qs << u"#000000"_qs
        << u"separator 1 solid"_qs << 0.0 << regular << QString();
    // The text "var(--s)" itself is taken as the style, so the variable's value "none" does not
    // hide the outline.
    QTest::newRow("border-style not resolved")
        << u"border-style: var(--s)"_qs << u"--s: none"_qs << false << false << true << u"control"_qs << u"#000000"_qs
        << u"separator 1 solid"_qs << 0.0 << regular << QString();
    QTest::newRow("dotted") << u"border-style: dotted; border-color: blue"_qs << QString() << false << false << true
                            << u"control"_qs << u"#000000"_qs << u"#0000ff 1 2,3"_qs << 0.0 << regular << QString();
    QTest::newRow("dashed shorthand") << u"border: 1px dashed red"_qs << QString() << false << false << true
                                      << u"control"_qs << u"#000000"_qs << u"#ff0000 1 6,4"_qs << 0.0 << regular
                                      << QString();
    // The outline is 1 wide although 3px is declared: the declared width does not carry over to
    // the card.
    QTest::newRow("double is solid") << u"border: 3px double #0f0"_qs << QString() << false << false << true
                                     << u"control"_qs << u"#000000"_qs << u"#00ff00 1 solid"_qs << 0.0 << regular
                                     << QString();
    // Selection replaces the declared border altogether, in colour, width and dash, so that a
    // selected card looks the same whatever its CSS says.
    QTest::newRow("selected dashed is solid accent")
        << u"border: 1px dashed red"_qs << QString() << false << true << true << u"control"_qs << u"#000000"_qs
        << u"accent 2 solid"_qs << 0.0 << regular << QString();
    QTest::newRow("selected with no border")
        << u"border-style: none"_qs << QString() << false << true << true << u"control"_qs << u"#000000"_qs
        << u"accent 2 solid"_qs << 0.0 << regular << QString();
    // The number is taken without converting its unit, so 1.5rem gives a radius of 1.5.
    QTest::newRow("radius in rem") << u"border-radius: 1.5rem"_qs << QString() << false << false << true
                                   << u"control"_qs << u"#000000"_qs << u"hidden"_qs << 1.5 << regular << QString();
    // A percentage would need the size of the box, and gives no radius here.
    QTest::newRow("radius in percent") << u"border-radius: 50%"_qs << QString() << false << false << true
                                       << u"control"_qs << u"#000000"_qs << u"hidden"_qs << 0.0 << regular << QString();
    // 9999 is cut to the upper limit of 999.
    QTest::newRow("radius capped") << u"border-radius: 9999px"_qs << QString() << false << false << true
                                   << u"control"_qs << u"#000000"_qs << u"hidden"_qs << 999.0 << regular << QString();
    QTest::newRow("weight 700") << u"font-weight: 700"_qs << QString() << false << false << true << u"control"_qs
                                << u"#000000"_qs << u"hidden"_qs << 0.0 << bold << QString();
    // Weight keywords match in any case, unlike the border keywords above.
    QTest::newRow("weight in capitals") << u"font-weight: BOLD"_qs << QString() << false << false << true
                                        << u"control"_qs << u"#000000"_qs << u"hidden"_qs << 0.0 << bold << QString();
    QTest::newRow("weight 400") << u"font-weight: 400"_qs << QString() << false << false << true << u"control"_qs
                                << u"#000000"_qs << u"hidden"_qs << 0.0 << regular << QString();
    // With styling off, every declaration in the row is ignored: the fill, text and outline come
    // from the palette, and the radius is a fixed 6 in place of the declared 12.
    QTest::newRow("styling off") << u"color: #eee; background: navy; border: 1px dashed red; border-radius: 12px; "
                                    u"font-weight: bold"_qs
                                 << QString() << false << false << false << u"control"_qs << u"label"_qs
                                 << u"separator 1 solid"_qs << 6.0 << regular << QString();
    QTest::newRow("styling off, selected")
        << u"border: 1px dashed red"_qs << QString() << true << true << false << u"control"_qs << u"label"_qs
        << u"accent 2 solid"_qs << 6.0 << regular << QString();
}

void tst_CardPreview::style()
{
    QFETCH(QString, css);
    QFETCH(QString, variables);
    QFETCH(bool, dark);
    QFETCH(bool, selected);
    QFETCH(bool, preview);

    // The same palette is passed to cardStyle and to describe(); with two different ones, role
    // names would not be recognised.
    const CardPalette palette = testPalette(dark);
    const CardStyle style = cardStyle(*rulesetWith(css), variablesFrom(variables),
                                      selected ? CardSelection::Selected : CardSelection::Unselected,
                                      preview ? CardStyling::Preview : CardStyling::Plain, palette);
    QTEST(describe(style.fill, palette), "fill");
    QTEST(describe(style.textColor, palette), "name");
    // Builds the outline column's text as colour, width and dash lengths, for example "#ff0000 1
    // 6,4". An empty dash list is written as "solid", and an invisible outline is "hidden"
    // whatever its other fields hold.
    QString outline = u"hidden"_qs;
    if (style.outline.visible) {
        QStringList dash;
        for (const qreal length : style.outline.dash)
            dash.append(QString::number(length));
        outline = describe(style.outline.color, palette) + u' ' + QString::number(style.outline.width) + u' '
            + (dash.isEmpty() ? u"solid"_qs : dash.join(u','));
    }
    QTEST(outline, "outline");
    QTEST(double(style.radius), "radius");
    QTEST(int(style.nameWeight), "weight");
    // The swatch is optional, and a missing one compares equal to the rows' empty string.
    // Transparent swatches stay distinct because they are written as "#00000000".
    QTEST(style.swatch ? describe(*style.swatch, palette) : QString(), "swatch");
}

void tst_CardPreview::paletteFromTheSystem()
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    const CardPalette fromLight = CardPalette::fromPalette(light);
    QVERIFY(!fromLight.dark);
    QCOMPARE(fromLight.label, QColor(Qt::black));
    QCOMPARE(fromLight.controlBackground, QColor(Qt::white));
    QCOMPARE(fromLight.accent, QColor(0x30, 0x8C, 0xC6));

    // Text and base keep their light values and the window colour alone changes, which ties the
    // dark flag to the window colour.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x28, 0x28, 0x2A));
    QVERIFY(CardPalette::fromPalette(dark).dark);
}

// Two questions are asked of the same ruleset: whether it declares a background image, judged on
// the text as written, and what the background's value is once variables are resolved. Several
// rows expect the two to disagree.
void tst_CardPreview::backgroundDeclared_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<bool>("declared");
    QTest::addColumn<QString>("value"); // null: none

    QTest::newRow("nothing") << u"color: red"_qs << false << QString();
    // Declaring background-image is enough, even when its value is "none".
    QTest::newRow("image none counts") << u"background-image: none"_qs << true << u"none"_qs;
    QTest::newRow("gradient shorthand") << u"background: linear-gradient(red, blue)"_qs << true
                                        << u"linear-gradient(red, blue)"_qs;
    QTest::newRow("url shorthand") << u"background: url(a.png) no-repeat"_qs << true << u"url(a.png) no-repeat"_qs;
    // A plain colour is no image, yet it is still returned as the background's value.
    QTest::newRow("colour shorthand") << u"background: red"_qs << false << u"red"_qs;
    // The shorthand's text must itself name an image or gradient to count. "var(--hero)" does not,
    // although it resolves to a url().
    QTest::newRow("variable in shorthand does not count")
        << u"background: var(--hero)"_qs << false << u"url(hero.png)"_qs;
    QTest::newRow("variable in background-image counts")
        << u"background-image: var(--hero)"_qs << true << u"url(hero.png)"_qs;
    // background-image takes precedence even though the shorthand is written first and also has an
    // image.
    QTest::newRow("image wins over shorthand")
        << u"background: url(b.png); background-image: url(a.png)"_qs << true << u"url(a.png)"_qs;
    QTest::newRow("upper-case gradient still declared")
        << u"background: LINEAR-GRADIENT(red, blue)"_qs << false << u"LINEAR-GRADIENT(red, blue)"_qs;
}

void tst_CardPreview::backgroundDeclared()
{
    QFETCH(QString, css);
    const auto ruleset = rulesetWith(css);
    QTEST(hasBackgroundImage(*ruleset), "declared");
    // value_or turns a missing value into a null string, which is how the rows write "none found".
    // The variable --hero is supplied to every row, whether used or not.
    QTEST(resolvedBackgroundValue(*ruleset, variablesFrom(u"--hero: url(hero.png)"_qs)).value_or(QString()), "value");
}

// The source column names the kind and then the text: a full path for files, the payload after the
// comma for data URLs. These are string rules, so none of the named files has to exist.
void tst_CardPreview::imageSource_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stylesheet"); // empty: no location
    QTest::addColumn<QString>("source");     // "file <path>", "data <payload>" or "none"

    const QString sheet = u"/site/css/site.css"_qs;
    QTest::newRow("relative") << u"url(img/hero.png) no-repeat center"_qs << sheet << u"file /site/css/img/hero.png"_qs;
    // Spaces inside the parentheses are dropped first, then one matching pair of quotes; the space
    // within the name stays.
    QTest::newRow("single quotes with spaces") << u"url( 'a b.png' )"_qs << sheet << u"file /site/css/a b.png"_qs;
    QTest::newRow("double quotes") << u"url(\"a b.png\")"_qs << sheet << u"file /site/css/a b.png"_qs;
    // Quotes are removed when both ends match. Here they differ, so both remain part of the file
    // name.
    QTest::newRow("mismatched quotes stay") << u"url('a.png\")"_qs << sheet << u"file /site/css/'a.png\""_qs;
    QTest::newRow("absolute") << u"url(/Users/me/pic.png)"_qs << sheet << u"file /Users/me/pic.png"_qs;
    // No shell or web meaning is given to the text: a tilde, a scheme, parent steps and percent
    // escapes are all joined to the stylesheet's folder as they stand.
    QTest::newRow("tilde is a name") << u"url(~/pic.png)"_qs << sheet << u"file /site/css/~/pic.png"_qs;
    QTest::newRow("web address is a name")
        << u"url(https://x.org/a.png)"_qs << sheet << u"file /site/css/https://x.org/a.png"_qs;
    QTest::newRow("parent steps and escapes stay")
        << u"url(../a%20b.png?v=1)"_qs << sheet << u"file /site/css/../a%20b.png?v=1"_qs;
    // Without a closing parenthesis the name is empty, and joining it to the folder leaves
    // "/site/css/". A source is still returned, so the failure is left to the reading.
    QTest::newRow("unclosed names the folder") << u"url(x.png"_qs << sheet << u"file /site/css/"_qs;
    QTest::newRow("first url wins") << u"url(a.png), url(b.png)"_qs << sheet << u"file /site/css/a.png"_qs;
    // A relative name has nothing to be relative to. The data URL in the next row needs no
    // location and still works.
    QTest::newRow("no stylesheet location") << u"url(a.png)"_qs << QString() << u"none"_qs;
    QTest::newRow("data URL") << u"url(data:image/png;base64,iVBORw0KGgo=)"_qs << QString() << u"data iVBORw0KGgo="_qs;
    // The header before the comma is not examined; neither an image type nor the word base64 is
    // required.
    QTest::newRow("data URL, any header") << u"url('data:text/plain,QUJD')"_qs << sheet << u"data QUJD"_qs;
    // Base64 is read strictly. A line break, a space, foreign characters or missing padding, as in
    // the three-character "QUI", reject the whole URL.
    QTest::newRow("data URL with a line break")
        << u"url(data:image/png;base64,iVBO\nRw0KGgo=)"_qs << sheet << u"none"_qs;
    QTest::newRow("data URL with a space") << u"url(data:image/png;base64,iVBO Rw0KGgo=)"_qs << sheet << u"none"_qs;
    QTest::newRow("data URL not Base64") << u"url(\"data:image/svg+xml;utf8,<svg/>\")"_qs << sheet << u"none"_qs;
    QTest::newRow("data URL without padding") << u"url(data:,QUI)"_qs << sheet << u"none"_qs;
    QTest::newRow("data URL without comma") << u"url(data:image/png)"_qs << sheet << u"none"_qs;
    QTest::newRow("no url") << u"linear-gradient(red, blue)"_qs << sheet << u"none"_qs;
    QTest::newRow("URL in capitals is no url") << u"URL(a.png)"_qs << sheet << u"none"_qs;
}

void tst_CardPreview::imageSource()
{
    QFETCH(QString, value);
    QFETCH(QString, stylesheet);
    const std::optional<QUrl> url =
        stylesheet.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(stylesheet));
    // The full qualification is needed: inside the class, the plain name finds this test slot
    // instead of the function under test.
    const std::optional<ImageSource> source = velorin::canvas::imageSource(value, url);
    QString described = u"none"_qs;
    if (source)
        described = (source->kind == ImageSource::Kind::File ? u"file "_qs : u"data "_qs) + source->text;
    QTEST(described, "source");
}

// A single grey is expected when no colours can be found, so that a caller has something to paint
// even for broken input.
void tst_CardPreview::gradients_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("colors");

    const QString grey = u"#8e8e93"_qs;
    QTest::newRow("stops and direction") << u"linear-gradient(to right, #ff0000 0%, #0000ff 100%)"_qs
                                         << u"#ff0000 #0000ff"_qs;
    // Commas within nested parentheses do not separate stops, or rgba() would fall into four
    // pieces. The alpha of 0.5 becomes 0x80.
    QTest::newRow("comma inside a colour") << u"linear-gradient(red, rgba(0, 0, 0, 0.5))"_qs << u"#ff0000 #80000000"_qs;
    QTest::newRow("radial") << u"radial-gradient(circle at center, gold, navy)"_qs << u"#ffd700 #000080"_qs;
    QTest::newRow("conic") << u"conic-gradient(red, blue)"_qs << u"#ff0000 #0000ff"_qs;
    // The leading part "45deg" is no colour and is passed over. In the others the colour comes
    // first and the positions after it are ignored.
    QTest::newRow("repeating") << u"repeating-linear-gradient(45deg, red 0 10px, white 10px 20px)"_qs
                               << u"#ff0000 #ffffff"_qs;
    // The kind decides before the order: the linear gradient is used although the radial one comes
    // first.
    QTest::newRow("linear preferred over radial")
        << u"radial-gradient(red, blue), linear-gradient(lime, navy)"_qs << u"#00ff00 #000080"_qs;
    QTest::newRow("name in any case") << u"LINEAR-GRADIENT(red, blue)"_qs << u"#ff0000 #0000ff"_qs;
    // Without the closing parenthesis nothing is read from the gradient, not even the complete
    // first colour.
    QTest::newRow("unclosed") << u"linear-gradient(red, blue"_qs << grey;
    QTest::newRow("no colour") << u"linear-gradient(to right, 10%, 20%)"_qs << grey;
    QTest::newRow("no gradient") << u"url(a.png)"_qs << grey;
    QTest::newRow("trailing comma") << u"linear-gradient(red, blue, )"_qs << u"#ff0000 #0000ff"_qs;
    QTest::newRow("stops after names") << u"linear-gradient(45deg, red 25%, transparent 25%)"_qs
                                       << u"#ff0000 #00000000"_qs;
}

void tst_CardPreview::gradients()
{
    QFETCH(QString, value);
    QTEST(describe(gradientColors(value)), "colors");
}

void tst_CardPreview::preview_data()
{
    QTest::addColumn<QString>("value"); // null: none
    QTest::addColumn<int>("kind");

    using Kind = BackgroundPreview::Kind;
    // A missing value and the keyword "none" arrive differently, as a null string and as text, but
    // both must give no preview.
    QTest::newRow("none declared") << QString() << int(Kind::Nothing);
    QTest::newRow("keyword none") << u"none"_qs << int(Kind::Nothing);
    QTest::newRow("image") << u"url(a.png)"_qs << int(Kind::Image);
    // One url() is enough to make the preview an image, and the gradient beside it is not drawn.
    QTest::newRow("image wins over gradient") << u"url(a.png), linear-gradient(red, blue)"_qs << int(Kind::Image);
    QTest::newRow("linear") << u"linear-gradient(red, blue)"_qs << int(Kind::LinearGradient);
    QTest::newRow("conic is drawn linear") << u"conic-gradient(red, blue)"_qs << int(Kind::LinearGradient);
    QTest::newRow("radial") << u"radial-gradient(gold, navy)"_qs << int(Kind::RadialGradient);
    // A radial gradient decides the kind from any position and in mixed case, ahead of the linear
    // one written first.
    QTest::newRow("radial anywhere makes it radial")
        << u"linear-gradient(red, blue), Radial-gradient(red)"_qs << int(Kind::RadialGradient);
    // gradientColors accepts this spelling, as an earlier row shows, but the preview does not draw
    // it.
    QTest::newRow("gradient in capitals is not drawn") << u"LINEAR-GRADIENT(red, blue)"_qs << int(Kind::Nothing);
}

void tst_CardPreview::preview()
{
    QFETCH(QString, value);
    // A null string becomes an absent value; the rows' literals are not null, so "none" is passed
    // on as text.
    const std::optional<QString> resolved = value.isNull() ? std::nullopt : std::optional(value);
    QTEST(int(backgroundPreview(resolved, QUrl::fromLocalFile(u"/site/a.css"_qs)).kind), "kind");
}

// The rows name files that images() creates afresh for each run. The failing rows must yield a
// source as well, since what they check is that the cache refuses it.
void tst_CardPreview::images_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSize>("size"); // of the thumbnail, when shown

    const QString png = QString::fromLatin1(pngBytes(QSize(8, 6), Qt::red).toBase64());
    QTest::newRow("relative") << u"url(img/hero.png) no-repeat center"_qs << true << QSize(8, 6);
    QTest::newRow("quoted with spaces") << u"url( 'a b.png' )"_qs << true << QSize(8, 6);
    // The temporary folder is not known when the rows are built, so "<dir>" marks its place and
    // images() fills it in.
    QTest::newRow("absolute") << u"url(<dir>/elsewhere/pic.png)"_qs << true << QSize(8, 6);
    // 1000 by 500 is scaled by 0.384 to 384 by 192, which keeps the proportions of two to one.
    // Small pictures, as in the rows above, keep their own size.
    QTest::newRow("large picture made small") << u"url(big.png)"_qs << true << QSize(384, 192);
    QTest::newRow("data URL") << u"url(data:image/png;base64,"_qs + png + u")"_qs << true << QSize(8, 6);
    // The payload is well-formed Base64, so it passes as a source and fails later, when its bytes
    // turn out to be no picture.
    QTest::newRow("data URL of no picture") << u"url(data:image/png;base64,QUJDRA==)"_qs << false << QSize();
    QTest::newRow("missing file") << u"url(missing.png)"_qs << false << QSize();
    QTest::newRow("not a picture") << u"url(notes.png)"_qs << false << QSize();
    QTest::newRow("folder") << u"url(img)"_qs << false << QSize();
    QTest::newRow("FIFO") << u"url(pipe.png)"_qs << false << QSize();
    QTest::newRow("device") << u"url(/dev/zero)"_qs << false << QSize();
    QTest::newRow("oversized file") << u"url(huge.png)"_qs << false << QSize();
    // The file is just 70 bytes long, so a limit on file size cannot catch it.
    QTest::newRow("oversized picture") << u"url(claims.bmp)"_qs << false << QSize();
    // The link leads to the pipe, so looking at the link alone, without following it, would not
    // reveal what would be opened.
    QTest::newRow("link to a FIFO") << u"url(link.png)"_qs << false << QSize();
}

void tst_CardPreview::images()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString css = dir.filePath(u"css"_qs);
    QVERIFY(writeFile(css + u"/img/hero.png"_qs, pngBytes(QSize(8, 6), Qt::red)));
    QVERIFY(writeFile(css + u"/a b.png"_qs, pngBytes(QSize(8, 6), Qt::green)));
    QVERIFY(writeFile(dir.filePath(u"elsewhere/pic.png"_qs), pngBytes(QSize(8, 6), Qt::blue)));
    QVERIFY(writeFile(css + u"/big.png"_qs, pngBytes(QSize(1000, 500), Qt::gray)));
    QVERIFY(writeFile(css + u"/notes.png"_qs, "just some text"));
    QVERIFY(writeFile(css + u"/claims.bmp"_qs, claimedBitmap(40000, 40000)));
    // mkfifo does not create folders, so this has to come after the writes that put files into
    // css. It also takes a native encoded path, not a QString.
    QVERIFY(::mkfifo(QFile::encodeName(css + u"/pipe.png"_qs).constData(), 0600) == 0);
    QVERIFY(QFile::link(css + u"/pipe.png"_qs, css + u"/link.png"_qs));
    // Larger than the cap, without writing it: a sparse file.
    QFile huge(css + u"/huge.png"_qs);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // The file starts with a complete, valid PNG, which makes its size the reason for refusing it.
    // One byte above the limit is the smallest size that must fail.
    QVERIFY(huge.write(pngBytes(QSize(8, 6), Qt::red)) > 0);
    QVERIFY(huge.resize(maximumImageBytes + 1));
    huge.close();

    value.replace(u"<dir>"_qs, dir.path());
    const std::optional<ImageSource> source =
        velorin::canvas::imageSource(value, QUrl::fromLocalFile(css + u"/site.css"_qs));
    // Every row has to give a source, including those that fail later; the check also guards the
    // dereference below.
    QVERIFY(source);
    ImageCache cache;
    // The handle is taken before the reading has finished. The same entry is filled in by the
    // read, so status and image are looked at after waitForReads.
    const ImageCache::Handle entry = cache.image(*source);
    // Nothing waits on what is read: a FIFO without a writer would hang a
    // plain read forever.
    cache.waitForReads();
    QFETCH(bool, shown);
    QCOMPARE(entry->status, shown ? ImageCache::Status::Ready : ImageCache::Status::Failed);
    if (shown)
        QTEST(entry->image.size(), "size");
    else
        QVERIFY(entry->image.isNull());
}

void tst_CardPreview::dataUrlIsDecodedOnce()
{
    ImageCache cache;
    const ImageSource source{ImageSource::Kind::Data, QString::fromLatin1(pngBytes(QSize(4, 4), Qt::red).toBase64())};
    // The spy has to exist before the first lookup, or the signal for the first read would be
    // missed.
    QSignalSpy changed(&cache, &ImageCache::imageChanged);
    const ImageCache::Handle first = cache.image(source);
    cache.waitForReads();
    QCOMPARE(first->status, ImageCache::Status::Ready);
    QCOMPARE(changed.count(), 1);
    // A zero interval makes a source due for another look at once. Data carried in the source
    // itself cannot change, so the second lookup must return the same entry with no further
    // signal.
    cache.setRecheckInterval(std::chrono::milliseconds(0));
    QCOMPARE(cache.image(source), first);
    cache.waitForReads();
    QCOMPARE(changed.count(), 1);
}

void tst_CardPreview::changedFileIsReadAgain()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"pic.png"_qs);
    QVERIFY(writeFile(path, pngBytes(QSize(4, 4), Qt::red)));
    ImageCache cache;
    const ImageSource source{ImageSource::Kind::File, path};
    const ImageCache::Handle entry = cache.image(source);
    cache.waitForReads();
    QCOMPARE(entry->image.size(), QSize(4, 4));

    // Looked up again within the interval: the file is not looked at.
    QVERIFY(writeFile(path, pngBytes(QSize(6, 6), Qt::red)));
    // This relies on the default interval being longer than the time since the first lookup. The
    // rewritten picture has another size, so a premature read would show in the next comparison.
    QCOMPARE(cache.image(source), entry);
    cache.waitForReads();
    QCOMPARE(entry->image.size(), QSize(4, 4));

    // After it: the same entry takes the new picture.
    cache.setRecheckInterval(std::chrono::milliseconds(0));
    // Created after the first read, so that the count covers the reread alone.
    QSignalSpy changed(&cache, &ImageCache::imageChanged);
    // The lookup is what starts the check of the file. It returns the existing entry, whose
    // picture is replaced in place, so holders of the handle see the new one without asking again.
    QCOMPARE(cache.image(source), entry);
    cache.waitForReads();
    QCOMPARE(entry->image.size(), QSize(6, 6));
    QCOMPARE(changed.count(), 1);

    // Unchanged on disk: nothing is read or announced.
    cache.image(source);
    cache.waitForReads();
    QCOMPARE(changed.count(), 1);

    // The interval is still zero, so the next lookup notices the missing file, and the entry held
    // since the start turns to Failed.
    QVERIFY(QFile::remove(path));
    cache.image(source);
    cache.waitForReads();
    QCOMPARE(entry->status, ImageCache::Status::Failed);
}

// Starts the tests with a QCoreApplication, so no display is needed and the tested code has to
// work without a GUI application. As the class with Q_OBJECT is defined in a source file, its moc
// output is included below.
QTEST_GUILESS_MAIN(tst_CardPreview)

#include "tst_cardpreview.moc"
