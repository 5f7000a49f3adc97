/*
 * Shows a real SidebarView on a temporary folder and lets tests find its rows, click them and use
 * their context menus. A test calls show() on a ShownSidebar first, because the view and its model
 * exist only after that, and then names rows by display path. Tests that depend on keyboard focus
 * call activate() as well. Test classes derive from SidebarViewFixture, which sets up temporary
 * settings before a folder is opened.
 */
#pragma once

#include "SidebarFixture.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "look/Accessibility.h"
#include "model/CSSFile.h"
#include "sidebar/SidebarController.h"
#include "sidebar/SidebarDelegate.h"
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarTreeView.h"
#include "sidebar/SidebarView.h"
#include "workspace/RecentFoldersStore.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace velorin::sidebar;
using velorin::model::CSSFilePtr;
using velorin::test::editFirstValue;
using velorin::test::letOneTurnPass;
using velorin::test::modelLines;
using velorin::test::OpenedFolder;
using velorin::test::rowAt;
using velorin::test::ScriptedAlerts;
using velorin::workspace::RecentFoldersStore;

namespace {
// How the focus leaves an open rename field.
enum class Leave { ClickEmptySpace, ClickOtherFile, Tab, OtherWindow, PopupMenu };
} // namespace
// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. It lets Leave be a column type in a test table.
Q_DECLARE_METATYPE(Leave)

namespace {

// A sidebar shown on a folder opened from entries.
struct ShownSidebar
{
    // The order of these members matters. They are destroyed from last to first, so the tester
    // goes before the model it watches, and the view before the workspace it was given as a plain
    // pointer.
    OpenedFolder folder;
    std::unique_ptr<SidebarView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    bool show(const QList<std::pair<QString, QByteArray>> &entries)
    {
        if (!folder.open(entries))
            return false;
        view = std::make_unique<SidebarView>(folder.workspace.get());
        // Watches the model for as long as the sidebar lives and reports a broken model rule as a
        // failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        view->resize(280, 600);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    // Brings the sidebar's window to the front with keyboard focus, as the
    // user's window would be.
    bool activate() const
    {
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get());
    }

    SidebarTreeView *tree() const { return view->treeView(); }
    SidebarModel *model() const { return view->model(); }
    QModelIndex row(const QString &path) const { return rowAt(*model(), path); }

    // The middle of the row's name, in viewport coordinates.
    QPoint namePoint(const QModelIndex &index) const
    {
        // The delegate says where the name lies within the row, so clicks follow its layout
        // instead of a copied offset.
        const auto *delegate = qobject_cast<SidebarDelegate *>(tree()->itemDelegate());
        return delegate->nameRect(tree()->visualRect(index), index).center();
    }
    QPoint glyphPoint(const QModelIndex &index) const
    {
        const QRect rect = tree()->visualRect(index);
        // Eight pixels in from the row's left edge: a row starting at x = 20 is hit at x = 28.
        return {rect.left() + 8, rect.center().y()};
    }
    void click(const QModelIndex &index, Qt::KeyboardModifiers modifiers = {}) const
    {
        // Item views take mouse input on their viewport, and visualRect() is in the viewport's
        // coordinates too.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, namePoint(index));
    }

    QLineEdit *renameField(const QModelIndex &index) const
    {
        // Null when no line edit is open on the row, so tests use the result as a yes or no.
        return qobject_cast<QLineEdit *>(tree()->indexWidget(index));
    }

    QStringList menuTitles(const QModelIndex &index) const
    {
        std::unique_ptr<QMenu> menu(view->controller()->contextMenu(index, nullptr));
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }
    // Triggers the item of the row's context menu; false when it is absent
    // or disabled.
    bool trigger(const QModelIndex &index, const QString &title) const
    {
        std::unique_ptr<QMenu> menu(view->controller()->contextMenu(index, nullptr));
        for (QAction *action : menu->actions()) {
            if (action->text() == title && action->isEnabled()) {
                // The action runs while its menu is still alive; the menu is deleted on return.
                action->trigger();
                return true;
            }
        }
        return false;
    }
};

// The first value, 1px, is what the revert test expects to find again, so the first declaration
// must stay as it is.
const QByteArray styles = ":root { --a: 1px; } a { color: red; }";

} // namespace

class SidebarViewFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

protected:
    // Built together with the test object, and so before a test function can open a folder.
    velorin::test::TemporarySettings m_settings;
};

inline void SidebarViewFixture::initTestCase()
{
    // A failure here keeps QtTest from running the test functions.
    QVERIFY(m_settings.isValid());
}
