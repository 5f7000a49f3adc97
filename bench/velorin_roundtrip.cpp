// Velorin's side of bench/peer-compare: reads each stylesheet named on the
// command line, loads it (parse) and writes it back (generate) several times,
// and reports the best time and what holding the loaded stylesheet costs in
// resident memory.
//
// Usage: velorin_roundtrip [--repeat N] [--tsv] FILE...
//        velorin_roundtrip --tiny-rules N
//
// Time: the best of N (default 10) runs of CSSFile::load() followed by
// generateCSS(), on text already decoded from UTF-8; freeing the model is not
// timed (the application keeps what it loads). MB/s counts the file's UTF-8
// bytes, 1 MB = 10^6 bytes.
//
// Memory: measured once per file in a fresh child process, before any timing
// run, as the growth of the anonymous resident set (RssAnon in
// /proc/self/status: the pages of code and libraries a first reading
// touches are not the model's) across CSSFile::load(), divided by the
// file's size: the model and the copy of the
// text it keeps to tell edits from the saved version. What any first
// reading allocates once (the threads that read a long text in sections
// among it) is paid before, and what the reading frees again (its scratch,
// which the next reading reuses) is handed back to the system before the
// second measure (malloc_trim()). The file's bytes and
// the decoded text handed to load() are allocated before the first reading
// and so are excluded (an application drops them once the file is loaded);
// that decoded text (UTF-16) is reported in a column of its own, as a
// multiple of the file's size too.
//
// --tiny-rules N measures, as above, the memory of a stylesheet of N rules of
// the form ".a1{b:c}", one a line, and prints it per rule: the measure of
// what a ruleset costs when it holds next to nothing.
//
// --tsv prints one tab-separated line per file instead of the table: path,
// bytes, best total seconds, best parse seconds, best generate seconds, model
// resident bytes, text bytes.

#include "model/CSSFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

using velorin::model::CSSFile;

namespace {

struct Measurement
{
    QString path;
    qint64 bytes = 0;
    double bestTotal = std::numeric_limits<double>::infinity(); // seconds
    double bestParse = std::numeric_limits<double>::infinity();
    double bestGenerate = std::numeric_limits<double>::infinity();
    qint64 modelResidentBytes = -1; // -1: could not be measured
    qint64 textBytes = 0;
};

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velorin_roundtrip: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// The process's anonymous resident memory: its heap and other private
// pages, not the pages of its code and libraries, which are read from their
// files, shared with every other process using them, and touched once,
// the first time a file that needs them is read.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "RssAnon:\t    1234 kB"
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) {
            bool ok = false;
            const qint64 kib = line.mid(8).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

QUrl urlOf(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

// In a child process, so that no memory freed by an earlier file or run is
// reused and hides what the model costs.
qint64 measureModelMemory(const QString &path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        qint64 growth = -1;
        if (const std::optional<QByteArray> bytes = readFile(path)) {
            const QString text = QString::fromUtf8(*bytes);
            // Pays for what the first load of any file allocates once,
            // the threads that read a long text in sections included; then
            // gives back what that load freed, so that none of it is reused.
            CSSFile::load(QUrl(), QStringLiteral("a { b: c; }\n").repeated(16384));
            malloc_trim(0);
            const qint64 before = residentBytes();
            const std::shared_ptr<CSSFile> file = CSSFile::load(urlOf(path), text);
            // What the reading freed again (its scratch) is not held by the
            // model: the next reading reuses it.
            malloc_trim(0);
            const qint64 after = residentBytes();
            if (before >= 0 && after >= 0)
                growth = after - before;
        }
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    qint64 growth = -1;
    if (read(pipeEnds[0], &growth, sizeof growth) != ssize_t(sizeof growth))
        growth = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

void measureTime(Measurement &measurement, const QString &text, int repeat)
{
    const QUrl url = urlOf(measurement.path);
    QElapsedTimer timer;
    for (int run = 0; run < repeat; ++run) {
        timer.start();
        std::shared_ptr<CSSFile> file = CSSFile::load(url, text);
        const qint64 parsed = timer.nsecsElapsed();
        const QString css = file->generateCSS();
        const qint64 total = timer.nsecsElapsed();
        if (css.isEmpty() && !text.isEmpty())
            std::fprintf(stderr, "velorin_roundtrip: %s gave no text\n", qPrintable(measurement.path));
        measurement.bestParse = std::min(measurement.bestParse, parsed / 1e9);
        measurement.bestGenerate = std::min(measurement.bestGenerate, (total - parsed) / 1e9);
        measurement.bestTotal = std::min(measurement.bestTotal, total / 1e9);
    }
}

double megabytesPerSecond(qint64 bytes, double seconds)
{
    return bytes / 1e6 / seconds;
}

void printTable(const QList<Measurement> &measurements)
{
    std::printf("%-28s %10s %10s %10s %10s %9s %9s %9s\n", "file", "bytes", "parse ms", "write ms", "total ms", "MB/s",
                "model x", "text x");
    for (const Measurement &m : measurements) {
        const double modelMultiple = m.modelResidentBytes < 0 ? -1 : double(m.modelResidentBytes) / m.bytes;
        std::printf("%-28s %10lld %10.2f %10.2f %10.2f %9.1f %9.1f %9.1f\n", qPrintable(QFileInfo(m.path).fileName()),
                    static_cast<long long>(m.bytes), m.bestParse * 1e3, m.bestGenerate * 1e3, m.bestTotal * 1e3,
                    megabytesPerSecond(m.bytes, m.bestTotal), modelMultiple, double(m.textBytes) / m.bytes);
    }
}

void printTsv(const QList<Measurement> &measurements)
{
    for (const Measurement &m : measurements) {
        std::printf("%s\t%lld\t%.9f\t%.9f\t%.9f\t%lld\t%lld\n", qPrintable(m.path), static_cast<long long>(m.bytes),
                    m.bestTotal, m.bestParse, m.bestGenerate, static_cast<long long>(m.modelResidentBytes),
                    static_cast<long long>(m.textBytes));
    }
}

int usage()
{
    std::fprintf(stderr,
                 "usage: velorin_roundtrip [--repeat N] [--tsv] FILE...\n"
                 "       velorin_roundtrip --tiny-rules N\n");
    return 2;
}

int measureTinyRules(qint64 count)
{
    QTemporaryFile file;
    if (!file.open()) {
        std::fprintf(stderr, "velorin_roundtrip: cannot write a temporary file\n");
        return 1;
    }
    QByteArray text;
    for (qint64 i = 1; i <= count; ++i)
        text += ".a" + QByteArray::number(i) + "{b:c}\n";
    if (file.write(text) != text.size() || !file.flush()) {
        std::fprintf(stderr, "velorin_roundtrip: cannot write a temporary file\n");
        return 1;
    }
    const qint64 growth = measureModelMemory(file.fileName());
    if (growth < 0)
        return 1;
    std::printf("%lld rules of the form .a1{b:c} (%lld bytes): %.0f bytes of model and kept text a rule\n",
                static_cast<long long>(count), static_cast<long long>(text.size()), double(growth) / count);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int repeat = 10;
    bool tsv = false;
    QStringList paths;
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--tsv")) {
            tsv = true;
        } else if (argument == QStringLiteral("--tiny-rules") && i + 1 < arguments.size()) {
            const qint64 count = arguments[++i].toLongLong();
            return count > 0 ? measureTinyRules(count) : usage();
        } else if (argument == QStringLiteral("--repeat") && i + 1 < arguments.size()) {
            repeat = arguments[++i].toInt();
            if (repeat <= 0)
                return usage();
        } else if (argument.startsWith(u'-')) {
            return usage();
        } else {
            paths.append(argument);
        }
    }
    if (paths.isEmpty())
        return usage();

    // All memory readings first, while this process has freed nothing that
    // a child could reuse.
    QList<Measurement> measurements;
    for (const QString &path : std::as_const(paths)) {
        Measurement measurement;
        measurement.path = path;
        measurement.modelResidentBytes = measureModelMemory(path);
        measurements.append(measurement);
    }

    int status = 0;
    for (Measurement &measurement : measurements) {
        const std::optional<QByteArray> bytes = readFile(measurement.path);
        if (!bytes) {
            status = 1;
            continue;
        }
        measurement.bytes = bytes->size();
        const QString text = QString::fromUtf8(*bytes);
        measurement.textBytes = text.size() * qint64(sizeof(QChar));
        measureTime(measurement, text, repeat);
    }
    measurements.removeIf([](const Measurement &m) { return m.bytes == 0; });

    if (tsv)
        printTsv(measurements);
    else
        printTable(measurements);
    return status;
}
