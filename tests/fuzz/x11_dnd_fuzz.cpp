// Files dropped on a window of ours by another X client (the replay runs under tests/x11/run.sh;
// real fuzzing needs DISPLAY): the other client enters with the types the input names (in the
// message, or in its XdndTypeList property), moves over our view, drops, and answers the
// conversion of XdndSelection with the input's bytes, whole or in INCR steps; a view that takes
// file lists receives what our side made of them. The first byte: bit 0 the type list as a
// property, bit 1 INCR steps, bit 2 protocol version 3 instead of 5. Then "\n%%\n"-separated
// segments: the types (each byte picks one), the data (or its first step) and further steps. Every
// drag that entered gets its status, every drop its XdndFinished, and every path received is an
// absolute path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/dragdrop/drag_item_list.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/views/view_base.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_presenter.h"
#include "tests/fuzz/fuzz_script.h"

// After the project's headers: Xlib's macros (None, Window ...) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char* kTypeNames[] = {"text/uri-list",  "UTF8_STRING", "text/plain",
                                      "text/x-moz-url", "STRING",      "application/octet-stream"};

class FileTarget : public LDropTarget {
 public:
  using LDropTarget::LDropTarget;
  bool AcceptsFlavor(uint32_t flavor) override { return flavor == kFlavorFiles; }
  void OnDrop(uint32_t, const LDropData& data, gfx::Point) override {
    if (!data.files)
      return;
    for (const std::string& path : data.files->Paths())
      if (path.empty() || path[0] != '/')
        abort();
  }
};

// Our window with a view that takes file lists, shown.
struct Ours {
  LWindow window;
  std::shared_ptr<LCocoaViewBase> view;
  std::unique_ptr<FileTarget> target;
  appkit::X11Presenter* presenter = nullptr;

  Ours() {
    if (!appkit::X11Presenter::Start()) {
      fprintf(stderr, "x11_dnd_fuzz needs an X server (DISPLAY)\n");
      abort();
    }
    presenter = appkit::X11Presenter::Shared();
    window.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    view = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 300, 200), &window);
    window.GetView()->AddSubview(view);
    target = std::make_unique<FileTarget>(&window, kFlavorFiles);
    view->setDropTarget(target.get());
    view->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});
    if (!window.ShowAsChild(nullptr, 2, true))
      abort();
    for (int i = 0; i < 1000 && window.window->DisplayedContent().IsEmpty(); ++i)
      runloop::Main().RunFor(10, false);
  }
  ::Window Xid() const { return presenter->XWindowOf(*window.window); }
  // A point of our view in root pixels.
  long RootPoint() const {
    const gfx::Rect content =
        presenter->Screens().RootPixelsFromScreenRect(window.window->ContentRect());
    return (long(content.X() + 30) << 16) | long(content.Y() + 40);
  }
};

// The other client: the drag's source.
struct Source {
  Display* display = XOpenDisplay(nullptr);
  ::Window window = 0;

  Source() {
    if (!display)
      abort();
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XSync(display, False);
  }
  Atom A(const char* name) { return XInternAtom(display, name, False); }
  void Send(::Window to, const char* message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = A(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
  }
};

// Answers what comes to the source (the conversion, the INCR steps) while our loop runs, until a
// client message `awaited` arrives; false when it does not within the limit.
bool RunUntilMessage(Source& source,
                     const char* awaited,
                     bool incr,
                     const std::vector<std::string>& data,
                     size_t* next) {
  ::Window incrRequestor = 0;
  Atom incrProperty = None, incrType = None;
  for (int i = 0; i < 2000; ++i) {
    runloop::Main().RunFor(1, false);
    while (XPending(source.display)) {
      XEvent event;
      XNextEvent(source.display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == source.A(awaited))
        return true;
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& r = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = r.property;
        const std::string first = *next < data.size() ? data[*next] : std::string();
        if (incr) {
          XSelectInput(source.display, r.requestor, PropertyChangeMask);
          const long size = long(first.size());
          XChangeProperty(source.display, r.requestor, r.property, source.A("INCR"), 32,
                          PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
          incrRequestor = r.requestor;
          incrProperty = r.property;
          incrType = r.target;  // the data segment is then the first step
        } else {
          ++*next;
          XChangeProperty(source.display, r.requestor, r.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(first.data()), int(first.size()));
        }
        XSendEvent(source.display, r.requestor, False, NoEventMask, &reply);
        XFlush(source.display);
      } else if (event.type == PropertyNotify && event.xproperty.window == incrRequestor &&
                 event.xproperty.atom == incrProperty && event.xproperty.state == PropertyDelete) {
        // The next step, an empty one once the input's steps are out.
        const std::string step = *next < data.size() ? data[(*next)++] : std::string();
        XChangeProperty(source.display, incrRequestor, incrProperty, incrType, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(step.data()), int(step.size()));
        XFlush(source.display);
        if (step.empty())
          incrRequestor = 0;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static Ours* const ours = new Ours;
  static Source* const source = new Source;
  const uint8_t flags = data[0];
  const std::vector<std::string> segments =
      fuzzing::SplitAt(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "\n%%\n");
  std::vector<long> types;
  for (unsigned char c : segments[0])
    types.push_back(long(source->A(kTypeNames[c % (sizeof kTypeNames / sizeof *kTypeNames)])));
  const std::vector<std::string> payload(segments.begin() + 1, segments.end());

  const ::Window target = ours->Xid();
  const long version = (flags & 4) ? 3 : 5;
  XSetSelectionOwner(source->display, source->A("XdndSelection"), source->window, CurrentTime);
  if (flags & 1) {
    XChangeProperty(source->display, source->window, source->A("XdndTypeList"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(types.data()),
                    int(types.size()));
    source->Send(target, "XdndEnter", version << 24 | 1, 0, 0, 0);
  } else {
    types.resize(3, 0);
    source->Send(target, "XdndEnter", version << 24, types[0], types[1], types[2]);
  }
  source->Send(target, "XdndPosition", 0, ours->RootPoint(), CurrentTime,
               long(source->A("XdndActionCopy")));
  size_t next = 0;
  if (!RunUntilMessage(*source, "XdndStatus", false, payload, &next))
    abort();
  source->Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  if (!RunUntilMessage(*source, "XdndFinished", (flags & 2) != 0, payload, &next))
    abort();
  return 0;
}
