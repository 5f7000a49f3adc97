#pragma once

#include "platform/Alerts.h"

namespace velorin::app {

// The application's alerts and choosers, as Qt dialogs.
class WidgetAlerts : public platform::Alerts
{
public:
    std::optional<QUrl> chooseFolder(const platform::FolderPanelRequest &request) override;
    std::optional<qsizetype> runAlert(const platform::AlertRequest &request) override;
};

} // namespace velorin::app
