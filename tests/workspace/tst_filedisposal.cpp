#include "FolderFixture.h"
#include "ScanWaiting.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "workspace/FileDisposal.h"
#include "workspace/Workspace.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace velorin::workspace;
using velorin::model::AppPreferences;
using velorin::model::CSSFilePtr;
using velorin::model::CSSRulesetPtr;
using velorin::test::editFirstValue;
using velorin::test::ScriptedAlerts;
using velorin::test::writeFile;

namespace {

// Where a file's destructor ran, and whether it did.
struct Destruction
{
    std::atomic<QThread *> thread = nullptr;
    std::atomic<bool> done = false;

    void watch(const CSSFilePtr &file)
    {
        // Direct: runs in the destructor, on whatever thread that is.
        QObject::connect(
            file.get(), &QObject::destroyed, file.get(),
            [this] {
                thread = QThread::currentThread();
                done = true;
            },
            Qt::DirectConnection);
    }
};

// Counts the turns of the event loop while it runs.
class TurnCounter
{
public:
    TurnCounter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++m_turns; });
        m_timer.start();
    }
    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    int m_turns = 0;
};

} // namespace

class tst_FileDisposal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closingFreesALargeModelOffTheMainThread();
    void aFileStillHeldStaysWholeUntilReleased();
    void aFileDroppedWithUnsavedEditsIsFreed_data();
    void aFileDroppedWithUnsavedEditsIsFreed();

private:
    // Opens a folder holding one stylesheet of rules rules, selected.
    std::unique_ptr<Workspace> openFolderWithRules(int rules);

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileDisposal::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_FileDisposal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPreferences::shared().setAutoSave(false);
}

void tst_FileDisposal::cleanup()
{
    QTRY_VERIFY(FileDisposal::isIdle());
    m_dir.reset();
}

std::unique_ptr<Workspace> tst_FileDisposal::openFolderWithRules(int rules)
{
    QByteArray css;
    for (int rule = 0; rule < rules; ++rule)
        css += ".rule" + QByteArray::number(rule) + " { color: red; margin: 0 auto; }\n";
    const QString root = m_dir->filePath(QStringLiteral("site"));
    if (!writeFile(root + QStringLiteral("/large.css"), css))
        return nullptr;
    auto workspace = std::make_unique<Workspace>();
    workspace->openFolder(QUrl::fromLocalFile(root));
    if (!velorin::test::waitForScans(*workspace) || workspace->files().size() != 1)
        return nullptr;
    return workspace;
}

// The model of a closed folder is destroyed on another thread while the
// event loop goes on, with nothing of it left behind.
void tst_FileDisposal::closingFreesALargeModelOffTheMainThread()
{
    const std::unique_ptr<Workspace> workspace = openFolderWithRules(60000);
    QVERIFY(workspace);
    Destruction destruction;
    std::weak_ptr<velorin::model::CSSFile> file = workspace->files().first();
    std::weak_ptr<velorin::model::CSSRuleset> ruleset = workspace->files().first()->rulesets().last();
    destruction.watch(file.lock());
    workspace->setSelectedRuleset(ruleset.lock());

    const TurnCounter counter;
    workspace->closeProject();
    QVERIFY(!destruction.done);

    QTRY_VERIFY(FileDisposal::isIdle());
    QVERIFY(destruction.done);
    QVERIFY(destruction.thread != QThread::currentThread());
    QVERIFY(file.expired());
    QVERIFY(ruleset.expired());
    QVERIFY2(counter.turns() >= 2, qPrintable(QString::number(counter.turns())));
}

// A view that still holds a dropped file keeps it whole; once it lets go,
// the file is freed all the same.
void tst_FileDisposal::aFileStillHeldStaysWholeUntilReleased()
{
    const std::unique_ptr<Workspace> workspace = openFolderWithRules(100);
    QVERIFY(workspace);
    CSSFilePtr held = workspace->files().first();
    const CSSRulesetPtr heldRuleset = held->rulesets().first();
    const std::weak_ptr<velorin::model::CSSFile> file = held;
    Destruction destruction;
    destruction.watch(held);

    workspace->closeProject();
    QVERIFY(velorin::test::letOneTurnPass());
    QVERIFY(velorin::test::letOneTurnPass());

    QVERIFY(!destruction.done);
    QCOMPARE(held->rulesets().size(), 100);
    QCOMPARE(held->rulesets().first(), heldRuleset);
    QVERIFY(held->generateCSS().contains(QStringLiteral(".rule99")));

    held.reset();
    QTRY_VERIFY(destruction.done);
    QTRY_VERIFY(FileDisposal::isIdle());
    QVERIFY(file.expired());
    // The ruleset held on its own outlives its file, unharmed.
    QCOMPARE(heldRuleset->selector(), QStringLiteral(".rule0"));
}

void tst_FileDisposal::aFileDroppedWithUnsavedEditsIsFreed_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("closed with Don't Save") << true;
    QTest::newRow("another folder opened") << false;
}

// A file dropped with unsaved edits, its edit's comparison still queued, is
// freed without that step running on a destroyed file; the disk keeps the
// text it had.
void tst_FileDisposal::aFileDroppedWithUnsavedEditsIsFreed()
{
    QFETCH(bool, closing);
    ScriptedAlerts alerts;
    alerts.alertAnswers = {QStringLiteral("Don't Save")};
    const std::unique_ptr<Workspace> workspace = openFolderWithRules(100);
    QVERIFY(workspace);
    const QString path = workspace->files().first()->url().toLocalFile();
    const QByteArray onDisk = velorin::test::readFile(path);
    std::weak_ptr<velorin::model::CSSFile> file = workspace->files().first();
    Destruction destruction;
    destruction.watch(file.lock());
    editFirstValue(*file.lock(), QStringLiteral("blue"));
    QTRY_VERIFY(file.lock()->hasUnsavedChanges());
    editFirstValue(*file.lock(), QStringLiteral("green")); // its comparison is queued

    if (closing) {
        workspace->closeProject();
    } else {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("empty"))));
        workspace->openFolder(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("empty"))));
    }

    QVERIFY(workspace->files().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(destruction.done, 10000);
    QTRY_VERIFY(FileDisposal::isIdle());
    QVERIFY(file.expired());
    QCOMPARE(velorin::test::readFile(path), onDisk);
}

QTEST_GUILESS_MAIN(tst_FileDisposal)
#include "tst_filedisposal.moc"
