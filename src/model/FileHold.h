#pragma once

#include <memory>
#include <utility>

namespace velorin::model {

class CSSFile;

// What a FileHold keeps a file from doing while it lives.
enum class HoldKind {
    // Auto-save waits while an edit of the file is open (a value being
    // typed, a picker being dragged): what the model holds meanwhile is not
    // what the user means to keep. When the last hold goes, the file saves
    // itself as after an edit, if it has unsaved changes then; an edit taken
    // back leaves nothing to save.
    AutoSave,
    // Input typed into an editor of the file is not in its model yet (code
    // typed and not merged, an open add row, a field being typed in): the
    // file counts as having pending changes, so that a new version another
    // program writes is not read over what the user is typing. When the last
    // hold goes, the file announces inputFinished().
    Input,
};

void takeHold(CSSFile &file, HoldKind kind);
void giveHold(CSSFile &file, HoldKind kind);

// A hold of one kind on a file, given back when destroyed or released.
// Movable, not copyable; holds the file weakly.
template<HoldKind Kind>
class FileHold
{
public:
    FileHold() = default;
    explicit FileHold(const std::shared_ptr<CSSFile> &file)
        : m_file(file)
    {
        if (file)
            takeHold(*file, Kind);
    }
    ~FileHold() { release(); }
    FileHold(FileHold &&other) noexcept
        : m_file(std::exchange(other.m_file, {}))
    {
    }
    FileHold &operator=(FileHold &&other) noexcept
    {
        if (this != &other) {
            release();
            m_file = std::exchange(other.m_file, {});
        }
        return *this;
    }
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;

    // Whether this hold is on file.
    bool holds(const std::shared_ptr<CSSFile> &file) const
    {
        return file && !m_file.owner_before(file) && !file.owner_before(m_file);
    }
    // Lets the file go now, rather than when the hold is destroyed.
    void release()
    {
        if (const std::shared_ptr<CSSFile> file = std::exchange(m_file, {}).lock())
            giveHold(*file, Kind);
    }

private:
    std::weak_ptr<CSSFile> m_file;
};

using AutoSaveHold = FileHold<HoldKind::AutoSave>;
using InputHold = FileHold<HoldKind::Input>;

} // namespace velorin::model
