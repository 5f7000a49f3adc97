/*
 * Pins down the contents of the CSS property tables that an editor can draw on: the ordered name
 * list, the suggested values per name and the set of colour properties. Most checks are table
 * driven, with a data function filling rows and its partner test running once per row. Exact
 * totals back up the sampled rows, so a change to the tables usually means updating the numbers
 * here too. The three tables overlap without matching: a name may have suggestions or count as a
 * colour property and still be absent from the name list.
 */
#include "model/CSSPropertyDatabase.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace db = velorin::model::CSSPropertyDatabase;

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test itself; it is called before the slot of the same name without
// the suffix and supplies its rows.
class tst_CSSPropertyDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allPropertiesAreUniqueWellFormedNames();
    void allPropertiesKeepTopicOrder_data();
    void allPropertiesKeepTopicOrder();
    void namesOutsideTheNameList_data();
    void namesOutsideTheNameList();

    void values_data();
    void values();
    void namesSharingSuggestions_data();
    void namesSharingSuggestions();
    void suggestionTableShape();

    void isColorProperty_data();
    void isColorProperty();
    void colorPropertiesAreLowerCase();
};

void tst_CSSPropertyDatabase::allPropertiesAreUniqueWellFormedNames()
{
    const QStringList &names = db::allProperties();
    QCOMPARE(names.size(), 162);
    // A set drops repeats, so its size equals the list's only when no name occurs twice.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());

    // A stray space, capital or typo in a literal would offer a name no
    // stylesheet uses.
    static const QRegularExpression shape(QStringLiteral("^[a-z]+(-[a-z]+)*$"));
    // The pattern takes lower-case words joined by single hyphens, such as border-top-style. It
    // rejects digits, a leading hyphen as in vendor prefixes, and a doubled or trailing hyphen.
    for (const QString &name : names)
        QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
}

void tst_CSSPropertyDatabase::allPropertiesKeepTopicOrder_data()
{
    // Column names and types must match the QFETCH calls in the partner test, and each row streams
    // its values in column order.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");

    // Zero-based positions at the boundaries between topics.
    QTest::newRow("first") << 0 << "width";
    // Neighbouring rows fix a boundary from both sides: box-sizing at 16 and display at 17 mean
    // the sizes fill positions 0 to 16. Adding one name among the sizes would shift display to 18
    // and fail this row and the later ones.
    QTest::newRow("sizes end with box-sizing") << 16 << "box-sizing";
    QTest::newRow("positioning starts with display") << 17 << "display";
    QTest::newRow("flexbox starts with flex") << 31 << "flex";
    QTest::newRow("alignment ends with order") << 47 << "order";
    QTest::newRow("grid starts with grid") << 48 << "grid";
    QTest::newRow("text starts with color") << 59 << "color";
    QTest::newRow("background starts after vertical-align") << 83 << "background";
    QTest::newRow("border starts") << 92 << "border";
    QTest::newRow("last border radius") << 116 << "border-bottom-right-radius";
    QTest::newRow("box-shadow opens the effects") << 122 << "box-shadow";
    QTest::newRow("opacity after animation") << 141 << "opacity";
    QTest::newRow("accent-color") << 153 << "accent-color";
    QTest::newRow("tables start") << 154 << "table-layout";
    QTest::newRow("counter-reset") << 160 << "counter-reset";
    // 161 is the last index of the 162 names counted in the first test, so the two numbers have to
    // change together.
    QTest::newRow("last") << 161 << "quotes";
}

void tst_CSSPropertyDatabase::allPropertiesKeepTopicOrder()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    const QStringList &names = db::allProperties();
    // Checked first because at() requires an index inside the list; a shortened list then fails
    // the row instead of tripping an assertion.
    QVERIFY(index < names.size());
    QCOMPARE(names.at(index), name);
}

void tst_CSSPropertyDatabase::namesOutsideTheNameList_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("caret-color has suggestions only") << "caret-color";
    QTest::newRow("column-rule-color is a colour property only") << "column-rule-color";
    QTest::newRow("fill is a colour property only") << "fill";
    QTest::newRow("stroke is a colour property only") << "stroke";
}

void tst_CSSPropertyDatabase::namesOutsideTheNameList()
{
    QFETCH(QString, name);
    QVERIFY(!db::allProperties().contains(name));
}

void tst_CSSPropertyDatabase::values_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    // Entries that must appear in exactly this relative order (not
    // necessarily adjacent); the first and last entries are checked too when
    // given as the list's ends.
    QTest::addColumn<QStringList>("inOrder");
    // The first and last columns are read only when count is above zero, so rows expecting no
    // suggestions can leave them blank.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("display") << "display" << 16 << QStringList{"block", "inline", "list-item"} << "none"
                             << "flow-root";
    QTest::newRow("overflow") << "overflow" << 5 << QStringList{"visible", "hidden", "auto"} << "visible"
                              << "clip";
    // All 13 entries are listed in order, so this row fixes the complete list, while most other
    // rows sample theirs.
    QTest::newRow("font-weight numbers before keywords")
        << "font-weight" << 13 << QStringList{"100", "200", "300",    "400",  "500",    "600",    "700",
                                              "800", "900", "normal", "bold", "bolder", "lighter"}
        << "100"
        << "lighter";
    QTest::newRow("font-size pixels, rems, then keywords")
        << "font-size" << 31 << QStringList{"72px", "0.75rem", "4rem", "small", "xx-large"} << "12px"
        << "larger";
    // The two words form one entry, so a table built by splitting on spaces would fail here.
    QTest::newRow("suggestion with a space")
        << "text-decoration" << 5 << QStringList{"line-through", "underline overline"} << "none"
        << "underline overline";
    QTest::newRow("background-size two-value suggestion")
        << "background-size" << 5 << QStringList{"100%", "100% 100%"} << "auto"
        << "100% 100%";
    QTest::newRow("transition shorthands")
        << "transition" << 6 << QStringList{"all 0.2s ease", "all 0.3s ease-in-out"} << "none"
        << "all 0.15s ease";
    QTest::newRow("transform functions keep their case")
        << "transform" << 11 << QStringList{"translateX(0)", "translate(0, 0)", "skewX(0deg)"} << "none"
        << "skewY(0deg)";
    // The two timing functions look alike but keep separate lists: the transition one has 7
    // entries with the step keywords, the animation one has 5 without them.
    QTest::newRow("transition timing has steps")
        << "transition-timing-function" << 7 << QStringList{"linear", "step-start"} << "ease"
        << "step-end";
    QTest::newRow("animation timing has no steps")
        << "animation-timing-function" << 5 << QStringList{"ease-in-out"} << "ease"
        << "linear";
    QTest::newRow("pointer-events keep camel case")
        << "pointer-events" << 5 << QStringList{"visiblePainted", "visibleFill"} << "auto"
        << "visibleStroke";
    QTest::newRow("cursor") << "cursor" << 20 << QStringList{"pointer", "not-allowed", "none"} << "auto"
                            << "w-resize";
    QTest::newRow("appearance") << "appearance" << 2 << QStringList{} << "none"
                                << "auto";
    QTest::newRow("colour keywords keep their case")
        << "color" << 25 << QStringList{"transparent", "inherit", "currentColor", "#ffffff"} << "transparent"
        << "#db2777";
    QTest::newRow("caret-color has the colour suggestions")
        << "caret-color" << 25 << QStringList{"currentColor"} << "transparent"
        << "#db2777";
    QTest::newRow("last name of the colour row") << "text-decoration-color" << 25 << QStringList{} << "transparent"
                                                 << "#db2777";

    // Shared shape for names that must yield an empty list; the ordering and end columns get
    // placeholders that the test never reaches.
    const auto none = [](const char *row, const char *name) {
        QTest::newRow(row) << QString::fromUtf8(name) << 0 << QStringList{} << QString() << QString();
    };
    none("width has no suggestions", "width");
    none("margin has no suggestions", "margin");
    none("background is a colour property without suggestions", "background");
    none("border has no suggestions", "border");
    none("column-rule-color has no suggestions", "column-rule-color");
    none("fill has no suggestions", "fill");
    none("unknown name", "colour");
    none("empty name", "");
    // Lookup is by exact name: display has 16 suggestions, but a capital, a surrounding space or a
    // colon gives none. Callers have to normalise the name first.
    none("capitalised", "Display");
    none("upper case", "DISPLAY");
    none("leading space", " display");
    none("trailing space", "display ");
    none("trailing colon", "display:");
    none("prefix of a name", "displa");
}

void tst_CSSPropertyDatabase::values()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QStringList, inOrder);
    QFETCH(QString, first);
    QFETCH(QString, last);

    const QStringList &suggestions = db::values(name);
    QCOMPARE(suggestions.size(), count);
    // first() and last() need a non-empty list, so a row expecting nothing ends once the size has
    // matched.
    if (count == 0)
        return;
    QCOMPARE(suggestions.first(), first);
    QCOMPARE(suggestions.last(), last);

    // Starting at -1 lets an entry at index 0 pass the order check, as 100 does for font-weight.
    qsizetype previous = -1;
    for (const QString &entry : std::as_const(inOrder)) {
        // indexOf compares whole entries, so looking up 100% does not stop at 100% 100%. Entries
        // are unique within a list, which suggestionTableShape checks, so the first hit is the
        // only one.
        const qsizetype at = suggestions.indexOf(entry);
        // A missing entry gives -1, which would also fail the order check below; testing it first
        // makes the message name the real cause.
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing ") + entry));
        QVERIFY2(at > previous, qPrintable(QStringLiteral("out of order: ") + entry));
        previous = at;
    }
}

void tst_CSSPropertyDatabase::namesSharingSuggestions_data()
{
    QTest::addColumn<QString>("name");
    // For overflow, text-decoration and color the reference list is itself checked in values(), so
    // equality carries those checks over to the names on the left.
    QTest::addColumn<QString>("sameAs");

    QTest::newRow("overflow-x") << "overflow-x"
                                << "overflow";
    QTest::newRow("overflow-y") << "overflow-y"
                                << "overflow";
    QTest::newRow("justify-self") << "justify-self"
                                  << "justify-items";
    QTest::newRow("align-self") << "align-self"
                                << "align-items";
    QTest::newRow("text-decoration-line") << "text-decoration-line"
                                          << "text-decoration";
    QTest::newRow("border-top-style") << "border-top-style"
                                      << "border-style";
    QTest::newRow("border-left-style") << "border-left-style"
                                       << "border-style";
    QTest::newRow("background-color") << "background-color"
                                      << "color";
    QTest::newRow("border-left-color") << "border-left-color"
                                       << "color";
    QTest::newRow("outline-color") << "outline-color"
                                   << "color";
    QTest::newRow("caret-color") << "caret-color"
                                 << "color";
}

void tst_CSSPropertyDatabase::namesSharingSuggestions()
{
    QFETCH(QString, name);
    QFETCH(QString, sameAs);
    // Unknown names yield empty lists, and two empty lists compare equal, so without this a row
    // with both names misspelt would pass.
    QVERIFY(!db::values(name).isEmpty());
    QCOMPARE(db::values(name), db::values(sameAs));
}

void tst_CSSPropertyDatabase::suggestionTableShape()
{
    // Every name with suggestions is an offered name, except caret-color. The
    // counts catch a name dropped or misspelt, or a suggestion lost, anywhere
    // in the table.
    QStringList candidates = db::allProperties();
    // caret-color is absent from the name list, so it has to be added to be counted. candidates is
    // a separate list object, so appending leaves the database's own list unchanged.
    candidates.append(QStringLiteral("caret-color"));

    int namesWithSuggestions = 0;
    QList<QStringList> distinctLists;
    for (const QString &name : std::as_const(candidates)) {
        const QStringList &suggestions = db::values(name);
        if (suggestions.isEmpty())
            continue;
        ++namesWithSuggestions;
        // Lists are compared by content and order, so overflow, overflow-x and overflow-y add
        // three names but one distinct list.
        if (!distinctLists.contains(suggestions))
            distinctLists.append(suggestions);

        QCOMPARE(QSet<QString>(suggestions.cbegin(), suggestions.cend()).size(), suggestions.size());
        for (const QString &suggestion : suggestions) {
            // The empty check is needed separately because trimming an empty string leaves it
            // equal to itself. Only the ends are trimmed, so inner spaces as in underline overline
            // are accepted.
            QVERIFY2(!suggestion.isEmpty() && suggestion.trimmed() == suggestion,
                     qPrintable(name + QStringLiteral(": '") + suggestion + u'\''));
        }
    }
    // With 69 names and 51 distinct lists, 18 names repeat a list already met under an earlier
    // name.
    QCOMPARE(namesWithSuggestions, 69);
    QCOMPARE(distinctLists.size(), 51);

    qsizetype suggestionCount = 0;
    for (const QStringList &list : std::as_const(distinctLists))
        suggestionCount += list.size();
    // Each distinct list counts once: the 25 colour suggestions add 25 to the total, however many
    // names share them.
    QCOMPARE(suggestionCount, 346);
}

void tst_CSSPropertyDatabase::isColorProperty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("color") << "color" << true;
    QTest::newRow("background") << "background" << true;
    QTest::newRow("caret-color") << "caret-color" << true;
    QTest::newRow("column-rule-color") << "column-rule-color" << true;
    QTest::newRow("fill") << "fill" << true;
    QTest::newRow("stroke") << "stroke" << true;
    // Unlike values(), this lookup ignores case, so Background-Color matches here although
    // values() would need it in lower case.
    QTest::newRow("mixed case") << "Background-Color" << true;
    QTest::newRow("upper case") << "TEXT-DECORATION-COLOR" << true;
    // The Kelvin sign lower-cases to an ASCII k.
    QTest::newRow("Unicode lower-casing") << QStringLiteral("bac\u212Aground") << true;
    // Dotted capital I lower-cases to i plus a combining dot, not to i.
    QTest::newRow("dotted capital I is not i") << QStringLiteral("f\u0130ll") << false;
    // Case is folded but spaces are not trimmed, so the caller has to strip them.
    QTest::newRow("leading space") << " color" << false;
    QTest::newRow("trailing space") << "color " << false;
    QTest::newRow("border") << "border" << false;
    // Membership decides, not the spelling: accent-color ends in -color yet is not in the set, and
    // background-image is not accepted for starting with background.
    QTest::newRow("accent-color") << "accent-color" << false;
    QTest::newRow("background-image") << "background-image" << false;
    QTest::newRow("column-rule") << "column-rule" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_CSSPropertyDatabase::isColorProperty()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(db::isColorProperty(name), expected);
}

void tst_CSSPropertyDatabase::colorPropertiesAreLowerCase()
{
    // The test lower-cases its argument, so a member with a capital could
    // never match.
    const QSet<QString> &names = db::colorProperties();
    // The size catches an added or dropped member that the sampled rows of isColorProperty do not
    // name.
    QCOMPARE(names.size(), 14);
    for (const QString &name : names)
        QCOMPARE(name, name.toLower());
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file
// must be included after the class because Q_OBJECT is used in a source file rather than a header.
QTEST_GUILESS_MAIN(tst_CSSPropertyDatabase)
#include "tst_csspropertydatabase.moc"
