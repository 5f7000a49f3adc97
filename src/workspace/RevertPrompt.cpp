/*
 * Puts a yes-or-no question before a revert and acts on the answer only if the workspace and the
 * file are both still there. The file is held weakly while the alert is up, so the question does
 * not keep it alive.
 */
#include "RevertPrompt.h"

#include "Workspace.h"
#include "platform/Alerts.h"

#include <QCoreApplication>
#include <QPointer>

namespace velorin::workspace {

void confirmRevert(Workspace &workspace, const model::CSSFilePtr &file, QObject *window)
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!file || !alerts)
        return;
    const auto tr = [](const char *text) { return QCoreApplication::translate("RevertPrompt", text); };
    platform::AlertRequest request;
    request.style = platform::AlertRequest::Style::Warning;
    request.message = tr("Revert \"%1\" to saved version?").arg(file->name());
    request.informativeText = tr("Your unsaved changes will be lost.");
    request.buttons = {{tr("Revert"), platform::AlertButton::Role::Default},
                       {tr("Cancel"), platform::AlertButton::Role::Cancel}};
    request.window = window;
    const QPointer<Workspace> alive(&workspace);
    const std::weak_ptr<model::CSSFile> named = file;
    // The answer is an index into request.buttons, so 0 is "Revert" and must stay the first
    // button.
    if (alerts->runAlert(request) != 0 || !alive)
        return;
    // Decided now, not when the question was put: the selection may have
    // moved, or the file gone, meanwhile.
    const model::CSSFilePtr target = named.lock();
    if (!target || !workspace.files().contains(target))
        return;
    // The workspace's own path clears the selected ruleset first, because a revert replaces the
    // rulesets.
    if (target == workspace.selectedFile())
        workspace.revertCurrentFile();
    else
        target->revert();
}

} // namespace velorin::workspace
