#pragma once

#include "ScanWaiting.h"
#include "AppFixture.h"
#include "ScratchMount.h"
#include "ScriptedAlerts.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "MainWindow.h"
#include "PreferencesWindow.h"
#include "WindowCommands.h"
#include "canvas/CanvasController.h"
#include "platform/UndoManager.h"
#include "workspace/RecentFoldersStore.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>

#include <cerrno>
#include <cstring>
#include <functional>

Q_DECLARE_METATYPE(velorin::workspace::CanvasTab)

using namespace velorin;
using app::Application;
using app::MainWindow;
using app::WindowCommands;
using test::editFirstValue;
using test::fileAt;

namespace {

// Alerts that run some work while an alert is up, as the user's other
// windows and the folder watcher may while a sheet waits for an answer.
class InterruptedAlerts : public test::ScriptedAlerts
{
public:
    std::function<void()> whileAsking;

    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override
    {
        if (whileAsking)
            whileAsking();
        return ScriptedAlerts::runAlert(request);
    }
};

inline QString firstValue(const model::CSSFilePtr &file)
{
    if (!file || file->rulesets().isEmpty() || file->rulesets().first()->properties().isEmpty())
        return {};
    return file->rulesets().first()->properties().first().value;
}

// A line edit as the X11 key scheme makes it: Ctrl+Y is no key of its own,
// neither claimed before the shortcuts nor handled when pressed.
class FieldWithoutCtrlY : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isCtrlY(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (isCtrlY(event))
            event->ignore();
        else
            QLineEdit::keyPressEvent(event);
    }

private:
    static bool isCtrlY(const QKeyEvent *event)
    {
        return event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    }
};

} // namespace

// The menu bar of a window: the File commands and their enabled states, the
// folder chooser, the revert sheet, quitting, and the Edit menu's undo.

class WindowCommandsFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

public Q_SLOTS:
    // Stands in for the desktop's web browser.
    void openedUrl(const QUrl &url) { m_openedUrls.append(url); }

protected:
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }
    MainWindow *windowOn(const QString &folder);

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_application;
    int m_quitRequests = 0;
    QList<QUrl> m_openedUrls;
};

inline void WindowCommandsFixture::initTestCase()
{
    test::ScratchMount::isolateMounts();
    QVERIFY(m_settings.isValid());
}

inline void WindowCommandsFixture::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(test::makeEntries(path(QStringLiteral("site")), {QStringLiteral("a.css"), QStringLiteral("b.css")}));
    QVERIFY(test::makeEntries(path(QStringLiteral("other")), {QStringLiteral("c.css")}));
    QVERIFY(test::makeEntries(path(QStringLiteral("bare")), {QStringLiteral("notes.txt")}));
    m_application = std::make_unique<Application>();
    m_quitRequests = 0;
    m_application->setQuitHandler([this] { ++m_quitRequests; });
    workspace::RecentFoldersStore::shared().clear();
    m_openedUrls.clear();
}

inline void WindowCommandsFixture::cleanup()
{
    m_application.reset();
    test::closeEverything();
    m_dir.reset();
}

// A window on folder, or without a folder when folder is empty.
inline MainWindow *WindowCommandsFixture::windowOn(const QString &folder)
{
    if (folder.isEmpty())
        return m_application->openEmptyWindow();
    MainWindow *window = m_application->openWindow(QUrl::fromLocalFile(path(folder)), std::nullopt);
    if (window)
        test::waitForScans(*window->workspace());
    return window;
}
