#include "gui/waits/run_loop_wait.h"

#include <algorithm>
#include <memory>

#include "gui/binding/association_keys.h"
#include "gui/window/window_base.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace {

const LAssociationKey kEventPumpMarkerKey{"event pump marker"};

void SetMarker(int value) {
  appkit::Application::Shared().SetAssociatedObject(&kEventPumpMarkerKey,
                                                    std::make_shared<int>(value));
}

// User input that goes to a window: mouse buttons, moves, drags, enter and exit, keys, the
// scroll wheel and the other mouse button.
bool IsWindowInput(appkit::EventType type) {
  const auto n = static_cast<uint32_t>(type);
  return (n >= 1 && n <= 11) || n == 22 || n == 25 || n == 26 || n == 27;
}

}  // namespace

int EventPumpMarker() {
  auto marker = appkit::Application::Shared().AssociatedObjectAs<int>(&kEventPumpMarkerKey);
  return marker ? *marker : 1;
}

void PumpPendingEvents() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Application& app = appkit::Application::Shared();
  SetMarker(0);
  while (std::optional<appkit::Event> event =
             app.NextEventMatchingMask(appkit::kAnyEventMask, 0, /*dequeue=*/true)) {
    appkit::Window* modal = app.ModalWindow();
    appkit::Window* target = event->GetWindow();
    if (modal && target && target != modal && IsWindowInput(event->Type()))
      continue;
    app.SendEvent(*event);
  }
  SetMarker(1);
}

int RunLoopWaitFor(const std::function<bool()>& condition, bool timed, uint32_t timeoutMs) {
  APPKIT_CHECK_MAIN_THREAD();
  if (condition())
    return kWaitConditionMet;
  runloop::Loop& loop = runloop::Main();
  const int64_t start = loop.NowMs();
  for (;;) {
    if (timed) {
      const int64_t remaining = std::max<int64_t>(0, int64_t{timeoutMs} - (loop.NowMs() - start));
      (void)loop.RunFor(remaining, /*returnAfterSource=*/true);
      PumpPendingEvents();
      if (loop.NowMs() - start >= int64_t{timeoutMs})
        return kWaitTimedOut;
    } else {
      (void)loop.RunFor(runloop::kForever, /*returnAfterSource=*/true);
      PumpPendingEvents();
    }
    if (condition())
      return kWaitConditionMet;
  }
}

bool WaitWhileViewAttached(LWindowBase* window, uint32_t timeoutMs) {
  if (!window)
    return false;
  (void)RunLoopWaitFor([window] { return !window->IsAlive(); }, true, timeoutMs);
  return window->IsAlive();
}
