/*
 * Matches the holdInput() made on a file with at most one releaseInput(), however often the hold
 * is moved or released.
 */
#include "InputHold.h"

#include "CSSFile.h"

#include <utility>

namespace velorin::model {

InputHold::InputHold(const std::shared_ptr<CSSFile> &file)
    : m_file(file)
{
    if (file)
        file->holdInput();
}

InputHold::~InputHold()
{
    release();
}

InputHold::InputHold(InputHold &&other) noexcept
    : m_file(std::exchange(other.m_file, {}))
{
}

InputHold &InputHold::operator=(InputHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_file = std::exchange(other.m_file, {});
    }
    return *this;
}

void InputHold::release()
{
    // m_file is emptied before the call, so a second release() finds nothing; lock() gives null
    // once the file is gone.
    if (const std::shared_ptr<CSSFile> file = std::exchange(m_file, {}).lock())
        file->releaseInput();
}

} // namespace velorin::model
