// Writes the generated corpus to disk, for programs that read files (the
// comparison run of bench/peer-compare, other tools, a person with an editor).
//
// Usage: write_corpus DIR
//            writes generated-100KB.css, generated-1MB.css and
//            generated-10MB.css (seed 1, the sizes bench_parser uses)
//        write_corpus --folder DIR FILES BYTES [SEED]
//            writes a folder of FILES stylesheets of about BYTES together

#include "StylesheetGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace velorin;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: write_corpus DIR\n"
                 "       write_corpus --folder DIR FILES BYTES [SEED]\n");
    return 2;
}

int writeSizes(const QString &directory)
{
    struct Size
    {
        const char *name;
        qsizetype bytes;
    };
    static constexpr Size Sizes[] = {
        {"generated-100KB.css", 100 * 1024},
        {"generated-1MB.css", 1024 * 1024},
        {"generated-10MB.css", 10 * 1024 * 1024},
    };
    const QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "write_corpus: cannot create %s\n", qPrintable(directory));
        return 1;
    }
    for (const Size &size : Sizes) {
        const QString path = dir.filePath(QString::fromLatin1(size.name));
        const QByteArray bytes = bench::generateStylesheet(size.bytes).toUtf8();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "write_corpus: %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 1;
        }
        std::printf("%s\t%lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
    }
    return 0;
}

int writeFolder(const QString &directory, const char *files, const char *bytes, const char *seed)
{
    const int fileCount = std::atoi(files);
    const long long totalBytes = std::atoll(bytes);
    if (fileCount <= 0 || totalBytes <= 0)
        return usage();
    const bench::GeneratedFolder folder =
        bench::generateFolder(directory, fileCount, totalBytes, seed ? quint32(std::strtoul(seed, nullptr, 10)) : 1u);
    if (!folder.error.isEmpty()) {
        std::fprintf(stderr, "write_corpus: %s\n", qPrintable(folder.error));
        return 1;
    }
    std::printf("%s\t%lld files\t%lld bytes\n", qPrintable(directory), static_cast<long long>(folder.files.size()),
                static_cast<long long>(folder.bytes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && argv[1][0] != '-')
        return writeSizes(QString::fromLocal8Bit(argv[1]));
    if ((argc == 5 || argc == 6) && qstrcmp(argv[1], "--folder") == 0)
        return writeFolder(QString::fromLocal8Bit(argv[2]), argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    return usage();
}
