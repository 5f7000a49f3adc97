// A launch of the application that a test ends with a signal, as a logout, a
// shutdown or `kill` would: the same Application, windows and instance
// channel as the program, with the settings in a file the test names.
//
// Arguments: the settings file, the folder, the file to choose first, and
// optionally the file to choose next ("-" for none), "--auto-save" and
// "--edit VALUE" (sets the first value of the chosen file). Once the first
// file is chosen, the session is written to the settings file; then the next
// file is chosen and the edit made, and "ready" is printed. After that, every
// later choice (such as a file a second launch hands over) prints "chose
// PATH". The program listens on the instance channel of its runtime folder.

#include "Application.h"
#include "InstanceChannel.h"
#include "MainWindow.h"
#include "model/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace velorin;

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qtApplication(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool autoSave = arguments.removeAll(QStringLiteral("--auto-save")) > 0;
    QString edit;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--edit")); at >= 0 && at + 1 < arguments.size()) {
        edit = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    if (arguments.size() < 3)
        return 2;
    const QString folder = arguments.at(1);
    const QString first = arguments.at(2);
    const QString next = arguments.size() > 3 && arguments.at(3) != u"-" ? arguments.at(3) : QString();

    platform::UserDefaults::setStandardFile(arguments.at(0));
    model::AppPreferences::shared().setAutoSave(autoSave);
    model::AppPreferences::shared().setRestoreSession(false);

    app::InstanceChannel channel(app::InstanceChannel::defaultServerName());
    if (channel.start({}) != app::InstanceChannel::Role::Running)
        return 3;
    app::Application application;
    application.listenForTerminationSignals();
    QObject::connect(&channel, &app::InstanceChannel::pathsReceived, &application, &app::Application::openPaths);

    // Opened here rather than by the window's own delayed choice, which
    // could come after the next one.
    const workspace::WorkspacePtr workspace = application.openEmptyWindow()->workspace();
    workspace->openFolder(QUrl::fromLocalFile(folder));
    workspace->selectFile(QUrl::fromLocalFile(first));
    enum class Stage { WaitingForFirst, Steps, Ready };
    Stage stage = Stage::WaitingForFirst;
    const auto chosenPath = [&workspace] {
        return workspace->selectedFile() ? workspace->selectedFile()->url().toLocalFile() : QString();
    };
    const auto becomeReady = [&stage] {
        stage = Stage::Ready;
        say(QStringLiteral("ready"));
    };
    const auto steps = [&] {
        workspace::Workspace::flushSession();
        if (!next.isEmpty())
            workspace->selectFile(QUrl::fromLocalFile(next));
        const model::CSSFilePtr file = workspace->selectedFile();
        if (edit.isEmpty() || !file) {
            becomeReady();
            return;
        }
        QObject::connect(file.get(), &model::CSSFile::dirtyChanged, &application, [&becomeReady](bool dirty) {
            if (dirty)
                becomeReady();
        });
        file->rulesets().first()->modifyProperties(
            [&edit](QList<model::CSSProperty> &properties) { properties.first().value = edit; });
        file->markChanged();
    };
    QObject::connect(workspace.get(), &workspace::Workspace::selectedFileChanged, &application, [&] {
        switch (stage) {
        case Stage::WaitingForFirst:
            if (chosenPath() == first) {
                stage = Stage::Steps;
                QTimer::singleShot(0, &application, steps);
            }
            break;
        case Stage::Steps:
            break;
        case Stage::Ready:
            say(QStringLiteral("chose ") + chosenPath());
            break;
        }
    });
    return QApplication::exec();
}
