// Opening and rescanning a folder on a generated site of 1,000 stylesheets
// (about 50 MB) in 20 subfolders:
// - opening it in a new workspace: the walk, reading and parsing every file
//   on the thread pool, building the files, sorting and starting the
//   watches;
// - the rescan after one stylesheet was added, which walks the tree again
//   but reads and parses only the new file;
// - the walk alone, for scale.

#include "StylesheetGenerator.h"

#include "platform/UserDefaults.h"
#include "workspace/FolderScanner.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <memory>

using namespace velorin;
using velorin::workspace::Workspace;

namespace {

constexpr int FileCount = 1000;
constexpr int FolderCount = 20;
constexpr qsizetype TotalBytes = 50 * 1024 * 1024;

struct Site
{
    QTemporaryDir dir;
    QString root;
    qint64 bytes = 0;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const Site &site()
{
    static const std::unique_ptr<Site> generated = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("site"));
        for (int i = 0; i < FileCount; ++i) {
            const QString folder = QStringLiteral("%1/part%2").arg(site->root).arg(i % FolderCount, 2, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            const QByteArray text =
                bench::generateStylesheet(TotalBytes / FileCount, quint32(i + 1)).toUtf8();
            writeFile(QStringLiteral("%1/sheet%2.css").arg(folder).arg(i, 4, 10, QLatin1Char('0')), text);
            site->bytes += text.size();
        }
        return site;
    }();
    return *generated;
}

void BM_OpenFolder(benchmark::State &state)
{
    const Site &generated = site();
    const QUrl url = QUrl::fromLocalFile(generated.root);
    qsizetype files = 0;
    for (auto _ : state) {
        auto workspace = std::make_unique<Workspace>();
        workspace->openFolder(url);
        files = workspace->files().size();
        state.PauseTiming();
        workspace.reset();
        state.ResumeTiming();
    }
    if (files != FileCount)
        state.SkipWithError("not every stylesheet was loaded");
    state.counters["files"] = double(files);
    state.counters["MB"] = double(generated.bytes) / (1024 * 1024);
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
    state.SetBytesProcessed(state.iterations() * generated.bytes);
}

void BM_RescanAfterOneFileAdded(benchmark::State &state)
{
    const Site &generated = site();
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(generated.root));
    const QString added = QStringLiteral("%1/part07/added.css").arg(generated.root);
    const QByteArray text = bench::generateStylesheet(TotalBytes / FileCount, 4242).toUtf8();
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(added, text);
        state.ResumeTiming();

        workspace.reloadFiles();

        state.PauseTiming();
        files = workspace.files().size();
        QFile::remove(added);
        workspace.reloadFiles();
        state.ResumeTiming();
    }
    if (files != FileCount + 1)
        state.SkipWithError("the added stylesheet was not loaded");
    state.counters["files"] = double(files);
}

void BM_ListFolder(benchmark::State &state)
{
    const Site &generated = site();
    qsizetype stylesheets = 0;
    for (auto _ : state) {
        const auto listing = workspace::FolderScanner::list(generated.root);
        stylesheets = listing ? listing->stylesheets.size() : 0;
        benchmark::DoNotOptimize(stylesheets);
    }
    state.counters["stylesheets"] = double(stylesheets);
}

// Each repetition opens the folder once in a new workspace. The first one is
// a cold open, in which every page of the model is fresh memory; the later
// ones reuse what the previous workspace freed.
BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RescanAfterOneFileAdded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The watches and the files' timers need an application; opening a
    // folder writes the user defaults, kept here in a temporary file.
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    platform::UserDefaults::setStandardFile(settings.filePath(QStringLiteral("settings.conf")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
