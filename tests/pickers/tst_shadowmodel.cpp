/*
 * Table-driven Qt Test checks for reading and writing CSS numbers, lengths and shadow lists, and
 * for the lookups that tell which CSS property gets which editor. Text goes through the parser
 * into a list of layers, and the serializer turns that list back into text, which is compared with
 * the exact expected spelling. The expected strings therefore fix the written format as well as
 * the parsed meaning. The parser reports separately whether a value can be taken over without loss
 * and, if not, what stood in the way. Tests share no mutable fixture state, so each one can run
 * alone.
 */
#include "model/DecimalNumber.h"
#include "pickers/BoxShadowParser.h"
#include "pickers/BoxShadowPresets.h"
#include "pickers/NumberText.h"
#include "pickers/PickerProperties.h"
#include "pickers/ShadowSpec.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velorin::pickers;

namespace {

// The two kinds of shadow differ here only in whether spread and inset may be written, so tables
// carry this value and the helpers below turn it into those two flags.
enum class Property { BoxShadow, TextShadow };

bool supportsSpread(Property property)
{
    return property == Property::BoxShadow;
}

bool supportsInset(Property property)
{
    return property == Property::BoxShadow;
}

// Takes both flags from the same property, so a test cannot mix the rules of the two. For
// text-shadow the spread length and the inset keyword are left out, while the layers themselves
// keep them.
QString written(const QList<ShadowSpec> &layers, Property property)
{
    return BoxShadowParser::serialize(layers, supportsSpread(property), supportsInset(property));
}

} // namespace

// Qt Test stores table cells by meta-type, so both enums must be declared before addColumn and
// QFETCH can use them. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Property)
Q_DECLARE_METATYPE(ShadowReading::Obstacle::Kind)

class tst_ShadowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs slots by name: the one ending in _data fills a table, then its partner runs
    // once for each row. Renaming one without the other separates a test from its rows.
    void readNumber_data();
    void readNumber();
    void formatNumber_data();
    void formatNumber();
    void wholeNumbersPastTheExactRangeReadBack();
    void formatLength_data();
    void formatLength();

    void readAndWrite_data();
    void readAndWrite();
    void obstacleNamesTheReason_data();
    void obstacleNamesTheReason();
    void writingTwiceChangesNothing_data();
    void writingTwiceChangesNothing();
    void layerFields_data();
    void layerFields();
    void everyReadMakesNewIds();
    void newLayers();

    void presets_data();
    void presets();
    void presetsKeepTheirIds();

    void boxShadowProperties_data();
    void boxShadowProperties();
    void flexProperties_data();
    void flexProperties();
};

void tst_ShadowModel::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    // Compared only when the row is readable. The 0.0 in the rejected rows is a filler, not an
    // expected result.
    QTest::addColumn<double>("number");

    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("negative") << "-2" << true << -2.0;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("fraction without integer") << ".5" << true << 0.5;
    QTest::newRow("point without fraction") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1.5e1" << true << 15.0;
    QTest::newRow("capital exponent with sign") << "1E-2" << true << 0.01;
    QTest::newRow("exponent without fraction") << "1e2" << true << 100.0;

    // From here on the text must be refused. The whole string has to be a number, with no trimming
    // and no partial read: "12px" does not give 12, so a caller must split off the unit first.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("leading space") << " 5" << false << 0.0;
    QTest::newRow("trailing space") << "5 " << false << 0.0;
    QTest::newRow("unit") << "12px" << false << 0.0;
    QTest::newRow("word") << "abc" << false << 0.0;
    QTest::newRow("only a point") << "." << false << 0.0;
    QTest::newRow("only a sign") << "-" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent sign without digits") << "1e+" << false << 0.0;
    QTest::newRow("comma as decimal point") << "1,5" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("infinity word") << "inf" << false << 0.0;
    QTest::newRow("not-a-number word") << "nan" << false << 0.0;
    // Well-formed, but beyond the range of a double. It has to come back as no value rather than
    // as infinity, so later code is not handed a number that cannot be written as a CSS length.
    QTest::newRow("overflows to infinity") << "1e999" << false << 0.0;
    QTest::newRow("negative overflow") << "-1e400" << false << 0.0;
    // U+0661 counts as a digit in Unicode, yet CSS numbers are made of ASCII digits, so a general
    // Unicode digit check would wrongly accept this row.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << false << 0.0;
}

void tst_ShadowModel::readNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, number);

    // The qualified name is needed: inside this class a plain readNumber would find the test slot
    // itself.
    const std::optional<double> result = velorin::model::readNumber(text);
    QCOMPARE(result.has_value(), readable);
    // A refused text leaves the optional empty, and dereferencing it would be undefined.
    if (readable)
        QCOMPARE(*result, number);
}

// Expected texts for one requested decimal. A whole number is written without a decimal point, and
// negative zero loses its sign.
void tst_ShadowModel::formatNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 4.0 << "4";
    QTest::newRow("negative whole") << -3.0 << "-3";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("half") << 2.5 << "2.5";
    QTest::newRow("small fraction") << 0.3 << "0.3";
    QTest::newRow("negative fraction") << -1.2 << "-1.2";
    // Whether the decimals are dropped depends on the number before rounding: 2.96 is not whole,
    // so it keeps its one decimal and becomes "3.0", while 4.0 becomes "4".
    QTest::newRow("rounds to whole at one decimal") << 2.96 << "3.0";
    // This is 2^53, the end of the range in which a double holds every integer exactly. Up to here
    // all the digits are written out.
    QTest::newRow("largest exact whole") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("far past 64 bits") << 1e300 << "1e+300";
    QTest::newRow("far past 64 bits, negative") << -1e300 << "-1e+300";
}

void tst_ShadowModel::formatNumber()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(velorin::pickers::formatNumber(number, 1), text);
}

void tst_ShadowModel::wholeNumbersPastTheExactRangeReadBack()
{
    // Through a 64-bit integer these would be undefined (past 2^63) or
    // written as a neighbouring integer (past 2^53).
    for (const double number : {9007199254740994.0, 1e19, -1e19, 1.7976931348623157e308}) {
        // 9007199254740994 is 2^53 + 2, and the last value is the largest finite double, where
        // text rounded upwards would overflow on reading. The test asks only that the text reads
        // back to the same double, not for a particular notation.
        const QString text = velorin::pickers::formatNumber(number, 1);
        QCOMPARE(velorin::model::readNumber(text), std::optional<double>(number));
        // An empty unit is written as px, and the number part has to match what formatNumber gives
        // for these values.
        QCOMPARE(velorin::pickers::formatLength(number, QString()), text + QStringLiteral("px"));
    }
}

void tst_ShadowModel::formatLength_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");

    // An empty unit means px, for zero as well, so a length never comes out as a bare "0".
    QTest::newRow("zero") << 0.0 << ""
                          << "0px";
    QTest::newRow("negative zero") << -0.0 << ""
                                   << "0px";
    QTest::newRow("whole") << 4.0 << ""
                           << "4px";
    QTest::newRow("negative whole") << -3.0 << ""
                                    << "-3px";
    // Two decimals are used when they hold the number exactly: 1.5 gives "1.50" and -0.25 gives
    // "-0.25". Whole numbers get none, and a number that needs more digits keeps them.
    QTest::newRow("two decimals with trailing zero") << 1.5 << ""
                                                     << "1.50px";
    QTest::newRow("negative quarter") << -0.25 << ""
                                      << "-0.25px";
    QTest::newRow("unit kept") << 1.0 << "em"
                               << "1em";
    QTest::newRow("unit spelling kept") << 4.0 << "PX"
                                        << "4PX";
    QTest::newRow("percent") << 50.0 << "%"
                             << "50%";
    // Two decimals would change a length nobody edited.
    QTest::newRow("three decimals kept") << 0.125 << "rem"
                                         << "0.125rem";
    // With two decimals 0.999 would turn into 1.00, a different length.
    QTest::newRow("no rounding up to a whole") << 0.999 << ""
                                               << "0.999px";
}

void tst_ShadowModel::formatLength()
{
    QFETCH(double, number);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(velorin::pickers::formatLength(number, unit), text);
}

void tst_ShadowModel::readAndWrite_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<Property>("property");
    QTest::addColumn<QString>("text");
    // True when the layers stand for the whole value, not when the spelling is unchanged: "0 4px"
    // written as "0px 4px" still counts as exact. Rows with false also give a text, which shows
    // what would survive if the value were written anyway.
    QTest::addColumn<bool>("exact");

    const Property box = Property::BoxShadow;
    const Property textShadow = Property::TextShadow;

    // A list without layers is written as "none", so an empty value, a blank one and the keyword
    // in any case all end up the same.
    QTest::newRow("empty") << "" << box << "none" << true;
    QTest::newRow("spaces only") << "   " << box << "none" << true;
    QTest::newRow("none") << "none" << box << "none" << true;
    QTest::newRow("NONE with spaces") << " NONE " << box << "none" << true;
    QTest::newRow("None") << "None" << box << "none" << true;

    // The bare 0 gains px and the missing spread is filled in as 0px, so box-shadow layers are
    // written with four lengths. The colour is copied as text, spaces included.
    QTest::newRow("one layer") << "0 4px 8px rgba(0, 0, 0, 0.5)" << box << "0px 4px 8px 0px rgba(0, 0, 0, 0.5)" << true;
    QTest::newRow("inset and spread") << "inset 2px 2px red, 0 0 10px 2px #00000080" << box
                                      << "inset 2px 2px 0px 0px red, 0px 0px 10px 2px #00000080" << true;
    // text-shadow has neither: the written text drops them, so the editor
    // must not take the value over.
    QTest::newRow("inset and spread in text-shadow") << "inset 2px 2px red, 0 0 10px 2px #00000080" << textShadow
                                                     << "2px 2px 0px red, 0px 0px 10px #00000080" << false;
    QTest::newRow("text-shadow") << "1px 1px 2px red, 0 0 1em blue" << textShadow << "1px 1px 2px red, 0px 0px 1em blue"
                                 << true;
    // Only commas outside parentheses separate layers. Splitting at each comma would cut
    // rgb(0,0,0) into pieces and leave more than two layers.
    QTest::newRow("comma inside a colour")
        << "1px 1px rgb(0,0,0), 2px 2px red" << box << "1px 1px 0px 0px rgb(0,0,0), 2px 2px 0px 0px red" << true;
    // Empty pieces before and after the commas are skipped without making the reading inexact.
    QTest::newRow("empty layers around commas") << ",1px 1px," << box << "1px 1px 0px 0px" << true;
    QTest::newRow("negative zero") << "-0 0" << box << "0px 0px 0px 0px" << true;
    QTest::newRow("two decimals") << "2.5px -3px" << box << "2.50px -3px 0px 0px" << true;
    QTest::newRow("exponent") << "1e1px 0" << box << "10px 0px 0px 0px" << true;
    // The keyword is matched in any case and written in lower case, but units keep their spelling.
    // The filled-in blur and spread use px.
    QTest::newRow("upper-case keyword and unit") << "INSET 1PX 2PX" << box << "inset 1PX 2PX 0px 0px" << true;
    QTest::newRow("upper-case colour function")
        << "1px 1px RGBA(0, 0, 0, .5)" << box << "1px 1px 0px 0px RGBA(0, 0, 0, .5)" << true;
    // A variable nested in a colour function is harmless because the function as a whole is still
    // one colour. A variable standing alone as a token makes the value inexact, as further rows
    // show.
    QTest::newRow("variable inside a colour function")
        << "1px 1px color-mix(in srgb, var(--a) 50%, white)" << box
        << "1px 1px 0px 0px color-mix(in srgb, var(--a) 50%, white)" << true;
    QTest::newRow("whole number past 64 bits") << "1e300px 0" << box << "1e+300px 0px 0px 0px" << true;

    // Units and numbers stay as they were written.
    QTest::newRow("units kept") << "1em 1.5rem" << box << "1em 1.50rem 0px 0px" << true;
    QTest::newRow("every unit kept") << "1pt 2vh 3vw 4%" << box << "1pt 2vh 3vw 4%" << true;
    QTest::newRow("precision kept") << "0.125em 0.333px" << box << "0.125em 0.333px 0px 0px" << true;
    // Without a colour the browser draws in the text colour; writing one
    // would change the shadow.
    QTest::newRow("no colour stays without") << "0 1px 2px" << box << "0px 1px 2px 0px" << true;

    // Value white space: CR, LF and FF separate like spaces and tabs.
    QTest::newRow("CRLF between layers") << "0 1px 2px red,\r\n\t0 2px 4px blue" << box
                                         << "0px 1px 2px 0px red, 0px 2px 4px 0px blue" << true;
    QTest::newRow("line breaks between tokens") << "1px\r\n2px\fred\n3px" << box << "1px 2px 3px 0px red" << true;
    QTest::newRow("line breaks around the value") << "\r\n  0 1px red\r\n" << box << "0px 1px 0px 0px red" << true;

    // Values the editor cannot write back as they were.
    QTest::newRow("one length") << "red 2px" << box << "none" << false;
    QTest::newRow("unreadable first layer") << "2px red, 1px 1px blue" << box << "1px 1px 0px 0px blue" << false;
    // A token that is neither a known length nor the keyword lands in the colour slot. So 5cm
    // moves to the end, and 1px and 2px become the offsets, which is why such a value must not be
    // reported as exact.
    QTest::newRow("unknown unit") << "5cm 1px 2px" << box << "1px 2px 0px 0px 5cm" << false;
    // A later colour replaces an earlier one, so red is lost.
    QTest::newRow("two colours") << "1px 2px red blue" << box << "1px 2px 0px 0px blue" << false;
    QTest::newRow("five lengths") << "1px 2px 3px 4px 5px" << box << "1px 2px 3px 4px" << false;
    QTest::newRow("four lengths in text-shadow") << "1px 2px 3px 4px" << textShadow << "1px 2px 3px" << false;
    // The unbalanced parenthesis stops the split at the next space: "a) 2px" stays one token in
    // the colour slot, and its 2px does not become the blur.
    QTest::newRow("stray closing parenthesis") << "1px 1px a) 2px" << box << "1px 1px 0px 0px a) 2px" << false;
    QTest::newRow("unclosed parenthesis") << "1px 1px rgba(0, 0, 0" << box << "1px 1px 0px 0px rgba(0, 0, 0" << false;
    QTest::newRow("variable as colour") << "0 1px 2px var(--shadow)" << box << "0px 1px 2px 0px var(--shadow)" << false;
    QTest::newRow("variable as length") << "var(--x) 1px 2px" << box << "1px 2px 0px 0px var(--x)" << false;
    QTest::newRow("variable as the whole value") << "var(--shadow)" << box << "none" << false;
    QTest::newRow("calc") << "calc(1px + 2px) 3px 4px" << box << "3px 4px 0px 0px calc(1px + 2px)" << false;
    QTest::newRow("comment") << "0 1px 2px red /* soft */" << box << "0px 1px 2px 0px */" << false;
    QTest::newRow("inset twice") << "inset inset 1px 1px" << box << "inset 1px 1px 0px 0px" << false;
    // The number is refused because it overflows, so the token is no length and ends up in the
    // colour slot like an unknown unit.
    QTest::newRow("length too large") << "1e999px 1px 2px" << box << "1px 2px 0px 0px 1e999px" << false;
    QTest::newRow("global keyword") << "inherit" << box << "none" << false;
}

void tst_ShadowModel::readAndWrite()
{
    QFETCH(QString, value);
    QFETCH(Property, property);
    QFETCH(QString, text);
    QFETCH(bool, exact);

    // The flags matter for the verdict: an inset or a fourth length is fine for box-shadow but
    // makes a text-shadow value inexact.
    const ShadowReading reading = BoxShadowParser::read(value, supportsSpread(property), supportsInset(property));
    QCOMPARE(written(reading.layers, property), text);
    QCOMPARE(reading.isExact, exact);
    // parse() reads the same layers whatever the property.
    QCOMPARE(written(BoxShadowParser::parse(value), property), text);
}

void tst_ShadowModel::obstacleNamesTheReason_data()
{
    using Kind = ShadowReading::Obstacle::Kind;
    QTest::addColumn<QString>("value");
    QTest::addColumn<Property>("property");
    QTest::addColumn<Kind>("kind");
    // The piece of the source that caused the refusal, in its original spelling. It stays empty
    // for kinds that need no quotation, such as a comment or a repeated inset.
    QTest::addColumn<QString>("part");

    const Property box = Property::BoxShadow;
    const Property textShadow = Property::TextShadow;
    QTest::newRow("none !important") << "none !important" << box << Kind::Priority << "!important";
    QTest::newRow("!important after a shadow") << "0 1px red !important" << box << Kind::Priority << "!important";
    QTest::newRow("variable") << "0 1px 2px var(--shade)" << box << Kind::Function << "var(--shade)";
    QTest::newRow("calc") << "calc(1px + 2px) 3px" << box << Kind::Function << "calc(1px + 2px)";
    QTest::newRow("comment") << "0 1px red /* soft */" << box << Kind::Comment << "";
    QTest::newRow("unclosed parenthesis") << "1px 1px rgba(0, 0, 0" << box << Kind::Parentheses << "";
    QTest::newRow("unknown unit") << "5cm 1px 2px" << box << Kind::UnknownLength << "5cm";
    QTest::newRow("global keyword") << "inherit" << box << Kind::Keyword << "inherit";
    // When the number of lengths is wrong no single token is to blame, so the part is the text of
    // the layer.
    QTest::newRow("one length") << "red 2px" << box << Kind::LengthCount << "red 2px";
    // A good first layer does not hide a bad second one, and only the text of the failing layer is
    // quoted, without the comma or its neighbour.
    QTest::newRow("second layer is the one")
        << "1px 1px red, 1px 2px 3px 4px 5px" << box << Kind::LengthCount << "1px 2px 3px 4px 5px";
    // The second colour is named, not the first: blue is the token that was one too many.
    QTest::newRow("two colours") << "1px 2px red blue" << box << Kind::SecondColor << "blue";
    QTest::newRow("inset twice") << "inset inset 1px 1px" << box << Kind::InsetTwice << "";
    QTest::newRow("inset in text-shadow") << "inset 1px 1px" << textShadow << Kind::NoInset << "";
    QTest::newRow("spread in text-shadow") << "1px 2px 3px 4px" << textShadow << Kind::NoSpread << "";
}

void tst_ShadowModel::obstacleNamesTheReason()
{
    using Kind = ShadowReading::Obstacle::Kind;
    QFETCH(QString, value);
    QFETCH(Property, property);
    QFETCH(Kind, kind);
    QFETCH(QString, part);

    const ShadowReading reading = BoxShadowParser::read(value, supportsSpread(property), supportsInset(property));
    QVERIFY(!reading.isExact);
    // QVERIFY leaves the function on failure, so the two comparisons that follow never dereference
    // an empty obstacle.
    QVERIFY(reading.obstacle);
    QCOMPARE(reading.obstacle->kind, kind);
    QCOMPARE(reading.obstacle->part, part);
    // An exact value has none.
    QVERIFY(!BoxShadowParser::read(u"0 1px 2px red", true, true).obstacle);
}

void tst_ShadowModel::writingTwiceChangesNothing_data()
{
    // Shares the round-trip table, so a row added there is tested here too. The columns for the
    // expected text and exactness are simply not fetched.
    readAndWrite_data();
}

void tst_ShadowModel::writingTwiceChangesNothing()
{
    QFETCH(QString, value);
    QFETCH(Property, property);

    // Holds for lossy values as well: "5cm 1px 2px" first becomes "1px 2px 0px 0px 5cm", and
    // reading that puts 5cm in the colour slot again and gives the same text. Whatever is lost is
    // lost in the first pass.
    const QString once = written(BoxShadowParser::parse(value), property);
    const QString twice = written(BoxShadowParser::parse(once), property);
    QCOMPARE(twice, once);
}

void tst_ShadowModel::layerFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("inset");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("spread");
    QTest::addColumn<QString>("color");
    // Units in the order offset x, offset y, blur, spread. An empty string means that no unit was
    // written or that the length was missing.
    QTest::addColumn<QStringList>("units");

    // The stored unit of a bare 0 stays empty; the px seen in written text is added only by the
    // serializer.
    QTest::newRow("bare zero") << "0 4px 8px rgba(0, 0, 0, 0.5)" << false << 0.0 << 4.0 << 8.0 << 0.0
                               << "rgba(0, 0, 0, 0.5)" << QStringList{"", "px", "px", ""};
    QTest::newRow("missing blur reads as zero")
        << "1em 1.5rem" << false << 1.0 << 1.5 << 0.0 << 0.0 << "" << QStringList{"em", "rem", "", ""};
    // Tokens may come in any order. Lengths are assigned by their position among the lengths
    // alone, so the 2px after red and inset is still the y offset.
    QTest::newRow("inset anywhere") << "1px red inset 2px" << true << 1.0 << 2.0 << 0.0 << 0.0 << "red"
                                    << QStringList{"px", "px", "", ""};
    // CSS does not allow a negative blur, but the parser keeps the number as given instead of
    // clamping it.
    QTest::newRow("negative values held")
        << "-1px -2px -3px -4px" << false << -1.0 << -2.0 << -3.0 << -4.0 << "" << QStringList{"px", "px", "px", "px"};
    QTest::newRow("unit spelling") << "4PX 5Em" << false << 4.0 << 5.0 << 0.0 << 0.0 << ""
                                   << QStringList{"PX", "Em", "", ""};
}

void tst_ShadowModel::layerFields()
{
    QFETCH(QString, value);
    QFETCH(bool, inset);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, blur);
    QFETCH(double, spread);
    QFETCH(QString, color);
    QFETCH(QStringList, units);

    const QList<ShadowSpec> layers = BoxShadowParser::parse(value);
    // Checked first because calling first() on an empty list is not allowed; a failure here ends
    // the test.
    QCOMPARE(layers.size(), 1);
    const ShadowSpec &layer = layers.first();
    QCOMPARE(layer.inset, inset);
    QCOMPARE(layer.offsetX, x);
    QCOMPARE(layer.offsetY, y);
    QCOMPARE(layer.blur, blur);
    QCOMPARE(layer.spread, spread);
    QCOMPARE(layer.color, color);
    QCOMPARE((QStringList{layer.units.offsetX, layer.units.offsetY, layer.units.blur, layer.units.spread}), units);
}

// Ids identify layers, not contents: reading the same text twice gives equal fields under
// different ids.
void tst_ShadowModel::everyReadMakesNewIds()
{
    const QString value = QStringLiteral("1px 2px red, 3px 4px blue");
    const QList<ShadowSpec> first = BoxShadowParser::parse(value);
    const QList<ShadowSpec> second = BoxShadowParser::parse(value);
    QCOMPARE(first.size(), 2);
    QVERIFY(first[0].id != first[1].id);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(first[i].id != second[i].id);
        // Equality includes the id, so comparing lists from two reads reports a difference even
        // when the text is the same. Compare the written CSS to ask whether the shadows look
        // alike.
        QVERIFY(!(first[i] == second[i]));
        ShadowSpec sameId = second[i];
        // With the id carried over the layers must be equal, which shows that nothing else
        // differed.
        sameId.id = first[i].id;
        QCOMPARE(sameId, first[i]);
    }
}

void tst_ShadowModel::newLayers()
{
    // A default layer is a visible shadow, not a blank one: 4px down, 8px blur and a
    // quarter-opaque black. Each construction also draws its own id.
    const ShadowSpec layer;
    QCOMPARE(layer.toCss(true, true), QStringLiteral("0px 4px 8px 0px rgba(0, 0, 0, 0.25)"));
    QVERIFY(!layer.id.isNull());
    QVERIFY(ShadowSpec().id != layer.id);

    // Members left out of the initializer keep their defaults, so y stays 4 and blur stays 8.
    // Designated initializers must follow the declaration order of the members, so reordering the
    // struct can break this line.
    const ShadowSpec given{.inset = true, .offsetX = 1, .color = QStringLiteral("red")};
    QCOMPARE(given.toCss(true, true), QStringLiteral("inset 1px 4px 8px 0px red"));

    // A duplicate has the same fields but a new id, so both can stand in one list and still be
    // told apart.
    const ShadowSpec copy = given.duplicate();
    QVERIFY(copy.id != given.id);
    QCOMPARE(copy.toCss(true, true), given.toCss(true, true));
}

void tst_ShadowModel::presets_data()
{
    QTest::addColumn<QList<ShadowSpec>>("preset");
    QTest::addColumn<QString>("boxShadow");
    QTest::addColumn<QString>("textShadow");

    // This preset is one layer with zero lengths and a colour, not an empty list, which would be
    // written as "none".
    QTest::newRow("empty") << BoxShadowPresets::empty() << "0px 0px 0px 0px rgba(0, 0, 0, 0.25)"
                           << "0px 0px 0px rgba(0, 0, 0, 0.25)";
    QTest::newRow("low") << BoxShadowPresets::low() << "0px 1px 2px 0px rgba(0, 0, 0, 0.05)"
                         << "0px 1px 2px rgba(0, 0, 0, 0.05)";
    // The second layer's -1px spread has no place in text-shadow and is dropped there, while the
    // offsets, blur and colour stay. Colours are kept as text, so 0.10 does not become 0.1.
    QTest::newRow("soft") << BoxShadowPresets::soft()
                          << "0px 1px 3px 0px rgba(0, 0, 0, 0.10), 0px 1px 2px -1px rgba(0, 0, 0, 0.10)"
                          << "0px 1px 3px rgba(0, 0, 0, 0.10), 0px 1px 2px rgba(0, 0, 0, 0.10)";
    QTest::newRow("medium") << BoxShadowPresets::medium()
                            << "0px 4px 6px -1px rgba(0, 0, 0, 0.10), 0px 2px 4px -2px rgba(0, 0, 0, 0.10)"
                            << "0px 4px 6px rgba(0, 0, 0, 0.10), 0px 2px 4px rgba(0, 0, 0, 0.10)";
    QTest::newRow("high") << BoxShadowPresets::high()
                          << "0px 10px 15px -3px rgba(0, 0, 0, 0.10), 0px 4px 6px -4px rgba(0, 0, 0, 0.10)"
                          << "0px 10px 15px rgba(0, 0, 0, 0.10), 0px 4px 6px rgba(0, 0, 0, 0.10)";
    QTest::newRow("floating") << BoxShadowPresets::floating()
                              << "0px 20px 25px -5px rgba(0, 0, 0, 0.10), 0px 8px 10px -6px rgba(0, 0, 0, 0.10)"
                              << "0px 20px 25px rgba(0, 0, 0, 0.10), 0px 8px 10px rgba(0, 0, 0, 0.10)";
    QTest::newRow("hard") << BoxShadowPresets::hard() << "4px 4px 0px 0px rgba(0, 0, 0, 1.0)"
                          << "4px 4px 0px rgba(0, 0, 0, 1.0)";
    // Without the keyword the text-shadow version of this preset turns into an ordinary outer
    // shadow.
    QTest::newRow("inset") << BoxShadowPresets::inset() << "inset 0px 2px 4px 0px rgba(0, 0, 0, 0.25)"
                           << "0px 2px 4px rgba(0, 0, 0, 0.25)";
}

void tst_ShadowModel::presets()
{
    QFETCH(QList<ShadowSpec>, preset);
    QFETCH(QString, boxShadow);
    QFETCH(QString, textShadow);
    QCOMPARE(written(preset, Property::BoxShadow), boxShadow);
    QCOMPARE(written(preset, Property::TextShadow), textShadow);
}

// Unlike parsed layers, preset layers have the same ids on each call, so building them anew per
// call would fail here. Layers within one preset still need ids of their own.
void tst_ShadowModel::presetsKeepTheirIds()
{
    const QUuid first = BoxShadowPresets::soft().first().id;
    QCOMPARE(BoxShadowPresets::soft().first().id, first);
    QVERIFY(BoxShadowPresets::soft().at(1).id != first);
}

void tst_ShadowModel::boxShadowProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("visualizer");
    QTest::addColumn<bool>("spreadAndInset");

    QTest::newRow("box-shadow") << "box-shadow" << true << true;
    QTest::newRow("-webkit-box-shadow") << "-webkit-box-shadow" << true << true;
    QTest::newRow("text-shadow") << "text-shadow" << true << false;
    // Names are matched exactly, with no trimming or case folding. Spread and inset are refused
    // only for the exact name "text-shadow", so an unrecognised name such as "Text-Shadow" has no
    // visualizer yet reports both as supported.
    QTest::newRow("other case") << "Box-Shadow" << false << true;
    QTest::newRow("leading space") << " box-shadow" << false << true;
    QTest::newRow("text-shadow in other case") << "Text-Shadow" << false << true;
    QTest::newRow("other property") << "color" << false << true;
}

void tst_ShadowModel::boxShadowProperties()
{
    QFETCH(QString, name);
    QFETCH(bool, visualizer);
    QFETCH(bool, spreadAndInset);
    // The visualizer answer and the two support answers are independent, so a caller has to ask
    // for the visualizer first: support alone does not mean that the property is a shadow.
    QCOMPARE(hasBoxShadowVisualizer(name), visualizer);
    QCOMPARE(boxShadowSupportsSpread(name), spreadAndInset);
    QCOMPARE(boxShadowSupportsInset(name), spreadAndInset);
}

void tst_ShadowModel::flexProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("visualizer");

    for (const char *name :
         {"flex-direction", "flex-wrap", "justify-content", "align-items", "align-content", "align-self"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Exact matching applies here too, so a caller has to pass a lower-case name without
    // surrounding spaces.
    QTest::newRow("capital") << "Flex-direction" << false;
    QTest::newRow("leading space") << " align-items" << false;
    QTest::newRow("trailing space") << "align-items " << false;
    QTest::newRow("flex shorthand") << "flex" << false;
    // Close in name to justify-content, but flex layout ignores this property, so it must not get
    // the flex visualizer.
    QTest::newRow("justify-items") << "justify-items" << false;
}

void tst_ShadowModel::flexProperties()
{
    QFETCH(QString, name);
    QFETCH(bool, visualizer);
    QCOMPARE(hasFlexVisualizer(name), visualizer);
}

// Creates no application object, so tests added here cannot rely on an event loop or on GUI
// classes that need one. The moc include that follows is required because the Q_OBJECT class is
// defined in a source file rather than in a header.
QTEST_APPLESS_MAIN(tst_ShadowModel)
#include "tst_shadowmodel.moc"
