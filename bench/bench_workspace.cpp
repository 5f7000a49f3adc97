// Opening and rescanning a folder on a generated site of 1,000 stylesheets
// (about 50 MB) in 20 subfolders:
// - opening it in a new workspace: the walk, reading, parsing and sorting
//   every file on the thread pool, building the files and starting the
//   watches, with the main thread's longest stall;
// - the rescan after one stylesheet was added, which walks the tree again
//   but reads and parses only the new file;
// - the walk alone, for scale;
// - how long the main thread stalls at most while a 50 MB stylesheet loads
//   (reading and parsing run on other threads), and while it is closed (the
//   model is freed on another thread);
// - how long the main thread stalls at most while an edited 100 MB
//   stylesheet is saved with the Save command (the text is taken from the
//   pieces the unsaved-changes check keeps; joining, encoding, writing and
//   syncing run on another thread), until the file is clean again; budget
//   50 ms;
// - the main thread's time per change on disk in a tree of 18,000 folders
//   (only the folders the watcher names are listed again, off the main
//   thread), and its longest stall while that tree opens (the watches are
//   set up a slice per turn).

#include "BenchMain.h"
#include "Stall.h"
#include "StylesheetGenerator.h"

#include "model/CSSFile.h"
#include "platform/TextFile.h"
#include "platform/UserDefaults.h"
#include "workspace/FileDisposal.h"
#include "workspace/FileSaving.h"
#include "workspace/FolderScanner.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <functional>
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

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The application of this program: it counts the main thread's CPU time
// spent delivering events (queued calls, timers, file-system notices), less
// those to the measuring timer of bench::longestStallUntil(), which is no
// work of the program's. Each delivery's time is measured alone and is never
// negative, so neither is their sum, however busy the machine.
class WorkCountingApplication : public QCoreApplication
{
public:
    WorkCountingApplication(int &argc, char **argv)
        : QCoreApplication(argc, argv)
    {
    }

    // The main thread's CPU seconds in delivered events so far.
    static double workSeconds() { return s_workSeconds; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (s_depth > 0 || QThread::currentThread() != thread()
            || receiver->objectName() == QLatin1String(bench::StallTickerName))
            return QCoreApplication::notify(receiver, event);
        ++s_depth;
        const double start = threadSeconds();
        const bool result = QCoreApplication::notify(receiver, event);
        s_workSeconds += threadSeconds() - start;
        --s_depth;
        return result;
    }

private:
    static inline double s_workSeconds = 0;
    static inline int s_depth = 0;
};

// The main thread's own work from here until the returned function is
// called: what the calls made meanwhile take (measured around them) and
// what the events they leave take.
class MainThreadWork
{
public:
    MainThreadWork()
        : m_eventsAtStart(WorkCountingApplication::workSeconds())
    {
    }
    // Counts a direct call's CPU time as work.
    template<typename Call>
    void call(Call &&call)
    {
        const double start = threadSeconds();
        call();
        m_direct += threadSeconds() - start;
    }
    double seconds() const { return m_direct + WorkCountingApplication::workSeconds() - m_eventsAtStart; }

private:
    double m_eventsAtStart;
    double m_direct = 0;
};

void waitForScans(const Workspace &workspace)
{
    bench::longestStallUntil([&workspace] { return !workspace.hasScanPending(); });
}

const Site &site()
{
    static const std::unique_ptr<Site> generated = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("site"));
        for (int i = 0; i < FileCount; ++i) {
            const QString folder =
                QStringLiteral("%1/part%2").arg(site->root).arg(i % FolderCount, 2, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            const QByteArray text = bench::generateStylesheet(TotalBytes / FileCount, quint32(i + 1)).toUtf8();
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
    double longestStall = 0;
    for (auto _ : state) {
        auto workspace = std::make_unique<Workspace>();
        QElapsedTimer opening;
        opening.start();
        workspace->openFolder(url);
        const double openCall = double(opening.nsecsElapsed()) / 1e6;
        const double loading = bench::longestStallUntil([&workspace] { return !workspace->hasScanPending(); });
        longestStall = std::max({longestStall, openCall, loading});
        files = workspace->files().size();
        state.PauseTiming();
        workspace.reset();
        state.ResumeTiming();
    }
    if (files != FileCount)
        state.SkipWithError("not every stylesheet was loaded");
    state.counters["files"] = double(files);
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["MB"] = double(generated.bytes) / (1024 * 1024);
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
    state.SetBytesProcessed(state.iterations() * generated.bytes);
}

void BM_RescanAfterOneFileAdded(benchmark::State &state)
{
    const Site &generated = site();
    Workspace workspace;
    workspace.openFolder(QUrl::fromLocalFile(generated.root));
    waitForScans(workspace);
    const QString added = QStringLiteral("%1/part07/added.css").arg(generated.root);
    const QByteArray text = bench::generateStylesheet(TotalBytes / FileCount, 4242).toUtf8();
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(added, text);
        state.ResumeTiming();

        workspace.reloadFiles();
        waitForScans(workspace);

        state.PauseTiming();
        files = workspace.files().size();
        QFile::remove(added);
        workspace.reloadFiles();
        waitForScans(workspace);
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

void BM_OpenLargeFileResponsiveness(benchmark::State &state)
{
    static const std::unique_ptr<Site> large = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("large"));
        QDir().mkpath(site->root);
        const QByteArray text = bench::generateStylesheet(TotalBytes, 50).toUtf8();
        writeFile(site->root + QStringLiteral("/large.css"), text);
        site->bytes = text.size();
        return site;
    }();
    const QUrl url = QUrl::fromLocalFile(large->root);
    double longestStall = 0;
    double closing = 0;
    double freed = 0;
    double mainThread = 0;
    for (auto _ : state) {
        auto workspace = std::make_unique<Workspace>();
        QElapsedTimer opening;
        opening.start();
        MainThreadWork work;
        // The open call itself and every turn until the file is selected.
        work.call([&] { workspace->openFolder(url); });
        const double openCall = double(opening.nsecsElapsed()) / 1e6;
        const double loading = bench::longestStallUntil([&workspace] { return !workspace->hasScanPending(); });
        longestStall = std::max({longestStall, openCall, loading});
        mainThread += work.seconds();
        state.PauseTiming();
        if (workspace->files().size() != 1)
            state.SkipWithError("the stylesheet was not loaded");
        // Closing: the call itself and every turn until the model is freed
        // and its memory given back.
        QElapsedTimer closeClock;
        closeClock.start();
        workspace->closeProject();
        workspace.reset();
        const double closeCall = double(closeClock.nsecsElapsed()) / 1e6;
        const double freeing = bench::longestStallUntil([] { return workspace::FileDisposal::isIdle(); });
        closing = std::max({closing, closeCall, freeing});
        freed = std::max(freed, double(closeClock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestStall;
    // The longest main-thread stall from closing the folder until its model
    // is freed, and how long that took.
    state.counters["close_stall_ms"] = closing;
    state.counters["freed_after_ms"] = freed;
    // The main thread's CPU time for the whole load: the open call and the
    // events it left, not the measuring timer's.
    state.counters["main_thread_ms"] = 1000 * mainThread / double(state.iterations());
    state.counters["MB"] = double(large->bytes) / (1024 * 1024);
}

void BM_SaveLargeFileResponsiveness(benchmark::State &state)
{
    constexpr qsizetype HundredMegabytes = 100 * 1024 * 1024;
    static const std::unique_ptr<Site> large = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("save"));
        QDir().mkpath(site->root);
        const QByteArray text = bench::generateStylesheet(HundredMegabytes, 60).toUtf8();
        writeFile(site->root + QStringLiteral("/large.css"), text);
        site->bytes = text.size();
        return site;
    }();
    const QString path = large->root + QStringLiteral("/large.css");
    // Loaded as a folder's files are: read, parsed and written ahead on
    // other threads.
    const QList<model::CSSFilePtr> loaded = workspace::FolderScanner::load({path});
    if (loaded.size() != 1) {
        state.SkipWithError("the stylesheet could not be read");
        return;
    }
    const model::CSSFilePtr file = loaded.first();
    model::CSSRulesetPtr edited;
    for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
        if (ruleset->propertyCount() > 0) {
            edited = ruleset;
            break;
        }
    }
    int checks = 0;
    QObject::connect(file.get(), &model::CSSFile::changed, file.get(), [&checks] { ++checks; });
    const auto edit = [&](int round) {
        edited->modifyProperties([round](QList<model::CSSProperty> &properties) {
            properties.first().value = QStringLiteral("%1px").arg(round);
        });
        const int before = checks;
        file->markChanged();
        bench::longestStallUntil([&] { return checks > before; });
    };
    // The first check after loading, which finds the written text made.
    QElapsedTimer firstCheck;
    firstCheck.start();
    edit(0);
    const double firstCheckMs = double(firstCheck.nsecsElapsed()) / 1e6;

    double longestStall = 0;
    double longestCall = 0;
    double saving = 0;
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The stamp of the version written last is too recent to tell it
        // from another program's: waited out, as between a user's saves.
        while (platform::TextFile::stamp(path)->recent)
            QThread::msleep(100);
        edit(++round);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        bool done = false;
        workspace::FileSaving::save(file, nullptr, [&](const std::optional<workspace::FileSaveFailure> &failure) {
            done = true;
            failed = failed || failure.has_value();
        });
        const double call = double(clock.nsecsElapsed()) / 1e6;
        const double stall = bench::longestStallUntil([&] { return done && !file->hasPendingChanges(); });
        longestStall = std::max({longestStall, call, stall});
        longestCall = std::max(longestCall, call);
        saving = std::max(saving, double(clock.nsecsElapsed()) / 1e6);
    }
    if (failed || file->hasUnsavedChanges())
        state.SkipWithError("the save did not write the file");
    state.counters["longest_stall_ms"] = longestStall;
    // The Save command's own call: the question about another program's
    // change and the text taken from the pieces.
    state.counters["save_call_ms"] = longestCall;
    state.counters["saved_after_ms"] = saving;
    state.counters["first_check_ms"] = firstCheckMs;
    state.counters["MB"] = double(large->bytes) / (1024 * 1024);
}

// 30 folders of 600 folders each (18,030 in all), a small stylesheet in
// every tenth. Each iteration adds a stylesheet deep in the tree and waits
// until the workspace holds it; the counters give the main thread's CPU
// time for that change (less what the timer that measures stalls costs
// alone) and its longest stall, and the longest stall of opening the tree.
void BM_RescanLargeTree(benchmark::State &state)
{
    constexpr int TopFolders = 30;
    constexpr int LeafFolders = 600;
    static const std::unique_ptr<Site> tree = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("tree"));
        for (int top = 0; top < TopFolders; ++top) {
            for (int leaf = 0; leaf < LeafFolders; ++leaf) {
                const QString folder = QStringLiteral("%1/t%2/l%3").arg(site->root).arg(top).arg(leaf);
                QDir().mkpath(folder);
                if (leaf % 10 == 0)
                    writeFile(folder + QStringLiteral("/s.css"), "a { color: red; }\n");
            }
        }
        return site;
    }();
    Workspace workspace;
    QElapsedTimer opening;
    opening.start();
    workspace.openFolder(QUrl::fromLocalFile(tree->root));
    const double openCall = double(opening.nsecsElapsed()) / 1e6;
    // Opening the tree: the walk runs off the main thread, the watches of
    // every folder are set up on it.
    const double openStall =
        std::max(openCall, bench::longestStallUntil([&workspace] { return !workspace.hasScanPending(); }));
    const qsizetype before = workspace.files().size();
    const QString added = QStringLiteral("%1/t17/l433/added.css").arg(tree->root);
    double mainThread = 0;
    double longestStall = 0;
    for (auto _ : state) {
        MainThreadWork work;
        writeFile(added, "b { color: blue; }\n");
        longestStall =
            std::max(longestStall, bench::longestStallUntil([&] { return workspace.files().size() == before + 1; }));
        mainThread += work.seconds();

        state.PauseTiming();
        QFile::remove(added);
        bench::longestStallUntil([&] { return workspace.files().size() == before; });
        state.ResumeTiming();
    }
    state.counters["directories"] = double(TopFolders * (LeafFolders + 1));
    state.counters["main_thread_ms"] = 1000 * mainThread / double(state.iterations());
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["open_stall_ms"] = openStall;
}

// Each repetition opens the folder once in a new workspace. The first one is
// a cold open, in which every page of the model is fresh memory; the later
// ones reuse what the previous workspace freed.
BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RescanAfterOneFileAdded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenLargeFileResponsiveness)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveLargeFileResponsiveness)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RescanLargeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return velorin::bench::runBenchmarks<WorkCountingApplication>(argc, argv);
}
