/*
 * Checks the ruleset and variable counts of a stylesheet and the short text made from them. The
 * counts are taken from parsed CSS, from rulesets built by hand and from a file that is edited
 * step by step, where they are compared with a fresh recount. A raw block does not count as a
 * ruleset, and a variable is a declaration whose name starts with two hyphens.
 */
#include "model/CSSFile.h"
#include "model/CSSParser.h"
#include "sidebar/FileStatistics.h"

#include <QTest>

using namespace velorin::sidebar;
using velorin::model::CSSFile;
using velorin::model::CSSProperty;
using velorin::model::CSSRuleset;
using velorin::model::CSSRulesetList;

class tst_FileStatistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsedFile_data();
    void parsedFile();
    void countsFollowEdits();
    void declarationNames_data();
    void declarationNames();
    void text_data();
    void text();
};

void tst_FileStatistics::parsedFile_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("expected");

    // A count of zero rulesets is still written out, while a count of zero variables drops its
    // part and the separator.
    QTest::newRow("no rulesets") << QString() << QStringLiteral("0 rulesets");
    QTest::newRow("comment only") << QStringLiteral("/* nothing */") << QStringLiteral("0 rulesets");
    // The block is kept raw, so neither the rule nor the --not-counted inside it adds to the
    // counts.
    QTest::newRow("raw at-rule not counted")
        << QStringLiteral("@font-face { font-family: X; --not-counted: 1; src: url(x.woff); }")
        << QStringLiteral("0 rulesets");
    QTest::newRow("one ruleset, one variable")
        << QStringLiteral(":root { --accent: red; }") << QStringLiteral("1 ruleset · 1 var");
    QTest::newRow("one ruleset, no variable") << QStringLiteral("a { color: red; }") << QStringLiteral("1 ruleset");
    // Declarations are counted, not distinct names: --gap is declared twice and gives 2 vars.
    QTest::newRow("same variable in two rulesets")
        << QStringLiteral(":root { --gap: 1px; } .dark { --gap: 2px; color: red; }")
        << QStringLiteral("2 rulesets · 2 vars");
    // The two rules for a make 2; the @media around the second adds nothing.
    QTest::newRow("rule inside @media counts once")
        << QStringLiteral("a { color: red; } @media (min-width: 10px) { a { color: blue; } }")
        << QStringLiteral("2 rulesets");
    // Neither @keyframes nor its from and to steps count. Only the rule for a does, with --x and
    // --y.
    QTest::newRow("keyframes beside rules")
        << QStringLiteral("@keyframes spin { from { opacity: 0; } to { opacity: 1; } } a { --x: 1; --y: 2; }")
        << QStringLiteral("1 ruleset · 2 vars");
}

void tst_FileStatistics::parsedFile()
{
    QFETCH(QString, css);
    QFETCH(QString, expected);
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/x.css")), css);

    // Taken before variables() is called on the file. Both checks must give the same text, whether
    // or not the variables have been read.
    QCOMPARE(FileStatistics::of(*file).text(), expected);
    // Also once the file's variables were read, as the views of the shown
    // file read them.
    file->variables();
    QCOMPARE(FileStatistics::of(*file).text(), expected);
}

void tst_FileStatistics::countsFollowEdits()
{
    // The counts kept with the file's variables follow the rulesets put in
    // and taken out, and a raw block given or taken in place.
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/x.css")),
                                    QStringLiteral("a { --x: 1; } @font-face { font-family: X; } b { color: red; }"));
    // The variables are read before the first edit, so that kept counts exist which the edits can
    // put out of date.
    file->variables();
    // Counts afresh from the rulesets on each call, without FileStatistics::of(), which would only
    // be compared with itself. It captures the file by reference and so sees the state after each
    // edit.
    const auto walked = [&file] {
        FileStatistics statistics;
        for (const auto &ruleset : file->rulesets()) {
            statistics.rulesets += ruleset->hasRawBlock() ? 0 : 1;
            for (const CSSProperty &property : ruleset->properties())
                statistics.variables += property.name.startsWith(u"--") ? 1 : 0;
        }
        return statistics;
    };
    // The rules a and b count, the raw @font-face does not, and --x is the one variable.
    QCOMPARE(FileStatistics::of(*file), (FileStatistics{2, 1}));

    auto raw = std::make_shared<CSSRuleset>(QStringLiteral("@font-face"), QList<CSSProperty>{});
    raw->setRawBlock(QStringLiteral("@font-face { font-family: Y; }"));
    // Rule a, which held the only variable, gives way to a raw block and an empty rule c. Now c
    // and b count: {2, 0}.
    file->replaceRulesets(0, 1, {raw, std::make_shared<CSSRuleset>(QStringLiteral("c"), QList<CSSProperty>{})});
    QCOMPARE(FileStatistics::of(*file), walked());
    QCOMPARE(FileStatistics::of(*file), (FileStatistics{2, 0}));

    // Rule b turns raw in place, with no call on the file itself, and the count must still drop
    // from 2 to 1.
    file->rulesets().last()->setRawBlock(QStringLiteral("@page { margin: 0; }"));
    QCOMPARE(FileStatistics::of(*file), walked());
    QCOMPARE(FileStatistics::of(*file), (FileStatistics{1, 0}));

    // With c gone only raw blocks are left, and the recount is {0, 0}. Adding d with --y then
    // makes {1, 1}.
    file->replaceRulesets(1, 3, {});
    QCOMPARE(FileStatistics::of(*file), walked());
    // The other way to edit: the caller changes the list itself inside a callback.
    file->modifyRulesets([](CSSRulesetList &rulesets) {
        rulesets.append(std::make_shared<CSSRuleset>(QStringLiteral("d"),
                                                     QList<CSSProperty>{{QStringLiteral("--y"), QStringLiteral("2")}}));
    });
    QCOMPARE(FileStatistics::of(*file), walked());
    QCOMPARE(FileStatistics::of(*file), (FileStatistics{1, 1}));
}

void tst_FileStatistics::declarationNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("variables");

    QTest::newRow("custom property") << QStringLiteral("--accent") << 1;
    QTest::newRow("exactly two hyphens") << QStringLiteral("--") << 1;
    QTest::newRow("one leading hyphen") << QStringLiteral("-webkit-appearance") << 0;
    QTest::newRow("two hyphens inside") << QStringLiteral("a--b") << 0;
    QTest::newRow("ordinary property") << QStringLiteral("color") << 0;
    // The name is not trimmed before the test, so a leading space hides the hyphens.
    QTest::newRow("prefix is case-sensitive on the name as written") << QStringLiteral(" --x") << 0;
}

void tst_FileStatistics::declarationNames()
{
    QFETCH(QString, name);
    QFETCH(int, variables);
    // Built by hand instead of parsed, so that a name such as " --x" reaches the count with its
    // space.
    const CSSRulesetList rulesets{
        std::make_shared<CSSRuleset>(QStringLiteral("a"), QList<CSSProperty>{{name, QStringLiteral("1")}})};
    const CSSFile file(QUrl::fromLocalFile(QStringLiteral("/tmp/x.css")), rulesets, QString());

    QCOMPARE(FileStatistics::of(file), (FileStatistics{1, variables}));
}

void tst_FileStatistics::text_data()
{
    QTest::addColumn<int>("rulesets");
    QTest::addColumn<int>("variables");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0 << 0 << QStringLiteral("0 rulesets");
    QTest::newRow("one") << 1 << 0 << QStringLiteral("1 ruleset");
    // Singular and plural are chosen for each part on its own.
    QTest::newRow("several with one variable") << 3 << 1 << QStringLiteral("3 rulesets · 1 var");
    QTest::newRow("several with several variables") << 12 << 4 << QStringLiteral("12 rulesets · 4 vars");
    QTest::newRow("variables without rulesets") << 0 << 2 << QStringLiteral("0 rulesets · 2 vars");
}

void tst_FileStatistics::text()
{
    QFETCH(int, rulesets);
    QFETCH(int, variables);
    QFETCH(QString, expected);

    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE((FileStatistics{rulesets, variables}).text(), expected);
    // The separator is a middle dot between spaces.
    if (variables > 0)
        QVERIFY(expected.contains(QStringLiteral(" \u00B7 ")));
}

QTEST_GUILESS_MAIN(tst_FileStatistics)
#include "tst_filestatistics.moc"
