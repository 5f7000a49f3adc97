#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <QString>

namespace velorin::test {

// Alerts that answer from a script and remember what was asked. Installs
// itself for its lifetime.
class ScriptedAlerts : public platform::Alerts
{
public:
    ScriptedAlerts();
    ~ScriptedAlerts() override;

    // The answers of the next folder choosers, in order; nullopt is Cancel.
    // A chooser with no answer left is cancelled.
    QList<std::optional<QUrl>> folderAnswers;
    // Every folder chooser shown, in order.
    QList<platform::FolderPanelRequest> folderRequests;

    // The answers of the next alerts, in order, as the title of the button
    // pressed; nullopt dismisses the alert without a button. An alert with
    // no answer left, or whose answer names none of its buttons, is
    // dismissed.
    QList<std::optional<QString>> alertAnswers;
    // Every alert shown, in order.
    QList<platform::AlertRequest> alertRequests;

    std::optional<QUrl> chooseFolder(const platform::FolderPanelRequest &request) override;
    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override;

    // The button titles of request, in order.
    static QStringList buttonTitles(const platform::AlertRequest &request);
};

} // namespace velorin::test
