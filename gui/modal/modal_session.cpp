/*
 * Runs an application modal session in short passes so that main-thread work can keep a window
 * live. Begin creates the shared session or finds it through a pointer associated with the
 * window's view, and each LModalSession then holds a reference and raises the modal count for
 * itself. The waits alternate Poll, which runs one pass, with a bounded run of the main loop. End
 * drops the reference, and the last one dropped ends the application session.
 */
#include "gui/modal/modal_session.h"

#include <poll.h>

#include <vector>

#include "gui/modal/modal_depth.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

// The view that carries a window's session: the window's own view when it is embedded in
// another window, else its native window's content view.
const char kModalSessionKey = 0;

appkit::View* SessionView(LMacWindow* window) {
  if (window->window)
    return window->window->ContentView();
  return window->GetView();
}

// An embedded window has no native window of its own, so the one that contains its view is used,
// or null when the view is in none.
appkit::Window* NativeWindowOf(LMacWindow* window) {
  if (window->window)
    return window->window.get();
  appkit::View* view = window->GetView();
  return view ? view->GetWindow() : nullptr;
}

// Works on a copy because poll writes revents into its entries. The zero time-out makes it return
// at once; a hang-up or error on a descriptor also counts as readable, while a failed poll does
// not.
bool Readable(const pollfd* entries, uint64_t count) {
  std::vector<pollfd> copy(entries, entries + count);
  return poll(copy.data(), copy.size(), 0) > 0;
}

}  // namespace

// One application session shared by the session objects of a window; the last holder to let go
// ends it and clears the view's association.
struct LSharedModalSession : std::enable_shared_from_this<LSharedModalSession> {
  appkit::ModalSession session = nullptr;
  std::weak_ptr<appkit::View> view;

  ~LSharedModalSession() {
    appkit::Application::Shared().EndModalSession(session);
    // The association is a raw pointer that owns nothing, so it must be cleared before this object
    // goes. The view may have gone earlier, hence the weak reference.
    if (std::shared_ptr<appkit::View> v = view.lock())
      v->SetAssociatedPointer(&kModalSessionKey, nullptr);
  }
};

LModalSession::LModalSession(LMacWindow* window) : window_(window) {}

LModalSession::~LModalSession() {
  if (session_)
    End();
}

void LModalSession::Begin() {
  APPKIT_CHECK_MAIN_THREAD();
  done_ = false;
  if (!window_ || !window_->IsAlive()) {
    done_ = true;
    return;
  }
  if (!session_) {
    appkit::Window* native = NativeWindowOf(window_);
    appkit::View* view = SessionView(window_);
    if (!native || !view) {
      done_ = true;
      return;
    }
    if (auto* shared =
            static_cast<LSharedModalSession*>(view->AssociatedPointer(&kModalSessionKey)))
      session_ = shared->shared_from_this();
    else {
      session_ = std::make_shared<LSharedModalSession>();
      session_->session = appkit::Application::Shared().BeginModalSession(native);
      session_->view = view->weak_from_this();
      view->SetAssociatedPointer(&kModalSessionKey, session_.get());
    }
  }
  // Guards against a second Begin on the same object, which would raise the count twice while End
  // lowers it once. Two objects on one window do raise it twice, once each.
  if (!raisedModalDepth_)
    raisedModalDepth_ = IncreaseModalDepth();
  (void)appkit::Application::Shared().RunModalSession(session_->session);
}

void LModalSession::End() {
  APPKIT_CHECK_MAIN_THREAD();
  done_ = true;
  session_.reset();
  if (raisedModalDepth_ && ModalDepth() > 0)
    DecreaseModalDepth();
  raisedModalDepth_ = false;
}

const void* LModalSession::SessionForTesting() const {
  return session_ ? session_->session : nullptr;
}

// Once done_ is set, no further pass runs. Without a session this just reports the flag.
bool LModalSession::Poll() {
  APPKIT_CHECK_MAIN_THREAD();
  if (done_)
    return true;
  // A session the application ended (a quit aborts every modal run) is done as a cancel is.
  if (session_ && appkit::Application::Shared().RunModalSession(session_->session) !=
                      appkit::kModalResponseContinue)
    done_ = true;
  return done_;
}

bool LModalSession::WaitFor(int ms) {
  APPKIT_CHECK_MAIN_THREAD();
  runloop::Loop& loop = runloop::Main();
  const int64_t start = loop.NowMs();
  while (!Poll()) {
    const int64_t elapsed = loop.NowMs() - start;
    if (ms >= 0 && elapsed >= ms)
      return false;
    // Runs only for the time left: with ms 250 and 100 already elapsed, at most 150. On a time-out
    // done_ is returned, since a handler may have set it during this run.
    if (loop.RunFor(ms < 0 ? runloop::kForever : ms - elapsed, true) ==
        runloop::RunResult::kTimedOut)
      return done_;
  }
  return true;
}

int LModalSession::WaitForFd(int fd, int ms) {
  const pollfd entry{fd, POLLIN, 0};
  return WaitForEntries(&entry, 1, ms);
}

int LModalSession::WaitForFds(const LPollSet* set, int ms) {
  return WaitForEntries(set->entries, set->count, ms);
}

int LModalSession::WaitForEntries(const pollfd* entries, uint64_t count, int ms) {
  APPKIT_CHECK_MAIN_THREAD();
  runloop::Loop& loop = runloop::Main();
  // A watch per descriptor wakes the loop's run when the descriptor becomes readable.
  std::vector<runloop::WatchId> watches;
  // The callbacks are empty because a watch only has to wake the loop; Readable decides whether a
  // descriptor is ready.
  for (uint64_t i = 0; i < count; ++i)
    watches.push_back(loop.AddFdWatch(entries[i].fd, POLLIN, [](int, short) {}));
  const int64_t start = loop.NowMs();
  int result = kWaitTimedOut;
  for (;;) {
    // Polling comes first, so a session that is already done answers cancelled even when a
    // descriptor is readable.
    if (Poll()) {
      result = kWaitCancelled;
      break;
    }
    if (Readable(entries, count)) {
      result = kWaitReady;
      break;
    }
    const int64_t elapsed = loop.NowMs() - start;
    if (ms >= 0 && elapsed >= ms)
      break;
    if (loop.RunFor(ms < 0 ? runloop::kForever : ms - elapsed, true) ==
        runloop::RunResult::kTimedOut)
      break;
    // Checked straight after the run, so data that arrived in it is reported before the next Poll
    // could turn the answer into a cancel.
    if (Readable(entries, count)) {
      result = kWaitReady;
      break;
    }
  }
  // Each way out of the loop is a break, so the watches are removed whatever the result.
  for (runloop::WatchId watch : watches)
    loop.RemoveFdWatch(watch);
  return result;
}
