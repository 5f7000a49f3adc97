#pragma once

#include <QDialog>

class QCheckBox;

namespace velorin::model {
class AppPreferences;
}

namespace velorin::app {

// The settings window: one check box per application preference. A flip is
// written to the preferences (and so to the user defaults) at once; there is
// nothing to confirm, and the boxes follow changes made elsewhere. Ctrl+W
// and Escape close it. It is a dialog of the window it was last opened from,
// and opens over it.
class PreferencesWindow : public QDialog
{
    Q_OBJECT

public:
    // preferences must outlive the window.
    explicit PreferencesWindow(model::AppPreferences &preferences, QWidget *parent = nullptr);

    // Shows the application's one settings window over the shared
    // preferences, creating it (over caller's window, when given) when none
    // is open, and brings it to the front. Opened from another window, it
    // moves over that window and becomes its dialog.
    static PreferencesWindow *showShared(QWidget *caller = nullptr);

    // Shows the window centred over caller's window (on the primary screen
    // without one), kept on that screen, with the keyboard on its first box
    // and the focus frame shown there: a person who opened it from the menu
    // by keys goes on by keys. A window already shown stays where it is.
    void showOver(QWidget *caller);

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
