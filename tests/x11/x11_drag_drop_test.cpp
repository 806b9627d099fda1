#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/dragdrop/drag_item_list.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/drag_recorders_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/x11/x11_direct_save_source.h"
#include "tests/x11/x11_test_support.h"

// After the project's headers: Xlib's macros (None, Window ...) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using tarvel::test::DragStarter;
using tarvel::test::RecordingDragSource;
using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using Strings = std::vector<std::string>;

// Another X client speaking XDND on a connection of its own, driven step by step from the test
// while our main loop runs: it offers or takes a uri-list, answers the selection requests for it
// (in INCR steps of `incrStep` bytes when that is set) and, as a target (or the proxy of one),
// accepts every position with the copy action and fetches the data on a drop.
class XdndPeer {
 public:
  XdndPeer() : display_(XOpenDisplay(nullptr)) {}
  ~XdndPeer() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool Ok() const { return display_ != nullptr; }
  Atom A(const char* name) { return XInternAtom(display_, name, False); }

  // A window of the peer at (x, y), XdndAware when `aware`, shown when `mapped`.
  void MakeWindow(bool aware, bool mapped, int x, int y) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, 200, 200, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    if (aware) {
      const long version = 5;
      XChangeProperty(display_, window_, A("XdndAware"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&version), 1);
    }
    if (mapped)
      XMapRaised(display_, window_);
    XSync(display_, False);
  }
  // Names `proxy` in the XdndProxy property of the peer's window.
  void SetProxy(Window proxy) {
    XChangeProperty(display_, window_, A("XdndProxy"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&proxy), 1);
    XSync(display_, False);
  }

  void Send(Window to, const char* message, long l1, long l2, long l3, long l4) {
    SendAs(window_, to, message, l1, l2, l3, l4);
  }
  void SendAs(Window from, Window to, const char* message, long l1, long l2, long l3, long l4) {
    tarvel::test::SendXdndMessage(display_, from, to, message, l1, l2, l3, l4);
  }

  // Handles what has arrived; true once a client message of the type has (it stays recorded).
  bool Saw(const char* message) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
    for (const XClientMessageEvent& m : messages)
      if (m.message_type == A(message))
        return true;
    return false;
  }
  const XClientMessageEvent* Last(const char* message) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->message_type == A(message))
        return &*it;
    return nullptr;
  }

  Display* display_;
  Window window_ = 0;
  std::string offer;     // the uri-list a source peer gives
  size_t incrStep = 0;   // serve the offer in INCR steps of this size (0: whole)
  int incrSteps = 0;     // INCR steps with data sent
  std::string received;  // the uri-list a target peer got
  std::vector<XClientMessageEvent> messages;

 private:
  void Handle(XEvent& event) {
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& r = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      reply.xselection.property = None;
      if (r.target == A("text/uri-list") && incrStep) {
        // Announce the size; each deletion of the property by the requestor asks for a step.
        XSelectInput(display_, r.requestor, PropertyChangeMask);
        const long size = static_cast<long>(offer.size());
        XChangeProperty(display_, r.requestor, r.property, A("INCR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        incrRequestor_ = r.requestor;
        incrProperty_ = r.property;
        incrSent_ = 0;
        reply.xselection.property = r.property;
      } else if (r.target == A("text/uri-list")) {
        XChangeProperty(display_, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer.data()),
                        static_cast<int>(offer.size()));
        reply.xselection.property = r.property;
      }
      XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
      XFlush(display_);
      return;
    }
    if (event.type == PropertyNotify && event.xproperty.window == incrRequestor_ &&
        event.xproperty.atom == incrProperty_ && event.xproperty.state == PropertyDelete) {
      // The next step; an empty one ends the transfer.
      const size_t size = std::min(incrStep, offer.size() - incrSent_);
      XChangeProperty(
          display_, incrRequestor_, incrProperty_, A("text/uri-list"), 8, PropModeReplace,
          reinterpret_cast<const unsigned char*>(offer.data() + incrSent_), static_cast<int>(size));
      XFlush(display_);
      incrSent_ += size;
      if (size)
        ++incrSteps;
      else
        incrRequestor_ = 0;
      return;
    }
    if (event.type == SelectionNotify && event.xselection.property != None) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, window_, event.xselection.property, 0, 65536, True,
                         AnyPropertyType, &type, &format, &count, &after, &data);
      if (data) {
        received.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
      SendAs(target_, source_, "XdndFinished", 1, static_cast<long>(A("XdndActionCopy")), 0, 0);
      return;
    }
    if (event.type != ClientMessage)
      return;
    messages.push_back(event.xclient);
    const Atom type = event.xclient.message_type;
    source_ = static_cast<Window>(event.xclient.data.l[0]);
    target_ = event.xclient.window;  // ours, or the one we are the proxy of
    if (type == A("XdndPosition"))
      SendAs(target_, source_, "XdndStatus", 1, 0, 0, static_cast<long>(A("XdndActionCopy")));
    else if (type == A("XdndDrop"))
      XConvertSelection(display_, A("XdndSelection"), A("text/uri-list"), A("PEER_DROP"), window_,
                        static_cast<Time>(event.xclient.data.l[2]));
  }

  Window source_ = 0;
  Window target_ = 0;
  Window incrRequestor_ = 0;
  Atom incrProperty_ = 0;
  size_t incrSent_ = 0;
};

class FileTarget : public LDropTarget {
 public:
  using LDropTarget::LDropTarget;
  bool AcceptsFlavor(uint32_t flavor) override { return flavor == kFlavorFiles; }
  void OnDrop(uint32_t, const LDropData& data, gfx::Point) override {
    files = data.files ? data.files->Paths() : Strings{"(no list)"};
  }
  Strings files;
};

class X11DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    presenter_ = appkit::X11Presenter::Shared();
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    view_ = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 300, 200), &window_);
    window_.GetView()->AddSubview(view_);
    ASSERT_TRUE(window_.ShowAsChild(nullptr, 2, true));
    ASSERT_TRUE(RunLoopUntil([&] { return !window_.window->DisplayedContent().IsEmpty(); }));
    ASSERT_TRUE(peer_.Ok());
  }
  void TearDown() override {
    if (presenter_)
      window_.Destroy();
  }
  // A device pixel of our content, in root pixels.
  gfx::Point Root(double x, double y) const {
    const gfx::Rect content =
        presenter_->Screens().RootPixelsFromScreenRect(window_.window->ContentRect());
    return gfx::Point{content.X() + x, content.Y() + y};
  }
  // The peer, owning the XdndSelection with `offer`, drags it over our view and drops it there;
  // waits for its XdndFinished.
  void DropFromPeer(XdndPeer& peer, const std::string& offer) {
    const Window ours = presenter_->XWindowOf(*window_.window);
    peer.MakeWindow(false, false, 0, 0);
    peer.offer = offer;
    XSetSelectionOwner(peer.display_, peer.A("XdndSelection"), peer.window_, CurrentTime);
    const gfx::Point at = Root(30, 40);
    peer.Send(ours, "XdndEnter", 5L << 24, static_cast<long>(peer.A("text/uri-list")), 0, 0);
    peer.Send(ours, "XdndPosition", 0, (long(at.x) << 16) | long(at.y), CurrentTime,
              static_cast<long>(peer.A("XdndActionCopy")));
    ASSERT_TRUE(RunLoopUntil([&] { return peer.Saw("XdndStatus"); }));
    const XClientMessageEvent* status = peer.Last("XdndStatus");
    EXPECT_EQ(static_cast<long>(ours), status->data.l[0]);  // the target, not a helper window
    EXPECT_EQ(1, status->data.l[1] & 1);                    // accepted
    EXPECT_EQ(static_cast<long>(peer.A("XdndActionCopy")), status->data.l[4]);
    peer.Send(ours, "XdndDrop", 0, CurrentTime, 0, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return peer.Saw("XdndFinished"); }));
    EXPECT_EQ(static_cast<long>(ours), peer.Last("XdndFinished")->data.l[0]);
  }
  void DragThroughProxy(bool proxyNamesItself);
  // Presses on our view, begins the drag and moves the pointer to the root point.
  void DragOutTo(const DragStarter& starter, gfx::Point root) {
    ASSERT_EQ(0, MouseMove(Root(50, 50)));
    ASSERT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
    ASSERT_EQ(0, MouseMove(Root(60, 55)));
    ASSERT_TRUE(RunLoopUntil([&] { return starter.started; }));
    ASSERT_EQ(0, MouseMove(root));
  }
  static int MouseMove(gfx::Point root) {
    return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(root.x)),
                       std::to_string(int(root.y))})
        .exitStatus;
  }

  appkit::X11Presenter* presenter_ = nullptr;
  RecordingWindow window_;
  std::shared_ptr<LCocoaViewBase> view_;
  XdndPeer peer_;
};

TEST_F(X11DragDropTest, FilesFromAnotherClientArriveAsAPathList) {
  FileTarget target(&window_, kFlavorFiles);
  view_->setDropTarget(&target);
  view_->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});
  DropFromPeer(peer_,
               "file:///tmp/x%20y/a.wav\r\n# a comment\r\nfile://elsewhere.example/c.wav\r\n"
               "file:///tmp/b.wav\r\n");
  EXPECT_EQ((Strings{"/tmp/x y/a.wav", "/tmp/b.wav"}), target.files);
  EXPECT_EQ(1, peer_.Last("XdndFinished")->data.l[1] & 1);
  view_->setDropTarget(nullptr);
}

TEST_F(X11DragDropTest, ALargeUriListArrivesInIncrSteps) {
  FileTarget target(&window_, kFlavorFiles);
  view_->setDropTarget(&target);
  view_->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});
  Strings paths;
  std::string offer;
  for (int i = 0; i < 2000; ++i) {
    paths.push_back("/tmp/incoming takes/take " + std::to_string(i) + ".wav");
    offer += appkit::FileUrlFromPath(paths.back()) + "\r\n";
  }
  peer_.incrStep = 4096;
  DropFromPeer(peer_, offer);
  EXPECT_EQ(paths, target.files);
  EXPECT_EQ(1, peer_.Last("XdndFinished")->data.l[1] & 1);
  EXPECT_EQ(static_cast<int>((offer.size() + 4095) / 4096), peer_.incrSteps);
  view_->setDropTarget(nullptr);
}

TEST_F(X11DragDropTest, DragOutOfOurWindowReachesAnotherClientAsAUriList) {
  RecordingDragSource source(&window_);
  DragStarter starter(source, {{kFlavorFiles, appkit::FileUrlFromPath("/tmp/out put.wav")}});
  starter.Attach(view_.get());
  view_->setDragSource(&source);
  peer_.MakeWindow(true, true, 100, 100);

  DragOutTo(starter, gfx::Point{200, 200});  // over the peer's window
  ASSERT_TRUE(RunLoopUntil([&] { return peer_.Saw("XdndPosition"); }));
  const XClientMessageEvent* enter = peer_.Last("XdndEnter");
  ASSERT_NE(nullptr, enter);
  EXPECT_EQ(5, (enter->data.l[1] >> 24) & 0xFF);
  EXPECT_EQ(static_cast<long>(peer_.A("text/uri-list")), enter->data.l[2]);

  // The file's picture, 32 pixels square, is centred on the pointer in a window of its own that
  // the window manager leaves alone; the peer below it still got the drag.
  ASSERT_NE(nullptr, source.Session());
  const std::shared_ptr<appkit::Window> image = source.Session()->DragImage();
  ASSERT_NE(nullptr, image);
  Display* display = presenter_->Connection().XDisplay();
  ASSERT_TRUE(RunLoopUntil([&] {
    const Window xid = presenter_->XWindowOf(*image);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child;
    return xid && XGetWindowAttributes(display, xid, &attributes) &&
           attributes.map_state == IsViewable && attributes.override_redirect &&
           XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
           x == 184 && y == 184 && attributes.width == 32 && attributes.height == 32;
  }));

  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return peer_.Saw("XdndDrop") && !source.ended.empty(); }));
  EXPECT_EQ("file:///tmp/out%20put.wav\r\n", peer_.received);
  EXPECT_EQ(std::vector<appkit::DragOperation>{appkit::kDragOperationCopy}, source.ended);
  EXPECT_TRUE(image->IsClosed());
  starter.Detach();
  view_->setDragSource(nullptr);
}

// Drags out to a peer window that names a proxy: a proxy that names itself gets every message,
// a stale one is passed over for the window itself. One drag per test process.
void X11DragDropTest::DragThroughProxy(bool proxyNamesItself) {
  XdndPeer owner, proxy;
  // The proxy carries XdndAware for a window that has none; a stale one leaves it to the window.
  proxy.MakeWindow(true, false, 0, 0);
  if (proxyNamesItself)
    proxy.SetProxy(proxy.window_);
  owner.MakeWindow(!proxyNamesItself, true, 100, 100);
  owner.SetProxy(proxy.window_);
  XdndPeer& talkedTo = proxyNamesItself ? proxy : owner;
  XdndPeer& other = proxyNamesItself ? owner : proxy;

  RecordingDragSource source(&window_);
  DragStarter starter(source, {{kFlavorFiles, appkit::FileUrlFromPath("/tmp/proxied.wav")}});
  starter.Attach(view_.get());
  view_->setDragSource(&source);
  DragOutTo(starter, gfx::Point{200, 200});
  ASSERT_TRUE(RunLoopUntil([&] { return talkedTo.Saw("XdndPosition"); }));
  // Every message names the window under the pointer, whoever receives it.
  EXPECT_EQ(owner.window_, talkedTo.Last("XdndEnter")->window);
  EXPECT_EQ(owner.window_, talkedTo.Last("XdndPosition")->window);

  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return talkedTo.Saw("XdndDrop") && !source.ended.empty(); }));
  EXPECT_EQ("file:///tmp/proxied.wav\r\n", talkedTo.received);
  EXPECT_EQ(std::vector<appkit::DragOperation>{appkit::kDragOperationCopy}, source.ended);
  EXPECT_FALSE(other.Saw("XdndEnter"));
  EXPECT_TRUE(other.messages.empty());
  starter.Detach();
  view_->setDragSource(nullptr);
}

TEST_F(X11DragDropTest, ADragTalksToTheProxyAWindowNamesWhenTheProxyNamesItself) {
  DragThroughProxy(true);
}

TEST_F(X11DragDropTest, ADragPassesOverAStaleProxyToTheWindowItself) {
  DragThroughProxy(false);
}

}  // namespace
