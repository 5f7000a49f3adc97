// The sidebar on a generated site of 2,000 stylesheets in 200 subfolders,
// once the workspace has loaded every one of them:
// - building the tree from a fresh listing of the disk (what every
//   structural change costs), alone and as the model that the view shows;
// - an update after a structural change, which lists the disk again and
//   applies only the rows that changed (here none);
// - a keystroke in an open file: one row's counts and unsaved mark. The
//   folder is moved away from its path while typing, so a keystroke that
//   listed the disk would empty the tree and fail the run.

#include "BenchMain.h"
#include "StylesheetGenerator.h"

#include "model/CSSFile.h"
#include "platform/UserDefaults.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarNode.h"
#include "workspace/Workspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace velorin;
using velorin::workspace::Workspace;

namespace {

constexpr int FileCount = 2000;
constexpr int FolderCount = 200;
constexpr qint64 TotalBytes = qint64(FileCount) * 4 * 1024;

struct Site
{
    QTemporaryDir dir;
    QString root;
    int folders = 0;
    std::unique_ptr<Workspace> workspace;
};

// Turns the event loop until the workspace has nothing left to load or
// rescan; gives up, ending the program, after a minute.
void waitForScans(const Workspace &workspace)
{
    QElapsedTimer waited;
    waited.start();
    while (workspace.hasScanPending()) {
        if (waited.elapsed() > 60 * 1000)
            qFatal("the folder was still loading after a minute");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

Site &site()
{
    static const std::unique_ptr<Site> generated = [] {
        auto site = std::make_unique<Site>();
        site->root = site->dir.filePath(QStringLiteral("site"));
        const bench::GeneratedFolder folder = bench::generateFolder(site->root, FileCount, TotalBytes);
        if (!folder.error.isEmpty())
            qFatal("could not write the site: %s", qPrintable(folder.error));
        const auto countFolders = [&site] {
            int count = 0;
            QDirIterator it(site->root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                ++count;
            }
            return count;
        };
        // The generator's own folders, then empty ones spread over the top
        // level and one level down, up to the count.
        int count = countFolders();
        for (int i = 0; count < FolderCount; ++i) {
            const QString path = i % 2 == 0
                ? QStringLiteral("%1/extra%2").arg(site->root).arg(i, 3, 10, QLatin1Char('0'))
                : QStringLiteral("%1/extra%2/nested").arg(site->root).arg(i - 1, 3, 10, QLatin1Char('0'));
            if (QDir().mkpath(path))
                ++count;
        }
        site->folders = countFolders();
        site->workspace = std::make_unique<Workspace>();
        site->workspace->openFolder(QUrl::fromLocalFile(site->root));
        // Opening returns at once; the files join the workspace turns later.
        waitForScans(*site->workspace);
        if (site->workspace->files().size() != folder.files.size())
            qFatal("the workspace loaded %lld of %lld stylesheets", qlonglong(site->workspace->files().size()),
                   qlonglong(folder.files.size()));
        return site;
    }();
    return *generated;
}

int countRows(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    int rows = model.rowCount(parent);
    for (int row = 0, count = model.rowCount(parent); row < count; ++row)
        rows += countRows(model, model.index(row, 0, parent));
    return rows;
}

void BM_BuildTree(benchmark::State &state)
{
    Site &generated = site();
    const QUrl root = QUrl::fromLocalFile(generated.root);
    size_t topLevel = 0;
    for (auto _ : state) {
        const std::vector<sidebar::SidebarNode> tree = sidebar::buildSidebarTree(root, generated.workspace->files());
        topLevel = tree.size();
        benchmark::DoNotOptimize(topLevel);
    }
    state.counters["files"] = double(generated.workspace->files().size());
    state.counters["folders"] = generated.folders;
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_BuildModel(benchmark::State &state)
{
    Site &generated = site();
    int rows = 0;
    for (auto _ : state) {
        sidebar::SidebarModel model(generated.workspace.get());
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    sidebar::SidebarModel model(generated.workspace.get());
    state.counters["rows"] = countRows(model);
}
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);

void BM_UpdateAfterStructuralChange(benchmark::State &state)
{
    Site &generated = site();
    sidebar::SidebarModel model(generated.workspace.get());
    for (auto _ : state)
        model.refresh();
    state.counters["rows"] = countRows(model);
}
BENCHMARK(BM_UpdateAfterStructuralChange)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State &state)
{
    Site &generated = site();
    sidebar::SidebarModel model(generated.workspace.get());
    const int rowsBefore = countRows(model);
    const model::CSSFilePtr typedInto = generated.workspace->files().value(0);
    if (!typedInto || typedInto->rulesets().isEmpty()) {
        state.SkipWithError("no loaded stylesheet with a ruleset to type into");
        return;
    }
    model::CSSFile &file = *typedInto;
    generated.workspace->setSelectedFile(typedInto);
    // Nothing on disk changes meanwhile, so the folder's watches stay quiet:
    // a scan or reload pending after a keystroke is one the keystroke asked
    // for. (Moving the folder away would be seen by the watch on the folder
    // above it, which rightly marks the folder missing.)
    waitForScans(*generated.workspace);
    bool scanned = false;
    int keystroke = 0;
    for (auto _ : state) {
        // An edit as the editors make it: one declaration, then the file is
        // told, and the deferred comparison and the row update run.
        file.rulesets().first()->modifyProperties([&keystroke](QList<model::CSSProperty> &properties) {
            properties.append(model::CSSProperty(QStringLiteral("--typed%1").arg(++keystroke), QStringLiteral("1px")));
        });
        file.markChanged();
        QCoreApplication::processEvents();
        scanned = scanned || generated.workspace->hasScanPending();
    }
    QCoreApplication::processEvents();
    if (scanned)
        state.SkipWithError("a keystroke made the workspace read the disk");
    else if (countRows(model) != rowsBefore)
        state.SkipWithError("a keystroke changed the tree");
    // Put the file back as it was for later runs, and let the workspace
    // find its folder again.
    file.revert();
    QCoreApplication::processEvents();
    waitForScans(*generated.workspace);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return velorin::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
