#include "CodeTyping.h"
#include "ModelDump.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "code/LineFeedText.h"
#include "code/LineLayouts.h"
#include "code/SyntaxColoring.h"
#include "code/TextStore.h"
#include "code/RulesetLocator.h"
#include "code/TextMotion.h"
#include "model/CSSFile.h"
#include "platform/CopyAhead.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <limits>

using namespace velorin;
using velorin::code::CodeEditorView;
using velorin::code::CodeTextView;
using velorin::model::CSSFile;

class tst_CodeEditorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheGeneratedText();
    void typingUpdatesTheModelKeepingIdentities();
    void aSaveWhileTheFirstKeyWaitsForTheTextsReadingWritesIt();
    void typingAnywhereKeepsTheModelAsTheWholeText();
    void openConstructAboveRulesKeepsEveryByte_data();
    void openConstructAboveRulesKeepsEveryByte();
    void textThatFormsNoRuleStaysInTheModel_data();
    void textThatFormsNoRuleStaysInTheModel();
    void textIsReadWithoutNormalising();
    void switchingFilesWritesEachIntoItsOwn();
    void modelChangesFromElsewhereReplaceTheText();
    void aModelChangeMovesEveryViewOfTheText();
    void anEditAfterAChangeElsewhereTakesTheWholeText_data();
    void anEditAfterAChangeElsewhereTakesTheWholeText();
    void caretJumpsToTheSelectedRuleset();
    void caretJumpsToTheVariable();
    void bridgeReadsTheCaretAndClearsUndo();
    void linesAreColouredWhenTheyComeIntoView();
    void slowParsesWaitButNothingCanReadAStaleModel();
    void placesAreFoundInTheBackground();
    void theFirstEditOfAShownTextIsReadInItsStatements_data();
    void theFirstEditOfAShownTextIsReadInItsStatements();
    void lookingForUnsavedChangesKeepsEditsInTheirStatements();
    void aLargeTextArrivesWhileTheEventLoopTurns_data();
    void aLargeTextArrivesWhileTheEventLoopTurns();
    void aFiftyMegabyteFileOpensWhileTheEventLoopTurns();
    void editsWhileTheTextArrivesAndAfterReachTheModel();
    void whatHappensWhileTheTextArrives_data();
    void whatHappensWhileTheTextArrives();
    void typingWhileTheTextArrivesIsUndoneInTheModelToo();
    void typedCharactersReachTheFileWhole_data();
    void typedCharactersReachTheFileWhole();
    void assistiveTechnologyWritesLineFeeds_data();
    void assistiveTechnologyWritesLineFeeds();
    void aChangeOfTheModelKeepsCharactersWhole_data();
    void aChangeOfTheModelKeepsCharactersWhole();
    void editsInALongStringReachTheModelAndItsColours_data();
    void editsInALongStringReachTheModelAndItsColours();
    void aCaretPutInALongValueCopiesItsLineAtOnce();
};

namespace {

const QString TwoRules = QStringLiteral(".a {\n    x: y;\n}\n\n.b {\n    z: w;\n}\n");

QString numberedRules(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    return text;
}

std::shared_ptr<CSSFile> fileOf(const QString &text, const QString &name = QStringLiteral("site.css"))
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/code/") + name), text);
}

struct Fixture
{
    explicit Fixture(const QString &text)
        : file(fileOf(text))
    {
        view.resize(600, 400);
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.textView()->setFocus();
    }

    void moveCaret(qsizetype offset) { view.textView()->setSelection(offset, offset); }

    void type(const QString &text) { test::typeInto(view.textView(), text); }

    tabs::CodeCursorBridge bridge;
    std::shared_ptr<CSSFile> file;
    CodeEditorView view;
};

// A stylesheet on disk, shown in a code tab: what is typed there is saved
// into the file.
struct DiskFixture
{
    explicit DiskFixture(const QString &text)
    {
        const QString path = directory.filePath(QStringLiteral("site.css"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
            qWarning("Cannot write %s", qPrintable(path));
        out.close();
        file = CSSFile::load(QUrl::fromLocalFile(path), text);
        view.resize(600, 400);
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.textView()->setFocus();
    }

    // Merges what was typed, saves the file and reads it back from disk.
    QString saveAndRead()
    {
        view.applyPendingEdit();
        if (const std::optional<QString> error = file->save())
            return QStringLiteral("save failed: ") + *error;
        QFile in(file->url().toLocalFile());
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the file");
        return QString::fromUtf8(in.readAll());
    }

    QTemporaryDir directory;
    tabs::CodeCursorBridge bridge;
    std::shared_ptr<CSSFile> file;
    CodeEditorView view;
};

// Views made while it lives fill a text longer than a few lines in batches
// of a few lines, one batch per turn of the event loop, and read the model
// for the search of the rulesets' places a few rulesets per turn.
struct SmallBatches
{
    SmallBatches() { CodeEditorView::setFillPacing({256, 64, 0, 16}); }
    ~SmallBatches() { CodeEditorView::setFillPacing({}); }
};

// Turns the event loop once: a view filling in small batches takes one more.
void turnOnce()
{
    QCoreApplication::processEvents();
}

// Counts the turns of the event loop while a view's text arrives (a timer of
// the window's own, firing whenever the loop turns), and whether the progress
// bar showed meanwhile; each turn also calls onTurn.
struct ArrivalWatch
{
    explicit ArrivalWatch(const CodeEditorView &view, std::function<void()> onTurn = {})
    {
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this, &view, onTurn] {
            if (!view.isLoading())
                return;
            ++turns;
            progressShown = progressShown || view.findChild<QProgressBar *>()->isVisible();
            if (onTurn)
                onTurn();
        });
        ticker.start(0);
    }

    QTimer ticker;
    int turns = 0;
    bool progressShown = false;
};

// A stylesheet of count rules, each with a comment and two declarations.
QString manyRules(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("/* r%1 */\n.r%1 { x: y%1; z: w; }\n").arg(i);
    return text;
}

} // namespace

void tst_CodeEditorView::showsTheGeneratedText()
{
    Fixture f(QStringLiteral(".a{x:y}.b{z:w}"));
    QCOMPARE(f.view.text(), f.file->generateCSS());
    QVERIFY(!f.view.textView()->isUndoAvailable());
}

void tst_CodeEditorView::typingUpdatesTheModelKeepingIdentities()
{
    Fixture f(TwoRules);
    const auto before = f.file->rulesets();
    const auto untouched = f.file->rulesets()[1]->properties()[0].id;
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("ellow"));
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("yellow"));
    QCOMPARE(f.file->rulesets(), before);
    QCOMPARE(f.file->rulesets()[1]->properties()[0].id, untouched);
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    // The user's text stays as typed.
    QCOMPARE(f.view.text(), QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: yellow;")));

    // The text's own undo takes the model back with it.
    f.view.textView()->undo();
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y"));
    QCOMPARE(f.view.text(), TwoRules);
    QCOMPARE(f.file->rulesets(), before);
}

void tst_CodeEditorView::aSaveWhileTheFirstKeyWaitsForTheTextsReadingWritesIt()
{
    // Every thread of the pool is held, so the reading of the text for its
    // rulesets' places, on another thread, does not start: the first key's
    // merge waits for it, and the key is the file's unfinished input. A
    // save then merges it at once, reading the text on this thread.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(threads);
    const auto releasePool = qScopeGuard([&] {
        release.release(threads);
        pool->waitForDone();
    });
    DiskFixture f(TwoRules);
    f.view.textView()->setSelection(f.view.text().indexOf(u"y;") + 1, f.view.text().indexOf(u"y;") + 1);
    test::typeInto(f.view.textView(), QStringLiteral("ellow"));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(f.file->hasUnfinishedInput());
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y"));

    QCOMPARE(f.saveAndRead(), QString(TwoRules).replace(QStringLiteral("x: y;"), QStringLiteral("x: yellow;")));
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("yellow"));
    QVERIFY(!f.file->hasUnfinishedInput());
    QVERIFY(f.view.knowsPlaces());
}

void tst_CodeEditorView::typingAnywhereKeepsTheModelAsTheWholeText()
{
    // Keystrokes at several places, each merged on its own: some open what
    // reaches past their rule, some close it again, some are undone; after
    // each the model is what reading the whole text gives, and the caret
    // still names what a fresh search of the text names.
    Fixture f(QStringLiteral("/* h */\n\n.a { x: y }\n@media print { .m { p: q } }\n.b { z: w; &:hover { v: u } }\n"
                             "@font-face { font-family: F }\n.c { r: s }\n/* t */\n"));
    const QList<std::pair<QString, QString>> keystrokes{
        {".m {", "1"},
        {"z: w", "/*"},
        {".c", "*/"},
        {"v: u", "\""},
        {"v: u", "{"},
        {"r: s", "}"},
        {".a", "\n.d { e: f }\n"},
        {"/* t", "x"},
        {"font", ";"},
        {"@media", "/* "},
        {"print", "*/"},
    };
    for (const auto &[where, typed] : keystrokes) {
        const qsizetype at = f.view.text().indexOf(where);
        QVERIFY2(at >= 0, qPrintable(where));
        f.moveCaret(at);
        f.type(typed);
        f.view.applyPendingEdit();
        QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
        QVERIFY(f.view.knowsPlaces());
        for (const QString &probe :
             {QStringLiteral("x:"), QStringLiteral("p:"), QStringLiteral("v:"), QStringLiteral("r:")}) {
            const qsizetype caret = f.view.text().indexOf(probe);
            f.moveCaret(caret);
            QCOMPARE(f.view.caretPlace(),
                     code::RulesetLocator::forText(f.view.text(), f.file->rulesets()).placeAt(f.view.text(), caret));
        }
    }
    while (f.view.textView()->isUndoAvailable()) {
        f.view.textView()->undo();
        f.view.applyPendingEdit();
        QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    }
}

void tst_CodeEditorView::openConstructAboveRulesKeepsEveryByte_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QStringList>("closedModel");
    // Whether the model keeps the rules below as text while it is open (else
    // it reads them as rules nested in the new one).
    QTest::addColumn<bool>("keptAsText");

    const QStringList rules{R"~(rule ".a")~", R"~(  decl "x" "y")~", R"~(rule ".b")~", R"~(  decl "z" "w")~"};
    QTest::newRow("brace") << "{\n"
                           << "}\n"
                           << QStringList{R"~(raw "{\n}")~"} + rules << true;
    QTest::newRow("rule header") << ".n {\n"
                                 << "}\n"
                                 << QStringList{R"~(rule ".n")~"} + rules << false;
    QStringList commented = rules;
    commented[0] = R"~(rule ".a" lead ["/*\n*/"])~";
    QTest::newRow("comment") << "/*\n"
                             << "*/\n"
                             << commented << true;
}

void tst_CodeEditorView::openConstructAboveRulesKeepsEveryByte()
{
    QFETCH(QString, opening);
    QFETCH(QString, closing);
    QFETCH(QStringList, closedModel);
    QFETCH(bool, keptAsText);

    Fixture f(TwoRules);
    f.moveCaret(0);
    f.type(opening);
    // While it is open, the model holds every character of the rules below.
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    if (keptAsText)
        QVERIFY2(f.file->generateCSS().contains(TwoRules.trimmed()), qPrintable(f.file->generateCSS()));

    // Closed right after the opening, the model matches the text again.
    f.moveCaret(opening.size());
    f.type(closing);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QCOMPARE(test::dump(*f.file), closedModel);
}

void tst_CodeEditorView::textThatFormsNoRuleStaysInTheModel_data()
{
    QTest::addColumn<QString>("after"); // where the caret goes: after this text
    QTest::addColumn<QString>("typed");

    QTest::newRow("brace after a declaration") << "color: red;"
                                               << "}";
    QTest::newRow("semicolon after the rule") << "}"
                                              << "foo;";
    QTest::newRow("selector without a block") << "}"
                                              << "\n.b";
    QTest::newRow("bracket in a value") << "color: "
                                        << "[";
    QTest::newRow("bracket in the selector") << ".alpha"
                                             << "[href";
    QTest::newRow("declaration without a name") << "margin: 1px;"
                                                << ": x;";
}

void tst_CodeEditorView::textThatFormsNoRuleStaysInTheModel()
{
    QFETCH(QString, after);
    QFETCH(QString, typed);
    Fixture f(QStringLiteral(".alpha { color: red; margin: 1px; padding: 2px; }"));
    const QString shown = f.view.text();
    f.moveCaret(shown.indexOf(after) + after.size());
    f.type(typed);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));

    // The text the model gives back, on leaving the tab or saving, holds
    // every declaration and what was typed.
    const QString saved = f.file->generateCSS();
    for (const QString &kept : {QStringLiteral("margin: 1px"), QStringLiteral("padding: 2px"), typed.trimmed()})
        QVERIFY2(saved.contains(kept), qPrintable(saved));
    QCOMPARE(test::roundTrip(saved), saved);
    QCOMPARE(saved.count(u'['), saved.count(u']'));

    // Shown again, the code shows it.
    CodeEditorView again;
    tabs::CodeCursorBridge bridge;
    again.setInputs({f.file, nullptr, std::nullopt, std::nullopt, &bridge});
    QCOMPARE(again.text(), saved);
}

void tst_CodeEditorView::textIsReadWithoutNormalising()
{
    Fixture f(QStringLiteral(".a { x: y; }"));
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    // A no-break space and a thin space, as typed.
    f.type(QStringLiteral("\u00a0z\u2009w"));
    QTRY_COMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y\u00a0z\u2009w"));
}

void tst_CodeEditorView::switchingFilesWritesEachIntoItsOwn()
{
    Fixture f(TwoRules);
    const auto other = fileOf(QStringLiteral(".other { q: r; }"), QStringLiteral("other.css"));
    const QString otherText = other->generateCSS();

    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    // Switched in the same turn as the keystroke: the edit still goes into
    // the file it was typed in.
    f.view.setInputs({other, nullptr, std::nullopt, std::nullopt, &f.bridge});
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    QCOMPARE(f.view.text(), otherText);
    QVERIFY(!f.view.textView()->isUndoAvailable());

    f.view.textView()->setFocus();
    f.moveCaret(f.view.text().indexOf(u"r;") + 1);
    f.type(QStringLiteral("2"));
    QTRY_COMPARE(other->rulesets()[0]->properties()[0].value, QStringLiteral("r2"));
    QCOMPARE(f.file->rulesets().size(), 2);
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y1"));
    QCOMPARE(f.bridge.rulesetAndPropAtCursor().rulesetId, other->rulesets()[0]->id());
}

void tst_CodeEditorView::modelChangesFromElsewhereReplaceTheText()
{
    Fixture f(TwoRules);
    f.view.textView()->clearFocus();
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    QTRY_COMPARE(f.view.text(), QString(TwoRules).replace(QStringLiteral("z: w;"), QStringLiteral("z: v;")));

    // A revert throws away what is being typed, too: the text shows the
    // file as read.
    f.view.textView()->setFocus();
    f.moveCaret(1);
    f.type(QStringLiteral("a"));
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".aa"));
    f.type(QStringLiteral("b"));
    f.file->revert();
    QTRY_COMPARE(f.view.text(), TwoRules);
    QCOMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".a"));
}

// Another view of the tab's text sees the controller's change as it sees
// any other: its text, its caret moved with the text.
void tst_CodeEditorView::aModelChangeMovesEveryViewOfTheText()
{
    Fixture f(TwoRules);
    CodeTextView other(f.view.textView()->sharedDocument());
    other.resize(400, 300);
    other.show();
    const qsizetype end = TwoRules.size();
    other.setSelection(1, end);
    f.moveCaret(end - 1);
    f.view.textView()->clearFocus();

    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("wide"); });
    f.file->markChanged();
    const QString changed = QString(TwoRules).replace(QStringLiteral("z: w;"), QStringLiteral("z: wide;"));
    QTRY_COMPARE(f.view.text(), changed);
    QCOMPARE(other.store().text(), changed);
    QCOMPARE(other.anchor(), 1);
    QCOMPARE(other.position(), changed.size());
    QCOMPARE(f.view.textView()->position(), changed.size() - 1);

    // Typed in the other view, it reaches the model as typing in the tab's
    // own does.
    other.setFocus();
    other.setSelection(1, 1);
    test::typeInto(&other, QStringLiteral("x"));
    QTRY_COMPARE(f.file->rulesets()[0]->selector(), QStringLiteral(".xa"));
    QCOMPARE(f.view.textView()->position(), changed.size());
}

void tst_CodeEditorView::anEditAfterAChangeElsewhereTakesTheWholeText_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("the file announced the change") << true;
    QTest::newRow("before the file announces it") << false;
}

void tst_CodeEditorView::anEditAfterAChangeElsewhereTakesTheWholeText()
{
    QFETCH(bool, announced);

    // While the user types here, another view writes a rule far from the
    // edit: the next edit puts the text's own value back there too, as the
    // text is what the user sees and edits.
    Fixture f(TwoRules);
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    f.file->rulesets()[1]->modifyProperties([](auto &properties) { properties[0].value = QStringLiteral("v"); });
    f.file->markChanged();
    if (announced)
        QTRY_VERIFY(f.file->hasUnsavedChanges());
    f.type(QStringLiteral("2"));
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets()[0]->properties()[0].value, QStringLiteral("y12"));
    QCOMPARE(f.file->rulesets()[1]->properties()[0].value, QStringLiteral("w"));
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
}

void tst_CodeEditorView::caretJumpsToTheSelectedRuleset()
{
    const auto file = fileOf(QStringLiteral(".a { x: y; }\n.b { &:hover { z: w; } }"));
    tabs::CodeCursorBridge bridge;
    CodeEditorView view;
    view.show();
    const auto hover = file->rulesets()[2];
    view.setInputs({file, hover, std::nullopt, std::nullopt, &bridge});
    const qsizetype header = view.text().indexOf(u"&:hover");
    QTRY_COMPARE(view.textView()->position(), header);
    QCOMPARE(bridge.rulesetAndPropAtCursor(), (tabs::CodeCaretPlace{hover->id(), std::nullopt}));
}

void tst_CodeEditorView::caretJumpsToTheVariable()
{
    const auto file = fileOf(QStringLiteral(":root { --a: 1; --brand: red; }\n.b { x: y; }"));
    tabs::CodeCursorBridge bridge;
    CodeEditorView view;
    view.show();
    const auto root = file->rulesets()[0];
    const auto brand = root->properties()[1];
    // The variable wins over the selected ruleset.
    view.setInputs({file, file->rulesets()[1], root->id(), brand.id, &bridge});
    const qsizetype line = view.text().indexOf(u"    --brand");
    QTRY_COMPARE(view.textView()->position(), line);
    QCOMPARE(bridge.rulesetAndPropAtCursor(), (tabs::CodeCaretPlace{root->id(), brand.id}));
}

void tst_CodeEditorView::bridgeReadsTheCaretAndClearsUndo()
{
    tabs::CodeCursorBridge bridge;
    const auto file = fileOf(TwoRules);
    {
        CodeEditorView view;
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.textView()->setFocus();
        view.textView()->setSelection(view.text().indexOf(u"z:"), view.text().indexOf(u"z:"));
        test::typeInto(view.textView(), QStringLiteral("q"));
        // Read in the same turn as the keystroke: the edit is merged first,
        // and the ids are those after it.
        const tabs::CodeCaretPlace place = bridge.rulesetAndPropAtCursor();
        QCOMPARE(place.rulesetId, file->rulesets()[1]->id());
        QCOMPARE(place.propertyId, file->rulesets()[1]->properties()[0].id);
        QCOMPARE(file->rulesets()[1]->properties()[0].name, QStringLiteral("qz"));

        QVERIFY(view.textView()->isUndoAvailable());
        bridge.clearUndoHistory();
        QVERIFY(!view.textView()->isUndoAvailable());
    }
    QVERIFY(!bridge.isLinked());
    QCOMPARE(bridge.rulesetAndPropAtCursor(), tabs::CodeCaretPlace());
}

void tst_CodeEditorView::linesAreColouredWhenTheyComeIntoView()
{
    Fixture f(numberedRules(3000));
    code::CodeTextView *text = f.view.textView();
    QTRY_VERIFY(text->shownColors(0));
    // Far below the view: plain until it is scrolled to.
    const qsizetype bottom = text->store().lineCount() - 2;
    QVERIFY(!text->shownColors(bottom));
    f.moveCaret(f.view.text().size() - 1);
    text->ensureCaretVisible();
    QTRY_VERIFY(f.view.knowsPlaces());
    QTRY_VERIFY(text->shownColors(bottom));
    QVERIFY(!text->shownColors(bottom)->isEmpty());
    // Colouring changes no character: nothing is parsed again.
    QVERIFY(f.view.knowsPlaces());
}

void tst_CodeEditorView::slowParsesWaitButNothingCanReadAStaleModel()
{
    // Large enough for reading the whole text to count as slow (an edit that
    // has to be read whole after one waits for a pause); whether an edit
    // waits or not, nothing reads the model before it is merged.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    Fixture f(text);
    const auto first = f.file->rulesets()[0];
    f.moveCaret(f.view.text().indexOf(u"y;") + 1);
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    QCOMPARE(first->properties()[0].value, QStringLiteral("y1"));

    // A key with Ctrl (Save, Undo, Quit…) merges what was typed first.
    f.type(QStringLiteral("2"));
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(f.view.textView(), &shortcut);
    QCOMPARE(first->properties()[0].value, QStringLiteral("y12"));

    // So does the focus leaving the text.
    f.type(QStringLiteral("3"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(f.view.textView(), &focusOut);
    QCOMPARE(first->properties()[0].value, QStringLiteral("y123"));

    // And a pause in typing.
    f.view.textView()->setFocus();
    f.type(QStringLiteral("4"));
    QTRY_COMPARE(first->properties()[0].value, QStringLiteral("y1234"));
}

void tst_CodeEditorView::placesAreFoundInTheBackground()
{
    Fixture f(TwoRules);
    QTRY_VERIFY(f.view.knowsPlaces());
    f.moveCaret(f.view.text().indexOf(u"z:"));
    QCOMPARE(f.bridge.rulesetAndPropAtCursor(),
             (tabs::CodeCaretPlace{f.file->rulesets()[1]->id(), f.file->rulesets()[1]->properties()[0].id}));
}

void tst_CodeEditorView::theFirstEditOfAShownTextIsReadInItsStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("writeMeanwhile");
    QTest::addColumn<bool>("inItsStatements");
    const QString nested =
        QStringLiteral("/* h */\n.a { x: y }\n@media print { .m { p: q } }\n"
                       ".b { z: w; &:hover { v: u } }\n@font-face { font-family: F }\n.a { r: s }\n");
    QTest::newRow("rules read back as the model") << nested << false << true;
    QTest::newRow("model written before the reading lands") << nested << true << false;
}

void tst_CodeEditorView::theFirstEditOfAShownTextIsReadInItsStatements()
{
    // The background reading of a text generated from the model lets the
    // first edit be read in its statements; the model ends up as the whole
    // text read again would make it either way.
    QFETCH(QString, text);
    QFETCH(bool, writeMeanwhile);
    QFETCH(bool, inItsStatements);
    Fixture f(text);
    if (writeMeanwhile) {
        const model::CSSRulesetPtr first = f.file->rulesets().first();
        first->setSelector(first->selector());
    }
    QTRY_VERIFY(f.view.knowsPlaces());
    QCOMPARE(f.view.readsNextEditInItsStatements(), inItsStatements);
    f.moveCaret(f.view.text().indexOf(u"z: w"));
    f.type(QStringLiteral("q: 1; "));
    f.view.applyPendingEdit();
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QVERIFY(f.view.readsNextEditInItsStatements());
    // The caret's places followed the edit: leaving the tab reads nothing again.
    QVERIFY(f.view.knowsPlaces());
}

void tst_CodeEditorView::lookingForUnsavedChangesKeepsEditsInTheirStatements()
{
    // After an edit the file compares its text with the one it was read from,
    // reading that again into rulesets it throws away: no write of its model,
    // so the next edit is still read in its statements, not the whole text
    // again.
    Fixture f(QStringLiteral(".a{x:y}\n.b{z:w}\n"));
    QTRY_VERIFY(f.view.knowsPlaces());
    f.moveCaret(f.view.text().indexOf(u"z: w") + 4);
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    QVERIFY(f.view.readsNextEditInItsStatements());
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    QCoreApplication::processEvents();
    QVERIFY(f.view.readsNextEditInItsStatements());
    f.type(QStringLiteral("2"));
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets().at(1)->properties().at(0).value, QStringLiteral("w12"));
}

void tst_CodeEditorView::aLargeTextArrivesWhileTheEventLoopTurns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("documentChangesIt");
    QTest::newRow("rules") << manyRules(150) << false;
    // Line breaks the document makes its own: the text shown is the one the
    // document holds, and the shadow agrees with it batch by batch.
    QTest::newRow("carriage returns in comments")
        << QStringLiteral("/* a\r\nb\rc */\n") + manyRules(150) + QStringLiteral("/* \u2029 */\n.z { x: y; }\n")
        << true;
}

void tst_CodeEditorView::aLargeTextArrivesWhileTheEventLoopTurns()
{
    QFETCH(QString, text);
    QFETCH(bool, documentChangesIt);
    const SmallBatches batches;
    Fixture f(text);
    QVERIFY(f.view.isLoading());
    const QString expected = code::lineFeedTextOf(f.file->generateCSS()).text;
    QCOMPARE(expected != f.file->generateCSS(), documentChangesIt);

    // A timer of the window's own keeps firing between the batches, and what
    // is shown at each turn is the start of the text.
    bool prefixes = true;
    const ArrivalWatch watch(f.view, [&] { prefixes = prefixes && expected.startsWith(f.view.text()); });
    QTRY_VERIFY(!f.view.isLoading());
    QVERIFY2(watch.turns > 20, qPrintable(QString::number(watch.turns)));
    QVERIFY(prefixes);
    QVERIFY(watch.progressShown);
    QVERIFY(!f.view.findChild<QProgressBar *>()->isVisible());

    QCOMPARE(f.view.text(), expected);
    QCOMPARE(f.view.textView()->store().lineCount(), expected.count(u'\n') + 1);
    // Filling left nothing to undo, and the model is as it was.
    QVERIFY(!f.view.textView()->isUndoAvailable());
    QVERIFY(!f.file->hasUnsavedChanges());
    // The gutter was as wide as the whole text needs from the start.
    QCOMPARE(f.view.textView()->gutterWidth(),
             CodeTextView::gutterWidthFor(expected.count(u'\n') + 1, QFontMetrics(f.view.textView()->numberFont())));
}

void tst_CodeEditorView::aFiftyMegabyteFileOpensWhileTheEventLoopTurns()
{
    // The batches as the application cuts them: the first screen of text is
    // there at once, the rest arrives over turns of the event loop behind
    // the progress bar, and the text can be edited as soon as it is in.
    QString text;
    const QString rule = QStringLiteral(".rule-with-a-longer-name%1 { color: red; margin: 0 4px; }\n");
    text.reserve(52 * 1024 * 1024);
    for (int i = 0; text.size() < 50 * 1024 * 1024; ++i)
        text += rule.arg(i);
    Fixture f(text);
    text.clear();
    QVERIFY(f.view.isLoading());
    QVERIFY(f.view.textView()->store().lineCount() > 10);

    const ArrivalWatch watch(f.view);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view.isLoading(), 60000);
    QVERIFY2(watch.turns > 2, qPrintable(QString::number(watch.turns)));
    QVERIFY(watch.progressShown);
    const QString shown = f.view.text();
    QCOMPARE(shown, f.file->keptCSS());

    // A keystroke far down reaches its ruleset.
    const qsizetype middle = shown.indexOf(u"margin: 0 4px", shown.size() / 2);
    const qsizetype rulesetNumber = shown.first(middle).count(u'{') - 1;
    f.moveCaret(middle + int(QStringLiteral("margin: 0 ").size()));
    f.type(QStringLiteral("1"));
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets().at(rulesetNumber)->properties().at(1).value, QStringLiteral("0 14px"));
}

void tst_CodeEditorView::editsWhileTheTextArrivesAndAfterReachTheModel()
{
    // What is typed in the part that arrived goes into the model as soon as
    // any edit does, and the rest arrives after it: in the first line, at
    // the end of what is in (the next batch follows what was typed there),
    // and once all is in.
    const SmallBatches batches;
    Fixture f(manyRules(200));
    QString expected = f.file->generateCSS();
    QVERIFY(f.view.isLoading());
    f.moveCaret(f.view.text().indexOf(u"y0;") + 2);
    f.type(QStringLiteral("5"));
    expected.insert(expected.indexOf(u"y0;") + 2, u'5');
    f.view.applyPendingEdit();
    QCOMPARE(f.file->rulesets().first()->properties()[0].value, QStringLiteral("y05"));

    turnOnce();
    const qsizetype end = f.view.text().size();
    f.moveCaret(end);
    // What arrives next comes after the caret, which stays where it was put.
    turnOnce();
    QVERIFY(f.view.isLoading());
    QVERIFY(f.view.text().size() > end);
    QCOMPARE(f.view.textView()->position(), end);
    f.type(QStringLiteral("/* typed at the end */"));
    expected.insert(end, QStringLiteral("/* typed at the end */"));
    QTRY_VERIFY(!f.view.isLoading());
    QCOMPARE(f.view.text(), expected);
    QTRY_COMPARE(test::dump(*f.file), test::parseAndDump(expected));

    const model::CSSRulesetPtr last = f.file->rulesets().last();
    f.moveCaret(f.view.text().lastIndexOf(u"w;") + 1);
    f.type(QStringLiteral("ide"));
    QTRY_COMPARE(last->properties()[1].value, QStringLiteral("wide"));
    QCOMPARE(f.file->rulesets().last(), last);
    QCOMPARE(test::dump(*f.file), test::parseAndDump(f.view.text()));
    QTRY_VERIFY(f.file->hasUnsavedChanges());
    // Typing once all is in is a step to undo in the text.
    QVERIFY(f.view.textView()->isUndoAvailable());
}

void tst_CodeEditorView::whatHappensWhileTheTextArrives_data()
{
    QTest::addColumn<bool>("changeTheModel");
    QTest::addColumn<bool>("selectTheLastRuleset");
    QTest::newRow("a change of the model starts the text again") << true << false;
    QTest::newRow("a caret jump past the text in") << false << true;
}

void tst_CodeEditorView::whatHappensWhileTheTextArrives()
{
    QFETCH(bool, changeTheModel);
    QFETCH(bool, selectTheLastRuleset);
    const SmallBatches batches;
    tabs::CodeCursorBridge bridge;
    const auto file = fileOf(manyRules(200));
    const model::CSSRulesetPtr last = file->rulesets().last();
    CodeEditorView view;
    view.resize(600, 400);
    view.show();
    view.setInputs({file, selectTheLastRuleset ? last : nullptr, std::nullopt, std::nullopt, &bridge});
    QVERIFY(view.isLoading());
    qsizetype fewestLines = std::numeric_limits<qsizetype>::max();
    if (changeTheModel) {
        while (view.isLoading() && view.textView()->store().lineCount() <= 100)
            turnOnce();
        QVERIFY(view.isLoading());
        connect(view.textView(), &CodeTextView::contentsChange, this,
                [&] { fewestLines = qMin(fewestLines, view.textView()->store().lineCount()); });
        last->setSelector(QStringLiteral(".changed"));
        file->markChanged();
    }
    QTRY_VERIFY(!view.isLoading());
    if (changeTheModel)
        QVERIFY2(fewestLines < 100, qPrintable(QString::number(fewestLines)));
    QCOMPARE(view.text(), file->generateCSS());
    QCOMPARE(test::dump(*file), test::parseAndDump(view.text()));
    if (selectTheLastRuleset) {
        const qsizetype header = view.text().indexOf(u".r199 {");
        QTRY_COMPARE(view.textView()->position(), header);
        QCOMPARE(bridge.rulesetAndPropAtCursor(), (tabs::CodeCaretPlace{last->id(), std::nullopt}));
    }
}

void tst_CodeEditorView::typingWhileTheTextArrivesIsUndoneInTheModelToo()
{
    const SmallBatches batches;
    Fixture f(manyRules(200));
    const QString original = f.file->generateCSS();
    QVERIFY(f.view.isLoading());
    f.moveCaret(f.view.text().indexOf(u"y0;") + 2);
    f.type(QStringLiteral("5"));
    QVERIFY(f.view.isLoading());
    QVERIFY(f.view.textView()->isUndoAvailable());
    QTRY_VERIFY(!f.view.isLoading());
    QTRY_COMPARE(f.file->rulesets().first()->properties()[0].value, QStringLiteral("y05"));

    f.view.textView()->undo();
    QCOMPARE(f.view.text(), original);
    QTRY_COMPARE(f.file->rulesets().first()->properties()[0].value, QStringLiteral("y0"));
    QCOMPARE(test::dump(*f.file), test::parseAndDump(original));
    f.view.textView()->redo();
    QTRY_COMPARE(f.file->rulesets().first()->properties()[0].value, QStringLiteral("y05"));
}

void tst_CodeEditorView::typedCharactersReachTheFileWhole_data()
{
    QTest::addColumn<QString>("content");  // the string in the rule, before
    QTest::addColumn<int>("caret");        // in the string
    QTest::addColumn<QString>("keys");     // see test::playKeys()
    QTest::addColumn<QString>("expected"); // the string in the file, after

    const QString accented = QStringLiteral("e\u0301");
    const QString france = QStringLiteral("\U0001F1EB\U0001F1F7");
    const QString germany = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB");
    const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");
    QTest::newRow("an accent typed, Left, a letter") << "Cafe" << 4 << QStringLiteral("\u0301←X") << "CafX" + accented;
    QTest::newRow("Backspace after joined emoji") << "a" + coder + "b" << 6 << "⌫"
                                                  << "ab";
    QTest::newRow("Delete after a flag") << france + germany << 4 << "⌦" << france;
    QTest::newRow("Backspace after a flag") << france + germany << 8 << "⌫" << france;
    QTest::newRow("a letter after a hand with its skin tone") << wave << 0 << "→X" << wave + "X";
    QTest::newRow("Backspace takes a typed accent alone") << "Cafe" << 4 << QStringLiteral("\u0301⌫s") << "Cafes";
}

void tst_CodeEditorView::typedCharactersReachTheFileWhole()
{
    QFETCH(QString, content);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    const auto rule = [](const QString &string) {
        return QStringLiteral(".a {\n    content: \"%1\";\n}\n").arg(string);
    };
    DiskFixture f(rule(content));
    QCOMPARE(f.view.text(), rule(content));
    const qsizetype start = f.view.text().indexOf(u'"') + 1;
    f.view.textView()->setSelection(start + caret, start + caret);
    test::playKeys(f.view.textView(), keys);
    QCOMPARE(f.saveAndRead(), rule(expected));
}

void tst_CodeEditorView::assistiveTechnologyWritesLineFeeds_data()
{
    QTest::addColumn<QString>("inserted");
    QTest::newRow("CR LF") << QStringLiteral("\r\nsecond line");
    QTest::newRow("a lone CR") << QStringLiteral("\rsecond line");
    QTest::newRow("a paragraph separator") << QStringLiteral("\u2029second line");
}

void tst_CodeEditorView::assistiveTechnologyWritesLineFeeds()
{
    QFETCH(QString, inserted);

    const QString text = QStringLiteral("/* note */\n\n.a {\n    x: y;\n}\n");
    DiskFixture f(text);
    QCOMPARE(f.view.text(), text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.view.textView());
    QVERIFY(accessible && accessible->editableTextInterface());
    accessible->editableTextInterface()->insertText(int(text.indexOf(u"note") + 4), inserted);
    QCOMPARE(f.view.text(), QStringLiteral("/* note\nsecond line */\n\n.a {\n    x: y;\n}\n"));
    QCOMPARE(f.saveAndRead(), f.view.text());
}

void tst_CodeEditorView::aChangeOfTheModelKeepsCharactersWhole_data()
{
    QTest::addColumn<QString>("before"); // the string in the rule
    QTest::addColumn<int>("caret");      // in the string, before the change
    QTest::addColumn<QString>("after");  // the string as another pane writes it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // the string in the file, after

    const QString grinning = QStringLiteral("\U0001F600");
    const QString beaming = QStringLiteral("\U0001F601");
    const QString france = QStringLiteral("\U0001F1EB\U0001F1F7");
    const QString finland = QStringLiteral("\U0001F1EB\U0001F1EE");
    // A change that reaches into the character before the caret takes the
    // caret to the change's start, before that whole character.
    QTest::newRow("an emoji after the caret's first half changes") << grinning + "x" << 2 << beaming + "y"
                                                                   << "z"
                                                                   << "z" + beaming + "y";
    QTest::newRow("an emoji that stays, the letter after it changes") << grinning + "x" << 2 << grinning + "y"
                                                                      << "z" << grinning + "yz";
    QTest::newRow("a flag's second half changes") << france + "x" << 4 << finland + "y"
                                                  << "z"
                                                  << "z" + finland + "y";
    QTest::newRow("an accent changes") << QStringLiteral("e\u0301x") << 2 << QStringLiteral("e\u0302y") << "z"
                                       << QStringLiteral("ze\u0302y");
    // A caret at the change's end stays after it, at its start goes after
    // what came.
    QTest::newRow("an accent is added to the letter before the caret")
        << "ex" << 1 << QStringLiteral("e\u0301x") << "z" << QStringLiteral("e\u0301zx");
    QTest::newRow("an emoji's first half changes after the caret")
        << "x" + grinning << 1 << "x" + QStringLiteral("\U0001F900") << "z"
        << "x" + QStringLiteral("\U0001F900") + "z";
}

// Another pane changes the model while the code tab shows it, beside a
// character of two UTF-16 units or with an accent: the text's change falls
// between characters, the caret never inside one, and what is typed next
// reaches the file whole.
void tst_CodeEditorView::aChangeOfTheModelKeepsCharactersWhole()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    const auto rule = [](const QString &string) {
        return QStringLiteral(".a {\n    content: \"%1\";\n}\n").arg(string);
    };
    DiskFixture f(rule(before));
    CodeTextView *textView = f.view.textView();
    const qsizetype start = f.view.text().indexOf(u'"') + 1;
    textView->setSelection(start + caret, start + caret);
    f.file->rulesets()[0]->modifyProperties(
        [&](auto &properties) { properties[0].value = QStringLiteral("\"%1\"").arg(after); });
    f.file->markChanged();
    QTRY_COMPARE(f.view.text(), rule(after));
    QCOMPARE(code::characterStartAt(textView->store(), textView->position()), textView->position());
    test::typeInto(textView, typed);
    const QString saved = f.saveAndRead();
    QCOMPARE(saved, rule(expected));
    QVERIFY(!saved.contains(u'?'));
}

QTEST_MAIN(tst_CodeEditorView)
#include "tst_codeeditorview.moc"

void tst_CodeEditorView::aCaretPutInALongValueCopiesItsLineAtOnce()
{
    // A data: URI longer than the store's chunks, then a selector list of
    // as many characters on one line.
    QString data;
    while (data.size() < 80 * 1024)
        data += QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ+/");
    QStringList selectors;
    for (int i = 0; selectors.size() * 8 < 80 * 1024; ++i)
        selectors += QStringLiteral(".s%1").arg(i);
    const QString selectorList = selectors.join(QStringLiteral(", "));
    const QString text =
        QStringLiteral(".a {\n    background: url(\"%1\");\n}\n\n%2 {\n    color: red;\n}\n").arg(data, selectorList);
    Fixture f(text);
    QCOMPARE(f.view.text(), text);
    QTRY_VERIFY(f.view.controller()->knowsPlaces());
    const code::TextStore &store = f.view.textView()->store();

    // The line's copy is asked for before the caret rests; the copies of
    // the merge, which the rest makes after reading the value, are not.
    f.moveCaret(text.indexOf(u"base64") + 1000);
    QVERIFY(store.copyAhead().isPending());
    QVERIFY(!f.file->blockCopyAhead().isPending());
    QTRY_VERIFY(f.file->blockCopyAhead().isPending());
    QVERIFY(store.copyAhead().isPending());

    // A caret put in another long line copies nothing: the value's copies
    // go once it rests there, and none is asked for when it moves on in
    // that line.
    const qsizetype list = text.indexOf(selectorList);
    f.moveCaret(list + 40 * 1024);
    QTRY_VERIFY(!store.copyAhead().isPending() && !f.file->blockCopyAhead().isPending());
    f.moveCaret(list + 50 * 1024);
    QVERIFY(!store.copyAhead().isPending());
}

void tst_CodeEditorView::editsInALongStringReachTheModelAndItsColours_data()
{
    QTest::addColumn<int>("caret"); // in the string; -1: its end; -2: its middle, before a surrogate pair
    QTest::addColumn<QString>("keys");
    // What the keys do there: the characters removed from the caret on
    // (back from it when negative), and those typed.
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    // Whether the caret rested before the keys, in a string long enough
    // that the copies the first key makes (of the line and of the value's
    // written block) are made ahead, and the key takes them.
    QTest::addColumn<bool>("rested");

    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("a letter at its start") << 0 << "x" << 0 << "x" << false;
    QTest::newRow("a letter in its middle") << -2 << "x" << 0 << "x" << false;
    QTest::newRow("a letter at its end") << -1 << "x" << 0 << "x" << false;
    QTest::newRow("a letter deleted") << 5 << "\u2326" << 1 << "" << false;
    QTest::newRow("a surrogate pair typed at its end") << -1 << pair << 0 << pair << false;
    QTest::newRow("a surrogate pair deleted whole") << -2 << "\u2326" << 2 << "" << false;
    QTest::newRow("letters typed over a surrogate pair") << -2 << "\u21D2ab" << 2 << "ab" << false;
    QTest::newRow("a letter in its middle, the caret rested") << -2 << "x" << 0 << "x" << true;
    QTest::newRow("letters typed over a surrogate pair, the caret rested") << -2 << "\u21D2ab" << 2 << "ab" << true;
}

void tst_CodeEditorView::editsInALongStringReachTheModelAndItsColours()
{
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(bool, rested);

    // A data: URI longer than a line the view colours again on each key,
    // with a surrogate pair in its middle.
    QString half;
    while (half.size() < (rested ? 36 * 1024 : code::LineLayouts::LongColoring))
        half += QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ+/");
    const QString value = half + QString::fromUtf8("\xF0\x9F\x98\x80") + half;
    const auto rule = [](const QString &string) {
        return QStringLiteral(".a {\n    background: url(\"%1\");\n}\n").arg(string);
    };
    const auto url = [](const QString &string) { return QStringLiteral("url(\"%1\")").arg(string); };
    Fixture f(rule(value));
    QCOMPARE(f.view.text(), rule(value));
    const qsizetype column = caret == -1 ? value.size() : caret == -2 ? half.size() : caret;
    const code::TextStore &store = f.view.textView()->store();
    if (rested)
        QTRY_VERIFY(f.view.controller()->knowsPlaces());
    f.moveCaret(f.view.text().indexOf(u'"') + 1 + column);
    if (rested) {
        QTRY_VERIFY(store.copyAhead().isPending() && f.file->blockCopyAhead().isPending());
        store.copyAhead().waitUntilDone();
        f.file->blockCopyAhead().waitUntilDone();
    }
    test::playKeys(f.view.textView(), keys);
    QVERIFY(!store.copyAhead().isPending());
    QString edited = value;
    edited.replace(column, removed, typed);
    QCOMPARE(f.view.text(), rule(edited));

    // The model, and the line's colours as colouring it whole gives them.
    const auto holds = [&](const QString &string) {
        f.view.applyPendingEdit();
        QCOMPARE(f.view.text(), rule(string));
        QCOMPARE(f.file->rulesets().size(), 1);
        QCOMPARE(f.file->rulesets()[0]->properties().size(), 1);
        QCOMPARE(f.file->rulesets()[0]->properties()[0].value, url(string));
        CodeTextView *text = f.view.textView();
        text->viewport()->repaint();
        QTRY_VERIFY(text->shownColors(1));
        QCOMPARE(*text->shownColors(1), code::colorLine(text->store().line(1), code::LineContext{}).spans);
    };
    holds(edited);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!f.file->blockCopyAhead().isPending());
    f.view.textView()->undo();
    holds(value);
    if (QTest::currentTestFailed())
        return;
    f.view.textView()->redo();
    holds(edited);
}
