/*
 * Speaks the XDND drag protocol in both directions. For a drag coming in, the client messages
 * build up in_, the tracker passes the drag to the model's windows, and a drop fetches its data
 * through a selection conversion whose answer returns through HandleEvent; FinishIncoming then
 * tells the source and drops the state. For a drag going out, the dragging session calls
 * DragMoved, DragLeft and DropAt, the target's replies update out_, and EndOutgoing ends the
 * session. Start has to run first, since both directions use its window and event handler.
 */
#include "platform/x11/x11_dnd.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <functional>

#include "platform/appkit/dragging_destination_tracker.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_direct_save.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_selection_data.h"
#include "platform/x11/x11_window.h"

namespace appkit {
namespace {

constexpr char kUriList[] = "text/uri-list";
constexpr char kUtf8String[] = "UTF8_STRING";
constexpr char kPlainUtf8[] = "text/plain;charset=utf-8";
// The property of our window that receives dropped data.
constexpr char kDropProperty[] = "TARVEL_XDND_DATA";
// A drop of more than this is refused (a runaway source cannot exhaust memory).
constexpr long kMaxDropBytes = 16 << 20;

// The types of a drag from another client are known before its data: the item promises them.
class NotYetKnown : public PasteboardItemDataProvider {
 public:
  // Left empty: during the drag the destinations can see the type but get no data. DeliverDrop
  // replaces the item with real ones.
  void ProvideDataForType(Pasteboard*, PasteboardItem&, const std::string&) override {}
};

// The file a direct-save source writes itself: asked for when the drop's taker reads the promised
// URL, by then naming the paste location as the folder; the URL given is the file's.
class DirectSavePromise : public PasteboardItemDataProvider {
 public:
  using Ask = std::function<std::optional<std::string>(const std::string& folder)>;
  explicit DirectSavePromise(Ask ask) : ask_(std::move(ask)) {}
  void ProvideDataForType(Pasteboard* pasteboard,
                          PasteboardItem& item,
                          const std::string& type) override {
    if (type != kPasteboardTypePromisedFileUrl || !pasteboard)
      return;
    // Without a folder the source is not asked, so a read made too early does not use up the
    // single request.
    const std::string folder = pasteboard->PasteLocation();
    if (folder.empty())
      return;
    if (std::optional<std::string> url = ask_(folder))
      item.SetData(type, std::move(*url));
  }

 private:
  Ask ask_;
};

// The x coordinate is in the high 16 bits: 0x012C00C8 is (300, 200). SendPosition packs the same
// way.
gfx::Point RootPointOf(long packed) {
  return gfx::Point{double((packed >> 16) & 0xFFFF), double(packed & 0xFFFF)};
}

}  // namespace

// A drag from another client over one of our windows.
struct X11Dnd::Incoming {
  ::Window source = 0;
  ::Window target = 0;
  // Taken from XdndEnter; it decides whether a drop carries a time and what XdndFinished may say.
  long version = 0;
  bool offersFiles = false;
  std::unique_ptr<DraggingDestinationTracker> tracker;
  // The answer to the latest position; a drop is refused while it is none.
  DragOperation operation = kDragOperationNone;
  // Set until FinishIncoming. It keeps enter, position and leave messages from touching the state
  // while a taker runs a nested loop.
  bool dropping = false;
  bool incremental = false;  // the data comes in INCR steps
  std::string received;      // the steps so far
  // A direct save: the name the source offers, where it is to write it, and how far it got.
  std::string directSaveName;
  // Set once the source has been told the URL; data fetched in its place is written to this path.
  std::string promisedPath;
  DirectSave save = DirectSave::kNone;
  // The promised file's item, which carries the source's answer to the drop's taker.
  std::shared_ptr<PasteboardItem> promise;
  Time dropTime = CurrentTime;
  bool takerDone = false;  // the drop's taker has returned; the drop ends with the answer
};

X11Dnd::X11Dnd(X11Presenter& presenter)
    : presenter_(presenter), connection_(presenter.Connection()) {}

// The session and the connection both refer to this object, so they let go of it before the window
// is destroyed.
X11Dnd::~X11Dnd() {
  *alive_ = false;
  DraggingSession::SetExternalTarget(nullptr);
  if (handler_)
    connection_.RemoveEventHandler(handler_);
  if (window_)
    XDestroyWindow(connection_.XDisplay(), window_);
}

// The window made here asks for dropped data and owns XdndSelection for our own drags. Its
// property events announce the steps of an INCR transfer, and override_redirect keeps window
// managers away from it.
void X11Dnd::Start() {
  Display* display = connection_.XDisplay();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = PropertyChangeMask;
  window_ = XCreateWindow(display, connection_.Root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                          CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  handler_ = connection_.AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
  DraggingSession::SetExternalTarget(this);
}

// Other clients look for this property before they send a window any drag message. Format 32 data
// must be passed as longs, hence the type of the local.
void X11Dnd::WindowCreated(::Window xid) {
  const long version = kVersion;
  XChangeProperty(connection_.XDisplay(), xid, A("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

void X11Dnd::Send(::Window to,
                  ::Window via,
                  ::Window from,
                  const char* message,
                  long l1,
                  long l2,
                  long l3,
                  long l4) {
  // The event names `to` even when it is delivered to the proxy `via`, so the proxy can tell which
  // window is meant. The first data word is the sender's window, by which the receivers here match
  // a message to their state.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = A(message);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(from);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(connection_.XDisplay(), via ? via : to, False, NoEventMask, &event);
  XFlush(connection_.XDisplay());
}

void X11Dnd::SendToTarget(const char* message, long l1, long l2, long l3, long l4) {
  Send(out_.target, out_.proxy, window_, message, l1, l2, l3, l4);
}

// The six drag messages are taken even when the current state ignores them, so no later handler
// sees them.
bool X11Dnd::HandleEvent(XEvent& event) {
  if (event.type == ClientMessage) {
    const XClientMessageEvent& message = event.xclient;
    const Atom type = message.message_type;
    if (type == A("XdndEnter"))
      OnEnter(message);
    else if (type == A("XdndPosition"))
      OnPosition(message);
    else if (type == A("XdndLeave"))
      OnLeave(message);
    else if (type == A("XdndDrop"))
      OnDrop(message);
    else if (type == A("XdndStatus"))
      OnStatus(message);
    else if (type == A("XdndFinished"))
      OnFinished(message);
    else
      return false;
    return true;
  }
  // Answers addressed to other windows are passed on, since other code may make selection requests
  // on this connection.
  if (event.type == SelectionNotify && event.xselection.requestor == window_ &&
      event.xselection.selection == A("XdndSelection")) {
    OnDropData(event.xselection);
    return true;
  }
  if (event.type == PropertyNotify && event.xproperty.window == window_ &&
      event.xproperty.atom == A(kDropProperty)) {
    // Taking the property deletes it, which raises a PropertyNotify too; a new value alone is a
    // step.
    if (event.xproperty.state == PropertyNewValue && in_ && in_->incremental)
      OnDropDataStep();
    return true;
  }
  if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
    AnswerRequest(event.xselectionrequest);
    return true;
  }
  return false;
}

// --- Target side.

void X11Dnd::OnEnter(const XClientMessageEvent& event) {
  // While a drop's taker runs (it may ask the user), the drop keeps the state.
  if (!presenter_.ForXWindow(event.window) || (in_ && in_->dropping))
    return;
  // The previous drag sent no leave message, so its destination is told here before the state is
  // replaced.
  if (in_ && in_->tracker)
    in_->tracker->Exit();
  in_ = std::make_unique<Incoming>();
  in_->source = static_cast<::Window>(event.data.l[0]);
  in_->target = event.window;
  // The version is in the top byte and bit 0 says that there are more than three types: 0x05000001
  // is version 5 with its types in XdndTypeList.
  in_->version = (event.data.l[1] >> 24) & 0xFF;
  std::vector<Atom> types;
  if (event.data.l[1] & 1) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The source may disappear at any moment, and reading its window would then raise an error.
    X11ErrorTrap trap(connection_.XDisplay());
    if (XGetWindowProperty(connection_.XDisplay(), in_->source, A("XdndTypeList"), 0, 1024, False,
                           XA_ATOM, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32)
      types = AtomList(
          std::string(reinterpret_cast<const char*>(data), PropertyValueBytes(format, count)));
    if (data)
      XFree(data);
    (void)trap.Finish();
  } else {
    // Up to three types travel in the message itself; unused places are 0.
    for (int i = 2; i <= 4; ++i)
      if (event.data.l[i])
        types.push_back(static_cast<Atom>(event.data.l[i]));
  }
  in_->offersFiles = HoldsAnyOf(types, {A(kUriList)});
  // Files that exist already are taken as they are; only without them a file to save is.
  if (!in_->offersFiles && HoldsAnyOf(types, {A(xds::kDirectSave)}))
    in_->directSaveName = xds::OfferedFileName(connection_, in_->source).value_or("");
  // The drag pasteboard is refilled before the tracker is made, so the destinations find this
  // drag's types and none of an earlier one.
  Pasteboard& pasteboard = Pasteboard::WithName(kPasteboardNameDrag);
  (void)pasteboard.ClearContents();
  if (in_->offersFiles) {
    auto item = std::make_shared<PasteboardItem>();
    item->SetDataProvider(std::make_shared<NotYetKnown>(), {kPasteboardTypeFileUrl});
    pasteboard.WriteObjects({item});
  } else if (!in_->directSaveName.empty()) {
    PromiseDirectSave(pasteboard);
  }
  in_->tracker = std::make_unique<DraggingDestinationTracker>(pasteboard, nullptr,
                                                              NextDraggingSequenceNumber());
}

void X11Dnd::OnPosition(const XClientMessageEvent& event) {
  X11Window* window = presenter_.ForXWindow(event.window);
  const ::Window source = static_cast<::Window>(event.data.l[0]);
  // After a drop the source is owed XdndFinished and no more status messages.
  if (!window || !in_ || in_->source != source || in_->dropping)
    return;
  in_->target = event.window;
  const gfx::Point screen =
      presenter_.Screens().ScreenPointFromRootPixels(RootPointOf(event.data.l[2]));
  Window& model = window->Model();
  // All three operations are offered to the destination; the action that the source suggests in
  // the message is not read.
  in_->operation =
      in_->tracker->MoveTo(model, model.ConvertPointFromScreen(screen),
                           kDragOperationCopy | kDragOperationMove | kDragOperationLink);
  Atom action = None;
  // One action can be named, so of several bits copy wins over move, and move over link.
  if (in_->operation & kDragOperationCopy)
    action = A("XdndActionCopy");
  else if (in_->operation & kDragOperationMove)
    action = A("XdndActionMove");
  else if (in_->operation & kDragOperationLink)
    action = A("XdndActionLink");
  // Bit 1: send a position for every move (no rectangle of silence).
  Send(source, 0, in_->target, "XdndStatus", (action != None ? 1 : 0) | 2, 0, 0,
       static_cast<long>(action));
}

void X11Dnd::OnLeave(const XClientMessageEvent& event) {
  // A leave during a drop is ignored, because the pending data or the taker still needs in_.
  if (!in_ || in_->source != static_cast<::Window>(event.data.l[0]) || in_->dropping)
    return;
  in_->tracker->Exit();
  in_.reset();
}

void X11Dnd::OnDrop(const XClientMessageEvent& event) {
  const ::Window source = static_cast<::Window>(event.data.l[0]);
  if (in_ && in_->dropping) {
    // Another source gets a refusal at once; a repeated drop from the same source gets no second
    // reply.
    if (in_->source != source)  // one drop at a time
      Send(source, 0, event.window, "XdndFinished", 0, 0, 0, 0);
    return;
  }
  if (!in_ || in_->source != source) {
    // A drop we know nothing of: tell the source it is over.
    in_ = std::make_unique<Incoming>();
    in_->source = source;
    in_->target = event.window;
    // No XdndEnter gave a version here, so our own is assumed; the state exists just long enough
    // for FinishIncoming to reply from it.
    in_->version = kVersion;
    FinishIncoming(false, kDragOperationNone);
    return;
  }
  // Refused when the last position was not accepted, or when the source offers neither files nor a
  // usable name.
  if (in_->operation == kDragOperationNone || (!in_->offersFiles && in_->directSaveName.empty())) {
    in_->tracker->Exit();
    FinishIncoming(false, kDragOperationNone);
    return;
  }
  in_->dropping = true;
  // Version 0 sends no timestamp with the drop.
  const Time time = in_->version >= 1 ? static_cast<Time>(event.data.l[2]) : CurrentTime;
  if (!in_->offersFiles) {
    // Kept because a direct save may need two conversions, and both use the time of the drop.
    in_->dropTime = time;
    DeliverDirectSaveDrop();
    return;
  }
  // Returns at once; the answer comes later as a SelectionNotify and goes to OnDropData.
  XConvertSelection(connection_.XDisplay(), A("XdndSelection"), A(kUriList), A(kDropProperty),
                    window_, time);
  XFlush(connection_.XDisplay());
}

// Reads the property and deletes it in one request; in an INCR transfer the deletion is what asks
// the source for the next step. An INCR marker gives true but leaves `data` alone, so callers must
// look at `type`.
bool X11Dnd::TakeDropProperty(std::string* data, Atom* type) {
  int format;
  unsigned long count, after;
  unsigned char* bytes = nullptr;
  const bool read =
      XGetWindowProperty(connection_.XDisplay(), window_, A(kDropProperty), 0, kMaxDropBytes / 4,
                         True, AnyPropertyType, type, &format, &count, &after, &bytes) == Success &&
      bytes && after == 0 && (format == 8 || *type == A("INCR"));
  if (read && format == 8)
    data->assign(reinterpret_cast<const char*>(bytes), count);
  if (bytes)
    XFree(bytes);
  if (!read)  // a property too large to take whole is left behind otherwise
    XDeleteProperty(connection_.XDisplay(), window_, A(kDropProperty));
  return read;
}

void X11Dnd::OnDropData(const XSelectionEvent& event) {
  // Only the answer the drop waits for counts: one to an earlier drop may come late.
  Atom awaited = None;
  // The state tells which target was asked for last. During INCR steps no SelectionNotify is
  // expected, so none is accepted.
  if (in_ && in_->dropping && !in_->incremental)
    awaited = in_->save == DirectSave::kAsked      ? A(xds::kDirectSave)
              : in_->save == DirectSave::kFetching ? A(xds::kOctetStream)
              : in_->offersFiles                   ? A(kUriList)
                                                   : None;
  if (awaited == None || event.target != awaited)
    return;  // its data stays until the next answer replaces it
  std::string text;
  Atom type = None;
  // A property of None means that the source refused the conversion.
  const bool read = event.property != None && TakeDropProperty(&text, &type);
  if (in_->save == DirectSave::kAsked) {
    // An answer that cannot be read becomes an empty string, which ParseAnswer turns into an
    // error.
    OnDirectSaveAnswer(read ? text : std::string());
    return;
  }
  if (!read) {
    DropDataFailed();
    return;
  }
  if (type == A("INCR")) {
    // Taking the property asked the source for the first step; each arrives as a new value.
    in_->incremental = true;
    return;
  }
  DataArrived(text);
}

void X11Dnd::OnDropDataStep() {
  std::string step;
  Atom type = None;
  // The limit holds for the sum of the steps: 16000000 bytes received plus a step of 1000000
  // exceeds 16777216, and the drop fails.
  if (!TakeDropProperty(&step, &type) ||
      in_->received.size() + step.size() > static_cast<size_t>(kMaxDropBytes)) {
    DropDataFailed();
    return;
  }
  if (!step.empty()) {
    in_->received += step;
    return;
  }
  // An empty step ends the transfer.
  in_->incremental = false;
  // Moved into a local because the delivery can destroy in_, and the buffer with it.
  const std::string text = std::move(in_->received);
  DataArrived(text);
}

void X11Dnd::DataArrived(const std::string& data) {
  if (in_->save == DirectSave::kFetching)
    FetchedDirectSaveData(data);
  else
    DeliverDrop(data);
}

// A direct save must also report the failure on its promise, as the taker may be waiting for it; a
// plain file drop just leaves the destination and refuses.
void X11Dnd::DropDataFailed() {
  in_->incremental = false;
  in_->received.clear();
  if (in_->save != DirectSave::kNone) {
    EndDirectSave(DirectSave::kFailed);
    return;
  }
  in_->tracker->Exit();
  FinishIncoming(false, kDragOperationNone);
}

void X11Dnd::DeliverDrop(const std::string& text) {
  // One item per file of this host; other lines (comments, other hosts, other schemes) go.
  std::vector<std::shared_ptr<PasteboardItem>> items;
  for (const std::string& path : PathsFromUriList(text)) {
    auto item = std::make_shared<PasteboardItem>();
    item->SetData(kPasteboardTypeFileUrl, FileUrlFromPath(path));
    items.push_back(item);
  }
  Pasteboard& pasteboard = Pasteboard::WithName(kPasteboardNameDrag);
  (void)pasteboard.ClearContents();
  pasteboard.WriteObjects(items);
  // The destination sees a drop if at least one local file came out of the list. Otherwise it sees
  // the drag leave, and the source is told that the drop was refused.
  const DragOperation performed = items.empty() ? kDragOperationNone : in_->tracker->Drop();
  if (items.empty())
    in_->tracker->Exit();
  FinishIncoming(performed != kDragOperationNone, performed);
}

// Ends the incoming drag. in_ is null afterwards, so callers must not use it again.
void X11Dnd::FinishIncoming(bool accepted, DragOperation operation) {
  Atom action = None;
  if (accepted)
    action = (operation & kDragOperationCopy)   ? A("XdndActionCopy")
             : (operation & kDragOperationMove) ? A("XdndActionMove")
                                                : A("XdndActionLink");
  // Copied out first, since the reset destroys the state that the reply is made from.
  const ::Window source = in_->source, target = in_->target;
  const long version = in_->version;
  in_.reset();
  // From version 5 on the message carries the result and the action; an older source gets zeros,
  // even for an accepted drop.
  if (version >= 5)
    Send(source, 0, target, "XdndFinished", accepted ? 1 : 0, static_cast<long>(action), 0, 0);
  else
    Send(source, 0, target, "XdndFinished", 0, 0, 0, 0);
}

// --- Target side, direct save.

void X11Dnd::PromiseDirectSave(Pasteboard& pasteboard) {
  auto item = std::make_shared<PasteboardItem>();
  // The pasteboard may keep the provider longer than this object lives. Once alive_ is gone, a
  // read gets no URL.
  std::weak_ptr<bool> alive = alive_;
  auto ask = [this, alive](const std::string& folder) -> std::optional<std::string> {
    return alive.expired() ? std::nullopt : AskDirectSave(folder);
  };
  // Three types are declared, but reading the promised URL is what starts the save; EndDirectSave
  // fills in the answer type.
  item->SetDataProvider(std::make_shared<DirectSavePromise>(std::move(ask)),
                        {kPasteboardTypePromisedFileUrl, kPasteboardTypeCollectionDraggingItem,
                         kPasteboardTypePromisedFileAnswer});
  pasteboard.WriteObjects({item});
  in_->promise = item;
}

// Runs when the drop's taker reads the promised URL, normally from inside the tracker's Drop().
// The destination goes into the source's property before the selection is requested, because the
// source looks there when the request arrives.
std::optional<std::string> X11Dnd::AskDirectSave(const std::string& folder) {
  // The source writes only for a drop, and once.
  if (!in_ || !in_->dropping || in_->directSaveName.empty() || in_->save != DirectSave::kNone)
    return std::nullopt;
  // For the folder "/home/u" and the name "a.png" this is "/home/u/a.png". OfferedFileName has
  // already refused names with a slash, so the file stays in that folder.
  const std::string path = folder + "/" + in_->directSaveName;
  const std::string url = FileUrlFromPath(path);
  if (!xds::NameDestination(connection_, in_->source, url)) {
    in_->save = DirectSave::kFailed;
    return std::nullopt;
  }
  in_->promisedPath = path;
  in_->save = DirectSave::kAsked;
  XConvertSelection(connection_.XDisplay(), A("XdndSelection"), A(xds::kDirectSave),
                    A(kDropProperty), window_, in_->dropTime);
  XFlush(connection_.XDisplay());
  // The URL is returned before the file exists; the promise's answer type tells when it is
  // complete.
  return url;
}

void X11Dnd::OnDirectSaveAnswer(const std::string& reply) {
  switch (xds::ParseAnswer(reply)) {
    case xds::Answer::kSaved:
      EndDirectSave(DirectSave::kSaved);
      break;
    case xds::Answer::kFetchData:
      // The source could not write there: we write what it gives.
      in_->save = DirectSave::kFetching;
      // The second request uses the same property. With the state at kFetching, OnDropData waits
      // for this type and ignores others.
      XConvertSelection(connection_.XDisplay(), A("XdndSelection"), A(xds::kOctetStream),
                        A(kDropProperty), window_, in_->dropTime);
      XFlush(connection_.XDisplay());
      break;
    case xds::Answer::kError:
      EndDirectSave(DirectSave::kFailed);
      break;
  }
}

void X11Dnd::FetchedDirectSaveData(const std::string& data) {
  EndDirectSave(xds::WriteFetchedFile(in_->promisedPath, data) ? DirectSave::kSaved
                                                               : DirectSave::kFailed);
}

void X11Dnd::EndDirectSave(DirectSave result) {
  in_->save = result;
  // The taker may be waiting for the file on another thread: the answer tells it the file is
  // complete, or will not come.
  if (in_->promise)
    in_->promise->SetData(kPasteboardTypePromisedFileAnswer,
                          result == DirectSave::kSaved ? "S" : "E");
  // If the answer comes while the taker is still running, in_ must survive, and
  // DeliverDirectSaveDrop finishes the drop after the taker returns. If it comes later, the drop
  // ends here.
  if (in_->takerDone)
    FinishIncoming(result == DirectSave::kSaved, kDragOperationCopy);
}

void X11Dnd::DeliverDirectSaveDrop() {
  // The taker may ask the user and wait for the file in nested runs of the loop, during which the
  // source's answer comes, or it comes later.
  (void)in_->tracker->Drop();
  in_->takerDone = true;
  // Nothing is outstanding: either the save has already ended or the taker did not ask for the
  // file. kSaved alone counts as accepted; kNone and kFailed refuse.
  if (in_->save != DirectSave::kAsked && in_->save != DirectSave::kFetching) {
    FinishIncoming(in_->save == DirectSave::kSaved, kDragOperationCopy);
    return;
  }
  // A source that never answers does not hold our drops for ever.
  std::weak_ptr<bool> alive = alive_;
  // Compared with in_ but not dereferenced, so it may outlive the drop it stands for.
  const Incoming* pending = in_.get();
  runloop::Main().PostDelayed(kFinishTimeoutMs, [this, alive, pending] {
    if (!alive.expired() && in_.get() == pending)
      EndDirectSave(DirectSave::kFailed);
  });
}

// --- Source side.

::Window X11Dnd::ValidProxyOf(::Window window) {
  auto proxyNamedBy = [this](::Window named) -> ::Window {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    ::Window proxy = 0;
    if (XGetWindowProperty(connection_.XDisplay(), named, A("XdndProxy"), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
      proxy = static_cast<::Window>(*reinterpret_cast<const long*>(data));
    if (data)
      XFree(data);
    return proxy;
  };
  // A proxy that does not name itself is left over from a client that is gone.
  const ::Window proxy = proxyNamedBy(window);
  // If window W names P, P must name P as well; otherwise the result is 0 and messages go to W
  // directly.
  return proxy && proxyNamedBy(proxy) == proxy ? proxy : 0;
}

::Window X11Dnd::AwareWindowAt(gfx::Point root, long* version, ::Window* proxy) {
  Display* display = connection_.XDisplay();
  ::Window current = connection_.Root();
  // Windows of other clients can vanish during the walk; the trap absorbs the errors this causes.
  X11ErrorTrap trap(display);
  ::Window found = 0;
  // Goes down from the root through the child under the point, at most 16 levels, and stops at the
  // first window with XdndAware. That is usually below the frame a window manager has put around
  // it.
  for (int depth = 0; depth < 16 && !found; ++depth) {
    int x, y;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, connection_.Root(), current, static_cast<int>(root.x),
                               static_cast<int>(root.y), &x, &y, &child) ||
        child == None)
      break;
    current = child;
    if (presenter_.ForXWindow(current))
      break;  // ours: the model's own destinations handle it
    // The proxy, when there is one, carries XdndAware for the window.
    *proxy = ValidProxyOf(current);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, *proxy ? *proxy : current, A("XdndAware"), 0, 1, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
      *version = *reinterpret_cast<const long*>(data);
      found = current;
    }
    if (data)
      XFree(data);
  }
  (void)trap.Finish();
  // The last window looked at may have had a proxy without being a target, so that value must not
  // reach the caller.
  if (!found)
    *proxy = 0;
  return found;
}

// Worked out from the session's items on each call. Files come before text, and one item with a
// type is enough to offer it. An empty result makes DragMoved treat the place as having no target.
std::vector<Atom> X11Dnd::OfferedTargets() {
  std::vector<Atom> targets;
  DraggingSession* session = DraggingSession::Current();
  if (!session)
    return targets;
  bool files = false, text = false;
  for (const DraggingItem& item : session->Items()) {
    files = files || item.item->HasType(kPasteboardTypeFileUrl);
    text = text || item.item->HasType(kPasteboardTypeString);
  }
  if (files)
    targets.push_back(A(kUriList));
  if (text) {
    targets.push_back(A(kUtf8String));
    targets.push_back(A(kPlainUtf8));
  }
  return targets;
}

void X11Dnd::EnterTarget(::Window target, ::Window proxy, long version) {
  const std::vector<Atom> targets = OfferedTargets();
  out_.target = target;
  out_.proxy = proxy;
  // Both sides must speak the same version, so the lower of the two is used.
  out_.version = std::min(version, kVersion);
  out_.awaitingStatus = out_.accepted = out_.positionPending = false;
  out_.action = None;
  if (targets.size() > 3)
    XChangeProperty(connection_.XDisplay(), window_, A("XdndTypeList"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
  long first[3] = {0, 0, 0};
  for (size_t i = 0; i < targets.size() && i < 3; ++i)
    first[i] = static_cast<long>(targets[i]);
  // The layout that OnEnter reads: version in the top byte, bit 0 for a list longer than three,
  // then the first three types.
  SendToTarget("XdndEnter", (out_.version << 24) | (targets.size() > 3 ? 1 : 0), first[0], first[1],
               first[2]);
}

void X11Dnd::SendPosition(gfx::Point root) {
  DraggingSession* session = DraggingSession::Current();
  const DragOperation mask =
      session ? session->SourceOperationMask(DraggingContext::kOutsideApplication) : 0;
  const Atom action = (mask & kDragOperationCopy)   ? A("XdndActionCopy")
                      : (mask & kDragOperationMove) ? A("XdndActionMove")
                                                    : A("XdndActionLink");
  // (300, 200) becomes 0x012C00C8. The mask keeps a negative y from spilling into the x half.
  const long packed = (static_cast<long>(root.x) << 16) | (static_cast<long>(root.y) & 0xFFFF);
  SendToTarget("XdndPosition", 0, packed, static_cast<long>(connection_.LastInputTime()),
               static_cast<long>(action));
  // One position is outstanding at a time; DragMoved holds back the next until OnStatus clears
  // this.
  out_.awaitingStatus = true;
  out_.positionPending = false;
}

void X11Dnd::DragMoved(DraggingSession& session, gfx::Point screenPoint) {
  Display* display = connection_.XDisplay();
  // A new sequence number means a new drag: the old state goes, and our window takes the selection
  // from which the target will request the data.
  if (out_.sequence != session.DraggingSequenceNumber()) {
    out_ = Outgoing();
    out_.sequence = session.DraggingSequenceNumber();
    XSetSelectionOwner(display, A("XdndSelection"), window_, connection_.LastInputTime());
  }
  const gfx::Rect pixels =
      presenter_.Screens().RootPixelsFromScreenRect(gfx::Rect(screenPoint.x, screenPoint.y, 0, 0));
  const gfx::Point root{pixels.X(), pixels.Y()};
  long version = 0;
  ::Window proxy = 0;
  ::Window target = AwareWindowAt(root, &version, &proxy);
  if (target && OfferedTargets().empty())
    target = 0;
  // A changed proxy counts as a new target, because messages would now be delivered elsewhere.
  if (target != out_.target || (target && proxy != out_.proxy)) {
    LeaveTarget();
    if (target)
      EnterTarget(target, proxy, version);
  }
  if (!out_.target)
    return;
  // While a status is due, just the newest point is kept, so a fast drag sends a slow target one
  // later position and not a backlog.
  if (out_.awaitingStatus) {
    out_.positionPending = true;
    out_.pendingRoot = root;
  } else {
    SendPosition(root);
  }
}

void X11Dnd::LeaveTarget() {
  if (out_.target)
    SendToTarget("XdndLeave", 0, 0, 0, 0);
  out_.target = out_.proxy = 0;
  out_.awaitingStatus = out_.accepted = out_.positionPending = false;
}

void X11Dnd::DragLeft(DraggingSession& /*session*/) {
  LeaveTarget();
}

// True means that the target has the drop or will be given it, and the session ends later through
// EndOutgoing. False means that nothing was dropped here.
bool X11Dnd::DropAt(DraggingSession& session, gfx::Point /*screenPoint*/) {
  if (!out_.target || out_.sequence != session.DraggingSequenceNumber())
    return false;
  if (out_.awaitingStatus) {
    // Whether the target accepts is not known yet; OnStatus sends the drop or gives up.
    out_.dropPending = true;
  } else if (out_.accepted) {
    SendDrop();
  } else {
    LeaveTarget();
    return false;
  }
  // A target that never answers does not hold the drag for ever.
  std::weak_ptr<bool> alive = alive_;
  const int64_t sequence = out_.sequence;
  runloop::Main().PostDelayed(kFinishTimeoutMs, [this, alive, sequence] {
    // By then another drag may have begun, or the target may have finished, which sets it to 0;
    // neither must be disturbed.
    if (alive.expired() || out_.sequence != sequence || !out_.target)
      return;
    LeaveTarget();
    EndOutgoing(kDragOperationNone);
  });
  return true;
}

void X11Dnd::SendDrop() {
  out_.dropPending = false;
  out_.dropped = true;
  SendToTarget("XdndDrop", 0, static_cast<long>(connection_.LastInputTime()), 0, 0);
}

void X11Dnd::OnStatus(const XClientMessageEvent& event) {
  // A late status from a window that the drag has already left is ignored.
  if (!out_.target || static_cast<::Window>(event.data.l[0]) != out_.target)
    return;
  out_.awaitingStatus = false;
  out_.accepted = (event.data.l[1] & 1) != 0;
  out_.action = static_cast<Atom>(event.data.l[4]);
  // The button is already up, so this status decides the drop and a held-back position no longer
  // matters.
  if (out_.dropPending) {
    if (out_.accepted) {
      SendDrop();
    } else {
      LeaveTarget();
      EndOutgoing(kDragOperationNone);
    }
    return;
  }
  if (out_.positionPending)
    SendPosition(out_.pendingRoot);
}

void X11Dnd::OnFinished(const XClientMessageEvent& event) {
  if (!out_.target || !out_.dropped || static_cast<::Window>(event.data.l[0]) != out_.target)
    return;
  // Before version 5 the message gives no result, so the drop counts as accepted with the action
  // from the last status.
  bool accepted = true;
  Atom action = out_.action;
  if (out_.version >= 5) {
    accepted = (event.data.l[1] & 1) != 0;
    action = static_cast<Atom>(event.data.l[2]);
  }
  DragOperation operation = kDragOperationNone;
  // An action that is neither move nor link is reported as a copy.
  if (accepted)
    operation = action == A("XdndActionMove")   ? kDragOperationMove
                : action == A("XdndActionLink") ? kDragOperationLink
                                                : kDragOperationCopy;
  // Cleared so that the time-out posted by DropAt finds nothing left to end.
  out_.target = 0;
  EndOutgoing(operation);
}

void X11Dnd::EndOutgoing(DragOperation operation) {
  out_.dropped = out_.dropPending = false;
  DraggingSession* session = DraggingSession::Current();
  // The sequence number keeps a late reply from ending a newer drag.
  if (session && session->DraggingSequenceNumber() == out_.sequence)
    session->End(operation);
}

void X11Dnd::AnswerRequest(const XSelectionRequestEvent& request) {
  Display* display = connection_.XDisplay();
  // Old clients may give no property; by convention the target's name then serves as the property.
  const Atom property = request.property != None ? request.property : request.target;
  DraggingSession* session = DraggingSession::Current();
  bool answered = false;
  if (session && request.selection == A("XdndSelection")) {
    std::string data;
    if (request.target == A("TARGETS")) {
      std::vector<Atom> targets = OfferedTargets();
      targets.push_back(A("TARGETS"));
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()),
                      static_cast<int>(targets.size()));
      answered = true;
    } else if (request.target == A(kUriList)) {
      for (const DraggingItem& item : session->Items())
        if (std::optional<std::string> url = item.item->DataForType(kPasteboardTypeFileUrl))
          data += *url + "\r\n";
      answered = !data.empty();
    } else if (request.target == A(kUtf8String) || request.target == A(kPlainUtf8)) {
      // The first item that has text supplies the whole answer, and an empty text is still an
      // answer.
      for (const DraggingItem& item : session->Items())
        if (std::optional<std::string> text = item.item->DataForType(kPasteboardTypeString)) {
          // Going through c_str() ends the text at its first NUL.
          data = text->c_str();
          answered = true;
          break;
        }
    }
    if (answered && request.target != A("TARGETS"))
      XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
  }
  // Sent after the property has been written, since the requestor reads it on this event; None
  // tells it that the request was refused.
  SendSelectionNotify(display, request, answered ? property : None);
  XFlush(display);
}

}  // namespace appkit
