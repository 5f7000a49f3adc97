/*
 * Checks a settings store kept in an INI file: values come back with the type they were stored as,
 * and writes reach the disk either at once or together after a delay. Tests write INI text by hand
 * and read it through UserDefaults, or set values through UserDefaults and inspect the file.
 * Inspection uses storedLine or a new instance over a copy of the file, so that a value held only
 * in memory does not pass for a stored one. The standard instance is shared by the whole process,
 * so each test that uses it first points it at a path of its own.
 */
#include "FileContents.h"
#include "SettingsFiles.h"

#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using velorin::platform::UserDefaults;
using velorin::test::readFile;
using velorin::test::storedLine;
using velorin::test::writeFile;

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees settings
    // files left by another.
    void init();

    void readsStoredBooleans_data();
    void readsStoredBooleans();
    void absentKeyReadsAsAbsentForEveryType();

    void roundTripsThroughDisk();
    void stringsRoundTripThroughDisk_data();
    void stringsRoundTripThroughDisk();
    void stringListsRoundTripThroughDisk_data();
    void stringListsRoundTripThroughDisk();
    void bytesRoundTripThroughDisk();
    void typedReadersRejectOtherTypes();

    void writeIsOnDiskAtOnce();
    void removeIsOnDiskAtOnce();
    void writeCreatesMissingFolder();

    void standardFollowsSetStandardFile();

    void coalescedWritesWaitThenShareOneRewrite();
    void waitingWritesGoAlong_data();
    void waitingWritesGoAlong();
    void laterWriteOfAKeyWins_data();
    void laterWriteOfAKeyWins();

private:
    // A reader over a copy of the file as it is on disk now.
    std::unique_ptr<UserDefaults> reopenedFromDisk(const QString &path);

    QString freshPath() { return m_files->freshPath(); }

    // Rebuilt by init(), so it is set whenever a test body runs.
    std::unique_ptr<velorin::test::SettingsFiles> m_files;
};

void TestUserDefaults::init()
{
    m_files = std::make_unique<velorin::test::SettingsFiles>();
    QVERIFY(m_files->isValid());
}

std::unique_ptr<UserDefaults> TestUserDefaults::reopenedFromDisk(const QString &path)
{
    // The copy has a path of its own because instances over one file in this process see each
    // other's values, and reopening the original would not prove what is on disk.
    const QString copy = freshPath();
    // Fails when no file was ever written at the path. Callers check for null before using the
    // reader.
    if (!QFile::copy(path, copy))
        return nullptr;
    return std::make_unique<UserDefaults>(copy);
}

void TestUserDefaults::readsStoredBooleans_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("isBoolean");
    // Compared only when isBoolean is true; in the other rows it is a filler.
    QTest::addColumn<bool>("expected");

    QTest::newRow("true as written by the INI backend") << QByteArray("true") << true << true;
    // A stored false has to differ from an absent value, which is why boolValue returns an
    // optional.
    QTest::newRow("false as written by the INI backend") << QByteArray("false") << true << false;
    QTest::newRow("YES is text") << QByteArray("YES") << false << false;
    // QVariant would convert "1" to true, so the reader has to look at the stored text and not
    // rely on that conversion.
    QTest::newRow("number one is not a boolean") << QByteArray("1") << false << false;
    QTest::newRow("upper-case TRUE is text") << QByteArray("TRUE") << false << false;
    QTest::newRow("empty value") << QByteArray("") << false << false;
    // An unquoted comma makes the INI reader return a list, so this is no boolean although its
    // first item is one.
    QTest::newRow("list of two") << QByteArray("true, false") << false << false;
}

void TestUserDefaults::readsStoredBooleans()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, isBoolean);
    QFETCH(bool, expected);

    const QString path = freshPath();
    // Keys in the [General] section are read by their bare name, so this one is found as "flag".
    QVERIFY(writeFile(path, "[General]\nflag=" + stored + "\n"));
    UserDefaults defaults(path);

    // The key is present in every row, even with an empty value. An empty boolValue below
    // therefore means the wrong type and not a missing key.
    QVERIFY(defaults.object(u"flag").has_value());
    const std::optional<bool> value = defaults.boolValue(u"flag");
    QCOMPARE(value.has_value(), isBoolean);
    if (isBoolean)
        QCOMPARE(*value, expected);
}

void TestUserDefaults::absentKeyReadsAsAbsentForEveryType()
{
    const QString path = freshPath();
    // The file holds another key, so the readers face a missing key and not a missing or empty
    // file.
    QVERIFY(writeFile(path, "[General]\nother=true\n"));
    UserDefaults defaults(path);

    QVERIFY(!defaults.object(u"flag"));
    QVERIFY(!defaults.boolValue(u"flag"));
    QVERIFY(!defaults.string(u"flag"));
    QVERIFY(!defaults.stringList(u"flag"));
    QVERIFY(!defaults.bytes(u"flag"));
}

void TestUserDefaults::roundTripsThroughDisk()
{
    const QString path = freshPath();
    {
        // The inner scope destroys the writer before the file is copied.
        UserDefaults defaults(path);
        defaults.setBool(u"on", true);
        defaults.setBool(u"off", false);
        defaults.setString(u"lastFolderPath", QStringLiteral("/home/a/site"));
        // Read back by the same process, before any reopen.
        QCOMPARE(defaults.boolValue(u"on"), std::optional<bool>(true));
        // Comparing with a filled optional makes a stored false differ from a lost key.
        QCOMPARE(defaults.boolValue(u"off"), std::optional<bool>(false));
    }

    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->boolValue(u"on"), std::optional<bool>(true));
    QCOMPARE(later->boolValue(u"off"), std::optional<bool>(false));
    QCOMPARE(later->string(u"lastFolderPath"), std::optional<QString>(QStringLiteral("/home/a/site")));

    // A second instance over the same file in this process sees it too.
    UserDefaults sameFile(path);
    QCOMPARE(sameFile.boolValue(u"off"), std::optional<bool>(false));
}

void TestUserDefaults::stringsRoundTripThroughDisk_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("plain path") << QStringLiteral("/home/a/my site");
    // Unquoted, this would come back as a list of two items, so the comma has to be protected in
    // the file.
    QTest::newRow("comma would split a list") << QStringLiteral("/home/a/b, c");
    // Must come back as a present, empty string and not as an absent key. QString treats null and
    // empty as equal, so either form passes.
    QTest::newRow("empty") << QString();
    // The INI format marks encoded values with a leading at sign, and this very text stands for an
    // invalid value, so it survives only if the sign is escaped.
    QTest::newRow("leading at sign") << QStringLiteral("@Invalid()");
    QTest::newRow("quotes and backslash") << QStringLiteral("a \"b\" \\c");
    QTest::newRow("non-ASCII") << QStringLiteral("/home/jos\u00e9/\u00e9t\u00e9");
}

void TestUserDefaults::stringsRoundTripThroughDisk()
{
    QFETCH(QString, value);

    const QString path = freshPath();
    // The temporary instance is gone at the end of the statement, so nothing but the file carries
    // the value on.
    UserDefaults(path).setString(u"key", value);

    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->string(u"key"), std::optional<QString>(value));
}

void TestUserDefaults::stringListsRoundTripThroughDisk_data()
{
    QTest::addColumn<QStringList>("value");

    // An empty list has to stay distinct from an absent key, or a cleared list would look as if it
    // had never been set.
    QTest::newRow("empty list") << QStringList();
    // On disk this looks the same as a string, so stringList() has to accept plain text as a list
    // of one. That is why typedReadersRejectOtherTypes does not expect it to refuse the "text"
    // key.
    QTest::newRow("one item, stored as plain text") << QStringList{QStringLiteral("/a")};
    QTest::newRow("one item with a comma") << QStringList{QStringLiteral("/a, b")};
    // Differs from the empty list above: one item has to come back, although it holds no
    // characters.
    QTest::newRow("one empty item") << QStringList{QString()};
    QTest::newRow("several with spaces and commas")
        << QStringList{QStringLiteral("/a b"), QStringLiteral("/c,d"), QStringLiteral("/e")};
    QTest::newRow("items that look like booleans") << QStringList{QStringLiteral("true"), QStringLiteral("false")};
}

void TestUserDefaults::stringListsRoundTripThroughDisk()
{
    QFETCH(QStringList, value);

    const QString path = freshPath();
    UserDefaults(path).setStringList(u"recentFolderPaths", value);

    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->stringList(u"recentFolderPaths"), std::optional<QStringList>(value));
    // The untyped reader has to see the key as well, even when the list is empty.
    QVERIFY(later->object(u"recentFolderPaths").has_value());
}

void TestUserDefaults::bytesRoundTripThroughDisk()
{
    static const char raw[] = "{\"windows\": [\"/a\"],\n \"x\": \"\\u00e9\"}\0tail";
    // The length comes from the array, less the terminating NUL. Built from the pointer alone, the
    // bytes would end at the NUL before "tail", and the test would no longer cover embedded NULs.
    const QByteArray json(raw, sizeof raw - 1);
    const QString path = freshPath();
    UserDefaults(path).setBytes(u"sessionWindows", json);

    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->bytes(u"sessionWindows"), std::optional<QByteArray>(json));
}

void TestUserDefaults::typedReadersRejectOtherTypes()
{
    const QString path = freshPath();
    {
        UserDefaults defaults(path);
        defaults.setBytes(u"data", QByteArrayLiteral("{}"));
        defaults.setStringList(u"list", {QStringLiteral("a"), QStringLiteral("b")});
        defaults.setString(u"text", QStringLiteral("hello"));
    }
    // The types are checked after a reopen because the file holds only text: each type has to be
    // recognisable from what was written, not from a value still in memory.
    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);

    // A reader given another type returns nothing and does not convert, so bytes holding "{}" are
    // not handed out as a string.
    QVERIFY(!later->string(u"data"));
    QVERIFY(!later->stringList(u"data"));
    QVERIFY(!later->boolValue(u"data"));
    QVERIFY(!later->string(u"list"));
    QVERIFY(!later->bytes(u"list"));
    QVERIFY(!later->bytes(u"text"));
    QVERIFY(!later->boolValue(u"text"));
}

void TestUserDefaults::writeIsOnDiskAtOnce()
{
    const QString path = freshPath();
    UserDefaults defaults(path);

    defaults.setBool(u"pref.autoSave", true);
    // The instance is still alive and no event loop has run, so the line can come only from
    // setBool itself, not from a destructor or a timer.
    QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("true"));

    defaults.setBool(u"pref.autoSave", false);
    // A second write has to replace the stored line, so "true" must be gone here.
    QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("false"));

    defaults.setString(u"lastFolderPath", QStringLiteral("/srv/site"));
    QCOMPARE(storedLine(path, "lastFolderPath"), std::optional<QByteArray>("/srv/site"));
}

void TestUserDefaults::removeIsOnDiskAtOnce()
{
    const QString path = freshPath();
    // The second key shows that a removal rewrites the file without losing its neighbours.
    QVERIFY(writeFile(path, "[General]\nlastFolderPath=/srv/site\nkeep=1\n"));
    UserDefaults defaults(path);

    defaults.remove(u"lastFolderPath");

    QVERIFY(!defaults.object(u"lastFolderPath"));
    // Checked apart from the reader above, which could report the key as gone while the file still
    // holds it.
    QVERIFY(!storedLine(path, "lastFolderPath"));
    QCOMPARE(storedLine(path, "keep"), std::optional<QByteArray>("1"));
}

void TestUserDefaults::writeCreatesMissingFolder()
{
    // The test creates neither of the two folder levels, so the write has to make the whole chain.
    const QString path = m_files->filePath(QStringLiteral("config/Velorin/Velorin.conf"));
    UserDefaults defaults(path);

    defaults.setBool(u"pref.restoreSession", false);

    QCOMPARE(storedLine(path, "pref.restoreSession"), std::optional<QByteArray>("false"));
}

void TestUserDefaults::standardFollowsSetStandardFile()
{
    const QString first = freshPath();
    const QString second = freshPath();
    QVERIFY(writeFile(second, "[General]\nwhich=second\n"));

    UserDefaults::setStandardFile(first);
    UserDefaults &standard = UserDefaults::standard();
    // Repeated calls must return the same object, as callers may keep the reference.
    QCOMPARE(&UserDefaults::standard(), &standard);
    standard.setString(u"which", QStringLiteral("first"));
    QCOMPARE(storedLine(first, "which"), std::optional<QByteArray>("first"));

    UserDefaults::setStandardFile(second);
    // The reference taken before follows the new file.
    QCOMPARE(standard.string(u"which"), std::optional<QString>(QStringLiteral("second")));
    // Switching files leaves the old one as it was: "second" is not written back into it.
    QCOMPARE(storedLine(first, "which"), std::optional<QByteArray>("first"));
}

void TestUserDefaults::coalescedWritesWaitThenShareOneRewrite()
{
    const QString path = freshPath();
    QVERIFY(writeFile(path, "[General]\nlastSelectedFilePath=/srv/old.css\n"));
    UserDefaults defaults(path);
    const QByteArray list = R"([{"folder":"/srv/site49"}])";
    // Counts are compared with this starting value, so the test does not depend on what opening
    // the file adds.
    const int writes = defaults.fileWriteCount();
    QElapsedTimer clock;
    // Started before the first delayed write, so the measured time cannot come out shorter than
    // the actual wait.
    clock.start();

    // Fifty writes of one key, from site0 to site49; only the last may reach the disk.
    for (int count = 0; count < 50; ++count)
        defaults.setStringSoon(u"lastFolderPath", QStringLiteral("/srv/site%1").arg(count));
    defaults.setBytesSoon(u"sessionWindows", list);
    defaults.removeSoon(u"lastSelectedFilePath");

    // Read back at once, from memory.
    QCOMPARE(defaults.string(u"lastFolderPath"), std::optional<QString>(QStringLiteral("/srv/site49")));
    QCOMPARE(defaults.bytes(u"sessionWindows"), std::optional<QByteArray>(list));
    QVERIFY(!defaults.object(u"lastSelectedFilePath"));
    QVERIFY(defaults.hasWaitingWrites());
    // Until the delay ends the file is untouched: the new key is missing from it and the removed
    // one is still there.
    QCOMPARE(defaults.fileWriteCount(), writes);
    QVERIFY(!storedLine(path, "lastFolderPath"));
    QCOMPARE(storedLine(path, "lastSelectedFilePath"), std::optional<QByteArray>("/srv/old.css"));

    // On disk about a second after the first of them, in one rewrite.
    QTRY_VERIFY(!defaults.hasWaitingWrites());
    // Qt's coarse timers may fire up to 5% early, so a tenth is allowed: a delay of 1000 ms would
    // pass from 900 ms on. There is no upper bound here, as a busy machine may be late.
    QVERIFY2(clock.elapsed() >= UserDefaults::coalescingDelayMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    // The 52 calls, 50 strings, one byte array and one removal, add up to a single rewrite.
    QCOMPARE(defaults.fileWriteCount(), writes + 1);
    QCOMPARE(storedLine(path, "lastFolderPath"), std::optional<QByteArray>("/srv/site49"));
    QVERIFY(!storedLine(path, "lastSelectedFilePath"));
    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->bytes(u"sessionWindows"), std::optional<QByteArray>(list));
}

void TestUserDefaults::waitingWritesGoAlong_data()
{
    QTest::addColumn<QString>("occasion");

    QTest::newRow("a write made at once") << QStringLiteral("write");
    QTest::newRow("a removal made at once") << QStringLiteral("remove");
    QTest::newRow("flush") << QStringLiteral("flush");
    QTest::newRow("the standard instance moves to another file") << QStringLiteral("other file");
}

// A waiting write must reach the disk with whatever touches the file next. No event loop runs in
// between, so the delay timer cannot be what stores it.
void TestUserDefaults::waitingWritesGoAlong()
{
    QFETCH(QString, occasion);
    const QString path = freshPath();
    QVERIFY(writeFile(path, "[General]\nstale=1\n"));
    UserDefaults::setStandardFile(path);
    UserDefaults &defaults = UserDefaults::standard();
    // Taken from the shared instance, whose count may already include earlier rows.
    const int writes = defaults.fileWriteCount();

    defaults.setStringSoon(u"lastFolderPath", QStringLiteral("/srv/site"));
    if (occasion == u"write")
        defaults.setBool(u"pref.autoSave", true);
    else if (occasion == u"remove")
        defaults.remove(u"stale");
    else if (occasion == u"flush")
        defaults.flush();
    else
        UserDefaults::setStandardFile(freshPath());

    QCOMPARE(storedLine(path, "lastFolderPath"), std::optional<QByteArray>("/srv/site"));
    // Exactly one more rewrite: the waiting value and the immediate change share it, where two
    // would mean they were saved separately. When the file is switched, that one rewrite is the
    // save to the old path.
    QCOMPARE(defaults.fileWriteCount(), writes + 1);
    QVERIFY(!defaults.hasWaitingWrites());
    if (occasion == u"write")
        QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("true"));
    if (occasion == u"remove")
        QVERIFY(!storedLine(path, "stale"));
    // The waiting value belongs to the old file and must not follow the instance to the new one.
    if (occasion == u"other file")
        QVERIFY(!defaults.object(u"lastFolderPath")); // the new file has none
}

void TestUserDefaults::laterWriteOfAKeyWins_data()
{
    // Steps on the key "lastFolderPath", which the file holds as "/stored":
    // "soon X" and "now X" write X, coalesced or at once; "remove soon" and
    // "remove now" remove it.
    QTest::addColumn<QStringList>("steps");
    // Empty means the key has to be absent at the end, which is not the same as an empty string.
    QTest::addColumn<std::optional<QString>>("expected");

    // Gives the cells exactly the column's type, since Qt Test does not convert a plain string to
    // an optional.
    const auto value = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // Writing "/b" has to discard the waiting "/a", or the later flush would put "/a" back over
    // it.
    QTest::newRow("waiting, then written at once") << QStringList{"soon /a", "now /b"} << value("/b");
    QTest::newRow("written at once, then waiting") << QStringList{"now /a", "soon /b"} << value("/b");
    // The file still holds "/stored" until the flush, so the waiting removal has to hide it from
    // readers at once.
    QTest::newRow("waiting removal of a stored value") << QStringList{"remove soon"} << std::optional<QString>();
    // The removal has to cancel the waiting "/a" as well as the stored value, or the flush would
    // bring the key back.
    QTest::newRow("waiting, then removed at once") << QStringList{"soon /a", "remove now"} << std::optional<QString>();
    // One key has one waiting outcome: "/b" takes the place of the removal, so the flush must not
    // delete it.
    QTest::newRow("removal waiting, then written again") << QStringList{"remove soon", "soon /b"} << value("/b");
}

void TestUserDefaults::laterWriteOfAKeyWins()
{
    QFETCH(QStringList, steps);
    QFETCH(std::optional<QString>, expected);
    const QString path = freshPath();
    QVERIFY(writeFile(path, "[General]\nlastFolderPath=/stored\n"));
    UserDefaults defaults(path);

    // The number sliced off is the length of the prefix, 5 for "soon " and 4 for "now ". A step
    // matching no other branch is taken as "remove now", so a misspelt one would remove the key.
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(u"soon "))
            defaults.setStringSoon(u"lastFolderPath", step.sliced(5));
        else if (step.startsWith(u"now "))
            defaults.setString(u"lastFolderPath", step.sliced(4));
        else if (step == u"remove soon")
            defaults.removeSoon(u"lastFolderPath");
        else
            defaults.remove(u"lastFolderPath");
    }
    // Checked before the flush, when waiting steps exist only in memory, and again after it, so
    // saving must not change the answer.
    QCOMPARE(defaults.string(u"lastFolderPath"), expected);

    // In the row that ends with a write at once nothing should be left waiting, and the flush must
    // then leave the value alone.
    defaults.flush();
    QCOMPARE(defaults.string(u"lastFolderPath"), expected);
    const std::unique_ptr<UserDefaults> later = reopenedFromDisk(path);
    QVERIFY(later);
    QCOMPARE(later->string(u"lastFolderPath"), expected);
}

// Runs under a QCoreApplication, so no display is needed, yet there is an event loop for the
// delayed writes.
QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
