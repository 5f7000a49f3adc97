/*
 * Checks that an atomic text write either lands whole or leaves the target as it was, and that a
 * read says why a file cannot be taken as text. Each test puts an entry at a.css in a temporary
 * folder or on a scratch mount, calls TextFile, then judges the outcome by the raw bytes and the
 * folder listing. Slots ending in _data fill a table, and the slot they are named after runs once
 * per row. Stamps tie the calls together: one taken before a write tells that write which version
 * it may replace.
 */
#include "EncodedText.h"
#include "FileContents.h"
#include "ScratchMount.h"
#include "WriteDuringSave.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <cstdio>

using namespace velorin::platform;
using velorin::test::readFile;
using velorin::test::ScratchMount;
using velorin::test::WriteDuringSave;
using velorin::test::writeFile;

// Whole-file reads and atomic writes, on real file systems that fail.
class tst_TextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void writeAndReadBack();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void writeReplacesOnlyTheExpectedVersion_data();
    void writeReplacesOnlyTheExpectedVersion();
    void stampTellsVersionsApart();
    void readTellsWhyNot_data();
    void readTellsWhyNot();
};

void tst_TextFile::initTestCase()
{
    // Qt Test runs this slot once before the others, so the call comes ahead of the first
    // ScratchMount, built in failedWriteKeepsTheOldFile.
    ScratchMount::isolateMounts();
}

void tst_TextFile::writeAndReadBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.css"));
    // The CRLF line ends and the two-byte character make the byte comparison fail if a write
    // translates line ends or changes the encoding.
    const QByteArray bytes = "a {\r\n    content: \"\xc3\xa9\";\r\n}\r\n";

    const TextFile::WriteResult written = TextFile::writeAtomically(path, bytes);
    QCOMPARE(written.error, std::nullopt);
    QCOMPARE(readFile(path), bytes);
    // The stamp of what was written is that of the file now on disk.
    const std::optional<FileStamp> onDisk = TextFile::stamp(path);
    // The optional is dereferenced below, so an absent stamp has to end the test here.
    QVERIFY(onDisk);
    QVERIFY(written.stamp.sameVersion(*onDisk));

    const std::optional<TextFile::Contents> read = TextFile::read(path);
    QVERIFY(read);
    // The carriage returns are expected in the text too: reading decodes the bytes but does not
    // normalise line ends.
    QCOMPARE(read->text, QString::fromUtf8(bytes));
    QVERIFY(read->stamp.sameVersion(*onDisk));
    // Just written: equal stamps alone prove nothing yet.
    QVERIFY(read->stamp.recent);
}

void tst_TextFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("room");     // bytes left free; -1: read-only
    QTest::addColumn<QString>("message"); // the system's, naming the cause

    // Asking the system for the text keeps the comparison valid in whatever language strerror
    // answers.
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Small enough for the write buffer, which is flushed only at the end.
    QTest::newRow("disk full") << qint64(0) << full;
    // Part of the text fits: it must not replace the file cut short.
    QTest::newRow("room for part of the text") << qint64(8192) << full;
    QTest::newRow("read-only file system") << qint64(-1) << QString::fromLocal8Bit(std::strerror(EROFS));
}

void tst_TextFile::failedWriteKeepsTheOldFile()
{
    QFETCH(qint64, room);
    QFETCH(QString, message);

    ScratchMount disk(256 * 1024);
    // Where the mount cannot be set up the row is skipped rather than failed, as nothing about
    // TextFile has been tested.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString path = disk.filePath(QStringLiteral("a.css"));
    const QByteArray old = "a{color:red}";
    QVERIFY(writeFile(path, old));
    // The old file has to be written before this step, since afterwards the disk has no room or
    // takes no writes. A negative room selects read-only; otherwise it is the number of bytes left
    // free.
    QVERIFY(room < 0 ? disk.makeReadOnly() : disk.fill(room));

    // With 8192 bytes free, 65536 are written, so the disk runs out partway through. The other
    // rows write 10240 bytes, which cannot fit in 0 free bytes either.
    const QByteArray bytes(room > 0 ? 64 * 1024 : 10 * 1024, 'x');
    const TextFile::WriteResult written = TextFile::writeAtomically(path, bytes);

    // The whole message must equal the system's text, so a prefix or a vaguer wording fails.
    QCOMPARE(written.error, std::optional<QString>(message));
    QCOMPARE(readFile(path), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.css")});
}

// What is at the path when the expected version is taken.
enum class Before { File, Nothing };
// What the other program does to the path while the write is under way.
enum class Meanwhile { Nothing, RewrittenInPlace, ReplacedByRename, Deleted, Created };
// Test columns carry their values through Qt's metatype system, which has to know these enums.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Meanwhile)

void tst_TextFile::writeReplacesOnlyTheExpectedVersion_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<Meanwhile>("meanwhile");
    // Also decides the reported result: when false, both changedMeanwhile and an error are
    // expected.
    QTest::addColumn<bool>("replaced");

    QTest::newRow("the expected file") << Before::File << Meanwhile::Nothing << true;
    QTest::newRow("rewritten in place meanwhile") << Before::File << Meanwhile::RewrittenInPlace << false;
    QTest::newRow("replaced by a renamed file meanwhile") << Before::File << Meanwhile::ReplacedByRename << false;
    // A deletion counts as a change, so the write must not bring the file back.
    QTest::newRow("deleted meanwhile") << Before::File << Meanwhile::Deleted << false;
    QTest::newRow("nothing, as expected") << Before::Nothing << Meanwhile::Nothing << true;
    QTest::newRow("created meanwhile") << Before::Nothing << Meanwhile::Created << false;
}

// Another program writes the file between the start of a write and the
// rename that ends it: what it wrote stays, and the temporary file goes.
void tst_TextFile::writeReplacesOnlyTheExpectedVersion()
{
    QFETCH(Before, before);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.css"));
    if (before == Before::File)
        QVERIFY(writeFile(path, "a{color:red}"));
    // With no file at the path the stamp is empty, and the expectation becomes that nothing is
    // there. That is why a file created meanwhile is refused although no earlier version existed.
    const TextFile::ExpectedVersion expected{TextFile::stamp(path)};
    // 22 bytes against the 12 of "a{color:red}", so the versions differ even if both writes fall
    // within one tick of the file system's clock.
    const QByteArray other = "x{margin:0;padding:0}\n"; // not the size it had
    // The callback captures locals by reference, so this object is declared after them and
    // destroyed before them.
    WriteDuringSave landing([&](const QString &at) {
        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::RewrittenInPlace:
        case Meanwhile::Created:
            writeFile(at, other);
            break;
        // Calls the C rename because it replaces an existing target, which QFile::rename refuses
        // to do. The path then holds a different file, not new bytes in the old one.
        case Meanwhile::ReplacedByRename:
            writeFile(dir.filePath(QStringLiteral("b.css")), other);
            ::rename(QFile::encodeName(dir.filePath(QStringLiteral("b.css"))).constData(),
                     QFile::encodeName(at).constData());
            break;
        case Meanwhile::Deleted:
            QFile::remove(at);
            break;
        }
    });

    const TextFile::WriteResult written = TextFile::writeAtomically(path, "a{color:blue}", expected);

    // Without this check, the rows where nothing changes would pass even if the callback had never
    // run.
    QVERIFY(landing.hasLanded());
    QCOMPARE(written.changedMeanwhile, !replaced);
    QCOMPARE(written.error.has_value(), !replaced);
    if (replaced) {
        QCOMPARE(readFile(path), QByteArray("a{color:blue}"));
        QVERIFY(written.stamp.sameVersion(*TextFile::stamp(path)));
    } else if (meanwhile == Meanwhile::Deleted) {
        QVERIFY(!QFile::exists(path));
    } else {
        QCOMPARE(readFile(path), other);
    }
    // Hidden entries are listed as well, so a leftover temporary file with a leading dot is
    // caught. In the rename row b.css has become a.css, so one name remains there too.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, meanwhile == Meanwhile::Deleted ? QStringList() : QStringList{QStringLiteral("a.css")});
}

void tst_TextFile::stampTellsVersionsApart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.css"));
    QVERIFY(writeFile(path, "a{color:red}"));
    const std::optional<FileStamp> first = TextFile::stamp(path);
    QVERIFY(first);

    // Reading a stamp twice with no write between must give the same version, or an unchanged file
    // would be refused.
    QVERIFY(TextFile::stamp(path)->sameVersion(*first));
    // Same size, written in place: within one tick of the file system's
    // clock the times may not move, but then the stamp says it is recent.
    QVERIFY(writeFile(path, "a{color:tan}"));
    QVERIFY(!TextFile::stamp(path)->sameVersion(*first) || TextFile::stamp(path)->recent);
    // Another file put in its place.
    const std::optional<FileStamp> second = TextFile::stamp(path);
    // Same bytes and size as the file it replaces, so the contents cannot tell the two apart. It
    // is created while a.css still exists, so the two cannot share an inode number.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b.css")), "a{color:tan}"));
    // QFile::rename does not overwrite, so the old file has to go first.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("b.css")), path));
    QVERIFY(!TextFile::stamp(path)->sameVersion(*second));

    QVERIFY(QFile::remove(path));
    QVERIFY(!TextFile::stamp(path));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.css")));
    QVERIFY(!TextFile::stamp(path)); // a folder is no file
}

namespace {

// How a test entry is made at the path read.
enum class Entry { Bytes, Nothing, Folder, BrokenLink, Pipe };

} // namespace

// Needed for the same reason as the enums above; the optional type is registered as a whole
// because it is a column of its own.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(std::optional<TextFile::ReadFailure>)

void tst_TextFile::readTellsWhyNot_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<TextFile::ReadFailure>>("failure"); // nullopt: read as text
    QTest::addColumn<QString>("text");

    using Failure = TextFile::ReadFailure;
    // Left empty on purpose: no failure is expected.
    const std::optional<Failure> read;
    QTest::newRow("UTF-8") << Entry::Bytes << QByteArray("a{content:\"caf\xc3\xa9\"}") << read
                           << QStringLiteral("a{content:\"caf\u00e9\"}");
    // The literal is split because a hex escape takes every hex digit that follows, and the "a"
    // would be read as part of the last one.
    QTest::newRow("byte-order mark dropped") << Entry::Bytes
                                             << QByteArray("\xef\xbb\xbf"
                                                           "a{}")
                                             << read << QStringLiteral("a{}");
    QTest::newRow("empty") << Entry::Bytes << QByteArray() << read << QString();
    const std::optional<Failure> notText = Failure::NotText;
    QTest::newRow("Latin-1") << Entry::Bytes << QByteArray("a{content:\"caf\xe9\"}") << notText << QString();
    QTest::newRow("UTF-16 with a byte-order mark")
        << Entry::Bytes << QByteArray("\xff\xfe") + velorin::test::utf16LittleEndian(QStringLiteral("a{color:red}"))
        << notText << QString();
    // Valid UTF-8, one NUL in every two bytes.
    QTest::newRow("UTF-16 without a byte-order mark")
        << Entry::Bytes << velorin::test::utf16LittleEndian(QStringLiteral("a{color:red}")) << notText << QString();
    QTest::newRow("binary") << Entry::Bytes << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << notText << QString();
    // The explicit length, 12 characters plus the NUL, keeps the NUL in the array. Without it the
    // array would stop there and the row would hold valid text.
    QTest::newRow("NUL after UTF-8 text") << Entry::Bytes << QByteArray("a{color:red}\0", 13) << notText << QString();
    // 0xC3 announces a second byte between 0x80 and 0xBF, but a quote, 0x22, follows.
    QTest::newRow("truncated UTF-8 sequence")
        << Entry::Bytes << QByteArray("a{content:\"\xc3\"}") << notText << QString();
    QTest::newRow("nothing there") << Entry::Nothing << QByteArray() << std::optional<Failure>(Failure::NotFound)
                                   << QString();
    const std::optional<Failure> notRegular = Failure::NotRegularFile;
    QTest::newRow("folder") << Entry::Folder << QByteArray() << notRegular << QString();
    // The link itself exists, so the answer is not NotFound even though its target is missing.
    QTest::newRow("link to nothing") << Entry::BrokenLink << QByteArray() << notRegular << QString();
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a read that
    // simply opened the path would hang the test.
    QTest::newRow("named pipe") << Entry::Pipe << QByteArray() << notRegular << QString();
}

void tst_TextFile::readTellsWhyNot()
{
    QFETCH(Entry, entry);
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<TextFile::ReadFailure>, failure);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.css"));
    switch (entry) {
    case Entry::Bytes:
        QVERIFY(writeFile(path, bytes));
        break;
    case Entry::Nothing:
        break;
    case Entry::Folder:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.css")));
        break;
    case Entry::BrokenLink:
        // The first argument is the target, which is never created, and the second is the link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.css")), path));
        break;
    case Entry::Pipe:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    }

    const TextFile::ReadResult result = TextFile::readText(path);

    // Contents and a failure exclude each other: the row expects contents exactly when it names no
    // failure.
    QCOMPARE(result.contents.has_value(), !failure);
    if (failure)
        QCOMPARE(result.failure, *failure);
    else
        QCOMPARE(result.contents->text, text);
    // read() gives no reason, but it must succeed and fail on the same entries as readText().
    QCOMPARE(TextFile::read(path).has_value(), !failure);
    if (entry == Entry::Bytes)
        QCOMPARE(readFile(path), bytes); // reading never changes the file
}

QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
