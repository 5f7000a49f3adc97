/*
 * Checks what code::mergeParse keeps when a newly parsed text is merged into an existing CSSFile.
 * A file is built from one text and its rulesets or declarations are remembered; then another text
 * is parsed and merged, and the survivors are recognised, rulesets by being the same object and
 * declarations by their id. The ruleset test also compares the merged content with a fresh parse
 * of the new text, so that identity is not kept at the price of stale text.
 */
#include "ModelDump.h"

#include "code/RulesetMerge.h"
#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QTest>

using namespace velorin;
using velorin::model::CSSFile;
using velorin::model::CSSRulesetList;

class tst_RulesetMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rulesetsKeepTheirIdentity_data();
    void rulesetsKeepTheirIdentity();
    void unchangedDeclarationsKeepTheirIds_data();
    void unchangedDeclarationsKeepTheirIds();
    void fileCommentsAreReplaced();
};

namespace {

std::shared_ptr<CSSFile> fileOf(const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/merge/site.css")), text);
}

// Each ruleset of the file after the merge as "old N" (the N-th ruleset
// before, same object) or "new".
QStringList provenance(const CSSRulesetList &before, const CSSRulesetList &after)
{
    QStringList lines;
    for (const auto &ruleset : after) {
        const qsizetype index = before.indexOf(ruleset);
        lines.append(index >= 0 ? QStringLiteral("old %1").arg(index) : QStringLiteral("new"));
    }
    return lines;
}

} // namespace

void tst_RulesetMerge::rulesetsKeepTheirIdentity_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("expected");

    // Both old rules are called .item, so order decides: the first pairs with the first, even
    // though c: 3 was added to it, and the second with the second, with the new .x between them.
    QTest::newRow("two rules of one selector pair in order")
        << ".item { a: 1 }\n.item { b: 2 }"
        << ".item { a: 1; c: 3 }\n.x {}\n.item { b: 2 }" << QStringList{"old 0", "new", "old 1"};
    QTest::newRow("an edited selector is a new ruleset")
        << ".item { a: 1 }\n.x { b: 2 }"
        << ".card { a: 1 }\n.x { b: 2 }" << QStringList{"new", "old 1"};
    // The first two rules are the same in both texts and pair as 0 and 1. That leaves old 2 (.a)
    // and old 3 (.b) for the rest, so the swapped rules come out as 3, then 2.
    QTest::newRow("rules after the same first ones pair among themselves")
        << ".a {}\n.b {}\n.a { x: y }\n.b { z: w }"
        << ".a {}\n.b {}\n.x {}\n.b { z: w }\n.a { x: y }" << QStringList{"old 0", "old 1", "new", "old 3", "old 2"};
    QTest::newRow("a rule added after all the same ones")
        << ".a {}\n.b {}"
        << ".a {}\n.b {}\n.a {}" << QStringList{"old 0", "old 1", "new"};
    QTest::newRow("reordered text reorders the same objects")
        << ".a {}\n.b {}\n.c {}"
        << ".c {}\n.a {}\n.b {}" << QStringList{"old 2", "old 0", "old 1"};
    QTest::newRow("a deleted rule leaves, the others stay") << ".a {}\n.b {}\n.c {}"
                                                            << ".a {}\n.c {}" << QStringList{"old 0", "old 2"};
    // Both raw blocks have a changed text, so only their order among the raw blocks can pair them.
    QTest::newRow("raw blocks pair in order with raw blocks")
        << "@import url(a.css);\n.x {}\n@font-face { font-family: A; }"
        << "@import url(b.css);\n.x {}\n@font-face { font-family: B; }" << QStringList{"old 0", "old 1", "old 2"};
    QTest::newRow("a media condition changed around a rule keeps it")
        << ".a { x: y }\n.b {}"
        << "@media print {\n.a { x: y }\n}\n.b {}" << QStringList{"old 0", "old 1"};
    QTest::newRow("nested rules keep their identity")
        << ".p { x: y; &:hover { z: w } }"
        << ".p { x: v; &:hover { z: w; q: r } }" << QStringList{"old 0", "old 1"};
    QTest::newRow("canonically equal selectors pair")
        << QString::fromUtf8(".caf\u00e9 {}") << QString::fromUtf8(".cafe\u0301 { x: y }") << QStringList{"old 0"};
    // The comment never ends and takes in both rules, so no ruleset is left. That the text itself
    // is kept shows in the comparison of the dumps.
    QTest::newRow("an unclosed comment above the rules keeps every byte")
        << ".a { x: y }\n.b { z: w }"
        << "/*\n.a { x: y }\n.b { z: w }" << QStringList{};
    QTest::newRow("an unclosed brace above the rules keeps every byte")
        << ".a { x: y }\n.b { z: w }"
        << "{\n.a { x: y }\n.b { z: w }" << QStringList{"new"};
}

void tst_RulesetMerge::rulesetsKeepTheirIdentity()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, expected);

    const auto file = fileOf(before);
    // A copy, taken before the merge changes the file's list. The numbers in "old N" are indices
    // into it.
    const CSSRulesetList old = file->rulesets();
    code::mergeParse(*file, model::CSSParser::parseFull(after));

    QCOMPARE(provenance(old, file->rulesets()), expected);
    // The model holds what the text says, comments and raw text included.
    // (A kept ruleset keeps its selector as it was written before, which
    // may be another canonically equivalent form.)
    const auto composed = [](QStringList lines) {
        // Levels only the way accented characters are composed; any other difference between the
        // dumps still fails.
        for (QString &line : lines)
            line = line.normalized(QString::NormalizationForm_C);
        return lines;
    };
    QCOMPARE(composed(test::dump(*file)), composed(test::parseAndDump(after)));
}

void tst_RulesetMerge::unchangedDeclarationsKeepTheirIds_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // For each declaration after the merge: the index of the declaration it
    // took the id of, or -1 for a new id.
    QTest::addColumn<QList<int>>("expected");

    // A declaration with a changed value counts as a new one: y gets a new id, while x and z
    // around it keep theirs.
    QTest::newRow("one value edited") << ".a { x: 1; y: 2; z: 3 }"
                                      << ".a { x: 1; y: 5; z: 3 }" << QList<int>{0, -1, 2};
    QTest::newRow("declarations swapped") << ".a { x: 1; y: 2 }"
                                          << ".a { y: 2; x: 1 }" << QList<int>{1, 0};
    // Equal declarations cannot be told apart, so they are taken in order. The first x: 1 keeps
    // the id at index 0 and the second the one at 1, although w now stands before them.
    QTest::newRow("equal declarations pair in order") << ".a { x: 1; x: 1 }"
                                                      << ".a { w: 0; x: 1; x: 1 }" << QList<int>{-1, 0, 1};
    QTest::newRow("a comment added makes it changed") << ".a { x: 1 }"
                                                      << ".a { /* c */ x: 1 }" << QList<int>{-1};
    QTest::newRow("a declaration deleted") << ".a { x: 1; y: 2; z: 3 }"
                                           << ".a { x: 1; z: 3 }" << QList<int>{0, 2};
}

void tst_RulesetMerge::unchangedDeclarationsKeepTheirIds()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, expected);

    const auto file = fileOf(before);
    const auto ruleset = file->rulesets().constFirst();
    // Copied, because the merge changes the declarations of this same ruleset. A reference could
    // show the new ones on both sides of the comparison.
    const auto old = ruleset->properties();
    code::mergeParse(*file, model::CSSParser::parseFull(after));

    // The ruleset must still be the same object. Otherwise the loop below would look at
    // declarations that are no longer the file's.
    QCOMPARE(file->rulesets().constFirst(), ruleset);
    QList<int> taken;
    for (const auto &property : ruleset->properties()) {
        int index = -1;
        for (int k = 0; k < old.size(); ++k) {
            if (old[k].id == property.id)
                index = k;
        }
        taken.append(index);
    }
    QCOMPARE(taken, expected);
}

void tst_RulesetMerge::fileCommentsAreReplaced()
{
    const auto file = fileOf(QStringLiteral("/* head */\n\n.a {}\n/* tail */"));
    code::mergeParse(*file, model::CSSParser::parseFull(QStringLiteral(".a {}\n/* end */")));
    // The new text has no comment before its rule, so the old header must go. The trailer is
    // replaced, not added to.
    QCOMPARE(file->headerComments(), QStringList());
    QCOMPARE(file->trailerComments(), QStringList{QStringLiteral("/* end */")});
}

QTEST_GUILESS_MAIN(tst_RulesetMerge)
#include "tst_rulesetmerge.moc"
