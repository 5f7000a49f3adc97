/*
 * Runs a few hundred random edits, undos, redos, saves and reverts on one CSS file and checks the
 * shared undo manager after each of them. act() makes one edit through the canvas, the property
 * panel, the variable editor or the code view, and says whether undoing it will offer a redo.
 * randomSequences() keeps two stacks of file texts beside it and compares both titles and texts
 * with what the manager and the file report. An event loop turn passes after each step, before the
 * texts are compared. init() builds the workspace, the manager and the controllers anew for each
 * seed, and cleanup() takes them down in reverse.
 */
#include "AppFixture.h"
#include "EventLoop.h"
#include "ScanWaiting.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "canvas/CanvasController.h"
#include "tabs/CodeCursorBridge.h"
#include "variables/VariablesController.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "properties/PropertyEditorController.h"
#include "variables/VariableEdits.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace velorin;
using canvas::CanvasState;
using canvas::EditResult;
using test::letOneTurnPass;
using test::writeFile;

namespace {

// Four rules, so that deleting and moving a rule, which need three, apply from the first step. The
// custom properties in :root and .note give the variable steps something in two different rules,
// and .card has the three declarations that moving a declaration needs.
const QByteArray OpenedCss = ":root {\n    --brand: #336699;\n    --gap: 4px;\n}\n\n"
                             ".card {\n    color: var(--brand);\n    margin: var(--gap);\n    padding: 2px;\n}\n\n"
                             ".title {\n    font-weight: 700;\n    color: #111111;\n}\n\n"
                             ".note {\n    --note-accent: red;\n    border: 1px solid var(--note-accent);\n}\n";

// One entry of the plain model of the history: the file's text before and
// after it, and whether its Undo offers a Redo.
struct Entry
{
    // Read from the manager right after the edit, so the model needs no table of titles and still
    // notices when a later Undo or Redo names another step.
    QString name;
    QString before;
    QString after;
    // False means that undoing this step leaves nothing to redo, not even steps undone before it,
    // so the model then empties its redo stack.
    bool redoes = false;
};

} // namespace

// Every editor on one file, in a seeded random order, interleaved with Undo
// and Redo, beside a plain model of the history as a list of file texts:
// Undo always gives the text before the step its title names, Redo the text
// after it, and Undo all the way back gives the text the file had when it
// was opened (or last reverted).
class tst_History : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void randomSequences_data();
    void randomSequences();

private:
    // Looked up on each call instead of being kept, so that it follows the workspace through a
    // revert. It dereferences the selected file unchecked: init() verifies that there is one
    // before a test runs.
    model::CSSFile &file() const { return *m_workspace->selectedFile(); }
    QString text() const { return file().generateCSS(); }
    model::CSSRulesetPtr anyRuleset(bool withDeclarations = false);
    // A custom property as (ruleset, declaration), or nullopt.
    std::optional<std::pair<model::CSSRulesetPtr, model::CSSProperty>> anyVariable();

    // Each returns the action's name and whether it has a redo, or nullopt
    // when it does not apply now.
    struct Done
    {
        // An empty optional and Done{false} are different answers: the first records no step, the
        // second records one that cannot be redone.
        bool redoes = false;
    };
    std::optional<Done> act(int kind);
    void codeVisit();

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<workspace::Workspace> m_workspace;
    std::unique_ptr<platform::UndoManager> m_undo;
    std::unique_ptr<canvas::CanvasController> m_canvas;
    std::unique_ptr<variables::VariablesController> m_variables;
    std::unique_ptr<properties::PropertyEditorController> m_panel;
    // Not rebuilt by init(): the one bridge is passed to each code view, and outlives them all.
    tabs::CodeCursorBridge m_bridge;
    // The source of every random choice, seeded once per row. The same seed repeats the same
    // draws, so an added or removed draw shifts all the later ones and gives an old seed a new
    // sequence.
    QRandomGenerator m_random;
    // Makes each name and value new, so that an edit does change the text. It is not reset between
    // rows, so the numbers in a row depend on which rows ran before it.
    int m_serial = 0;
};

void tst_History::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_History::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(m_dir->filePath(u"site.css"_qs), OpenedCss));
    m_workspace = std::make_unique<workspace::Workspace>();
    m_undo = std::make_unique<platform::UndoManager>();
    // As a window does: a file's edits discarded take their steps along.
    connect(m_workspace.get(), &workspace::Workspace::fileEditsDiscarded, m_undo.get(),
            [undo = m_undo.get()](const model::CSSFile *file) { undo->removeAllActions(file); });
    // The controllers are handed plain pointers to the workspace and the manager, so both must
    // exist before them and be destroyed after them.
    m_canvas = std::make_unique<canvas::CanvasController>(m_workspace.get(), m_undo.get());
    m_variables = std::make_unique<variables::VariablesController>(m_canvas.get());
    m_panel = std::make_unique<properties::PropertyEditorController>(m_workspace.get(), m_undo.get());
    m_workspace->openFolder(QUrl::fromLocalFile(m_dir->path()));
    QVERIFY(test::waitForScans(*m_workspace));
    QVERIFY(m_workspace->selectedFile());
}

void tst_History::cleanup()
{
    // The controllers go first, then the manager, then the workspace, since each was given
    // pointers to those that are destroyed later.
    m_panel.reset();
    m_variables.reset();
    m_canvas.reset();
    // The file's steps are dropped while the file and the manager both still exist. The test for
    // null covers an init() that stopped before it had made the workspace.
    if (m_workspace && m_workspace->selectedFile())
        m_undo->removeAllActions(m_workspace->selectedFile().get());
    m_undo.reset();
    m_workspace.reset();
    m_dir.reset();
    QVERIFY(test::letOneTurnPass());
}

// Gives each rule that qualifies the same chance. Returns null when none does, and then draws no
// random number.
model::CSSRulesetPtr tst_History::anyRuleset(bool withDeclarations)
{
    model::CSSRulesetList candidates;
    for (const model::CSSRulesetPtr &ruleset : file().rulesets()) {
        if (!withDeclarations || !ruleset->properties().isEmpty())
            candidates.append(ruleset);
    }
    // bounded(n) gives 0 to n - 1, so the list has to be checked for being empty first.
    return candidates.isEmpty() ? nullptr : candidates.at(m_random.bounded(int(candidates.size())));
}

// Collects the custom properties of all rules before drawing, so each property, not each rule, has
// the same chance: with the opened file :root is drawn two times in three and .note once. The rule
// comes along because the edits need its id as well as the property's.
std::optional<std::pair<model::CSSRulesetPtr, model::CSSProperty>> tst_History::anyVariable()
{
    QList<std::pair<model::CSSRulesetPtr, model::CSSProperty>> variables;
    for (const model::CSSRulesetPtr &ruleset : file().rulesets()) {
        for (const model::CSSProperty &property : ruleset->properties()) {
            if (property.name.startsWith(u"--"))
                variables.append({ruleset, property});
        }
    }
    if (variables.isEmpty())
        return std::nullopt;
    return variables.at(m_random.bounded(int(variables.size())));
}

// One visit to the code editor: a fresh view on the selected file, one insertion, and the view is
// gone again. The caller counts the whole visit as a single step that can be undone and redone.
void tst_History::codeVisit()
{
    auto view = std::make_unique<code::CodeEditorView>();
    view->resize(600, 400);
    view->show();
    view->setInputs({m_workspace->selectedFile(), nullptr, std::nullopt, std::nullopt, &m_bridge, m_undo.get()});
    // A declaration typed into a rule, or a rule typed before one.
    const QString shown = view->text();
    QList<qsizetype> opens;
    // Collects the offset of each opening brace, the places after which a declaration can be
    // typed.
    for (qsizetype at = shown.indexOf(u'{'); at >= 0; at = shown.indexOf(u'{', at + 1))
        opens.append(at);
    qsizetype at = 0;
    QString typed;
    // One visit in three types a whole rule at offset 0. Without any brace that is the only
    // choice, and no number is drawn for it.
    if (opens.isEmpty() || m_random.bounded(3) == 0) {
        typed = u".typed%1 { width: %1px; }\n"_qs.arg(++m_serial);
    } else {
        // The offset just after the brace: in a text that starts with ":root {" the brace is at 6
        // and the text goes in at 7. The line break that begins the typed text puts the
        // declaration on a line of its own.
        at = opens.at(m_random.bounded(int(opens.size()))) + 1;
        typed = u"\n    z-index: %1;"_qs.arg(++m_serial);
    }
    // A length of 0 replaces nothing, so this is a pure insertion.
    view->textView()->replaceText(at, 0, typed);
    // The typed text is applied while the view still exists; only then are the view's own undo
    // history and the view itself dropped.
    view->applyPendingEdit();
    view->clearUndoHistory();
    view.reset();
}

// Makes one edit of the given kind, 0 to 16. A branch that returns nullopt must have left the text
// and the history as they were: the loop records nothing for it, so a change would show up as a
// mismatch at a later step. The serial is used up even then.
std::optional<tst_History::Done> tst_History::act(int kind)
{
    const int serial = ++m_serial;
    switch (kind) {
    case 0: { // New Ruleset, after a random one or at the end
        // Null has two causes, the coin toss and a file without rules, and both add the new rule
        // at the end.
        const model::CSSRulesetPtr after = m_random.bounded(2) ? anyRuleset() : nullptr;
        const std::optional<model::RulesetId> afterId = after ? std::optional(after->id()) : std::nullopt;
        if (m_canvas->addRuleset(u".new%1"_qs.arg(serial), QString(), afterId) != EditResult::Accepted)
            return std::nullopt;
        return Done{true};
    }
    case 1: { // Rename Ruleset
        const model::CSSRulesetPtr target = anyRuleset();
        if (!target)
            return std::nullopt;
        // A rename goes through the canvas state: it is begun, the new text is put into the state,
        // and the commit, which gets only the id, takes it from there.
        m_canvas->beginRenameRuleset(target->id());
        m_canvas->modifyState(
            [serial](CanvasState &state) { state.editingRulesetText = u".renamed%1"_qs.arg(serial); });
        if (m_canvas->commitRenameRuleset(target->id()) != EditResult::Accepted)
            return std::nullopt;
        return Done{false};
    }
    case 2: { // Duplicate Ruleset
        const model::CSSRulesetPtr target = anyRuleset();
        if (!target)
            return std::nullopt;
        m_canvas->duplicateRuleset(target->id());
        return Done{false};
    }
    case 3: { // Delete Ruleset, while a few stay
        const model::CSSRulesetPtr target = anyRuleset();
        // Three rules before the deletion leave at least two, so a long run cannot empty the file
        // through this step.
        if (!target || file().rulesets().size() < 3)
            return std::nullopt;
        m_canvas->deleteRuleset(target->id());
        return Done{false};
    }
    case 4: { // Move Ruleset to where it changes the order
        const model::CSSRulesetList &rulesets = file().rulesets();
        if (rulesets.size() < 3)
            return std::nullopt;
        const qsizetype source = m_random.bounded(int(rulesets.size()));
        // A gap between rules, not a rule: 0 is before the first and the size is after the last.
        // With four rules and source 1, the gaps 1 and 2 leave the order as it is, while 0, 3 and
        // 4 change it. A move that changes nothing is skipped, because the loop expects each
        // reported edit to be a step.
        qsizetype before = m_random.bounded(int(rulesets.size()) + 1);
        if (before == source || before == source + 1)
            return std::nullopt;
        m_canvas->moveRuleset(rulesets[source]->id(),
                              before == rulesets.size() ? std::nullopt : std::optional(rulesets[before]->id()));
        return Done{true};
    }
    case 5: { // Wrap in or Edit Media Query
        const model::CSSRulesetPtr target = anyRuleset();
        if (!target)
            return std::nullopt;
        // The serial makes each condition a new one, so a rule that already has a media query gets
        // a different one.
        if (m_canvas->setMediaQuery(u"(min-width: %1px)"_qs.arg(serial), target->id()) != EditResult::Accepted)
            return std::nullopt;
        return Done{false};
    }
    case 6: { // Remove Media Query
        // Takes the first rule that has a media query and draws nothing, so this step depends only
        // on the file.
        for (const model::CSSRulesetPtr &ruleset : file().rulesets()) {
            if (ruleset->mediaQuery()) {
                m_canvas->removeMediaQuery(ruleset->id());
                return Done{false};
            }
        }
        return std::nullopt;
    }
    case 7: { // Add Variable
        m_canvas->openNewVariableSheet();
        const model::CSSRulesetPtr target = anyRuleset();
        // addVariable() takes only a name and a value; the rule it goes into is passed through the
        // canvas state. Half of the time, and always when there is no rule, that is :root.
        const QString selector = target && m_random.bounded(2) ? target->selector() : u":root"_qs;
        m_canvas->modifyState([&selector](CanvasState &state) { state.newVariableSelector = selector; });
        if (m_canvas->addVariable(u"added%1"_qs.arg(serial), u"%1px"_qs.arg(serial)) != EditResult::Accepted)
            return std::nullopt;
        return Done{true};
    }
    case 8:    // the panel: a typed value
    case 9:    // a colour picked
    case 10:   // a declaration added
    case 11:   // a declaration deleted
    case 12: { // a declaration moved
        // Only adding a declaration can use a rule that has none; the other four kinds need one to
        // act on.
        const model::CSSRulesetPtr target = anyRuleset(kind != 10);
        if (!target)
            return std::nullopt;
        m_workspace->setSelectedRulesetIds({});
        m_workspace->setSelectedRuleset(target);
        // The panel follows the selection on the next turn, as it does
        // before a user can act on it.
        if (!letOneTurnPass())
            return std::nullopt;
        const QList<model::CSSProperty> properties = target->properties();
        const std::optional<model::CSSProperty> any = properties.isEmpty()
            ? std::nullopt
            : std::optional(properties.at(m_random.bounded(int(properties.size()))));
        if (kind != 10 && !any)
            return std::nullopt;
        // Adding uses no existing declaration, so it gets an empty one here that it never reads.
        // The expression yields a temporary in both cases, and the const reference keeps it alive
        // to the end of the block.
        const model::CSSProperty &chosen = kind == 10 ? model::CSSProperty(model::ItemId::create(), {}, {}) : *any;
        if (kind == 8) {
            m_panel->beginEdit(chosen.id);
            // The live edit already carries the final value. It and the commit must come out as
            // one step, since the loop expects a single Undo to bring back the text from before
            // beginEdit().
            m_panel->liveEdit(chosen.id, chosen.name, u"%1px"_qs.arg(serial));
            if (m_panel->commitEdit(chosen.id) != properties::EditCommit::Committed)
                return std::nullopt;
            return Done{false};
        }
        if (kind == 9) {
            // Six hexadecimal digits padded with zeros: serial 300 gives #00012c. The remainder
            // keeps the number from growing past six digits.
            const QString colour = u"#%1"_qs.arg(serial % 0xffffff, 6, 16, QChar(u'0'));
            m_panel->pickerLiveChange(chosen.id, colour, properties::PickerKind::Color);
            m_panel->commitPickerChange(chosen.id, colour, properties::PickerKind::Color);
            return Done{true};
        }
        if (kind == 10) {
            m_panel->beginAddingProperty();
            m_panel->setNewPropertyName(u"order"_qs);
            m_panel->setNewPropertyValue(QString::number(serial));
            if (!m_panel->commitNewProperty())
                return std::nullopt;
            return Done{false};
        }
        if (kind == 11) {
            m_panel->deleteProperty(chosen.id);
            return Done{false};
        }
        if (properties.size() < 3)
            return std::nullopt;
        const qsizetype source = properties.indexOf(chosen);
        // A gap again, as for rules: the two next to the chosen declaration would move nothing,
        // and the size stands for the end.
        const qsizetype before = m_random.bounded(int(properties.size()) + 1);
        if (before == source || before == source + 1)
            return std::nullopt;
        m_panel->moveProperty(chosen.id,
                              before == properties.size() ? std::nullopt : std::optional(properties.at(before).id));
        return Done{true};
    }
    case 13:   // the variables tab: a rename
    case 14:   // a move
    case 15: { // a delete
        const auto variable = anyVariable();
        if (!variable)
            return std::nullopt;
        const auto &[ruleset, property] = *variable;
        // The editor lives only for this block, while the step it records may be undone hundreds
        // of steps later, so that step must work without it.
        variables::VariableEdits editor(m_workspace->selectedFile(), m_undo.get(), m_workspace.get());
        if (kind == 13) {
            if (editor.renameVariable(property.id, ruleset->id(), u"--renamed%1"_qs.arg(serial))
                != EditResult::Accepted)
                return std::nullopt;
            return Done{false};
        }
        if (kind == 15) {
            editor.deleteVariable(property.id, ruleset->id());
            return Done{false};
        }
        // A second, independent draw, which may hit the same property; that is no move either.
        const auto other = anyVariable();
        if (!other || other->second.id == property.id)
            return std::nullopt;
        // Not before the custom property that follows it, wherever that is:
        // that moves nothing.
        QList<model::ItemId> order;
        for (const model::CSSRulesetPtr &each : file().rulesets()) {
            for (const model::CSSProperty &declaration : each->properties()) {
                if (declaration.name.startsWith(u"--"))
                    order.append(declaration.id);
            }
        }
        // The order runs through the whole file, across rules. With --brand, --gap and
        // --note-accent, moving --gap before --note-accent is skipped, while moving --brand there
        // is a real change.
        if (order.indexOf(other->second.id) == order.indexOf(property.id) + 1)
            return std::nullopt;
        editor.moveVariable(property.id, other->second.id);
        return Done{true};
    }
    case 16:
        codeVisit();
        return Done{true};
    // Not reached from the loop, which draws 0 to 16. A new case needs a larger bound there.
    default:
        return std::nullopt;
    }
}

void tst_History::randomSequences_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Seeds 1, 2, 4 and 5 found a redo that did not register its undo again
    // ("New Ruleset") and a step with no redo at all ("Add Variable").
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
        QTest::addRow("seed %u", seed) << seed << 300;
}

void tst_History::randomSequences()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    m_random.seed(seed);
    test::ScriptedAlerts alerts;
    // While all is well, the last undo entry's "after" and the last redo entry's "before" both
    // equal the present text, and neighbouring entries share a text in the same way.
    QList<Entry> undoStack;
    QList<Entry> redoStack;
    // The text that undoing everything must arrive at. A revert replaces it, since no step from
    // before the revert can be undone.
    QString base = text();
    const QString opened = base;
    bool reverted = false;

    QStringList log; // what each step did, for a failure's message
    // The last twelve lines of the log: with 20 lines it starts at index 8, with fewer than twelve
    // at 0.
    const auto trail = [&log] { return log.mid(std::max<qsizetype>(0, log.size() - 12)).join(u"\n"_qs).toUtf8(); };
    for (int step = 0; step < steps; ++step) {
        // Of 100 rolls, 22 undo, 12 redo, 3 save, 2 revert and 61 try an edit, so the history
        // tends to grow and redo often has something to do.
        const int roll = int(m_random.bounded(100));
        const QString before = text();
        if (roll < 22) { // Undo
            // Compared before the check for an empty stack, so that a step the manager has and the
            // model lacks is found too.
            QVERIFY2(m_undo->canUndo() == !undoStack.isEmpty(), trail().constData());
            if (undoStack.isEmpty())
                continue;
            const Entry entry = undoStack.takeLast();
            // Logged before the step runs, so that a failure message ends with the step that
            // failed.
            log.append(u"%1: Undo %2"_qs.arg(step).arg(entry.name));
            QVERIFY2(m_undo->undoActionName() == entry.name, trail().constData());
            m_undo->undo();
            QVERIFY(letOneTurnPass());
            QVERIFY2(text() == entry.before,
                     (trail() + "\n--- now ---\n" + text().toUtf8() + "--- expected ---\n" + entry.before.toUtf8())
                         .constData());
            if (entry.redoes)
                redoStack.append(entry);
            else
                redoStack.clear();
        } else if (roll < 34) { // Redo
            QVERIFY2(m_undo->canRedo() == !redoStack.isEmpty(), trail().constData());
            if (redoStack.isEmpty())
                continue;
            const Entry entry = redoStack.takeLast();
            log.append(u"%1: Redo %2"_qs.arg(step).arg(entry.name));
            QVERIFY2(m_undo->redoActionName() == entry.name, trail().constData());
            m_undo->redo();
            QVERIFY(letOneTurnPass());
            QVERIFY2(text() == entry.after, trail().constData());
            // A redone step goes back as it was, so that it must be undoable again, with the same
            // title and the same texts.
            undoStack.append(entry);
        } else if (roll < 37) { // Save: the history stays
            log.append(u"%1: Save"_qs.arg(step));
            // A result that converts to false counts as a successful save. The two stacks are left
            // alone, so later undos go back past the save.
            QVERIFY(!m_workspace->saveCurrentFile());
            QVERIFY(letOneTurnPass());
            QCOMPARE(text(), before);
        } else if (roll < 39) { // Revert: the history goes with the edits
            log.append(u"%1: Revert"_qs.arg(step));
            m_workspace->revertCurrentFile();
            // The revert may finish later, so this polls. The selected file is tested first
            // because file() dereferences it.
            QTRY_VERIFY(m_workspace->selectedFile() && !file().hasUnsavedChanges());
            QVERIFY(letOneTurnPass());
            undoStack.clear();
            redoStack.clear();
            base = text();
            reverted = true;
            QVERIFY(!m_undo->canUndo() && !m_undo->canRedo());
        } else {
            const int kind = int(m_random.bounded(17));
            const std::optional<Done> done = act(kind);
            QVERIFY(letOneTurnPass());
            if (!done)
                continue;
            const QString after = text();
            // A new edit ends the redo line, so whatever had been undone can no longer be redone.
            redoStack.clear();
            undoStack.append({m_undo->undoActionName(), before, after, done->redoes});
            log.append(u"%1: %2"_qs.arg(step).arg(m_undo->undoActionName()));
            QVERIFY2(m_undo->canUndo() && !m_undo->canRedo(),
                     (trail() + " / can undo " + QByteArray::number(m_undo->canUndo()) + ", can redo "
                      + m_undo->redoActionName().toUtf8())
                         .constData());
        }
    }
    // Looks at the requests collected over the whole sequence, so one alert in any step fails the
    // row.
    QVERIFY2(alerts.alertRequests.isEmpty(), "no step may be refused while the history is whole");

    // Undo all the way back.
    while (!undoStack.isEmpty()) {
        // Only the texts are compared on the way back; once the model is empty the manager must be
        // empty as well.
        const Entry entry = undoStack.takeLast();
        m_undo->undo();
        QVERIFY(letOneTurnPass());
        QCOMPARE(text(), entry.before);
    }
    QVERIFY(!m_undo->canUndo());
    QCOMPARE(text(), base);
    // After a revert only base can be expected, since a save may have put another text on disk
    // than the opened one.
    if (!reverted)
        QCOMPARE(text(), opened);
}

// codeVisit() shows a real view, so this needs the main function with a GUI application. The moc
// file is included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_History)
#include "tst_history.moc"
