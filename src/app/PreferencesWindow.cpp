#include "PreferencesWindow.h"

#include "model/AppPreferences.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velorin::app {

PreferencesWindow::PreferencesWindow(model::AppPreferences &preferences, QWidget *parent)
    : QWidget(parent, Qt::Window)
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

PreferencesWindow *PreferencesWindow::showShared()
{
    static QPointer<PreferencesWindow> shared;
    if (!shared) {
        shared = new PreferencesWindow(model::AppPreferences::shared());
        // Closing keeps nothing: every flip is stored already.
        shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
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
