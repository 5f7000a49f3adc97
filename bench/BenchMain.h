#pragma once

#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <type_traits>
#include <vector>

namespace velorin::bench {

// The texts of a filter field while word is typed one key at a time and
// deleted again: "c", "ca", …, word, …, "ca", "c", "".
inline QStringList typedAndDeleted(const QString &word)
{
    QStringList texts;
    for (qsizetype i = 1; i <= word.size(); ++i)
        texts.append(word.first(i));
    for (qsizetype i = word.size() - 1; i >= 0; --i)
        texts.append(word.first(i));
    return texts;
}

// Shows the runs as the display reporter the flags chose does, and notes
// whether any of them ended in an error (SkipWithError()), so that the
// program can fail for it.
class ErrorNotingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter *display)
        : m_display(display)
    {
    }

    bool hadError() const { return m_hadError; }

    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_hadError = m_hadError || run.error_occurred;
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

private:
    benchmark::BenchmarkReporter *m_display; // not owned
    bool m_hadError = false;
};

// The main() of a benchmark program. Application gives the event loop that
// deferred work runs on (a QApplication runs on the offscreen platform
// unless another is set). Selecting a file or opening a folder writes the
// user defaults, synced to disk at once: they go to a temporary file, away
// from the user's settings, kept in memory where the system offers a place,
// since on a busy disk the sync alone stalls the main thread for tens of
// milliseconds whatever is measured. Returns non-zero when a benchmark
// ended in an error, so that a script running them all can report it.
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
    ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.hadError() ? 1 : 0;
}

} // namespace velorin::bench
