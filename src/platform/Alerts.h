#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace velorin::platform {

// What a folder chooser shows. The chooser always offers existing folders
// only, one at a time, and lets the user create a folder in it.
struct FolderPanelRequest
{
    QString prompt;  // title of the default button
    QString message; // tells the user what to choose
    // The window that asks, for placing the chooser; the chooser is
    // application-modal either way. May be null.
    QPointer<QObject> window;
};

// One button of an alert.
struct AlertButton
{
    enum class Role {
        Default,     // answers Return (the first of them)
        Destructive, // throws work away ("Don't Save"); never answers Return
        Cancel,      // answers Escape, and Return when no button is Default
    };

    QString title;
    Role role = Role::Default;
};

// A modal question or notice. The texts are shown as plain text, never
// interpreted as markup, since they often carry file names.
struct AlertRequest
{
    enum class Style {
        Warning,       // asks before something that cannot be taken back
        Informational, // reports what happened
        Error,         // reports what failed (a write, a creation, a move)
    };

    Style style = Style::Warning;
    QString message;         // the headline
    QString informativeText; // the explanation below it
    // In the order the application lists them; the first is the one the
    // user is steered to.
    QList<AlertButton> buttons;
    // The window that asks, for placing the alert; the alert is
    // application-modal either way. May be null.
    QPointer<QObject> window;
};

// Every modal question the application puts to the user goes through the
// one installed Alerts object, so that tests can script the answers. The
// production implementation lives with the widgets; this layer knows none.
class Alerts
{
public:
    virtual ~Alerts();

    // Runs the chooser to its end and returns the chosen folder, or nullopt
    // when the user cancelled.
    virtual std::optional<QUrl> chooseFolder(const FolderPanelRequest &request) = 0;

    // Runs the alert to its end and returns the index in request.buttons of
    // the button that answered it, or nullopt when it was dismissed without
    // one.
    virtual std::optional<qsizetype> runAlert(const AlertRequest &request) = 0;

    // The installed implementation, or null before one is installed (then
    // every question counts as cancelled).
    static Alerts *current();
    // Installs alerts (not owned; it must outlive its use), or uninstalls with
    // null. Main thread only.
    static void setCurrent(Alerts *alerts);
};

} // namespace velorin::platform
