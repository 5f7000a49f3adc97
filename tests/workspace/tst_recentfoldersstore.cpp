/*
 * Exercises a store of recently used folders against real directories and a real settings file.
 * Before each test a new temporary directory is made, with a UserDefaults over a file inside it,
 * and the test builds its store on those defaults. Tests then record, remove or clear folders and
 * compare the folders listed, the number of changed signals and the list held under the shared
 * key. Directories are created before they are recorded, because folders missing from disk are
 * expected to stay out of the list.
 */
#include "FolderFixture.h"

#include "platform/UserDefaults.h"
#include "workspace/RecentFoldersStore.h"

#include <QPoint>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velorin::workspace;
using velorin::platform::UserDefaults;

namespace {

// The tests read and write this entry directly, so it has to be the same key the store uses.
const QString key = QStringLiteral("recentFolderPaths");

// Keeps order, duplicates and trailing separators, so a differently spelled path fails the
// comparison.
QStringList pathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

} // namespace

class tst_RecentFoldersStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each data row, so no row sees
    // folders or settings left by another.
    void init();
    void cleanup();

    void recordPutsTheFolderFirstAndStoresTheList();
    void recordingTheFirstFolderAgainStoresItAgain();
    void recordReplacesTheEntryOfTheSameFolder_data();
    void recordReplacesTheEntryOfTheSameFolder();
    void recordKeepsTenFolders();
    void longerStoredListLoadsWholeUntilTheNextRecord();
    void storedListWithANonTextLoadsEmpty();
    void missingFoldersAreNotListedButStayStored();
    void removeDropsOnlyThatFolderAndStoresTheRest();
    void clearStoresAnEmptyArray();
    void displayLabel_data();
    void displayLabel();

private:
    QString folder(const QString &name);
    // Defaults over a file written with values, for the store to read.
    std::unique_ptr<UserDefaults> defaultsWith(const QVariant &stored);

    // Owns the directory that holds the settings files, so it has to outlive the defaults.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

void tst_RecentFoldersStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here returns at once, and Qt Test then skips the test function, which would
    // otherwise use a null m_defaults.
    QVERIFY(m_dir->isValid());
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("settings.conf")));
}

void tst_RecentFoldersStore::cleanup()
{
    // The defaults go first because their file lies in the directory that is deleted with m_dir.
    m_defaults.reset();
    m_dir.reset();
}

// Parents are created as needed and an existing directory counts as success. QVERIFY can't be used
// in a function that returns a value, so a failure only prints a warning.
QString tst_RecentFoldersStore::folder(const QString &name)
{
    const QString path = m_dir->filePath(name);
    if (!QDir().mkpath(path))
        qWarning("could not create %s", qPrintable(path));
    return path;
}

std::unique_ptr<UserDefaults> tst_RecentFoldersStore::defaultsWith(const QVariant &stored)
{
    const QString file = m_dir->filePath(QStringLiteral("stored.conf"));
    {
        // The inner scope matters: QSettings writes pending changes when destroyed, so the file is
        // complete before UserDefaults opens it.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(key, stored);
    }
    return std::make_unique<UserDefaults>(file);
}

void tst_RecentFoldersStore::recordPutsTheFolderFirstAndStoresTheList()
{
    RecentFoldersStore store(*m_defaults);
    QSignalSpy changed(&store, &RecentFoldersStore::changed);
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));

    store.record(QUrl::fromLocalFile(a));
    store.record(QUrl::fromLocalFile(b));

    QCOMPARE(pathsOf(store.folders()), (QStringList{b, a}));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_defaults->stringList(key), (QStringList{b, a}));
    // A new store reads what was stored.
    QCOMPARE(pathsOf(RecentFoldersStore(*m_defaults).folders()), (QStringList{b, a}));
}

void tst_RecentFoldersStore::recordingTheFirstFolderAgainStoresItAgain()
{
    RecentFoldersStore store(*m_defaults);
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    store.record(QUrl::fromLocalFile(a));
    store.record(QUrl::fromLocalFile(b));
    // With the entry gone from the defaults, the last comparison can pass only if record writes
    // the list even when its order stays the same.
    m_defaults->remove(key);
    QSignalSpy changed(&store, &RecentFoldersStore::changed);

    store.record(QUrl::fromLocalFile(b));

    QCOMPARE(pathsOf(store.folders()), (QStringList{b, a}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_defaults->stringList(key), (QStringList{b, a}));
}

void tst_RecentFoldersStore::recordReplacesTheEntryOfTheSameFolder_data()
{
    QTest::addColumn<QString>("spelling"); // relative to the temporary folder

    // Each spelling leads back to the site folder; for example, site/sub/../ goes down into sub
    // and up again.
    QTest::newRow("double dot") << QStringLiteral("site/sub/../");
    QTest::newRow("single dot") << QStringLiteral("./site/.");
    QTest::newRow("doubled separator") << QStringLiteral("site//");
}

void tst_RecentFoldersStore::recordReplacesTheEntryOfTheSameFolder()
{
    QFETCH(QString, spelling);
    RecentFoldersStore store(*m_defaults);
    const QString site = folder(QStringLiteral("site"));
    folder(QStringLiteral("site/sub"));
    const QString other = folder(QStringLiteral("other"));
    store.record(QUrl::fromLocalFile(site));
    store.record(QUrl::fromLocalFile(other));

    store.record(QUrl::fromLocalFile(m_dir->path() + u'/' + spelling));

    // Site moves to the front in its plain spelling, and there are still two entries, not three.
    QCOMPARE(pathsOf(store.folders()), (QStringList{site, other}));
    QCOMPARE(m_defaults->stringList(key), (QStringList{site, other}));
}

void tst_RecentFoldersStore::recordKeepsTenFolders()
{
    RecentFoldersStore store(*m_defaults);
    QStringList recorded;
    for (int i = 0; i < 11; ++i) {
        recorded.prepend(folder(QStringLiteral("f%1").arg(i)));
        store.record(QUrl::fromLocalFile(recorded.first()));
    }

    // After f0 to f10 are recorded, the newest ten are f10 down to f1, and f0 has dropped out.
    const QStringList newestTen = recorded.first(10);
    QCOMPARE(pathsOf(store.folders()), newestTen);
    QCOMPARE(m_defaults->stringList(key), newestTen);
}

void tst_RecentFoldersStore::longerStoredListLoadsWholeUntilTheNextRecord()
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(folder(QStringLiteral("f%1").arg(i)));
    m_defaults->setStringList(key, twelve);

    RecentFoldersStore store(*m_defaults);
    QCOMPARE(pathsOf(store.folders()), twelve);

    store.record(QUrl::fromLocalFile(twelve.at(5)));
    // Recording f5 moves it to the front and only then cuts the list to ten: f5, f0 to f4, f6 to
    // f9. The entries lost are f10 and f11.
    QStringList expected = twelve;
    expected.move(5, 0);
    expected.resize(10);
    QCOMPARE(pathsOf(store.folders()), expected);
    QCOMPARE(m_defaults->stringList(key), expected);
}

void tst_RecentFoldersStore::storedListWithANonTextLoadsEmpty()
{
    const QString a = folder(QStringLiteral("a"));
    // The folder a exists, so an empty result shows that one entry that isn't text discards the
    // whole list.
    const auto defaults = defaultsWith(QVariantList{a, QPoint(1, 2)});

    RecentFoldersStore store(*defaults);

    QVERIFY(store.folders().isEmpty());
}

void tst_RecentFoldersStore::missingFoldersAreNotListedButStayStored()
{
    const QString a = folder(QStringLiteral("a"));
    // This path is never created, while the next one exists but is a file; neither may be listed.
    const QString gone = m_dir->filePath(QStringLiteral("gone"));
    const QString plainFile = m_dir->filePath(QStringLiteral("plain"));
    QVERIFY(velorin::test::writeFile(plainFile, "not a folder"));
    const QStringList stored{gone, a, plainFile};
    m_defaults->setStringList(key, stored);

    RecentFoldersStore store(*m_defaults);

    QCOMPARE(pathsOf(store.folders()), QStringList{a});
    // Loading leaves the stored list as it was. The next record writes only the listed folders, so
    // the two hidden entries disappear then.
    QCOMPARE(m_defaults->stringList(key), stored);

    const QString b = folder(QStringLiteral("b"));
    store.record(QUrl::fromLocalFile(b));
    QCOMPARE(m_defaults->stringList(key), (QStringList{b, a}));
}

void tst_RecentFoldersStore::removeDropsOnlyThatFolderAndStoresTheRest()
{
    RecentFoldersStore store(*m_defaults);
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    const QString c = folder(QStringLiteral("c"));
    for (const QString &path : {a, b, c})
        store.record(QUrl::fromLocalFile(path));
    // Created after the three records, so it counts only signals from the removals.
    QSignalSpy changed(&store, &RecentFoldersStore::changed);

    // Named differently, the same folder.
    store.remove(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("c/../b"))));

    QCOMPARE(pathsOf(store.folders()), (QStringList{c, a}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_defaults->stringList(key), (QStringList{c, a}));

    // Removing a folder that isn't in the list changes nothing and sends no signal, so the count
    // stays at 1.
    store.remove(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("elsewhere"))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(pathsOf(store.folders()), (QStringList{c, a}));
}

void tst_RecentFoldersStore::clearStoresAnEmptyArray()
{
    RecentFoldersStore store(*m_defaults);
    store.record(QUrl::fromLocalFile(folder(QStringLiteral("a"))));
    QSignalSpy changed(&store, &RecentFoldersStore::changed);

    store.clear();

    QVERIFY(store.folders().isEmpty());
    QCOMPARE(changed.count(), 1);
    // Clearing has to leave a value under the key, an empty list, instead of removing the entry.
    QVERIFY(m_defaults->object(key).has_value());
    QCOMPARE(m_defaults->stringList(key), QStringList());
}

void tst_RecentFoldersStore::displayLabel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The label is the folder's name, a dash and its parent's name. A parent that is the root
    // shows as a slash, and the root itself has no parent part. These paths aren't created, so the
    // label can't depend on them existing.
    QTest::newRow("folder in a folder") << QStringLiteral("/home/me/site/css") << QStringLiteral("css \u2014 site");
    QTest::newRow("trailing separator") << QStringLiteral("/home/me/site/css/") << QStringLiteral("css \u2014 site");
    QTest::newRow("folder at the root") << QStringLiteral("/site") << QStringLiteral("site \u2014 /");
    QTest::newRow("the root itself") << QStringLiteral("/") << QStringLiteral("/");
}

void tst_RecentFoldersStore::displayLabel()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(RecentFoldersStore::displayLabel(QUrl::fromLocalFile(path)), expected);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_RecentFoldersStore)
#include "tst_recentfoldersstore.moc"
