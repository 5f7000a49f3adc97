#pragma once

#include <memory>

namespace velorin::model {

class CSSFile;

// Marks input typed into an editor of a file that is not in its model yet
// (code typed and not merged, an open add row, a field being typed in): for
// as long as a hold lives, the file counts as having pending changes, so
// that a new version another program writes is not read over what the user
// is typing. When the last hold of the file goes, the file announces
// inputFinished(). Movable, not copyable; holds the file weakly.
class InputHold
{
public:
    InputHold() = default;
    explicit InputHold(const std::shared_ptr<CSSFile> &file);
    ~InputHold();
    InputHold(InputHold &&other) noexcept;
    InputHold &operator=(InputHold &&other) noexcept;
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // Whether this hold is on file.
    bool holds(const std::shared_ptr<CSSFile> &file) const
    {
        return file && !m_file.owner_before(file) && !file.owner_before(m_file);
    }
    // Lets the file go now, rather than when the hold is destroyed.
    void release();

private:
    std::weak_ptr<CSSFile> m_file;
};

} // namespace velorin::model
