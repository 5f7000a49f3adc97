/*
 * Stands in for the program's alerts, taking answers from the front of two lists and recording
 * each request. A request is recorded before its answer is looked up, so cancelled ones are kept
 * too.
 */
#include "ScriptedAlerts.h"

#include <QStringList>

namespace velorin::test {

ScriptedAlerts::ScriptedAlerts()
{
    Alerts::setCurrent(this);
}

ScriptedAlerts::~ScriptedAlerts()
{
    // Another instance may have been installed since; it then stays in place.
    if (Alerts::current() == this)
        Alerts::setCurrent(nullptr);
}

std::optional<QUrl> ScriptedAlerts::chooseFolder(const platform::FolderPanelRequest &request)
{
    folderRequests.append(request);
    if (folderAnswers.isEmpty())
        return std::nullopt;
    return folderAnswers.takeFirst();
}

std::optional<qsizetype> ScriptedAlerts::runAlert(const platform::AlertRequest &request)
{
    alertRequests.append(request);
    if (alertAnswers.isEmpty())
        return std::nullopt;
    const std::optional<QString> answer = alertAnswers.takeFirst();
    if (!answer)
        return std::nullopt;
    // The title must match exactly, and the first of two equal titles wins. With buttons "Save"
    // and "Cancel", the answer "Cancel" returns 1.
    const qsizetype index = buttonTitles(request).indexOf(*answer);
    if (index < 0)
        return std::nullopt;
    return index;
}

QStringList ScriptedAlerts::buttonTitles(const platform::AlertRequest &request)
{
    QStringList titles;
    for (const platform::AlertButton &button : request.buttons)
        titles.append(button.title);
    return titles;
}

} // namespace velorin::test
