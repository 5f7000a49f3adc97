// The lists behind the variables tab: which declarations are listed, how a
// search narrows them, how groups collapse and how flat indexes run.

#include "VariablesFixture.h"

#include "look/ShownText.h"
#include "variables/VariableList.h"
#include "variables/VariablesListModel.h"

#include <QTest>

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
        out.append(group.selector + u'(' + QString::number(group.totalCount) + u")["_qs + items.join(u',') + u']');
    }
    return out.join(u' ');
}

QString describeEntries(const VariableLists &lists)
{
    QStringList names;
    for (const variables::VariableEntry &entry : lists.filteredEntries)
        names.append(entry.name);
    return names.join(u',');
}

} // namespace

class tst_VariableLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derive_data();
    void derive();
    void groupsMatchEntries();
    void entriesCarryIds();
    void aLongValueIsReadByItsStart();
};

void tst_VariableLists::derive_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("search");
    // Selectors of collapsed groups; "#n" after one picks its nth ruleset.
    QTest::addColumn<QStringList>("collapsed");
    QTest::addColumn<qsizetype>("entryCount");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("entries");

    const QString site = u":root{--brand:#2F7CF6;--space:4px;color:red} .card{--radius:8px;color:var(--brand)} "
                         u".x{padding:0}"_qs;

    QTest::newRow("no rulesets") << QString() << QString() << QStringList() << qsizetype(0) << QString() << QString();
    QTest::newRow("no custom properties") << u".a{color:red} @import url(x.css);"_qs << QString() << QStringList()
                                          << qsizetype(0) << QString() << QString();
    QTest::newRow("grouped by ruleset in document order")
        << site << QString() << QStringList() << qsizetype(3)
        << u":root(2)[0:--brand,1:--space] .card(1)[2:--radius]"_qs << u"--brand,--space,--radius"_qs;
    QTest::newRow("only a leading double dash counts")
        << u".a{--:x;-a:y;a--b:z;--ok:1}"_qs << QString() << QStringList() << qsizetype(2) << u".a(2)[0:--,1:--ok]"_qs
        << u"--,--ok"_qs;
    QTest::newRow("blank search lists all")
        << site << u" \t "_qs << QStringList() << qsizetype(3)
        << u":root(2)[0:--brand,1:--space] .card(1)[2:--radius]"_qs << u"--brand,--space,--radius"_qs;
    QTest::newRow("search ignores case in values")
        << site << u"2f7c"_qs << QStringList() << qsizetype(3) << u":root(1)[0:--brand]"_qs << u"--brand"_qs;
    QTest::newRow("search by name, trimmed")
        << site << u"  SPACE "_qs << QStringList() << qsizetype(3) << u":root(1)[0:--space]"_qs << u"--space"_qs;
    QTest::newRow("search finds references in values")
        << u":root{--brand:blue} .b{--link:var(--brand)} .c{--other:1}"_qs << u"Brand"_qs << QStringList()
        << qsizetype(3) << u":root(1)[0:--brand] .b(1)[1:--link]"_qs << u"--brand,--link"_qs;
    QTest::newRow("canonically equivalent text matches")
        << u".a{--caf\u00e9:1;--cafe\u0301x:2;--cafe:3}"_qs << u"CAF\u00c9"_qs << QStringList() << qsizetype(3)
        << u".a(2)[0:--caf\u00e9,1:--cafe\u0301x]"_qs << u"--caf\u00e9,--cafe\u0301x"_qs;
    QTest::newRow("search without matches")
        << site << u"zzz"_qs << QStringList() << qsizetype(3) << QString() << QString();
    QTest::newRow("collapsed group keeps its header and count, later flat indexes close up")
        << u":root{--a:1;--b:2;--c:3} .d{--d:4;--e:5}"_qs << QString() << QStringList{u":root"_qs} << qsizetype(5)
        << u":root(3)[] .d(2)[0:--d,1:--e]"_qs << u"--d,--e"_qs;
    QTest::newRow("all matching groups collapsed") << site << u"a"_qs << QStringList{u":root"_qs, u".card"_qs}
                                                   << qsizetype(3) << u":root(2)[] .card(1)[]"_qs << QString();
    QTest::newRow("a collapsed ruleset without matches has no group")
        << site << u"radius"_qs << QStringList{u":root"_qs} << qsizetype(3) << u".card(1)[0:--radius]"_qs
        << u"--radius"_qs;
    QTest::newRow("same selector twice, one in @media, makes two groups")
        << u":root{--a:1} @media (min-width: 1px){:root{--a:2}}"_qs << QString() << QStringList{u":root#1"_qs}
        << qsizetype(2) << u":root(1)[0:--a] :root(1)[]"_qs << u"--a"_qs;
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
    QSet<canvas::RulesetId> collapsedIds;
    for (const QString &group : std::as_const(collapsed)) {
        const qsizetype hash = group.indexOf(u'#');
        collapsedIds.insert(hash < 0 ? fixture.ruleset(group)->id()
                                     : fixture.ruleset(group.first(hash), group.sliced(hash + 1).toInt())->id());
    }
    const VariableLists lists = deriveVariableLists(fixture.file->rulesets(), search, collapsedIds);
    QTEST(lists.entryCount, "entryCount");
    QTEST(describeGroups(lists), "groups");
    QTEST(describeEntries(lists), "entries");
}

void tst_VariableLists::groupsMatchEntries()
{
    // Every shown item is the entry at its flat index.
    test::VariablesFixture fixture(u":root{--a:1;--b:2} .x{--c:3} .y{--d:4;--e:5;--f:6}"_qs);
    const VariableLists lists =
        deriveVariableLists(fixture.file->rulesets(), QString(), {fixture.ruleset(u".x")->id()});
    qsizetype next = 0;
    for (const VarGroup &group : lists.filteredGroups) {
        for (const VarGroup::Item &item : group.items) {
            QCOMPARE(item.flatIndex, next++);
            QCOMPARE(item.entry, lists.filteredEntries.at(item.flatIndex));
        }
    }
    QCOMPARE(next, lists.filteredEntries.size());
}

void tst_VariableLists::entriesCarryIds()
{
    test::VariablesFixture fixture(u".a{color:red;--x:1} .b{--y:var(--x)}"_qs);
    const QList<variables::VariableEntry> entries = variables::variableEntries(fixture.file->rulesets());
    QCOMPARE(entries.size(), 2);
    const auto y = fixture.declaration(u"--y");
    QCOMPARE(entries[1].propertyId, y.id);
    QCOMPARE(entries[1].rulesetId, y.rulesetId);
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
    QCOMPARE(model.lists().filteredEntries.at(1).value, value);
    const QString read = model.data(model.index(2), Qt::AccessibleTextRole).toString();
    QVERIFY(read.startsWith(u"--font: url(data:font/woff2;base64,QQQ"_qs));
    QCOMPARE(read.size(), u"--font: "_qs.size() + velorin::look::shownTextLimit + 1);
    QVERIFY(read.endsWith(QChar(0x2026)));

    model.release();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.lists().filteredEntries.isEmpty());
}

QTEST_GUILESS_MAIN(tst_VariableLists)
#include "tst_variablelists.moc"
