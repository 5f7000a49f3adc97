#include "PreferencesWindow.h"

#include "model/AppPreferences.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace velorin::app {

PreferencesWindow::PreferencesWindow(model::AppPreferences &preferences, QWidget *parent)
    : QDialog(parent)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("preferencesWindow"));
    setWindowTitle(tr("Preferences"));
    setFixedSize(420, 280);

    auto *general = new QGroupBox(tr("General"), this);
    m_restoreSession = new QCheckBox(tr("Restore last session on launch"), general);
    m_autoSave = new QCheckBox(tr("Auto-save on change"), general);
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(m_restoreSession);
    generalLayout->addWidget(m_autoSave);

    auto *canvas = new QGroupBox(tr("Canvas"), this);
    m_showNodeStyling = new QCheckBox(tr("Show ruleset node styling"), canvas);
    m_showColorSwatches = new QCheckBox(tr("Show color swatches"), canvas);
    auto *canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->addWidget(m_showNodeStyling);
    canvasLayout->addWidget(m_showColorSwatches);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(canvas);
    layout->addStretch();

    // A settings window with nothing to confirm closes like any other.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    refresh();
    connect(m_restoreSession, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setRestoreSession(on); });
    connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setAutoSave(on); });
    connect(m_showNodeStyling, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setShowNodeStyling(on); });
    connect(m_showColorSwatches, &QCheckBox::toggled, this,
            [this](bool on) { m_preferences.setShowColorSwatches(on); });
    connect(&m_preferences, &model::AppPreferences::changed, this, &PreferencesWindow::refresh);
}

PreferencesWindow *PreferencesWindow::showShared(QWidget *caller)
{
    static QPointer<PreferencesWindow> shared;
    QWidget *over = caller ? caller->window() : nullptr;
    if (!shared) {
        shared = new PreferencesWindow(model::AppPreferences::shared(), over);
        // Closing keeps nothing: every flip is stored already.
        shared->setAttribute(Qt::WA_DeleteOnClose);
    } else if (over && over != shared && shared->parentWidget() != over) {
        // It belongs to the window it was last opened over, so that closing
        // the window it was first opened from does not take it along. The
        // new parent hides it, and it opens again over that window.
        shared->setParent(over, shared->windowFlags());
    }
    shared->showOver(caller);
    return shared;
}

void PreferencesWindow::showOver(QWidget *caller)
{
    if (!isVisible()) {
        const QWidget *over = caller ? caller->window() : nullptr;
        QScreen *screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const QRect under = over ? over->frameGeometry() : area;
        QRect placed(QPoint(), size());
        placed.moveCenter(under.center());
        if (area.isValid()) {
            placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - width() + 1)));
            placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
        }
        move(placed.topLeft());
    }
    show();
    raise();
    activateWindow();
    // Qt shows the focus frame only once a key has moved the focus; the
    // window opens with the keyboard in it, so it shows at once.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        m_restoreSession->setFocus(Qt::ActiveWindowFocusReason);
    update();
}

void PreferencesWindow::refresh()
{
    // The boxes only show the values here; writing them back would be an echo.
    const QSignalBlocker blockRestore(m_restoreSession);
    const QSignalBlocker blockAutoSave(m_autoSave);
    const QSignalBlocker blockStyling(m_showNodeStyling);
    const QSignalBlocker blockSwatches(m_showColorSwatches);
    m_restoreSession->setChecked(m_preferences.restoreSession());
    m_autoSave->setChecked(m_preferences.autoSave());
    m_showNodeStyling->setChecked(m_preferences.showNodeStyling());
    m_showColorSwatches->setChecked(m_preferences.showColorSwatches());
}

} // namespace velorin::app
