/*
 * Turns the open workspaces into stored session records and back again. Changes go through save(),
 * which updates the single-window keys and then the list. encodedList() builds that list afresh
 * from the registry on each write, so no copy is kept here that could go stale. The one piece of
 * shared state is the terminating flag: while it is set, rewriteList() does nothing, but
 * writeListNow() still writes.
 */
#include "WorkspaceSession.h"

#include "FilePaths.h"
#include "Workspace.h"
#include "WorkspaceRegistry.h"
#include "platform/UserDefaults.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace velorin::workspace::WorkspaceSession {

namespace {

QString lastFolderPathKey()
{
    return QStringLiteral("lastFolderPath");
}

QString lastSelectedFilePathKey()
{
    return QStringLiteral("lastSelectedFilePath");
}

QString lastSelectedRulesetSelectorKey()
{
    return QStringLiteral("lastSelectedRulesetSelector");
}

QString sessionWindowsKey()
{
    return QStringLiteral("sessionWindows");
}

// Set once the application is about to quit; see isTerminating().
bool terminating = false;

// The list writeListNow() writes, encoded.
QByteArray encodedList()
{
    QList<SessionWindow> records;
    for (const WorkspacePtr &workspace : WorkspaceRegistry::shared().all()) {
        // A record is keyed by its folder, so a workspace without one adds nothing to the list.
        if (!workspace->folderUrl())
            continue;
        SessionWindow record;
        record.folder = FilePaths::path(*workspace->folderUrl());
        if (workspace->selectedFile())
            record.selectedFile = FilePaths::path(workspace->selectedFile()->url());
        if (workspace->selectedRuleset())
            record.selectedRuleset = workspace->selectedRuleset()->selector();
        records.append(std::move(record));
    }

    // One record per folder text, the last one winning, in registry order.
    QSet<QString> seen;
    QList<SessionWindow> kept;
    // Walking backwards makes the first hit for a folder its last record. For A1, B, A2 this keeps
    // A2, B, and the reversal below gives B, A2.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if (!seen.contains(it->folder)) {
            seen.insert(it->folder);
            kept.append(*it);
        }
    }
    std::reverse(kept.begin(), kept.end());
    return SessionWindow::encodeList(kept);
}

} // namespace

void save(const Workspace &workspace)
{
    // Coalesced: a selection can change many times a second, and each write
    // would rewrite the whole settings file.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (workspace.folderUrl())
        defaults.setStringSoon(lastFolderPathKey(), FilePaths::path(*workspace.folderUrl()));
    // With no selected file the key is removed rather than left, or readList() could pair the
    // folder with an earlier selection. The ruleset key is treated the same way.
    if (workspace.selectedFile())
        defaults.setStringSoon(lastSelectedFilePathKey(), FilePaths::path(workspace.selectedFile()->url()));
    else
        defaults.removeSoon(lastSelectedFilePathKey());
    if (workspace.selectedRuleset())
        defaults.setStringSoon(lastSelectedRulesetSelectorKey(), workspace.selectedRuleset()->selector());
    else
        defaults.removeSoon(lastSelectedRulesetSelectorKey());
    rewriteList();
}

void rememberFolder(const QUrl &folder)
{
    platform::UserDefaults::standard().setString(lastFolderPathKey(), FilePaths::path(folder));
}

void forgetSingleWindowKeys()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.remove(lastFolderPathKey());
    defaults.remove(lastSelectedFilePathKey());
    defaults.remove(lastSelectedRulesetSelectorKey());
}

void rewriteList()
{
    // Only the write is delayed: the list is encoded during this call, so it shows the registry as
    // it is now. Setting the flag first keeps later calls from replacing the stored list as
    // workspaces go away.
    if (!terminating)
        platform::UserDefaults::standard().setBytesSoon(sessionWindowsKey(), encodedList());
}

void writeListNow()
{
    // Also writes what the coalesced writes left waiting.
    platform::UserDefaults::standard().setBytes(sessionWindowsKey(), encodedList());
}

void flush()
{
    platform::UserDefaults::standard().flush();
}

QList<SessionWindow> readList()
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (const std::optional<QByteArray> stored = defaults.bytes(sessionWindowsKey())) {
        // A list that decodes is returned even when it is empty. Only a missing or undecodable one
        // falls through to the single-window keys.
        if (std::optional<QList<SessionWindow>> windows = SessionWindow::decodeList(*stored))
            return std::move(*windows);
    }
    if (const std::optional<QString> folder = defaults.string(lastFolderPathKey())) {
        // The folder alone is enough for a record; an absent file or ruleset key leaves that field
        // unset.
        return {SessionWindow{*folder, defaults.string(lastSelectedFilePathKey()),
                              defaults.string(lastSelectedRulesetSelectorKey())}};
    }
    return {};
}

bool isTerminating()
{
    return terminating;
}

void setTerminating(bool isTerminating)
{
    terminating = isTerminating;
}

} // namespace velorin::workspace::WorkspaceSession
