#pragma once

#include <cstdint>
#include <functional>

class LWindowBase;

// Waiting for something (a device, a window closing) without blocking the user interface: the
// main run loop keeps running and queued events keep being dispatched. Main thread only.

// Dispatches every queued event now (dequeued one by one, without waiting). While the application
// has a modal window, mouse, key and scroll-wheel events of any other window are dropped; events
// of no window, application-defined events and the rest are delivered. The application's
// event-pump marker is 0 while this runs and 1 afterwards.
void PumpPendingEvents();
// The event-pump marker: 1 before any pump and after each, 0 during one.
int EventPumpMarker();

// Results of RunLoopWaitFor.
constexpr int kWaitConditionMet = 1;
constexpr int kWaitTimedOut = 2;

// Tests `condition` first; then runs the main loop until one source has run, pumps the queued
// events and tests again, until the condition holds (kWaitConditionMet) or, when `timed`,
// `timeoutMs` have passed on the run loop's monotonic clock (kWaitTimedOut; the time-out is
// checked before the condition after each pass). Untimed, it waits for as long as it takes.
int RunLoopWaitFor(const std::function<bool()>& condition, bool timed, uint32_t timeoutMs);

// Runs the loop (RunLoopWaitFor) until the window's view is gone or detached or the window is
// closing, at most `timeoutMs`; true when the window is still open afterwards.
bool WaitWhileViewAttached(LWindowBase* window, uint32_t timeoutMs);
