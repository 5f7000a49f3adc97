/*
 * Pairs each hold placed on a file with one release, also when the hold is moved.
 */
#include "AutoSaveHold.h"

#include "CSSFile.h"

#include <utility>

namespace velorin::model {

AutoSaveHold::AutoSaveHold(const std::shared_ptr<CSSFile> &file)
    : m_file(file)
{
    if (file)
        file->holdAutoSave();
}

AutoSaveHold::~AutoSaveHold()
{
    release();
}

AutoSaveHold::AutoSaveHold(AutoSaveHold &&other) noexcept
    : m_file(std::exchange(other.m_file, {}))
{
}

AutoSaveHold &AutoSaveHold::operator=(AutoSaveHold &&other) noexcept
{
    if (this != &other) {
        // The file held until now must be let go before its pointer is overwritten.
        release();
        m_file = std::exchange(other.m_file, {});
    }
    return *this;
}

void AutoSaveHold::release()
{
    // Emptying m_file first makes a second release() do nothing.
    if (const std::shared_ptr<CSSFile> file = std::exchange(m_file, {}).lock())
        file->releaseAutoSave();
}

} // namespace velorin::model
