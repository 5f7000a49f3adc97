/*
 * Checks when an edited CSS file saves itself, when it must not, and how its queued work survives
 * saving, reverting and destruction. An edit changes the model at once, but the comparison that
 * sets the unsaved flag runs in a later turn of the event loop, and that step also starts the
 * auto-save timer if the preference is on. The tests therefore let one turn pass before they look
 * at the flag or the timer, and wait with a generous limit for the write. The last group covers
 * settle(), which runs the queued steps immediately.
 */
#include "CSSFileFixture.h"

#include <QElapsedTimer>

// Auto-save is a shared preference. Tests that need it switch it on first, and the others rely on
// it being off when they start.
class tst_CSSFileAutoSave : public CSSFileFixture
{
    Q_OBJECT

private Q_SLOTS:
    void fiveEditsGiveOneAutoSave();
    void autoSaveOffSchedulesNothing();
    void cleanAgainKeepsThePendingAutoSave();
    void turningAutoSaveOffKeepsThePendingSave();
    void autoSaveAfterRevertWritesTheRevertedModel();
    void failedAutoSaveIsRetriedByTheNextEdit();
    void failedAutoSaveIsReportedOnce();
    void autoSaveLeavesAnotherProgramsChange_data();
    void autoSaveLeavesAnotherProgramsChange();
    void droppedFileIsNeverAutoSaved_data();
    void droppedFileIsNeverAutoSaved();
    void slotMayReleaseTheFile();
    void destroyedFileDropsItsQueuedSteps();

    void settleRunsTheQueuedStepsNow_data();
    void settleRunsTheQueuedStepsNow();
    void stepQueuedAfterSettleWaitsForItsTurn();
    void slotMayReleaseTheFileWhileSettling();
};

void tst_CSSFileAutoSave::fiveEditsGiveOneAutoSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QByteArray onDisk = "a{color:red}";
    QVERIFY(writeFile(target, onDisk));
    const auto file = loadAt(target, QString::fromUtf8(onDisk));

    QElapsedTimer sinceEdit;
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) {
            // Edits 0.3 s apart, as a user types (time passes on purpose): a
            // save one second after an earlier edit would already have
            // happened by the fifth. A machine too busy to keep the pace
            // may have saved meanwhile, as it should.
            QTest::qWait(300);
            // Measured from the previous edit. Below 0.9 s its one-second timer cannot have fired
            // yet, so the disk must still hold the old text; on a slower machine the check is
            // skipped.
            if (sinceEdit.elapsed() < 900)
                QCOMPARE(readFile(target), onDisk);
        }
        edit(*file, QStringLiteral("c%1").arg(i));
        sinceEdit.start();
    }
    const QString expected = file->generateCSS();
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), expected.toUtf8(), 10000);
    // After a successful auto-save the written text becomes the new baseline. The unsaved flag may
    // follow in a later turn, which is why it is waited for.
    QCOMPARE(file->originalContent(), expected);
    QTRY_VERIFY(!file->hasUnsavedChanges());

    // Any second write would come from a timer started no later than the
    // fifth edit. A file whose own auto-save starts only now saves after
    // every such timer has fired.
    QVERIFY(QFile::remove(target));
    const QString controlPath = path(QStringLiteral("control.css"));
    const auto control = loadAt(controlPath, QStringLiteral("b{color:red}"));
    edit(*control, QStringLiteral("blue"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(controlPath), 10000);
    QVERIFY(!QFile::exists(target));
}

void tst_CSSFileAutoSave::autoSaveOffSchedulesNothing()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QVERIFY(!file->isAutoSavePending());
}

// Taking an edit back clears the unsaved flag but does not stop a timer already running. The turn
// between the two edits matters: without it, the comparison would see only the final red and there
// would be no timer to keep.
void tst_CSSFileAutoSave::cleanAgainKeepsThePendingAutoSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QString saved = writerLayout(QStringLiteral("a{color:red}"));
    QVERIFY(writeFile(target, saved.toUtf8()));
    const auto file = loadAt(target, saved);

    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(file->isAutoSavePending());
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
}

// The preference decides whether a timer is started, not whether a running one may finish. The
// target does not exist at first, so its appearance proves the write.
void tst_CSSFileAutoSave::turningAutoSaveOffKeepsThePendingSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    AppPreferences::shared().setAutoSave(false);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
}

// revert() leaves the timer running, and the save writes the model as it is when the timer fires.
// The result is the old rule in the writer's layout, not the text that was loaded.
void tst_CSSFileAutoSave::autoSaveAfterRevertWritesTheRevertedModel()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(target, saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    file->revert();
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), writerLayout(saved).toUtf8(), 10000);
}

// The folder "later" does not exist yet, so the first write fails. The file must then stay unsaved
// with its old baseline, and only a new edit starts another attempt.
void tst_CSSFileAutoSave::failedAutoSaveIsRetriedByTheNextEdit()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("later/a.css"));
    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(target, saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    // The timer has been seen running, so its end means that the attempt was made. One more turn
    // lets anything queued by it finish before the flag is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), saved);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("later")));
    edit(*file, QStringLiteral("green"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

// Uses a small file system of its own that can be filled up, and is skipped where one cannot be
// mounted.
void tst_CSSFileAutoSave::failedAutoSaveIsReportedOnce()
{
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    AppPreferences::shared().setAutoSave(true);
    const QString target = disk.filePath(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    QSignalSpy failed(file.get(), &CSSFile::autoSaveFailed);
    QVERIFY(disk.fill());

    edit(*file, QStringLiteral("blue"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QCOMPARE(failed.first().first().toString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // The failed write must leave the previous text whole, neither emptied nor cut short.
    QCOMPARE(readFile(target), QByteArray("a{color:red}"));
    QVERIFY(file->hasUnsavedChanges());

    // Failing again is not reported again...
    edit(*file, QStringLiteral("green"));
    // A second failure sends no signal, so the end of the timer is the only thing to wait for.
    // Without this turn the timer would not have started yet and the wait would be over at once.
    QVERIFY(letOneTurnPass());
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QCOMPARE(failed.size(), 1);
    QVERIFY(file->hasUnsavedChanges());

    // ...until the file has been saved once more.
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral(".fill"))));
    edit(*file, QStringLiteral("navy"));
    // The successful save in between is what allows the next failure to be reported, bringing the
    // count to 2.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
    QVERIFY(disk.fill());
    edit(*file, QStringLiteral("teal"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
}

void tst_CSSFileAutoSave::autoSaveLeavesAnotherProgramsChange_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed on disk") << false;
    QTest::newRow("deleted on disk") << true;
}

// The stamp records the state of the disk file that the model was read from. Auto-save must notice
// that the file no longer matches it, report a failure and leave the disk alone, whether the file
// was rewritten or removed.
void tst_CSSFileAutoSave::autoSaveLeavesAnotherProgramsChange()
{
    QFETCH(bool, deleted);
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    QVERIFY(read);
    const auto file = loadAt(target, read->text);
    file->setDiskStamp(read->stamp);
    QSignalSpy failed(file.get(), &CSSFile::autoSaveFailed);

    // No turn passes between the edit and the change on disk, so the change is in place before the
    // auto-save can run.
    edit(*file, QStringLiteral("blue"));
    if (deleted)
        QVERIFY(QFile::remove(target));
    else
        QVERIFY(writeFile(target, "x{margin:0}"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);

    QCOMPARE(QFile::exists(target), !deleted);
    if (!deleted)
        QCOMPARE(readFile(target), QByteArray("x{margin:0}"));
    // The refused save leaves the edit unsaved and the baseline untouched, so nothing is lost on
    // either side.
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), QStringLiteral("a{color:red}"));
    // An explicit save still writes.
    QCOMPARE(file->save(), std::nullopt);
    QCOMPARE(readFile(target), file->generateCSS().toUtf8());
}

// The moments at which a file can be given up, relative to its queued comparison and its timer.
enum class Drop { DestroyWithTimerPending, CancelWithTimerPending, CancelBeforeComparison, EditAfterCancel };
Q_DECLARE_METATYPE(Drop)

void tst_CSSFileAutoSave::droppedFileIsNeverAutoSaved_data()
{
    QTest::addColumn<Drop>("drop");
    QTest::newRow("destroyed with its timer pending") << Drop::DestroyWithTimerPending;
    QTest::newRow("cancelled with its timer pending") << Drop::CancelWithTimerPending;
    QTest::newRow("cancelled before the queued comparison") << Drop::CancelBeforeComparison;
    QTest::newRow("edited again after cancelling") << Drop::EditAfterCancel;
}

// Shows that a write does not happen by waiting for a second file, edited last, to save itself; a
// fixed delay would prove less on a slow machine.
void tst_CSSFileAutoSave::droppedFileIsNeverAutoSaved()
{
    QFETCH(Drop, drop);
    AppPreferences::shared().setAutoSave(true);

    const QString target = path(QStringLiteral("dropped.css"));
    const QByteArray onDisk = "a{color:red}";
    QVERIFY(writeFile(target, onDisk));
    auto file = loadAt(target, QString::fromUtf8(onDisk));
    const QString controlPath = path(QStringLiteral("control.css"));
    const auto control = loadAt(controlPath, QStringLiteral("b{color:red}"));

    edit(*file, QStringLiteral("blue"));
    switch (drop) {
    case Drop::DestroyWithTimerPending:
        QVERIFY(letOneTurnPass());
        QVERIFY(file->isAutoSavePending());
        file.reset();
        break;
    case Drop::CancelWithTimerPending:
        QVERIFY(letOneTurnPass());
        QVERIFY(file->isAutoSavePending());
        file->cancelAutoSave();
        break;
    // Cancelled in the same turn as the edit. The comparison still runs and sets the unsaved flag,
    // but it must not start a timer any more.
    case Drop::CancelBeforeComparison:
        file->cancelAutoSave();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        break;
    // Cancelling is lasting: a later edit does not bring auto-save back.
    case Drop::EditAfterCancel:
        QVERIFY(letOneTurnPass());
        file->cancelAutoSave();
        edit(*file, QStringLiteral("green")); // an undo step reaching a dropped file
        QVERIFY(letOneTurnPass());
        break;
    }
    if (file)
        QVERIFY(!file->isAutoSavePending());

    // The control file's auto-save starts after the dropped file's would
    // have, so once it has written, the dropped file's write would be done.
    edit(*control, QStringLiteral("blue"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(controlPath), 10000);
    QCOMPARE(readFile(target), onDisk);

    // Saving by hand still works.
    if (file) {
        // Cancelling concerns auto-save only; an explicit save() keeps working. The destroyed file
        // is gone by now, hence the check.
        QCOMPARE(file->save(), std::nullopt);
        QCOMPARE(readFile(target), file->generateCSS().toUtf8());
    }
}

void tst_CSSFileAutoSave::slotMayReleaseTheFile()
{
    // A view that drops the file when its flag changes; the file must not
    // touch itself after its announcement.
    AppPreferences::shared().setAutoSave(true);
    auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    // The slot runs only while this object lives. It is declared after the file and so destroyed
    // before it, which ends the connection first.
    QObject context;
    bool announced = false;
    connect(file.get(), &CSSFile::changed, &context, [&] {
        announced = true;
        file.reset();
    });
    edit(*file, QStringLiteral("blue"));
    QTRY_VERIFY(announced);
    QVERIFY(!file);
    // Gives any step still queued for the freed file the chance to run and show itself.
    QVERIFY(letOneTurnPass());
}

// All four calls are made within one turn, so whatever they queued is still waiting when the file
// is freed.
void tst_CSSFileAutoSave::destroyedFileDropsItsQueuedSteps()
{
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    file->revert();
    file->markChanged();
    file.reset();
    QVERIFY(letOneTurnPass()); // under the sanitizers, a step run on the freed file fails here
}

void tst_CSSFileAutoSave::settleRunsTheQueuedStepsNow_data()
{
    // What is done to a file saved as "a{color:red}", in one turn unless
    // "next turn" lets the steps queued so far run.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("firstValue");

    QTest::newRow("edited") << QStringList{"edit blue"} << true << "blue";
    QTest::newRow("edit taken back") << QStringList{"edit blue", "edit red"} << false << "red";
    QTest::newRow("edited and saved") << QStringList{"edit blue", "save"} << false << "blue";
    QTest::newRow("saved after the flag was set") << QStringList{"edit blue", "next turn", "save"} << false << "blue";
    QTest::newRow("saved, then edited") << QStringList{"edit blue", "next turn", "save", "edit green"} << true
                                        << "green";
    QTest::newRow("edited, then reverted") << QStringList{"edit blue", "revert"} << false << "red";
    // The model turns green at once, but the revert is still queued. When it runs it puts back the
    // saved text, so the later edit is lost and the file ends up clean and red.
    QTest::newRow("reverted, then edited") << QStringList{"edit blue", "revert", "edit green"} << false << "red";
}

// Replays a row's actions, settles, and then lets the normal turn come to show that no step runs
// twice.
void tst_CSSFileAutoSave::settleRunsTheQueuedStepsNow()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, dirty);
    QFETCH(QString, firstValue);
    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    // "edit " has five characters, so sliced(5) leaves the value. Any word not matched here just
    // lets a turn pass, so a new action needs a branch of its own.
    for (const QString &action : std::as_const(actions)) {
        if (action.startsWith(u"edit "))
            edit(*file, action.sliced(5));
        else if (action == u"save")
            QCOMPARE(file->save(), std::nullopt);
        else if (action == u"revert")
            file->revert();
        else
            QVERIFY(letOneTurnPass());
    }

    file->settle();

    QCOMPARE(file->hasUnsavedChanges(), dirty);
    QCOMPARE(file->rulesets().first()->properties().first().value, firstValue);
    // Until the calls posted for the steps are gone, the file is not to be
    // read again from disk nor freed elsewhere.
    QVERIFY(file->hasPendingChanges());
    // The turns the steps were queued for come and run nothing again.
    QSignalSpy changed(file.get(), &CSSFile::changed);
    QSignalSpy reverted(file.get(), &CSSFile::reverted);
    QVERIFY(letOneTurnPass());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(reverted.size(), 0);
    QCOMPARE(file->hasUnsavedChanges(), dirty);
    // With the posted calls gone and auto-save off, only unsaved edits still count as pending.
    QCOMPARE(file->hasPendingChanges(), dirty);
}

// settle() covers only what was queued before it. The second edit queues a new comparison, so the
// flag keeps its old value, although the model is red again, until the next turn.
void tst_CSSFileAutoSave::stepQueuedAfterSettleWaitsForItsTurn()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    file->settle();
    QVERIFY(file->hasUnsavedChanges());

    edit(*file, QStringLiteral("red"));
    QVERIFY(file->hasUnsavedChanges());
    QVERIFY(file->hasPendingChanges());
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(!file->hasPendingChanges());
}

// Three calls queue their steps, and the first announcement frees the file in the middle of
// settle(). The remaining steps must be dropped, so the slot is called exactly once.
void tst_CSSFileAutoSave::slotMayReleaseTheFileWhileSettling()
{
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadAt(target, QStringLiteral("a{color:red}"));
    QObject context;
    int announcements = 0;
    connect(file.get(), &CSSFile::changed, &context, [&] {
        ++announcements;
        file.reset();
    });
    edit(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    file->revert();

    // The slot empties the owning pointer during the call. This copy dangles afterwards and must
    // not be used again.
    CSSFile *const raw = file.get();
    raw->settle(); // under the sanitizers, a step run on the freed file fails here

    QVERIFY(!file);
    QCOMPARE(announcements, 1);
    QVERIFY(letOneTurnPass());
}

QTEST_GUILESS_MAIN(tst_CSSFileAutoSave)
#include "tst_cssfileautosave.moc"
