/*
 * Shows a canvas frame in a window over a fixture's workspace and controller, and checks how tabs,
 * sheets, tool bar and keys respond. A test parses CSS into a CanvasFixture, builds the frame on
 * the fixture's controller, then raises workspace flags, switches tabs or sends keys and clicks.
 * It reads the outcome back from the workspace, the controller's state and a one-line description
 * of the rulesets. The code tab is a fake whose doings go to a log kept beside the window. The
 * fixture has to be built before the frame and outlive it, and focus can be checked only once the
 * window is active.
 */
#include "CanvasFixture.h"
#include "TemporarySettings.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/CardColumnView.h"
#include "canvas/ComboBox.h"
#include "canvas/MediaQuerySheet.h"
#include "canvas/NewRulesetSheet.h"
#include "canvas/NewVariableSheet.h"
#include "canvas/NodeCanvasView.h"
#include "look/TextFields.h"
#include "canvas/ToolbarTextField.h"

#include "model/AppPreferences.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <utility>

using namespace velorin::canvas;
using velorin::model::DeclarationId;
using velorin::model::RulesetId;
using velorin::test::CanvasFixture;
using velorin::test::letOneTurnPass;
using velorin::workspace::CanvasTab;

namespace {

// Three rulesets with a part each: `:root` holds the one variable, `.a` is the card the tests
// focus, and `.b` is the other card, used to show that something moved or was left alone. The
// expected strings below spell this sheet out as `:root{--brand:#333;} .a{color:red;}
// .b{color:blue;}`, so a change here has to be made there too.
const QByteArray sheetCss = ":root { --brand: #333; } .a { color: red; } .b { color: blue; }";

// What the code tabs made by a test saw and did; outlives the tabs.
struct CodeTabLog
{
    // Raised by the fake's constructor, as `destroyed` is by its destructor; when the two are
    // equal, no code tab is alive.
    int made = 0;
    int destroyed = 0;
    // Raised by the second callback the fake gives the bridge. The tests expect one more for a
    // switch from the code tab to another tab, and none for pressing the code button again.
    int undoCleared = 0;
    velorin::tabs::CodeCaretPlace caret; // where every code tab's caret stands
    // One entry for each setInputs() call, over all the tabs made, so last() is what the newest
    // call handed over and size() tells whether inputs were sent more than once.
    QList<velorin::tabs::CodeTabInputs> inputs;
};

// A code tab that links itself to the bridge when it gets its inputs, as
// the real one does when it makes its text view.
class FakeCodeTab : public velorin::tabs::CodeTabView
{
public:
    FakeCodeTab(CodeTabLog *log, QWidget *parent)
        : velorin::tabs::CodeTabView(parent)
        , m_log(log)
    {
        setObjectName(u"fakeCodeTab"_qs);
        ++m_log->made;
    }
    ~FakeCodeTab() override
    {
        ++m_log->destroyed;
        // Null if the tab dies before it got any inputs. The bridge belongs to the fixture's
        // controller, so the fixture has to outlive the window that holds this tab; the tests keep
        // to this by declaring the fixture first.
        if (m_bridge)
            m_bridge->unlink(this);
    }
    void setInputs(const velorin::tabs::CodeTabInputs &inputs) override
    {
        m_log->inputs.append(inputs);
        // Only the first inputs link the tab; later ones, such as those for another file, are just
        // logged. The pointer doubles as the "already linked" mark and is what the destructor
        // unlinks from.
        if (!m_bridge) {
            m_bridge = inputs.cursorBridge;
            // The callbacks capture the log rather than the tab, so they read the caret as it
            // stands when they are called: a test may set `log.caret` after the tab was made and
            // still have it count on leaving.
            CodeTabLog *log = m_log;
            m_bridge->link(
                this, [log] { return log->caret; }, [log] { ++log->undoCleared; });
        }
    }

private:
    CodeTabLog *m_log;
    velorin::tabs::CodeCursorBridge *m_bridge = nullptr;
};

// A window holding a fixture's canvas frame under its tool bar, and a text
// field of another pane.
struct FrameOnScreen
{
    // Stacks tool bar, frame, text field and button from top to bottom. The frame starts without a
    // parent; adding it to the layout gives it to `window`, which then owns and deletes it. The
    // tool bar comes from the frame but sits above it in the same window, as a sibling.
    explicit FrameOnScreen(CanvasFixture &fixture)
    {
        auto *layout = new QVBoxLayout(&window);
        frame = new CanvasFrame(fixture.controller.get());
        layout->addWidget(frame->toolBar());
        layout->addWidget(frame, 1);
        otherField = new QLineEdit(&window);
        otherField->setObjectName(u"otherField"_qs);
        layout->addWidget(otherField);
        otherButton = new QPushButton(u"Other"_qs, &window);
        otherButton->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(otherButton);
        // Set before the window is shown, so the code tabs of these tests are fakes from the
        // start. The lambda keeps `this`, which holds because the frame is a child of the `window`
        // member and goes away with it.
        frame->setCodeTabFactory([this](QWidget *parent) { return new FakeCodeTab(&log, parent); });
        window.resize(700, 500);
    }
    // Returns false when the window does not become active in time, which callers turn into a
    // failure with QVERIFY. Without an active window Qt reports no focus widget, and the focus
    // checks and the key routing in type() would mean nothing. The extra turn lets work queued by
    // the showing run before the test goes on.
    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        return letOneTurnPass();
    }
    CanvasToolBar *toolBar() const { return frame->toolBar(); }
    CardColumnView *column() const { return frame->nodeCanvas()->cardColumn(); }
    // The key as typed: into the focused widget, else the active window.
    static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An open menu or popover takes the keyboard before the focused widget does.
        // QTest::keyClick() sends to exactly the widget it is given, so that order has to be
        // followed by hand here.
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        // Inside a helper QVERIFY returns from the helper alone: the test is marked as failed but
        // its remaining lines still run.
        QVERIFY(target);
        QTest::keyClick(target, key, modifiers);
    }

    // Declared before `window` on purpose: members are destroyed in reverse order, so the window
    // and the code tabs in it go first, and their destructors still write to this log.
    CodeTabLog log;
    QWidget window;
    CanvasFrame *frame = nullptr;
    QLineEdit *otherField = nullptr;
    QPushButton *otherButton = nullptr; // a pane's control that takes no text
};

} // namespace

// Qt Test runs the private slots in the order they are declared here. A slot ending in `_data`
// fills the table for the test of the same name, which then runs once for each row, with a fixture
// and window of its own each time.
class tst_CanvasFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void requests_data();
    void requests();
    void requestRaisedBeforeTheCanvasAppears();
    void sheetAskedForBeforeTheFrameAppears();
    void sheetsCommitAndCancelThroughTheController();
    void variableSheetTellsRepeatedSelectorsApart();

    void keys_data();
    void keys();
    void returnInATextFieldReachesIt();
    void cardMenuTakesItsKeys_data();
    void cardMenuTakesItsKeys();

    void trailingGroup_data();
    void trailingGroup();
    void filterField();
    void clickedTabGivesItsViewTheKeyboard();
    void tabSwitchMoves();

    void nodesAndCodeHandOver();
    void variablesAndCodeHandOver();
    void codeButtonOnTheCodeTab();
    void codeTabFollowsTheFile();
    void tabsWithoutFactories();

private:
    // A member, so that it is in place before initTestCase() and stays until the last test has
    // ended.
    velorin::test::TemporarySettings m_settings;
};

void tst_CanvasFrame::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

// The preferences object is shared by the whole process, so auto save is switched off again before
// every test and every data row instead of once at the start.
void tst_CanvasFrame::init()
{
    velorin::model::AppPreferences::shared().setAutoSave(false);
}

// Travels through the test table as an int, as the canvas tab does, and is cast back in
// requests().
enum class Request { NewRuleset, FocusSearch, AddVariable, DeleteRuleset };

// Each row gives the tab to start on, the flag to raise, and the tab, sheet, focus and rulesets
// expected afterwards. An empty sheet name means that none may be open, while an empty focus name
// means that the focus is not checked. Two rows change the tab: the code tab has no filter, so a
// search goes to Rulesets, and a new variable leads to the variables tab.
void tst_CanvasFrame::requests_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("expectedTab");
    QTest::addColumn<QString>("expectedSheet"); // object name, or empty
    QTest::addColumn<QString>("expectedFocus"); // object name, or empty
    QTest::addColumn<QString>("expectedRulesets");

    const QString all = u":root{--brand:#333;} .a{color:red;} .b{color:blue;}"_qs;
    QTest::newRow("new ruleset over the code tab")
        << int(CanvasTab::Code) << int(Request::NewRuleset) << int(CanvasTab::Code) << u"newRulesetSheet"_qs
        << u"selectorField"_qs << all;
    QTest::newRow("filter on the Rulesets tab") << int(CanvasTab::Rulesets) << int(Request::FocusSearch)
                                                << int(CanvasTab::Rulesets) << QString() << u"rulesetFilter"_qs << all;
    QTest::newRow("filter on the variables tab")
        << int(CanvasTab::Variables) << int(Request::FocusSearch) << int(CanvasTab::Variables) << QString()
        << u"variableFilter"_qs << all;
    QTest::newRow("filter on the code tab goes to the Rulesets tab")
        << int(CanvasTab::Code) << int(Request::FocusSearch) << int(CanvasTab::Rulesets) << QString()
        << u"rulesetFilter"_qs << all;
    QTest::newRow("new variable from the Rulesets tab")
        << int(CanvasTab::Rulesets) << int(Request::AddVariable) << int(CanvasTab::Variables) << u"newVariableSheet"_qs
        << u"rulesetBox"_qs << all;
    // requests() focuses `.a` before it raises the flag, so `.a` is the ruleset that goes and
    // `:root` and `.b` are left.
    QTest::newRow("delete") << int(CanvasTab::Rulesets) << int(Request::DeleteRuleset) << int(CanvasTab::Rulesets)
                            << QString() << QString() << u":root{--brand:#333;} .b{color:blue;}"_qs;
}

void tst_CanvasFrame::requests()
{
    QFETCH(int, tab);
    QFETCH(int, request);
    QFETCH(int, expectedTab);
    QFETCH(QString, expectedSheet);
    QFETCH(QString, expectedFocus);
    QFETCH(QString, expectedRulesets);

    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.focus(u".a");
    fixture.workspace.setCanvasTab(CanvasTab(tab));
    QVERIFY(letOneTurnPass());

    velorin::workspace::Workspace &workspace = fixture.workspace;
    // Every flag must be down again by the time its setter returns, with no turn of the event loop
    // between. The canvas therefore has to take the request within that very call, and the same
    // request can then be raised again.
    switch (Request(request)) {
    case Request::NewRuleset:
        workspace.setShouldShowNewRulesetSheet(true);
        QVERIFY(!workspace.shouldShowNewRulesetSheet());
        break;
    case Request::FocusSearch:
        workspace.setShouldFocusSearch(true);
        QVERIFY(!workspace.shouldFocusSearch());
        break;
    case Request::AddVariable:
        workspace.setShouldAddVariable(true);
        QVERIFY(!workspace.shouldAddVariable());
        break;
    case Request::DeleteRuleset:
        workspace.setShouldDeleteRuleset(true);
        QVERIFY(!workspace.shouldDeleteRuleset());
        break;
    }

    QCOMPARE(int(workspace.canvasTab()), expectedTab);
    // The accessors give null for a sheet that is not open, so at most one of these three should
    // be set.
    QDialog *sheets[] = {screen.frame->newRulesetSheet(), screen.frame->newVariableSheet(),
                         screen.frame->mediaQuerySheet()};
    // Catches a wrong or surplus sheet: whichever is open must bear the expected name. With an
    // empty expected name, a named sheet of any kind fails here.
    for (QDialog *sheet : sheets) {
        if (sheet)
            QCOMPARE(sheet->objectName(), expectedSheet);
    }
    if (!expectedSheet.isEmpty()) {
        QDialog *shown = nullptr;
        // Keeps the last sheet that is not null; the loop above has already shown that it has the
        // right name.
        for (QDialog *sheet : sheets)
            shown = sheet ? sheet : shown;
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        // A window-modal dialog blocks the window it belongs to, so the sheet has to be a child of
        // the canvas's window for the modality to hold back the right one.
        QCOMPARE(shown->parentWidget(), &screen.window);
        QCOMPARE(shown->windowModality(), Qt::WindowModal);
    }
    if (!expectedFocus.isEmpty())
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     expectedFocus);
    QCOMPARE(fixture.describe(), expectedRulesets);

    // The sheet opens with the name started as `--`, no value, and `:root` chosen although `.a` is
    // the focused ruleset. Other tests build on that start: typing `gap` at the end of the name
    // field gives `--gap`.
    if (Request(request) == Request::AddVariable) {
        NewVariableSheet *sheet = screen.frame->newVariableSheet();
        QCOMPARE(sheet->nameField()->text(), u"--"_qs);
        QCOMPARE(sheet->valueField()->text(), QString());
        QCOMPARE(sheet->rulesetBox()->currentText(), u":root"_qs);
    }
}

void tst_CanvasFrame::requestRaisedBeforeTheCanvasAppears()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    // Held here so that the file can be selected again after the selection was set to null.
    const velorin::model::CSSFilePtr file = fixture.file();
    fixture.workspace.setSelectedFile(nullptr);
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());

    // Raised while no file is shown: not carried out when one comes.
    fixture.workspace.setShouldShowNewRulesetSheet(true);
    fixture.workspace.setShouldAddVariable(true);
    fixture.workspace.setSelectedFile(file);
    // The flags may be lowered at any point up to here, but neither sheet may have opened. The tab
    // is checked as well, because an add-variable request that was carried out would have moved
    // the canvas to the variables tab.
    QVERIFY(letOneTurnPass());
    QVERIFY(!fixture.workspace.shouldShowNewRulesetSheet());
    QVERIFY(!fixture.workspace.shouldAddVariable());
    QVERIFY(!screen.frame->newRulesetSheet());
    QVERIFY(!screen.frame->newVariableSheet());
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Rulesets);

    // The next raise is seen again.
    fixture.workspace.setShouldShowNewRulesetSheet(true);
    QVERIFY(screen.frame->newRulesetSheet());
}

void tst_CanvasFrame::sheetAskedForBeforeTheFrameAppears()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    // No frame exists yet, so it is the controller that takes this request and records it in its
    // state. The frame has to read that state when it appears; reacting only to later changes
    // would lose the sheet.
    fixture.workspace.setShouldAddVariable(true); // the canvas state asks for the sheet
    QVERIFY(fixture.controller->state().showNewVariableSheet);

    FrameOnScreen screen(fixture);
    QVERIFY(!screen.frame->newVariableSheet()); // not on screen yet
    QVERIFY(screen.show());
    QVERIFY(screen.frame->newVariableSheet());
    QTRY_VERIFY(screen.frame->newVariableSheet()->isVisible());
}

void tst_CanvasFrame::sheetsCommitAndCancelThroughTheController()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());

    // New ruleset: typed into the sheet, added with Return.
    fixture.controller->openNewRulesetSheet();
    // Valid only until the sheet closes, after which the frame's accessor returns null. The
    // pointer is fetched anew after each opening for that reason.
    NewRulesetSheet *rulesetSheet = screen.frame->newRulesetSheet();
    QVERIFY(rulesetSheet);
    // Opening a dialog and moving the focus into it take turns of the event loop, so both are
    // polled for before any key is sent.
    QTRY_VERIFY(rulesetSheet->isActiveWindow());
    QTRY_VERIFY(rulesetSheet->selectorField()->hasFocus());
    // A text that would break the file stays for correction, the reason
    // shown under it.
    QTest::keyClicks(rulesetSheet->selectorField(), u".c {"_qs);
    QTest::keyClick(rulesetSheet->selectorField(), Qt::Key_Return);
    QVERIFY(fixture.controller->state().showNewRulesetSheet);
    QVERIFY(velorin::look::shownRefusal());
    rulesetSheet->selectorField()->clear();
    QTest::keyClicks(rulesetSheet->selectorField(), u" .c "_qs);
    // The state keeps the text exactly as typed, spaces included; they are gone only from the
    // ruleset that Return adds. So ` .c ` in the state becomes `.c` in the file, placed last and
    // without declarations.
    QCOMPARE(fixture.controller->state().newSelectorText, u" .c "_qs);
    QTest::keyClick(rulesetSheet->selectorField(), Qt::Key_Return);
    QCOMPARE(fixture.describe(), u":root{--brand:#333;} .a{color:red;} .b{color:blue;} .c"_qs);
    QVERIFY(!fixture.controller->state().showNewRulesetSheet);
    QVERIFY(!screen.frame->newRulesetSheet());

    // New variable: Escape cancels and changes nothing.
    fixture.controller->openNewVariableSheet();
    NewVariableSheet *variableSheet = screen.frame->newVariableSheet();
    QVERIFY(variableSheet);
    QTRY_VERIFY(variableSheet->isActiveWindow());
    QTest::keyClick(variableSheet->nameField(), Qt::Key_Escape);
    QVERIFY(!fixture.controller->state().showNewVariableSheet);
    QVERIFY(!screen.frame->newVariableSheet());
    QCOMPARE(fixture.describe(), u":root{--brand:#333;} .a{color:red;} .b{color:blue;} .c"_qs);

    // Media query: an empty condition is applied as "remove".
    fixture.controller->promptMediaQuery(fixture.idOf(u".a"));
    MediaQuerySheet *mediaSheet = screen.frame->mediaQuerySheet();
    QVERIFY(mediaSheet);
    QCOMPARE(mediaSheet->windowTitle(), u"Wrap in Media Query"_qs);
    mediaSheet->conditionBox()->setFocus();
    // Typed without parentheses and stored with them: `max-width: 600px` becomes `(max-width:
    // 600px)` on the ruleset.
    QTest::keyClicks(mediaSheet->conditionBox(), u"max-width: 600px"_qs);
    QTest::mouseClick(mediaSheet->applyButton(), Qt::LeftButton);
    QVERIFY(!screen.frame->mediaQuerySheet());
    QCOMPARE(fixture.named(u".a")->mediaQuery(), std::optional(u"(max-width: 600px)"_qs));
    // The same call on the same ruleset, which now has a condition: the title changes from
    // wrapping to editing.
    fixture.controller->promptMediaQuery(fixture.idOf(u".a"));
    QCOMPARE(screen.frame->mediaQuerySheet()->windowTitle(), u"Edit Media Query"_qs);
}

// A selector written twice, once inside @media: the sheet's list shows the
// condition, and the one picked receives the variable; with none picked the
// first one does.
void tst_CanvasFrame::variableSheetTellsRepeatedSelectorsApart()
{
    CanvasFixture fixture(".row{display:flex} @media (max-width: 600px){.row{display:block}}");
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    // Adds one variable through the open sheet. `pick` is the row to choose in the list, or
    // nullopt to type the selector instead. The checks return from this lambda alone, so the
    // caller has to ask currentTestFailed() before it goes on.
    const auto addThroughTheSheet = [&](std::optional<int> pick, const QString &name) {
        fixture.controller->openNewVariableSheet();
        NewVariableSheet *sheet = screen.frame->newVariableSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isActiveWindow());
        ComboBox *box = sheet->rulesetBox();
        QVERIFY(box);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemData(0, Qt::DisplayRole).toString(), u".row"_qs);
        // The two rulesets have the same selector, so only the list's label tells them apart. The
        // box itself shows `.row` for either, which means that its text cannot tell which one was
        // picked.
        QCOMPARE(box->itemData(1, Qt::DisplayRole).toString(), u".row @media max-width: 600px"_qs);
        QCOMPARE(box->currentText(), u".row"_qs);
        if (pick) {
            box->showPopup();
            QAbstractItemView *list = box->view();
            QTRY_VERIFY(list->isVisible());
            // visualRect() is in the viewport's coordinates, so the click has to go to the
            // viewport and not to the list itself.
            const QRect item = list->visualRect(list->model()->index(*pick, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            QTRY_VERIFY(!list->isVisible());
            // The box holds the selector alone.
            QCOMPARE(box->currentText(), u".row"_qs);
            QCOMPARE(fixture.controller->state().newVariableSelector, u".row"_qs);
        } else {
            // Typed, a prefix completes to the selector alone.
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            // With the old text selected, the typed `.r` replaces it, and the completion then
            // fills in `.row`.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), u".r"_qs);
            QCOMPARE(box->currentText(), u".row"_qs);
        }
        sheet->nameField()->setFocus();
        QTRY_VERIFY(sheet->nameField()->hasFocus());
        // End puts the cursor behind the `--` the field starts with and drops any selection, so
        // the typed name is added to the prefix and does not overwrite it.
        QTest::keyClick(sheet->nameField(), Qt::Key_End);
        QTest::keyClicks(sheet->nameField(), name);
        QTest::keyClick(sheet->nameField(), Qt::Key_Tab);
        QTest::keyClicks(sheet->valueField(), u"4px"_qs);
        QTest::keyClick(sheet->valueField(), Qt::Key_Return);
        QTRY_VERIFY(!screen.frame->newVariableSheet());
    };
    addThroughTheSheet(1, u"gap"_qs);
    if (QTest::currentTestFailed())
        return;
    addThroughTheSheet(std::nullopt, u"pad"_qs);
    if (QTest::currentTestFailed())
        return;
    // The declaration names of one ruleset, by its place in the file and in file order: index 0 is
    // the plain `.row`, index 1 the one inside @media.
    const auto names = [&](int index) {
        QStringList found;
        for (const auto &property : fixture.file()->rulesets().at(index)->properties())
            found.append(property.name);
        return found;
    };
    // `pad` was added with nothing picked and lands in the first `.row`; `gap` was added with row
    // 1 picked and lands in the second. Both come after the `display` that was there before.
    QCOMPARE(names(0), (QStringList{u"display"_qs, u"--pad"_qs}));
    QCOMPARE(names(1), (QStringList{u"display"_qs, u"--gap"_qs}));
}

// What holds the keyboard, or what state the canvas is in, when the key arrives. The canvas acts
// on some keys under the first three; under all the others it has to leave Return, Tab, Delete and
// Backspace alone.
enum class Condition {
    Active,
    CameBackwards, // the keyboard came back into the cards by Shift+Tab
    NothingFocused,
    VariablesTab,
    InlineEdit,
    FilterFocused,
    NoFocusedRuleset,
    TextField,
    OtherPane,
    MenuOpen,
    PopoverOpen,
    Modal,
    OtherWindow
};

// "advance" means that the property panel is asked to take the focus, "delete" that the rulesets
// change, and "none" that neither happens.
void tst_CanvasFrame::keys_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected"); // "advance", "delete" or "none"

    const int none = int(Qt::NoModifier);
    const int active = int(Condition::Active);
    QTest::newRow("Return") << active << int(Qt::Key_Return) << none << u"advance"_qs;
    QTest::newRow("Tab") << active << int(Qt::Key_Tab) << none << u"advance"_qs;
    // Shift+Tab goes into the panel as Tab does, but goes on backwards through
    // the window's panes once it has come back from the panel that way.
    QTest::newRow("Shift-Tab") << active << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << u"advance"_qs;
    QTest::newRow("came back by Shift-Tab: Shift-Tab")
        << int(Condition::CameBackwards) << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << u"none"_qs;
    QTest::newRow("came back by Shift-Tab: Tab")
        << int(Condition::CameBackwards) << int(Qt::Key_Tab) << none << u"advance"_qs;
    // Modifiers do not count alike for the two actions: Alt with Return still advances, while
    // Ctrl, Shift or Alt with a deleting key must leave the ruleset in place. The keypad's Enter
    // is a key of its own to Qt and does nothing here.
    QTest::newRow("Alt-Return") << active << int(Qt::Key_Return) << int(Qt::AltModifier) << u"advance"_qs;
    QTest::newRow("keypad Enter") << active << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << u"none"_qs;
    QTest::newRow("Backspace") << active << int(Qt::Key_Backspace) << none << u"delete"_qs;
    QTest::newRow("Delete") << active << int(Qt::Key_Delete) << none << u"delete"_qs;
    QTest::newRow("Ctrl-Backspace") << active << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << u"none"_qs;
    QTest::newRow("Shift-Delete") << active << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << u"none"_qs;
    QTest::newRow("Alt-Backspace") << active << int(Qt::Key_Backspace) << int(Qt::AltModifier) << u"none"_qs;
    QTest::newRow("letter") << active << int(Qt::Key_A) << none << u"none"_qs;
    QTest::newRow("nothing focused: Delete")
        << int(Condition::NothingFocused) << int(Qt::Key_Delete) << none << u"delete"_qs;

    // Each of these ten conditions is crossed with the four keys below, which gives forty rows,
    // all expecting "none".
    const std::pair<const char *, Condition> passing[] = {{"variables tab", Condition::VariablesTab},
                                                          {"inline edit", Condition::InlineEdit},
                                                          {"filter focused", Condition::FilterFocused},
                                                          {"no focused ruleset", Condition::NoFocusedRuleset},
                                                          {"text field focused", Condition::TextField},
                                                          {"modal dialog", Condition::Modal},
                                                          {"another window active", Condition::OtherWindow},
                                                          {"another pane focused", Condition::OtherPane},
                                                          {"menu open", Condition::MenuOpen},
                                                          {"popover open", Condition::PopoverOpen}};
    for (const auto &[name, condition] : passing) {
        QTest::addRow("%s: Return", name) << int(condition) << int(Qt::Key_Return) << none << u"none"_qs;
        QTest::addRow("%s: Tab", name) << int(condition) << int(Qt::Key_Tab) << none << u"none"_qs;
        QTest::addRow("%s: Delete", name) << int(condition) << int(Qt::Key_Delete) << none << u"none"_qs;
        QTest::addRow("%s: Backspace", name) << int(condition) << int(Qt::Key_Backspace) << none << u"none"_qs;
    }
}

void tst_CanvasFrame::keys()
{
    QFETCH(int, condition);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.focus(u".a");
    screen.column()->setFocus();
    QVERIFY(letOneTurnPass());

    // All of these are built for every row but stay hidden unless the row's condition shows them.
    // Those with the window as parent are declared after `screen`, so they are destroyed first and
    // leave the window's child list before the window deletes what is in it.
    QWidget other;
    QDialog modal(&screen.window);
    QMenu menu(&screen.window);
    menu.addAction(u"First"_qs);
    menu.addAction(u"Second"_qs);
    QFrame popover(&screen.window, Qt::Popup);
    auto *popoverButton = new QPushButton(u"Option"_qs, &popover);
    popover.resize(120, 60);
    switch (Condition(condition)) {
    case Condition::Active:
        break;
    case Condition::CameBackwards:
        // The focus has to leave the cards first; otherwise setting it again would be no change
        // and the backtab reason would not reach them.
        screen.otherButton->setFocus();
        QTRY_VERIFY(screen.otherButton->hasFocus());
        screen.column()->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(screen.column()->hasFocus());
        break;
    case Condition::NothingFocused:
        // With no focus widget left, type() sends the key to the active window, and Delete is
        // still expected to work from there.
        screen.column()->clearFocus();
        QTRY_VERIFY(!QApplication::focusWidget());
        break;
    case Condition::OtherPane:
        screen.otherButton->setFocus();
        QTRY_VERIFY(screen.otherButton->hasFocus());
        break;
    case Condition::MenuOpen:
        menu.popup(screen.window.mapToGlobal(QPoint(20, 20)));
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
        break;
    case Condition::PopoverOpen:
        popover.move(screen.window.mapToGlobal(QPoint(20, 20)));
        popover.show();
        popoverButton->setFocus(Qt::PopupFocusReason);
        QTRY_COMPARE(QApplication::activePopupWidget(), &popover);
        break;
    case Condition::VariablesTab:
        fixture.workspace.setCanvasTab(CanvasTab::Variables);
        break;
    case Condition::InlineEdit:
        fixture.controller->beginRenameRuleset(fixture.idOf(u".a"));
        break;
    case Condition::FilterFocused:
        // Here the state leads and the field follows: setting the flag has to bring the keyboard
        // into the filter.
        fixture.controller->modifyState([](CanvasState &state) { state.searchFocused = true; });
        QTRY_VERIFY(screen.toolBar()->rulesetFilter()->hasFocus());
        break;
    case Condition::NoFocusedRuleset:
        fixture.focus(QStringView());
        break;
    case Condition::TextField:
        screen.otherField->setFocus();
        QTRY_VERIFY(screen.otherField->hasFocus());
        break;
    case Condition::Modal:
        modal.setModal(true);
        modal.show();
        QVERIFY(QTest::qWaitForWindowActive(&modal));
        break;
    case Condition::OtherWindow:
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        break;
    }
    QVERIFY(letOneTurnPass());
    // If the filter held the keyboard unasked, it would swallow the key and a "none" row would
    // pass for the wrong reason.
    if (Condition(condition) != Condition::FilterFocused && Condition(condition) != Condition::InlineEdit)
        QVERIFY(!screen.toolBar()->rulesetFilter()->hasFocus());

    // Taken after the condition is set up, so that only a change made by the key itself counts as
    // a deletion.
    const QString before = fixture.describe();
    FrameOnScreen::type(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(letOneTurnPass());

    // Both outcomes are compared in every row, so an advancing key must also leave the rulesets as
    // they are, and a deleting key must not ask for the panel.
    QCOMPARE(fixture.workspace.shouldFocusPropertyPanel(), expected == u"advance");
    QCOMPARE(fixture.describe() != before, expected == u"delete");
    QVERIFY(!fixture.workspace.shouldDeleteRuleset()); // lowered by the canvas
}

void tst_CanvasFrame::returnInATextFieldReachesIt()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.focus(u".a");
    // Checked before the focus moves, to show that the canvas was ready to act on these keys and
    // that the text field is what keeps them from it.
    QVERIFY(fixture.controller->isKeyHandlingActive());
    screen.otherField->setFocus();
    QTRY_VERIFY(screen.otherField->hasFocus());
    screen.otherField->setText(u"abc"_qs);

    QSignalSpy returned(screen.otherField, &QLineEdit::returnPressed);
    QTest::keyClick(screen.otherField, Qt::Key_Return);
    QTest::keyClick(screen.otherField, Qt::Key_Backspace);
    QVERIFY(letOneTurnPass());
    // setText() leaves the cursor at the end, so Backspace turns `abc` into `ab`. One
    // returnPressed and the shortened text show that both keys arrived in the field, and the two
    // checks after them that the canvas did not act on them as well.
    QCOMPARE(returned.count(), 1);
    QCOMPARE(screen.otherField->text(), u"ab"_qs);
    QVERIFY(!fixture.workspace.shouldFocusPropertyPanel());
    QCOMPARE(fixture.named(u".a") != nullptr, true);
}

void tst_CanvasFrame::cardMenuTakesItsKeys_data()
{
    QTest::addColumn<bool>("keyboard"); // opened by the menu key, else a secondary click on .b
    QTest::newRow("secondary click") << false;
    QTest::newRow("menu key") << true;
}

// The menu of a card runs the item the keys chose ("Rename" is the first);
// none of them reaches the canvas. The menu key opens the focused card's.
void tst_CanvasFrame::cardMenuTakesItsKeys()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.focus(u".a");
    screen.column()->setFocus();
    QTRY_VERIFY(screen.column()->hasFocus());

    QFETCH(bool, keyboard);
    if (keyboard) {
        // The menu key: the event goes to the focused widget, wherever the pointer is.
        QContextMenuEvent press(QContextMenuEvent::Keyboard, QPoint(), screen.column()->mapToGlobal(QPoint()));
        QApplication::sendEvent(screen.column(), &press);
    } else {
        // The rectangle is used as viewport coordinates, and the event goes to the viewport, where
        // a scroll area gets its mouse events. The click is on `.b` while `.a` has the focus, so
        // the menu has to follow the pointer.
        const QPoint inCard = screen.column()->cardRect(fixture.idOf(u".b")).center();
        QContextMenuEvent press(QContextMenuEvent::Mouse, inCard, screen.column()->viewport()->mapToGlobal(inCard));
        QApplication::sendEvent(screen.column()->viewport(), &press);
    }
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Opened by the key, the menu starts on its first item; by the mouse,
    // Down goes there.
    if (keyboard)
        QVERIFY(menu->activeAction() && menu->activeAction()->text() == u"Rename"_qs);
    else
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(letOneTurnPass());

    const QString renamed = keyboard ? u".a"_qs : u".b"_qs;
    // The state names the ruleset being renamed: `.a` for the menu key, `.b` for the click. The
    // checks below then rule out that the Return which chose the item also advanced to the panel,
    // or that a card was deleted.
    QTRY_COMPARE(fixture.controller->state().editingRulesetId, std::optional(fixture.idOf(renamed)));
    QVERIFY(!fixture.workspace.shouldFocusPropertyPanel());
    QVERIFY(fixture.named(u".a") && fixture.named(u".b"));
}

// The expected names are in the order in which the tool bar lists them. The filter is left out
// where the tab has nothing to filter, as in an empty file or one without variables, but a lone
// @import is enough to keep it. The code tab has neither item.
void tst_CanvasFrame::trailingGroup_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");

    const QStringList both{u"filter"_qs, u"add"_qs};
    const QStringList addOnly{u"add"_qs};
    QTest::newRow("Rulesets tab with rulesets") << sheetCss << int(CanvasTab::Rulesets) << both;
    QTest::newRow("Rulesets tab of an empty file") << QByteArray() << int(CanvasTab::Rulesets) << addOnly;
    QTest::newRow("Rulesets tab of a lone @import")
        << QByteArray("@import url(a.css);") << int(CanvasTab::Rulesets) << both;
    QTest::newRow("variables tab with variables") << sheetCss << int(CanvasTab::Variables) << both;
    QTest::newRow("variables tab without variables")
        << QByteArray(".a { color: red; }") << int(CanvasTab::Variables) << addOnly;
    QTest::newRow("code tab") << sheetCss << int(CanvasTab::Code) << QStringList();
}

void tst_CanvasFrame::trailingGroup()
{
    QFETCH(QByteArray, css);
    QFETCH(int, tab);
    QFETCH(QStringList, expected);

    CanvasFixture fixture(css);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.workspace.setCanvasTab(CanvasTab(tab));
    // Read right after the switch, with no turn between, so the tool bar has to be up to date when
    // setCanvasTab() returns.
    QCOMPARE(screen.toolBar()->trailingItems(), expected);
    for (CanvasTab each : {CanvasTab::Rulesets, CanvasTab::Variables, CanvasTab::Code})
        QCOMPARE(screen.toolBar()->tabButton(each)->isChecked(), int(each) == tab);

    // The add button opens the current tab's sheet.
    if (expected.contains(u"add"_qs)) {
        // Exactly one of the two sheets may be asked for: on the Rulesets tab the first comparison
        // expects true and the second false, on the variables tab the other way round. The tab
        // itself must not change.
        QTest::mouseClick(screen.toolBar()->addButton(), Qt::LeftButton);
        const CanvasState &state = fixture.controller->state();
        QCOMPARE(state.showNewRulesetSheet, CanvasTab(tab) == CanvasTab::Rulesets);
        QCOMPARE(state.showNewVariableSheet, CanvasTab(tab) == CanvasTab::Variables);
        QCOMPARE(fixture.workspace.canvasTab(), CanvasTab(tab));
    }
}

void tst_CanvasFrame::tabSwitchMoves()
{
    CanvasFixture fixture(QByteArrayLiteral(":root { --a: 1px; }\n.a { color: red; }\n"));
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    screen.window.resize(900, 500); // as wide as the narrowest window
    QVERIFY(screen.show());
    QAbstractButton *code = screen.toolBar()->tabButton(CanvasTab::Code);
    QWidget *tabs = code->parentWidget();
    // Measured against the window and not the parent, so that a move of any widget between the two
    // would show up as well.
    const QPoint tabsAt = tabs->mapTo(&screen.window, QPoint(0, 0));
    const QImage plain = code->grab().toImage();

    // The switch shows at once: the outgoing tab fades out over the
    // incoming one, and the selected look passes between the buttons.
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    // The outgoing picture is found by its object name; once the fade is over it must be gone, not
    // merely hidden, since the later search expects null.
    auto *outgoing = screen.frame->findChild<QWidget *>(u"outgoingTab"_qs);
    QVERIFY(outgoing && outgoing->isVisible());
    // The first look that differs from the plain one, while the fade runs.
    QImage between;
    // The assignment inside the condition is meant: each poll grabs the button anew, and `between`
    // keeps the first grab that differs. This has to come before the wait for the fade's end, or
    // the passing look would be missed.
    QTRY_VERIFY((between = code->grab().toImage()) != plain);
    QTRY_VERIFY(!screen.frame->findChild<QWidget *>(u"outgoingTab"_qs));
    // The selected look: the one the button keeps from one poll to the next.
    QImage selected = code->grab().toImage();
    // std::exchange() stores the new grab and returns the one before it, so the condition holds
    // once two polls in a row look the same. A single grab could still catch the button on its
    // way.
    QTRY_VERIFY([&] {
        const QImage now = code->grab().toImage();
        return std::exchange(selected, now) == now;
    }());
    // Differing from both ends proves that there was a look in between; a button that jumped
    // straight to its selected look would fail the second check.
    QVERIFY(between != plain);
    QVERIFY(between != selected);
    QVERIFY(selected != plain);

    // The tab group stays where it is whatever the trailing group holds.
    for (const CanvasTab tab : {CanvasTab::Variables, CanvasTab::Rulesets, CanvasTab::Code}) {
        fixture.workspace.setCanvasTab(tab);
        QCOMPARE(tabs->mapTo(&screen.window, QPoint(0, 0)), tabsAt);
    }
}

void tst_CanvasFrame::filterField()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    ToolbarTextField *field = screen.toolBar()->rulesetFilter();
    QAbstractButton *clear = screen.toolBar()->rulesetClearButton();
    QVERIFY(clear->isHidden());
    QWidget *group = field->parentWidget();
    // Grabbed before the field gets the focus, to be compared with the same group afterwards.
    const QImage unfocused = group->grab().toImage();

    field->setFocus();
    QTRY_VERIFY(fixture.controller->state().searchFocused);
    QVERIFY(!fixture.controller->isKeyHandlingActive());
    // The keyboard's place shows by more than a caret: a frame round the
    // group, at its edge, where the field paints nothing.
    const QImage focused = group->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    bool framed = false;
    // Looks at the top two pixel rows of the group and stops at the first pixel that changed. The
    // sizes were compared just before, so the same coordinates mean the same place in both images.
    for (int y = 0; y < 2 && !framed; ++y) {
        for (int x = 0; x < focused.width() && !framed; ++x)
            framed = focused.pixel(x, y) != unfocused.pixel(x, y);
    }
    QVERIFY2(framed, "no focus frame round the filter field");
    QTest::keyClicks(field, u".b"_qs);
    QCOMPARE(fixture.controller->state().searchText, u".b"_qs);
    // `.b` matches one ruleset out of the three, and having text in the field is what brings out
    // the clear button.
    QCOMPARE(fixture.controller->filteredRulesets().size(), 1);
    QVERIFY(!clear->isHidden());

    // The clear button empties the text and leaves the focus alone.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(fixture.controller->state().searchText, QString());
    QCOMPARE(field->text(), QString());
    QVERIFY(clear->isHidden());
    QVERIFY(field->hasFocus());
    QVERIFY(fixture.controller->state().searchFocused);

    // The text stays with its tab across a visit to another tab.
    QTest::keyClicks(field, u".a"_qs);
    // The visit to the variables tab must neither lose this text nor carry it over: the two tabs
    // have separate search texts in the state.
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    fixture.workspace.setCanvasTab(CanvasTab::Rulesets);
    QCOMPARE(field->text(), u".a"_qs);
    QCOMPARE(fixture.controller->state().variableSearchText, QString());

    // Escape empties the field and takes the focus from it, to the cards,
    // where the keys work on at once.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(fixture.controller->state().searchText, QString());
    QVERIFY(!fixture.controller->state().searchFocused);
    QVERIFY(!field->hasFocus());
    QTRY_COMPARE(QApplication::focusWidget(), screen.column());
    FrameOnScreen::type(Qt::Key_Down);
    QVERIFY(fixture.workspace.selectedRuleset());
}

// A tab switched by a click gives the keyboard to its view, as the menu's
// tabs do; a tab button pressed by keys keeps it on the tab strip.
void tst_CanvasFrame::clickedTabGivesItsViewTheKeyboard()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    // Puts the focus outside the canvas first, so that finding it on the cards later can only come
    // from the clicks.
    screen.otherButton->setFocus();
    QTRY_VERIFY(screen.otherButton->hasFocus());

    // Rulesets is the tab already shown, so the test goes to Code and back; clicking Rulesets at
    // once would not be a switch.
    QTest::mouseClick(screen.toolBar()->tabButton(CanvasTab::Code), Qt::LeftButton);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Code);
    QTest::mouseClick(screen.toolBar()->tabButton(CanvasTab::Rulesets), Qt::LeftButton);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Rulesets);
    QTRY_COMPARE(QApplication::focusWidget(), screen.column());
    // The cards' keys work at once: Down moves among the cards.
    FrameOnScreen::type(Qt::Key_Down);
    QVERIFY(fixture.workspace.selectedRuleset());

    QAbstractButton *variables = screen.toolBar()->tabButton(CanvasTab::Variables);
    variables->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(variables->hasFocus());
    QTest::keyClick(variables, Qt::Key_Space);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Variables);
    QVERIFY(variables->hasFocus());
}

void tst_CanvasFrame::nodesAndCodeHandOver()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    CodeTabLog &log = screen.log;
    fixture.focus(u".a");
    // A variable selected earlier does not count when leaving the Rulesets tab.
    fixture.workspace.setSelectedVariableRulesetId(fixture.idOf(u":root"));
    fixture.workspace.setSelectedVariablePropertyId(fixture.named(u":root")->properties().first().id);

    QTest::mouseClick(screen.toolBar()->tabButton(CanvasTab::Code), Qt::LeftButton);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Code);
    QCOMPARE(log.made, 1);
    QCOMPARE(screen.frame->tabView(), screen.frame->codeTab());
    QVERIFY(screen.frame->codeTab()->isVisible());
    // One entry: the tab got its inputs a single time, already complete with file, ruleset and
    // bridge.
    QCOMPARE(log.inputs.size(), 1);
    QCOMPARE(log.inputs.last().file, fixture.file());
    QCOMPARE(log.inputs.last().selectedRuleset, fixture.named(u".a"));
    QCOMPARE(log.inputs.last().variableJumpRulesetId, std::nullopt);
    QCOMPARE(log.inputs.last().variableJumpPropertyId, std::nullopt);
    QCOMPARE(log.inputs.last().cursorBridge, &fixture.controller->codeCursorBridge());

    // Back with the caret in .b: .b is focused, selected alone, and scrolled
    // to a moment later; the tab's typing history is dropped with it.
    log.caret = {fixture.idOf(u".b"), std::nullopt};
    fixture.workspace.setCanvasTab(CanvasTab::Rulesets);
    QCOMPARE(log.undoCleared, 1);
    QCOMPARE(log.destroyed, 1);
    QVERIFY(!screen.frame->tabView());
    QVERIFY(!fixture.controller->codeCursorBridge().isLinked());
    QCOMPARE(fixture.focused(), u".b"_qs);
    QCOMPARE(fixture.selection(), QStringList{u".b"_qs});
    // Read before any turn has passed, which shows that the scroll is asked for after the switch
    // and not within it; the next line then waits for it.
    QCOMPARE(fixture.controller->state().scrollToId, std::nullopt);
    QTRY_COMPARE(fixture.controller->state().scrollToId, std::optional(fixture.idOf(u".b")));

    // Again, with the caret outside every ruleset: the focus stays.
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    QCOMPARE(log.made, 2);
    log.caret = {};
    fixture.workspace.setCanvasTab(CanvasTab::Rulesets);
    // The history is dropped even though the caret was in no ruleset, and the scroll goes to the
    // ruleset that kept the focus.
    QCOMPARE(log.undoCleared, 2);
    QCOMPARE(fixture.focused(), u".b"_qs);
    QTRY_COMPARE(fixture.controller->state().scrollToId, std::optional(fixture.idOf(u".b")));
}

void tst_CanvasFrame::variablesAndCodeHandOver()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    CodeTabLog &log = screen.log;
    fixture.focus(u".a");
    const RulesetId root = fixture.idOf(u":root");
    const DeclarationId brand = fixture.named(u":root")->properties().first().id;
    // A plain `color` declaration and no variable, for the case where the caret must not change
    // the selection.
    const DeclarationId color = fixture.named(u".b")->properties().first().id;
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    QCOMPARE(log.made, 0);

    // Without a selected variable: no jump, the caret goes to the focused ruleset.
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    QCOMPARE(log.inputs.last().variableJumpRulesetId, std::nullopt);
    fixture.workspace.setCanvasTab(CanvasTab::Variables);

    fixture.workspace.setSelectedVariableRulesetId(root);
    fixture.workspace.setSelectedVariablePropertyId(brand);
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    QCOMPARE(log.inputs.last().variableJumpRulesetId, std::optional(root));
    QCOMPARE(log.inputs.last().variableJumpPropertyId, std::optional(brand));

    // Back with the caret on a plain declaration: the selection stays.
    fixture.workspace.setSelectedVariablePropertyId(std::nullopt);
    fixture.workspace.setSelectedVariableRulesetId(std::nullopt);
    log.caret = {fixture.idOf(u".b"), color};
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    QCOMPARE(fixture.workspace.selectedVariablePropertyId(), std::nullopt);
    QCOMPARE(fixture.controller->state().variableScrollToPropertyId, std::nullopt);
    // Two so far: the first return to the variables tab and this one.
    QCOMPARE(log.undoCleared, 2);
    QCOMPARE(fixture.focused(), u".a"_qs);

    // Back with the caret on --brand: it becomes the selected variable.
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    log.caret = {root, brand};
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    QCOMPARE(fixture.workspace.selectedVariableRulesetId(), std::optional(root));
    QCOMPARE(fixture.workspace.selectedVariablePropertyId(), std::optional(brand));
    QCOMPARE(fixture.controller->state().variableScrollToPropertyId, std::optional(brand));
    QCOMPARE(fixture.focused(), u".a"_qs); // the Rulesets tab's focus is not touched
    // Three visits to the code tab, each with a tab of its own, and all of them gone again.
    QCOMPARE(log.made, log.destroyed);
}

void tst_CanvasFrame::codeButtonOnTheCodeTab()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    fixture.workspace.setSelectedVariableRulesetId(fixture.idOf(u":root"));
    fixture.workspace.setSelectedVariablePropertyId(fixture.named(u":root")->properties().first().id);
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    // Coming from the variables tab with `--brand` selected, the switch leaves a jump in the
    // controller's state, which the second press is then expected to clear.
    QTest::mouseClick(screen.toolBar()->tabButton(CanvasTab::Code), Qt::LeftButton);
    QVERIFY(fixture.controller->state().codeJumpPropertyId);

    // Pressed again: the tab stays and its view too; the jump is cleared.
    QTest::mouseClick(screen.toolBar()->tabButton(CanvasTab::Code), Qt::LeftButton);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Code);
    // A checkable button may switch itself off when it is clicked again, so the current tab's
    // button has to be kept checked. The counts below show that the view was neither remade nor
    // left, only given new inputs without a jump.
    QVERIFY(screen.toolBar()->tabButton(CanvasTab::Code)->isChecked());
    QCOMPARE(screen.log.made, 1);
    QCOMPARE(screen.log.undoCleared, 0);
    QCOMPARE(fixture.controller->state().codeJumpRulesetId, std::nullopt);
    QCOMPARE(fixture.controller->state().codeJumpPropertyId, std::nullopt);
    QCOMPARE(screen.log.inputs.last().variableJumpPropertyId, std::nullopt);
}

void tst_CanvasFrame::codeTabFollowsTheFile()
{
    CanvasFixture fixture({{u"a.css"_qs, ".a { color: red; }"}, {u"b.css"_qs, ".b { color: blue; }"}});
    QVERIFY(fixture.ok());
    FrameOnScreen screen(fixture);
    QVERIFY(screen.show());
    const velorin::model::CSSFilePtr first = fixture.file();
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    QCOMPARE(screen.log.inputs.last().file, first);

    velorin::model::CSSFilePtr second;
    // Picks the file that is not the first; with the two files of this fixture that is the other
    // one, whatever their order.
    for (const velorin::model::CSSFilePtr &file : fixture.workspace.files())
        second = file != first ? file : second;
    fixture.workspace.setSelectedFile(second);
    QCOMPARE(screen.log.made, 1); // the same tab, given the other file
    QCOMPARE(screen.log.inputs.last().file, second);

    // No file: no code tab is kept; a file again: a new one.
    fixture.workspace.setSelectedFile(nullptr);
    // The tab goes away as soon as no file is selected, but the workspace stays on Code. That is
    // why selecting a file again makes a second code tab with no tab switch asked for.
    QCOMPARE(screen.log.destroyed, 1);
    fixture.workspace.setSelectedFile(first);
    QCOMPARE(screen.log.made, 2);
    QCOMPARE(fixture.workspace.canvasTab(), CanvasTab::Code);
}

void tst_CanvasFrame::tabsWithoutFactories()
{
    CanvasFixture fixture(sheetCss);
    QVERIFY(fixture.ok());
    // A bare frame with no factories and without the window around it. Nothing here depends on the
    // focus, so it is shown without waiting for it to become active.
    CanvasFrame frame(fixture.controller.get());
    frame.resize(400, 300);
    frame.show();
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    QVERIFY(frame.tabView());
    QCOMPARE(frame.tabView()->objectName(), u"variablesPlaceholder"_qs);
    QVERIFY(frame.tabView()->isVisible());
    fixture.workspace.setCanvasTab(CanvasTab::Code);
    QCOMPARE(frame.tabView()->objectName(), u"codePlaceholder"_qs);
    // The placeholder counts as the tab's view but not as a code tab, so tabView() is set here
    // while codeTab() stays null.
    QVERIFY(!frame.codeTab());
    fixture.workspace.setCanvasTab(CanvasTab::Rulesets);
    QVERIFY(!frame.tabView());
    QVERIFY(frame.nodeCanvas()->isVisible());

    // A variables tab made by its factory, afresh on every visit.
    int made = 0;
    frame.setVariablesTabFactory([&made](CanvasController *, QWidget *parent) {
        ++made;
        return new QWidget(parent);
    });
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    fixture.workspace.setCanvasTab(CanvasTab::Rulesets);
    fixture.workspace.setCanvasTab(CanvasTab::Variables);
    // Two visits with Rulesets between them make two widgets: the view is not kept for the next
    // visit.
    QCOMPARE(made, 2);
}

// Supplies main() with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_CanvasFrame)
#include "tst_canvasframe.moc"
