#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace velorin::platform {

// A copy of part of a text, made on another thread before an edit needs it.
//
// A long line that views the text it was read from must be copied into a
// text of its own (withRoomToGrow()) before it can be edited in place, and
// for a data: URI of ten million characters that copy, most of it the first
// touch of fresh pages, is the cost of the first key. Asked for where the
// user is about to type (the caret was put in the line), the copy is made
// off the main thread, into room asked for on the calling thread; the edit takes it if it still copies the
// characters it views, waiting for the rest of it when it is under way, and
// copies them itself otherwise (when the copy has not begun, it never will).
//
// Main thread only, but for the copying. One copy at a time: asking for
// another drops the one before, done or not, so that moving from one long
// line to the next holds one copy, not one for each.
class CopyAhead
{
public:
    CopyAhead() = default;
    CopyAhead(const CopyAhead &) = delete;
    CopyAhead &operator=(const CopyAhead &) = delete;
    // Moved, the copy goes with it; the one taking another's drops its own.
    CopyAhead(CopyAhead &&other) noexcept = default;
    CopyAhead &operator=(CopyAhead &&other) noexcept;
    ~CopyAhead();

    // Starts copying [from, from + count) of text, unless that copy is
    // already asked for; text is held until the copy is taken or dropped.
    void start(const QString &text, qsizetype from, qsizetype count);
    // The copy of [from, from + count) of text, when it was asked for and
    // has begun, waited for if it is not done (what is left of it takes less
    // than a copy made anew); nothing otherwise, and a copy asked for that
    // has not begun is not made. Taken once.
    std::optional<QString> take(const QString &text, qsizetype from, qsizetype count);
    // Lets go of the copy asked for, done or not.
    void drop();

    // Whether a copy is asked for and not taken or dropped (for tests).
    bool isPending() const { return m_job != nullptr; }
    // Whether the copy asked for is still to be made or being made.
    bool isUnderWay() const;
    // Waits until the copy asked for is done (for tests).
    void waitUntilDone() const;

private:
    struct Job;
    bool isFor(const QString &text, qsizetype from, qsizetype count) const;

    std::shared_ptr<Job> m_job;
};

} // namespace velorin::platform
