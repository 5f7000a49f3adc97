#include "AppFixture.h"
#include "ScanWaiting.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"
#include "SplitView.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CanvasToolBar.h"
#include "canvas/CardListModel.h"
#include "canvas/NodeCanvasView.h"
#include "canvas/ToolbarTextField.h"
#include "model/CSSFile.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"

#include <QApplication>
#include <QToolBar>

using namespace velorin;
using app::MainWindow;
using test::writeFile;

namespace {

const QByteArray siteCss = ":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n    margin: 4px;\n}\n\n"
                           ".title {\n    font-weight: 700;\n}\n";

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

private:
    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    // The pane holding widget, in the order the keyboard visits them:
    // 0 sidebar, 1 tool bar, 2 editor, 3 panel; -1 elsewhere.
    int paneOf(const QWidget *widget) const;
    bool openWindow();

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
};

void tst_Keyboard::initTestCase()
{
    QVERIFY(m_settingsDir.isValid() && m_dir.isValid());
    test::useTemporaryDefaults(m_settingsDir);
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
    m_window = m_application->openWindow(QUrl::fromLocalFile(path(u"site"_qs)), std::nullopt);
    if (!m_window)
        return false;
    m_window->resize(1280, 800);
    if (!test::waitForScans(workspace()) || !QTest::qWaitForWindowActive(m_window))
        return false;
    return m_window->contentView()->content() == app::ContentView::Content::Split;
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
    QTest::addColumn<QList<int>>("panes"); // visited after the tree, forwards

    // The tree's own buttons first; the panel has nothing to focus before a
    // ruleset is selected.
    QTest::newRow("no ruleset selected") << false << QList<int>{0, 1, 2};
    QTest::newRow("a ruleset selected") << true << QList<int>{0, 1, 2, 3};
}

// From the file tree, Tab visits each pane in turn and comes back; Shift+Tab
// goes the same way backwards. A selected ruleset must not take the keys
// from the other panes.
void tst_Keyboard::tabVisitsThePanesInOrder()
{
    QFETCH(bool, selectRuleset);
    QFETCH(QList<int>, panes);
    QVERIFY(openWindow());
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    QTRY_VERIFY(workspace().selectedFile() && workspace().selectedFile()->name() == u"site.css"_qs);
    canvas::NodeCanvasView *nodes = m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas();
    QTRY_COMPARE(nodes->cardModel()->rulesets().size(), 3);
    if (selectRuleset)
        workspace().setSelectedRuleset(workspace().selectedFile()->rulesets().at(1));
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

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
