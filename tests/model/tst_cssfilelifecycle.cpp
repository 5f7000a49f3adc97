/*
 * Drives CSSFile through loading, editing, saving, reverting, auto-saving and destruction, and
 * checks its unsaved-changes flag, its saved text and the bytes on disk along the way. The steps
 * that set or clear the flag are queued on the event loop, so a typical test edits the model,
 * calls markChanged(), lets one turn pass and only then reads the flag. Timed saves and saves on
 * another thread are waited for with polling macros. Each test row gets its own temporary folder
 * and starts with auto-save off. Tests for a write that must not happen let a second, control file
 * auto-save later and then look at the first one.
 */
#include "EventLoop.h"
#include "FileContents.h"
#include "FrameworkStylesheets.h"
#include "ModelDump.h"
#include "ScratchMount.h"
#include "TemporarySettings.h"
#include "WriteDuringSave.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace velorin::model;
using velorin::platform::FileStamp;
namespace TextFile = velorin::platform::TextFile;
using velorin::test::dump;
using velorin::test::letOneTurnPass;
using velorin::test::readFile;
using velorin::test::ScratchMount;
using velorin::test::WriteDuringSave;
using velorin::test::writeFile;

namespace {

// The text the writer makes of text: loading it gives a file that is clean
// at its first markChanged().
QString writerLayout(const QString &text)
{
    // The text is handed to load() directly, so the path needs no file behind it and serves just
    // as a name. The result is what generateCSS() makes of the parsed model, which lets a test
    // start from a text whose layout a save would not alter.
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/x.css")), text)->generateCSS();
}

// Sets no disk stamp, so the file does not know which version on disk it came from. Tests about
// changes made by other programs go through loadFromDisk() or call setDiskStamp() themselves.
std::shared_ptr<CSSFile> loadAt(const QString &path, const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(path), text);
}

// Sets the value of the first declaration of the first rule.
void setFirstValue(CSSFile &file, const QString &value)
{
    // Needs a first ruleset that has a declaration, because first() on an empty list is invalid.
    // The file is not told of the change: until somebody calls markChanged(), no comparison is
    // queued. markChangedAfterSaveSeesTheSavedText() relies on that.
    file.rulesets().first()->modifyProperties(
        [&](QList<CSSProperty> &properties) { properties.first().value = value; });
}

// An edit as the views make it: change a ruleset, then tell the file.
void edit(CSSFile &file, const QString &value)
{
    // The order is that of a real edit: the model holds the new value before the comparison is
    // asked for. The flag is still the old one when this returns, so callers let a turn pass
    // before they read it.
    setFirstValue(file, value);
    file.markChanged();
}

// text with every LF that follows no CR made CR LF, as a file written with
// CR LF line ends is saved.
QString withCrLf(const QString &text)
{
    QString result;
    // One extra character for each LF is the most that can be added; text that already has some CR
    // LF pairs needs less.
    result.reserve(text.size() + text.count(u'\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The look back goes to the source text, not to the result, and i == 0 guards the read
        // before the first character. "a\r\nb\n" becomes "a\r\nb\r\n": the first LF follows a CR
        // and stays as it is, the second gets one. Applying the function twice therefore gives the
        // same text as applying it once, and a CR on its own is left alone.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result.append(u'\r');
        result.append(text[i]);
    }
    return result;
}

// Canonical equivalence, by the definition: the same decomposed text. Only
// the stretch between the common start and the common end is decomposed
// (large texts that differ in a few places would take seconds each under
// the sanitizers); each cut lies before an ASCII character, or at an end, in
// both texts: a starter that no mark before it moves across, so both sides
// of a cut decompose on their own.
bool sameUnicodeText(const QString &a, const QString &b)
{
    // Equal code units need no decomposition, which keeps the common case of a clean file cheap.
    if (a == b)
        return true;
    // The end of the text counts as a valid cut and is tested first, so that text[at] is never
    // read past the last character.
    const auto startsPiece = [](const QString &text, qsizetype at) {
        return at == text.size() || text[at].unicode() < 0x80;
    };
    qsizetype start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    // Moves the cut back until it is valid in both texts. For "cafe" plus U+0301 against "caf"
    // plus U+00E9 the common start is 3, but the second text has a non-ASCII letter there, so the
    // cut goes back to 2, before the "f". The middles then decompose to the same text. At 0 the
    // loop stops, since nothing lies before the start.
    while (start > 0 && !(startsPiece(a, start) && startsPiece(b, start)))
        --start;
    qsizetype end = 0; // the common end's length
    // The bound leaves out what the common start has already taken, so the two stretches cannot
    // overlap. With "aa" and "aaa" the start takes 2 and leaves nothing of the first text, so end
    // stays 0 and the middles are "" and "a". Without the bound, sliced() would be asked for a
    // negative length.
    while (end < a.size() - start && end < b.size() - start && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    // The same retreat from the other side: the common end gives characters back to the middle
    // until it begins with an ASCII character in both texts. At 0 the cut is the end of both
    // texts.
    while (end > 0 && !(startsPiece(a, a.size() - end) && startsPiece(b, b.size() - end)))
        --end;
    const QString middleA = a.sliced(start, a.size() - start - end);
    const QString middleB = b.sliced(start, b.size() - start - end);
    return middleA.normalized(QString::NormalizationForm_D) == middleB.normalized(QString::NormalizationForm_D);
}

// A stylesheet of count rules of every kind the writer cuts into blocks and
// writes between them: plain rules, runs in @media blocks, nested rules,
// rules in at-rule blocks inside a rule, kept at-rules, comments around and
// inside rules, text outside ASCII (precomposed and decomposed).
QString randomEditsStylesheet(int count)
{
    // Other tests depend on this opening: the comment is read back as the header comment, and
    // @charset is read as the first ruleset, one with a raw block. The é puts text outside ASCII
    // into the header as well.
    QString text = QStringLiteral("/* header \u00e9 */\n@charset \"utf-8\";\n");
    for (int i = 0; i < count; ++i) {
        // The nine kinds take turns, so any count of 9 or more holds them all. A count of 40 gives
        // four full rounds and then kinds 0 to 3 once more. The number i goes into the names,
        // which keeps the generated class names apart.
        switch (i % 9) {
        case 0:
            text += QStringLiteral("/* before %1 */\n.r%1 { color: red; margin: %1px; }\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("@media (min-width: 600px) { .m%1 { padding: 1px; } .n%1 { top: 0; } }\n").arg(i);
            break;
        case 2:
            text += QStringLiteral(".p%1 { color: blue; &:hover { color: green; } .c { left: 1px; } }\n").arg(i);
            break;
        case 3:
            // The first string uses precomposed letters, while the second writes é as "e" followed
            // by U+0301, so both forms stand in one rule and have to survive being written and
            // compared.
            text +=
                QStringLiteral(".u%1 { content: \"caf\u00e9 \u00fc\"; font-family: \"Caf\u0065\u0301\"; }\n").arg(i);
            break;
        case 4:
            text += QStringLiteral("@font-face { font-family: f%1; src: url(f%1.woff); }\n").arg(i);
            break;
        case 5:
            text += QStringLiteral(".q%1 { width: 1px; @supports (display: grid) { display: grid; } }\n").arg(i);
            break;
        case 6:
            text += QStringLiteral(".k%1 { /* inside */ color: black; /* after */ }\n").arg(i);
            break;
        case 7:
            text += QStringLiteral("@media print { .x%1 { color: gray; } }\n").arg(i);
            break;
        default:
            text += QStringLiteral(".e%1::before { content: \"\\201C\"; }\n").arg(i);
            break;
        }
    }
    // editsAtTheEndsWriteWhatAWholeWriteGives() cuts exactly this last line off by its length to
    // put its own ending there, so the two literals have to stay the same.
    return text + QStringLiteral("/* footer */\n");
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, and init() and cleanup() run around every row of
// such a table, not just around every test function.
class tst_CSSFileLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void markChangedComparesOnTheNextTurn_data();
    void markChangedComparesOnTheNextTurn();
    void editsTakenBackLeaveAFrameworkFileClean_data();
    void editsTakenBackLeaveAFrameworkFileClean();
    void canonicallyEquivalentTextIsUnchanged_data();
    void canonicallyEquivalentTextIsUnchanged();
    void flagIsExactAfterRandomEdits_data();
    void flagIsExactAfterRandomEdits();
    void editsAtTheEndsWriteWhatAWholeWriteGives_data();
    void editsAtTheEndsWriteWhatAWholeWriteGives();
    void oppositeEditClearsTheFlag();
    void callsInOneTurnShareOneComparison();
    void everyComparisonWritesTheFlag();
    void markChangedAfterSaveSeesTheSavedText();
    void markChangedQueuedAfterSaveRunsAfterTheClear();

    void saveClearsTheFlagOneTurnLater();
    void saveWritesUtf8WithoutByteOrderMark();
    void saveReplacesTheWholeFile();
    void failedSaveKeepsTextAndFlag_data();
    void failedSaveKeepsTextAndFlag();
    void saveOnAFullDiskKeepsTheOldText_data();
    void saveOnAFullDiskKeepsTheOldText();
    void lineEndsAreKept_data();
    void lineEndsAreKept();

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

    void diskChange_data();
    void diskChange();

    void revertInstallsTheSavedTextOneTurnLater();
    void revertReadsTheFileOnDisk();
    void markChangedQueuedAfterRevertSeesTheRevertedModel();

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

private:
    // Builds a name inside the current row's folder without creating anything or checking that it
    // exists. Valid from init() until cleanup() drops m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    velorin::test::TemporarySettings m_settings;
    // Held by pointer so that init() can put a fresh folder in its place for the next row;
    // dropping it removes the folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_CSSFileLifecycle::initTestCase()
{
    ScratchMount::isolateMounts();
    QVERIFY(m_settings.isValid());
    // The tests that never mention auto-save count on it being off: a timer started by one of
    // their edits could write the file while they check that nothing was written.
    QCOMPARE(AppPreferences::shared().autoSave(), false);
}

void tst_CSSFileLifecycle::init()
{
    // A new folder for each row matters to the tests that compare the whole directory listing,
    // hidden files included, to show that a save left no temporary file behind. Files of an
    // earlier row would break those lists.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPreferences::shared().setAutoSave(false);
}

void tst_CSSFileLifecycle::cleanup()
{
    // Comes before the turn below, because a comparison still in the queue would start an
    // auto-save timer if the setting were on when it ran.
    AppPreferences::shared().setAutoSave(false);
    // Lets what a failed test left queued run while its files still exist.
    const bool turned = letOneTurnPass();
    // The folder goes before the result is verified: QVERIFY returns from the function when it
    // fails, and the folder would then stay until the next init().
    m_dir.reset();
    QVERIFY(turned);
}

void tst_CSSFileLifecycle::markChangedComparesOnTheNextTurn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");

    // Every row expects a clean file, since nothing is edited. The rows differ in how the loaded
    // text relates to the text the writer would make of it.
    QTest::newRow("writer layout") << writerLayout(QStringLiteral("a{color:red}")) << false;
    QTest::newRow("writer layout with comments")
        << writerLayout(QStringLiteral("/* h */\n\n@media print{a{color:red/* v */}}\n/* t */")) << false;
    // Read from a file Velorin did not write: the writer's text differs, but
    // it is the file as read.
    QTest::newRow("other layout, nothing edited") << QStringLiteral("a{color:red}") << false;
    // Saved with CR LF line ends, as it was read: the same text.
    QTest::newRow("writer layout with CRLF line ends")
        << writerLayout(QStringLiteral("a{color:red}")).replace(u'\n', QStringLiteral("\r\n")) << false;
    QTest::newRow("empty saved text") << QString() << false;
}

void tst_CSSFileLifecycle::markChangedComparesOnTheNextTurn()
{
    QFETCH(QString, text);
    QFETCH(bool, changed);

    const auto file = loadAt(path(QStringLiteral("a.css")), text);
    QSignalSpy spy(file.get(), &CSSFile::changed);
    file->markChanged();
    QCOMPARE(spy.size(), 0); // nothing happens before the next turn
    QVERIFY(!file->hasUnsavedChanges());

    QVERIFY(letOneTurnPass());
    // The comparison announces itself even though the flag stays false, so listeners must not take
    // changed() as a sign that the file became unsaved.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(file->hasUnsavedChanges(), changed);
    QCOMPARE(file->originalContent(), text);
}

void tst_CSSFileLifecycle::editsTakenBackLeaveAFrameworkFileClean_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");
    // The npm packages' (scripts/fetch-stylesheets) by their paths there, and
    // the one always there.
    QList<std::pair<QString, QString>> sources; // name, path
    // These files are fetched separately and may be absent, so the rows are always added and the
    // test decides for itself whether to skip.
    for (const char *package :
         {"bootstrap/dist/css/bootstrap.css", "bulma/css/bulma.css", "normalize.css/normalize.css"}) {
        const QString name = QString::fromLatin1(package);
        sources.append({name, QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR "/") + name});
    }
    sources.append({QStringLiteral("tests/support/framework.css"), velorin::test::shippedFrameworkStylesheet()});
    for (const auto &[name, source] : std::as_const(sources)) {
        // Makes twelve rows, three edits for each of four stylesheets. The first word of the
        // edit's name selects the branch in the test ("value", "selector", otherwise the
        // rulesets), so a renamed row can end up in another branch.
        for (const char *edit :
             {"value typed and taken back", "selector renamed and back", "every ruleset deleted and back"})
            QTest::addRow("%s: %s", qPrintable(name), edit) << source << QString::fromLatin1(edit);
    }
}

// A file Velorin did not write, laid out otherwise than the writer would:
// its model back where it was read is unchanged, and only then.
void tst_CSSFileLifecycle::editsTakenBackLeaveAFrameworkFileClean()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    // A checkout without the fetched stylesheets skips these rows, but where
    // fetchedStylesheetsRequired() says they must be there, their absence is a failure and cannot
    // pass unnoticed as a skip.
    if (!QFileInfo::exists(source)) {
        if (velorin::test::fetchedStylesheetsRequired())
            QFAIL("the framework stylesheets are not fetched (scripts/fetch-stylesheets)");
        QSKIP("the framework stylesheets are not fetched (scripts/fetch-stylesheets)");
    }
    const QString target = path(QStringLiteral("framework.css"));
    // Works on a copy, so the shared stylesheet itself is never the file that the test opens for
    // saving.
    QVERIFY(QFile::copy(source, target));
    const QString text = QString::fromUtf8(readFile(target));
    const auto file = loadAt(target, text);
    // Guards the point of the test: if the writer's text equalled the text on disk, a plain
    // comparison with the disk would find the file clean, and the second comparison, with the
    // writer's text of the file as read, would never be needed.
    QVERIFY(file->generateCSS() != text); // not the writer's layout

    velorin::model::CSSRulesetPtr first;
    for (const velorin::model::CSSRulesetPtr &ruleset : file->rulesets()) {
        // Rulesets without declarations can come first, and properties().first() on one of them
        // would be invalid, so the search goes on to the first that has a declaration.
        if (!ruleset->properties().isEmpty()) {
            first = ruleset;
            break;
        }
    }
    QVERIFY(first);
    const auto setValue = [&first, &file](const QString &value) {
        first->modifyProperties([&value](QList<CSSProperty> &properties) { properties.first().value = value; });
        file->markChanged();
    };
    if (change.startsWith(u"value")) {
        const QString old = first->properties().first().value;
        // The file must be seen unsaved before the value goes back. Otherwise a flag that never
        // changed at all would pass the final check too.
        setValue(old + u'x');
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        setValue(old);
    } else if (change.startsWith(u"selector")) {
        const QString old = first->selector();
        first->setSelector(old + QStringLiteral(".renamed"));
        file->markChanged();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        first->setSelector(old);
        file->markChanged();
    } else {
        // A copy of the list keeps the rulesets alive while the file holds none, so the very same
        // objects can be put back. This is what an undo of deleting everything looks like to the
        // file.
        const velorin::model::CSSRulesetList all = file->rulesets();
        file->setRulesets({});
        file->markChanged();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        file->setRulesets(all);
        file->markChanged();
    }
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(readFile(target), text.toUtf8()); // nothing was written
}

void tst_CSSFileLifecycle::canonicallyEquivalentTextIsUnchanged_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<bool>("changed");

    QTest::newRow("precomposed saved, decomposed edit")
        << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << false;
    QTest::newRow("decomposed saved, precomposed edit")
        << QStringLiteral("cafe\u0301") << QStringLiteral("caf\u00e9") << false;
    // Canonical order sorts these two marks by their combining class, 220 for U+0323 and 230 for
    // U+0301. Both spellings therefore decompose to q, U+0323, U+0301.
    QTest::newRow("combining marks in another order")
        << QStringLiteral("q\u0301\u0323") << QStringLiteral("q\u0323\u0301") << false;
    // Both texts consist of the same three code points, but the accent sits on another letter.
    // Comparing sorted or counted characters would wrongly call them equal.
    QTest::newRow("mark moved to another letter") << QStringLiteral("e\u0301a") << QStringLiteral("ea\u0301") << true;
    QTest::newRow("different accent") << QStringLiteral("caf\u00e9") << QStringLiteral("caf\u00e8") << true;
    QTest::newRow("accent dropped") << QStringLiteral("caf\u00e9") << QStringLiteral("cafe") << true;
}

void tst_CSSFileLifecycle::canonicallyEquivalentTextIsUnchanged()
{
    QFETCH(QString, saved);
    QFETCH(QString, edited);
    QFETCH(bool, changed);

    // The differing letters sit between long equal stretches, as in a big
    // file with one edited declaration.
    QString text;
    // Fifty rulesets go in front of the one under test, numbered 0 to 49, which is why it is found
    // at index 50 below. The letters outside ASCII in the equal stretches make sure that a search
    // for a cut has to cope with them too.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral(".r%1{content:\"\u00fc\u00df\"}\n").arg(i);
    text += QStringLiteral(".x{content:\"%1\"}\n").arg(saved);
    for (int i = 50; i < 100; ++i)
        text += QStringLiteral(".r%1{content:\"\u00fc\u00df\"}\n").arg(i);

    // Loading the writer's own layout leaves the accented value as the one possible difference
    // between the saved and the written text.
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(text));
    const CSSRulesetPtr target = file->rulesets().at(50);
    QCOMPARE(target->selector(), QStringLiteral(".x"));
    target->modifyProperties(
        [&](QList<CSSProperty> &properties) { properties.first().value = QStringLiteral("\"%1\"").arg(edited); });
    // Shows that the texts differ unit by unit, so a clean result in the first three rows can come
    // only from the comparison by canonical equivalence.
    QVERIFY(file->generateCSS() != file->originalContent());
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QCOMPARE(file->hasUnsavedChanges(), changed);
}

void tst_CSSFileLifecycle::flagIsExactAfterRandomEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("prepared"); // the written text made ahead, as a loader does

    // The seeds are fixed, so a failing row takes the same steps again when it is run alone. The
    // rows cross the writer's layout and another layout with LF and CR LF line ends, since the
    // flag is compared with two texts and in the form they have on disk.
    const QString other = randomEditsStylesheet(1000);
    const QString writer = writerLayout(other);
    QTest::newRow("writer layout") << writer << 1u << 300 << false;
    QTest::newRow("writer layout, another seed") << writer << 2u << 300 << false;
    QTest::newRow("other layout") << other << 3u << 300 << false;
    QTest::newRow("writer layout, CR LF") << withCrLf(writer) << 4u << 300 << false;
    QTest::newRow("other layout, CR LF") << withCrLf(other) << 5u << 300 << false;
    // Large enough for a loader to make the written text ahead.
    const QString large = randomEditsStylesheet(22000);
    // Only 8 steps here, because each step writes and compares the whole stylesheet of 22000
    // entries to find the expected flag. These rows are about the start from a prepared text, and
    // the long runs above cover the mix of edits.
    QTest::newRow("made ahead, other layout") << large << 6u << 8 << true;
    QTest::newRow("made ahead, writer layout, CR LF") << withCrLf(writerLayout(large)) << 7u << 8 << true;
}

// After each of many random edits, the flag is what comparing the whole
// text the writer makes with the text on disk and with the writer's text of
// the file as read tells. Many edits are taken back, so that the file is
// often clean again, sometimes with edits elsewhere still in place.
void tst_CSSFileLifecycle::flagIsExactAfterRandomEdits()
{
    QFETCH(QString, text);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(bool, prepared);

    const QString target = path(QStringLiteral("random.css"));
    QVERIFY(writeFile(target, text.toUtf8()));
    std::shared_ptr<CSSFile> file;
    if (prepared) {
        CSSParseResult parsed = CSSParser::parseFull(text);
        const KeptText kept(text, parsed.utf8);
        // Has to come before the file is made, because the rulesets and both comment lists it
        // reads are moved out of the parse result further down. Afterwards the file gets the same
        // header and trailer comments, so the model matches the prepared text by the time it is
        // adopted.
        std::shared_ptr<CSSFile::PreparedText> made =
            CSSFile::prepareWrittenText(parsed.rulesets, parsed.headerComments, parsed.trailerComments, kept);
        // A null result would mean that no text was prepared and the row would test the ordinary
        // path under the wrong name.
        QVERIFY(made);
        file = std::make_shared<CSSFile>(QUrl::fromLocalFile(target), std::move(parsed.rulesets), kept);
        file->setHeaderComments(std::move(parsed.headerComments));
        file->setTrailerComments(std::move(parsed.trailerComments));
        file->adoptWrittenText(std::move(made));
    } else {
        file = loadAt(target, text);
    }
    const bool crLf = text.contains(QStringLiteral("\r\n"));
    // What "taken back" goes back to: the file as loaded, or as last saved.
    struct Kept
    {
        QList<CSSProperty> properties;
        QString selector;
        QStringList leadingComments;
        QStringList atRules;
    };
    CSSRulesetList asSaved;
    // Keyed by address. That is sound because asSaved owns the same rulesets: one removed from the
    // file stays alive there, so its address cannot be given to a ruleset added later and then be
    // mistaken for it.
    QHash<CSSRuleset *, Kept> kept;
    QStringList savedHeader;
    const auto keep = [&] {
        asSaved = file->rulesets();
        kept.clear();
        for (const CSSRulesetPtr &ruleset : std::as_const(asSaved))
            kept.insert(
                ruleset.get(),
                {ruleset->properties(), ruleset->selector(), ruleset->leadingComments(), ruleset->enclosingAtRules()});
        savedHeader = file->headerComments();
    };
    const auto takeBack = [&](const CSSRulesetPtr &ruleset) {
        // A ruleset added since the last keep() has no saved state to return to and is left as it
        // is. For the others just the fields that differ are set, so a ruleset that is already
        // back is not written to.
        const auto found = kept.constFind(ruleset.get());
        if (found == kept.cend())
            return;
        if (ruleset->properties() != found->properties)
            ruleset->setProperties(found->properties);
        if (ruleset->selector() != found->selector)
            ruleset->setSelector(found->selector);
        if (ruleset->leadingComments() != found->leadingComments)
            ruleset->setLeadingComments(found->leadingComments);
        if (ruleset->enclosingAtRules() != found->atRules)
            ruleset->setEnclosingAtRules(found->atRules);
    };
    keep();

    // generateCSS() does not apply the line ends of the file on disk, so its text is brought into
    // the saved form before it is compared.
    const auto diskForm = [crLf](const QString &written) { return crLf ? withCrLf(written) : written; };
    // The second reference for a clean file. A file laid out in another way never equals the
    // writer's text, even with nothing edited, so being unchanged also has to mean: the same as
    // the writer's text of what was read.
    QString writtenAsRead = diskForm(writerLayout(file->originalContent()));

    QRandomGenerator random(seed);
    // Gives an index from 0 to size - 1, so the list must not be empty.
    const auto pick = [&random](qsizetype size) { return qsizetype(random.bounded(int(size))); };
    const auto withProperties = [&]() -> CSSRulesetPtr {
        // Some rulesets, such as @charset, have no declarations. Fifty random tries replace a
        // search through the list; if none of them finds a declaration the result is null, and the
        // caller then makes no change in that round.
        for (int tries = 0; tries < 50; ++tries) {
            const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
            if (ruleset->propertyCount() > 0)
                return ruleset;
        }
        return {};
    };
    // The second and third values are the same text in precomposed and decomposed form, so going
    // from one to the other must not count as a change. The null string at the end is no value but
    // a signal to append "x" to the present one.
    const QStringList values = {
        QStringLiteral("red"),       QStringLiteral("\"caf\u00e9 \u00fc\""), QStringLiteral("\"cafe\u0301 u\u0308\""),
        QStringLiteral("1px solid"), QStringLiteral("\"\u00e8\""),           QString()};
    int cleanSteps = 0;
    for (int step = 0; step < steps; ++step) {
        QString what;
        // One kind is drawn for the whole step and used on one ruleset, or on three in about one
        // step of eight. The limits below are cumulative percentages: 35 to 49, for example, takes
        // one ruleset back, and 75 to 96 takes everything back, 22 steps in a hundred. That large
        // share is what makes the file clean often enough.
        const int kind = int(random.bounded(100));
        const int rulesetsThisTurn = random.bounded(8) == 0 ? 3 : 1;
        for (int n = 0; n < rulesetsThisTurn; ++n) {
            if (kind < 35) {
                what = QStringLiteral("value");
                if (const CSSRulesetPtr ruleset = withProperties()) {
                    const QString value = values.at(pick(values.size()));
                    ruleset->modifyProperties([&](QList<CSSProperty> &properties) {
                        CSSProperty &property = properties[pick(properties.size())];
                        property.value = value.isNull() ? property.value + u'x' : value;
                    });
                }
            } else if (kind < 50) {
                what = QStringLiteral("taken back");
                takeBack(file->rulesets().at(pick(file->rulesets().size())));
            } else if (kind < 53) {
                what = QStringLiteral("selector");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                if (!ruleset->hasRawBlock())
                    ruleset->setSelector(ruleset->selector() + QStringLiteral(".s"));
            } else if (kind < 55) {
                what = QStringLiteral("at-rules");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                // Toggles: a ruleset that stands in no at-rule is put into an @supports block, and
                // one that stands in any is taken out of all of them. Both change where the writer
                // opens and closes blocks around its neighbours.
                ruleset->setEnclosingAtRules(ruleset->enclosingAtRules().isEmpty()
                                                 ? QStringList{QStringLiteral("@supports (display: grid)")}
                                                 : QStringList());
            } else if (kind < 60) {
                what = QStringLiteral("comment");
                const CSSRulesetPtr &ruleset = file->rulesets().at(pick(file->rulesets().size()));
                ruleset->setLeadingComments({QStringLiteral("/* note %1 */").arg(step)});
            } else if (kind < 63) {
                what = QStringLiteral("header");
                // Half of the time the saved header comes back, so a header edit can be undone
                // while edits in other places remain.
                file->setHeaderComments(random.bounded(2) ? savedHeader : QStringList{QStringLiteral("/* h */")});
            } else if (kind < 67) {
                what = QStringLiteral("ruleset added");
                file->modifyRulesets([&](CSSRulesetList &rulesets) {
                    // The + 1 lets the index equal the size, so a ruleset can also be added after
                    // the last one. Removing and moving below draw from the existing positions
                    // only.
                    rulesets.insert(pick(rulesets.size() + 1),
                                    std::make_shared<CSSRuleset>(
                                        QStringLiteral(".added"),
                                        QList<CSSProperty>{{QStringLiteral("color"), QStringLiteral("red")}}));
                });
            } else if (kind < 71) {
                what = QStringLiteral("ruleset removed");
                file->modifyRulesets([&](CSSRulesetList &rulesets) { rulesets.removeAt(pick(rulesets.size())); });
            } else if (kind < 75) {
                what = QStringLiteral("ruleset moved");
                file->modifyRulesets(
                    [&](CSSRulesetList &rulesets) { rulesets.move(pick(rulesets.size()), pick(rulesets.size())); });
            } else if (kind < 97) {
                what = QStringLiteral("all taken back");
                // Fields first, then the list. Going through asSaved and not through the file's
                // own list also restores rulesets that are removed at the moment; setting the list
                // afterwards brings them back, drops the added ones and undoes moves.
                for (const CSSRulesetPtr &ruleset : std::as_const(asSaved))
                    takeBack(ruleset);
                if (file->rulesets() != asSaved)
                    file->setRulesets(asSaved);
                if (file->headerComments() != savedHeader)
                    file->setHeaderComments(savedHeader);
            } else {
                what = QStringLiteral("saved");
                // save() returns an error text or nothing, so the negation means success. From
                // here on the saved text is both references, and the snapshot is renewed so that
                // later steps go back to this state and not to the one first loaded.
                QVERIFY(!file->save());
                writtenAsRead = file->originalContent();
                keep();
            }
        }
        // A single call for up to three changed rulesets, so one comparison has to find all of
        // them.
        file->markChanged();
        QVERIFY(letOneTurnPass());

        const QString written = diskForm(file->generateCSS());
        // Unsaved means different from both references. The whole text is written and compared
        // here, which is slow but simple, and serves as the measure for the flag that CSSFile
        // works out in its own way.
        const bool expected =
            !sameUnicodeText(written, file->originalContent()) && !sameUnicodeText(written, writtenAsRead);
        if (file->hasUnsavedChanges() != expected)
            QFAIL(qPrintable(QStringLiteral("step %1 (%2): the flag is %3").arg(step).arg(what).arg(!expected)));
        cleanSteps += !expected;
        // Steps 0, 50, 100 and so on also compare the kept text itself with a whole write. A piece
        // that went stale there could otherwise go unnoticed while the flag happens to be right.
        // The runs of 8 steps get this check once, at step 0.
        if (step % 50 == 0)
            QCOMPARE(file->keptCSS(), file->generateCSS());
    }
    // Clean and dirty both came up often, in a long run.
    if (steps >= 100)
        QVERIFY2(cleanSteps > steps / 10 && cleanSteps < steps * 9 / 10, qPrintable(QString::number(cleanSteps)));
}

void tst_CSSFileLifecycle::editsAtTheEndsWriteWhatAWholeWriteGives_data()
{
    QTest::addColumn<QString>("place"); // "end", "header" or "charset"
    QTest::addColumn<QString>("tail");  // the last statements, read again after each key at the end
    QTest::addColumn<int>("at");        // where in the tail (or the header comment, or @charset) keys go
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("crLf");

    // Each tail ends in a line break. Position size() is therefore after everything, and size() -
    // 2 is just before the closing brace of the last block. In the tail called parent, position 2
    // comes right after ".p", so the full typing gives ".p, .q { a: b; }".
    const QString fontFace = QStringLiteral("@font-face { font-family: last; }\n");
    const QString trailing = QStringLiteral(".t { a: b }\n/* end */\n");
    const QString media = QStringLiteral("@media print { .m { a: b } }\n");
    const QString parent = QStringLiteral(".p { a: b; }\n");
    for (const bool crLf : {false, true}) {
        // Returns a pointer because the row object cannot be copied and a lambda with a deduced
        // return type would drop the reference. The nine rows are made twice, once for each kind
        // of line end.
        const auto row = [crLf](const char *name) { return &QTest::addRow("%s%s", name, crLf ? ", CR LF" : ""); };
        *row("a rule typed after the last one")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("x{color:red}") << crLf;
        *row("stray text typed after the last rule")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("x;y") << crLf;
        *row("a rule typed after a trailing comment")
            << QStringLiteral("end") << trailing << int(trailing.size()) << QStringLiteral(".z { c: d }") << crLf;
        *row("a comment typed after the last rule")
            << QStringLiteral("end") << fontFace << int(fontFace.size()) << QStringLiteral("/* t */") << crLf;
        *row("a rule typed in the last @media block")
            << QStringLiteral("end") << media << int(media.size() - 2) << QStringLiteral(" .n { c: d }") << crLf;
        *row("a nested rule typed in the last rule")
            << QStringLiteral("end") << parent << int(parent.size() - 2) << QStringLiteral("&:hover { c: d }") << crLf;
        *row("the last rule's selector typed")
            << QStringLiteral("end") << parent << 2 << QStringLiteral(", .q") << crLf;
        *row("typed in the header comment")
            << QStringLiteral("header") << QString() << 3 << QStringLiteral("Site ") << crLf;
        *row("typed on the @charset line")
            << QStringLiteral("charset") << QString() << 13 << QStringLiteral("x-") << crLf;
    }
}

// A key typed at the end of a file, in its header comment or on its
// @charset line writes again only the end or the piece it changed of the
// text kept for the unsaved-changes check: after each key typed and each
// taken back, that text, the flag and what a save writes are what writing
// the whole file gives.
void tst_CSSFileLifecycle::editsAtTheEndsWriteWhatAWholeWriteGives()
{
    QFETCH(QString, place);
    QFETCH(QString, tail);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(bool, crLf);

    QString stylesheet = randomEditsStylesheet(40);
    // Takes the footer comment off, so that the tail really is the end of the file and its
    // rulesets come last.
    stylesheet.chop(QStringLiteral("/* footer */\n").size());
    const auto diskForm = [crLf](const QString &written) { return crLf ? withCrLf(written) : written; };
    const QString text = diskForm(writerLayout(stylesheet + tail));
    const QString target = path(QStringLiteral("ends.css"));
    QVERIFY(writeFile(target, text.toUtf8()));
    const auto file = loadAt(target, text);
    QVERIFY(file->rulesets().size() > 40);
    QCOMPARE(file->keptCSS(), file->generateCSS());
    // The tail parsed by itself tells how many rulesets at the end of the file belong to it. The
    // ones before make up head, which stays the same objects through all keys, so that only the
    // end of the file is new after a key.
    const qsizetype kept = file->rulesets().size() - CSSParser::parseFull(tail).rulesets.size();
    const CSSRulesetList head = file->rulesets().mid(0, kept);
    const QString header = file->headerComments().value(0);
    const CSSRulesetPtr charset = file->rulesets().first();
    QVERIFY(charset->hasRawBlock());
    const QString charsetText = *charset->rawBlock();

    // The model as reading the text with the first count keys typed gives
    // it, the end read again as the code tab reads the piece it edits.
    const auto typeKeys = [&](qsizetype count) {
        // Builds the state from the original text and the first count keys every time, not from
        // the state before. Going down to count 0 therefore gives the unedited piece again, and
        // the same count gives the same model on the way up and on the way back.
        if (place == u"header") {
            file->setHeaderComments({QString(header).insert(at, typed.left(count))});
        } else if (place == u"charset") {
            charset->setRawBlock(QString(charsetText).insert(at, typed.left(count)));
        } else {
            // Read alone, the tail takes the comments at its start for a file header. In the whole
            // file they stand in front of the tail's first ruleset, so they are put before that
            // ruleset's own leading comments, or before the trailer comments if the keys typed so
            // far leave no ruleset at all. The file's real header is not touched.
            CSSParseResult read = CSSParser::parseFull(QString(tail).insert(at, typed.left(count)));
            QStringList comments = read.headerComments;
            if (!read.rulesets.isEmpty()) {
                comments.append(read.rulesets.first()->leadingComments());
                read.rulesets.first()->setLeadingComments(comments);
            } else {
                read.trailerComments = comments + read.trailerComments;
            }
            file->setRulesets(head + read.rulesets);
            file->setTrailerComments(read.trailerComments);
        }
    };
    QString saved = text;
    // Compares with the text last saved, which moves on halfway through the typing. For "Site "
    // with its 5 keys the save comes after key 2; on the way back the file must then be clean
    // again with 2 keys left and unsaved with none.
    const auto check = [&](qsizetype count) {
        file->markChanged();
        QVERIFY(letOneTurnPass());
        const QString written = file->generateCSS();
        QCOMPARE(file->keptCSS(), written);
        QCOMPARE(file->hasUnsavedChanges(), !sameUnicodeText(diskForm(written), saved));
        if (count == typed.size() / 2) {
            QVERIFY(!file->save());
            saved = diskForm(written);
            QCOMPARE(readFile(target), saved.toUtf8());
        }
    };
    for (qsizetype count = 1; count <= typed.size(); ++count) {
        typeKeys(count);
        check(count);
        // A failed check inside the lambdas returns from the lambda only, so the loop has to ask
        // whether the test has failed. It stops there and names the key that did it.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after key %1 typed").arg(count)));
    }
    for (qsizetype count = typed.size() - 1; count >= 0; --count) {
        typeKeys(count);
        // A count of -1 never equals half the length, so nothing is saved on the way back and the
        // text saved halfway stays the reference.
        check(-1);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("with %1 keys left").arg(count)));
    }
    // The last save runs with all keys taken back and after many partial rewrites of the kept
    // text, and the bytes on disk must still be those of a whole write.
    QVERIFY(!file->save());
    QCOMPARE(readFile(target), diskForm(file->generateCSS()).toUtf8());
}

void tst_CSSFileLifecycle::oppositeEditClearsTheFlag()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    // Starts from the writer's layout, so with "red" back in place the text equals the saved one
    // again, and the comparison has to clear a flag that an earlier one had set.
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::callsInOneTurnShareOneComparison()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    QSignalSpy spy(file.get(), &CSSFile::changed);
    // Gives the values c0 to c4 within a single turn. The five requests become one comparison,
    // which sees the last value, so a burst of edits costs no more than one.
    for (int i = 0; i < 5; ++i)
        edit(*file, QStringLiteral("c%1").arg(i));
    QVERIFY(letOneTurnPass());
    QCOMPARE(spy.size(), 1);
    QVERIFY(file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::everyComparisonWritesTheFlag()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    QSignalSpy changed(file.get(), &CSSFile::changed);
    QSignalSpy dirty(file.get(), &CSSFile::dirtyChanged);

    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    edit(*file, QStringLiteral("green")); // still dirty: written again
    QVERIFY(letOneTurnPass());
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());

    // Blue, green and red give unsaved, unsaved and clean: three comparisons, but just two flips.
    // A listener to dirtyChanged() is not told about green, a listener to changed() is.
    QCOMPARE(changed.size(), 3);
    // The finer signal reports flips only, with the new value.
    QCOMPARE(dirty.size(), 2);
    QCOMPARE(dirty.at(0).at(0).toBool(), true);
    QCOMPARE(dirty.at(1).at(0).toBool(), false);
}

void tst_CSSFileLifecycle::markChangedAfterSaveSeesTheSavedText()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    // Changes the model without telling the file, so the save writes a value for which no
    // comparison was queued. The later markChanged() has to compare with the text just saved, not
    // with the text loaded.
    setFirstValue(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::markChangedQueuedAfterSaveRunsAfterTheClear()
{
    // An edit lands between a save and the step that clears the flag; its
    // comparison must come after that step, or the edit would read as saved.
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    // Three steps are wanted in the queue: the comparison for blue, the clearing by the save, and
    // a new comparison for green. If this call were content with the comparison already queued for
    // blue, the clearing would come last and hide an edit that is not on disk.
    edit(*file, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::saveClearsTheFlagOneTurnLater()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    // Taken before the save, so the checks below show that the save wrote and kept the model's
    // text as it stood when save() was called.
    const QString expected = file->generateCSS();
    QCOMPARE(file->save(), std::nullopt);
    // The saved text is taken at once; the flag is cleared one turn later.
    QCOMPARE(file->originalContent(), expected);
    QCOMPARE(readFile(target), expected.toUtf8());
    QVERIFY(file->hasUnsavedChanges());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::saveWritesUtf8WithoutByteOrderMark()
{
    // U+1F600 lies outside the basic plane and takes two code units in a QString. Its four UTF-8
    // bytes are looked for below; writing each half by itself would give other bytes.
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral(".\u00fc { content: \"\u2192 \U0001F600\" }"));
    QCOMPARE(file->save(), std::nullopt);
    const QByteArray bytes = readFile(target);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes), file->generateCSS());
    QVERIFY(bytes.contains("\xF0\x9F\x98\x80"));
}

void tst_CSSFileLifecycle::saveReplacesTheWholeFile()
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

void tst_CSSFileLifecycle::failedSaveKeepsTextAndFlag_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("blocker");

    // Permissions do not stop a test that runs as root, so every row fails
    // for a reason that holds for any user.
    QTest::newRow("folder no longer exists") << QStringLiteral("gone/a.css") << QString();
    // The name "plain" is taken by a regular file that the test makes first, so no folder of that
    // name can be opened or made for the temporary file.
    QTest::newRow("parent is a regular file") << QStringLiteral("plain/a.css") << QStringLiteral("plain");
    QTest::newRow("target is a folder") << QStringLiteral("folder.css") << QString();
}

void tst_CSSFileLifecycle::failedSaveKeepsTextAndFlag()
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
    // The model is written down before the save tries, so that the comparison at the end shows
    // that a failed save changed nothing in memory either.
    const QStringList model = dump(*file);

    const std::optional<QString> error = file->save();
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
    // The saved text is the reference for the flag. If a failed save took the new text, the next
    // comparison would call the file clean although the edit never reached the disk.
    QCOMPARE(file->originalContent(), saved);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(dump(*file), model);
    // Lists regular files only, so the folder that stands in the target's place in the third row
    // does not appear and an empty list is right there too. A leftover temporary file would show
    // up, hidden or not.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             blocker.isEmpty() ? QStringList() : QStringList{blocker});
}

void tst_CSSFileLifecycle::saveOnAFullDiskKeepsTheOldText_data()
{
    QTest::addColumn<qint64>("room");
    // The writer's text fits the write buffer, which only its last flush
    // writes out.
    QTest::newRow("disk full") << qint64(0);
    // Enough for a write to begin but not to end, so the failure comes in the middle of the text
    // and not at its start.
    QTest::newRow("room for part of the text") << qint64(4096);
}

void tst_CSSFileLifecycle::saveOnAFullDiskKeepsTheOldText()
{
    QFETCH(qint64, room);
    ScratchMount disk(256 * 1024);
    // Mounting a small file system may not be possible where the tests run; the row is then
    // skipped with the reason given.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString target = disk.filePath(QStringLiteral("a.css"));
    const QByteArray old = "a{color:red}";
    QVERIFY(writeFile(target, old));
    const auto file = loadAt(target, QString::fromUtf8(old));
    // Longer than the room left.
    file->modifyRulesets([](CSSRulesetList &rulesets) {
        // Even with no spaces a rule such as .rule-0{margin:0} takes 17 bytes, so 400 of them come
        // to more than 6800 and cannot fit into 4096.
        for (int i = 0; i < 400; ++i)
            rulesets.append(std::make_shared<CSSRuleset>(
                QStringLiteral(".rule-%1").arg(i),
                QList<CSSProperty>{CSSProperty(QStringLiteral("margin"), QStringLiteral("0"))}));
    });
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    // Filled after the old text is in place and the edit has been compared, so the save is the
    // first thing to meet the full disk.
    QVERIFY(disk.fill(room));

    const std::optional<QString> error = file->save();

    // The error has to be the system's own message for a full disk, not a general one, since this
    // is the text a user can act on.
    QCOMPARE(error, std::optional<QString>(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    QCOMPARE(readFile(target), old);
    QCOMPARE(file->originalContent(), QString::fromUtf8(old));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::lineEndsAreKept_data()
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

void tst_CSSFileLifecycle::lineEndsAreKept()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, crLf);

    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, onDisk));
    // Read through the application's own reader and not through a plain QFile, so the text passed
    // on has the line ends as that reader delivers them.
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    QVERIFY(read);
    const auto file = loadAt(target, read->text);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    QCOMPARE(file->save(), std::nullopt);

    const QByteArray saved = readFile(target);
    QString expected = file->generateCSS();
    // Comments and raw blocks already hold CR LF while the rest of the written text has LF.
    // Reducing everything to LF first keeps the second replacement from turning such a CR LF into
    // CR CR LF.
    if (crLf) {
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    QCOMPARE(saved, expected.toUtf8());
    // As many CR as LF means that no line kept a lone LF, also in the mixed row. A file with LF
    // line ends must not have gained a single CR.
    QCOMPARE(saved.count('\r'), crLf ? saved.count('\n') : qsizetype(0));
    // Read back, it is the same model, and the file is clean, now and at
    // the next comparison.
    QCOMPARE(dump(CSSParser::parseFull(QString::fromUtf8(saved))), dump(*file));
    // The clearing queued by the save runs first. Then a real comparison follows, since a flag
    // that was merely cleared could come back at the next markChanged() if the saved text and the
    // written one differed in their line ends.
    QTRY_VERIFY(!file->hasUnsavedChanges());
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
}

// The first five are things done to the file on disk. The last two leave the disk alone and change
// what the loaded file believes about it: its text and its stamp.
enum class DiskEvent {
    None,
    RewrittenInPlace,
    ReplacedByOtherText,
    ReplacedBySameText,
    Deleted,
    RecentSameStamp,
    TrustedSameStamp
};
// Qt Test keeps row values as meta types, so a type used with addColumn() and QFETCH has to be
// declared as one, at namespace scope and before its first use there.
Q_DECLARE_METATYPE(DiskEvent)
Q_DECLARE_METATYPE(CSSFile::DiskChange)

// What a background save told, and how often.
struct SaveOutcome
{
    int calls = 0;
    std::optional<QString> error;
    bool changedOnDisk = false;

    // The returned function holds a pointer to this object, so the outcome must stay where it is
    // until the save has reported or the file is gone. With several reports the last one's values
    // remain, and calls tells how many there were.
    CSSFile::SaveDone recorder()
    {
        return [this](const CSSFile::SaveResult &reported) {
            ++calls;
            error = reported.error;
            changedOnDisk = reported.changedOnDisk;
        };
    }
};

void tst_CSSFileLifecycle::backgroundSaveWritesAndClearsTheFlag()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    // A running save counts as a pending change, so code that asks hasPendingChanges() before it
    // reads the file again or lets go of it is held off until the write has ended.
    QVERIFY(file->isSaving());
    QVERIFY(file->hasPendingChanges());
    QCOMPARE(outcome.calls, 0); // told on the main thread, later
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.error, std::nullopt);
    // By the time the callback has been seen the save no longer counts as running; the flag may
    // still take another turn to clear, hence the polling at the end.
    QVERIFY(!file->isSaving());
    QCOMPARE(QString::fromUtf8(readFile(target)), file->generateCSS());
    QCOMPARE(file->originalContent(), file->generateCSS());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

// The text is taken when the save begins: an edit made while it is written
// is not on disk, and the file stays unsaved.
void tst_CSSFileLifecycle::editDuringBackgroundSaveStaysUnsaved()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    const QString taken = file->generateCSS();

    SaveOutcome outcome;
    file->saveInBackground(outcome.recorder());
    // The save took the text with blue when it was asked for. Had it read the model later, green
    // would be on disk, or a mixture, and the comparison queued here would have nothing to find.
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

void tst_CSSFileLifecycle::failedBackgroundSaveKeepsTextAndFlag()
{
    const QString saved = QStringLiteral("a{color:red}");
    // The folder "gone" is never made, so the write fails on the other thread and the error has to
    // travel back through the callback.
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

void tst_CSSFileLifecycle::saveAskedDuringBackgroundSaveWritesTheNewestText()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    SaveOutcome first;
    SaveOutcome second;
    file->saveInBackground(first.recorder());
    edit(*file, QStringLiteral("green"));
    // Asked for while the first save may still be writing. It is not dropped and not merged into
    // the first: both callers get their own report, and the text written last holds green.
    file->saveInBackground(second.recorder());
    QTRY_COMPARE(second.calls, 1);
    QCOMPARE(first.calls, 1);
    QCOMPARE(first.error, std::nullopt);
    QCOMPARE(second.error, std::nullopt);
    QVERIFY(QString::fromUtf8(readFile(target)).contains(QStringLiteral("green")));
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::destroyingTheFileWaitsForItsSaves_data()
{
    QTest::addColumn<bool>("secondSave");
    QTest::newRow("one save running") << false;
    QTest::newRow("another save waiting") << true;
}

// As when the application quits while a large file is written: the write
// ends, and one asked for meanwhile is made, before the file is gone.
void tst_CSSFileLifecycle::destroyingTheFileWaitsForItsSaves()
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
    // Taken after the last edit: with a second save waiting this is the text with green, otherwise
    // the one with blue. It has to be read here, since the file is gone on the next line.
    const QString expected = file->generateCSS();
    // Releasing the only owner runs the destructor, which returns after the writes are done. The
    // bytes can therefore be compared at once, with no polling.
    file.reset();
    QCOMPARE(QString::fromUtf8(readFile(target)), expected);
    // Gives a report still in the queue the chance to arrive. It must not, because its receiver
    // may well have gone together with the file.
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
        // Written under another name first and then moved, so the target becomes a different file
        // and not the same one with new content. The old one has to be removed before, because
        // QFile::rename() does not replace an existing file.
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
    // Each rule has 24 characters besides its number, and the numbers 0 to 49999 add 238890
    // digits, so the text comes to 1438890 characters.
    // backgroundAutoSaveLeavesAWriteMadeWhileItRuns() checks that this is enough for
    // savesInBackground().
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral(".r%1 {\n    color: red;\n}\n\n").arg(i);
    return text;
}

// Loads the file at target as the workspace does: with the stamp of the
// version read.
std::shared_ptr<CSSFile> loadFromDisk(const QString &target, const QByteArray &bytes)
{
    // Gives null when the file cannot be written or read, because the checking macros cannot be
    // used in a function that returns a value. Callers verify the pointer before they use it.
    if (!writeFile(target, bytes))
        return nullptr;
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    if (!read)
        return nullptr;
    auto file = loadAt(target, read->text);
    // The stamp comes from the same read as the text, so it belongs to exactly the version the
    // model was made from. Taken later, it could belong to a version nobody has read.
    file->setDiskStamp(read->stamp);
    return file;
}

} // namespace

void tst_CSSFileLifecycle::backgroundSaveLeavesAWriteMadeWhileItRuns_data()
{
    QTest::addColumn<OtherWrite>("otherWrite");
    QTest::newRow("rewritten in place") << OtherWrite::InPlace;
    QTest::newRow("replaced by a renamed file") << OtherWrite::ByRename;
    QTest::newRow("deleted") << OtherWrite::Deletion;
}

// Another program saves the file while the text is written: the rename that
// would replace the file is not made, the other version stays on disk and
// the edits stay unsaved. The version found then may be replaced on request.
void tst_CSSFileLifecycle::backgroundSaveLeavesAWriteMadeWhileItRuns()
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
        // Lives in a block of its own, so that the other program's write is over and done with
        // before the overwriting save further down starts.
        WriteDuringSave other([otherWrite](const QString &at) { writeAsAnotherProgram(at, otherWrite); });
        file->saveInBackground(outcome.recorder());
        QTRY_COMPARE(outcome.calls, 1);
        // Shows that the other write really took place during the save. Without it the test could
        // pass or fail for reasons that have nothing to do with the overlap.
        QVERIFY(other.hasLanded());
    }
    QVERIFY(outcome.changedOnDisk);
    QVERIFY(outcome.error.has_value());
    QVERIFY(!file->isSaving());
    // A deletion counts as a change as well: the save must not bring the file back, so the folder
    // stays empty.
    if (otherWrite == OtherWrite::Deletion) {
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    } else {
        QCOMPARE(readFile(target), otherProgramsText);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.css")});
    }
    // The text last read stays the reference, although the disk now holds something else. The
    // edits therefore still count as unsaved, and diskChange() can tell that the versions differ.
    QCOMPARE(file->originalContent(), saved);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(dump(*file), model);
    QCOMPARE(file->diskChange(),
             otherWrite == OtherWrite::Deletion ? CSSFile::DiskChange::Removed : CSSFile::DiskChange::Modified);

    // Told to replace what is there now (the user chose to overwrite it).
    SaveOutcome overwrite;
    // With CurrentVersion the version on disk at this moment is the one to be replaced. In the
    // deletion row there is none, and the save has to create the file anew.
    file->saveInBackground(overwrite.recorder(), CSSFile::Replacing::CurrentVersion);
    QTRY_COMPARE(overwrite.calls, 1);
    QCOMPARE(overwrite.error, std::nullopt);
    QCOMPARE(QString::fromUtf8(readFile(target)), file->generateCSS());
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

// A save on the main thread (a small file, Save All, the quit prompt's
// Save) replaces only the version it found when it began.
void tst_CSSFileLifecycle::saveLeavesAWriteMadeWhileItRuns()
{
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadFromDisk(target, writerLayout(QStringLiteral("a{color:red}")).toUtf8());
    QVERIFY(file);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    std::optional<QString> error;
    {
        WriteDuringSave other([](const QString &at) { writeAsAnotherProgram(at, OtherWrite::ByRename); });
        // save() does its work before it returns, so its error is at hand right away and the other
        // program's write has to land inside this call.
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
void tst_CSSFileLifecycle::destroyedFileLeavesAWriteMadeWhileItsSaveRan()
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
    // Waits for the first save, which finds the other program's text, and for the second, which
    // was asked for while the first ran. The second must not take that text for the version it may
    // replace, or the final check would find green on disk.
    file.reset();
    QVERIFY(other.hasLanded());
    QCOMPARE(readFile(target), otherProgramsText);
}

// Auto-save never overwrites another program's change, also one made while
// a large file is written; it says so once.
void tst_CSSFileLifecycle::backgroundAutoSaveLeavesAWriteMadeWhileItRuns()
{
    const QString target = path(QStringLiteral("large.css"));
    const auto file = loadFromDisk(target, largeStylesheet().toUtf8());
    QVERIFY(file);
    // The point of the large text: on a file small enough to be saved on the main thread this test
    // would take the path of saveLeavesAWriteMadeWhileItRuns() instead.
    QVERIFY(file->savesInBackground());
    // Set before the edit, because the comparison that follows an edit is what starts the timer.
    AppPreferences::shared().setAutoSave(true);
    QSignalSpy failed(file.get(), &CSSFile::autoSaveFailed);
    WriteDuringSave other([](const QString &at) { writeAsAnotherProgram(at, OtherWrite::InPlace); });

    edit(*file, QStringLiteral("blue"));
    // Covers the delay of the auto-save as well as the writing of a large text on another thread,
    // hence the longer limit.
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
    // The timer has to be seen running before the next line waits for it to end. Otherwise that
    // wait would be over at once, before the auto-save had tried anything.
    QVERIFY(file->isAutoSavePending());
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QCOMPARE(readFile(target), otherProgramsText);
    QCOMPARE(failed.size(), 1);
}

void tst_CSSFileLifecycle::diskChange_data()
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

void tst_CSSFileLifecycle::diskChange()
{
    QFETCH(DiskEvent, event);
    QFETCH(CSSFile::DiskChange, expected);

    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const std::optional<TextFile::Contents> read = TextFile::read(target);
    QVERIFY(read);
    auto file = loadAt(target, read->text);
    file->setDiskStamp(read->stamp);

    switch (event) {
    case DiskEvent::None:
        break;
    case DiskEvent::RewrittenInPlace:
        QVERIFY(writeFile(target, "a{color:blue}"));
        break;
    case DiskEvent::ReplacedByOtherText:
    case DiskEvent::ReplacedBySameText:
        // Both texts have 12 bytes, so the size alone cannot tell a replaced file from an
        // unchanged one. With the same text the answer is None although it is another file.
        QVERIFY(writeFile(path(QStringLiteral("new.css")),
                          event == DiskEvent::ReplacedBySameText ? "a{color:red}" : "b{color:red}"));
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
        // Set by hand, so that the result does not depend on how quickly the test runs after it
        // wrote the file. A recent stamp makes the check read the text and find the difference;
        // one that is not recent is taken at its word.
        stamp->recent = event == DiskEvent::RecentSameStamp;
        file->setDiskStamp(stamp);
        break;
    }
    }

    // The same answer with the text read on another thread.
    std::optional<CSSFile::DiskChange> inBackground;
    // The answer comes through a later call that writes to a local variable, so the test waits for
    // it before it goes on to ask the same question directly.
    file->checkDiskInBackground([&inBackground](CSSFile::DiskChange change) { inBackground = change; });
    QTRY_VERIFY(inBackground.has_value());
    QCOMPARE(*inBackground, expected);
    QCOMPARE(file->diskChange(), expected);
    // The check leaves the file alone.
    QVERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::revertInstallsTheSavedTextOneTurnLater()
{
    const QString saved = QStringLiteral("/* head */\n\na{color:red}\n@media print{b{margin:0}}\n/* tail */");
    const auto file = loadAt(path(QStringLiteral("a.css")), saved);
    // Touches every part that a revert has to restore: a value, the number of rulesets, the header
    // comment and the trailer comment.
    edit(*file, QStringLiteral("blue"));
    file->modifyRulesets([](CSSRulesetList &rulesets) { rulesets.removeLast(); });
    file->setHeaderComments({});
    file->setTrailerComments({QStringLiteral("/* other */")});
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());

    // Holds on to the old rulesets, so their memory is not used again and a new one can never have
    // the address of an old one. The check for new identities needs that.
    const CSSRulesetList before = file->rulesets();
    QSignalSpy spy(file.get(), &CSSFile::changed);
    QSignalSpy reverted(file.get(), &CSSFile::reverted);
    file->revert();
    QCOMPARE(file->rulesets(), before); // the same objects until the next turn
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(reverted.size(), 0);

    QVERIFY(letOneTurnPass());
    // The target was never written to disk, so the revert falls back on the text the file was
    // loaded with. The dump compares the model's content and not its objects.
    QCOMPARE(dump(*file), dump(CSSParser::parseFull(saved)));
    for (const CSSRulesetPtr &ruleset : file->rulesets())
        QVERIFY(!before.contains(ruleset)); // new identities
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), saved);
    QCOMPARE(spy.size(), 2); // the ruleset list, then the flag
    QCOMPARE(reverted.size(), 1);
}

void tst_CSSFileLifecycle::revertReadsTheFileOnDisk()
{
    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    // Another program's version is the saved one now.
    QVERIFY(writeFile(target, "b{margin:0}\r\nc{margin:1}\r\n"));

    file->revert();
    QVERIFY(letOneTurnPass());

    // The text on disk is now the reference, CR LF included, and the edit to blue is gone with the
    // old model.
    QCOMPARE(file->originalContent(), QStringLiteral("b{margin:0}\r\nc{margin:1}\r\n"));
    QCOMPARE(dump(*file), dump(CSSParser::parseFull(file->originalContent())));
    QVERIFY(!file->hasUnsavedChanges());
    // The revert also has to take over the version it read. Otherwise the next check would still
    // report the other program's write as a change.
    QCOMPARE(file->diskChange(), CSSFile::DiskChange::None);
    // It is written with the line ends it was read with.
    QCOMPARE(file->save(), std::nullopt);
    QVERIFY(readFile(target).contains("}\r\n"));
}

void tst_CSSFileLifecycle::markChangedQueuedAfterRevertSeesTheRevertedModel()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), writerLayout(QStringLiteral("a{color:red}")));
    edit(*file, QStringLiteral("blue"));
    file->revert();
    // Queued behind the revert, so the comparison sees the model read anew. Against the edited
    // model it would set the flag for an edit that no longer exists.
    file->markChanged();
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QCOMPARE(file->rulesets().first()->properties().first().value, QStringLiteral("red"));
}

void tst_CSSFileLifecycle::fiveEditsGiveOneAutoSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QByteArray onDisk = "a{color:red}";
    QVERIFY(writeFile(target, onDisk));
    const auto file = loadAt(target, QString::fromUtf8(onDisk));

    // The edits fall at about 0, 0.3, 0.6, 0.9 and 1.2 seconds. A timer that ran from the first
    // edit and was not started again would fire at 1.0, before the fifth, and the check after the
    // wait would then find the file written.
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) {
            // Edits 0.3 s apart, as a user types (time passes on purpose): a
            // save one second after an earlier edit would already have
            // happened by the fifth.
            QTest::qWait(300);
            QCOMPARE(readFile(target), onDisk);
        }
        edit(*file, QStringLiteral("c%1").arg(i));
    }
    const QString expected = file->generateCSS();
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), expected.toUtf8(), 10000);
    QCOMPARE(file->originalContent(), expected);
    QTRY_VERIFY(!file->hasUnsavedChanges());

    // Any second write would come from a timer started no later than the
    // fifth edit. A file whose own auto-save starts only now saves after
    // every such timer has fired.
    QVERIFY(QFile::remove(target));
    const QString controlPath = path(QStringLiteral("control.css"));
    const auto control = loadAt(controlPath, QStringLiteral("b{color:red}"));
    // The control file starts its timer here, later than any the first file can still have. Once
    // the control is on disk, a second save of the first file would have brought the removed
    // target back.
    edit(*control, QStringLiteral("blue"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(controlPath), 10000);
    QVERIFY(!QFile::exists(target));
}

void tst_CSSFileLifecycle::autoSaveOffSchedulesNothing()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    // The flag is set, and still no timer runs: the comparison looks at the setting before it
    // schedules a save.
    QVERIFY(!file->isAutoSavePending());
}

void tst_CSSFileLifecycle::cleanAgainKeepsThePendingAutoSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QString saved = writerLayout(QStringLiteral("a{color:red}"));
    QVERIFY(writeFile(target, saved.toUtf8()));
    const auto file = loadAt(target, saved);

    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    // Takes the edit back while the timer started for blue is still running. Being clean again
    // does not stop that timer.
    edit(*file, QStringLiteral("red"));
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(file->isAutoSavePending());
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
}

void tst_CSSFileLifecycle::turningAutoSaveOffKeepsThePendingSave()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    // The setting counts when the save is scheduled, not when the timer fires, so an edit made
    // while auto-save was on still reaches the disk.
    AppPreferences::shared().setAutoSave(false);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
}

void tst_CSSFileLifecycle::autoSaveAfterRevertWritesTheRevertedModel()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("a.css"));
    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(target, saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    // The timer started by the edit goes on running. When it fires it writes the model as it is
    // then, so the disk gets the writer's layout of the reverted text and not blue.
    file->revert();
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), writerLayout(saved).toUtf8(), 10000);
}

void tst_CSSFileLifecycle::failedAutoSaveIsRetriedByTheNextEdit()
{
    AppPreferences::shared().setAutoSave(true);
    const QString target = path(QStringLiteral("later/a.css"));
    const QString saved = QStringLiteral("a{color:red}");
    const auto file = loadAt(target, saved);
    edit(*file, QStringLiteral("blue"));
    QVERIFY(letOneTurnPass());
    QVERIFY(file->isAutoSavePending());
    // The folder does not exist yet, so the save fails, and after that the file no longer waits
    // for one. It does not try again by itself; the next edit starts a new timer.
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QVERIFY(letOneTurnPass());
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), saved);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("later")));
    edit(*file, QStringLiteral("green"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
    QTRY_VERIFY(!file->hasUnsavedChanges());
}

void tst_CSSFileLifecycle::failedAutoSaveIsReportedOnce()
{
    ScratchMount disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    AppPreferences::shared().setAutoSave(true);
    const QString target = disk.filePath(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    QSignalSpy failed(file.get(), &CSSFile::autoSaveFailed);
    // Filled before the edit, so the first auto-save already fails and the old text on disk is
    // what it must leave alone.
    QVERIFY(disk.fill());

    edit(*file, QStringLiteral("blue"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QCOMPARE(failed.first().first().toString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(readFile(target), QByteArray("a{color:red}"));
    QVERIFY(file->hasUnsavedChanges());

    // Failing again is not reported again...
    edit(*file, QStringLiteral("green"));
    QVERIFY(letOneTurnPass());
    // The new edit does start another save, which also fails. Waiting until it is no longer
    // pending gives a second report the time to show itself.
    QTRY_VERIFY_WITH_TIMEOUT(!file->isAutoSavePending(), 10000);
    QCOMPARE(failed.size(), 1);
    QVERIFY(file->hasUnsavedChanges());

    // ...until the file has been saved once more.
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral(".fill"))));
    edit(*file, QStringLiteral("navy"));
    // Waits until the text is really on disk, because the disk is filled up again on the next
    // line. This success is what makes the failure after it count as a new one.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target), file->generateCSS().toUtf8(), 10000);
    QVERIFY(disk.fill());
    edit(*file, QStringLiteral("teal"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
}

void tst_CSSFileLifecycle::autoSaveLeavesAnotherProgramsChange_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed on disk") << false;
    QTest::newRow("deleted on disk") << true;
}

void tst_CSSFileLifecycle::autoSaveLeavesAnotherProgramsChange()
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

    edit(*file, QStringLiteral("blue"));
    // The other program acts between the edit and the firing of the timer, so the auto-save has to
    // look at the disk just before it writes and not when the edit is made.
    if (deleted)
        QVERIFY(QFile::remove(target));
    else
        QVERIFY(writeFile(target, "x{margin:0}"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);

    // A deleted file must not be brought back either. The report comes in both rows, since the
    // user has edits that are not going to be saved by themselves.
    QCOMPARE(QFile::exists(target), !deleted);
    if (!deleted)
        QCOMPARE(readFile(target), QByteArray("x{margin:0}"));
    QVERIFY(file->hasUnsavedChanges());
    QCOMPARE(file->originalContent(), QStringLiteral("a{color:red}"));
    // An explicit save still writes.
    QCOMPARE(file->save(), std::nullopt);
    QCOMPARE(readFile(target), file->generateCSS().toUtf8());
}

// The different moments at which a file can be dropped: destroyed or cancelled while the timer
// runs, cancelled before the comparison that would start one, or edited once more after
// cancelling.
enum class Drop { DestroyWithTimerPending, CancelWithTimerPending, CancelBeforeComparison, EditAfterCancel };
Q_DECLARE_METATYPE(Drop)

void tst_CSSFileLifecycle::droppedFileIsNeverAutoSaved_data()
{
    QTest::addColumn<Drop>("drop");
    QTest::newRow("destroyed with its timer pending") << Drop::DestroyWithTimerPending;
    QTest::newRow("cancelled with its timer pending") << Drop::CancelWithTimerPending;
    QTest::newRow("cancelled before the queued comparison") << Drop::CancelBeforeComparison;
    QTest::newRow("edited again after cancelling") << Drop::EditAfterCancel;
}

void tst_CSSFileLifecycle::droppedFileIsNeverAutoSaved()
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
    case Drop::CancelBeforeComparison:
        // No timer runs yet, so there is none to stop. The cancellation has to last: the
        // comparison still sets the flag in the turn below but must not start a timer.
        file->cancelAutoSave();
        QVERIFY(letOneTurnPass());
        QVERIFY(file->hasUnsavedChanges());
        break;
    case Drop::EditAfterCancel:
        QVERIFY(letOneTurnPass());
        file->cancelAutoSave();
        edit(*file, QStringLiteral("green")); // an undo step reaching a dropped file
        QVERIFY(letOneTurnPass());
        break;
    }
    // The pointer is null in the row that destroys the file. In the others no save may be waiting,
    // whatever happened after the cancellation.
    if (file)
        QVERIFY(!file->isAutoSavePending());

    // The control file's auto-save starts after the dropped file's would
    // have, so once it has written, the dropped file's write would be done.
    edit(*control, QStringLiteral("blue"));
    // Polls for the control file where a fixed wait would have to guess the delay of the
    // auto-save. After that the dropped file must still have its first text.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(controlPath), 10000);
    QCOMPARE(readFile(target), onDisk);

    // Saving by hand still works.
    if (file) {
        QCOMPARE(file->save(), std::nullopt);
        QCOMPARE(readFile(target), file->generateCSS().toUtf8());
    }
}

void tst_CSSFileLifecycle::slotMayReleaseTheFile()
{
    // A view that drops the file when its flag changes; the file must not
    // touch itself after its announcement.
    AppPreferences::shared().setAutoSave(true);
    auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    QObject context;
    bool announced = false;
    // The slot runs inside the emission and releases the last owner there, so the file is
    // destroyed in the middle of its own step. The context object ends the connection when the
    // test function is left, before the captured variables can be used again.
    connect(file.get(), &CSSFile::changed, &context, [&] {
        announced = true;
        file.reset();
    });
    edit(*file, QStringLiteral("blue"));
    QTRY_VERIFY(announced);
    QVERIFY(!file);
    QVERIFY(letOneTurnPass());
}

void tst_CSSFileLifecycle::destroyedFileDropsItsQueuedSteps()
{
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadAt(target, QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    // Leaves four requests behind when the file goes: the comparison for the edit, the clearing by
    // the save, the revert and one more comparison.
    QCOMPARE(file->save(), std::nullopt);
    file->revert();
    file->markChanged();
    file.reset();
    QVERIFY(letOneTurnPass()); // under the sanitizers, a step run on the freed file fails here
}

void tst_CSSFileLifecycle::settleRunsTheQueuedStepsNow_data()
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
    // Ends with red because the steps keep their order: the edit changes the old rulesets at once,
    // then the queued revert replaces them, and the comparison after it finds the file clean.
    QTest::newRow("reverted, then edited") << QStringList{"edit blue", "revert", "edit green"} << false << "red";
}

void tst_CSSFileLifecycle::settleRunsTheQueuedStepsNow()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, dirty);
    QFETCH(QString, firstValue);
    const QString target = path(QStringLiteral("a.css"));
    QVERIFY(writeFile(target, "a{color:red}"));
    const auto file = loadAt(target, QStringLiteral("a{color:red}"));
    for (const QString &action : std::as_const(actions)) {
        // The name of the action is followed by the value: five characters are cut off, so "edit
        // blue" sets "blue". A word that is none of the three, such as "next turn", lets a turn
        // pass.
        if (action.startsWith(u"edit "))
            edit(*file, action.sliced(5));
        else if (action == u"save")
            QCOMPARE(file->save(), std::nullopt);
        else if (action == u"revert")
            file->revert();
        else
            QVERIFY(letOneTurnPass());
    }

    // Runs the waiting steps in their order without going back to the event loop, so the flag and
    // the model can be read right after the call.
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
    // Once the turn is over nothing is queued any more, so what remains pending is just the
    // unsaved edit, if there is one.
    QCOMPARE(file->hasPendingChanges(), dirty);
}

void tst_CSSFileLifecycle::stepQueuedAfterSettleWaitsForItsTurn()
{
    const auto file = loadAt(path(QStringLiteral("a.css")), QStringLiteral("a{color:red}"));
    edit(*file, QStringLiteral("blue"));
    file->settle();
    QVERIFY(file->hasUnsavedChanges());

    // After settle() the file goes back to its usual way: the flag keeps its old value until the
    // next turn. A leftover mark that the queued steps had already been run would swallow this
    // comparison.
    edit(*file, QStringLiteral("red"));
    QVERIFY(file->hasUnsavedChanges());
    QVERIFY(file->hasPendingChanges());
    QVERIFY(letOneTurnPass());
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(!file->hasPendingChanges());
}

void tst_CSSFileLifecycle::slotMayReleaseTheFileWhileSettling()
{
    const QString target = path(QStringLiteral("a.css"));
    auto file = loadAt(target, QStringLiteral("a{color:red}"));
    QObject context;
    int announcements = 0;
    connect(file.get(), &CSSFile::changed, &context, [&] {
        ++announcements;
        file.reset();
    });
    // Queues a comparison, the clearing after the save and a revert. The first of them to announce
    // itself destroys the file, and the other two must then be left out.
    edit(*file, QStringLiteral("blue"));
    QCOMPARE(file->save(), std::nullopt);
    file->revert();

    // The slot empties the shared pointer while settle() is still running, so the call goes
    // through a plain pointer. That pointer must not be used again after the call.
    CSSFile *const raw = file.get();
    raw->settle(); // under the sanitizers, a step run on the freed file fails here

    QVERIFY(!file);
    // One announcement shows that settle() stopped after the step in which the file went away. The
    // turn that follows shows that the calls posted for the steps do nothing either.
    QCOMPARE(announcements, 1);
    QVERIFY(letOneTurnPass());
}

// Creates a QCoreApplication, whose event loop runs the queued steps and timers without a display.
// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_CSSFileLifecycle)
#include "tst_cssfilelifecycle.moc"
