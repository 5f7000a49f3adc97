#include "AppFixture.h"
#include "KeyboardTyping.h"
#include "ScannedWindow.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"
#include "ProminentButton.h"
#include "SplitView.h"
#include "WelcomeView.h"

#include "canvas/CanvasController.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/CardColumnView.h"
#include "canvas/CardListModel.h"
#include "canvas/NodeCanvasView.h"
#include "canvas/ToolbarTextField.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "variables/VariablesListView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace velorin;
using app::MainWindow;
using test::focusName;
using test::focusSettled;
using test::tabUntil;
using test::type;
using test::typeText;
using test::writeFile;

Q_DECLARE_METATYPE(velorin::workspace::CanvasTab)

namespace {

const QByteArray siteCss =
    ":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n    margin: 4px;\n}\n\n"
    ".title {\n    font-weight: 700;\n    box-shadow: 0 1px 2px red;\n}\n";

} // namespace

// The window from the keyboard: which pane each key reaches.
class tst_Keyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void tabVisitsThePanesInOrder_data();
    void tabVisitsThePanesInOrder();
    void ctrlTabLeavesThePane();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void tabKeysTakeTheKeyboardIn();
    void anOpenEditorKeepsItsKeys();
    void shiftTabGoesIntoThePanelAndOnBack();
    void newPropertyRowFromTheKeyboard();
    void newVariableSheetLeavesTheKeyboardOnTheVariables();
    void sidebarShownAndHiddenByKeys();
    void sortButtonInTheTabOrder();
    void menusHaveMnemonics_data();
    void menusHaveMnemonics();
    void closingTheLastWindowAsksAboutClosing();
    void theKeyboardCanBeSeen_data();
    void theKeyboardCanBeSeen();
    void journeyWithoutTheMouse();

private:
    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    // The pane holding widget, in the order the keyboard visits them:
    // 0 sidebar, 1 tool bar, 2 editor, 3 panel; -1 elsewhere.
    int paneOf(const QWidget *widget) const;
    bool openWindow();
    // Shows tab and waits until its view is on screen and the panel is
    // shown or folded away as the tab has it.
    bool showTab(workspace::CanvasTab tab);

    velorin::test::TemporarySettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
};

void tst_Keyboard::initTestCase()
{
    QVERIFY(m_settings.isValid() && m_dir.isValid());
    QVERIFY(QDir().mkpath(path(u"site"_qs)));
    QVERIFY(writeFile(path(u"site/site.css"_qs), siteCss));
    QVERIFY(writeFile(path(u"site/other.css"_qs), ".other { color: red; }\n"));
    m_application = std::make_unique<app::Application>();
    m_application->setQuitHandler([] {});
}

void tst_Keyboard::init()
{
    test::resetSession();
}

void tst_Keyboard::cleanup()
{
    test::closeEverything();
}

void tst_Keyboard::cleanupTestCase()
{
    m_application.reset();
    test::closeEverything();
}

bool tst_Keyboard::openWindow()
{
    m_window = test::openScannedWindow(*m_application, path(u"site"_qs));
    return m_window && m_window->contentView()->content() == app::ContentView::Content::Split;
}

bool tst_Keyboard::showTab(workspace::CanvasTab tab)
{
    workspace().setCanvasTab(tab);
    app::MainDetailView *detail = m_window->contentView()->mainDetailView();
    canvas::CanvasFrame *frame = detail->canvasFrame();
    return QTest::qWaitFor([&] {
        const bool viewShown = tab == workspace::CanvasTab::Rulesets
            ? frame->nodeCanvas()->isVisible()
            : frame->tabView() && frame->tabView()->isVisible();
        return viewShown && detail->splitView()->isPaneCollapsed() == !detail->showsPropertyPanel();
    });
}

int tst_Keyboard::paneOf(const QWidget *widget) const
{
    if (!widget)
        return -1;
    const app::SplitView *detail = m_window->contentView()->mainDetailView()->splitView();
    const QList<const QWidget *> panes{m_window->contentView()->sidebarSplitView()->widget(0),
                                       m_window->findChild<QToolBar *>(), detail->widget(0), detail->widget(1)};
    for (qsizetype i = 0; i < panes.size(); ++i) {
        if (panes[i] == widget || panes[i]->isAncestorOf(widget))
            return int(i);
    }
    return -1;
}

void tst_Keyboard::tabVisitsThePanesInOrder_data()
{
    QTest::addColumn<bool>("selectRuleset");
    QTest::addColumn<workspace::CanvasTab>("tab");
    QTest::addColumn<QList<int>>("panes"); // visited after the tree, forwards

    // The tree's own buttons first; the panel has nothing to focus before a
    // ruleset is selected, and is folded away on the other tabs.
    using workspace::CanvasTab;
    QTest::newRow("no ruleset selected") << false << CanvasTab::Rulesets << QList<int>{0, 1, 2};
    QTest::newRow("a ruleset selected") << true << CanvasTab::Rulesets << QList<int>{0, 1, 2, 3};
    QTest::newRow("variables tab") << true << CanvasTab::Variables << QList<int>{0, 1, 2};
}

// From the file tree, Tab visits each pane in turn and comes back; Shift+Tab
// goes the same way backwards. A selected ruleset must not take the keys
// from the other panes.
void tst_Keyboard::tabVisitsThePanesInOrder()
{
    QFETCH(bool, selectRuleset);
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(QList<int>, panes);
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    canvas::NodeCanvasView *nodes = m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas();
    QTRY_COMPARE(nodes->cardModel()->rulesets().size(), 3);
    if (selectRuleset)
        workspace().setSelectedRuleset(workspace().selectedFile()->rulesets().at(1));
    QVERIFY(showTab(tab));
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());
    const model::CSSFilePtr shown = workspace().selectedFile();
    const QString before = shown->generateCSS();

    for (const bool forward : {true, false}) {
        QList<int> visited;
        QWidget *focus = tree;
        for (int press = 0; press < 40; ++press) {
            if (forward)
                QTest::keyClick(focus, Qt::Key_Tab);
            else
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
            // The panel takes the focus a moment after the key.
            const QWidget *from = focus;
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != from);
            focus = QApplication::focusWidget();
            if (focus == tree)
                break;
            const int pane = paneOf(focus);
            if (visited.isEmpty() || visited.last() != pane)
                visited.append(pane);
        }
        QCOMPARE(focus, tree);
        QList<int> expected = panes;
        if (!forward)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(visited, expected);
    }
    // Nothing was edited on the way.
    QCOMPARE(workspace().selectedFile(), shown);
    QCOMPARE(shown->generateCSS(), before);
    QCOMPARE(shown->rulesets().size(), 3);
}

void tst_Keyboard::ctrlTabLeavesThePane()
{
    QVERIFY(openWindow());
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());
    QTest::keyClick(tree, Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(paneOf(QApplication::focusWidget()), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), tree);
}

void tst_Keyboard::everyControlHasAName_data()
{
    QTest::addColumn<workspace::CanvasTab>("tab");
    // The action opening a sheet first ("media": the card menu's media query
    // sheet), or empty.
    QTest::addColumn<QString>("sheet");
    QTest::newRow("rulesets") << workspace::CanvasTab::Rulesets << QString();
    QTest::newRow("variables") << workspace::CanvasTab::Variables << QString();
    QTest::newRow("code") << workspace::CanvasTab::Code << QString();
    QTest::newRow("new ruleset sheet") << workspace::CanvasTab::Rulesets << u"newRulesetAction"_qs;
    QTest::newRow("new variable sheet") << workspace::CanvasTab::Variables << u"newVariableAction"_qs;
    QTest::newRow("media query sheet") << workspace::CanvasTab::Rulesets << u"media"_qs;
}

// What assistive technology reads of each control a user can reach: a name
// of its own, and for a text field one set for it, not its placeholder.
void tst_Keyboard::everyControlHasAName()
{
    QFETCH(workspace::CanvasTab, tab);
    QFETCH(QString, sheet);
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    workspace().setSelectedRuleset(workspace().selectedFile()->rulesets().at(1));
    QVERIFY(showTab(tab));
    QWidget *top = m_window;
    if (sheet == u"media"_qs) {
        m_window->canvasController()->promptMediaQuery(workspace().selectedRuleset()->id());
        QTRY_VERIFY(QApplication::activeModalWidget());
        top = QApplication::activeModalWidget();
    } else if (!sheet.isEmpty()) {
        QAction *action = m_window->findChild<QAction *>(sheet);
        QVERIFY(action);
        action->trigger();
        QTRY_VERIFY(QApplication::activeModalWidget());
        top = QApplication::activeModalWidget();
    }

    QStringList unnamed;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!widget->isVisible() || (widget->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton *>(widget)))
            continue;
        const bool textField = qobject_cast<QLineEdit *>(widget) || qobject_cast<code::CodeTextView *>(widget);
        if (!textField && !qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QAbstractItemView *>(widget)
            && !qobject_cast<QAbstractScrollArea *>(widget))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        if (name.trimmed().isEmpty() || (textField && widget->accessibleName().isEmpty()))
            unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_qs)));
}

// Ctrl+1, Ctrl+2 and Ctrl+3 show a tab and put the keyboard into it.
void tst_Keyboard::tabKeysTakeTheKeyboardIn()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());

    QTest::keyClick(tree, Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<variables::VariablesListView *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<code::CodeTextView *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<canvas::CardColumnView *>(QApplication::focusWidget()));
    QCOMPARE(workspace().canvasTab(), workspace::CanvasTab::Rulesets);
}

// With a card focused, the keys typed into the shadow editor opened from
// the keyboard stay in it: Tab goes round its controls, Delete deletes no
// ruleset, Return opens no selector field.
void tst_Keyboard::anOpenEditorKeepsItsKeys()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    const model::CSSRulesetPtr title = workspace().selectedFile()->rulesets().at(2);
    workspace().setSelectedRuleset(title);
    canvas::CardColumnView *column =
        m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    column->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(column->hasFocus());

    auto *panel = m_window->findChild<properties::PropertyEditorView *>();
    QTRY_VERIFY(panel && panel->listView()->rowFor(title->properties().at(1).id));
    QWidget *button = panel->listView()->rowFor(title->properties().at(1).id)->editorButton();
    QVERIFY(button);
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(QApplication::activePopupWidget());
    const QPointer<QWidget> popover = QApplication::activePopupWidget();

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Delete, Qt::Key_Backspace}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover.data(), key);
        QVERIFY(test::letOneTurnPass());
        QVERIFY2(popover && QApplication::activePopupWidget() == popover, "the editor closed");
        QVERIFY(popover->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == popover);
    }
    QCOMPARE(workspace().selectedFile()->rulesets().size(), 3);
    QVERIFY(!workspace().shouldFocusPropertyPanel());
    QVERIFY(!workspace().shouldDeleteRuleset());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// Shift+Tab on a focused card goes into the panel as Tab does; coming back
// from the panel's first stop by Shift+Tab, the next Shift+Tab goes on back
// to the tool bar instead of into the panel again.
void tst_Keyboard::shiftTabGoesIntoThePanelAndOnBack()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    workspace().setSelectedRuleset(workspace().selectedFile()->rulesets().at(1));
    canvas::CardColumnView *column =
        m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    column->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(column->hasFocus());
    auto *panel = m_window->findChild<properties::PropertyEditorView *>();

    QTest::keyClick(column, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(panel->selectorField()->hasFocus());
    // Back out of the panel: the selector renamed nothing and the keyboard
    // is on the cards again.
    QTest::keyClick(panel->selectorField(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), column);
    QCOMPARE(workspace().selectedFile()->rulesets().at(1)->selector(), u".card"_qs);
    QTest::keyClick(column, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(paneOf(QApplication::focusWidget()), 1);
    QVERIFY(!panel->selectorField()->isVisible());
}

// The new-variable sheet, opened from the file tree, leaves the keyboard on
// the variables it added to, so the next Down does not show another file.
void tst_Keyboard::newVariableSheetLeavesTheKeyboardOnTheVariables()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    const model::CSSFilePtr file = workspace().selectedFile();
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());

    QTest::keyClick(tree, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget *sheet = QApplication::activeModalWidget();
    QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    // From the ruleset box to the name, after its preset "--".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), u"gap"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), u"4px"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(file->rulesets().at(0)->properties().size(), 2);
    QCOMPARE(file->rulesets().at(0)->properties().at(1).name, u"--gap"_qs);

    // The window is active again once the sheet has gone (the offscreen
    // platform leaves that to the window manager), with the keyboard where
    // the window keeps it.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTRY_VERIFY(qobject_cast<variables::VariablesListView *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(test::letOneTurnPass());
    QCOMPARE(workspace().selectedFile(), file);
}

// F9, or the View menu's item, shows and hides the sidebar, as the tool
// bar's button does, which Tab reaches (the tool bar's first stop). A
// keyboard in the sidebar as it hides goes on to the editor.
void tst_Keyboard::sidebarShownAndHiddenByKeys()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    QAction *toggle = m_window->toggleSidebarAction();
    auto *viewMenu = m_window->menuBar()->findChild<QMenu *>(u"viewMenu"_qs);
    QVERIFY(viewMenu && viewMenu->actions().contains(toggle));
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::Key_F9));
    QCOMPARE(toggle->text(), u"Hide &Sidebar"_qs);
    QWidget *sidebar = m_window->contentView()->sidebarSplitView()->widget(0);
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());

    QTest::keyClick(tree, Qt::Key_F9);
    QTRY_VERIFY(!sidebar->isVisible());
    QWidget *focus = QApplication::focusWidget();
    QCOMPARE(paneOf(focus), 2);
    QCOMPARE(toggle->text(), u"Show &Sidebar"_qs);
    QTest::keyClick(focus, Qt::Key_F9);
    // Back at its width, a moment after it shows.
    QTRY_VERIFY(sidebar->isVisible() && !m_window->contentView()->sidebarSplitView()->isPaneCollapsed());
    QCOMPARE(QApplication::focusWidget(), focus);
    QCOMPARE(toggle->text(), u"Hide &Sidebar"_qs);

    // The button: Ctrl+Tab from the tree lands on it; Space presses it and
    // the keyboard stays there.
    tree->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(tree->hasFocus());
    QTest::keyClick(tree, Qt::Key_Tab, Qt::ControlModifier);
    QWidget *button = m_window->sidebarButton();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(!sidebar->isVisible());
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(sidebar->isVisible());
}

// The panel's sort button comes after the rows in the Tab order, and Return
// or Space on it sorts, as one step to undo.
void tst_Keyboard::sortButtonInTheTabOrder()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    const model::CSSRulesetPtr title = workspace().selectedFile()->rulesets().at(2);
    workspace().setSelectedRuleset(title);
    auto *sort = m_window->findChild<QAbstractButton *>(u"sortButton"_qs);
    // The panel opens out beside the cards a moment after the selection.
    QTRY_VERIFY(sort && sort->isVisible() && sort->isEnabled() && !sort->visibleRegion().isEmpty());
    sort->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sort->hasFocus());

    // Shift+Tab goes back into the rows, Tab comes back to the button.
    QTest::keyClick(sort, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(focusSettled());
    QVERIFY(QApplication::focusWidget() != sort);
    QCOMPARE(paneOf(QApplication::focusWidget()), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), sort);

    const auto names = [&title] {
        QStringList found;
        for (const model::CSSProperty &property : title->properties())
            found.append(property.name);
        return found;
    };
    QCOMPARE(names(), (QStringList{u"font-weight"_qs, u"box-shadow"_qs}));
    QTest::keyClick(sort, Qt::Key_Return);
    QCOMPARE(names(), (QStringList{u"box-shadow"_qs, u"font-weight"_qs}));
    QCOMPARE(m_window->undoManager()->undoActionName(), u"Sort Properties"_qs);
    QCOMPARE(QApplication::focusWidget(), sort);
    m_window->undoManager()->undo();
    QCOMPARE(names(), (QStringList{u"font-weight"_qs, u"box-shadow"_qs}));
    QTest::keyClick(sort, Qt::Key_Space);
    QCOMPARE(names(), (QStringList{u"box-shadow"_qs, u"font-weight"_qs}));
}

void tst_Keyboard::menusHaveMnemonics_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("key");
    QTest::newRow("File") << u"fileMenu"_qs << int(Qt::Key_F);
    QTest::newRow("Edit") << u"editMenu"_qs << int(Qt::Key_E);
    QTest::newRow("View") << u"viewMenu"_qs << int(Qt::Key_V);
    QTest::newRow("Help") << u"helpMenu"_qs << int(Qt::Key_H);
}

// Alt and a letter opens each menu, and each item in it has a letter of its
// own, the Linux way of reaching the menus from the keyboard.
void tst_Keyboard::menusHaveMnemonics()
{
    QFETCH(QString, menu);
    QFETCH(int, key);
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile());
    auto *shown = m_window->menuBar()->findChild<QMenu *>(menu);
    QVERIFY(shown);

    QTest::keyClick(m_window, Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), shown);
    QStringList letters;
    for (const QAction *action : shown->actions()) {
        if (action->isSeparator())
            continue;
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(action->text()));
        const QString letter = mnemonic.toString().toUpper();
        QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
        letters.append(letter);
    }
    QTest::keyClick(shown, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    if (menu == u"viewMenu") {
        // An item's letter chooses it.
        QTest::keyClick(m_window, Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), shown);
        QTest::keyClick(shown, Qt::Key_V);
        QTRY_COMPARE(workspace().canvasTab(), workspace::CanvasTab::Variables);
    }
}

// Ctrl+W on the last window with unsaved files asks about closing it (the
// application ends with it, but the user closed a window).
void tst_Keyboard::closingTheLastWindowAsksAboutClosing()
{
    test::ScriptedAlerts alerts;
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    const model::CSSFilePtr file = workspace().selectedFile();
    file->rulesets().at(1)->modifyProperties(
        [](QList<model::CSSProperty> &properties) { properties[1].value = u"9px"_qs; });
    file->markChanged();
    QTRY_VERIFY(file->hasUnsavedChanges());

    alerts.alertAnswers = {u"Cancel"_qs};
    QTest::keyClick(m_window, Qt::Key_W, Qt::ControlModifier);
    QTRY_COMPARE(alerts.alertRequests.size(), 1);
    QCOMPARE(alerts.alertRequests.first().message, u"Save changes to \"site.css\" before closing?"_qs);
    QVERIFY(m_window && m_window->isVisible());
    QVERIFY(file->hasUnsavedChanges());
}

void tst_Keyboard::theKeyboardCanBeSeen_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("welcome screen's Open Folder") << u"welcome"_qs;
    QTest::newRow("cards before one is chosen") << u"cards"_qs;
    QTest::newRow("the tool bar's sidebar button") << u"sidebarButton"_qs;
    QTest::newRow("the panel's sort button") << u"sortButton"_qs;
}

// Where the keyboard is shows: the widget looks different with it.
void tst_Keyboard::theKeyboardCanBeSeen()
{
    QFETCH(QString, what);
    QWidget *target = nullptr;
    if (what == u"welcome") {
        m_window = m_application->openWindow(app::WindowConfig{});
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        target = m_window->findChild<app::WelcomeView *>()->openFolderButton();
    } else {
        QVERIFY(openWindow());
        workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
        QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
        canvas::NodeCanvasView *nodes = m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas();
        QTRY_COMPARE(nodes->cardModel()->rulesets().size(), 3);
        QVERIFY(!workspace().selectedRuleset());
        target = nodes->cardColumn();
        if (what == u"sidebarButton") {
            target = m_window->sidebarButton();
        } else if (what == u"sortButton") {
            workspace().setSelectedRuleset(workspace().selectedFile()->rulesets().at(2));
            target = m_window->findChild<QWidget *>(u"sortButton"_qs);
            QTRY_VERIFY(target && target->isVisible() && target->isEnabled());
        }
    }
    QTRY_VERIFY(target && target->isVisible());
    QWidget *elsewhere = m_window->findChild<sidebar::SidebarView *>();
    if (what == u"welcome") {
        elsewhere = nullptr;
        target->clearFocus();
    } else {
        elsewhere = m_window->findChild<sidebar::SidebarView *>()->treeView();
        elsewhere->setFocus(Qt::OtherFocusReason);
    }
    QTRY_VERIFY(!target->hasFocus());
    const QImage before = target->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QTRY_VERIFY(target->grab().toImage() != before);
}

namespace {

template<typename Widget>
bool tabTo()
{
    return tabUntil([](QWidget *widget) { return qobject_cast<Widget *>(widget) != nullptr; });
}

} // namespace

// Ctrl+K puts the keyboard into the new-property row, also when the row is
// open already and the keyboard has gone back to the cards; Escape closes
// the row and leaves the keyboard on the ruleset's last row.
void tst_Keyboard::newPropertyRowFromTheKeyboard()
{
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    const model::CSSFilePtr file = workspace().selectedFile();
    workspace().setSelectedRuleset(file->rulesets().at(1));
    canvas::CardColumnView *column =
        m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    column->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(column->hasFocus());
    const QString before = file->generateCSS();

    for (int round = 0; round < 2; ++round) {
        type(Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(focusName(), u"New property name"_qs);
        if (round == 0) {
            type(Qt::Key_1, Qt::ControlModifier);
            QTRY_COMPARE(QApplication::focusWidget(), column);
        }
    }
    typeText(u"gap"_qs);
    auto *panel = m_window->findChild<properties::PropertyEditorView *>();
    QCOMPARE(panel->controller()->newPropertyName(), u"gap"_qs);
    for (int press = 0; press < 2 && panel->controller()->isAddingProperty(); ++press)
        type(Qt::Key_Escape);
    QTRY_VERIFY(!panel->controller()->isAddingProperty());
    QTRY_VERIFY(qobject_cast<properties::PropertyRowView *>(QApplication::focusWidget()));
    QCOMPARE(static_cast<properties::PropertyRowView *>(QApplication::focusWidget())->property().name, u"margin"_qs);
    QCOMPARE(file->generateCSS(), before);
}

// The whole job with the keyboard alone: not one mouse event from opening
// the folder to saving, and the file on disk has every edit.
void tst_Keyboard::journeyWithoutTheMouse()
{
    test::ScriptedAlerts alerts;
    alerts.folderAnswers.append(QUrl::fromLocalFile(path(u"site"_qs)));
    m_window = m_application->openWindow(app::WindowConfig{});
    QVERIFY(m_window);
    m_window->resize(1280, 800);
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    // Open the folder.
    type(Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(alerts.folderRequests.size(), 1);
    QVERIFY(test::waitForScans(workspace()));
    QTRY_COMPARE(m_window->contentView()->content(), app::ContentView::Content::Split);

    // Pick site.css in the file tree.
    sidebar::SidebarTreeView *tree = m_window->findChild<sidebar::SidebarView *>()->treeView();
    QVERIFY(tabUntil([tree](QWidget *widget) { return widget == tree; }));
    const QString site = path(u"site/site.css"_qs);
    // The tree shows the selected file once its rows are in.
    QTRY_COMPARE(tree->selectionModel()->selectedRows().size(), 1);
    type(Qt::Key_Down);
    QTRY_COMPARE(workspace().selectedFile()->url().toLocalFile(), site);
    const model::CSSFilePtr file = workspace().selectedFile();

    // Select .card on the canvas.
    QVERIFY(tabTo<canvas::CardColumnView>());
    type(Qt::Key_Home);
    type(Qt::Key_Down);
    QTRY_VERIFY(workspace().selectedRuleset() && workspace().selectedRuleset()->selector() == u".card"_qs);

    // Edit margin's value in the panel: Return goes to the selector field,
    // Tab on to the declarations' fields.
    type(Qt::Key_Return);
    QTRY_COMPARE(focusName(), u"Selector"_qs);
    QVERIFY(focusSettled());
    QVERIFY(tabUntil([](QWidget *widget) {
        auto *field = qobject_cast<QLineEdit *>(widget);
        return field && field->text() == u"4px"_qs;
    }));
    type(Qt::Key_A, Qt::ControlModifier);
    typeText(u"8px"_qs);
    type(Qt::Key_Return);
    QTRY_COMPARE(file->rulesets().at(1)->properties().at(1).value, u"8px"_qs);

    // Add a declaration.
    type(Qt::Key_K, Qt::ControlModifier);
    QTRY_COMPARE(focusName(), u"New property name"_qs);
    QVERIFY(focusSettled());
    typeText(u"padding"_qs);
    type(Qt::Key_Tab);
    QTRY_COMPARE(focusName(), u"New property value"_qs);
    QVERIFY(focusSettled());
    typeText(u"2px"_qs);
    type(Qt::Key_Return);
    QTRY_COMPARE(file->rulesets().at(1)->properties().size(), 3);
    QCOMPARE(file->rulesets().at(1)->properties().at(2).name, u"padding"_qs);
    QCOMPARE(file->rulesets().at(1)->properties().at(2).value, u"2px"_qs);

    // Rename --brand on the variables tab: its use follows.
    type(Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(workspace().canvasTab(), workspace::CanvasTab::Variables);
    QVERIFY(tabTo<variables::VariablesListView>());
    type(Qt::Key_Home);
    type(Qt::Key_F2);
    QTRY_COMPARE(focusName(), u"Variable name"_qs);
    QVERIFY(focusSettled());
    type(Qt::Key_A, Qt::ControlModifier);
    typeText(u"--accent"_qs);
    type(Qt::Key_Return);
    QTRY_COMPARE(file->rulesets().at(0)->properties().at(0).name, u"--accent"_qs);
    QCOMPARE(file->rulesets().at(1)->properties().at(0).value, u"var(--accent)"_qs);

    // Type a rule at the end of the code.
    type(Qt::Key_3, Qt::ControlModifier);
    QTRY_COMPARE(workspace().canvasTab(), workspace::CanvasTab::Code);
    QVERIFY(tabTo<code::CodeTextView>());
    type(Qt::Key_End, Qt::ControlModifier);
    type(Qt::Key_Return);
    typeText(u".note { color: blue; }"_qs);
    type(Qt::Key_Return);

    // Save: the file on disk holds it all.
    type(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!file->hasUnsavedChanges());
    const QString saved = QString::fromUtf8(test::readFile(site));
    for (const QString &expected : {u"--accent: #336699;"_qs, u"color: var(--accent);"_qs, u"margin: 8px;"_qs,
                                    u"padding: 2px;"_qs, u".note {"_qs, u"color: blue;"_qs, u".title {"_qs})
        QVERIFY2(saved.contains(expected), qPrintable(expected + u" in\n"_qs + saved));
    QCOMPARE(file->rulesets().size(), 4);
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
