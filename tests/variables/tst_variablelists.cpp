// The lists behind the variables tab: which declarations are listed, how a
// search narrows them, how groups collapse and how flat indexes run.

#include "VariablesFixture.h"

#include "look/ShownText.h"
#include "variables/VariableList.h"
#include "variables/VariablesListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace velorin;
using variables::deriveVariableLists;
using variables::VarGroup;
using variables::VariableLists;

namespace {

// "selector(total)[flat:name,...]" per group, joined by spaces.
QString describeGroups(const VariableLists &lists)
{
    QStringList out;
    for (const VarGroup &group : lists.filteredGroups) {
        QStringList items;
        for (const VarGroup::Item &item : group.items)
            items.append(QString::number(item.flatIndex) + u':' + item.entry.name);
        // The total is printed apart from the items, so a collapsed group stays visible in the
        // text: three counted variables and none listed give ":root(3)[]".
        out.append(group.selector + u'(' + QString::number(group.totalCount) + u")["_qs + items.join(u',') + u']');
    }
    return out.join(u' ');
}

QString describeEntries(const VariableLists &lists)
{
    // Names are taken from the flat list and not from the groups, so a test that compares both
    // texts notices when the two disagree.
    QStringList names;
    for (const variables::VariableEntry &entry : lists.filteredEntries)
        names.append(entry.name);
    return names.join(u',');
}

// The ids of the rulesets named by selectors; "#n" after one picks its nth
// ruleset.
QSet<model::RulesetId> collapsedIds(const test::VariablesFixture &fixture, const QStringList &selectors)
{
    QSet<model::RulesetId> ids;
    for (const QString &group : selectors) {
        // Counting starts at zero: ":root#1" splits into ":root" and 1, which is the second
        // ruleset with that selector. Since the first "#" ends the selector, selectors given here
        // can't contain one of their own.
        const qsizetype hash = group.indexOf(u'#');
        ids.insert(hash < 0 ? fixture.ruleset(group)->id()
                            : fixture.ruleset(group.first(hash), group.sliced(hash + 1).toInt())->id());
    }
    return ids;
}

// The model's rows as "#selector(total)", "name" and "none" for the
// no-matches line.
QStringList describeRows(const variables::VariablesListModel &model)
{
    using Kind = variables::VariablesListModel::Kind;
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The kind has to be looked at first, because it decides whether the row is read through
        // group() or through item(); a no-matches row is read through neither.
        switch (model.row(row).kind) {
        case Kind::Header:
            rows.append(u'#' + model.group(row).selector + u'(' + QString::number(model.group(row).totalCount) + u')');
            break;
        case Kind::Variable:
            rows.append(model.item(row).entry.name);
            break;
        case Kind::NoMatches:
            rows.append(u"none"_qs);
            break;
        }
    }
    return rows;
}

// Whether each variable row is found again by its id and its flat index.
bool rowsFoundAgain(const variables::VariablesListModel &model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        // Header and no-matches rows are passed over, since they stand for no declaration that
        // could be looked up.
        if (model.row(row).kind != variables::VariablesListModel::Kind::Variable)
            continue;
        // Both lookups must lead back to the same row. A name declared twice is still told apart,
        // because the search goes by the declaration's id and not by its name.
        if (model.rowOfVariable(model.item(row).entry.propertyId) != row
            || model.rowOfFlatIndex(model.item(row).flatIndex) != row) {
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table of
// rows for the test of the same name. The class has no fields: each test builds its own fixture,
// so no test depends on what another left behind or on their order.
class tst_VariableLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derive_data();
    void derive();
    void derivedInParts_data();
    void derivedInParts();
    void derivedToEnoughRows_data();
    void derivedToEnoughRows();
    void modelFilledInParts_data();
    void modelFilledInParts();
    void largeRulesetInParts_data();
    void largeRulesetInParts();
    void modelKeepsRowsThatBeginTheNewList_data();
    void modelKeepsRowsThatBeginTheNewList();
    void rowsMadeInPartsTakeThePlaceOfThoseShown_data();
    void rowsMadeInPartsTakeThePlaceOfThoseShown();
    void declarationsCountedInParts();
    void groupsMatchEntries();
    void entriesCarryIds();
    void aLongValueIsReadByItsStart();
    void rowIndex_data();
    void rowIndex();
};

void tst_VariableLists::derive_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("search");
    // Selectors of collapsed groups; "#n" after one picks its nth ruleset.
    QTest::addColumn<QStringList>("collapsed");
    // Counts the custom properties of all rulesets before search and collapsing take effect, so it
    // stays 3 for the site below even when nothing matches.
    QTest::addColumn<qsizetype>("entryCount");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("entries");

    // The two color declarations and the .x ruleset are there to be left out: three custom
    // properties in two rulesets are all that may be listed.
    const QString site = u":root{--brand:#2F7CF6;--space:4px;color:red} .card{--radius:8px;color:var(--brand)} "
                         u".x{padding:0}"_qs;

    QTest::newRow("no rulesets") << QString() << QString() << QStringList() << qsizetype(0) << QString() << QString();
    QTest::newRow("no custom properties") << u".a{color:red} @import url(x.css);"_qs << QString() << QStringList()
                                          << qsizetype(0) << QString() << QString();
    QTest::newRow("grouped by ruleset in document order")
        << site << QString() << QStringList() << qsizetype(3)
        << u":root(2)[0:--brand,1:--space] .card(1)[2:--radius]"_qs << u"--brand,--space,--radius"_qs;
    // A bare "--" is listed as well, while "-a" and "a--b" are not: the two dashes must come
    // first, and nothing needs to follow them.
    QTest::newRow("only a leading double dash counts")
        << u".a{--:x;-a:y;a--b:z;--ok:1}"_qs << QString() << QStringList() << qsizetype(2) << u".a(2)[0:--,1:--ok]"_qs
        << u"--,--ok"_qs;
    QTest::newRow("blank search lists all")
        << site << u" \t "_qs << QStringList() << qsizetype(3)
        << u":root(2)[0:--brand,1:--space] .card(1)[2:--radius]"_qs << u"--brand,--space,--radius"_qs;
    // "2f7c" occurs only in the value #2F7CF6, in other case, so this row fails if values are not
    // searched or case is not ignored. The group's count drops to 1, the number of matches.
    QTest::newRow("search ignores case in values")
        << site << u"2f7c"_qs << QStringList() << qsizetype(3) << u":root(1)[0:--brand]"_qs << u"--brand"_qs;
    QTest::newRow("search by name, trimmed")
        << site << u"  SPACE "_qs << QStringList() << qsizetype(3) << u":root(1)[0:--space]"_qs << u"--space"_qs;
    // --brand matches by its name and --link by its value var(--brand). Flat indexes number the
    // matches alone, so --link has index 1.
    QTest::newRow("search finds references in values")
        << u":root{--brand:blue} .b{--link:var(--brand)} .c{--other:1}"_qs << u"Brand"_qs << QStringList()
        << qsizetype(3) << u":root(1)[0:--brand] .b(1)[1:--link]"_qs << u"--brand,--link"_qs;
    // The first name holds é as one character, the second as e with a combining accent, and the
    // search holds a capital É. All three must be brought to one form before they are compared;
    // "--cafe" without an accent must still not match.
    QTest::newRow("canonically equivalent text matches")
        << u".a{--caf\u00e9:1;--cafe\u0301x:2;--cafe:3}"_qs << u"CAF\u00c9"_qs << QStringList() << qsizetype(3)
        << u".a(2)[0:--caf\u00e9,1:--cafe\u0301x]"_qs << u"--caf\u00e9,--cafe\u0301x"_qs;
    QTest::newRow("search without matches")
        << site << u"zzz"_qs << QStringList() << qsizetype(3) << QString() << QString();
    // The three variables of :root take up no flat index, so --d starts at 0 and not at 3.
    QTest::newRow("collapsed group keeps its header and count, later flat indexes close up")
        << u":root{--a:1;--b:2;--c:3} .d{--d:4;--e:5}"_qs << QString() << QStringList{u":root"_qs} << qsizetype(5)
        << u":root(3)[] .d(2)[0:--d,1:--e]"_qs << u"--d,--e"_qs;
    // "a" occurs in --brand, --space and --radius, which gives the counts 2 and 1. With both
    // groups collapsed the flat list is empty though there are matches.
    QTest::newRow("all matching groups collapsed") << site << u"a"_qs << QStringList{u":root"_qs, u".card"_qs}
                                                   << qsizetype(3) << u":root(2)[] .card(1)[]"_qs << QString();
    // Being collapsed does not keep a group alive: "radius" matches nothing in :root, so its
    // header goes too.
    QTest::newRow("a collapsed ruleset without matches has no group")
        << site << u"radius"_qs << QStringList{u":root"_qs} << qsizetype(3) << u".card(1)[0:--radius]"_qs
        << u"--radius"_qs;
    // Collapsing goes by the ruleset's id. Were it to go by the selector, both :root groups would
    // be folded here.
    QTest::newRow("same selector twice, one in @media, makes two groups")
        << u":root{--a:1} @media (min-width: 1px){:root{--a:2}}"_qs << QString() << QStringList{u":root#1"_qs}
        << qsizetype(2) << u":root(1)[0:--a] :root(1)[]"_qs << u"--a"_qs;
    // The list shows declarations and not the value that wins, so the earlier --x is kept beside
    // the later one.
    QTest::newRow("a name declared twice is listed twice in order")
        << u".a{--x:1;--x:2}"_qs << QString() << QStringList() << qsizetype(2) << u".a(2)[0:--x,1:--x]"_qs
        << u"--x,--x"_qs;
}

void tst_VariableLists::derive()
{
    QFETCH(QString, css);
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    test::VariablesFixture fixture(css);
    // The collapsed ids must come from the same fixture as the rulesets, as they name rulesets of
    // that one parsed file.
    const VariableLists lists = deriveVariableLists(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed));
    QTEST(lists.entryCount, "entryCount");
    QTEST(describeGroups(lists), "groups");
    QTEST(describeEntries(lists), "entries");
}

void tst_VariableLists::derivedInParts_data()
{
    // The same table serves the derivation in parts, so each case must give the same result
    // whether it is made at once or piece by piece.
    derive_data();
}

void tst_VariableLists::derivedInParts()
{
    QFETCH(QString, css);
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    // With no time left, each part is one ruleset's; joined, they are the
    // whole derivation.
    test::VariablesFixture fixture(css);
    variables::VariableListDerivation derivation(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed));
    VariableLists lists;
    qsizetype parts = 0;
    // Without rulesets the derivation is complete from the start. The loop is then skipped and the
    // untouched lists must already equal the empty result.
    while (!derivation.isComplete()) {
        variables::appendVariableLists(lists, derivation.derive(QDeadlineTimer(0)));
        ++parts;
    }
    // A ruleset without custom properties uses up a part as well: the site text takes three parts,
    // though .x adds nothing to the lists. This holds because the rulesets in the table are small;
    // a large one is split, as largeRulesetInParts checks.
    QCOMPARE(parts, fixture.file->rulesets().size());
    QTEST(lists.entryCount, "entryCount");
    QTEST(describeGroups(lists), "groups");
    QTEST(describeEntries(lists), "entries");
}

void tst_VariableLists::derivedToEnoughRows_data()
{
    derive_data();
}

void tst_VariableLists::derivedToEnoughRows()
{
    QFETCH(QString, css);
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    using Enough = variables::VariableListDerivation::EnoughRows;
    test::VariablesFixture fixture(css);
    const QSet<model::RulesetId> collapsedGroups = collapsedIds(fixture, collapsed);

    // Before enough.after, rows do not end a part.
    variables::VariableListDerivation early(fixture.file->rulesets(), search, collapsedGroups);
    // One row would be enough here, but the moment from which rows count never comes, so this
    // single call must run through to the end.
    const VariableLists unbounded =
        early.derive(QDeadlineTimer(QDeadlineTimer::Forever), std::numeric_limits<qsizetype>::max(),
                     Enough{1, QDeadlineTimer(QDeadlineTimer::Forever)});
    QVERIFY(early.isComplete());

    // After it, a part ends with the ruleset that gives it two rows (a
    // header and a variable, or two headers); joined, the parts are the
    // whole derivation.
    variables::VariableListDerivation derivation(fixture.file->rulesets(), search, collapsedGroups);
    VariableLists lists;
    while (!derivation.isComplete()) {
        // The first deadline never passes, so only the row count can end a part early.
        VariableLists part = derivation.derive(QDeadlineTimer(QDeadlineTimer::Forever),
                                               std::numeric_limits<qsizetype>::max(), Enough{2, QDeadlineTimer(0)});
        // Each group gives one header row and each shown entry one more. With :root and .card both
        // collapsed, the first ruleset gives 1 row, which is too few, and the second brings it to
        // 2, which ends the part.
        const qsizetype rows = part.filteredGroups.size() + part.filteredEntries.size();
        // The last part is exempt, since the rulesets may run out before two rows are reached.
        if (!derivation.isComplete())
            QVERIFY2(rows >= 2, qPrintable(describeGroups(part)));
        // The part is moved from here, so its rows have to be counted and described before this.
        variables::appendVariableLists(lists, std::move(part));
    }
    // The cast is needed because all elements of a braced list in a range-for must have one type,
    // and &lists alone would be a pointer to non-const.
    for (const VariableLists *derived : {&unbounded, static_cast<const VariableLists *>(&lists)}) {
        QTEST(derived->entryCount, "entryCount");
        QTEST(describeGroups(*derived), "groups");
        QTEST(describeEntries(*derived), "entries");
    }
}

void tst_VariableLists::modelFilledInParts_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("collapsed");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("all") << QString() << QStringList()
                         << QStringList{u"#:root(2)"_qs, u"--a"_qs,    u"--b"_qs, u"#.c(1)"_qs,
                                        u"--c"_qs,       u"#.e(2)"_qs, u"--d"_qs, u"--e"_qs};
    QTest::newRow("collapsed in the middle")
        << QString() << QStringList{u".c"_qs}
        << QStringList{u"#:root(2)"_qs, u"--a"_qs, u"--b"_qs, u"#.c(1)"_qs, u"#.e(2)"_qs, u"--d"_qs, u"--e"_qs};
    // The selector .e is not searched: only --e is counted and shown, while --d in the same
    // ruleset is left out.
    QTest::newRow("search") << u"e"_qs << QStringList() << QStringList{u"#.e(1)"_qs, u"--e"_qs};
    // The line that says nothing matched waits for the whole list.
    QTest::newRow("no matches") << u"zzz"_qs << QStringList() << QStringList{u"none"_qs};
    // "d" matches --d, so the header stays with its count of 1. No variable row is visible,
    // however, so the no-matches line follows it.
    QTest::newRow("every match collapsed") << u"d"_qs << QStringList{u".e"_qs} << QStringList{u"#.e(1)"_qs, u"none"_qs};
}

void tst_VariableLists::modelFilledInParts()
{
    using Completeness = variables::VariablesListModel::Completeness;
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    test::VariablesFixture fixture(u":root{--a:1;--b:2} .x{color:red} .c{--c:3} .e{--d:4;--e:5}"_qs);
    variables::VariablesListModel model;
    // The tester listens to the model's signals and fails the test when rows and signals disagree,
    // so each later append is checked while it happens.
    QAbstractItemModelTester tester(&model);
    variables::VariableListDerivation derivation(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed));
    // The derivation trims the search itself, as the blank and padded searches in derive_data
    // show, while the model is handed text that is already trimmed.
    const QString query = search.trimmed();
    // The first part holds just :root of the four rulesets, so the list must be announced as
    // partial.
    model.setLists(derivation.derive(QDeadlineTimer(0)), query, Completeness::Partial);
    QVERIFY(!model.isComplete());
    // The spies start after the first fill, so they see only what the appends do. Those may insert
    // rows but neither reset the model nor remove a row.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    while (!derivation.isComplete()) {
        VariableLists part = derivation.derive(QDeadlineTimer(0));
        // Asked after derive(), since only then is it known whether the part just made was the
        // last one.
        const bool last = derivation.isComplete();
        // While parts are still to come, an empty list doesn't yet mean that nothing matches, so
        // the line must not show.
        if (!last)
            QVERIFY(!describeRows(model).contains(u"none"_qs));
        model.append(std::move(part), last ? Completeness::Complete : Completeness::Partial);
    }
    QVERIFY(model.isComplete());
    QVERIFY(rowsFoundAgain(model));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removals.size(), 0);
    QTEST(describeRows(model), "rows");
    // --a to --e, whatever the search and the collapsed groups are.
    QCOMPARE(model.lists().entryCount, 5);

    // As a model given the whole list at once.
    variables::VariablesListModel whole;
    whole.setLists(deriveVariableLists(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed)), query);
    QCOMPARE(describeRows(model), describeRows(whole));
    QCOMPARE(model.lists().filteredEntries, whole.lists().filteredEntries);
    QCOMPARE(model.lists().filteredGroups, whole.lists().filteredGroups);
}

void tst_VariableLists::largeRulesetInParts_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("collapsed");

    QTest::newRow("all") << QString() << QStringList();
    // "-7" is found in the names --t-7, --t-70 to --t-79 and --t-700 to --t-799: 111 matches
    // spread over several parts, whose counts must add up in one header.
    QTest::newRow("search") << u"-7"_qs << QStringList();
    QTest::newRow("large group collapsed") << QString() << QStringList{u":root"_qs};
    // The group is counted but not opened: the header has to gather its matches from several parts
    // while no variable row is ever added beneath it.
    QTest::newRow("search and collapsed") << u"7"_qs << QStringList{u":root"_qs};
}

void tst_VariableLists::largeRulesetInParts()
{
    using Completeness = variables::VariablesListModel::Completeness;
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    // A design-token block that one turn cannot read, between two small ones,
    // with other declarations among its custom properties.
    QString css = u".a{--a:1} :root{"_qs;
    // Each third variable is followed by a color declaration, so the places of the custom
    // properties within the ruleset differ from their places in the list.
    for (int i = 0; i < 2000; ++i)
        css += u"--t-"_qs + QString::number(i) + u':' + QString::number(i) + (i % 3 == 0 ? u";color:red;"_qs : u";"_qs);
    css += u"} .z{--z:2}"_qs;
    test::VariablesFixture fixture(css);
    const QSet<model::RulesetId> collapsedGroups = collapsedIds(fixture, collapsed);
    const VariableLists whole = deriveVariableLists(fixture.file->rulesets(), search, collapsedGroups);

    // With no time left, a part ends every few hundred declarations: the
    // large block comes in several parts, each group continued by the next.
    variables::VariableListDerivation derivation(fixture.file->rulesets(), search, collapsedGroups);
    variables::VariablesListModel model;
    QAbstractItemModelTester tester(&model);
    model.setLists(derivation.derive(QDeadlineTimer(0)), search, Completeness::Partial);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    qsizetype parts = 1;
    // The first part was handed straight to the model, so the joined lists start from the model's
    // copy of it.
    VariableLists joined = model.lists();
    while (!derivation.isComplete()) {
        VariableLists part = derivation.derive(QDeadlineTimer(0));
        // This has to come before the part is moved into the model on the next line.
        variables::appendVariableLists(joined, part);
        model.append(std::move(part), derivation.isComplete() ? Completeness::Complete : Completeness::Partial);
        ++parts;
    }
    // Three rulesets taken whole would give at most three parts, so more than five proves that the
    // large one was split.
    QVERIFY(parts > 5);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(joined.entryCount, whole.entryCount);
    // Equal texts mean that a group cut by the end of a part is joined again into one, with its
    // full count and with flat indexes that run on.
    QCOMPARE(describeGroups(joined), describeGroups(whole));
    QCOMPARE(describeEntries(joined), describeEntries(whole));

    variables::VariablesListModel wholeModel;
    wholeModel.setLists(whole, search);
    QCOMPARE(describeRows(model), describeRows(wholeModel));
    QVERIFY(rowsFoundAgain(model));
}

void tst_VariableLists::modelKeepsRowsThatBeginTheNewList_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("rows");

    // The rows are the same declarations in the same places, so a new value alone is no reason for
    // a reset.
    QTest::newRow("a value changed") << 0 << true << QStringList{u"#.a(1)"_qs, u"--x"_qs, u"#.b(1)"_qs, u"--y"_qs};
    QTest::newRow("a ruleset added at the end")
        << 1 << true << QStringList{u"#.a(1)"_qs, u"--x"_qs, u"#.b(1)"_qs, u"--y"_qs, u"#.c(1)"_qs, u"--new"_qs};
    // The rows held do come first in the new list, yet the header of .b changes its count from 1
    // to 2. In a complete list that makes it a different group, so the model is reset.
    QTest::newRow("a variable added to the last group")
        << 2 << false << QStringList{u"#.a(1)"_qs, u"--x"_qs, u"#.b(2)"_qs, u"--y"_qs, u"--new"_qs};
    QTest::newRow("the first group gone") << 3 << false << QStringList{u"#.b(1)"_qs, u"--y"_qs};
}

void tst_VariableLists::modelKeepsRowsThatBeginTheNewList()
{
    QFETCH(int, change);
    QFETCH(bool, kept);

    test::VariablesFixture fixture(u".a{--x:1} .b{--y:2}"_qs);
    variables::VariablesListModel model;
    QAbstractItemModelTester tester(&model);
    model.setLists(fixture.variables.lists(), QString());
    // Two headers and two variables, so 4 rows.
    const int heldRows = model.rowCount();

    // Looked up before the edits, because the last case deletes this very declaration.
    const auto x = fixture.declaration(u"--x");
    // The selector is put into the canvas state first, and the variable is then added under it: .b
    // exists already, while .c appears as a new ruleset at the end.
    const auto addTo = [&fixture](const QString &selector) {
        fixture.controller.modifyState(
            [&selector](canvas::CanvasState &state) { state.newVariableSelector = selector; });
        // A failed QCOMPARE returns only from this lambda. The failure is still recorded, but the
        // test function runs on.
        QCOMPARE(fixture.variables.addVariable(u"--new"_qs, u"3"_qs), canvas::EditResult::Accepted);
    };
    switch (change) {
    case 0:
        QCOMPARE(fixture.editor().updateVariable(x.id, x.rulesetId, u"9"_qs), canvas::EditResult::Accepted);
        break;
    case 1:
        addTo(u".c"_qs);
        break;
    case 2:
        addTo(u".b"_qs);
        break;
    case 3:
        fixture.editor().deleteVariable(x.id, x.rulesetId);
        break;
    }

    // Created after the edit, so only the second setLists is observed.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setLists(fixture.variables.lists(), QString());
    QCOMPARE(resets.isEmpty(), kept);
    if (kept) {
        // The rows held are told their texts changed, the rest is inserted.
        QCOMPARE(changes.size(), 1);
        // Argument 1 of dataChanged is the bottom right index. The one signal must reach down to
        // the last row held before, row 3, and not into rows that were inserted after it.
        QCOMPARE(changes[0][1].toModelIndex().row(), heldRows - 1);
    }
    QTEST(describeRows(model), "rows");
    QVERIFY(rowsFoundAgain(model));
    // Row 1 is --x below its header. It was kept and not rebuilt, so this makes sure that it
    // carries the new value and not the old one.
    if (change == 0)
        QCOMPARE(model.item(1).entry.value, u"9"_qs);
}

void tst_VariableLists::rowsMadeInPartsTakeThePlaceOfThoseShown_data()
{
    QTest::addColumn<QString>("css");
    // The list shown: its search, collapsed groups, and how many parts of
    // its derivation it holds (-1: all, and complete).
    QTest::addColumn<QString>("shownSearch");
    QTest::addColumn<QStringList>("shownCollapsed");
    QTest::addColumn<int>("shownParts");
    // The new list's.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("collapsed");
    // Whether the rows shown begin the new ones.
    QTest::addColumn<bool>("begins");

    const QString site = u":root{--a:1;--b:2} .x{color:red} .c{--c:3} .e{--d:4;--e:5}"_qs;
    // With 600 variables :root is too large for one part, so two parts hold .a and only the
    // beginning of :root.
    QString large = u".a{--a:1} :root{"_qs;
    for (int i = 0; i < 600; ++i)
        large += u"--t-"_qs + QString::number(i) + u':' + QString::number(i) + u';';
    large += u"} .z{--z:2}"_qs;

    QTest::newRow("the same list") << site << QString() << QStringList() << -1 << QString() << QStringList() << true;
    // The new list goes from the header of .c straight to that of .e, where the rows shown still
    // have --c.
    QTest::newRow("a group folded") << site << QString() << QStringList() << -1 << QString() << QStringList{u".c"_qs}
                                    << false;
    QTest::newRow("a group unfolded") << site << QString() << QStringList{u".c"_qs} << -1 << QString() << QStringList()
                                      << false;
    // A folded group has no items on either side, so its header with the count 2 is all there is
    // to compare.
    QTest::newRow("the last group folded in both")
        << site << QString() << QStringList{u".e"_qs} << -1 << QString() << QStringList{u".e"_qs} << true;
    QTest::newRow("a search typed") << site << QString() << QStringList() << -1 << u"d"_qs << QStringList() << false;
    QTest::newRow("a search cleared") << site << u"e"_qs << QStringList() << -1 << QString() << QStringList() << false;
    // Each custom property has a dash in its name, so this search hides nothing and the rows are
    // those of the list without a search.
    QTest::newRow("a search that keeps the first groups")
        << site << u"-"_qs << QStringList() << -1 << QString() << QStringList() << true;
    // The list shown has no groups or entries, and an empty list begins any other. The model does
    // have a row for it, the no-matches line, which is why this case still ends in a reset.
    QTest::newRow("nothing matches, then everything")
        << site << u"zzz"_qs << QStringList() << -1 << QString() << QStringList() << true;
    // The second part is that of .x, which adds no rows: what is shown is the header of :root with
    // its two variables.
    QTest::newRow("the beginning of the list, still filling")
        << site << QString() << QStringList() << 2 << QString() << QStringList() << true;
    // The last group shown is still filling, so its smaller count must not be held against it. In
    // a complete list the same difference would mean a changed group.
    QTest::newRow("the beginning of a large group, still filling")
        << large << QString() << QStringList() << 2 << QString() << QStringList() << true;
    // "t-5" is not found in .a, so the new list starts with :root and differs from the first row
    // on.
    QTest::newRow("the beginning of a large group, then searched")
        << large << QString() << QStringList() << 2 << u"t-5"_qs << QStringList() << false;
}

void tst_VariableLists::rowsMadeInPartsTakeThePlaceOfThoseShown()
{
    using Completeness = variables::VariablesListModel::Completeness;
    QFETCH(QString, css);
    QFETCH(QString, shownSearch);
    QFETCH(QStringList, shownCollapsed);
    QFETCH(int, shownParts);
    QFETCH(QString, search);
    QFETCH(QStringList, collapsed);

    test::VariablesFixture fixture(css);
    variables::VariableListDerivation shownDerivation(fixture.file->rulesets(), shownSearch,
                                                      collapsedIds(fixture, shownCollapsed));
    VariableLists shown;
    if (shownParts < 0) {
        shown = shownDerivation.derive();
    } else {
        for (int part = 0; part < shownParts; ++part)
            variables::appendVariableLists(shown, shownDerivation.derive(QDeadlineTimer(0)));
        // Guards the table: a partial case tests nothing if its parts already make up the whole
        // list.
        QVERIFY(!shownDerivation.isComplete());
    }
    const bool shownPartial = shownParts >= 0;
    variables::VariablesListModel model;
    QAbstractItemModelTester tester(&model);
    model.setLists(shown, shownSearch.trimmed(), shownPartial ? Completeness::Partial : Completeness::Complete);

    // With no time left, the new list comes a ruleset (or a few hundred
    // declarations) at a time; its rows are made and compared with those
    // shown as each part comes, and the comparison so far always says what
    // comparing the whole list as it is then says.
    variables::VariableListDerivation derivation(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed));
    variables::VariableRows rows;
    variables::ListBeginning beginning;
    while (!derivation.isComplete()) {
        rows.append(derivation.derive(QDeadlineTimer(0)));
        // The comparison is carried on with each part and needs the new lists as they stand now,
        // so it comes after the append.
        beginning.advance(model.lists(), shownPartial, rows.lists, derivation.isComplete());
        // A fresh ListBeginning has not advanced at all, so it compares everything anew and serves
        // as the measure for the one carried along.
        QCOMPARE(beginning.holds(model.lists(), shownPartial, rows.lists),
                 variables::ListBeginning().holds(model.lists(), shownPartial, rows.lists));
    }
    // Has to be read before the rows are moved into the model below.
    const bool begins = beginning.holds(model.lists(), shownPartial, rows.lists);
    QTEST(begins, "begins");

    // Taken in one go, they are the rows of the list given whole.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // The model is told whether its rows begin the new ones, and on that depends whether it keeps
    // them and inserts the rest or resets itself.
    model.setRows(std::move(rows), search.trimmed(), Completeness::Complete, begins);
    variables::VariablesListModel whole;
    whole.setLists(deriveVariableLists(fixture.file->rulesets(), search, collapsedIds(fixture, collapsed)),
                   search.trimmed());
    QCOMPARE(describeRows(model), describeRows(whole));
    QCOMPARE(model.lists().filteredEntries, whole.lists().filteredEntries);
    QCOMPARE(model.lists().filteredGroups, whole.lists().filteredGroups);
    QVERIFY(rowsFoundAgain(model));
    // Rows shown are either kept or replaced by a reset, never taken out one by one.
    QCOMPARE(removals.size(), 0);
    // The rows shown stay when they begin the new ones, unless only the
    // no-matches line would.
    QCOMPARE(resets.size(), begins && !shownSearch.startsWith(u"zzz") ? 0 : 1);
}

void tst_VariableLists::declarationsCountedInParts()
{
    // More rulesets than are counted between two looks at the clock.
    QString css;
    // Odd rulesets have two declarations and even ones have one, only half of them with a custom
    // property.
    for (int r = 0; r < 3000; ++r)
        css += u".r"_qs + QString::number(r) + (r % 2 ? u"{--a:1;color:red}"_qs : u"{margin:0}"_qs);
    test::VariablesFixture fixture(css);
    variables::VariableListDerivation derivation(fixture.file->rulesets(), QString(), {});
    // With no time left, each call counts on a little; the count comes once
    // every ruleset was counted.
    int calls = 1;
    std::optional<qsizetype> count = derivation.countDeclarations(QDeadlineTimer(0));
    // Each call must get some way forward even with its time used up, or this loop would not end.
    for (; !count; ++calls)
        count = derivation.countDeclarations(QDeadlineTimer(0));
    QVERIFY(calls > 1);
    // All declarations are counted, color and margin too, unlike entryCount, which takes in custom
    // properties alone.
    QCOMPARE(*count, qsizetype(1500 * 2 + 1500));
    // Asking again after the end gives the same number: nothing is counted twice.
    QCOMPARE(derivation.countDeclarations(QDeadlineTimer(0)), count);
    QCOMPARE(derivation.rulesetCount(), 3000);
}

void tst_VariableLists::groupsMatchEntries()
{
    // Every shown item is the entry at its flat index.
    test::VariablesFixture fixture(u":root{--a:1;--b:2} .x{--c:3} .y{--d:4;--e:5;--f:6}"_qs);
    // With .x collapsed, --c has no flat index and the others run from 0 for --a to 4 for --f.
    const VariableLists lists =
        deriveVariableLists(fixture.file->rulesets(), QString(), {fixture.ruleset(u".x")->id()});
    qsizetype next = 0;
    for (const VarGroup &group : lists.filteredGroups) {
        for (const VarGroup::Item &item : group.items) {
            QCOMPARE(item.flatIndex, next++);
            QCOMPARE(item.entry, lists.filteredEntries.at(item.flatIndex));
        }
    }
    // Also rules out an entry in the flat list that belongs to no group shown.
    QCOMPARE(next, lists.filteredEntries.size());
}

void tst_VariableLists::entriesCarryIds()
{
    test::VariablesFixture fixture(u".a{color:red;--x:1} .b{--y:var(--x)}"_qs);
    const QList<variables::VariableEntry> entries = variables::variableEntries(fixture.file->rulesets());
    QCOMPARE(entries.size(), 2);
    const auto y = fixture.declaration(u"--y");
    // Names can repeat, so an edit needs these two ids to reach the right declaration.
    QCOMPARE(entries[1].propertyId, y.id);
    QCOMPARE(entries[1].rulesetId, y.rulesetId);
    // The reference stays as written and is not replaced by the value of --x.
    QCOMPARE(entries[1].value, u"var(--x)"_qs);
}

void tst_VariableLists::aLongValueIsReadByItsStart()
{
    // A font inlined as a variable's value of 2 MB.
    const QString value = u"url(data:font/woff2;base64,"_qs + QString(2 * 1024 * 1024, u'Q') + u')';
    test::VariablesFixture fixture(u":root{--a:1;--font:"_qs + value + u"}"_qs);
    variables::VariablesListModel model;
    model.setLists(deriveVariableLists(fixture.file->rulesets(), QString(), {}), QString());
    QCOMPARE(model.rowCount(), 3); // the header and two variables
    // Only the text that is read out is shortened; the entry keeps the whole value.
    QCOMPARE(model.lists().filteredEntries.at(1).value, value);
    const QString read = model.data(model.index(2), Qt::AccessibleTextRole).toString();
    QVERIFY(read.startsWith(u"--font: url(data:font/woff2;base64,QQQ"_qs));
    // The limit applies to the value alone: the name with its colon and space comes on top, and
    // the added 1 is the ellipsis.
    QCOMPARE(read.size(), u"--font: "_qs.size() + velorin::look::shownTextLimit + 1);
    QVERIFY(read.endsWith(QChar(0x2026)));

    model.release();
    // A released model has no rows at all, not even the no-matches line that an empty complete
    // list would show.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.lists().filteredEntries.isEmpty());
}

void tst_VariableLists::rowIndex_data()
{
    // Declarations by their place among the file's ids (0 the lowest), and
    // the row each is put at, in the order they are put.
    QTest::addColumn<QList<int>>("declarations");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("in order") << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2, 3};
    QTest::newRow("a declaration left out") << QList<int>{0, 2, 3} << QList<int>{1, 2, 3};
    // The ids follow each other but the rows jump from 2 to 4, as they do where a header stands
    // between two groups.
    QTest::newRow("a row between") << QList<int>{0, 1, 2, 3} << QList<int>{1, 2, 4, 5};
    QTest::newRow("backwards") << QList<int>{4, 3, 2, 1, 0} << QList<int>{0, 1, 2, 3, 4};
    // Declaration 3 must stay at row 0 although 2 is put at row 3 and 4 at row 4, so its row can't
    // be worked out from its neighbours.
    QTest::newRow("one moved to the front") << QList<int>{3, 0, 1, 2, 4} << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("runs after each other") << QList<int>{2, 3, 0, 1} << QList<int>{0, 1, 2, 3};
}

void tst_VariableLists::rowIndex()
{
    // QFETCH makes local copies, so both lists can be added to at the end of the test.
    QFETCH(QList<int>, declarations);
    QFETCH(QList<int>, rows);

    test::VariablesFixture fixture(u".a{--a:1;color:red;--b:2;--c:3} .b{--d:4;--e:5}"_qs);
    QList<model::DeclarationId> ids;
    for (const model::CSSRulesetPtr &ruleset : fixture.file->rulesets()) {
        for (const model::CSSProperty &property : ruleset->properties())
            ids.append(property.id);
    }
    // The table names declarations by the rank of their ids, which need not be the order in which
    // the rulesets list them.
    std::sort(ids.begin(), ids.end());
    // Checks all ids against the first count pairs of the table. An id not yet put, or never put,
    // must give -1, so a count of 0 asks for an empty index. The lists are captured by reference,
    // so a pair added later is checked too.
    const auto verify = [&](const variables::VariableRowIndex &index, qsizetype count) {
        for (int d = 0; d < ids.size(); ++d) {
            const qsizetype at = declarations.indexOf(d);
            QCOMPARE(index.value(ids[d]), at >= 0 && at < count ? rows[at] : -1);
        }
    };

    variables::VariableRowIndex index;
    for (qsizetype i = 0; i < declarations.size(); ++i) {
        index.insert(ids[declarations[i]], rows[i]);
        // Checked after each insertion, so that one which disturbs an earlier row is caught at
        // once.
        verify(index, i + 1);
    }

    // Moved, it goes on where it was; what it was moved from is empty.
    const qsizetype kept = declarations.size() - 1;
    variables::VariableRowIndex moved(std::move(index));
    verify(index, 0);
    verify(moved, declarations.size());
    // Assigned back into the index that was emptied, which covers move assignment as well as move
    // construction.
    index = std::move(moved);
    verify(moved, 0);
    verify(index, declarations.size());
    // The next row after the last one put, for the id after the last one.
    const int next = declarations.last() + 1;
    // Skipped where that id has a row already: "backwards" ends with 0, and 1 is taken. "in order"
    // ends with 3 at row 3, so 4 goes to row 4.
    if (next < ids.size() && !declarations.contains(next)) {
        declarations.append(next);
        // kept still points at the last pair of the table, as it was taken before anything was
        // appended.
        rows.append(rows[kept] + 1);
        index.insert(ids[next], rows.last());
    }
    verify(index, declarations.size());
}

// The tests need an event loop but no window, so a main without a GUI application is enough. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_VariableLists)
#include "tst_variablelists.moc"
