#include "CSSFileFixture.h"

#include "model/CSSNesting.h"

using namespace Qt::StringLiterals;

class tst_CSSFileSave : public CSSFileFixture
{
    Q_OBJECT

private Q_SLOTS:
    void saveClearsTheFlagOneTurnLater();
    void saveWritesUtf8WithoutByteOrderMark();
    void saveReplacesTheWholeFile();
    void failedSaveKeepsTextAndFlag_data();
    void failedSaveKeepsTextAndFlag();
    void saveOnAFullDiskKeepsTheOldText_data();
    void saveOnAFullDiskKeepsTheOldText();
    void lineEndsAreKept_data();
    void lineEndsAreKept();
    void deepNestingKeepsItsSize_data();
    void deepNestingKeepsItsSize();

    void backgroundSaveWritesAndClearsTheFlag();
    void editDuringBackgroundSaveStaysUnsaved();
    void failedBackgroundSaveKeepsTextAndFlag();
    void saveAskedDuringBackgroundSaveWritesTheNewestText();
    void destroyingTheFileWaitsForItsSaves_data();
    void destroyingTheFileWaitsForItsSaves();
    void backgroundSaveLeavesAWriteMadeWhileItRuns_data();
    void backgroundSaveLeavesAWriteMadeWhileItRuns();
    void saveLeavesAWriteMadeWhileItRuns();
    void destroyedFileLeavesAWriteMadeWhileItsSaveRan();
    void backgroundAutoSaveLeavesAWriteMadeWhileItRuns();
};

void tst_CSSFileSave::saveClearsTheFlagOneTurnLater()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    const QString expected = file->generateCSS();
    QCOMPARE(file->save(), std::nullopt);
    // The saved text is taken at once; the flag is cleared one turn later.
    QCOMPARE(file->originalContent(), expected);
    QCOMPARE(readFile(target), expected.toUtf8());
    QVERIFY(file->hasUnsavedChanges());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileSave::saveWritesUtf8WithoutByteOrderMark()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral(".\u00fc { content: \"\u2192 \U0001F600\" }"));
    QCOMPARE(file->save(), std::nullopt);
    const QByteArray bytes = readFile(target);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes), file->generateCSS());
    QVERIFY(bytes.contains("\xF0\x9F\x98\x80"));
}

void tst_CSSFileSave::saveReplacesTheWholeFile()
{
    const QString target = path(QStringLiteral("a.css"));
    // A longer old text must not leave its tail behind.
    QVERIFY(writeFile(target, QByteArray(10000, 'x')));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    QCOMPARE(file->save(), std::nullopt);
    QCOMPARE(readFile(target), file->generateCSS().toUtf8());
    // The temporary file was renamed over the target, not left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.css")});
}

void tst_CSSFileSave::failedSaveKeepsTextAndFlag_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("blocker");

    // Permissions do not stop a test that runs as root, so every row fails
    // for a reason that holds for any user.
    QTest::newRow("folder no longer exists") << QStringLiteral("gone/a.css") << QString();
    QTest::newRow("parent is a regular file") << QStringLiteral("plain/a.css") << QStringLiteral("plain");
    QTest::newRow("target is a folder") << QStringLiteral("folder.css") << QString();
}

void tst_CSSFileSave::failedSaveKeepsTextAndFlag()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, blocker);

    if (!blocker.isEmpty())
        QVERIFY(writeFile(path(blocker), "not a folder"));
    if (relativePath == QStringLiteral("folder.css"))
        QVERIFY(QDir(m_dir->path()).mkdir(relativePath));

    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(path(relativePath), saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    const QStringList model = dump(*file);

    const std::optional<QString> error = file->save();
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    QCOMPARE(file->originalContent(), saved);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(dump(*file), model);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             blocker.isEmpty() ? QStringList() : QStringList{blocker});
}

void tst_CSSFileSave::saveOnAFullDiskKeepsTheOldText_data()
{
    QTest::addColumn<qint64>("room");
    // The writer's text fits the write buffer, which only its last flush
    // writes out.
    QTest::newRow("disk full") << qint64(0);
    QTest::newRow("room for part of the text") << qint64(4096);
}

void tst_CSSFileSave::saveOnAFullDiskKeepsTheOldText()
{
    QFETCH(qint64, room);
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString target = disk.filePath(QStringLiteral("a.css"));
    const QByteArray old = "a{color:red}";
    QVERIFY(writeFile(target, old));
    const auto file = loadAt(target, QString::fromUtf8(old));
    // Longer than the room left.
    file->modifyRulesets([](CSSRulesetList &rulesets) {
        for (int i = 0; i < 400; ++i)
            rulesets.append(std::make_shared<CSSRuleset>(
                QStringLiteral(".rule-%1").arg(i),
                QList<CSSProperty>{CSSProperty(QStringLiteral("margin"), QStringLiteral("0"))}));
    });
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QVERIFY(disk.fill(room));

    const std::optional<QString> error = file->save();

    QCOMPARE(error, std::optional<QString>(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    QCOMPARE(readFile(target), old);
    QCOMPARE(file->originalContent(), QString::fromUtf8(old));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
}

void tst_CSSFileSave::lineEndsAreKept_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("crLf");

    // Comments and a raw block keep the line breaks they were read with.
    QTest::newRow("CR LF") << QByteArray("/* head\r\n   more */\r\n.a {\r\n    color: red; /* x\r\ny */\r\n}\r\n"
                                         "@font-face {\r\n  font-family: f;\r\n}\r\n")
                           << true;
    QTest::newRow("LF") << QByteArray("/* head\n   more */\n.a {\n    color: red; /* x\ny */\n}\n"
                                      "@font-face {\n  font-family: f;\n}\n")
                        << false;
    // The first line break decides.
    QTest::newRow("CR LF first, then LF") << QByteArray("/* a */\r\n.a{color:red}\n.b{margin:0}\n") << true;
}

void tst_CSSFileSave::lineEndsAreKept()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, crLf);

    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, onDisk));
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    QVERIFY(read);
    const auto file = loadAt(target, read->text);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    QCOMPARE(file->save(), std::nullopt);

    const QByteArray saved = readFile(target);
    QString expected = file->generateCSS();
    if (crLf) {
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    QCOMPARE(saved, expected.toUtf8());
    QCOMPARE(saved.count('\r'), crLf ? saved.count('\n') : qsizetype(0));
    // Read back, it is the same model, and the file is clean, now and at
    // the next comparison.
    QCOMPARE(dump(CSSParser::parseFull(QString::fromUtf8(saved))), dump(*file));
    QTRY_VERIFY(!file->hasUnsavedChanges());
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

// What a background save told, and how often.
struct SaveOutcome
{
    int calls = 0;
    std::optional<QString> error;
    bool changedOnDisk = false;

    CSSFile::SaveDone recorder()
    {
        return [this](const CSSFile::SaveResult &reported) {
            ++calls;
            error = reported.error;
            changedOnDisk = reported.changedOnDisk;
        };
    }
};

void tst_CSSFileSave::deepNestingKeepsItsSize_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("blocks");
    QTest::newRow("10,000 deep") << 10000 << 1;
    QTest::newRow("20 blocks 3,000 deep") << 3000 << 20;
}

void tst_CSSFileSave::deepNestingKeepsItsSize()
{
    // A save after a one-rule edit adds that rule and the writer's layout
    // (line breaks, and indents for as deep as it nests) and nothing else:
    // rules deeper than that are not written out flat, each with the whole
    // selector of the rules around it.
    QFETCH(int, depth);
    QFETCH(int, blocks);
    QString text;
    for (int block = 0; block < blocks; ++block)
        text += QString(u".a{"_s).repeated(depth) + u"color:red;"_s + QString(depth, u'}') + u'\n';
    const QString target = path(u"deep.css"_s);
    QVERIFY(writeFile(target, text.toUtf8()));
    const auto file = loadAt(target, text);

    const auto added = std::make_shared<CSSRuleset>(u".new"_s, QList<CSSProperty>{CSSProperty(u"margin"_s, u"0"_s)});
    file->modifyRulesets([&](CSSRulesetList &rulesets) { rulesets.prepend(added); });
    file->markChanged();
    QCOMPARE(file->save(), std::nullopt);

    const QByteArray saved = readFile(target);
    const qsizetype levels = CSSNesting::MaxNestingDepth + 1;
    // Per level nested: its indent twice (the selector's line and the "}"
    // line), a line break and " {" or "}"; per block, its declaration's line.
    const qsizetype layout = levels * (levels - 1) / 2 * 2 * 4 + levels * 8 + 2 * levels * 4;
    const qsizetype rule = u".new {\n    margin: 0;\n}\n\n"_s.size();
    QVERIFY2(saved.size() <= text.size() + blocks * layout + rule,
             qPrintable(u"%1 bytes saved of %2"_s.arg(saved.size()).arg(text.size())));
    // Read back, the saved text is the model that was saved.
    QCOMPARE(dump(*loadAt(target, QString::fromUtf8(saved))), dump(*file));
}

void tst_CSSFileSave::backgroundSaveWritesAndClearsTheFlag()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    QVERIFY(file->isSaving());
    QVERIFY(file->hasPendingChanges());
    QCOMPARE(outcome.calls, 0); // told on the main thread, later
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.error, std::nullopt);
    QVERIFY(!file->isSaving());
    QCOMPARE(QString::fromUtf8(readFile(target)), file->generateCSS());
    QCOMPARE(file->originalContent(), file->generateCSS());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

// The text is taken when the save begins: an edit made while it is written
// is not on disk, and the file stays unsaved.
void tst_CSSFileSave::editDuringBackgroundSaveStaysUnsaved()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    const QString taken = file->generateCSS();

    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    edit(*file, QStringLiteral("green"));
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.error, std::nullopt);
    QVERIFY(letOneTurnPass());
    QCOMPARE(QString::fromUtf8(readFile(target)), taken);
    QCOMPARE(file->originalContent(), taken);
    QVERIFY(file->hasUnsavedChanges());

    // Taken back to what was written: clean.
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileSave::failedBackgroundSaveKeepsTextAndFlag()
{
    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(path(QStringLiteral("gone/a.css")), saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    const QStringList model = dump(*file);

    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.error.has_value());
    QVERIFY(!outcome.error->isEmpty());
    QCOMPARE(file->originalContent(), saved);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(dump(*file), model);
}

void tst_CSSFileSave::saveAskedDuringBackgroundSaveWritesTheNewestText()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    SaveOutcome first;
    SaveOutcome second;
    file->saveInBackground(first.recorder());
    edit(*file, QStringLiteral("green"));
    file->saveInBackground(second.recorder());
    QTRY_COMPARE(second.calls, 1);
    QCOMPARE(first.calls, 1);
    QCOMPARE(first.error, std::nullopt);
    QCOMPARE(second.error, std::nullopt);
    QVERIFY(QString::fromUtf8(readFile(target)).contains(QStringLiteral("green")));
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileSave::destroyingTheFileWaitsForItsSaves_data()
{
    QTest::addColumn<bool>("secondSave");
    QTest::newRow("one save running") << false;
    QTest::newRow("another save waiting") << true;
}

// As when the application quits while a large file is written: the write
// ends, and one asked for meanwhile is made, before the file is gone.
void tst_CSSFileSave::destroyingTheFileWaitsForItsSaves()
{
    QFETCH(bool, secondSave);
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    if (secondSave) {
        edit(*file, QStringLiteral("green"));
        file->saveInBackground(outcome.recorder());
    }
    const QString expected = file->generateCSS();
    file.reset();
    QCOMPARE(QString::fromUtf8(readFile(target)), expected);
    QVERIFY(letOneTurnPass());
    QCOMPARE(outcome.calls, 0); // nobody is left to tell
}

enum class OtherWrite { InPlace, ByRename, Deletion };
Q_DECLARE_METATYPE(OtherWrite)

namespace {

const QByteArray otherProgramsText = "x{margin:0}\n";

// What another program does to the file at target, as editors save.
void writeAsAnotherProgram(const QString &target, OtherWrite write)
{
    switch (write) {
    case OtherWrite::InPlace:
        writeFile(target, otherProgramsText);
        break;
    case OtherWrite::ByRename: {
        const QString beside = target + QStringLiteral(".other");
        writeFile(beside, otherProgramsText);
        QFile::remove(target);
        QFile::rename(beside, target);
        break;
    }
    case OtherWrite::Deletion:
        QFile::remove(target);
        break;
    }
}

// A text large enough for its saves to run on another thread.
QString largeStylesheet()
{
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i);
    return text;
}

// Loads the file at target as the workspace does: with the stamp of the
// version read.
std::shared_ptr<CSSFile> loadFromDisk(const QString &target, const QByteArray &bytes)
{
    if (!writeFile(target, bytes))
        return nullptr;
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    if (!read)
        return nullptr;
    auto file = loadAt(target, read->text);
    file->setDiskStamp(read->stamp);
    return file;
}

} // namespace

void tst_CSSFileSave::backgroundSaveLeavesAWriteMadeWhileItRuns_data()
{
    QTest::addColumn<OtherWrite>("otherWrite");
    QTest::newRow("rewritten in place") << OtherWrite::InPlace;
    QTest::newRow("replaced by a renamed file") << OtherWrite::ByRename;
    QTest::newRow("deleted") << OtherWrite::Deletion;
}

// Another program saves the file while the text is written: the rename that
// would replace the file is not made, the other version stays on disk and
// the edits stay unsaved. The version found then may be replaced on request.
void tst_CSSFileSave::backgroundSaveLeavesAWriteMadeWhileItRuns()
{
    QFETCH(OtherWrite, otherWrite);
    const QString target = path(QStringLiteral("a.css"));
    const QString saved = writerLayout(QStringLiteral("a{color:red}"));
    const auto file = loadFromDisk(target, saved.toUtf8());
    QVERIFY(file);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    const QStringList model = dump(*file);

    SaveOutcome outcome;
    {
        WriteDuringSave other([otherWrite](const QString &at) { writeAsAnotherProgram(at, otherWrite); });
        file->saveInBackground(outcome.recorder());
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(other.hasLanded());
    }
    QVERIFY(outcome.changedOnDisk);
    QVERIFY(outcome.error.has_value());
    QVERIFY(!file->isSaving());
    if (otherWrite == OtherWrite::Deletion) {
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    } else {
        QCOMPARE(readFile(target), otherProgramsText);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.css")});
    }
    QCOMPARE(file->originalContent(), saved);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(dump(*file), model);
    QCOMPARE(file->diskChange(),
             otherWrite == OtherWrite::Deletion ? CSSFile::DiskChange::Removed : CSSFile::DiskChange::Modified);

    // Told to replace what is there now (the user chose to overwrite it).
    SaveOutcome overwrite;
    file->saveInBackground(overwrite.recorder(), CSSFile::Replacing::CurrentVersion);
    QTRY_COMPARE(overwrite.calls, 1);
    QCOMPARE(overwrite.error, std::nullopt);
    QCOMPARE(QString::fromUtf8(readFile(target)), file->generateCSS());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

// A save on the main thread (a small file, Save All, the quit prompt's
// Save) replaces only the version it found when it began.
void tst_CSSFileSave::saveLeavesAWriteMadeWhileItRuns()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadFromDisk(target, writerLayout(QStringLiteral("a{color:red}")).toUtf8());
    QVERIFY(file);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    std::optional<QString> error;
    {
        WriteDuringSave other([](const QString &at) { writeAsAnotherProgram(at, OtherWrite::ByRename); });
        error = file->save();
        QVERIFY(other.hasLanded());
    }
    QVERIFY(error.has_value());
    QCOMPARE(readFile(target), otherProgramsText);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.css")});
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->diskChange(), CSSFile::DiskChange::Modified);
}

// The save asked for while another ran is made when the file goes, but not
// over what another program wrote meanwhile.
void tst_CSSFileSave::destroyedFileLeavesAWriteMadeWhileItsSaveRan()
{
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadFromDisk(target, writerLayout(QStringLiteral("a{color:red}")).toUtf8());
    QVERIFY(file);
    edit(*file, QStringLiteral("blue"));
    SaveOutcome outcome;
    WriteDuringSave other([](const QString &at) { writeAsAnotherProgram(at, OtherWrite::InPlace); });
    file->saveInBackground(outcome.recorder());
    edit(*file, QStringLiteral("green"));
    file->saveInBackground(outcome.recorder());
    file.reset();
    QVERIFY(other.hasLanded());
    QCOMPARE(readFile(target), otherProgramsText);
}

// Auto-save never overwrites another program's change, also one made while
// a large file is written; it says so once.
void tst_CSSFileSave::backgroundAutoSaveLeavesAWriteMadeWhileItRuns()
{
    const QString target = path(QStringLiteral("large.css"));
    const auto file = loadFromDisk(target, largeStylesheet().toUtf8());
    QVERIFY(file);
    QVERIFY(file->savesInBackground());
    AppPreferences::shared().setAutoSave(true);
    QSignalSpy failed(file.get(), &CSSFile::autoSaveFailed);
    WriteDuringSave other([](const QString &at) { writeAsAnotherProgram(at, OtherWrite::InPlace); });

    edit(*file, QStringLiteral("blue"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QVERIFY(other.hasLanded());
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("Another application changed the file")));
    QCOMPARE(readFile(target), otherProgramsText);
    QVERIFY(!file->isSaving());
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    // A later edit finds the other version before writing, and keeps quiet.
    edit(*file, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QCOMPARE(readFile(target), otherProgramsText);
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(tst_CSSFileSave)
#include "tst_cssfilesave.moc"
