// Checks that a generated stylesheet exercises the parser and writer: many
// rulesets, raw at-rule blocks, rules inside @media and rules written nested,
// and writer output that reads back to the same text. Prints one summary
// line; exits 1 when a check fails.
//
// Usage: check_corpus [BYTES [SEED]]   (default 1 MB, seed 1)

#include "StylesheetGenerator.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QUrl>

#include <cstdio>
#include <cstdlib>

using namespace velorin;
using velorin::model::CSSFile;

namespace {

struct Census
{
    qsizetype rulesets = 0;
    qsizetype rawBlocks = 0;
    qsizetype inMedia = 0;
    qsizetype nested = 0;
    qsizetype declarations = 0;
    qsizetype comments = 0;
};

Census censusOf(const model::CSSParseResult &result)
{
    Census census;
    census.rulesets = result.rulesets.size();
    census.comments = result.headerComments.size() + result.trailerComments.size();
    for (const model::CSSRulesetPtr &ruleset : std::as_const(result.rulesets)) {
        census.rawBlocks += ruleset->rawBlock().has_value();
        census.inMedia += ruleset->mediaQuery().has_value();
        census.nested += ruleset->nestedParent().has_value();
        census.declarations += ruleset->properties().size();
        census.comments += ruleset->leadingComments().size() + ruleset->footerComments().size();
        for (const model::CSSProperty &property : ruleset->properties())
            census.comments += property.leadingComments.size() + property.trailingComment.has_value();
    }
    return census;
}

// The 1-based line and column of the first difference, for the report.
void printFirstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const qsizetype line = QStringView(a).first(i).count(QLatin1Char('\n')) + 1;
    std::fprintf(stderr, "first difference at offset %lld, line %lld:\n  first:  %s\n  second: %s\n", qlonglong(i),
                 qlonglong(line), qPrintable(a.mid(qMax<qsizetype>(0, i - 40), 80)),
                 qPrintable(b.mid(qMax<qsizetype>(0, i - 40), 80)));
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype bytes = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1024 * 1024;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 1;
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/generated.css"));

    const QString text = bench::generateStylesheet(bytes, seed);
    bool ok = true;
    const auto fail = [&ok](const char *what) {
        std::fprintf(stderr, "check_corpus: %s\n", what);
        ok = false;
    };

    if (text != bench::generateStylesheet(bytes, seed))
        fail("the same size and seed gave different text");
    if (text == bench::generateStylesheet(bytes, seed + 1))
        fail("another seed gave the same text");

    const Census census = censusOf(model::CSSParser::parseFull(text));
    if (census.rulesets < bytes / 1024)
        fail("fewer than one ruleset per KB");
    if (census.rawBlocks == 0)
        fail("no raw at-rule blocks");
    if (census.inMedia == 0)
        fail("no rules inside @media");
    if (census.nested == 0)
        fail("no nested rules");

    // The writer's text is a fixed point: reading it back and writing again
    // gives it unchanged.
    const QString written = CSSFile::load(url, text)->generateCSS();
    const QString rewritten = CSSFile::load(url, written)->generateCSS();
    const bool stable = written == rewritten;
    if (!stable) {
        fail("generateCSS() of the parsed output differs from the output");
        printFirstDifference(written, rewritten);
    }

    std::printf("%lld bytes (seed %u): %lld rulesets, %lld raw blocks, %lld in @media, %lld nested, "
                "%lld declarations, %lld comments; written %lld chars, rewrite %s\n",
                qlonglong(text.toUtf8().size()), seed, qlonglong(census.rulesets), qlonglong(census.rawBlocks),
                qlonglong(census.inMedia), qlonglong(census.nested), qlonglong(census.declarations),
                qlonglong(census.comments), qlonglong(written.size()), stable ? "identical" : "DIFFERS");
    return ok ? 0 : 1;
}
