#include "SavesUnderWay.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <memory>

namespace velorin::app::SavesUnderWay {

namespace {

// One entry per save, so that two saves of one file both end.
QList<std::weak_ptr<model::CSSFile>> &underWay()
{
    static QList<std::weak_ptr<model::CSSFile>> saves;
    return saves;
}

} // namespace

void started(const model::CSSFilePtr &file)
{
    if (file)
        underWay().append(file);
}

void ended(const model::CSSFile *file)
{
    QList<std::weak_ptr<model::CSSFile>> &saves = underWay();
    saves.removeIf([](const std::weak_ptr<model::CSSFile> &save) { return save.expired(); });
    const auto found = std::find_if(saves.begin(), saves.end(), [file](const std::weak_ptr<model::CSSFile> &save) {
        return save.lock().get() == file;
    });
    if (found != saves.end())
        saves.erase(found);
}

bool isUnderWay(const QList<model::CSSFilePtr> &files)
{
    const QList<std::weak_ptr<model::CSSFile>> &saves = underWay();
    return std::any_of(saves.cbegin(), saves.cend(), [&files](const std::weak_ptr<model::CSSFile> &save) {
        const model::CSSFilePtr file = save.lock();
        return file && (files.isEmpty() || files.contains(file));
    });
}

void waitFor(const QList<model::CSSFilePtr> &files)
{
    // Every step of a save ends by a call posted to this thread, which
    // wakes the wait.
    while (isUnderWay(files))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

} // namespace velorin::app::SavesUnderWay
