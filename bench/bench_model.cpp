// The model's derived values on generated stylesheets:
// - the dirty-flag recomputation that follows markChanged() on about 1 MB,
//   for a file that is unchanged and for one edited in its last rule before
//   the runs, and unchanged with a cold allocator (all free memory handed
//   back to the system before each run, so whatever the recomputation
//   allocates afresh costs page faults), also for a file written with CR LF
//   line ends. The file keeps its written text in pieces and nothing is
//   written between runs, so each run only finds that nothing changed; the
//   cost of an edit is measured by BM_PanelKeystroke in bench_cards;
// - CSSFile::variables() on a file of 10,000 rulesets, after an edit of one
//   ruleset (only it is read again), after an edit of every ruleset (all
//   are), and read again unchanged (cached).

#include "StylesheetGenerator.h"

#include "model/CSSFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QUrl>

#include <malloc.h>

#include <memory>

using namespace velorin;
using velorin::model::CSSFile;
using velorin::model::CSSProperty;
using velorin::model::CSSRulesetList;

namespace {

constexpr qsizetype OneMegabyte = 1024 * 1024;
constexpr qsizetype TenThousandRulesets = 10000;

const QUrl &benchUrl()
{
    static const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/site.css"));
    return url;
}

// The generated stylesheet as the writer lays it out, so a file loaded from
// it is unchanged until edited.
const QString &savedStylesheet()
{
    static const QString text = CSSFile::load(benchUrl(), bench::generateStylesheet(OneMegabyte))->generateCSS();
    return text;
}

// Runs the event loop until the file has recomputed its flag once.
void recompute(CSSFile &file, bool &written)
{
    written = false;
    file.markChanged();
    while (!written)
        QCoreApplication::processEvents();
}

// savedStylesheet() with CR LF line ends.
const QString &savedCrLfStylesheet()
{
    static const QString text = QString(savedStylesheet()).replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

enum class Allocator { Warm, Cold };
enum class LineEnds { Lf, CrLf };
enum class Layout { Writer, Other }; // of the text the file is read from

void runMarkChanged(benchmark::State &state, bool editLastRule, Allocator allocator = Allocator::Warm,
                    LineEnds lineEnds = LineEnds::Lf, Layout layout = Layout::Writer)
{
    static const QString otherLayout = bench::generateStylesheet(OneMegabyte);
    const QString &read = layout == Layout::Other ? otherLayout
        : lineEnds == LineEnds::CrLf              ? savedCrLfStylesheet()
                                                  : savedStylesheet();
    const auto file = CSSFile::load(benchUrl(), read);
    if (editLastRule) {
        for (qsizetype i = file->rulesets().size() - 1; i >= 0; --i) {
            const auto &ruleset = file->rulesets().at(i);
            if (ruleset->properties().isEmpty())
                continue;
            ruleset->modifyProperties(
                [](QList<CSSProperty> &properties) { properties.last().value += QStringLiteral(" !important"); });
            break;
        }
    }
    bool written = false;
    QObject::connect(file.get(), &CSSFile::changed, file.get(), [&written] { written = true; });

    for (auto _ : state) {
        if (allocator == Allocator::Cold) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        recompute(*file, written);
    }

    if (file->hasUnsavedChanges() != editLastRule)
        state.SkipWithError("the flag does not match the edit");
    state.SetBytesProcessed(state.iterations() * savedStylesheet().toUtf8().size());
    state.counters["chars"] = double(savedStylesheet().size());
}

void BM_MarkChangedRecompute_Unchanged(benchmark::State &state)
{
    runMarkChanged(state, false);
}

void BM_MarkChangedRecompute_LastRuleEdited(benchmark::State &state)
{
    runMarkChanged(state, true);
}

// A file Velorin did not write: an edit compares with the text read and
// with what the writer made of it.
void BM_MarkChangedRecompute_OtherLayoutEdited(benchmark::State &state)
{
    runMarkChanged(state, true, Allocator::Warm, LineEnds::Lf, Layout::Other);
}

void BM_MarkChangedRecompute_ColdAllocator(benchmark::State &state)
{
    runMarkChanged(state, false, Allocator::Cold);
}

void BM_MarkChangedRecompute_CrLfColdAllocator(benchmark::State &state)
{
    runMarkChanged(state, false, Allocator::Cold, LineEnds::CrLf);
}

// The first 10,000 rulesets of a generated stylesheet big enough to hold
// them, custom properties and @media blocks included.
std::shared_ptr<CSSFile> tenThousandRulesetFile()
{
    qsizetype bytes = OneMegabyte;
    for (;;) {
        const auto file = CSSFile::load(benchUrl(), bench::generateStylesheet(bytes));
        if (file->rulesets().size() >= TenThousandRulesets) {
            file->setRulesets(file->rulesets().first(TenThousandRulesets));
            return file;
        }
        bytes *= 2;
    }
}

enum class Written { None, One, All };

void runVariables(benchmark::State &state, Written written)
{
    const auto file = tenThousandRulesetFile();
    qsizetype declarations = 0;
    for (const auto &ruleset : file->rulesets())
        declarations += ruleset->properties().size();

    qsizetype count = 0;
    const auto touch = [](const model::CSSRulesetPtr &ruleset) {
        ruleset->modifyProperties([](QList<model::CSSProperty> &) {});
    };
    const model::CSSRulesetPtr middle = file->rulesets()[file->rulesets().size() / 2];
    for (auto _ : state) {
        if (written == Written::One) {
            touch(middle);
        } else if (written == Written::All) {
            for (const model::CSSRulesetPtr &ruleset : file->rulesets())
                touch(ruleset);
        }
        const model::CSSVariables variables = file->variables();
        count = variables.size();
        benchmark::DoNotOptimize(variables.constBegin());
    }
    state.counters["rulesets"] = double(file->rulesets().size());
    state.counters["declarations"] = double(declarations);
    state.counters["variables"] = double(count);
}

void BM_Variables_OneRulesetWritten(benchmark::State &state)
{
    runVariables(state, Written::One);
}

void BM_Variables_EveryRulesetWritten(benchmark::State &state)
{
    runVariables(state, Written::All);
}

void BM_Variables_Cached(benchmark::State &state)
{
    runVariables(state, Written::None);
}

BENCHMARK(BM_MarkChangedRecompute_Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecompute_LastRuleEdited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecompute_OtherLayoutEdited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecompute_ColdAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecompute_CrLfColdAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variables_OneRulesetWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Variables_EveryRulesetWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Variables_Cached)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    // markChanged() does its work on the event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
