/*
 * Checks how a CSSFile compares itself with its file on disk, and how it goes back to the saved
 * text. The comparison is table-driven: a row changes the disk or forges a stamp after loading,
 * then the background check and the direct one must give the same answer. The revert tests depend
 * on the work being queued: revert() returns with the old model still in place, so they let the
 * event loop turn once before looking at the result.
 */
#include "CSSFileFixture.h"

class tst_CSSFileRevert : public CSSFileFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: the _data slot fills the table, then diskChange() runs once
    // per row.
    void diskChange_data();
    void diskChange();

    void revertInstallsTheSavedTextOneTurnLater();
    void revertReadsTheFileOnDisk();
    void markChangedQueuedAfterRevertSeesTheRevertedModel();
};

// What happens between loading and checking. The last two values leave the disk alone and differ
// only in the stamp's recent flag.
enum class DiskEvent {
    None,
    RewrittenInPlace,
    ReplacedByOtherText,
    ReplacedBySameText,
    Deleted,
    RecentSameStamp,
    TrustedSameStamp
};
// Table cells are stored as QVariant, so both enums must be known to the meta-type system.
Q_DECLARE_METATYPE(DiskEvent)
Q_DECLARE_METATYPE(CSSFile::DiskChange)

void tst_CSSFileRevert::diskChange_data()
{
    QTest::addColumn<DiskEvent>("event");
    QTest::addColumn<CSSFile::DiskChange>("expected");

    QTest::newRow("nothing happened") << DiskEvent::None << CSSFile::DiskChange::None;
    QTest::newRow("rewritten in place") << DiskEvent::RewrittenInPlace << CSSFile::DiskChange::Modified;
    QTest::newRow("replaced by another text") << DiskEvent::ReplacedByOtherText << CSSFile::DiskChange::Modified;
    // Another file, but the same text: nothing to lose.
    QTest::newRow("replaced by the same text") << DiskEvent::ReplacedBySameText << CSSFile::DiskChange::None;
    QTest::newRow("deleted") << DiskEvent::Deleted << CSSFile::DiskChange::Removed;
    // Equal stamps of a file changed just before they were taken prove
    // nothing: the text decides.
    QTest::newRow("same stamp, taken right after a change")
        << DiskEvent::RecentSameStamp << CSSFile::DiskChange::Modified;
    QTest::newRow("same stamp, taken long after the last change")
        << DiskEvent::TrustedSameStamp << CSSFile::DiskChange::None;
}

void tst_CSSFileRevert::diskChange()
{
    QFETCH(DiskEvent, event);
    QFETCH(CSSFile::DiskChange, expected);

    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    QVERIFY(read);
    auto file = loadAt(target, read->text);
    // The stamp comes from the same read as the text, so it describes exactly the version the
    // model was loaded from.
    file->setDiskStamp(read->stamp);

    switch (event) {
    case DiskEvent::None:
        break;
    case DiskEvent::RewrittenInPlace:
        QVERIFY(writeFile(target, "a{color:blue}"));
        break;
    case DiskEvent::ReplacedByOtherText:
    case DiskEvent::ReplacedBySameText:
        // "b{color:red}" is 12 bytes long, just like "a{color:red}", so the size alone cannot give
        // the change away.
        QVERIFY(writeFile(path(QStringLiteral("new.css")),
                          event == DiskEvent::ReplacedBySameText ? "a{color:red}" : "b{color:red}"));
        // QFile::rename() does not overwrite an existing file, so the target has to go first.
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::rename(path(QStringLiteral("new.css")), target));
        break;
    case DiskEvent::Deleted:
        QVERIFY(QFile::remove(target));
        break;
    case DiskEvent::RecentSameStamp:
    case DiskEvent::TrustedSameStamp: {
        // A text that is not the one on disk under the stamp of the file on
        // disk: only reading tells them apart.
        file = loadAt(target, QStringLiteral("a{color:tan}"));
        std::optional<FileStamp> stamp = TextFile::stamp(target);
        QVERIFY(stamp);
        // Memory holds "tan" and the disk "red" under an equal stamp. With recent set the text is
        // read and the answer is Modified; without it the stamp is believed and the answer is
        // None, despite the different texts.
        stamp->recent = event == DiskEvent::RecentSameStamp;
        file->setDiskStamp(stamp);
        break;
    }
    }

    // The same answer with the text read on another thread.
    std::optional<CSSFile::DiskChange> inBackground;
    // The optional tells "no answer yet" from an answer of DiskChange::None. QTRY_VERIFY keeps the
    // event loop running so that the callback can arrive.
    file->checkDiskInBackground([&inBackground](CSSFile::DiskChange change) { inBackground = change; });
    QTRY_VERIFY(inBackground.has_value());
    QCOMPARE(*inBackground, expected);
    QCOMPARE(file->diskChange(), expected);
    // The check leaves the file alone.
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileRevert::revertInstallsTheSavedTextOneTurnLater()
{
    const QString saved = QStringLiteral("/* head */\n\na{color:red}\n@media print{b{margin:0}}\n/* tail */");
    const auto file = loadAt(path(QStringLiteral("a.css")), saved);
    // Changes a value, the list itself and both comment groups, so a revert that restores only
    // some of them fails the dump comparison below.
    edit(*file, QStringLiteral("blue"));
    file->modifyRulesets([](CSSRulesetList &rulesets) { rulesets.removeLast(); });
    file->setHeaderComments({});
    file->setTrailerComments({QStringLiteral("/* other */")});
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    // Holding the old pointers keeps those rulesets alive, so a new one cannot reuse an old
    // address and pass for the same object.
    const CSSRulesetList before = file->rulesets();
    // Attached after the edits have had their turn, so the counts below belong to the revert
    // alone.
    QSignalSpy spy(file.get(), &CSSFile::changed);
    QSignalSpy reverted(file.get(), &CSSFile::reverted);
    file->revert();
    QCOMPARE(file->rulesets(), before); // the same objects until the next turn
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(reverted.size(), 0);

    QVERIFY(letOneTurnPass());
    QCOMPARE(dump(*file), dump(CSSParser::parseFull(saved)));
    for (const CSSRulesetPtr &ruleset : file->rulesets())
        QVERIFY(!before.contains(ruleset)); // new identities
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), saved);
    QCOMPARE(spy.size(), 2); // the ruleset list, then the flag
    QCOMPARE(reverted.size(), 1);
}

void tst_CSSFileRevert::revertReadsTheFileOnDisk()
{
    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    // Another program's version is the saved one now.
    QVERIFY(writeFile(target, "b{margin:0}\r\nc{margin:1}\r\n"));

    file->revert();
    QVERIFY(letOneTurnPass());

    QCOMPARE(file->originalContent(), QStringLiteral("b{margin:0}\r\nc{margin:1}\r\n"));
    QCOMPARE(dump(*file), dump(CSSParser::parseFull(file->originalContent())));
    QVERIFY(!file->hasUnsavedChanges());
    // The revert must also take the version it read as the new point of comparison; measured
    // against the old one, this would be Modified.
    QCOMPARE(file->diskChange(), CSSFile::DiskChange::None);
    // It is written with the line ends it was read with.
    QCOMPARE(file->save(), std::nullopt);
    QVERIFY(readFile(target).contains("}\r\n"));
}

void tst_CSSFileRevert::markChangedQueuedAfterRevertSeesTheRevertedModel()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    file->revert();
    // Queued behind the revert, so both run in the same turn and the comparison finds "red" again.
    // Run against the edited model, it would find "blue" and leave the file unsaved.
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(file->rulesets().first()->properties().first().value, QStringLiteral("red"));
}

// Supplies a QCoreApplication, whose event loop the queued calls need, without requiring a
// display.
QTEST_GUILESS_MAIN(tst_CSSFileRevert)
#include "tst_cssfilerevert.moc"
