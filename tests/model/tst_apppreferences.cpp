/*
 * Checks that the boolean preferences are read from and written to a settings file as promised.
 * Most tests take a row number into one table of keys, defaults, getters and setters, so the same
 * steps run for each preference. A test gets a path of its own, opens UserDefaults on it and
 * AppPreferences over that, then compares what the getters say with the line found in the file.
 * The last test does this for the shared instance.
 */
#include "FileContents.h"
#include "SettingsFiles.h"

#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <optional>

using velorin::model::AppPreferences;
using velorin::platform::UserDefaults;
using velorin::test::readFile;
using velorin::test::storedLine;
using velorin::test::writeFile;

namespace {

// One preference: its key in the file, the value expected when nothing usable is stored, and the
// member functions to read and write it, called as (preferences.*field.get)().
struct Field
{
    const char *key;
    bool defaultValue;
    bool (AppPreferences::*get)() const;
    void (AppPreferences::*set)(bool);
};

// Keys and defaults are written out here rather than taken from the code, so
// a renamed key or a changed default fails the tests.
const std::array<Field, 4> fields = {{
    {"pref.restoreSession", true, &AppPreferences::restoreSession, &AppPreferences::setRestoreSession},
    {"pref.autoSave", false, &AppPreferences::autoSave, &AppPreferences::setAutoSave},
    {"pref.showColorSwatches", true, &AppPreferences::showColorSwatches, &AppPreferences::setShowColorSwatches},
    {"pref.showNodeStyling", true, &AppPreferences::showNodeStyling, &AppPreferences::setShowNodeStyling},
}};

// The exact spelling expected in the file, used both to prepare files and to compare stored lines.
QByteArray text(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

// Rows carry the index into fields and are named by the key, so a failure names the preference. A
// preference added to the table is picked up by the tests that use these rows.
void addFieldRows()
{
    QTest::addColumn<int>("field");
    for (int i = 0; i < int(fields.size()); ++i)
        QTest::newRow(fields[i].key) << i;
}

} // namespace

class TestAppPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void defaultsWithEmptyDefaultsWriteNothing();
    void storedValueWins_data();
    void storedValueWins();
    void nonBooleanStoredValueIsIgnored_data();
    void nonBooleanStoredValueIsIgnored();

    void writeIsPersistedAtOnce_data();
    void writeIsPersistedAtOnce();
    void writeOfEqualValueIsPersisted();
    void lastOfSeveralWritesWins();

    void changedOncePerWriteAfterStoring_data();
    void changedOncePerWriteAfterStoring();

    void sharedReadsStandardDefaults();

private:
    QString freshPath() { return m_files->freshPath(); }

    // Made anew in init(), which Qt Test runs before each test function and each data row, so no
    // test sees settings another one stored.
    std::unique_ptr<velorin::test::SettingsFiles> m_files;
};

void TestAppPreferences::init()
{
    m_files = std::make_unique<velorin::test::SettingsFiles>();
    QVERIFY(m_files->isValid());
}

void TestAppPreferences::defaultsWithEmptyDefaultsWriteNothing()
{
    const QString path = freshPath();
    {
        // The inner block ends the life of both objects before the last check, so a default
        // written only on destruction is caught as well.
        UserDefaults defaults(path);
        AppPreferences preferences(defaults);

        QCOMPARE(preferences.restoreSession(), true);
        QCOMPARE(preferences.autoSave(), false);
        QCOMPARE(preferences.showColorSwatches(), true);
        QCOMPARE(preferences.showNodeStyling(), true);
        QVERIFY(!QFile::exists(path));
    }
    QVERIFY(!QFile::exists(path));
}

void TestAppPreferences::storedValueWins_data()
{
    addFieldRows();
}

void TestAppPreferences::storedValueWins()
{
    QFETCH(int, field);
    const Field &tested = fields[field];

    // The opposite of the default, so a stored false is told from an absent key.
    const bool stored = !tested.defaultValue;
    const QString path = freshPath();
    // Written before UserDefaults opens the path, so the value is there from the start.
    QVERIFY(writeFile(path, "[General]\n" + QByteArray(tested.key) + '=' + text(stored) + '\n'));
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);

    for (int i = 0; i < int(fields.size()); ++i) {
        // Only the tested preference may differ from its default; a getter that reads another
        // one's key fails here.
        const bool expected = i == field ? stored : fields[i].defaultValue;
        QCOMPARE((preferences.*fields[i].get)(), expected);
    }
    QCOMPARE(storedLine(path, tested.key), std::optional<QByteArray>(text(stored)));
}

// The numbers are positions in fields: 0 is restoreSession, 1 autoSave, 2 showColorSwatches and 3
// showNodeStyling. Reordering that table would make the defaults named in these rows wrong.
void TestAppPreferences::nonBooleanStoredValueIsIgnored_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("YES over a default of true") << 3 << QByteArray("YES");
    // QVariant::toBool() would take "YES" and "1" as true, and "0", "False" and empty text as
    // false. These rows set such values against the opposite default, so a lenient reading shows
    // up.
    QTest::newRow("YES over a default of false") << 1 << QByteArray("YES");
    QTest::newRow("zero over a default of true") << 0 << QByteArray("0");
    QTest::newRow("one over a default of false") << 1 << QByteArray("1");
    QTest::newRow("capitalised False") << 2 << QByteArray("False");
    QTest::newRow("empty text") << 3 << QByteArray("");
    QTest::newRow("a list") << 2 << QByteArray("false, false");
    QTest::newRow("bytes") << 0 << QByteArray("@ByteArray(false)");
}

void TestAppPreferences::nonBooleanStoredValueIsIgnored()
{
    QFETCH(int, field);
    QFETCH(QByteArray, stored);
    const Field &tested = fields[field];

    const QString path = freshPath();
    QVERIFY(writeFile(path, "[General]\n" + QByteArray(tested.key) + '=' + stored + '\n'));
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);

    QCOMPARE((preferences.*tested.get)(), tested.defaultValue);
    // The key is left as it was, not overwritten with the default.
    QCOMPARE(storedLine(path, tested.key), std::optional<QByteArray>(stored));
}

void TestAppPreferences::writeIsPersistedAtOnce_data()
{
    addFieldRows();
}

void TestAppPreferences::writeIsPersistedAtOnce()
{
    QFETCH(int, field);
    const Field &tested = fields[field];
    const bool value = !tested.defaultValue;

    const QString path = freshPath();
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);
    (preferences.*tested.set)(value);

    // On disk while the writer is still alive, under its own key only.
    for (const Field &other : fields) {
        // other and tested both refer into fields, so equal addresses mean the same preference.
        // For the rest nullopt is expected: writing one preference must not store the defaults of
        // the others.
        const std::optional<QByteArray> expected =
            &other == &tested ? std::optional<QByteArray>(text(value)) : std::nullopt;
        QCOMPARE(storedLine(path, other.key), expected);
    }

    // A second instance over the same file reads it.
    UserDefaults sameFile(path);
    AppPreferences second(sameFile);
    QCOMPARE((second.*tested.get)(), value);

    // And so does a later launch, which reads a copy straight from disk.
    const QString copy = freshPath();
    // QFile::copy() does not overwrite, so the target must be a path that is not in use yet. The
    // new path also keeps anything held in memory for the first one from answering.
    QVERIFY(QFile::copy(path, copy));
    UserDefaults later(copy);
    AppPreferences relaunched(later);
    QCOMPARE((relaunched.*tested.get)(), value);
}

// true is the default here, yet the write must still reach the file: a value that was set
// explicitly is stored, not skipped as unchanged.
void TestAppPreferences::writeOfEqualValueIsPersisted()
{
    const QString path = freshPath();
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);

    preferences.setShowNodeStyling(true);

    QCOMPARE(storedLine(path, "pref.showNodeStyling"), std::optional<QByteArray>("true"));
}

// The file is read after each write, so saving only the final value would fail. The false in the
// middle equals the default and must be stored as such, not expressed by removing the key.
void TestAppPreferences::lastOfSeveralWritesWins()
{
    const QString path = freshPath();
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);

    preferences.setAutoSave(true);
    QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("true"));
    preferences.setAutoSave(false);
    QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("false"));
    preferences.setAutoSave(true);
    QCOMPARE(storedLine(path, "pref.autoSave"), std::optional<QByteArray>("true"));
}

void TestAppPreferences::changedOncePerWriteAfterStoring_data()
{
    addFieldRows();
}

void TestAppPreferences::changedOncePerWriteAfterStoring()
{
    QFETCH(int, field);
    const Field &tested = fields[field];

    const QString path = freshPath();
    UserDefaults defaults(path);
    AppPreferences preferences(defaults);

    QList<bool> seenValues;
    QList<std::optional<QByteArray>> seenOnDisk;
    // Connected directly within one thread, so the slot runs inside the setter and records the
    // state at the moment of the signal, not after the setter has returned.
    connect(&preferences, &AppPreferences::changed, this, [&] {
        seenValues.append((preferences.*tested.get)());
        seenOnDisk.append(storedLine(path, tested.key));
    });
    QSignalSpy spy(&preferences, &AppPreferences::changed);

    const bool flipped = !tested.defaultValue;
    (preferences.*tested.set)(flipped);
    // The second write repeats the value and must signal again: the signal tells of a write, not
    // of a difference. For autoSave the three writes are true, true, false.
    QCOMPARE(spy.count(), 1);
    (preferences.*tested.set)(flipped);
    QCOMPARE(spy.count(), 2);
    (preferences.*tested.set)(tested.defaultValue);
    QCOMPARE(spy.count(), 3);

    // Each slot saw the value just written, here and already in the defaults.
    QCOMPARE(seenValues, (QList<bool>{flipped, flipped, tested.defaultValue}));
    QCOMPARE(seenOnDisk, (QList<std::optional<QByteArray>>{text(flipped), text(flipped), text(tested.defaultValue)}));
}

void TestAppPreferences::sharedReadsStandardDefaults()
{
    const QString path = freshPath();
    // autoSave is stored as the opposite of its default, which proves that this file is read. YES
    // is no boolean, so showNodeStyling keeps its default of true.
    QVERIFY(writeFile(path, "[General]\npref.autoSave=true\npref.showNodeStyling=YES\n"));
    // Has to come before shared() is used, so that the shared instance works on this scratch file.
    // No other test here calls shared().
    UserDefaults::setStandardFile(path);

    AppPreferences &shared = AppPreferences::shared();
    QCOMPARE(&AppPreferences::shared(), &shared);
    QCOMPARE(shared.autoSave(), true);
    QCOMPARE(shared.showNodeStyling(), true);

    shared.setShowColorSwatches(false);
    QCOMPARE(storedLine(path, "pref.showColorSwatches"), std::optional<QByteArray>("false"));
}

QTEST_GUILESS_MAIN(TestAppPreferences)
#include "tst_apppreferences.moc"
