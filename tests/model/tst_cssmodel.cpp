/*
 * Checks that a rule parsed from CSS text answers the same whether its parts are still read from
 * that text or have become values of its own. Many tests parse a text with CSSFile::load or
 * CSSParser, look at the rule through its getters, force the change of form with an edit, often a
 * modifyProperties call that alters nothing, and compare getters or generateCSS output before and
 * after. readDeclarations, readSelector, readComments and closedReadRawBlock show which form a
 * rule is in, so they are asserted next to the values. The remaining tests cover equality, change
 * signals, ids, write counts, the two global revisions, and rules made, read or freed on different
 * threads.
 */
#include "model/CSSFile.h"
#include "model/CSSParser.h"
#include "model/CSSRulesetNotifier.h"
#include "model/DeclarationBlock.h"
#include "model/ModelRevision.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <limits>
#include <memory>

using namespace velorin::model;

// Qt Test runs the private slots in the order they are declared, and pairs a slot with its data by
// name: x_data fills the table, then x runs once for each row. The class has no fields, so tests
// share no fixture and each builds the rules it needs.
class tst_CSSModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void propertyEquality_data();
    void propertyEquality();
    void rulesetAnnouncesEveryWriteAfterStoring();
    void rulesetMadeOnALoadingThreadIsObservedOnTheMainThread();
    void rulesetKeepsItsIdThroughEveryWrite_data();
    void rulesetKeepsItsIdThroughEveryWrite();
    void rulesetCountsEveryWrite();
    void declarationsReadKeepTheirIdsThroughEdits();
    void declarationsReadAnswerAsHeldOnes_data();
    void declarationsReadAnswerAsHeldOnes();
    void declarationsReadOutliveTheirFileAndText();
    void rulesReadTogetherGoWithTheLastHeld();
    void declarationsReadKnowWhetherTheyClose_data();
    void declarationsReadKnowWhetherTheyClose();
    void selectorsReadKnowWhetherTheyClose_data();
    void selectorsReadKnowWhetherTheyClose();
    void declarationsBeyondAPlaceAreHeld_data();
    void declarationsBeyondAPlaceAreHeld();
    void declarationsReadKeepTheirComments();
    void declarationCommentsReadWriteAsHeldOnes_data();
    void declarationCommentsReadWriteAsHeldOnes();
    void placesReadMatchValues_data();
    void placesReadMatchValues();
    void ruleCommentsReadStayThroughEdits_data();
    void ruleCommentsReadStayThroughEdits();
    void selectorsReadStayThroughEdits_data();
    void selectorsReadStayThroughEdits();
    void rawBlocksReadOutliveTheirText_data();
    void rawBlocksReadOutliveTheirText();
    void mediaConditionReadOnceStaysEachRules();
    void outlineCountsOnlyWritesThatPlaceRulesets();
    void fileAnnouncesOnlyItsPublishedFields();
    void loadKeepsTheTextAndStartsUnchanged();
    void loadingTwiceGivesIndependentFiles();
};

void tst_CSSModel::propertyEquality_data()
{
    QTest::addColumn<CSSProperty>("a");
    QTest::addColumn<CSSProperty>("b");
    QTest::addColumn<bool>("equal");

    // The constructor that takes only name and value makes a fresh id, while a copy keeps the id.
    // The variants below are therefore copies of base with one field changed, so that a false
    // result can come from that field alone.
    const CSSProperty base(QStringLiteral("color"), QStringLiteral("red"));
    CSSProperty withTrailing = base;
    withTrailing.trailingComment = QStringLiteral("/* t */");
    CSSProperty withLeading = base;
    withLeading.leadingComments = {QStringLiteral("/* l */")};
    // Both values spell the same word: the first ends in e followed by U+0301, the second in the
    // single character U+00E9, so with their quotes they have 7 and 6 code units. A plain
    // comparison of code units would call them different. The constructor that takes an id gives
    // both the id of base, since a differing id would decide the result first.
    CSSProperty decomposed(base.id, QStringLiteral("content"), QStringLiteral("\"cafe\u0301\""));
    CSSProperty precomposed(base.id, QStringLiteral("content"), QStringLiteral("\"caf\u00e9\""));
    CSSProperty emptyTrailing = base;
    // Assigning an empty string makes the comment present but empty, which equality keeps apart
    // from one that was not set.
    emptyTrailing.trailingComment = QString();

    QTest::newRow("copy") << base << base << true;
    QTest::newRow("same name and value, new id")
        << base << CSSProperty(QStringLiteral("color"), QStringLiteral("red")) << false;
    QTest::newRow("trailing comment counts") << base << withTrailing << false;
    QTest::newRow("absent and empty trailing comment differ") << base << emptyTrailing << false;
    QTest::newRow("leading comments count") << base << withLeading << false;
    QTest::newRow("canonically equivalent value") << decomposed << precomposed << true;
}

// Each pair is compared both ways round, as the two orders must agree.
void tst_CSSModel::propertyEquality()
{
    QFETCH(CSSProperty, a);
    QFETCH(CSSProperty, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
}

void tst_CSSModel::rulesetAnnouncesEveryWriteAfterStoring()
{
    CSSRuleset ruleset(QStringLiteral(".a"), {});
    QVERIFY(!ruleset.id().isNull());
    QVERIFY(!ruleset.mediaQuery() && !ruleset.nestedParent() && !ruleset.rawBlock());

    QString seen;
    // The slot runs inside the setter, on the same thread, and reads the selector back through the
    // ruleset. It sees the new value only if the setter stores before it emits.
    connect(ruleset.notifier(), &CSSRulesetNotifier::changed, ruleset.notifier(), [&] { seen = ruleset.selector(); });
    QSignalSpy spy(ruleset.notifier(), &CSSRulesetNotifier::changed);

    ruleset.setSelector(QStringLiteral(".a"));
    QCOMPARE(spy.size(), 1); // an equal value still announces
    ruleset.setSelector(QStringLiteral(".b"));
    QCOMPARE(seen, QStringLiteral(".b")); // the slot reads the new value
    ruleset.modifyProperties([](QList<CSSProperty> &properties) {
        properties.append(CSSProperty(QStringLiteral("x"), QStringLiteral("y")));
    });
    ruleset.setMediaQuery(QStringLiteral("print"));
    ruleset.setNestedParent(std::nullopt);
    // The five signals are two selector writes, one edit of the declarations, the media condition,
    // and a nesting parent cleared though there was none. That last one shows that a write without
    // effect is announced as well.
    QCOMPARE(spy.size(), 5);

    // Comments and the raw block are plain fields.
    ruleset.setLeadingComments({QStringLiteral("/* c */")});
    ruleset.setFooterComments({QStringLiteral("/* f */")});
    ruleset.setRawBlock(QStringLiteral("@import x;"));
    QCOMPARE(spy.size(), 5);
}

// Rulesets are made on a loading thread and observed on the main thread
// without being handed over; an observed one may be freed on yet another
// thread (the closed folder's), and its observers stay whole.
void tst_CSSModel::rulesetMadeOnALoadingThreadIsObservedOnTheMainThread()
{
    // The pointer is assigned on the loading thread and read here only after wait() has returned,
    // which is what orders the two accesses; there is no lock.
    CSSRulesetPtr ruleset;
    std::unique_ptr<QThread> loading(QThread::create([&] {
        ruleset = std::make_shared<CSSRuleset>(QStringLiteral(".a"), QList<CSSProperty>());
        ruleset->setMediaQuery(QStringLiteral("print"));
    }));
    loading->start();
    QVERIFY(loading->wait());

    QObject observer;
    int calls = 0;
    const QMetaObject::Connection connection =
        connect(ruleset->notifier(), &CSSRulesetNotifier::changed, &observer, [&] { ++calls; });
    // The test first asks for the notifier here, after the loading thread has ended. It must
    // belong to the thread that observes, though the rule and its media condition were made on
    // another one.
    QCOMPARE(ruleset->notifier()->thread(), QThread::currentThread());
    ruleset->setSelector(QStringLiteral(".b"));
    QCOMPARE(calls, 1);
    QCOMPARE(ruleset->mediaQuery(), QStringLiteral("print"));

    // The only pointer the test holds moves into the lambda, so reset() frees the rule on that
    // thread and not here. The lambda has to be mutable, because resetting changes what it
    // captured.
    std::unique_ptr<QThread> freeing(QThread::create([ruleset = std::move(ruleset)]() mutable { ruleset.reset(); }));
    freeing->start();
    QVERIFY(freeing->wait());
    // disconnect returns false for a connection that no longer exists: the notifier went with its
    // rule and took the connection along. The observer stays usable, and the unchanged count shows
    // that freeing a rule announces nothing.
    QVERIFY(!disconnect(connection));
    QCOMPARE(calls, 1);
}

namespace {

// The only ruleset text holds; declarations as read.
CSSRulesetPtr readRuleset(const QString &text)
{
    // Text that gives no rule or more than one yields null, so a nested rule or a second rule in
    // the text makes the caller's check fail. The parse result ends with this function, and the
    // rule lives on through the returned pointer.
    CSSParseResult parsed = CSSParser::parseFull(text);
    return parsed.rulesets.size() == 1 ? parsed.rulesets.first() : nullptr;
}

// Gives the ids in list order, for comparing identity where the values themselves have been
// changed and a comparison of whole properties would fail.
QList<ItemId> idsOf(const QList<CSSProperty> &properties)
{
    QList<ItemId> ids;
    for (const CSSProperty &property : properties)
        ids.append(property.id);
    return ids;
}

} // namespace

// Follows one rule from declarations read in its text to declarations held as values. Ids must
// already be stable while the declarations are only read, since a caller may remember an id from
// one reading and use it after an edit.
void tst_CSSModel::declarationsReadKeepTheirIdsThroughEdits()
{
    const CSSRulesetPtr ruleset = readRuleset(QStringLiteral(".a { color: red; margin: 0 auto; --x: 1px }"));
    QVERIFY(ruleset && ruleset->readDeclarations());
    const QList<CSSProperty> read = ruleset->properties();
    QCOMPARE(read.size(), 3);
    QCOMPARE(ruleset->propertyCount(), 3);
    // Every reading names the same declarations, one by one or all at once.
    QCOMPARE(idsOf(ruleset->properties()), idsOf(read));
    // Equality of properties includes the id, so this also shows that reading one declaration and
    // reading the whole list give it the same id.
    for (qsizetype i = 0; i < read.size(); ++i)
        QCOMPARE(ruleset->propertyAt(i), read[i]);
    QVERIFY(read[0].id != read[1].id && read[1].id != read[2].id && !read[0].id.isNull());

    // An edit in place makes the list into values and keeps every id.
    const CSSProperty added(QStringLiteral("padding"), QStringLiteral("2px"));
    // The edit changes the middle declaration and adds one at the end, so the first and third show
    // whether untouched neighbours come through the change of form intact.
    ruleset->modifyProperties([&](QList<CSSProperty> &properties) {
        properties[1].value = QStringLiteral("1px");
        properties.append(added);
    });
    QVERIFY(!ruleset->readDeclarations());
    const QList<CSSProperty> edited = ruleset->properties();
    // The right side is a temporary list, the three ids read with the added one put after them.
    // The edited list must hold exactly these four in this order.
    QCOMPARE(idsOf(edited), idsOf(read) << added.id);
    QCOMPARE(edited[0], read[0]);
    QCOMPARE(edited[1].value, QStringLiteral("1px"));
    QCOMPARE(edited[2], read[2]);

    // Writing no declarations leaves none, whichever way they were held.
    ruleset->setProperties({});
    QCOMPARE(ruleset->propertyCount(), 0);
    QVERIFY(ruleset->properties().isEmpty());
    const CSSRulesetPtr other = readRuleset(QStringLiteral("b{x:y}"));
    other->setProperties({});
    QCOMPARE(other->propertyCount(), 0);
    QVERIFY(!other->readDeclarations());
}

// The expected value is an optional, so that a name the rule lacks is told apart from one whose
// value is empty.
void tst_CSSModel::declarationsReadAnswerAsHeldOnes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("expected");

    // Color and color are the same name when letter case is ignored, and a lookup takes the first
    // of them: the expected answer is red, not blue.
    const QString plain = QStringLiteral("a { Color: red; background: url(x.png) no-repeat; color: blue }");
    QTest::newRow("first of two by letter case")
        << plain << QStringLiteral("color") << std::optional<QString>(QStringLiteral("red"));
    QTest::newRow("upper-case name") << plain << QStringLiteral("BACKGROUND")
                                     << std::optional<QString>(QStringLiteral("url(x.png) no-repeat"));
    QTest::newRow("absent") << plain << QStringLiteral("border") << std::optional<QString>();
    QTest::newRow("prefix is no match") << plain << QStringLiteral("colo") << std::optional<QString>();
    // Letter case is ignored outside ASCII too: écran finds ÉCRAN. The text also puts characters
    // of several UTF-8 bytes before later declarations, where counting bytes as UTF-16 units would
    // land in the wrong place: the emoji alone is four bytes but two units.
    const QString wide = QStringLiteral("a { --Ärger: \"→ 😀\"; ÉCRAN: ï; x: y }");
    QTest::newRow("non-ASCII name, other case")
        << wide << QStringLiteral("écran") << std::optional<QString>(QStringLiteral("ï"));
    QTest::newRow("non-ASCII value") << wide << QStringLiteral("--Ärger")
                                     << std::optional<QString>(QStringLiteral("\"→ 😀\""));
    QTest::newRow("ASCII name after non-ASCII text")
        << wide << QStringLiteral("X") << std::optional<QString>(QStringLiteral("y"));
}

void tst_CSSModel::declarationsReadAnswerAsHeldOnes()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, expected);
    const CSSRulesetPtr read = readRuleset(text);
    QVERIFY(read && read->readDeclarations());
    // The second rule is built from the properties of the first, so its declarations are values
    // with the same ids. This is what allows the lists to be compared whole below, and the same id
    // to be looked up in both rules.
    const CSSRulesetPtr held = std::make_shared<CSSRuleset>(read->selector(), read->properties());
    QVERIFY(!held->readDeclarations());
    QCOMPARE(read->value(name), expected);
    QCOMPARE(held->value(name), expected);
    QCOMPARE(read->properties(), held->properties());
    // Each declaration is found where it stands, and an id of another
    // rule's nowhere.
    const QList<CSSProperty> properties = read->properties();
    for (qsizetype i = 0; i < properties.size(); ++i) {
        QCOMPARE(read->indexOfProperty(properties[i].id), i);
        QCOMPARE(held->indexOfProperty(properties[i].id), i);
    }
    // A freshly made id belongs to neither rule, and the lookup reports that with -1 in both
    // forms.
    const ItemId elsewhere = ItemId::create();
    QCOMPARE(read->indexOfProperty(elsewhere), -1);
    QCOMPARE(held->indexOfProperty(elsewhere), -1);
}

void tst_CSSModel::declarationsReadOutliveTheirFileAndText()
{
    CSSRulesetPtr kept;
    {
        // The text is overwritten before it goes, so a rule that kept a bare pointer into this
        // string's buffer, without a share in it, would give back x characters. The file ends with
        // the same block, which leaves the kept pointer as the test's only hold on what was read.
        QString text = QStringLiteral("/* é */ .a { content: \"ü\"; margin: 0 }");
        const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
        kept = file->rulesets().first();
        text.fill(u'x');
    }
    QVERIFY(kept->readDeclarations());
    QCOMPARE(kept->properties().size(), 2);
    QCOMPARE(kept->propertyAt(0).value, QStringLiteral("\"ü\""));
    QCOMPARE(kept->value(u"margin"), QStringLiteral("0"));

    // Read on another thread, freed on a third.
    QList<CSSProperty> seen;
    // The comparison below covers ids as well, so a reading on another thread must name the
    // declarations just as one on this thread does. wait() comes before seen is used.
    std::unique_ptr<QThread> reading(QThread::create([&] { seen = kept->properties(); }));
    reading->start();
    QVERIFY(reading->wait());
    QCOMPARE(seen, kept->properties());
    std::unique_ptr<QThread> freeing(QThread::create([kept = std::move(kept)]() mutable { kept.reset(); }));
    freeing->start();
    QVERIFY(freeing->wait());
}

// index picks the rule in the file's list, and closes is what its block must report. A false does
// not mean that the CSS is malformed: an escape in a plain value, as in a \66 b, is balanced and
// still gives false, which only makes the writer look for itself.
void tst_CSSModel::declarationsReadKnowWhetherTheyClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("closes");

    QTest::newRow("words") << u"a { color: red; margin: 0 auto !important }"_qs << 0 << true;
    QTest::newRow("parentheses and slashes")
        << u"a { x: rgba(0, 0, 0, calc(1 / 2)); grid-area: 1 / 2 }"_qs << 0 << true;
    QTest::newRow("an escaped selector") << u".md\\:flex { display: flex }"_qs << 0 << true;
    QTest::newRow("a comment before") << u"a { /* c */ x: y; z: w; /* t */ }"_qs << 0 << true;
    QTest::newRow("a string") << u"a { x: y; content: \"};\" }"_qs << 0 << true;
    // An unquoted url is taken as one piece, so the semicolon and the brace inside it end nothing.
    // The same characters in the parentheses of another function, as in f(a; b) or f({) below,
    // give false.
    QTest::newRow("a url") << u"a { background: url(a;b{.png) }"_qs << 0 << true;
    QTest::newRow("a comment inside") << u"a { x: /* ;} */ y }"_qs << 0 << true;
    QTest::newRow("an escape in a string") << u"a { content: \"\\\"\" }"_qs << 0 << true;
    // The backslash is followed by a carriage return and a line feed, which count as one line
    // break. If the escape covered only the first of them, the line feed would cut the string off,
    // and the result would be false.
    QTest::newRow("an escaped line break in a string") << u"a { content: \"a\\\r\nb\" }"_qs << 0 << true;
    QTest::newRow("an escape at the end of a string") << u"a { content: \"a\\"_qs << 0 << false;
    QTest::newRow("in an @media block") << u"@media print { a { content: \"\\f26e\"; x: y } }"_qs << 0 << true;
    // Index 0 is the outer rule, whose block holds only x: y; the nested rule is a separate entry
    // in the list.
    QTest::newRow("before a nested rule") << u"a { x: y; b { z: w } }"_qs << 0 << true;
    QTest::newRow("a string cut off") << u"a { content: \"ab\n; x: y }"_qs << 0 << false;
    QTest::newRow("a string to the end") << u"a { content: \"ab"_qs << 0 << false;
    QTest::newRow("a url left open") << u"a { background: url(a.png"_qs << 0 << false;
    // This comment opens before any semicolon and so lies within the declaration, which leaves it
    // open. In the last row the comment opens after the semicolon, outside the declarations, and
    // the answer is true.
    QTest::newRow("a comment left open") << u"a { x: y /* c"_qs << 0 << false;
    QTest::newRow("url( before a string") << u"a { x: url( \"a)\" ) }"_qs << 0 << true;
    QTest::newRow("an escape") << u"a { x: y; font-family: a\\;b }"_qs << 0 << false;
    QTest::newRow("an escape after a space") << u"a { x: a \\66 b }"_qs << 0 << false;
    QTest::newRow("a semicolon in parentheses") << u"a { x: f(a; b) }"_qs << 0 << false;
    QTest::newRow("a brace in parentheses") << u"a { x: f({) }"_qs << 0 << false;
    QTest::newRow("parentheses left open") << u"a { x: f(a"_qs << 0 << false;
    // Index 1 is the nested rule. The escape stands in its selector, not in its declarations, so
    // the block still answers true.
    QTest::newRow("nested, after an escape") << u"a { q: r; b\\:c { x: y } }"_qs << 1 << true;
    // Comments around a rule read are written as they stand, where they
    // were: before the rule, before a declaration, after its semicolon, and
    // after the last.
    QTest::newRow("comments around the declarations")
        << u"/* a */\n/* b */\na { /* c */ /* d */ x: y; /* e */\n z: w; /* f */ /* g */\n/* h */ }\nb { q: r }"_qs << 0
        << true;
    QTest::newRow("comments in an @media block") << u"@media print { /* a */ a { x: y; /* b */ } }"_qs << 0 << true;
    QTest::newRow("a comment outside ASCII") << u"a { /* caf\u00e9 */ x: y }"_qs << 0 << true;
    QTest::newRow("a comment left open after the last") << u"a { x: y; /* c"_qs << 0 << true;
}

// A block read knows when every declaration, written back, leaves nothing
// open and holds nothing that ends it early; the writer then looks at none.
// Where it cannot tell, the writer looks, and writes the same text.
void tst_CSSModel::declarationsReadKnowWhetherTheyClose()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(bool, closes);
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    const CSSRulesetPtr ruleset = file->rulesets().at(index);
    QVERIFY(ruleset->readDeclarations());
    // The flag is read before any edit, because the block it belongs to is given up by the edit
    // below.
    QCOMPARE(ruleset->readDeclarations()->closesEverything(), closes);
    const QString written = file->generateCSS();
    // The empty edit turns the declarations into values, and with the block its answer is gone.
    // The second generateCSS must therefore find out by looking what the first may have taken from
    // the flag, and the two texts have to be equal.
    ruleset->modifyProperties([](QList<CSSProperty> &) {});
    QVERIFY(!ruleset->readDeclarations());
    QCOMPARE(file->generateCSS(), written);
}

// Each of these selectors is read as it stands; what differs is whether the reading also knows
// that it leaves nothing open. Escapes do not stand in the way here, though in a plain declaration
// value they do.
void tst_CSSModel::selectorsReadKnowWhetherTheyClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    QTest::newRow("words") << u".a .b > c, d + e ~ f { x: y }"_qs << true;
    QTest::newRow("escapes") << u".md\\:flex, .w-1\\/2 { x: y }"_qs << true;
    // The two spaces inside the string are part of the value and stay, so the selector can still
    // be taken as written. Space of that kind between the parts of a selector would be collapsed,
    // and the selector would then be held as a string.
    QTest::newRow("a string") << u"[type=\"a  b\"] { x: y }"_qs << true;
    QTest::newRow("outside ASCII") << u".caf\u00e9 { x: y }"_qs << true;
    // Parentheses outside a url give false even when they match, as here. The selector then gets
    // the writer's look, which costs time but changes no text.
    QTest::newRow("parentheses") << u"li:not(.a) { x: y }"_qs << false;
    QTest::newRow("a parenthesis closing none") << u".a) { x: y }"_qs << false;
    QTest::newRow("a url, closed as the brace follows it") << u"a[href=url(x)] { x: y }"_qs << true;
    QTest::newRow("a parenthesis after a url") << u"a[href=url(x)]:is(b) { x: y }"_qs << false;
}

void tst_CSSModel::selectorsReadKnowWhetherTheyClose()
{
    // A selector read as it stands and known to close is written back
    // without a look for what it leaves open.
    QFETCH(QString, text);
    QFETCH(bool, closes);
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    const CSSRulesetPtr ruleset = file->rulesets().at(0);
    bool readCloses = false;
    // A null data() means that the selector is not read from the text. The second argument
    // receives whether the selector is known to close.
    QVERIFY(ruleset->readSelector(nullptr, &readCloses).data());
    QCOMPARE(readCloses, closes);
    const QString written = file->generateCSS();
    // Setting the selector to its own value changes no character but makes it a held string, so
    // the next generateCSS takes the path without the flag.
    ruleset->setSelector(ruleset->selector());
    QVERIFY(!ruleset->readSelector().data());
    QCOMPARE(file->generateCSS(), written);
}

// Each limit is tried from both sides: the largest size that fits must be read as a place, and a
// larger one must turn the rule's declarations into values.
void tst_CSSModel::declarationsBeyondAPlaceAreHeld_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("readAsPlaces");

    // The first name is two dashes and 253 letters, 255 in all, and fits. The second puts the
    // dashes before all 255 letters, which makes 257, and does not.
    const QString longest = QString(255, u'n');
    QTest::newRow("longest name") << u"--"_qs + longest.sliced(2) << u": "_qs << u"v"_qs << true;
    QTest::newRow("longer name") << u"--"_qs + longest << u": "_qs << u"v"_qs << false;
    // The gap runs from the end of the name to the start of the value and includes the colon: one
    // colon and 30 spaces make 31, which fits, while 32 do not.
    QTest::newRow("widest gap") << u"x"_qs << u":"_qs + QString(30, u' ') << u"v"_qs << true;
    QTest::newRow("wider gap") << u"x"_qs << u":"_qs + QString(31, u' ') << u"v"_qs << false;
    // 1 << 19 is 524288, so a value of 524287 bytes is the longest that fits.
    QTest::newRow("longest value") << u"x"_qs << u": "_qs << QString((1 << 19) - 1, u'v') << true;
    QTest::newRow("longer value") << u"x"_qs << u": "_qs << QString(1 << 19, u'v') << false;
    // Counted in UTF-8 bytes: three a character here.
    QTest::newRow("longer value in bytes") << u"x"_qs << u": "_qs << QString((1 << 19) / 3 + 1, u'漢') << false;
}

// A declaration whose place does not fit a block's record is read into a
// value, with the others of its rule; the rules around are read as places.
void tst_CSSModel::declarationsBeyondAPlaceAreHeld()
{
    QFETCH(QString, name);
    QFETCH(QString, gap);
    QFETCH(QString, value);
    QFETCH(bool, readAsPlaces);
    // The declaration under test is the second of three, and its rule the second of three. This
    // shows both how far the change of form reaches, to the whole rule but not to its neighbours,
    // and that the declarations after it are still found.
    const QString text = u"a { x: y }\n/* c */\nb { k: l; "_qs + name + gap + value + u"; m: n }\nc { x: y }\n"_qs;
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    const CSSRulesetList &rulesets = file->rulesets();
    QCOMPARE(rulesets.size(), 3);
    QVERIFY(rulesets[0]->readDeclarations() && rulesets[2]->readDeclarations());
    QCOMPARE(rulesets[1]->readDeclarations() != nullptr, readAsPlaces);
    QCOMPARE(rulesets[1]->propertyCount(), 3);
    QCOMPARE(rulesets[1]->propertyAt(1).name, name);
    QCOMPARE(rulesets[1]->propertyAt(1).value, value);
    QCOMPARE(rulesets[1]->propertyAt(2).value, u"n"_qs);
    QCOMPARE(rulesets[1]->leadingComments(), QStringList{u"/* c */"_qs});
    // The writer puts one space after the colon whatever the gap was, so the expected text is the
    // same for the rows with wide gaps.
    QVERIFY(file->generateCSS().contains(name + u": "_qs + value + u";"_qs));
}

void tst_CSSModel::rulesReadTogetherGoWithTheLastHeld()
{
    // The five rules come in the order .a, .b, .c, the nested .c .d, and the @font-face kept as a
    // raw block. The indexes used below rely on that order.
    const QString text = QStringLiteral(".a { color: red }\n@media print { .b { margin: 0 } }\n"
                                        ".c { padding: 1px; .d { top: 0 } }\n@font-face { font-family: x }\n");
    // Weak pointers watch two rules without holding them. After the block ends, kept is the test's
    // only strong pointer, so whether the watched ones have expired shows what that single pointer
    // keeps alive.
    std::weak_ptr<CSSRuleset> edited;
    std::weak_ptr<CSSRuleset> other;
    CSSRulesetPtr kept;
    {
        const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
        const CSSRulesetList &rulesets = file->rulesets();
        QCOMPARE(rulesets.size(), 5);
        // An edit while the others stay gives up the block of one rule.
        rulesets[0]->modifyProperties(
            [](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("blue"); });
        edited = rulesets[0];
        other = rulesets[4];
        kept = rulesets[3];
    }
    // One rule held keeps the rules of its reading.
    QVERIFY(!edited.expired() && !other.expired());
    QCOMPARE(kept->selector(), QStringLiteral(".c .d"));
    QCOMPARE(kept->value(u"top"), QStringLiteral("0"));
    QCOMPARE(edited.lock()->value(u"color"), QStringLiteral("blue"));
    QCOMPARE(other.lock()->rawBlock(), QStringLiteral("@font-face { font-family: x }"));
    // The last one, freed on another thread, takes them all.
    std::unique_ptr<QThread> freeing(QThread::create([kept = std::move(kept)]() mutable { kept.reset(); }));
    freeing->start();
    QVERIFY(freeing->wait());
    QVERIFY(edited.expired() && other.expired());

    // Rules read to be merged into a file's go one by one.
    CSSParser::ParseWithSources merged = CSSParser::parseFullWithSources(text);
    // Here the rules have separate lifetimes: once the list is cleared, the last rule is gone
    // although the first is still held. After CSSFile::load, above, holding one rule kept the
    // others.
    const CSSRulesetPtr first = merged.result.rulesets.first();
    other = merged.result.rulesets.last();
    merged.result.rulesets.clear();
    QVERIFY(other.expired());
    QCOMPARE(first->value(u"color"), QStringLiteral("red"));
}

void tst_CSSModel::declarationsReadKeepTheirComments()
{
    // Comments on the lines before a declaration are its leading ones, and a comment after the
    // semicolon on the same line is its trailing one. The text already has the layout the writer
    // uses, which is why generateCSS can be compared with it as a whole.
    const QString text = QStringLiteral("a {\n    /* lead */\n    /* more */\n    color: red; /* trail */\n"
                                        "    margin: 0;\n    padding: 1px; /* last */\n}\n");
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    const CSSRulesetPtr ruleset = file->rulesets().first();
    QVERIFY(ruleset->readDeclarations());
    const QList<CSSProperty> read = ruleset->properties();
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].leadingComments.list(), QStringList({QStringLiteral("/* lead */"), QStringLiteral("/* more */")}));
    QCOMPARE(read[0].trailingComment.toOptional(), QStringLiteral("/* trail */"));
    QVERIFY(read[1].leadingComments.isEmpty() && !read[1].trailingComment);
    QCOMPARE(read[2].trailingComment.toOptional(), QStringLiteral("/* last */"));
    QCOMPARE(ruleset->propertyAt(2), read[2]);
    QCOMPARE(file->generateCSS(), text);

    // Made into values by an edit, they keep their comments.
    ruleset->modifyProperties([](QList<CSSProperty> &properties) { properties.swapItemsAt(1, 2); });
    QVERIFY(!ruleset->readDeclarations());
    QCOMPARE(ruleset->propertyAt(0), read[0]);
    QCOMPARE(ruleset->propertyAt(1), read[2]);
}

void tst_CSSModel::declarationCommentsReadWriteAsHeldOnes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // a part of the text written

    // The writer puts each declaration on its own line, indented by four spaces, and keeps a
    // trailing comment after the semicolon. The expected fragments follow that layout and not the
    // one of the text.
    QTest::newRow("ASCII") << QStringLiteral("a {\n  /* one */ /* two */\n  x: y; /* after */\n  z: w;\n}\n")
                           << QStringLiteral("/* two */\n    x: y; /* after */");
    QTest::newRow("non-ASCII comments") << QStringLiteral("a { /* é → */ x: y; /* 😀 */\n z: \"ü\" }")
                                        << QStringLiteral("/* é → */\n    x: y; /* 😀 */");
    QTest::newRow("after non-ASCII text") << QStringLiteral("/* ü */ b { x: \"→\"; }\na { /* c */ x: y; /* d */\n}")
                                          << QStringLiteral("/* c */\n    x: y; /* d */");
    QTest::newRow("nested") << QStringLiteral(".p { /* l */ x: y; /* t */\n  .q { /* m */ z: w; } }")
                            << QStringLiteral("/* m */");
    QTest::newRow("cut off by the end") << QStringLiteral("a { x: y; /* open") << QStringLiteral("x: y; /* open*/");
    QTest::newRow("before a kept statement")
        << QStringLiteral("a { /* l */ x: y; /* t */\n  @apply p; }") << QStringLiteral("x: y; /* t */");
}

// A block's comments are places in the text; made into values by an edit
// that changes nothing, the rule reads and writes the same.
void tst_CSSModel::declarationCommentsReadWriteAsHeldOnes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    const QString generated = file->generateCSS();
    QVERIFY2(generated.contains(written), qPrintable(generated));
    // The properties of all rules are gathered before the first edit, ids included. They are the
    // reference for the comparison after every rule of the file has been turned into values.
    QList<QList<CSSProperty>> read;
    for (const CSSRulesetPtr &ruleset : file->rulesets())
        read.append(ruleset->properties());
    for (const CSSRulesetPtr &ruleset : file->rulesets())
        ruleset->modifyProperties([](QList<CSSProperty> &) {});
    for (qsizetype i = 0; i < read.size(); ++i) {
        QVERIFY(!file->rulesets()[i]->readDeclarations());
        QCOMPARE(file->rulesets()[i]->properties(), read[i]);
    }
    QCOMPARE(file->generateCSS(), generated);
}

// Each row is one text whose places are counted with a different mix of characters. The order
// matters too: places after a long stretch of wide text go wrong if an earlier count is off, and
// so do those where one kind of text follows the other.
void tst_CSSModel::placesReadMatchValues_data()
{
    QTest::addColumn<QString>("text");

    // Rules whose selectors, values and comments hold word; a text with
    // few characters outside ASCII and one with many are counted apart.
    const auto rules = [](int count, const QString &word) {
        // One round makes two rules, a plain one and a raw @font-face, so a count of 50 gives 100
        // rules. The comments stand in four positions: before the rule, before its first
        // declaration, after a semicolon on the same line, and on a line of their own before the
        // brace.
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("/* %2 */\n.r%1-%2 { /* %2 */ --v: \"%2\"; x: y; /* %2 */\n/* %2 */\n}\n"
                                   "@font-face { src: \"%2\" }\n")
                        .arg(i)
                        .arg(word);
        }
        return text;
    };
    // The word has 5 UTF-16 units but takes 13 bytes in UTF-8: three for each of the first three
    // characters and four for the last. A place that mixed up the two counts would drift by 8 with
    // each use.
    const QString wide = QStringLiteral("漢字→😀");
    QTest::newRow("ASCII") << rules(50, QStringLiteral("ab"));
    QTest::newRow("a few outside ASCII") << rules(50, QStringLiteral("ab")) + rules(2, wide) + rules(50, u"cd"_qs);
    QTest::newRow("many outside ASCII") << rules(200, wide);
    QTest::newRow("many, then ASCII") << rules(200, wide) + rules(200, u"ab"_qs);
    QTest::newRow("ASCII, then many") << rules(200, u"ab"_qs) + rules(200, wide);
}

// The same text read into places, and into values (a lone surrogate at its
// end keeps it from being encoded), gives the same rules.
void tst_CSSModel::placesReadMatchValues()
{
    QFETCH(QString, text);
    const CSSParseResult read = CSSParser::parseFull(text);
    // The lone surrogate sits in a comment after the last rule. It adds no rule and touches none,
    // so the two results must still match one to one.
    const CSSParseResult held = CSSParser::parseFull(text + u"/*"_qs + QChar(0xD800) + u"*/"_qs);
    QCOMPARE(read.rulesets.size(), held.rulesets.size());
    QVERIFY(read.rulesets.first()->readDeclarations() && !held.rulesets.first()->readDeclarations());
    for (qsizetype i = 0; i < read.rulesets.size(); ++i) {
        const CSSRuleset &a = *read.rulesets[i];
        const CSSRuleset &b = *held.rulesets[i];
        QCOMPARE(a.selector(), b.selector());
        QCOMPARE(a.rawBlock(), b.rawBlock());
        QCOMPARE(a.leadingComments(), b.leadingComments());
        QCOMPARE(a.footerComments(), b.footerComments());
        // Ids differ between two readings.
        const QList<CSSProperty> properties = a.properties();
        QCOMPARE(properties.size(), b.propertyCount());
        for (qsizetype k = 0; k < properties.size(); ++k) {
            const CSSProperty other = b.propertyAt(k);
            QCOMPARE(properties[k].name, other.name);
            QCOMPARE(properties[k].value, other.value);
            QCOMPARE(properties[k].leadingComments, other.leadingComments);
            QCOMPARE(properties[k].trailingComment, other.trailingComment);
        }
    }
}

// readAsPlaces tells whether the block of declarations keeps the comments or the rule holds them
// as strings. The getters have to give the same lists either way.
void tst_CSSModel::ruleCommentsReadStayThroughEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("leading");
    QTest::addColumn<QStringList>("footer");
    QTest::addColumn<bool>("readAsPlaces");

    QTest::newRow("before and after") << u"/* a */\n/* b */\n.r { x: y;\n  /* f */\n}\n"_qs << 0
                                      << QStringList{u"/* a */"_qs, u"/* b */"_qs} << QStringList{u"/* f */"_qs}
                                      << true;
    QTest::newRow("non-ASCII, after non-ASCII")
        << u"a { x: \"é\" }\n/* ü → 😀 */\n.r { x: y;\n  /* 漢字 */\n}\n"_qs << 1 << QStringList{u"/* ü → 😀 */"_qs}
        << QStringList{u"/* 漢字 */"_qs} << true;
    QTest::newRow("inside @media") << u"@media print {\n  /* a */\n  .r { x: y }\n}\n"_qs << 0
                                   << QStringList{u"/* a */"_qs} << QStringList() << true;
    // The comment has no end in the text, and the getter gives it back as it stands, without
    // closing it. The check on the written text looks for the same characters and holds whether or
    // not the writer closes the comment.
    QTest::newRow("cut off by the end") << u".r { x: y;\n  /* f"_qs << 0 << QStringList() << QStringList{u"/* f"_qs}
                                        << true;
    // A comment between @media and its condition belongs to no rule in the text. It is given to
    // the rule inside as a leading comment, and held as a string.
    QTest::newRow("in a @media prelude") << u"@media /* m */ print { .r { x: y } }\n"_qs << 0
                                         << QStringList{u"/* m */"_qs} << QStringList() << false;
    // A rule without declarations has no block that could keep its comments as places.
    QTest::newRow("without declarations") << u"/* a */\n.e {\n  /* f */\n}\n"_qs << 0 << QStringList{u"/* a */"_qs}
                                          << QStringList{u"/* f */"_qs} << false;
    QTest::newRow("a statement kept as written") << u"/* a */\n.r { x: y; @apply p;\n  /* f */\n}\n"_qs << 0
                                                 << QStringList{u"/* a */"_qs} << QStringList{u"/* f */"_qs} << false;
}

// Comments before a rule and after its declarations, kept by the block of
// declarations read with it when there is one, read and write as those the
// rule holds as strings, through edits of either.
void tst_CSSModel::ruleCommentsReadStayThroughEdits()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QStringList, leading);
    QFETCH(QStringList, footer);
    QFETCH(bool, readAsPlaces);
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
    QVERIFY(index < file->rulesets().size());
    const CSSRulesetPtr ruleset = file->rulesets()[index];
    QCOMPARE(ruleset->leadingComments(), leading);
    QCOMPARE(ruleset->footerComments(), footer);
    // One list is enough to count as read, since some rows have comments only before the rule or
    // only after its declarations.
    const bool read = !ruleset->readComments(DeclarationBlock::RuleLeadingIndex).empty()
        || !ruleset->readComments(DeclarationBlock::RuleFooterIndex).empty();
    QCOMPARE(read, readAsPlaces);
    const QString written = file->generateCSS();
    for (const QString &comment : leading + footer)
        QVERIFY2(written.contains(comment), qPrintable(written));

    // Declarations made into values keep the comments, and write the same.
    ruleset->modifyProperties([](QList<CSSProperty> &properties) { properties.append(CSSProperty(u"k"_qs, u"v"_qs)); });
    // Taking away what the line above added brings back the original declarations, now as values.
    // That is why the text written before can be expected again.
    ruleset->modifyProperties([](QList<CSSProperty> &properties) { properties.removeLast(); });
    QVERIFY(!ruleset->readDeclarations());
    QCOMPARE(ruleset->leadingComments(), leading);
    QCOMPARE(ruleset->footerComments(), footer);
    QCOMPARE(file->generateCSS(), written);

    // Either list changes alone, whether the block keeps them or not.
    const std::shared_ptr<CSSFile> again = CSSFile::load(QUrl(), text);
    const CSSRulesetPtr other = again->rulesets()[index];
    // Only the leading list is replaced at first, and the footer must still be the one from the
    // text. Clearing the footer afterwards must in turn leave the new leading list alone.
    other->setLeadingComments({u"/* n */"_qs});
    QCOMPARE(other->leadingComments(), QStringList{u"/* n */"_qs});
    QCOMPARE(other->footerComments(), footer);
    other->setFooterComments({});
    QVERIFY(other->footerComments().isEmpty());
    QCOMPARE(other->leadingComments(), QStringList{u"/* n */"_qs});
    QVERIFY(again->generateCSS().contains(u"/* n */"_qs));
}

// A selector can be taken from the text only if it is written there exactly as it reads. One that
// has to be put together, from a parent or by collapsing space and comments, is held as a string.
void tst_CSSModel::selectorsReadStayThroughEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("readAsItStands");

    QTest::newRow("plain") << QStringLiteral(".a > b:hover { x: y }") << 0 << QStringLiteral(".a > b:hover") << true;
    QTest::newRow("after non-ASCII text")
        << QStringLiteral("/* é → 😀 */ .b, .c{x:y}") << 0 << QStringLiteral(".b, .c") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("a{x:y}\n.é→😀[title=\"ü\"] { x: y }") << 1
                               << QStringLiteral(".é→😀[title=\"ü\"]") << true;
    // The text has two spaces, a line break and a comment where the selector reads a > b, so no
    // stretch of the text equals the selector.
    QTest::newRow("written apart from how it reads")
        << QStringLiteral("a  >\n  b /* c */ { x: y }") << 0 << QStringLiteral("a > b") << false;
    QTest::newRow("without declarations") << QStringLiteral(".e {}") << 0 << QStringLiteral(".e") << false;
    // The nested rule reads as .p .q, its parent's selector joined with its own, and these
    // characters stand nowhere together in the text.
    QTest::newRow("nested") << QStringLiteral(".p { x: y; .q { x: z } }") << 1 << QStringLiteral(".p .q") << false;
    QTest::newRow("inside @media") << QStringLiteral("@media print { .m { x: y } }") << 0 << QStringLiteral(".m")
                                   << true;
}

void tst_CSSModel::selectorsReadStayThroughEdits()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, selector);
    QFETCH(bool, readAsItStands);
    CSSParseResult parsed = CSSParser::parseFull(text);
    QVERIFY(index < parsed.rulesets.size());
    const CSSRulesetPtr ruleset = parsed.rulesets[index];
    QCOMPARE(ruleset->selector(), selector);
    QCOMPARE(ruleset->readSelector().data() != nullptr, readAsItStands);
    // A selector that is not empty is in one of two forms, read or held, so the two answers are
    // opposites.
    QCOMPARE(ruleset->heldSelector() != nullptr, !readAsItStands);
    if (readAsItStands)
        QVERIFY(CSSFile::load(QUrl(), text)->generateCSS().contains(selector));

    // An edit of the declarations, which lets go of the text they were read
    // from, keeps the selector; so does the text going.
    parsed = CSSParseResult();
    text.fill(u'x');
    // The edit lets go of the block, and the selector read with it has to be copied into the rule
    // before that happens. Otherwise it would be lost along with the text.
    ruleset->modifyProperties([](QList<CSSProperty> &properties) { properties.append(CSSProperty(u"k"_qs, u"v"_qs)); });
    QCOMPARE(ruleset->selector(), selector);
    QVERIFY(!ruleset->readSelector().data());
    ruleset->setProperties({});
    QCOMPARE(ruleset->selector(), selector);

    // The count is taken just before the two selector writes, so the last check expects exactly
    // two more. Clearing the selector counts like any other write.
    const std::optional<quint32> writes = ruleset->writeCount();
    ruleset->setSelector(QString());
    // An empty selector needs no string, so heldSelector is null here although the selector is not
    // read from the text either.
    QVERIFY(ruleset->selector().isEmpty() && !ruleset->heldSelector());
    ruleset->setSelector(u".renamed"_qs);
    QCOMPARE(ruleset->selector(), u".renamed"_qs);
    QCOMPARE(ruleset->writeCount(), std::optional<quint32>(*writes + 2));
}

void tst_CSSModel::rawBlocksReadOutliveTheirText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("closed"); // read up to its closing brace

    QTest::newRow("ASCII") << QStringLiteral("a{x:y}\n@font-face { font-family: f; src: url(f.woff) }") << 1
                           << QStringLiteral("@font-face { font-family: f; src: url(f.woff) }") << true;
    QTest::newRow("non-ASCII, after non-ASCII")
        << QStringLiteral("a{x:\"é\"}@keyframes ü { to { content: \"→😀\" } }") << 1
        << QStringLiteral("@keyframes ü { to { content: \"→😀\" } }") << true;
    QTest::newRow("braces in strings and comments")
        << QStringLiteral("@page { /* { */ x: \"}\"; @top-left { y: z } }") << 0
        << QStringLiteral("@page { /* { */ x: \"}\"; @top-left { y: z } }") << true;
    // A statement ends with its semicolon and has no closing brace. It is therefore not one of the
    // blocks the writer may copy without a look, although it is complete.
    QTest::newRow("statement in @media") << QStringLiteral("@media print { @import \"p.css\"; a { x: y } }") << 0
                                         << QStringLiteral("@import \"p.css\";") << false;
    QTest::newRow("cut off by the end") << QStringLiteral("b{x:y} @supports (x: y) { c { x: ü") << 1
                                        << QStringLiteral("@supports (x: y) { c { x: ü") << false;
    QTest::newRow("a block without a selector")
        << QStringLiteral("{ x: y }") << 0 << QStringLiteral("{ x: y }") << false;
}

// A block kept as written lives as long as its rule, in the text it was read
// from; one read up to its closing brace is copied by the writer as it
// stands, which writes what a look at the block would.
void tst_CSSModel::rawBlocksReadOutliveTheirText()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, raw);
    QFETCH(bool, closed);
    CSSRulesetPtr ruleset;
    QString written;
    {
        const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl(), text);
        QVERIFY(index < file->rulesets().size());
        ruleset = file->rulesets()[index];
        QCOMPARE(ruleset->closedReadRawBlock().has_value(), closed);
        written = file->generateCSS();
        const std::shared_ptr<CSSFile> held = CSSFile::load(QUrl(), text);
        const CSSRulesetPtr heldRuleset = held->rulesets()[index];
        // Writing the raw block back to itself makes it a held string, and closedReadRawBlock has
        // nothing more to offer. The writer then has to look at the block, and must arrive at the
        // text it copied from the other file.
        heldRuleset->setRawBlock(heldRuleset->rawBlock());
        QVERIFY(!heldRuleset->closedReadRawBlock());
        QCOMPARE(held->generateCSS(), written);
        text.fill(u'x');
    }
    QVERIFY(ruleset->hasRawBlock());
    QCOMPARE(ruleset->rawBlock(), raw);
    QVERIFY(written.contains(raw));

    ruleset->setRawBlock(u"@layer a;"_qs);
    QCOMPARE(ruleset->rawBlock(), u"@layer a;"_qs);
    // Setting nothing, as opposed to an empty string, is what makes the rule stop being a raw
    // block.
    ruleset->setRawBlock(std::nullopt);
    QVERIFY(!ruleset->hasRawBlock() && !ruleset->rawBlock());
}

void tst_CSSModel::mediaConditionReadOnceStaysEachRules()
{
    const CSSParseResult parsed =
        CSSParser::parseFull(u"@media print { a { x: y } b { x: y; c { x: z } } } d { x: y }"_qs);
    // The order is a, b, the nested b c, and d. The first three stand inside the @media block, and
    // the nested rule has the condition as well; only d has none.
    QCOMPARE(parsed.rulesets.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(parsed.rulesets[i]->mediaQuery(), u"print"_qs);
    QVERIFY(!parsed.rulesets[3]->mediaQuery());

    // Rules that share the condition they were read with change apart.
    parsed.rulesets[0]->setMediaQuery(u"screen"_qs);
    parsed.rulesets[2]->setMediaQuery(std::nullopt);
    QCOMPARE(parsed.rulesets[0]->mediaQuery(), u"screen"_qs);
    QCOMPARE(parsed.rulesets[1]->mediaQuery(), u"print"_qs);
    QVERIFY(!parsed.rulesets[2]->mediaQuery());
    // Setting it counts a write whether the read declarations keep it or not.
    QCOMPARE(*parsed.rulesets[1]->writeCount(), *parsed.rulesets[3]->writeCount() + 1);
    // Declarations made into values by an edit leave the condition as it is.
    QVERIFY(parsed.rulesets[1]->readDeclarations());
    parsed.rulesets[1]->modifyProperties([](QList<CSSProperty> &properties) { properties.first().value = u"w"_qs; });
    QVERIFY(!parsed.rulesets[1]->readDeclarations());
    QCOMPARE(parsed.rulesets[1]->mediaQuery(), u"print"_qs);
    parsed.rulesets[1]->setMediaQuery(std::nullopt);
    QVERIFY(!parsed.rulesets[1]->mediaQuery());

    // More @media blocks than a text numbers: the rules of the last ones keep
    // their conditions all the same, through an edit too.
    const int blocks = std::numeric_limits<quint16>::max() + 2;
    QString many;
    for (int i = 0; i < blocks; ++i)
        many += u"@media (width: %1px) { a { x: y } }\n"_qs.arg(i);
    const CSSParseResult read = CSSParser::parseFull(many);
    QCOMPARE(read.rulesets.size(), blocks);
    for (const int i : {0, blocks - 3, blocks - 2, blocks - 1})
        QCOMPARE(read.rulesets[i]->mediaQuery(), u"(width: %1px)"_qs.arg(i));
    // These two writes take the rule away from the text it was read from, so its condition must by
    // then be kept by the rule itself.
    read.rulesets.last()->setSelector(u"b"_qs);
    read.rulesets.last()->setProperties({});
    QCOMPARE(read.rulesets.last()->mediaQuery(), u"(width: %1px)"_qs.arg(blocks - 1));
}

void tst_CSSModel::rulesetKeepsItsIdThroughEveryWrite_data()
{
    using Write = std::function<void(CSSRuleset &)>;
    // write fills one of the fields, or makes the notifier, and clear undoes it. Passing them as
    // functions lets a single test body go through the same steps for each row.
    QTest::addColumn<Write>("write");
    QTest::addColumn<Write>("clear");

    QTest::newRow("media query") << Write([](CSSRuleset &r) { r.setMediaQuery(QStringLiteral("print")); })
                                 << Write([](CSSRuleset &r) { r.setMediaQuery(std::nullopt); });
    QTest::newRow("nested parent") << Write([](CSSRuleset &r) { r.setNestedParent(QStringLiteral(".p")); })
                                   << Write([](CSSRuleset &r) { r.setNestedParent(std::nullopt); });
    QTest::newRow("footer comments") << Write([](CSSRuleset &r) { r.setFooterComments({QStringLiteral("/* f */")}); })
                                     << Write([](CSSRuleset &r) { r.setFooterComments({}); });
    // A notifier, once asked for, is not taken back, so there is nothing to clear in this row.
    QTest::newRow("observed") << Write([](CSSRuleset &r) { r.notifier(); }) << Write([](CSSRuleset &) {});
    QTest::newRow("selector and declarations") << Write([](CSSRuleset &r) {
        r.setSelector(QStringLiteral(".b"));
        r.setProperties({CSSProperty(QStringLiteral("x"), QStringLiteral("y"))});
    }) << Write([](CSSRuleset &r) { r.setProperties({}); });
}

// A rule's id and its other fields are independent of which of its rarely
// used fields hold something.
void tst_CSSModel::rulesetKeepsItsIdThroughEveryWrite()
{
    using Write = std::function<void(CSSRuleset &)>;
    QFETCH(Write, write);
    QFETCH(Write, clear);

    CSSRuleset ruleset(QStringLiteral(".a"), {CSSProperty(QStringLiteral("color"), QStringLiteral("red"))});
    // A second rule with the same selector shows that an id is not derived from what the rule
    // contains.
    const CSSRuleset other(QStringLiteral(".a"), {});
    const ItemId id = ruleset.id();
    QVERIFY(!id.isNull() && id != other.id());

    // The order tries both kinds of overlap: a second field is filled while the first is in use,
    // then the first is emptied while the second must stay, and last the second goes too. The id
    // is checked after each step, since each may change where the rule keeps its data.
    write(ruleset);
    QCOMPARE(ruleset.id(), id);
    ruleset.setLeadingComments({QStringLiteral("/* l */")});
    QCOMPARE(ruleset.id(), id);
    clear(ruleset);
    QCOMPARE(ruleset.id(), id);
    QCOMPARE(ruleset.leadingComments(), QStringList{QStringLiteral("/* l */")});
    ruleset.setLeadingComments({});
    QCOMPARE(ruleset.id(), id);
    QVERIFY(!ruleset.mediaQuery() && !ruleset.nestedParent() && ruleset.footerComments().isEmpty());
}

// The count with the id tells the writer whether text it wrote from a rule
// is still the rule's: every write moves it on, whichever record holds it.
// Every write advances the model's revision; only those that change which
// rulesets a file lists, in which order, and where each stands advance the
// outline's.
void tst_CSSModel::outlineCountsOnlyWritesThatPlaceRulesets()
{
    // This rule is in no file at first; the row that sets the file's list puts it there. The rows
    // run from top to bottom and build on each other, so the later ones edit a rule that a file
    // lists and still must not advance the outline.
    const CSSRulesetPtr ruleset = std::make_shared<CSSRuleset>(QStringLiteral(".a"), QList<CSSProperty>());
    const CSSFilePtr file =
        CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/outline.css")), QStringLiteral(".b{}"));
    // Each row names a write, performs it through a lambda, and says whether it must advance the
    // outline's revision. The lambdas capture by reference, so ruleset and file have to outlive
    // the table.
    const struct
    {
        const char *what;
        std::function<void()> write;
        bool placesRulesets;
    } writes[] = {
        {"selector", [&] { ruleset->setSelector(QStringLiteral(".b")); }, true},
        {"media condition", [&] { ruleset->setMediaQuery(QStringLiteral("print")); }, true},
        {"nesting parent", [&] { ruleset->setNestedParent(QStringLiteral(".p")); }, true},
        {"raw block", [&] { ruleset->setRawBlock(QStringLiteral("@import x;")); }, true},
        {"file's list", [&] { file->setRulesets({ruleset}); }, true},
        {"file's list in place", [&] { file->modifyRulesets([](CSSRulesetList &) {}); }, true},
        {"declarations", [&] { ruleset->setProperties({CSSProperty(QStringLiteral("x"), QStringLiteral("y"))}); },
         false},
        {"declarations in place", [&] { ruleset->modifyProperties([](QList<CSSProperty> &) {}); }, false},
        {"enclosing at-rules", [&] { ruleset->setEnclosingAtRules({QStringLiteral("@supports (x)")}); }, false},
        {"leading comments", [&] { ruleset->setLeadingComments({QStringLiteral("/* c */")}); }, false},
        {"footer comments", [&] { ruleset->setFooterComments({QStringLiteral("/* f */")}); }, false},
        {"file's header comments", [&] { file->setHeaderComments({QStringLiteral("/* h */")}); }, false},
        // Parsing counts no writes; the file made of what it read does.
        {"file loaded", [&] { CSSFile::load(QUrl(), QStringLiteral("@media print { .c { x: y } }")); }, true},
    };
    for (const auto &write : writes) {
        // Both revisions are shared by the whole model, so they are read right before each write.
        // Only growth is asked for, not a step of one, as a single action such as loading a file
        // may involve several writes.
        const quint64 model = modelRevision();
        const quint64 outline = outlineRevision();
        write.write();
        QVERIFY2(modelRevision() > model, write.what);
        // The two sides are compared as truth values, so a row fails both when an outline change
        // is missed and when an edit that moves no rule is counted as one.
        QVERIFY2((outlineRevision() > outline) == write.placesRulesets, write.what);
    }
}

void tst_CSSModel::rulesetCountsEveryWrite()
{
    CSSRuleset ruleset(QStringLiteral(".a"), {});
    quint32 last = ruleset.writeCount().value();
    // Checks that exactly one write was counted since the last call, then moves the base on. It
    // has to be called after each counted write, or the next call would find a step of two. A
    // failed check returns from the lambda only, and the test goes on.
    const auto counted = [&](const char *what) {
        const std::optional<quint32> now = ruleset.writeCount();
        QVERIFY2(now && *now == last + 1, what);
        last = *now;
    };
    ruleset.setSelector(QStringLiteral(".b"));
    counted("selector");
    ruleset.modifyProperties([](QList<CSSProperty> &) {});
    counted("declarations edited in place");
    ruleset.setLeadingComments({});
    counted("an empty write, which makes no record");
    ruleset.notifier();
    QCOMPARE(ruleset.writeCount(), last); // observing writes nothing
    ruleset.setMediaQuery(QStringLiteral("print"));
    counted("the write that makes the record");
    // There was no raw block to clear, but the write counts all the same.
    ruleset.setRawBlock(std::nullopt);
    counted("raw block");

    // Past what the rule's own word can count, the count goes on in its
    // record.
    CSSRuleset busy(QStringLiteral(".c"), {});
    const ItemId id = busy.id();
    // That is 8388610 edits, enough to pass what the rule's own word can count. The empty edit is
    // used because each call counts as one write and leaves the rule's contents alone.
    for (int i = 0; i < (1 << 23) + 2; ++i)
        busy.modifyProperties([](QList<CSSProperty> &) {});
    // The exact number shows that a new rule starts at zero and that no write is lost or counted
    // twice where the count moves on to the record. The id and the absent media condition show
    // that making the record for the count disturbs neither.
    QCOMPARE(busy.writeCount(), std::optional<quint32>((1 << 23) + 2));
    QCOMPARE(busy.id(), id);
    QVERIFY(!busy.mediaQuery());
}

void tst_CSSModel::fileAnnouncesOnlyItsPublishedFields()
{
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/site/a.css")), QStringLiteral(".a{x:y}"));
    QSignalSpy spy(file.get(), &CSSFile::changed);

    // A change inside a ruleset is announced by the ruleset alone.
    file->rulesets().first()->setSelector(QStringLiteral(".b"));
    QCOMPARE(spy.size(), 0);

    // The name is the last part of the path in the URL, so it follows setUrl without a call of its
    // own. Neither this write nor the header comments emit the file's changed signal.
    file->setUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/site/renamed.css")));
    QCOMPARE(file->name(), QStringLiteral("renamed.css"));
    file->setHeaderComments({QStringLiteral("/* h */")});
    QCOMPARE(spy.size(), 0);

    // The edit of the list is announced once, after the function passed in has run as part of the
    // call.
    file->modifyRulesets([](CSSRulesetList &rulesets) {
        rulesets.append(std::make_shared<CSSRuleset>(QStringLiteral(".c"), QList<CSSProperty>()));
    });
    QCOMPARE(spy.size(), 1);
    QCOMPARE(file->rulesets().size(), 2);
}

void tst_CSSModel::loadKeepsTheTextAndStartsUnchanged()
{
    // The spacing, the missing space before the value and the CRLF line ends all differ from what
    // the writer produces. The file must keep them exactly, and must not report unsaved changes
    // merely because its generated text differs.
    const QString text = QStringLiteral("a   {color:red}\r\n\r\n\r\n");
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/a.css")), text);
    QCOMPARE(file->originalContent(), text);
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(file->generateCSS() != text);

    // A text without any content is a valid file with no rules and no comments, and it starts
    // unchanged as well.
    const auto empty = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/b.css")), QString());
    QVERIFY(empty->rulesets().isEmpty());
    QVERIFY(empty->headerComments().isEmpty() && empty->trailerComments().isEmpty());
    QVERIFY(!empty->hasUnsavedChanges());

    // This file is built through the constructor, with an empty list of rules and an empty text
    // and without any parsing. It has to start in the same unchanged state as a loaded one.
    CSSFile created(QUrl::fromLocalFile(QStringLiteral("/tmp/untitled.css")), {}, QString());
    QVERIFY(created.rulesets().isEmpty() && created.originalContent().isEmpty() && !created.hasUnsavedChanges());
}

// The same string is loaded twice, so the files could share its characters. They must not share
// ids or rules, and an edit in one must not show up in the other.
void tst_CSSModel::loadingTwiceGivesIndependentFiles()
{
    const QString text = QStringLiteral(".a { x: y }");
    const auto first = CSSFile::load(QUrl(), text);
    const auto second = CSSFile::load(QUrl(), text);
    QVERIFY(first->id() != second->id());
    QVERIFY(first->rulesets().first() != second->rulesets().first());
    QVERIFY(first->rulesets().first()->id() != second->rulesets().first()->id());
    first->rulesets().first()->setSelector(QStringLiteral(".changed"));
    QCOMPARE(second->rulesets().first()->selector(), QStringLiteral(".a"));
}

// Starts the tests with a core application and no GUI, which is enough for the signals and threads
// used here. The class is declared in a source file and has Q_OBJECT, so the moc output is
// included below it.
QTEST_GUILESS_MAIN(tst_CSSModel)
#include "tst_cssmodel.moc"
