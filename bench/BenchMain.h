#pragma once

#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <type_traits>

namespace velorin::bench {

// The main() of a benchmark program. Application gives the event loop that
// deferred work runs on (a QApplication runs on the offscreen platform
// unless another is set). Selecting a file or opening a folder writes the
// user defaults, synced to disk at once: they go to a temporary file, away
// from the user's settings, kept in memory where the system offers a place,
// since on a busy disk the sync alone stalls the main thread for tens of
// milliseconds whatever is measured.
template<typename Application>
int runBenchmarks(int argc, char **argv)
{
    if constexpr (!std::is_same_v<Application, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application application(argc, argv);
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir settings(inMemory ? QStringLiteral("/dev/shm/velorin-bench-XXXXXX") : QString());
    platform::UserDefaults::setStandardFile(settings.filePath(QStringLiteral("settings.conf")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velorin::bench
