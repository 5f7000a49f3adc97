/*
 * Checks how a stylesheet's rulesets are searched, listed and ordered for display. Most tests go
 * from CSS text through parsed() to the function under test, and compare selectors or positions
 * written as one short string, so that a failing row can be read at a glance. The order tests
 * build their rulesets from a compact notation instead, which also allows selectors that are
 * awkward to write as CSS. The last test keeps one cache alive through a series of queries and
 * edits, and compares each answer with the same lists computed from scratch.
 */
#include "canvas/DisplayOrder.h"
#include "canvas/RulesetFilter.h"
#include "canvas/ShownRulesetCache.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QTest>
#include <QUrl>

using namespace velorin::canvas;
using velorin::model::CSSRuleset;
using velorin::model::CSSRulesetList;
using velorin::model::CSSRulesetPtr;
using velorin::model::RulesetId;

namespace {

// Rulesets written as "selector[ @@ media][ << nested parent]", separated by
// "|", kept exactly as written otherwise (spaces included).
CSSRulesetList rulesetsFrom(const QString &written)
{
    // A null string stands for no rulesets at all. Without the early return, split() would give
    // one empty item and so one ruleset with an empty selector.
    CSSRulesetList rulesets;
    if (written.isNull())
        return rulesets;
    // Empty items are kept by split(), so two bars in a row make a ruleset with an empty selector;
    // a row of displayOrder_data() relies on that.
    for (QString item : written.split(u'|')) {
        std::optional<QString> parent;
        // The parent is written last, so it has to be cut off first, or it would end up in the
        // media condition. For ".card .t @@ (m) << .card" the parent becomes ".card", then the
        // media "(m)", and ".card .t" is left as the selector. Both separators are four characters
        // long, hence the + 4.
        if (const qsizetype at = item.indexOf(u" << "); at >= 0) {
            parent = item.sliced(at + 4);
            item.truncate(at);
        }
        std::optional<QString> media;
        if (const qsizetype at = item.indexOf(u" @@ "); at >= 0) {
            media = item.sliced(at + 4);
            item.truncate(at);
        }
        auto ruleset = std::make_shared<CSSRuleset>(item, QList<velorin::model::CSSProperty>());
        ruleset->setMediaQuery(media);
        ruleset->setNestedParent(parent);
        rulesets.append(ruleset);
    }
    return rulesets;
}

// The order as positions in the input, followers marked with ">".
QString positions(const CSSRulesetList &input, const DisplayOrder &order)
{
    QStringList out;
    for (const CSSRulesetPtr &ruleset : order.list) {
        // The search compares the shared pointers, not the selectors, so rulesets written alike
        // are still told apart: ".a|.a|.a @@ (x)" can yield "0 >2 1". A ruleset that is not from
        // the input would show as -1.
        const QString position = QString::number(input.indexOf(ruleset));
        out.append(order.mediaChildIds.contains(ruleset->id()) ? u'>' + position : position);
    }
    return out.join(u' ');
}

CSSRulesetList parsed(const QString &css)
{
    return velorin::model::CSSParser::parseFull(css).rulesets;
}

QString selectors(const CSSRulesetList &rulesets)
{
    QStringList out;
    for (const CSSRulesetPtr &ruleset : rulesets)
        out.append(ruleset->selector());
    return out.join(u'|');
}

} // namespace

class tst_RulesetLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filter_data();
    void filter();
    void existingMediaQueries_data();
    void existingMediaQueries();
    void hasVariables_data();
    void hasVariables();
    void displayOrder_data();
    void displayOrder();
    void displayOrderFollowsTheFilter();
    void shownCardsFollowTypingAndEdits();
};

void tst_RulesetLists::filter_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("kept"); // selectors, in order

    // Four of these blocks are cards; @import and @font-face are raw blocks. The font is called
    // max-width on purpose, so that a search reaching into raw blocks would be noticed by the
    // media condition row.
    const QString sheet = u"@import url(a.css);"
                          ".card { color: red; }"
                          ".grid { gap: var(--gap); }"
                          ":root { --gap: 8px; }"
                          "@media (max-width: 600px) { .nav { display: none; } }"
                          "@font-face { font-family: max-width; }"_qs;

    QTest::newRow("empty query keeps every card") << sheet << u""_qs << u".card|.grid|:root|.nav"_qs;
    QTest::newRow("blank query keeps every card") << sheet << u" \t "_qs << u".card|.grid|:root|.nav"_qs;
    QTest::newRow("selector") << sheet << u"car"_qs << u".card"_qs;
    QTest::newRow("spaces around are trimmed") << sheet << u"  car\t"_qs << u".card"_qs;
    QTest::newRow("media condition") << sheet << u"max-width"_qs << u".nav"_qs;
    // The two dashes are found in the value var(--gap) of .grid and in the name --gap of :root, so
    // both definition and use are matched.
    QTest::newRow("custom properties and their uses") << sheet << u"--"_qs << u".grid|:root"_qs;
    QTest::newRow("letter case ignored") << sheet << u"COLOR"_qs << u".card"_qs;
    QTest::newRow("value") << sheet << u"none"_qs << u".nav"_qs;
    // The file does contain "gap: 8", but name and value are searched separately, as "--gap" and
    // "8px", and neither holds the query.
    QTest::newRow("inner space must match") << sheet << u"gap: 8"_qs << u""_qs;
    QTest::newRow("raw block never kept") << sheet << u"import"_qs << u""_qs;
    QTest::newRow("diacritics count") << u".caf\u00e9 { } .cafe { }"_qs << u"\u00e9"_qs << u".caf\u00e9"_qs;
    QTest::newRow("only raw blocks") << u"@import url(a.css); @font-face { src: x; }"_qs << u""_qs << u""_qs;
    // Letter case as QStringView::contains() ignores it: each character by
    // its simple case folding.
    QTest::newRow("letter case of the text ignored") << u".A { COLOR: RED; } .b { }"_qs << u"red"_qs << u".A"_qs;
    QTest::newRow("kelvin sign folds to k") << u".\u212Aey { } .b { }"_qs << u"K"_qs << u".\u212Aey"_qs;
    QTest::newRow("long s folds to s") << u".\u017Fize { } .b { }"_qs << u"S"_qs << u".\u017Fize"_qs;
    QTest::newRow("query outside ASCII in a value")
        << u".a { content: \"\u00e9t\u00e9\"; } .b { }"_qs << u"\u00c9T"_qs << u".a"_qs;
    QTest::newRow("ASCII query in a value outside ASCII")
        << u".a { content: \"caf\u00e9\"; } .b { }"_qs << u"CAF"_qs << u".a"_qs;
    // Each text on its own: never across two of them, nor into what lies
    // between them in the file.
    QTest::newRow("never across name and value") << u".a{color:red} .b{x:color:red}"_qs << u"color:red"_qs << u".b"_qs;
    QTest::newRow("never across two declarations") << u".a { b: c; d: e; }"_qs << u"c; d"_qs << u""_qs;
    QTest::newRow("comments not searched") << u".a { b: c; /* zz */ d: e; } .zz { }"_qs << u"zz"_qs << u".zz"_qs;
    // The nested rule is a ruleset of its own, listed under its full selector .p .c. Its parent .p
    // is not kept for a match inside it.
    QTest::newRow("a nested rule's declarations are its own")
        << u".p { a: b; .c { zz: y; } d: e; }"_qs << u"zz"_qs << u".p .c"_qs;
}

void tst_RulesetLists::filter()
{
    QFETCH(QString, css);
    QFETCH(QString, query);
    QTEST(selectors(filteredRulesets(parsed(css), query)), "kept");
}

void tst_RulesetLists::existingMediaQueries_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QStringList>("conditions");

    QTest::newRow("first use order, no repeats")
        << u"@media (max-width: 600px) { .a{} .b{} } @media print { .c{} } @media (max-width: 600px) { .d{} }"_qs
        << QStringList{u"(max-width: 600px)"_qs, u"print"_qs};
    QTest::newRow("letter case counts") << u"@media screen { .a{} } @media Screen { .b{} }"_qs
                                        << QStringList{u"screen"_qs, u"Screen"_qs};
    QTest::newRow("none") << u".a{}"_qs << QStringList();
}

void tst_RulesetLists::existingMediaQueries()
{
    QFETCH(QString, css);
    // The qualified name is needed: inside the class, the test slot of the same name hides the
    // function that the using directive brings in. The same goes for hasVariables() below.
    QTEST(velorin::canvas::existingMediaQueries(parsed(css)), "conditions");
}

void tst_RulesetLists::hasVariables_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<bool>("has");

    QTest::newRow("empty file") << u""_qs << false;
    QTest::newRow("only uses") << u".a { gap: var(--gap); }"_qs << false;
    QTest::newRow("in :root") << u":root { --gap: 8px; }"_qs << true;
    QTest::newRow("in any rule") << u"@media print { .a { --x: 1; } }"_qs << true;
}

void tst_RulesetLists::hasVariables()
{
    QFETCH(QString, css);
    QTEST(velorin::canvas::hasVariables(parsed(css)), "has");
}

void tst_RulesetLists::displayOrder_data()
{
    QTest::addColumn<QString>("rulesets");
    QTest::addColumn<QString>("order");

    QTest::newRow("empty") << QString() << u""_qs;
    // The base key of position 2 is .card, and 3 names .card as its nested parent, so both move up
    // behind 0 in their input order. The selector .btn:hover is not cut to .btn, finds no base and
    // stays last.
    QTest::newRow("media and nested follow their base; a colon does not cut")
        << u".card|.btn|.card @@ (x)|.card .title << .card|.btn:hover @@ (y)"_qs << u"0 >2 >3 1 4"_qs;
    QTest::newRow("a dependent before its base moves down") << u"ul li @@ (x)|ul"_qs << u"1 >0"_qs;
    QTest::newRow("the first of equal keys is the base") << u".a|.a|.a @@ (x)"_qs << u"0 >2 1"_qs;
    // Position 0 follows its nested parent .x, and 1 follows its own key .x. Both lead to 2, since
    // a ruleset with a media condition cannot be a base, and so both move down behind it.
    QTest::newRow("nested parent first, then own key") << u".y << .x|.x @@ (m)|.x"_qs << u"2 >0 >1"_qs;
    // Everything from the first combinator on is dropped for the lookup: nav>a becomes nav and
    // follows 0, while h1+p and h1~p become h1 and follow 1.
    QTest::newRow("combinators cut the base selector")
        << u"nav|h1|nav>a @@ (m)|h1+p @@ (m)|h1~p @@ (m)"_qs << u"0 >2 1 >3 >4"_qs;
    QTest::newRow("selector list follows the same list") << u".a, .b|.a, .b @@ (m)"_qs << u"0 >1"_qs;
    QTest::newRow("selector list never follows its first part") << u".a|.a, .b @@ (m)"_qs << u"0 1"_qs;
    // The nested rule goes behind position 0, not behind the media version at 1. Followers are one
    // level deep, so 1 and 2 are marked alike.
    QTest::newRow("nested in a media rule follows the top-level rule")
        << u".card|.card @@ (m)|.card .t @@ (m) << .card"_qs << u"0 >1 >2"_qs;
    QTest::newRow("without a top-level rule all keep their places")
        << u".card @@ (m)|.card .t @@ (m) << .card"_qs << u"0 1"_qs;
    QTest::newRow("a dependent never has followers") << u".m @@ (m)|.m .x << .m"_qs << u"0 1"_qs;
    QTest::newRow("a key starting with a combinator keeps its place") << u".x|> p @@ (m)"_qs << u"0 1"_qs;
    // Cutting "> p" at its combinator leaves an empty key. In the row above nothing has that key;
    // here the empty item between the two bars does, so 2 follows 1.
    QTest::newRow("unless a top-level key is empty") << u".x||> p @@ (m)"_qs << u"0 1 >2"_qs;
    QTest::newRow("keys are trimmed") << u"  .t\t|.t @@ (m)"_qs << u"0 >1"_qs;
}

void tst_RulesetLists::displayOrder()
{
    QFETCH(QString, rulesets);
    const CSSRulesetList input = rulesetsFrom(rulesets);
    QTEST(positions(input, arrangeForDisplay(input)), "order");
}

void tst_RulesetLists::displayOrderFollowsTheFilter()
{
    // Positions used below: 0 is the plain .card, 1 is .btn and 2 is the .card inside the media
    // query.
    const CSSRulesetList input =
        parsed(u".card { color: red; } .btn { } @media (max-width: 600px) { .card { color: blue; } }"_qs);

    // A filter that matches only the media query shows that ruleset alone,
    // at its own place and without indent.
    DisplayOrder order = arrangeForDisplay(filteredRulesets(input, u"max-width"_qs));
    // The base .card has no text containing max-width and is filtered out before the arranging, so
    // the media ruleset finds nothing to follow.
    QCOMPARE(order.list, CSSRulesetList{input[2]});
    QVERIFY(order.mediaChildIds.isEmpty());

    // With its base shown again it follows it.
    order = arrangeForDisplay(filteredRulesets(input, u"card"_qs));
    QCOMPARE(order.list, (CSSRulesetList{input[0], input[2]}));
    QCOMPARE(order.mediaChildIds, QSet<RulesetId>{input[2]->id()});
}

void tst_RulesetLists::shownCardsFollowTypingAndEdits()
{
    const auto file = velorin::model::CSSFile::load(QUrl::fromLocalFile(u"/tmp/site.css"_qs),
                                                    u"@import url(a.css);"
                                                    ".card { color: red; }"
                                                    ".card__title { font-size: 2rem; }"
                                                    "@media (max-width: 600px) { .card { color: blue; } }"
                                                    ".caf\u00e9 { content: \"\u00e9\"; }"
                                                    ".nav { .card { gap: 1px; } }"
                                                    ".K { margin: 0; }"_qs);
    // One cache serves the whole test, so an answer kept from an earlier query or from before an
    // edit would show up as a difference.
    ShownRulesetCache cache;
    // Every answer as the lists computed afresh would give it, whatever
    // came before: typing on, deleting back, queries met again.
    const auto check = [&](const QString &query) {
        const DisplayOrder expected = arrangeForDisplay(filteredRulesets(file->rulesets(), query));
        const DisplayOrder shown = cache.shown(file, query);
        // The lists are compared by pointer, so equal looking rulesets do not pass for each other.
        // A failure leaves only the lambda; the test records it and goes on with the next query.
        QVERIFY2(shown.list == expected.list && shown.mediaChildIds == expected.mediaChildIds,
                 qPrintable(u"query \""_qs + query + u"\": "_qs + selectors(shown.list) + u" instead of "_qs
                            + selectors(expected.list)));
    };
    // The first queries grow by one letter and then shrink again. The later ones jump to unrelated
    // texts and differ in letter case from what they should find, and zz matches nothing yet.
    for (const QString &query : {u"c"_qs, u"ca"_qs, u"car"_qs, u"card"_qs, u"card_"_qs, u"car"_qs, u"c"_qs, u""_qs,
                                 u"MAX"_qs, u"\u00c9"_qs, u"k"_qs, u"zz"_qs}) {
        check(query);
    }
    // Preparing the search must not alter any answer, so the query just asked is asked again.
    cache.prepareSearch(file);
    check(u"zz"_qs);

    // A declaration edited: only that ruleset is read again.
    file->rulesets()[1]->modifyProperties(
        [](QList<velorin::model::CSSProperty> &properties) { properties.first().value = u"zz"_qs; });
    // Until this edit zz had an empty answer. It now matches the changed value, so keeping the old
    // answer would be wrong.
    check(u"zz"_qs);
    check(u"z"_qs);
    check(u"red"_qs);
    // The outline changed: a selector renamed, a ruleset added.
    file->rulesets()[2]->setSelector(u".zz-title"_qs);
    check(u"zz"_qs);
    CSSRulesetList rulesets = file->rulesets();
    // The insertion works on a copy of the list, and the file learns of it only through
    // setRulesets().
    rulesets.insert(
        1, std::make_shared<CSSRuleset>(u".added"_qs, QList<velorin::model::CSSProperty>{{u"zz"_qs, u"1"_qs}}));
    file->setRulesets(rulesets);
    check(u"zz"_qs);
    check(u"card"_qs);
    // The empty query was already answered in the loop above, and its answer now has to include
    // .added as well.
    check(u""_qs);
}

QTEST_GUILESS_MAIN(tst_RulesetLists)
#include "tst_rulesetlists.moc"
