#include "ModelDump.h"
#include "StringSyncedText.h"

#include "code/CodeSyncController.h"
#include "code/LineFeedText.h"
#include "model/CSSFile.h"
#include "model/UnobservedWrites.h"
#include "platform/CopyAhead.h"
#include "platform/UndoManager.h"

#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velorin;
using velorin::code::CodeSyncController;
using velorin::code::lineFeedTextOf;
using velorin::code::SyncedText;
using velorin::code::TextSelection;
using velorin::model::CSSFile;
using velorin::test::StringSyncedText;

class tst_CodeSyncController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsGoIntoTheFileTheyWereTypedIn_data();
    void editsGoIntoTheFileTheyWereTypedIn();
    void theCaretIsReadAfterThePendingEditIsMerged();
    void aKeystrokeChangesOnlyWhatItTyped_data();
    void aKeystrokeChangesOnlyWhatItTyped();
    void anEditInsideALongStringIsWhatReadingTheTextGives_data();
    void anEditInsideALongStringIsWhatReadingTheTextGives();
    void aLongValueTypedIntoBeforeItsPlaceIsKnownIsCopiedMeanwhile_data();
    void aLongValueTypedIntoBeforeItsPlaceIsKnownIsCopiedMeanwhile();
    void aLongValueWrittenTwiceInItsRuleIsEditedWhereTyped_data();
    void aLongValueWrittenTwiceInItsRuleIsEditedWhereTyped();
    void aChangeOfTheModelReplacesOnlyWhatDiffers_data();
    void aChangeOfTheModelReplacesOnlyWhatDiffers();
    void theTextFollowsTheModelOnlyOnceTypingEnded();
    void aRevertThrowsAwayTheTypingNotMergedYet();
    void aReadingOfTheTextIsNotTakenForAModelWrittenSince();
    void theCaretIsReadInTheModelAsItIsNow_data();
    void theCaretIsReadInTheModelAsItIsNow();
    void aChangeOfTheModelKeepsTheDocumentsLineBreaks();
    void aLargeTextArrivesInBatchesOfWholeLines_data();
    void aLargeTextArrivesInBatchesOfWholeLines();
    void theCaretStaysWhereItWasPutWhileTheTextArrives();
    void anEditWhileTheTextArrivesKeepsWhatIsStillToCome();
    void aCaretJumpPastTheTextInLandsOnceItArrives();
    void aJumpTheUserOvertookIsDropped_data();
    void aJumpTheUserOvertookIsDropped();
};

namespace {

const QString TwoRules = QStringLiteral(".a {\n    x: y;\n}\n\n.b {\n    z: w;\n}\n");

std::shared_ptr<CSSFile> fileOf(const QString &text, const QString &name = QStringLiteral("site.css"))
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/code/") + name), text);
}

// A stylesheet of count rules, each with a comment and two declarations.
QString manyRules(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("/* r%1 */\n.r%1 { x: y%1; z: w; }\n").arg(i);
    return text;
}

// Controllers made while it lives fill a text longer than a few lines in
// batches of a few lines, one batch per turn of the event loop.
struct SmallBatches
{
    SmallBatches() { CodeSyncController::setFillPacing({256, 64, 0, 16}); }
    ~SmallBatches() { CodeSyncController::setFillPacing({}); }
};

// A file shown by a controller with the window's undo history: the first
// merge of a visit keeps the model as it was, for the visit's undo step.
struct UndoableFixture
{
    UndoableFixture(const QString &path, const QString &text)
        : file(CSSFile::load(QUrl::fromLocalFile(path), text))
    {
        controller.setUndoManager(&undo);
        controller.setFile(file);
    }
    ~UndoableFixture() { undo.removeAllActions(file.get()); }

    std::shared_ptr<CSSFile> file;
    platform::UndoManager undo;
    StringSyncedText document;
    CodeSyncController controller{&document};
};

struct Fixture
{
    explicit Fixture(const QString &text)
        : file(fileOf(text))
    {
        controller.setFile(file);
    }

    // Types text where the first occurrence of where ends.
    void typeAfter(QStringView where, const QString &text)
    {
        const qsizetype at = document.text().indexOf(where);
        QVERIFY2(at >= 0, qPrintable(where.toString()));
        document.type(at + where.size(), 0, text);
    }

    StringSyncedText document;
    CodeSyncController controller{&document};
    std::shared_ptr<CSSFile> file;
};

} // namespace

void tst_CodeSyncController::editsGoIntoTheFileTheyWereTypedIn_data()
{
    QTest::addColumn<bool>("showAnother");
    QTest::newRow("another file is shown") << true;
    QTest::newRow("no file is shown") << false;
}

void tst_CodeSyncController::editsGoIntoTheFileTheyWereTypedIn()
{
    QFETCH(bool, showAnother);
    Fixture f(TwoRules);
    const auto other = fileOf(QStringLiteral(".other { q: r; }"), QStringLiteral("other.css"));
    f.typeAfter(u"x: y", QStringLiteral("1"));
    // In the same turn as the keystroke.
    f.controller.setFile(showAnother ? other : nullptr);
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    QCOMPARE(f.document.text(), showAnother ? other->generateCSS() : QString());
    if (!showAnother)
        return;

    f.typeAfter(u"q: r", QStringLiteral("2"));
    QTRY_COMPARE(other->rulesets()[0]->properties()[0].value, QStringLiteral("r2"));
    QCOMPARE(test::dump(*f.file),
             test::parseAndDump(QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: y1;"))));
}

void tst_CodeSyncController::theCaretIsReadAfterThePendingEditIsMerged()
{
    Fixture f(TwoRules);
    const qsizetype at = f.document.text().indexOf(u"z:");
    f.document.type(at, 0, QStringLiteral("q"));
    f.document.setSelection({at, at});
    // In the same turn as the keystroke: the ids are those after the edit.
    const tabs::CodeCaretPlace place = f.controller.caretPlace();
    QCOMPARE(f.file->rulesets()[1]->properties()[0].name, QStringLiteral("qz"));
    QCOMPARE(place, (tabs::CodeCaretPlace{f.file->rulesets()[1]->id(), f.file->rulesets()[1]->properties()[0].id}));
}

void tst_CodeSyncController::aKeystrokeChangesOnlyWhatItTyped_data()
{
    QTest::addColumn<QString>("text");
    // Whether the key is typed while the text is still being read for its
    // places, rather than once it was.
    QTest::addColumn<bool>("whileReading");
    // ".dark &" has no nested form under a list of selectors: it stays in
    // its parent's body as written, among the rules nested there, the last
    // with an @media block of its own inside it.
    const QString keptAsWritten =
        "@media screen, print { .p, .q { a: b; .dark & { k: l; } & > li { e: f; @media print { g: h; } } } }\n";
    QTest::newRow("a rule's own @media after a rule kept as written") << keptAsWritten << false;
    QTest::newRow("the same, typed while the text is read") << keptAsWritten << true;
    // The same two levels down, beside the @media block of the parent's own
    // selector.
    QTest::newRow("a rule's own @media beside a rule kept as written")
        << "@media screen, print { .p { a: b; & c { .dark & { k: l; } @media print { x: y; } } } }\n"
        << false;
}

void tst_CodeSyncController::aKeystrokeChangesOnlyWhatItTyped()
{
    QFETCH(QString, text);
    QFETCH(bool, whileReading);
    Fixture f(QStringLiteral(".first { a: b; }\n\n") + text);
    const model::CSSRulesetList before = f.file->rulesets();
    const QStringList rest = test::dump(before.mid(1));
    // Once the text was read for its places, its first keystroke is read in
    // its statements: nothing else of the model changes. Typed while it is
    // read, its merge takes that reading.
    if (whileReading)
        QVERIFY(!f.controller.knowsPlaces());
    else
        QTRY_VERIFY(f.controller.knowsPlaces());
    f.typeAfter(u"a: b", QStringLiteral("!"));
    f.controller.applyPendingEdit();
    QCOMPARE(f.file->rulesets(), before);
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("b!"));
    QCOMPARE(test::dump(f.file->rulesets().mid(1)), rest);
}

namespace {

// A rule whose value holds a string of length characters (a data: URI)
// with an escape in it, and a short string after it.
QString longStringText(int length = 6000)
{
    QString data;
    for (int i = 0; i < length; ++i)
        data += QChar(u'A' + i % 26);
    data.replace(100, 3, QStringLiteral("\\41"));
    return QStringLiteral(".a {\n    color: red;\n    background: url(\"data:image/png;base64,") + data
        + QStringLiteral("\") no-repeat, url('x');\n    margin: 0;\n}\n\n.b {\n    --v: \"q\";\n}\n");
}

// How the first edit of a text the controller wrote finds the long value
// it is typed in.
enum class FirstEdit {
    // Once the text was read in the background for the rulesets' places.
    TypedOncePlaced,
    // Typed while that reading is under way, and merged at once: the merge
    // takes the reading.
    MergedWhileReading,
    // The same, merged when due: the merge waits for the reading.
    MergedWhenDue,
    // Typed once the model was written elsewhere since the text: the text
    // is read whole, and the value found there.
    ReadWhole,
};

} // namespace

Q_DECLARE_METATYPE(FirstEdit)

void tst_CodeSyncController::anEditInsideALongStringIsWhatReadingTheTextGives_data()
{
    // Where in the long string (from its first character; -1: up to its
    // end), what is removed and typed there, and whether that goes into the
    // value directly. An earlier edit at 3000, merged, found the value (see
    // FirstEdit). Where the caret rested at 3000 before that edit, the
    // value is 600,000 characters long (longer than a value kept in the
    // declarations as read), and the copies that edit makes were made ahead.
    QTest::addColumn<FirstEdit>("firstEdit");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("rested");
    constexpr FirstEdit placed = FirstEdit::TypedOncePlaced;
    constexpr FirstEdit whileReading = FirstEdit::MergedWhileReading;
    constexpr FirstEdit whenDue = FirstEdit::MergedWhenDue;
    constexpr FirstEdit whole = FirstEdit::ReadWhole;
    QTest::newRow("typed at its start") << whileReading << 0 << 0 << "Q" << true << false;
    QTest::newRow("typed in the middle") << placed << 2000 << 0 << "xyz" << true << false;
    QTest::newRow("typed at its end") << whole << -1 << 0 << "Z" << true << false;
    QTest::newRow("deleted at its end") << placed << -1 << 5 << "" << true << false;
    QTest::newRow("deleted in the middle") << whenDue << 2000 << 3 << "" << true << false;
    QTest::newRow("replaced in the middle") << placed << 2000 << 2 << "a b;}/*" << true << false;
    QTest::newRow("a surrogate pair typed") << whole << 2000 << 0 << "\U0001F600" << true << false;
    QTest::newRow("the earlier edit deleted: the text as read") << placed << 3000 << 1 << "" << true << false;
    QTest::newRow("the same, found by reading the text whole") << whole << 3000 << 1 << "" << true << false;
    QTest::newRow("the same, found by the reading under way") << whileReading << 3000 << 1 << "" << true << false;
    QTest::newRow("the same, merged when due") << whenDue << 3000 << 1 << "" << true << false;
    QTest::newRow("a quote typed") << placed << 2000 << 0 << "\"" << false << false;
    QTest::newRow("a single quote typed") << whenDue << 2000 << 0 << "'" << false << false;
    QTest::newRow("a backslash typed") << whole << 2000 << 0 << "\\" << false << false;
    QTest::newRow("typed after a backslash") << placed << 101 << 0 << "x" << false << false;
    QTest::newRow("the backslash deleted") << whileReading << 100 << 1 << "" << false << false;
    QTest::newRow("a line break typed") << whole << 2000 << 0 << "\n" << false << false;
    QTest::newRow("half of a surrogate pair typed") << placed << 2000 << 0 << QString(QChar(0xD83D)) << false << false;
    QTest::newRow("typed in the middle, the caret rested first") << placed << 2000 << 0 << "xyz" << true << true;
    QTest::newRow("deleted at its end, the caret rested first") << placed << -1 << 5 << "" << true << true;
    QTest::newRow("a quote typed, the caret rested first") << placed << 2000 << 0 << "\"" << false << true;
}

void tst_CodeSyncController::anEditInsideALongStringIsWhatReadingTheTextGives()
{
    QFETCH(FirstEdit, firstEdit);
    QFETCH(int, from);
    QFETCH(int, removed);
    QFETCH(QString, added);
    QFETCH(bool, inPlace);
    QFETCH(bool, rested);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("site.css"));
    const QString original = longStringText(rested ? 600'000 : 6000);
    UndoableFixture f(path, original);
    const std::shared_ptr<CSSFile> &file = f.file;
    platform::UndoManager &undo = f.undo;
    StringSyncedText &document = f.document;
    CodeSyncController &controller = f.controller;
    // A text as long as the longer value arrives over a few turns.
    QTRY_VERIFY(!controller.isLoading());
    QCOMPARE(document.text(), original);
    if (firstEdit == FirstEdit::TypedOncePlaced)
        QTRY_VERIFY(controller.knowsPlaces());
    else if (firstEdit != FirstEdit::ReadWhole)
        QVERIFY(!controller.knowsPlaces()); // the reading's end not taken yet
    const qsizetype content = original.indexOf(u"base64,") + 7;

    // What reading text gives, read aside (not an edit of the model the
    // controller would have to read the text again for).
    const auto writtenOf = [](const QString &text) {
        const model::UnobservedWrites aside;
        return CSSFile::load(QUrl(), text)->generateCSS();
    };
    const auto parsed = [](const QString &text) {
        const model::UnobservedWrites aside;
        return test::parseAndDump(text);
    };
    // The model, its written text and the unsaved-changes flag must be
    // what reading the text as typed again gives.
    const auto check = [&] {
        const QString typed = document.text();
        QCOMPARE(test::dump(*file), parsed(typed));
        const QString written = writtenOf(typed);
        QCOMPARE(file->keptCSS(), written);
        file->settle();
        QCOMPARE(file->hasUnsavedChanges(), written != original && written != writtenOf(original));
    };
    if (rested) {
        // The copies the first key makes of the value (which the undo step
        // keeps as it was) and of its block of the written text are made
        // while the caret rests, and the key takes them.
        document.setSelection({content + 3000, content + 3000});
        controller.caretMoved();
        QTRY_VERIFY(file->blockCopyAhead().isPending() && file->valueCopyAhead().isPending());
        file->blockCopyAhead().waitUntilDone();
        file->valueCopyAhead().waitUntilDone();
    }
    if (firstEdit == FirstEdit::ReadWhole) {
        // Written elsewhere (the same value again): what the text was read
        // for no longer tells what the model holds.
        QSignalSpy changed(file.get(), &CSSFile::changed);
        file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("\"q\""); });
        file->markChanged();
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(document.text(), original);
    }
    document.type(content + 3000, 0, QStringLiteral("p"));
    if (firstEdit == FirstEdit::MergedWhenDue)
        QTRY_VERIFY(!file->hasUnfinishedInput());
    else
        controller.applyPendingEdit();
    QCOMPARE(controller.lastEditWentIntoItsValue(), firstEdit != FirstEdit::ReadWhole);
    QVERIFY(!file->blockCopyAhead().isPending());
    QVERIFY(!file->valueCopyAhead().isPending());
    check();

    const qsizetype contentEnd = document.text().indexOf(u"\")"); // its closing quote
    const qsizetype at = from < 0 ? contentEnd - removed : content + from;
    const model::DeclarationId before = file->rulesets()[0]->propertyAt(1).id;
    const model::DeclarationId after = file->rulesets()[0]->propertyAt(2).id;
    document.type(at, removed, added);
    controller.applyPendingEdit();
    QCOMPARE(controller.lastEditWentIntoItsValue(), inPlace);
    check();
    // The other declarations are the same ones; a value read with other
    // characters is a new declaration.
    QCOMPARE(file->rulesets()[0]->propertyAt(0).id.isNull(), false);
    if (file->rulesets()[0]->propertyCount() == 3) {
        QVERIFY(file->rulesets()[0]->propertyAt(1).id != before);
        QCOMPARE(file->rulesets()[0]->propertyAt(2).id, after);
    }
    // A key after it goes in as well.
    document.type(at, 0, QStringLiteral("k"));
    controller.applyPendingEdit();
    QVERIFY(!inPlace || controller.lastEditWentIntoItsValue());
    check();

    QVERIFY(!file->save());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), writtenOf(document.text()).toUtf8());

    // The visit is one step of the history: undone, the file is as read,
    // and the text follows; redone, it is what was typed.
    const QStringList typedModel = test::dump(*file);
    controller.endEditing();
    undo.undo();
    QCOMPARE(test::dump(*file), parsed(original));
    QTRY_COMPARE(document.text(), original);
    file->settle();
    QCOMPARE(file->keptCSS(), original);
    undo.redo();
    QCOMPARE(test::dump(*file), typedModel);
    QTRY_COMPARE(document.text(), file->keptCSS());
}

void tst_CodeSyncController::aLongValueTypedIntoBeforeItsPlaceIsKnownIsCopiedMeanwhile_data()
{
    // Whether the merge is due at once (it waits for the reading of the
    // text, then for a pause) or only when asked for.
    QTest::addColumn<bool>("dueAtOnce");
    QTest::newRow("merged when asked for") << false;
    QTest::newRow("merged when due") << true;
}

void tst_CodeSyncController::aLongValueTypedIntoBeforeItsPlaceIsKnownIsCopiedMeanwhile()
{
    QFETCH(bool, dueAtOnce);
    if (dueAtOnce)
        CodeSyncController::setMergePacing({-1, 0, 1'000'000});
    else
        CodeSyncController::setMergePacing({-1, 1'000'000, 1'000'000});
    // The text arrives at once, and the first key is typed before the
    // reading of it ends.
    CodeSyncController::setFillPacing({1'000'000});
    const auto pacing = qScopeGuard([] {
        CodeSyncController::setMergePacing({});
        CodeSyncController::setFillPacing({});
    });
    // A value longer than the declarations as read keep, which undo keeps
    // as it was: its first merge copies it and its written block.
    const QString original = longStringText(600'000);
    UndoableFixture f(QStringLiteral("/code/long.css"), original);
    QVERIFY(!f.controller.isLoading());
    QVERIFY(!f.controller.knowsPlaces()); // the reading's end not taken yet
    const qsizetype at = original.indexOf(u"base64,") + 3000;
    f.document.type(at, 0, QStringLiteral("p"));
    // Once the reading ends, the copies are made while the edit waits.
    if (!dueAtOnce) {
        QTRY_VERIFY(f.file->blockCopyAhead().isPending() && f.file->valueCopyAhead().isPending());
        f.file->blockCopyAhead().waitUntilDone();
        f.file->valueCopyAhead().waitUntilDone();
        QVERIFY(f.file->hasUnfinishedInput());
        f.controller.applyPendingEdit();
    }
    QTRY_VERIFY(!f.file->hasUnfinishedInput());
    QVERIFY(f.controller.lastEditWentIntoItsValue());
    QVERIFY(!f.file->blockCopyAhead().isPending());
    QVERIFY(!f.file->valueCopyAhead().isPending());
    const model::UnobservedWrites aside;
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.document.text()));
    QCOMPARE(f.file->keptCSS(), CSSFile::load(QUrl(), f.document.text())->generateCSS());
}

void tst_CodeSyncController::aLongValueWrittenTwiceInItsRuleIsEditedWhereTyped_data()
{
    // Which of the two declarations with the same long value is typed in.
    QTest::addColumn<int>("declaration");
    QTest::newRow("the first") << 0;
    QTest::newRow("the second") << 1;
}

void tst_CodeSyncController::aLongValueWrittenTwiceInItsRuleIsEditedWhereTyped()
{
    QFETCH(int, declaration);
    // The written block holds the declaration twice (a fallback written
    // again), the second close to the block's end: the edit must go into
    // the one typed in, which is found only where the other is seen too.
    QString data;
    for (int i = 0; i < 6000; ++i)
        data += QChar(u'A' + i % 26);
    const QString value = QStringLiteral("url(\"data:image/png;base64,") + data + QStringLiteral("\")");
    const QString original = QStringLiteral(".a {\n    background: ") + value + QStringLiteral(";\n    background: ")
        + value + QStringLiteral(";\n}\n");
    const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/code/twice.css")), original);
    StringSyncedText document;
    CodeSyncController controller(&document);
    controller.setFile(file);
    QTRY_VERIFY(!controller.isLoading());
    QTRY_VERIFY(controller.knowsPlaces());
    const qsizetype typedAt = (declaration == 0 ? original.indexOf(value) : original.lastIndexOf(value)) + 2000;
    for (const QString &key : {QStringLiteral("p"), QStringLiteral("q")}) {
        document.type(typedAt, 0, key);
        controller.applyPendingEdit();
        QVERIFY(controller.lastEditWentIntoItsValue());
        const QString typed = document.text();
        const model::UnobservedWrites aside;
        QCOMPARE(test::dump(*file), test::parseAndDump(typed));
        QCOMPARE(file->keptCSS(), CSSFile::load(QUrl(), typed)->generateCSS());
    }
}

void tst_CodeSyncController::aChangeOfTheModelReplacesOnlyWhatDiffers_data()
{
    QTest::addColumn<QString>("firstSelector");
    QTest::addColumn<QString>("secondValue");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("replacement");
    const qsizetype value = TwoRules.indexOf(u"w;");
    QTest::newRow("a value in the last rule")
        << QStringLiteral(".a") << QStringLiteral("v") << value << qsizetype(1) << QStringLiteral("v");
    QTest::newRow("the first selector grows")
        << QStringLiteral(".abc") << QStringLiteral("w") << qsizetype(2) << qsizetype(0) << QStringLiteral("bc");
    QTest::newRow("both: what lies between goes too")
        << QStringLiteral(".abc") << QStringLiteral("v") << qsizetype(2) << value + 1 - 2
        << QStringLiteral("bc") + TwoRules.sliced(2, value - 2) + u'v';
}

void tst_CodeSyncController::aChangeOfTheModelReplacesOnlyWhatDiffers()
{
    QFETCH(QString, firstSelector);
    QFETCH(QString, secondValue);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QString, replacement);
    Fixture f(TwoRules);
    f.document.setSelection({1, 1});
    const int undoClears = f.document.undoClears;
    f.file->rulesets()[0]->setSelector(firstSelector);
    f.file->rulesets()[1]->modifyProperties([&](auto &properties) { properties[0].value = secondValue; });
    f.file->markChanged();
    QTRY_COMPARE(f.document.text(), f.file->generateCSS());
    QCOMPARE(f.document.replacements, (QList<StringSyncedText::Replacement>{{position, removed, replacement}}));
    // Where the text did not change, the caret stays.
    QCOMPARE(f.document.selection(), (TextSelection{1, 1}));
    // The typing steps would apply to a text that is no longer there.
    QCOMPARE(f.document.undoClears, undoClears + 1);
}

void tst_CodeSyncController::theTextFollowsTheModelOnlyOnceTypingEnded()
{
    Fixture f(TwoRules);
    f.typeAfter(u"x: y", QStringLiteral("1"));
    f.controller.applyPendingEdit();
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    // Written elsewhere while the user types here: the text stays as typed.
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(f.document.replacements.isEmpty());
    QCOMPARE(f.document.text(), QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: y1;")));

    f.controller.endEditing();
    f.file->rulesets()[0]->setSelector(QStringLiteral(".c"));
    f.file->markChanged();
    QTRY_COMPARE(f.document.text(), f.file->generateCSS());
    QCOMPARE(f.document.text(), QStringLiteral(".c {\n    x: y1;\n}\n\n.b {\n    z: v;\n}\n"));
}

void tst_CodeSyncController::aRevertThrowsAwayTheTypingNotMergedYet()
{
    // Typing waits to be merged until it pauses, for as long as the test
    // runs.
    CodeSyncController::setMergePacing({-1, 1'000'000, 1'000'000});
    const auto pacing = qScopeGuard([] { CodeSyncController::setMergePacing({}); });
    Fixture f(TwoRules);
    f.typeAfter(u"x: y", QStringLiteral("1"));
    QVERIFY(f.file->hasUnfinishedInput());
    QSignalSpy reverted(f.file.get(), &CSSFile::reverted);
    f.file->revert();
    QTRY_COMPARE(reverted.size(), 1);
    QCOMPARE(f.document.text(), TwoRules);
    // Nothing typed is left to finish: the file may be read anew from disk.
    QVERIFY(!f.file->hasUnfinishedInput());
    QVERIFY(!f.file->hasPendingChanges());
    f.controller.applyPendingEdit();
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y"));
    QVERIFY(!f.file->hasUnsavedChanges());
}

void tst_CodeSyncController::aReadingOfTheTextIsNotTakenForAModelWrittenSince()
{
    // The text is read for its rulesets' places once their shapes are read
    // from the model, a few rulesets a turn; an edit typed meanwhile waits
    // for that reading. The model is written elsewhere before it starts,
    // while the user types: the text shown did not follow, and the edit is
    // merged by reading it whole, as after any write elsewhere.
    const SmallBatches small;
    Fixture f(manyRules(100));
    f.typeAfter(u"x: y0", QStringLiteral("1"));
    QSignalSpy changed(f.file.get(), &CSSFile::changed);
    f.file->rulesets()[50]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    QTRY_VERIFY(!f.file->hasUnfinishedInput());
    QTRY_VERIFY(f.controller.knowsPlaces());
    QVERIFY(!changed.isEmpty());
    QTRY_VERIFY(!f.controller.isLoading());
    QVERIFY(f.document.text().contains(u"x: y01;"));
    QVERIFY(f.document.text().contains(u"x: y50;"));
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.document.text()));
}

void tst_CodeSyncController::theCaretIsReadInTheModelAsItIsNow_data()
{
    QTest::addColumn<bool>("insert");
    QTest::newRow("a declaration put before the caret's") << true;
    QTest::newRow("the caret's declaration taken away") << false;
}

void tst_CodeSyncController::theCaretIsReadInTheModelAsItIsNow()
{
    // The places of the rulesets were found for the model before another
    // editor changed it; the text stays as typed meanwhile, the user still
    // typing.
    QFETCH(bool, insert);
    Fixture f(TwoRules);
    QTRY_VERIFY(f.controller.knowsPlaces());
    f.typeAfter(u"x: y", QStringLiteral("1"));
    f.controller.applyPendingEdit();
    QVERIFY(f.controller.knowsPlaces());
    const model::CSSRulesetPtr b = f.file->rulesets()[1];
    const model::DeclarationId z = b->properties()[0].id;
    b->modifyProperties([&](auto &properties) {
        if (insert)
            properties.insert(properties.begin(), model::CSSProperty(QStringLiteral("q"), QStringLiteral("v")));
        else
            properties.clear();
    });
    // Read once the file announced the change.
    QSignalSpy changed(f.file.get(), &CSSFile::changed);
    f.file->markChanged();
    QTRY_VERIFY(!changed.isEmpty());
    const qsizetype at = f.document.text().indexOf(u"z: w");
    f.document.setSelection({at, at});
    const tabs::CodeCaretPlace place = f.controller.caretPlace();
    QCOMPARE(place.rulesetId, std::optional(b->id()));
    // The declaration of the caret's line, if the model still holds it; not
    // the one that now stands first in the model.
    if (place.propertyId)
        QCOMPARE(*place.propertyId, z);
}

void tst_CodeSyncController::aChangeOfTheModelKeepsTheDocumentsLineBreaks()
{
    // A comment kept as read holds breaks the text view reads as "\n".
    Fixture f(QStringLiteral("/* a\r\nb\rc \u2029 */\n") + TwoRules);
    QCOMPARE(f.document.text(), lineFeedTextOf(f.file->generateCSS()).text);
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    QTRY_COMPARE(f.document.text(), lineFeedTextOf(f.file->generateCSS()).text);
    QCOMPARE(f.document.replacements.size(), 1);

    // What the controller knows of the text is what the document holds: an
    // edit typed now is read where it was typed.
    f.typeAfter(u"z: v", QStringLiteral("2"));
    f.controller.applyPendingEdit();
    QCOMPARE(f.file->rulesets()[1]->properties()[0].value, QStringLiteral("v2"));
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y"));
}

void tst_CodeSyncController::aLargeTextArrivesInBatchesOfWholeLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("rules") << manyRules(60);
    // Line breaks a text document makes its own arrive as "\n".
    QTest::newRow("carriage returns in comments")
        << QStringLiteral("/* a\r\nb\rc */\n") + manyRules(60) + QStringLiteral("/* \u2029 */\n.z { x: y; }\n");
    // A batch ends at a line break after its size when none is within it.
    QTest::newRow("a long line") << QStringLiteral("/* %1 */\n").arg(QString(700, u'-')) + manyRules(30);
}

void tst_CodeSyncController::aLargeTextArrivesInBatchesOfWholeLines()
{
    QFETCH(QString, text);
    const SmallBatches batches;
    const auto file = fileOf(text);
    const QString expected = code::lineFeedTextOf(file->generateCSS()).text;
    StringSyncedText document;
    CodeSyncController controller(&document);
    QList<qsizetype> progress;
    connect(&controller, &CodeSyncController::fillProgressed, this, [&](qsizetype filled, qsizetype total) {
        QCOMPARE(total, expected.size());
        progress.append(filled);
    });
    QSignalSpy finished(&controller, &CodeSyncController::fillFinished);

    controller.setFile(file);
    QVERIFY(controller.isLoading());
    QVERIFY(document.filling);
    QCOMPARE(document.fillMode, SyncedText::FillMode::InBatches);
    QCOMPARE(document.fillLines, expected.count(u'\n') + 1);
    bool prefixes = true;
    while (controller.isLoading()) {
        prefixes = prefixes && expected.startsWith(document.text());
        QCoreApplication::processEvents();
    }
    QVERIFY(prefixes);
    QCOMPARE(document.text(), expected);
    QVERIFY(!document.filling);
    QCOMPARE(finished.size(), 1);
    QVERIFY(document.appended.size() > 2);
    for (qsizetype i = 0; i + 1 < document.appended.size(); ++i)
        QVERIFY2(document.appended[i].endsWith(u'\n'), qPrintable(QString::number(i)));
    QVERIFY(!progress.isEmpty());
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QVERIFY(progress.last() < expected.size());
    // The controller's own writes are no edits.
    QVERIFY(!file->hasUnsavedChanges());
    QVERIFY(document.replacements.isEmpty());
}

void tst_CodeSyncController::theCaretStaysWhereItWasPutWhileTheTextArrives()
{
    const SmallBatches batches;
    Fixture f(manyRules(100));
    QVERIFY(f.controller.isLoading());
    // A selection within what is in, then a caret at its end, which the
    // document would move along with what arrives there.
    for (const bool atTheEnd : {false, true}) {
        const qsizetype end = f.document.length();
        const TextSelection caret = atTheEnd ? TextSelection{end, end} : TextSelection{5, 12};
        f.document.setSelection(caret);
        while (f.controller.isLoading() && f.document.length() == end)
            QCoreApplication::processEvents();
        QVERIFY(f.document.length() > end);
        QCOMPARE(f.document.selection(), caret);
    }
}

void tst_CodeSyncController::anEditWhileTheTextArrivesKeepsWhatIsStillToCome()
{
    const SmallBatches batches;
    Fixture f(manyRules(200));
    QString expected = f.file->generateCSS();
    QVERIFY(f.controller.isLoading());
    f.typeAfter(u"y0", QStringLiteral("5"));
    expected.insert(expected.indexOf(u"y0;") + 2, u'5');
    f.controller.applyPendingEdit();
    QVERIFY(f.controller.isLoading());
    QCOMPARE(test::dump(*f.file), test::parseAndDump(expected));

    QTRY_VERIFY(!f.controller.isLoading());
    QCOMPARE(f.document.text(), expected);
    f.typeAfter(u"y199", QStringLiteral("9"));
    expected.insert(expected.indexOf(u"y199;") + 4, u'9');
    QTRY_COMPARE(f.file->rulesets().last()->properties()[0].value, QStringLiteral("y1999"));
    QCOMPARE(test::dump(*f.file), test::parseAndDump(expected));
}

void tst_CodeSyncController::aCaretJumpPastTheTextInLandsOnceItArrives()
{
    // A line per turn of the event loop: the last rule is still to come
    // when the jump is due. An edit waiting to be merged lets the jump go
    // at once rather than after the background search; it waits for a pause
    // in typing as the merge before it was slow.
    CodeSyncController::setFillPacing({256, 1, 0, 1'000'000});
    const auto restorePacing = qScopeGuard([] { CodeSyncController::setFillPacing({}); });
    Fixture f(manyRules(3000));
    QVERIFY(f.controller.isLoading());
    f.typeAfter(u"/* r0", QStringLiteral("1"));
    f.controller.applyPendingEdit();
    f.typeAfter(u"/* r01", QStringLiteral("2"));
    QList<std::pair<qsizetype, qsizetype>> jumps; // offset, length of the text in then
    connect(&f.controller, &CodeSyncController::caretJumpRequested, this, [&](qsizetype offset) {
        jumps.append({offset, f.document.length()});
    });
    f.controller.setJumpTargets(f.file->rulesets().last(), std::nullopt, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(jumps.size(), 1, 30000);
    QVERIFY(f.file->generateCSS().startsWith(QStringLiteral("/* r012 */\n")));
    const qsizetype header = f.file->generateCSS().indexOf(u".r2999 {");
    QCOMPARE(jumps[0].first, header);
    QVERIFY(jumps[0].second >= header);
    // The same target again is no new jump.
    f.controller.setJumpTargets(f.file->rulesets().last(), std::nullopt, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller.isLoading(), 30000);
    QCOMPARE(jumps.size(), 1);
}

void tst_CodeSyncController::aJumpTheUserOvertookIsDropped_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("nothing") << QString();
    QTest::newRow("a character typed") << QStringLiteral("type");
    QTest::newRow("the caret put elsewhere") << QStringLiteral("caret");
}

void tst_CodeSyncController::aJumpTheUserOvertookIsDropped()
{
    // The jump to the selected ruleset is due a moment after the tab opens;
    // a user quicker than that keeps the caret where they typed. A second
    // jump asked for after the input is due after the first one would have
    // been, and shows when the first has had its chance.
    QFETCH(QString, input);
    Fixture f(TwoRules);
    QList<qsizetype> jumps;
    connect(&f.controller, &CodeSyncController::caretJumpRequested, this, [&](qsizetype offset) {
        QCOMPARE(f.document.text().mid(offset, 3), offset ? QStringLiteral(".b ") : QStringLiteral(".a "));
        jumps.append(offset);
    });
    // Once the rulesets' places are found: a jump that waits for them is
    // replaced by a later one, which is not what this shows.
    QTRY_VERIFY(f.controller.knowsPlaces());
    f.controller.setJumpTargets(f.file->rulesets()[1], std::nullopt, std::nullopt);
    if (input == u"type")
        f.typeAfter(u"x: y", QStringLiteral("1"));
    else if (input == u"caret")
        f.controller.userTookCaret();
    f.controller.setJumpTargets(f.file->rulesets()[0], std::nullopt, std::nullopt);
    QTRY_VERIFY(jumps.contains(0));
    QCOMPARE(jumps.size(), input.isEmpty() ? 2 : 1);
    if (input == u"type")
        QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
}

QTEST_GUILESS_MAIN(tst_CodeSyncController)
#include "tst_codesynccontroller.moc"
