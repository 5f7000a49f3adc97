#pragma once

namespace velorin::test {

// Lets the current turn of the main event loop end. It queues one call on the
// main thread and turns the loop until that call has run, so every event,
// queued call and 0-ms timer posted before it (such as the end of the undo
// manager's entry for the turn or a deferred markChanged()) has been handled
// when it returns true, along with deleteLater() requests. Steps that those
// post in turn, and timers with a delay, may still be waiting. False when
// the call has not run after five seconds.
[[nodiscard]] bool letOneTurnPass();

} // namespace velorin::test
