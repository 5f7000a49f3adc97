/*
 * Opens a main window at its smallest size on a stylesheet whose name, selector and value are too
 * long to fit, and asks each place that shows them for its tooltip. The steps build on each other:
 * the folder is scanned, the file and its ruleset are selected, the window shrinks, and only then
 * are positions read from the views. Each test works in a fresh temporary folder.
 */
#include "AppFixture.h"
#include "ScanWaiting.h"
#include "TemporarySettings.h"

#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CardColumnView.h"
#include "canvas/NodeCanvasView.h"
#include "look/ElidedTitle.h"
#include "properties/ElidedLabel.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyRowView.h"
#include "properties/WrappedTitle.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"

#include <QHelpEvent>
#include <QToolTip>

using namespace velorin;
using app::MainWindow;
using test::writeFile;

namespace {

const QString longFileName = QStringLiteral("a-stylesheet-whose-name-is-far-too-long-for-any-column.css");
// The tooltips are compared with this very string, so it has to be spelled the way the views give
// back a selector list, with a comma and one space between the parts.
const QString longSelector =
    QStringLiteral(".navigation-bar > .item-with-a-long-class-name:hover, .another-long-selector-in-the-same-list, "
                   ".and-a-third-one-to-make-sure-it-needs-more-than-three-lines-of-the-panel");
const QString longValue = QStringLiteral("0 0 0 1px rgba(0, 0, 0, 0.1), 0 2px 4px rgba(0, 0, 0, 0.2), "
                                         "0 8px 16px rgba(0, 0, 0, 0.3)");

// What a tooltip at position of widget says: the text shown, or nothing.
QString toolTipAt(QWidget *widget, const QPoint &position)
{
    QToolTip::hideText();
    // The event is sent directly, so the answer is there when sendEvent returns, with no mouse
    // movement and no hover delay.
    QHelpEvent event(QEvent::ToolTip, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Text cut to fit a narrow window can still be read whole: every title,
// name and value that ends in an ellipsis shows all of itself in a tooltip.
class tst_CutText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cutTextReadsWhole();

private:
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_CutText::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void tst_CutText::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The file holds one ruleset with one declaration, so the first ruleset is the one with the
    // long selector.
    QVERIFY(writeFile(
        path(QStringLiteral("site/") + longFileName),
        (longSelector + QStringLiteral(" {\n  box-shadow: ") + longValue + QStringLiteral(";\n}\n")).toUtf8()));
}

void tst_CutText::cleanup()
{
    // Windows close first, as they still work on the files that go with the folder.
    test::closeEverything();
    m_dir.reset();
}

void tst_CutText::cutTextReadsWhole()
{
    app::WindowConfig config;
    config.folderUrlPath = path(QStringLiteral("site"));
    auto *window = new MainWindow(config);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    test::waitForScans(*window->workspace());
    const workspace::WorkspacePtr workspace = window->workspace();
    // The file is selected only after the scan, and without one the next line would dereference a
    // null pointer.
    QTRY_VERIFY(workspace->selectedFile());
    const model::CSSRulesetPtr ruleset = workspace->selectedFile()->rulesets().first();
    workspace->setSelectedRuleset(ruleset);
    // expandedTo takes the larger value in each direction: a hint of 600 by 400 and a minimum of
    // 500 by 450 would give 600 by 450. This is as narrow as the window gets, so the long texts
    // are cut.
    window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
    QCoreApplication::processEvents();

    // The file's title over the cards.
    auto *title = window->findChild<look::ElidedTitle *>(QStringLiteral("fileTitle"));
    QVERIFY(title);
    QTRY_VERIFY(title->isElided());
    QCOMPARE(toolTipAt(title, title->rect().center()), longFileName);

    // The file's row in the sidebar.
    sidebar::SidebarTreeView *tree = window->findChild<sidebar::SidebarView *>()->treeView();
    const QModelIndex fileRow = tree->model()->index(0, 0);
    QVERIFY(fileRow.isValid());
    // The view receives its help events on the viewport, and visualRect is given in the viewport's
    // coordinates too.
    QCOMPARE(toolTipAt(tree->viewport(), tree->visualRect(fileRow).center()), longFileName);

    // The card.
    canvas::CardColumnView *column = window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    const QRect card = column->cardBodyRect(ruleset->id());
    QVERIFY(!card.isEmpty());
    // The point has to lie on the card's selector line, near its top left corner; elsewhere on the
    // card the tooltip need not be the selector.
    QCOMPARE(toolTipAt(column->viewport(), QPoint(card.left() + 30, card.top() + 12)), longSelector);

    // The panel's title, and the value cut in its row.
    auto *panel = window->findChild<properties::PropertyEditorView *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->title()->isCut());
    QCOMPARE(toolTipAt(panel->title(), panel->title()->rect().center()), longSelector);
    // Each cut label in a visible row has to show its whole text. The flag adds that the long
    // value was among them, since a panel without cut labels would otherwise pass untested.
    bool valueSeen = false;
    for (properties::PropertyRowView *row : panel->findChildren<properties::PropertyRowView *>()) {
        if (!row->isVisible())
            continue;
        for (properties::ElidedLabel *label : row->findChildren<properties::ElidedLabel *>()) {
            if (!label->isVisible() || !label->isElided())
                continue;
            // The row is asked, not the label, so the point is mapped: a label 100 wide that
            // starts at x 80 of its row is asked at x 129.
            const QPoint at = label->mapTo(row, label->rect().center());
            QCOMPARE(toolTipAt(row, at), label->text());
            valueSeen = valueSeen || label->text() == longValue;
        }
    }
    QVERIFY(valueSeen);
}

QTEST_MAIN(tst_CutText)
#include "tst_cuttext.moc"
