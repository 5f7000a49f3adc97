#pragma once

#include <QWidget>

class QCheckBox;

namespace velorin::model {
class AppPreferences;
}

namespace velorin::app {

// The settings window: one check box per application preference. A flip is
// written to the preferences (and so to the user defaults) at once; there is
// nothing to confirm, and the boxes follow changes made elsewhere. Ctrl+W
// and Escape close it.
class PreferencesWindow : public QWidget
{
    Q_OBJECT

public:
    // preferences must outlive the window.
    explicit PreferencesWindow(model::AppPreferences &preferences, QWidget *parent = nullptr);

    // Shows the application's one settings window over the shared
    // preferences, creating it when none is open, and brings it to the front.
    static PreferencesWindow *showShared();

    QCheckBox *restoreSessionBox() const { return m_restoreSession; }
    QCheckBox *autoSaveBox() const { return m_autoSave; }
    QCheckBox *showNodeStylingBox() const { return m_showNodeStyling; }
    QCheckBox *showColorSwatchesBox() const { return m_showColorSwatches; }

private:
    void refresh();

    model::AppPreferences &m_preferences;  // not owned
    QCheckBox *m_restoreSession = nullptr; // owned (children)
    QCheckBox *m_autoSave = nullptr;
    QCheckBox *m_showNodeStyling = nullptr;
    QCheckBox *m_showColorSwatches = nullptr;
};

} // namespace velorin::app
