#pragma once

#include <memory>

namespace velorin::model {

class CSSFile;

// Keeps a file's auto-save waiting while an edit of it is open (a value
// being typed, a picker being dragged): what the model holds meanwhile is
// not what the user means to keep. When the last hold of the file goes, the
// file saves itself as after an edit, if it has unsaved changes then; an
// edit taken back leaves nothing to save. Movable, not copyable; holds the
// file weakly.
class AutoSaveHold
{
public:
    AutoSaveHold() = default;
    explicit AutoSaveHold(const std::shared_ptr<CSSFile> &file);
    ~AutoSaveHold();
    AutoSaveHold(AutoSaveHold &&other) noexcept;
    AutoSaveHold &operator=(AutoSaveHold &&other) noexcept;
    AutoSaveHold(const AutoSaveHold &) = delete;
    AutoSaveHold &operator=(const AutoSaveHold &) = delete;

    // Lets the file go now, rather than when the hold is destroyed.
    void release();

private:
    std::weak_ptr<CSSFile> m_file;
};

} // namespace velorin::model
