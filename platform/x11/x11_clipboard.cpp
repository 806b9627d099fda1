/*
 * Serves the general pasteboard's text as the CLIPBOARD selection and reads the text of another
 * client that holds it. A change posts one claim to the main loop; afterwards X events arrive in
 * HandleEvent, which answers requests through Answer and Convert, feeds large answers through
 * ContinueTransfer and reports a new owner through OtherOwner. Foreign text is read over a
 * connection of its own and cached by the pasteboard's change count. Start must run before any of
 * this; owner_ and transfers_ have no lock and belong to the main thread.
 */
#include "platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>

#include "platform/appkit/utf8.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_clipboard_reader.h"

namespace appkit {
namespace {

constexpr char kClipboard[] = "CLIPBOARD";

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

X11Clipboard::X11Clipboard(X11Connection& connection, std::string displayName)
    : connection_(connection), displayName_(std::move(displayName)) {}

X11Clipboard::~X11Clipboard() {
  *alive_ = false;
  // Detached first, so the pasteboard stops calling into an object that is going away.
  Pasteboard::General().SetBridge(nullptr);
  if (handler_)
    connection_.RemoveEventHandler(handler_);
}

void X11Clipboard::Start() {
  Display* display = connection_.XDisplay();
  const Atom clipboard = connection_.GetAtom(kClipboard);
  // All three masks are needed: an owner that destroys its window or exits gives up the selection
  // without another client taking it.
  if (connection_.XFixesEventBase() >= 0)
    XFixesSelectSelectionInput(display, connection_.Root(), clipboard,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  handler_ = connection_.AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
  Pasteboard::General().SetBridge(this);
  // What another client holds already is the pasteboard's content from now on.
  if (XGetSelectionOwner(display, clipboard) != None)
    OtherOwner();
}

void X11Clipboard::ContentsChanged(int64_t) {
  // The selection is taken on the main thread, once for a burst of changes.
  if (claimPosted_.exchange(true))
    return;
  std::weak_ptr<bool> alive = alive_;
  // The task holds only a weak reference: alive_ dies with this object, and a task that runs later
  // does nothing.
  runloop::Main().Post([this, alive] {
    if (alive.expired())
      return;
    // Reset before Claim, so a change made during it posts a new claim instead of being lost.
    claimPosted_ = false;
    Claim();
  });
}

void X11Clipboard::Claim() {
  Display* display = connection_.XDisplay();
  const Atom clipboard = connection_.GetAtom(kClipboard);
  const ::Window window = connection_.UtilityWindow();
  // A server time rather than CurrentTime lets Answer compare requests with it and TIMESTAMP
  // report it.
  const Time time = connection_.ServerTime();
  XSetSelectionOwner(display, clipboard, window, time);
  // The server ignores a claim whose time is older than the last change and raises no error, so
  // the owner is read back.
  owner_ = XGetSelectionOwner(display, clipboard) == window;
  ownedSince_ = time;
}

void X11Clipboard::OtherOwner() {
  owner_ = false;
  transfers_.clear();
  Pasteboard::General().ForeignContentsChanged();
}

bool X11Clipboard::HandleEvent(XEvent& event) {
  const ::Window window = connection_.UtilityWindow();
  const Atom clipboard = connection_.GetAtom(kClipboard);
  const int fixesBase = connection_.XFixesEventBase();
  if (fixesBase >= 0 && event.type == fixesBase + XFixesSelectionNotify) {
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    // A notification may be older than our latest claim (the end of the previous owner arrives
    // after we took over): the server's present owner decides.
    if (notify.selection == clipboard && notify.owner != window &&
        XGetSelectionOwner(connection_.XDisplay(), clipboard) != window)
      OtherOwner();
    return true;
  }
  switch (event.type) {
    case SelectionRequest:
      if (event.xselectionrequest.owner != window)
        return false;
      Answer(event.xselectionrequest);
      return true;
    case SelectionClear:
      if (event.xselectionclear.window != window || event.xselectionclear.selection != clipboard)
        return false;
      // With XFixes its notification tells the pasteboard; without, this is all there is.
      if (fixesBase < 0)
        OtherOwner();
      owner_ = false;
      return true;
    case PropertyNotify:
      if (event.xproperty.state != PropertyDelete || transfers_.empty())
        return false;
      ContinueTransfer(event.xproperty);
      return false;
    default:
      return false;
  }
}

void X11Clipboard::Answer(const XSelectionRequestEvent& request) {
  const int64_t now = SteadyMs();
  // Runs at each request, not on a timer: a transfer idle for 10000 ms stays, one idle for 10001
  // ms goes.
  std::erase_if(transfers_,
                [now](const Transfer& t) { return now - t.lastActivityMs > kIncrIdleLimitMs; });
  // Old clients name no property: the target's name then serves as one.
  const Atom property = request.property != None ? request.property : request.target;
  // A request stamped before our claim was meant for the previous owner: with ownedSince_ at 5000,
  // time 4990 is refused and 5000 is served.
  const bool valid =
      owner_ && request.selection == connection_.GetAtom(kClipboard) &&
      (request.time == CurrentTime || ownedSince_ == CurrentTime || request.time >= ownedSince_);
  // A refusal is answered too, with None as the property; otherwise the requestor would wait in
  // vain.
  const bool converted = valid && Convert(request.requestor, property, request.target);
  SendSelectionNotify(connection_.XDisplay(), request, converted ? property : None);
}

bool X11Clipboard::Convert(::Window requestor, Atom property, Atom target) {
  Display* display = connection_.XDisplay();
  const Atom utf8 = connection_.GetAtom("UTF8_STRING");
  const Atom plainUtf8 = connection_.GetAtom("text/plain;charset=utf-8");
  const Atom targets = connection_.GetAtom("TARGETS");
  const Atom timestamp = connection_.GetAtom("TIMESTAMP");
  std::optional<std::string> text = Pasteboard::General().StringForType(kPasteboardTypeString);
  // Text kept as a C string ends in its NUL, which is not part of the text other clients get.
  if (text && !text->empty() && text->back() == '\0')
    text->pop_back();

  if (target == targets) {
    // Xlib takes 32-bit items as an array of long, 8 bytes each on 64-bit Linux, so the element
    // type must stay long.
    std::vector<long> offered{static_cast<long>(targets), static_cast<long>(timestamp)};
    if (text) {
      offered.push_back(static_cast<long>(utf8));
      offered.push_back(static_cast<long>(plainUtf8));
      offered.push_back(static_cast<long>(XA_STRING));
    }
    XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()),
                    static_cast<int>(offered.size()));
    return true;
  }
  if (target == timestamp) {
    long time = static_cast<long>(ownedSince_);
    XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  if (!text || (target != utf8 && target != plainUtf8 && target != XA_STRING))
    return false;
  std::string data = target == XA_STRING ? Utf8ToLatin1(*text) : std::move(*text);
  if (data.size() <= kIncrThresholdBytes) {
    XChangeProperty(display, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    return true;
  }
  // INCR: announce the size; the requestor deleting the property asks for each step.
  XSelectInput(display, requestor, PropertyChangeMask);
  // Events are selected before the announcement, so the first deletion cannot be missed. The size
  // is taken here because data is moved below.
  long size = static_cast<long>(data.size());
  XChangeProperty(display, requestor, property, connection_.GetAtom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  // A leftover entry for the same window and property would catch the deletions meant for the new
  // one, as ContinueTransfer stops at the first match.
  std::erase_if(transfers_, [&](const Transfer& t) {
    return t.requestor == requestor && t.property == property;
  });
  transfers_.push_back(
      Transfer{requestor, property, target, std::move(data), 0, false, SteadyMs()});
  return true;
}

// Each deletion by the requestor asks for one step. For 150000 bytes the deletions bring 65536,
// 65536, 18928 and 0 bytes; the fifth, which takes the empty step, removes the entry.
void X11Clipboard::ContinueTransfer(const XPropertyEvent& event) {
  for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
    if (it->requestor != event.window || it->property != event.atom)
      continue;
    Display* display = connection_.XDisplay();
    if (it->finished) {
      // The requestor took the closing empty step.
      XSelectInput(display, it->requestor, NoEventMask);
      transfers_.erase(it);
      return;
    }
    const size_t step = std::min(kIncrStepBytes, it->data.size() - it->offset);
    XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data.data() + it->offset),
                    static_cast<int>(step));
    it->offset += step;
    it->lastActivityMs = SteadyMs();
    if (step == 0) {
      it->finished = true;
      ++incrServed_;
    }
    return;
  }
}

std::optional<std::string> X11Clipboard::ReadForeign(const std::string& type) {
  if (type != kPasteboardTypeString)
    return std::nullopt;
  // Taken before the read: if the contents change meanwhile, the text is filed under the old
  // count, and a call that sees the new count reads again.
  const int64_t changeCount = Pasteboard::General().ChangeCount();
  std::lock_guard<std::mutex> hold(cacheMutex_);
  if (cachedChangeCount_ != changeCount) {
    // Read under the lock, so a second thread waits and shares the result. A failed read is cached
    // as well and not repeated until the count changes.
    cachedText_ = X11ClipboardReader(displayName_).ReadText();
    cachedChangeCount_ = changeCount;
  }
  return cachedText_;
}

std::vector<std::string> X11Clipboard::ForeignTypes() {
  // Learns the types by fetching the text itself, which a following ReadForeign finds in the
  // cache.
  std::optional<std::string> text = ReadForeign(kPasteboardTypeString);
  if (!text)
    return {};
  return {kPasteboardTypeString};
}

}  // namespace appkit
