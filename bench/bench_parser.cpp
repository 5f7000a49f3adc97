// Parser and writer throughput on generated stylesheets of 100 KB and 1 MB,
// and on real stylesheets named by VELORIN_BENCH_FILES (colon-separated
// paths). Bytes per second count the stylesheet's UTF-8 bytes in every
// benchmark, the generate step included, so the three rates compare.
// Hostile nesting is read in time linear in its length: 1 MB of "{" (the
// budget is 50 ms in a Release build) and ".a{" 100,000 times; so is deep
// nesting as people write it: rules with a declaration each, nested 10,000
// deep (20 ms), and the 3 MB of balanced braces that 1 MB of "{" is once
// saved (100 ms).

#include "StylesheetGenerator.h"

#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velorin;
using velorin::model::CSSFile;
using velorin::model::CSSParseResult;

namespace {

struct Stylesheet
{
    QString text;
    qint64 bytes = 0; // UTF-8, as on disk
};

// Generated once per size and kept for the whole run, outside any timing.
const Stylesheet &generatedStylesheet(qsizetype bytes)
{
    static std::map<qsizetype, Stylesheet> cache;
    auto it = cache.find(bytes);
    if (it == cache.end()) {
        QString text = bench::generateStylesheet(bytes);
        const qint64 utf8Bytes = text.toUtf8().size();
        it = cache.emplace(bytes, Stylesheet{std::move(text), utf8Bytes}).first;
    }
    return it->second;
}

const QUrl &benchUrl()
{
    static const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/site.css"));
    return url;
}

// The parse result's destruction is left out of the time: the application
// keeps what it parses.
void runParse(benchmark::State &state, const Stylesheet &sheet)
{
    qsizetype rulesets = 0;
    for (auto _ : state) {
        CSSParseResult result = model::CSSParser::parseFull(sheet.text);
        rulesets = result.rulesets.size();
        benchmark::DoNotOptimize(result.rulesets.data());
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * sheet.bytes);
    state.counters["rulesets"] = double(rulesets);
}

void runGenerate(benchmark::State &state, const Stylesheet &sheet)
{
    const std::shared_ptr<CSSFile> file = CSSFile::load(benchUrl(), sheet.text);
    qsizetype outputSize = 0;
    for (auto _ : state) {
        const QString css = file->generateCSS();
        outputSize = css.size();
        benchmark::DoNotOptimize(css.constData());
    }
    state.SetBytesProcessed(state.iterations() * sheet.bytes);
    state.counters["output_chars"] = double(outputSize);
}

// Opening and saving a file: load() parses, generateCSS() writes.
void runParseAndGenerate(benchmark::State &state, const Stylesheet &sheet)
{
    for (auto _ : state) {
        std::shared_ptr<CSSFile> file = CSSFile::load(benchUrl(), sheet.text);
        const QString css = file->generateCSS();
        benchmark::DoNotOptimize(css.constData());
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * sheet.bytes);
}

void BM_Parse(benchmark::State &state)
{
    runParse(state, generatedStylesheet(state.range(0)));
}

void BM_Generate(benchmark::State &state)
{
    runGenerate(state, generatedStylesheet(state.range(0)));
}

void BM_ParseAndGenerate(benchmark::State &state)
{
    runParseAndGenerate(state, generatedStylesheet(state.range(0)));
}

// A text of count copies of pattern, kept for the whole run.
const Stylesheet &repeatedText(const char16_t *pattern, qsizetype count)
{
    static std::map<std::pair<const char16_t *, qsizetype>, Stylesheet> cache;
    auto it = cache.find({pattern, count});
    if (it == cache.end()) {
        QString text = QString::fromUtf16(pattern).repeated(count);
        const qint64 utf8Bytes = text.toUtf8().size();
        it = cache.emplace(std::pair{pattern, count}, Stylesheet{std::move(text), utf8Bytes}).first;
    }
    return it->second;
}

// Budget: 50 ms for 1 MB.
void BM_ParseDeepBraces1MB(benchmark::State &state)
{
    runParse(state, repeatedText(u"{", 1024 * 1024));
}

// Nested rules, each resolving its selector, until the selector grows past
// the limit and the rest of the nesting is kept as written.
void BM_ParseDeepRules(benchmark::State &state)
{
    runParse(state, repeatedText(u".a{", state.range(0)));
}

// Rules nested count deep, each with a declaration, closed at the end: about
// 22 bytes a level.
const Stylesheet &nestedRules(qsizetype count)
{
    static std::map<qsizetype, Stylesheet> cache;
    auto it = cache.find(count);
    if (it == cache.end()) {
        QString text;
        for (qsizetype level = 0; level < count; ++level)
            text += QStringLiteral(".n%1 { color: red;\n").arg(level);
        text += QString(u'}').repeated(count) + u'\n';
        const qint64 utf8Bytes = text.toUtf8().size();
        it = cache.emplace(count, Stylesheet{std::move(text), utf8Bytes}).first;
    }
    return it->second;
}

// Budget: 20 ms.
void BM_ParseNested10000(benchmark::State &state)
{
    runParse(state, nestedRules(10000));
}

// What the writer makes of 1 MB of "{": the text a save leaves on disk.
// Budget: 100 ms.
void BM_ParseBalancedBraces3MB(benchmark::State &state)
{
    static const Stylesheet saved = [] {
        const QString text = CSSFile::load(benchUrl(), QString(u'{').repeated(1024 * 1024))->generateCSS();
        return Stylesheet{text, text.toUtf8().size()};
    }();
    runParse(state, saved);
}

constexpr int64_t HundredKilobytes = 100 * 1024;
constexpr int64_t OneMegabyte = 1024 * 1024;

BENCHMARK(BM_Parse)->Arg(HundredKilobytes)->Arg(OneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate)->Arg(HundredKilobytes)->Arg(OneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndGenerate)->Arg(HundredKilobytes)->Arg(OneMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDeepBraces1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDeepRules)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNested10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBalancedBraces3MB)->Unit(benchmark::kMillisecond);

// Registers the three benchmarks for each readable file of
// VELORIN_BENCH_FILES; a file that cannot be read is reported and skipped.
void registerFileBenchmarks()
{
    const QString list = qEnvironmentVariable("VELORIN_BENCH_FILES");
    // Registered benchmarks hold a reference into this list until exit.
    static std::vector<std::unique_ptr<Stylesheet>> sheets;
    for (const QString &path : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench_parser: cannot read %s: %s\n", qPrintable(path),
                         qPrintable(file.errorString()));
            continue;
        }
        const QByteArray bytes = file.readAll();
        auto sheet = std::make_unique<Stylesheet>(Stylesheet{QString::fromUtf8(bytes), bytes.size()});
        const Stylesheet &ref = *sheet;
        sheets.push_back(std::move(sheet));

        const std::string name = QFileInfo(path).fileName().toStdString();
        benchmark::RegisterBenchmark(("BM_Parse/" + name).c_str(), runParse, std::cref(ref))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Generate/" + name).c_str(), runGenerate, std::cref(ref))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ParseAndGenerate/" + name).c_str(), runParseAndGenerate, std::cref(ref))
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerFileBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
