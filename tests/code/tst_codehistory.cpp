#include "CodeTyping.h"
#include "ScriptedAlerts.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"
#include "platform/Parallel.h"
#include "platform/UndoManager.h"
#include "variables/VariableEdits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace velorin;
using velorin::code::CodeEditorView;
using velorin::model::CSSFile;

namespace {

const QString Site = QStringLiteral(":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n}\n\n"
                                    ".title {\n    font-weight: 700;\n}\n");

// Each ruleset's id and text, to tell the same objects from look-alikes.
QStringList identities(const CSSFile &file)
{
    QStringList lines;
    for (const model::CSSRulesetPtr &ruleset : file.rulesets()) {
        QStringList declarations;
        for (const model::CSSProperty &property : ruleset->properties())
            declarations.append(QString::number(property.id.value()) + u' ' + property.name + u':' + property.value);
        lines.append(QString::number(ruleset->id().value()) + u' ' + ruleset->selector() + u'{'
                     + declarations.join(u';') + u'}');
    }
    return lines;
}

// A file, the window's history, and visits to the code tab on it: each
// visit is a view of its own, gone when the tab is left.
struct Bench
{
    explicit Bench(const QString &text)
        : file(CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/code-history/site.css")), text))
    {
    }

    ~Bench() { undo.removeAllActions(file.get()); }

    void enter()
    {
        view = std::make_unique<CodeEditorView>();
        view->resize(600, 400);
        view->show();
        view->setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge, &undo});
        view->textView()->setFocus();
    }
    // As the canvas leaves the tab: the caret read, the typing's own undo
    // dropped, the view gone.
    void leave()
    {
        view->clearUndoHistory();
        view.reset();
        QApplication::processEvents();
    }
    void moveCaret(qsizetype offset) { view->textView()->setSelection(offset, offset); }
    void type(const QString &text) { test::typeInto(view->textView(), text); }
    // Types text where `at` first stands in the code.
    void typeAt(const QString &at, const QString &text)
    {
        const qsizetype offset = view->text().indexOf(at);
        QVERIFY(offset >= 0);
        moveCaret(offset);
        type(text);
        view->applyPendingEdit();
    }

    tabs::CodeCursorBridge bridge;
    platform::UndoManager undo;
    std::shared_ptr<CSSFile> file;
    std::unique_ptr<CodeEditorView> view;
};

// Undo and Redo of the visit's step, rounds times: the file as it was
// before the visit, then as the visit left it, each on the same rulesets.
void undoAndRedo(Bench &bench, const QString &before, const QStringList &beforeIds, int rounds)
{
    const QString after = bench.file->generateCSS();
    const QStringList afterIds = identities(*bench.file);
    for (int round = 0; round < rounds; ++round) {
        bench.undo.undo();
        QCOMPARE(bench.file->generateCSS(), before);
        QCOMPARE(identities(*bench.file), beforeIds);
        bench.undo.redo();
        QCOMPARE(bench.file->generateCSS(), after);
        QCOMPARE(identities(*bench.file), afterIds);
    }
}

} // namespace

// The code tab on the window's undo history: a visit that changed the file
// is one step, "Edit Code", that Undo and Redo take back and put back
// whole, on the same rulesets, whatever the text left open.
class tst_CodeHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aVisitIsOneStep_data();
    void aVisitIsOneStep();
    void aVisitWithoutEditsLeavesNoStep();
    void aVisitThatWritesManyRulesetsIsOneStep();
    void aLargeFilesVisitKeepsTheListOfItsFirstEdit_data();
    void aLargeFilesVisitKeepsTheListOfItsFirstEdit();
    void olderStepsFindTheirRulesetsAgain();
    void renamedVariableUsedInTheCode();
    void renameIsUndoneByWhatItWrote_data();
    void renameIsUndoneByWhatItWrote();
    void undoWhileOnTheTabShowsInTheText();
};

void tst_CodeHistory::aVisitIsOneStep_data()
{
    QTest::addColumn<QString>("at"); // where the typing goes
    QTest::addColumn<QString>("typed");

    QTest::newRow("a value") << u"700"_qs << u"9"_qs;
    QTest::newRow("a new rule at the end") << u".title"_qs << u".new { margin: 0; }\n"_qs;
    QTest::newRow("a selector") << u"card {"_qs << u"big-"_qs;
    QTest::newRow("a brace left open above the rules") << u".card"_qs << u".broken { color: red;\n"_qs;
    QTest::newRow("a comment left open") << u".title"_qs << u"/* note "_qs;
    QTest::newRow("a stray closing brace") << u"color: var"_qs << u"}"_qs;
}

void tst_CodeHistory::aVisitIsOneStep()
{
    QFETCH(QString, at);
    QFETCH(QString, typed);
    Bench bench(Site);
    const QString before = bench.file->generateCSS();
    const QStringList beforeIds = identities(*bench.file);

    bench.enter();
    bench.typeAt(at, typed);
    bench.typeAt(at, typed); // two merges, one visit
    bench.leave();
    const QString after = bench.file->generateCSS();
    const QStringList afterIds = identities(*bench.file);
    QVERIFY(after != before);
    QCOMPARE(bench.undo.undoActionName(), u"Edit Code"_qs);

    for (int round = 0; round < 3; ++round) {
        bench.undo.undo();
        QCOMPARE(bench.file->generateCSS(), before);
        QCOMPARE(identities(*bench.file), beforeIds);
        QVERIFY(!bench.undo.canUndo());
        QCOMPARE(bench.undo.redoActionName(), u"Edit Code"_qs);
        bench.undo.redo();
        QCOMPARE(bench.file->generateCSS(), after);
        QCOMPARE(identities(*bench.file), afterIds);
        QCOMPARE(bench.undo.undoActionName(), u"Edit Code"_qs);
        QVERIFY(!bench.undo.canRedo());
    }
}

void tst_CodeHistory::aVisitThatWritesManyRulesetsIsOneStep()
{
    // The values of many rulesets written in one visit, far apart and back
    // and forth, after rules were put above them (so each stands elsewhere
    // in the list than when the visit began), and the value of a rule the
    // visit brought in: one step takes them all back, on the same rulesets.
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral(".r%1 {\n    x: v%1;\n}\n\n").arg(i);
    Bench bench(text);
    const QString before = bench.file->generateCSS();
    const QStringList beforeIds = identities(*bench.file);

    bench.enter();
    bench.typeAt(u".r0 {"_qs, u".top1 { a: b; }\n.top2 { c: d; }\n"_qs);
    for (int k = 0; k < 50; ++k) {
        const int rule = (k * 37) % 120; // every rule once, scattered
        bench.typeAt(QStringLiteral("v%1;").arg(rule), u"w"_qs);
    }
    bench.typeAt(u"b; }"_qs, u"e"_qs); // the value of a rule brought in
    bench.typeAt(u"wv0;"_qs, u"z"_qs); // a ruleset written before, again
    bench.leave();
    const QString after = bench.file->generateCSS();
    QVERIFY(after.contains(u"a: eb;"_qs));
    QVERIFY(after.contains(u"x: zwv0;"_qs));
    QVERIFY(after.contains(u"x: wv37;"_qs));
    undoAndRedo(bench, before, beforeIds, 2);
}

void tst_CodeHistory::aLargeFilesVisitKeepsTheListOfItsFirstEdit_data()
{
    QTest::addColumn<bool>("deletedElsewhere");
    QTest::newRow("nothing written since the text came in") << false;
    QTest::newRow("a rule deleted elsewhere since") << true;
}

void tst_CodeHistory::aLargeFilesVisitKeepsTheListOfItsFirstEdit()
{
    // A list this long is copied on another thread for the visit once the
    // text is in, so that the first edit writes the file's list in place.
    // Undo gives back the list as it was at that edit, not as it was
    // copied.
    QFETCH(bool, deletedElsewhere);
    QString text;
    for (int i = 0; i < 12'000; ++i)
        text += QStringLiteral(".r%1 { x: v%1; }\n").arg(i);
    Bench bench(text);
    bench.enter();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.view->isLoading() && bench.view->knowsPlaces(), 60'000);
    platform::backgroundPool().waitForDone();
    if (deletedElsewhere) {
        model::CSSRulesetList fewer = bench.file->rulesets();
        fewer.removeLast();
        bench.file->setRulesets(fewer);
        bench.file->markChanged();
        QTRY_COMPARE(bench.view->text(), bench.file->generateCSS());
    }
    const QString before = bench.file->generateCSS();
    const QStringList beforeIds = identities(*bench.file);
    const model::CSSRulesetPtr *list = bench.file->rulesets().constData();

    bench.typeAt(u".r5 {"_qs, u"x"_qs); // a selector: the ruleset is replaced in the list
    if (!deletedElsewhere)
        QCOMPARE(bench.file->rulesets().constData(), list);
    bench.leave();
    QVERIFY(bench.file->generateCSS().contains(u"x.r5 {"_qs));
    undoAndRedo(bench, before, beforeIds, 1);
}

void tst_CodeHistory::aVisitWithoutEditsLeavesNoStep()
{
    Bench bench(Site);
    bench.enter();
    bench.moveCaret(10);
    bench.leave();
    QVERIFY(!bench.undo.canUndo());

    // Typing that is typed away again still made a visit that changed the
    // file along the way; undoing it changes nothing.
    bench.enter();
    bench.typeAt(u"700"_qs, u"9"_qs);
    QTest::keyClick(bench.view->textView(), Qt::Key_Backspace);
    bench.view->applyPendingEdit();
    bench.leave();
    bench.undo.undo();
    QCOMPARE(bench.file->generateCSS(), CSSFile::load(bench.file->url(), Site)->generateCSS());
}

// A step made before the visit acts again on its own ruleset after the
// visit is undone, also when the visit took that ruleset out of the file.
void tst_CodeHistory::olderStepsFindTheirRulesetsAgain()
{
    Bench bench(Site);
    const QString original = bench.file->generateCSS();
    const model::CSSRulesetPtr title = bench.file->rulesets().at(2);
    const QString oldSelector = title->selector();
    title->setSelector(u".heading"_qs);
    bench.file->markChanged();
    bench.undo.registerUndo(bench.file.get(), [file = bench.file, title, oldSelector] {
        title->setSelector(oldSelector);
        file->markChanged();
    });
    bench.undo.setActionName(u"Rename Ruleset"_qs);
    QApplication::processEvents(); // the turn ends the entry

    // The visit renames it again in the code: the ruleset leaves the file,
    // a new one takes its place.
    bench.enter();
    bench.typeAt(u"heading"_qs, u"x-"_qs);
    bench.leave();
    QVERIFY(!bench.file->rulesets().contains(title));

    bench.undo.undo(); // Edit Code
    QVERIFY(bench.file->rulesets().contains(title));
    bench.undo.undo(); // Rename Ruleset
    QCOMPARE(bench.file->generateCSS(), original);
}

// Rename a variable, then edit a declaration that uses it in the code:
// Undo takes back the code, then the rename, and no use is left dangling.
void tst_CodeHistory::renamedVariableUsedInTheCode()
{
    Bench bench(Site);
    const QString original = bench.file->generateCSS();
    const model::CSSRulesetPtr root = bench.file->rulesets().at(0);
    variables::VariableEdits editor(bench.file, &bench.undo, nullptr);
    QCOMPARE(editor.renameVariable(root->properties().at(0).id, root->id(), u"--accent"_qs),
             canvas::EditResult::Accepted);
    QApplication::processEvents();
    const QString renamed = bench.file->generateCSS();
    QVERIFY(renamed.contains(u"var(--accent)"_qs));

    bench.enter();
    bench.typeAt(u"color: var(--accent)"_qs, u"border-color: var(--accent);\n    "_qs);
    bench.leave();

    QCOMPARE(bench.undo.undoActionName(), u"Edit Code"_qs);
    bench.undo.undo();
    QCOMPARE(bench.file->generateCSS(), renamed);
    QCOMPARE(bench.undo.undoActionName(), u"Rename Variable"_qs);
    bench.undo.undo();
    QCOMPARE(bench.file->generateCSS(), original);
}

void tst_CodeHistory::renameIsUndoneByWhatItWrote_data()
{
    QTest::addColumn<QString>("since"); // what another editor did after the rename, behind the history
    QTest::addColumn<bool>("undone");

    QTest::newRow("nothing") << u"nothing"_qs << true;
    QTest::newRow("a use given a new identity") << u"new id"_qs << true;
    QTest::newRow("a use edited") << u"edited"_qs << false;
    QTest::newRow("a use deleted") << u"deleted"_qs << false;
    QTest::newRow("the variable's ruleset gone") << u"ruleset gone"_qs << false;
}

// The rename writes the variable's name and every use of it; its Undo puts
// back each of them by what it wrote, also when another editor gave a
// declaration a new identity, and refuses the whole step, with an alert,
// when one of them holds something else now.
void tst_CodeHistory::renameIsUndoneByWhatItWrote()
{
    QFETCH(QString, since);
    QFETCH(bool, undone);
    test::ScriptedAlerts alerts;
    Bench bench(Site);
    const QString original = bench.file->generateCSS();
    const model::CSSRulesetPtr root = bench.file->rulesets().at(0);
    const model::CSSRulesetPtr card = bench.file->rulesets().at(1);
    variables::VariableEdits editor(bench.file, &bench.undo, nullptr);
    QCOMPARE(editor.renameVariable(root->properties().at(0).id, root->id(), u"--accent"_qs),
             canvas::EditResult::Accepted);
    QApplication::processEvents();

    if (since == u"new id") {
        card->setProperties({model::CSSProperty(model::ItemId::create(), u"color"_qs, u"var(--accent)"_qs)});
    } else if (since == u"edited") {
        card->modifyProperties([](QList<model::CSSProperty> &properties) { properties[0].value = u"red"_qs; });
    } else if (since == u"deleted") {
        card->setProperties({});
    } else if (since == u"ruleset gone") {
        bench.file->modifyRulesets([](model::CSSRulesetList &rulesets) { rulesets.removeFirst(); });
    }
    bench.file->markChanged();
    const QString before = bench.file->generateCSS();

    bench.undo.undo();
    if (undone) {
        QCOMPARE(bench.file->generateCSS(), original);
        QVERIFY(alerts.alertRequests.isEmpty());
    } else {
        QCOMPARE(bench.file->generateCSS(), before);
        QVERIFY(!bench.undo.canUndo() && !bench.undo.canRedo());
        QTRY_COMPARE(alerts.alertRequests.size(), 1);
        QVERIFY(alerts.alertRequests.first().message.contains(u"Rename Variable"_qs));
    }
}

// An Undo of the window while the code is shown (the text's own history
// spent) takes the visit back and the text shows it.
void tst_CodeHistory::undoWhileOnTheTabShowsInTheText()
{
    Bench bench(Site);
    const QString before = bench.file->generateCSS();
    bench.enter();
    bench.typeAt(u"700"_qs, u"9"_qs);
    bench.view->clearUndoHistory();
    bench.undo.undo();
    QCOMPARE(bench.file->generateCSS(), before);
    QTRY_COMPARE(bench.view->text(), before);

    // Typing on opens a new step.
    bench.typeAt(u"700"_qs, u"8"_qs);
    QVERIFY(bench.undo.canUndo());
    QVERIFY(!bench.undo.canRedo());
    bench.leave();
    bench.undo.undo();
    QCOMPARE(bench.file->generateCSS(), before);
}

QTEST_MAIN(tst_CodeHistory)
#include "tst_codehistory.moc"
