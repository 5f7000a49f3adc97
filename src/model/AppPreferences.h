#pragma once

#include <QObject>

namespace velorin::platform {
class UserDefaults;
}

namespace velorin::model {

// The four user settings, shared by every window of the process.
//
// Each setting is read once from the user defaults when the object is
// created; a key that is absent or does not hold a boolean leaves the default.
// Every write, also one of the value already held, stores the value, writes it
// to the user defaults at once and then emits changed(), so a slot reads the
// new value both here and in the defaults.
class AppPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool restoreSession READ restoreSession WRITE setRestoreSession NOTIFY changed)
    Q_PROPERTY(bool autoSave READ autoSave WRITE setAutoSave NOTIFY changed)
    Q_PROPERTY(bool showColorSwatches READ showColorSwatches WRITE setShowColorSwatches NOTIFY changed)
    Q_PROPERTY(bool showNodeStyling READ showNodeStyling WRITE setShowNodeStyling NOTIFY changed)

public:
    // The application's instance over UserDefaults::standard(), created on
    // first use and kept until the process ends.
    static AppPreferences &shared();

    // A separate instance over defaults, which must outlive it. The
    // application uses shared(); this exists for tests.
    explicit AppPreferences(platform::UserDefaults &defaults, QObject *parent = nullptr);

    // Reopen the windows of the last session at launch. Default on.
    bool restoreSession() const { return m_restoreSession; }
    void setRestoreSession(bool on);

    // Save an edited file a second after its last change. Default off.
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on);

    // Offer a colour swatch beside colour values. Default on.
    bool showColorSwatches() const { return m_showColorSwatches; }
    void setShowColorSwatches(bool on);

    // Preview each ruleset's own styles on its card. Default on.
    bool showNodeStyling() const { return m_showNodeStyling; }
    void setShowNodeStyling(bool on);

Q_SIGNALS:
    void changed();

private:
    void write(bool &field, bool value, QStringView key);

    platform::UserDefaults &m_defaults; // not owned
    bool m_restoreSession = true;
    bool m_autoSave = false;
    bool m_showColorSwatches = true;
    bool m_showNodeStyling = true;
};

} // namespace velorin::model
