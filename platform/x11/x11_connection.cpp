/*
 * Opens an X display, feeds its events to handlers, answers questions about the server and the
 * window manager, and sorts protocol errors. Events read by DispatchPendingEvents go through
 * Dispatch, which updates cached state, then runs the filter, then the handlers; WaitForEvent
 * instead picks one event out of Xlib's queue and leaves the rest for a later dispatch. The first
 * Open installs a process-wide error handler, which looks for a trap in a mutex-guarded list
 * shared by the connections. AttachToMainLoop is a separate step after Open, so a connection can
 * also be used by waiting alone.
 */
#include "platform/x11/x11_connection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Protocol errors that no trap catches are reported, up to this many per process, so that a
// client that went away in the middle of a transfer cannot flood the log.
constexpr int kMaxReportedErrors = 20;
// Bound of one poll() inside WaitForEvent, so that the deadline is looked at regularly.
constexpr int kWaitSliceMs = 50;

// Not owned; the destructor clears it when the connection it points to goes away.
X11Connection* mainConnection = nullptr;

// `error` points into a living X11ErrorTrap and also identifies the slot on removal, so a trap
// must stay at one address.
struct TrapSlot {
  Display* display;
  int* error;
};

// Allocated once and not freed, so it still exists for errors that arrive while statics are being
// destroyed.
std::mutex& TrapMutex() {
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}

// Slots of all displays in order of construction; hold TrapMutex() while using the list.
std::vector<TrapSlot>& Traps() {
  static std::vector<TrapSlot>* const traps = new std::vector<TrapSlot>();
  return *traps;
}

int reportedErrors = 0;

// Xlib's default handler would end the process; returning from this one lets the program go on.
int HandleXError(Display* display, XErrorEvent* error) {
  {
    // The lock ends before the text is fetched and printed.
    std::lock_guard<std::mutex> hold(TrapMutex());
    // The innermost trap of the display catches it.
    for (auto it = Traps().rbegin(); it != Traps().rend(); ++it) {
      if (it->display == display) {
        // The first error is kept: BadWindow (3) followed by BadAtom (5) leaves 3.
        if (*it->error == 0)
          *it->error = error->error_code;
        return 0;
      }
    }
    if (reportedErrors >= kMaxReportedErrors)
      return 0;
    ++reportedErrors;
  }
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  fprintf(stderr, "x11: request %d.%d failed: %s (resource 0x%lx)\n", error->request_code,
          error->minor_code, text, error->resourceid);
  return 0;
}

int64_t ConnectionSteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct MatchThunk {
  const std::function<bool(const XEvent&)>* match;
};

// Runs inside Xlib's scan of its queue, where Xlib must not be called again, so a matcher may look
// at the event but make no requests.
Bool MatchEvent(Display*, XEvent* event, XPointer arg) {
  return (*reinterpret_cast<MatchThunk*>(arg)->match)(*event) ? True : False;
}

}  // namespace

X11Connection::X11Connection(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), screen_(DefaultScreen(display)) {}

// The loop callbacks capture this object and use the display, so they are removed before the
// display closes.
X11Connection::~X11Connection() {
  if (mainConnection == this)
    mainConnection = nullptr;
  if (hookId_)
    runloop::Main().RemoveBeforeWaitHook(hookId_);
  if (watchId_)
    runloop::Main().RemoveFdWatch(watchId_);
  if (utilityWindow_)
    XDestroyWindow(display_, utilityWindow_);
  XCloseDisplay(display_);
}

std::unique_ptr<X11Connection> X11Connection::Open(const char* displayName) {
  static std::once_flag installHandler;
  std::call_once(installHandler, [] { XSetErrorHandler(HandleXError); });
  Display* display = XOpenDisplay(displayName);
  if (!display)
    return nullptr;
  std::unique_ptr<X11Connection> connection(new X11Connection(display));

  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  // The query is handed the field's own address, so a failure has to put -1 back; the two
  // extensions below go through a local instead.
  if (XkbQueryExtension(display, &opcode, &connection->xkbEventBase_, &error, &major, &minor) !=
      True)
    connection->xkbEventBase_ = -1;
  int base = 0;
  if (XFixesQueryExtension(display, &base, &error))
    connection->xfixesEventBase_ = base;
  if (XRRQueryExtension(display, &base, &error))
    connection->randrEventBase_ = base;

  // ServerTime depends on this mask: without PropertyNotify events on this window it would run
  // into its time-out.
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  connection->utilityWindow_ =
      XCreateWindow(display, connection->root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                    CopyFromParent, CWEventMask, &attributes);
  // The root's properties tell about the window manager, the work area and the keyboard names.
  XSelectInput(display, connection->root_, PropertyChangeMask);
  return connection;
}

X11Connection* X11Connection::Main() {
  return mainConnection;
}

void X11Connection::SetMain(X11Connection* connection) {
  mainConnection = connection;
}

Atom X11Connection::GetAtom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end())
    return it->second;
  Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

X11Connection::HandlerId X11Connection::AddEventHandler(EventHandler handler) {
  const HandlerId id = nextHandlerId_++;
  // Held by shared_ptr so that a handler that removes itself stays alive until its call returns.
  // Ids start at 1, which leaves 0 free to mean none.
  handlers_.push_back(Handler{id, std::make_shared<EventHandler>(std::move(handler))});
  return id;
}

void X11Connection::RemoveEventHandler(HandlerId id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void X11Connection::AttachToMainLoop() {
  APPKIT_CHECK_MAIN_THREAD();
  if (watchId_)
    return;
  watchId_ = runloop::Main().AddFdWatch(ConnectionNumber(display_), POLLIN,
                                        [this](int, short) { DispatchPendingEvents(); });
  // QueuedAlready counts without reading the socket. Events left behind by WaitForEvent are picked
  // up here too, and drainPosted_ keeps it to one posted drain at a time.
  hookId_ = runloop::Main().AddBeforeWaitHook([this] {
    XFlush(display_);
    if (!drainPosted_ && XEventsQueued(display_, QueuedAlready) > 0) {
      drainPosted_ = true;
      runloop::Main().Post([this] {
        // Cleared before dispatching, so that a nested loop started by a handler can post a drain
        // of its own.
        drainPosted_ = false;
        DispatchPendingEvents();
      });
    }
  });
}

void X11Connection::DispatchPendingEvents() {
  // A handler may run a nested loop (a modal run) that dispatches the rest; each round takes
  // only what is there now.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Dispatch(event);
  }
}

// The bookkeeping comes before the filter, so the input time is recorded even for a key that an
// input method keeps.
void X11Connection::Dispatch(XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      // An input method's hand-over of text carries no time.
      if (event.xkey.time != CurrentTime)
        lastInputTime_ = event.xkey.time;
      break;
    case ButtonPress:
    case ButtonRelease:
      lastInputTime_ = event.xbutton.time;
      break;
    case PropertyNotify:
      if (event.xproperty.window == root_ &&
          (event.xproperty.atom == GetAtom("_NET_SUPPORTING_WM_CHECK") ||
           event.xproperty.atom == GetAtom("_NET_SUPPORTED")))
        wmKnown_ = -1;
      break;
    case MappingNotify:
      if (event.xmapping.request != MappingPointer)
        XRefreshKeyboardMapping(&event.xmapping);
      break;
    default:
      break;
  }
  if (filter_ && filter_(event))
    return;
  // A copy, because a handler may add or remove handlers while the loop runs.
  std::vector<Handler> handlers = handlers_;
  for (const Handler& h : handlers)
    if ((*h.handler)(event))
      return;
}

// The queue is checked before the deadline, so a time-out of 0 still finds an event that is there.
bool X11Connection::WaitForEvent(const std::function<bool(const XEvent&)>& match,
                                 int timeoutMs,
                                 XEvent* out) {
  const int64_t deadline = ConnectionSteadyMs() + timeoutMs;
  MatchThunk thunk{&match};
  for (;;) {
    if (XCheckIfEvent(display_, out, MatchEvent, reinterpret_cast<XPointer>(&thunk)))
      return true;
    const int64_t left = deadline - ConnectionSteadyMs();
    if (left <= 0)
      return false;
    XFlush(display_);
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // The result does not matter: after data, a time-out or a signal the next round checks queue
    // and clock again. With 500 ms left it waits 50, with 30 left it waits 30.
    poll(&fd, 1, static_cast<int>(std::min<int64_t>(left, kWaitSliceMs)));
  }
}

Time X11Connection::ServerTime() {
  const Atom property = GetAtom("_TARVEL_TIMESTAMP");
  // Appending nothing leaves the value as it was but still makes the server send a PropertyNotify
  // with its time.
  XChangeProperty(display_, utilityWindow_, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  const ::Window window = utilityWindow_;
  if (!WaitForEvent(
          [window, property](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window &&
                   e.xproperty.atom == property;
          },
          1000, &event))
    return CurrentTime;
  return event.xproperty.time;
}

bool X11Connection::HasWindowManager() {
  if (wmKnown_ >= 0)
    return wmKnown_ == 1;
  // Stored first, so each early return below leaves "none" cached until Dispatch sets -1 on a
  // change of the root's properties.
  wmKnown_ = 0;
  wmSupported_.clear();
  const Atom check = GetAtom("_NET_SUPPORTING_WM_CHECK");
  auto readWindow = [&](::Window from, ::Window* out) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    X11ErrorTrap trap(display_);
    int status = XGetWindowProperty(display_, from, check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data);
    bool ok = status == Success && trap.Finish() == 0 && data && count == 1 && format == 32;
    // Xlib hands out format 32 data as an array of longs, which are 8 bytes wide on 64-bit Linux.
    if (ok)
      *out = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
      XFree(data);
    return ok;
  };
  ::Window child = 0, again = 0;
  // The window named by the root must name itself. A property left behind by a window manager that
  // has gone fails this test.
  if (!readWindow(root_, &child) || !readWindow(child, &again) || again != child)
    return false;
  wmKnown_ = 1;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 4096 atoms are read. If the read fails the list stays
  // empty and the answer is still true.
  if (XGetWindowProperty(display_, root_, GetAtom("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    auto* atoms = reinterpret_cast<unsigned long*>(data);
    wmSupported_.assign(atoms, atoms + count);
  }
  if (data)
    XFree(data);
  return true;
}

bool X11Connection::WindowManagerSupports(const char* atomName) {
  if (!HasWindowManager())
    return false;
  const Atom atom = GetAtom(atomName);
  return std::find(wmSupported_.begin(), wmSupported_.end(), atom) != wmSupported_.end();
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
  // Errors of earlier requests are not this trap's.
  XSync(display_, False);
  // Locked after the sync, since XSync can run HandleXError, which takes the same mutex.
  std::lock_guard<std::mutex> hold(TrapMutex());
  Traps().push_back(TrapSlot{display_, &error_});
}

X11ErrorTrap::~X11ErrorTrap() {
  Finish();
}

int X11ErrorTrap::Finish() {
  if (finished_)
    return error_;
  finished_ = true;
  XSync(display_, False);
  std::lock_guard<std::mutex> hold(TrapMutex());
  // Removed by address and not from the end, because traps of other threads may have been added
  // since.
  std::erase_if(Traps(), [this](const TrapSlot& slot) { return slot.error == &error_; });
  return error_;
}

// The answer must be in the property before this is sent, as the requestor may read it at once.
// The event is not flushed here.
void SendSelectionNotify(Display* display, const XSelectionRequestEvent& request, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = property;
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

}  // namespace appkit
