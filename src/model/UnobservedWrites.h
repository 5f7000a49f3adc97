#pragma once

// A scope in which the writes of one thread to the stylesheet model are not
// counted as edits (see ModelRevision.h). Its own type because parsers that
// make throwaway rulesets hold it without caring about revisions.

namespace velorin::model {

// While one is alive on a thread, writes on that thread leave the revision
// as it is: for a parse whose rulesets are only read and then dropped, never
// put into a file, so that a view watching the revision does not take
// another thread's throwaway objects for an edit of the model.
class UnobservedWrites
{
public:
    UnobservedWrites();
    ~UnobservedWrites();
    UnobservedWrites(const UnobservedWrites &) = delete;
    UnobservedWrites &operator=(const UnobservedWrites &) = delete;

    // Whether one is alive on the calling thread. Asked on every write of
    // the model, so the count is read in place.
    static bool isActive() { return m_depth != 0; }

private:
    static inline thread_local int m_depth = 0; // alive on this thread
};

} // namespace velorin::model
