#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_delegate.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "platform/x11/x11_shared_image.h"
#include "platform/x11/x11_title_bar.h"

namespace appkit {
namespace {

// _MOTIF_WM_HINTS: only the decorations field is set, to none (we draw our own title bar).
constexpr long kMotifHintsDecorations = 1L << 1;
constexpr int kMotifHintsLength = 5;
// _NET_WM_STATE client messages.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
// WM_STATE values.
constexpr long kWmStateIconic = 3;
constexpr long kWmStateNormal = 1;

constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            PropertyChangeMask;

// A side of the window in whole pixels as its pictures take it: at least one.
int PictureSide(double pixels) {
  return std::max(1, static_cast<int>(pixels));
}

}  // namespace

X11Window::X11Window(X11Presenter& presenter, Window& model)
    : presenter_(presenter), model_(model) {}

X11Window::~X11Window() {
  Destroy();
}

double X11Window::Scale() const {
  return presenter_.Screens().Scale();
}

int X11Window::TitleBarPixels() const {
  return static_cast<int>(std::lround(X11TitleBar::HeightPt(model_) * Scale()));
}

int X11Window::MenuBarPixels() const {
  return static_cast<int>(std::lround(X11MenuBar::HeightPt(model_) * Scale()));
}

gfx::Rect X11Window::PixelsForModel() const {
  gfx::Rect pixels = presenter_.Screens().RootPixelsFromScreenRect(model_.Frame()).Rounded();
  const int bar = MenuBarPixels();
  return gfx::Rect(pixels.X(), pixels.Y() - bar, pixels.Width(), pixels.Height() + bar);
}

gfx::Point X11Window::BasePointFromPixels(double x, double y) const {
  const double s = Scale();
  return gfx::Point{x / s,
                    model_.ContentRect().Height() - (y - TitleBarPixels() - MenuBarPixels()) / s};
}

bool X11Window::WantsOverrideRedirect() const {
  return !(model_.StyleMask() & kWindowStyleTitled) && model_.Level() >= kPopUpMenuWindowLevel;
}

void X11Window::Create() {
  Display* display = presenter_.Connection().XDisplay();
  overrideRedirect_ = WantsOverrideRedirect();
  pixels_ = PixelsForModel();
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = kEventMask;
  attributes.override_redirect = overrideRedirect_ ? True : False;
  attributes.cursor = presenter_.Cursors().CurrentCursor();
  const int screen = presenter_.Connection().ScreenNumber();
  unsigned long valueMask =
      CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect | CWCursor;
  Visual* visual = DefaultVisual(display, screen);
  int depth = CopyFromParent;
  // A window that is not opaque gets a visual with alpha when the server offers one (its drawing
  // then blends with what lies below under a compositor); otherwise it shows as a plain square.
  wantsAlpha_ = !model_.IsOpaque();
  XVisualInfo alphaVisual{};
  argb_ = wantsAlpha_ && XMatchVisualInfo(display, screen, 32, TrueColor, &alphaVisual);
  if (argb_) {
    visual = alphaVisual.visual;
    depth = 32;
    colormap_ = XCreateColormap(display, presenter_.Connection().Root(), visual, AllocNone);
    attributes.colormap = colormap_;
    attributes.border_pixel = 0;
    valueMask |= CWColormap | CWBorderPixel;
  }
  xid_ = XCreateWindow(display, presenter_.Connection().Root(), static_cast<int>(pixels_.X()),
                       static_cast<int>(pixels_.Y()),
                       static_cast<unsigned>(std::max(1.0, pixels_.Width())),
                       static_cast<unsigned>(std::max(1.0, pixels_.Height())), 0, depth,
                       InputOutput, argb_ ? visual : CopyFromParent, valueMask, &attributes);
  visual_ = visual;
  sharedImage_ = std::make_unique<X11SharedImage>(display, xid_, visual,
                                                  argb_ ? 32 : DefaultDepth(display, screen));
  inputShapeEmpty_ = false;
  mapRequested_ = viewable_ = iconifyRequested_ = reparented_ = false;
  title_.clear();
  transientFor_ = 0;
  states_.clear();
  lastMoveSerial_ = 0;
  contentChanged_ = true;
  SetProperties();
  presenter_.Register(*this);
}

void X11Window::Destroy() {
  if (!xid_)
    return;
  presenter_.Unregister(*this);
  sharedImage_.reset();
  if (surface_) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  XDestroyWindow(presenter_.Connection().XDisplay(), xid_);
  xid_ = 0;
  if (colormap_) {
    XFreeColormap(presenter_.Connection().XDisplay(), colormap_);
    colormap_ = 0;
  }
  argb_ = false;
  mapRequested_ = viewable_ = false;
}

void X11Window::SetProperties() {
  X11Connection& c = presenter_.Connection();
  Display* display = c.XDisplay();
  XClassHint classHint{const_cast<char*>(kX11ProgramInstance), const_cast<char*>(kX11ProgramClass)};
  XSetClassHint(display, xid_, &classHint);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = (model_.StyleMask() & kWindowStyleNonactivatingPanel) ? False : True;
  hints.initial_state = NormalState;
  XSetWMHints(display, xid_, &hints);
  Atom protocols[] = {c.GetAtom("WM_DELETE_WINDOW")};
  XSetWMProtocols(display, xid_, protocols, 1);
  long pid = getpid();
  XChangeProperty(display, xid_, c.GetAtom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  long motif[kMotifHintsLength] = {kMotifHintsDecorations, 0, 0, 0, 0};
  XChangeProperty(display, xid_, c.GetAtom("_MOTIF_WM_HINTS"), c.GetAtom("_MOTIF_WM_HINTS"), 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(motif), kMotifHintsLength);
  const char* type = "_NET_WM_WINDOW_TYPE_NORMAL";
  if (model_.Level() >= kPopUpMenuWindowLevel)
    type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
  else if (model_.Level() >= kModalPanelWindowLevel)
    type = "_NET_WM_WINDOW_TYPE_DIALOG";
  else if (model_.Level() >= kFloatingWindowLevel)
    type = "_NET_WM_WINDOW_TYPE_UTILITY";
  long typeAtom = static_cast<long>(c.GetAtom(type));
  XChangeProperty(display, xid_, c.GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&typeAtom), 1);
}

void X11Window::SetTitle() {
  const std::string shown = X11TitleBar::ShownTitle(model_);
  if (shown == title_)
    return;
  title_ = shown;
  X11Connection& c = presenter_.Connection();
  Display* display = c.XDisplay();
  const auto* text = reinterpret_cast<const unsigned char*>(title_.c_str());
  const int length = static_cast<int>(title_.size());
  XChangeProperty(display, xid_, c.GetAtom("_NET_WM_NAME"), c.GetAtom("UTF8_STRING"), 8,
                  PropModeReplace, text, length);
  XChangeProperty(display, xid_, XA_WM_NAME, c.GetAtom("UTF8_STRING"), 8, PropModeReplace, text,
                  length);
  MarkTitleBarChanged();
}

void X11Window::SetSizeHints() {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  const double s = Scale();
  hints->flags = PPosition | USPosition | PSize | PMinSize;
  hints->x = static_cast<int>(pixels_.X());
  hints->y = static_cast<int>(pixels_.Y());
  hints->width = static_cast<int>(pixels_.Width());
  hints->height = static_cast<int>(pixels_.Height());
  hints->min_width = std::max(1, static_cast<int>(std::lround(model_.MinSize().width * s)));
  hints->min_height =
      std::max(1, static_cast<int>(std::lround(model_.MinSize().height * s))) + MenuBarPixels();
  if (!(model_.StyleMask() & kWindowStyleResizable) && !model_.IsInFullScreen()) {
    hints->flags |= PMaxSize;
    hints->min_width = hints->max_width = hints->width;
    hints->min_height = hints->max_height = hints->height;
  }
  XSetWMNormalHints(presenter_.Connection().XDisplay(), xid_, hints);
  XFree(hints);
}

void X11Window::SetTransientFor() {
  ::Window parent = model_.ParentWindow() ? presenter_.XWindowOf(*model_.ParentWindow()) : 0;
  if (parent == transientFor_)
    return;
  transientFor_ = parent;
  Display* display = presenter_.Connection().XDisplay();
  if (parent)
    XSetTransientForHint(display, xid_, parent);
  else
    XDeleteProperty(display, xid_, XA_WM_TRANSIENT_FOR);
}

void X11Window::SetUserTimeForMap() {
  if (overrideRedirect_)
    return;  // no window manager sees it
  X11Connection& c = presenter_.Connection();
  const Atom userTime = c.GetAtom("_NET_WM_USER_TIME");
  if (model_.IsKeyWindow()) {
    XDeleteProperty(c.XDisplay(), xid_, userTime);
    return;
  }
  // A tool window shown beside the window the typist types in: a window manager focuses a new
  // window, unless its user time is 0. Input hint stays True, so a click still focuses it.
  long never = 0;
  XChangeProperty(c.XDisplay(), xid_, userTime, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&never), 1);
}

void X11Window::SyncStates() {
  std::vector<std::string> states;
  if (model_.IsInFullScreen())
    states.push_back("_NET_WM_STATE_FULLSCREEN");
  if (model_.IsZoomed()) {
    states.push_back("_NET_WM_STATE_MAXIMIZED_VERT");
    states.push_back("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  if (model_.IsMiniaturized())
    states.push_back("_NET_WM_STATE_HIDDEN");
  if (model_.Level() > kNormalWindowLevel)
    states.push_back("_NET_WM_STATE_ABOVE");
  // A window manager keeps a modal window above the window it is transient for and gives it the
  // focus of a click on that window.
  if (Application::Shared().RunsModally(model_))
    states.push_back("_NET_WM_STATE_MODAL");
  if (states == states_)
    return;
  X11Connection& c = presenter_.Connection();
  Display* display = c.XDisplay();
  if (mapRequested_ && c.HasWindowManager()) {
    // A managed window changes state by asking the window manager, one state at a time.
    auto send = [&](const std::string& state, long action) {
      XEvent message{};
      message.xclient.type = ClientMessage;
      message.xclient.window = xid_;
      message.xclient.message_type = c.GetAtom("_NET_WM_STATE");
      message.xclient.format = 32;
      message.xclient.data.l[0] = action;
      message.xclient.data.l[1] = static_cast<long>(c.GetAtom(state.c_str()));
      message.xclient.data.l[3] = 1;  // a normal application
      XSendEvent(display, c.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &message);
    };
    for (const std::string& s : states_)
      if (std::find(states.begin(), states.end(), s) == states.end())
        send(s, kNetWmStateRemove);
    for (const std::string& s : states)
      if (std::find(states_.begin(), states_.end(), s) == states_.end())
        send(s, kNetWmStateAdd);
  } else {
    std::vector<long> atoms;
    for (const std::string& s : states)
      atoms.push_back(static_cast<long>(c.GetAtom(s.c_str())));
    XChangeProperty(display, xid_, c.GetAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  }
  states_ = std::move(states);
}

void X11Window::Sync() {
  if (model_.IsClosed()) {
    Destroy();
    return;
  }
  const bool wantMapped = model_.IsVisible() && !model_.IsMiniaturized();
  if (!xid_ && !wantMapped)
    return;
  if (xid_ && (WantsOverrideRedirect() != overrideRedirect_ || model_.IsOpaque() == wantsAlpha_))
    Destroy();  // override-redirect and the visual are fixed while mapped: a new window is simplest
  if (!xid_)
    Create();
  SyncInputShape();

  Display* display = presenter_.Connection().XDisplay();
  SetTitle();
  SetTransientFor();
  const gfx::Rect pixels = PixelsForModel();
  const bool moved = !(pixels == pixels_);
  pixels_ = pixels;
  // The size limits go first: a window manager holds a move or resize to the limits in force when
  // it gets the request (a window that was not resizable would keep its old size).
  SetSizeHints();
  if (moved) {
    lastMoveSerial_ = NextRequest(display);
    XMoveResizeWindow(display, xid_, static_cast<int>(pixels.X()), static_cast<int>(pixels.Y()),
                      static_cast<unsigned>(std::max(1.0, pixels.Width())),
                      static_cast<unsigned>(std::max(1.0, pixels.Height())));
    ResizeXlibSurface();
    MarkTitleBarChanged();
  }
  SyncStates();

  const bool wm = presenter_.Connection().HasWindowManager();
  if (wantMapped && !mapRequested_) {
    SetUserTimeForMap();
    XMapWindow(display, xid_);
    mapRequested_ = true;
    iconifyRequested_ = false;
  } else if (!wantMapped && mapRequested_) {
    presenter_.WindowLeavesScreen(*this);
    if (model_.IsMiniaturized() && wm) {
      XIconifyWindow(display, xid_, presenter_.Connection().ScreenNumber());
      iconifyRequested_ = true;
    } else if (wm) {
      XWithdrawWindow(display, xid_, presenter_.Connection().ScreenNumber());
    } else {
      XUnmapWindow(display, xid_);
    }
    mapRequested_ = false;
  }
  if (wantsFocus_ && viewable_) {
    wantsFocus_ = false;
    if (model_.IsKeyWindow() && Application::Shared().IsActive())
      RequestFocus();
  }
  if (viewable_ && NeedsPaint())
    Paint();
}

bool X11Window::CompositingManagerRuns() const {
  X11Connection& c = presenter_.Connection();
  const std::string selection = "_NET_WM_CM_S" + std::to_string(c.ScreenNumber());
  return XGetSelectionOwner(c.XDisplay(), c.GetAtom(selection.c_str())) != None;
}

void X11Window::SyncInputShape() {
  X11Connection& c = presenter_.Connection();
  if (model_.IgnoresMouseEvents() == inputShapeEmpty_ || c.XFixesEventBase() < 0)
    return;
  inputShapeEmpty_ = model_.IgnoresMouseEvents();
  Display* display = c.XDisplay();
  // An empty input shape lets every click through to the window below; None restores the
  // window's own shape.
  if (inputShapeEmpty_) {
    XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
    XFixesSetWindowShapeRegion(display, xid_, ShapeInput, 0, 0, empty);
    XFixesDestroyRegion(display, empty);
  } else {
    XFixesSetWindowShapeRegion(display, xid_, ShapeInput, 0, 0, None);
  }
}

void X11Window::RequestFocus(bool forTheUser) {
  presenter_.FocusRequested(*this);
  X11Connection& c = presenter_.Connection();
  Display* display = c.XDisplay();
  if (c.HasWindowManager()) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = xid_;
    message.xclient.message_type = c.GetAtom("_NET_ACTIVE_WINDOW");
    message.xclient.format = 32;
    // The source: 1 a normal application, 2 a pager or the like acting for the user.
    message.xclient.data.l[0] = forTheUser ? 2 : 1;
    message.xclient.data.l[1] = static_cast<long>(forTheUser ? c.ServerTime() : c.LastInputTime());
    XSendEvent(display, c.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
  } else {
    XSetInputFocus(display, xid_, RevertToParent, CurrentTime);
  }
}

cairo_surface_t* X11Window::XlibSurface() {
  if (!surface_)
    surface_ =
        cairo_xlib_surface_create(presenter_.Connection().XDisplay(), xid_, visual_,
                                  PictureSide(pixels_.Width()), PictureSide(pixels_.Height()));
  return surface_;
}

void X11Window::ResizeXlibSurface() {
  if (surface_)
    cairo_xlib_surface_set_size(surface_, PictureSide(pixels_.Width()),
                                PictureSide(pixels_.Height()));
}

void X11Window::AddContentDamage(const std::vector<gfx::Rect>& contentPixels, bool opaque) {
  contentDamageOpaque_ = (contentDamage_.empty() || contentDamageOpaque_) && opaque;
  for (const gfx::Rect& rect : contentPixels)
    gfx::AddDamage(rect, &contentDamage_);
}

bool X11Window::NeedsPaint() const {
  return contentChanged_ || (titleBarChanged_ && TitleBarPixels() > 0) || !contentDamage_.empty();
}

std::vector<gfx::Rect> X11Window::AreasToPaint(bool whole,
                                               int width,
                                               int height,
                                               bool* contentOnly) {
  const gfx::Rect window(0, 0, width, height);
  *contentOnly = false;
  if (whole)
    return {window};
  std::vector<gfx::Rect> areas;
  const int titlePixels = TitleBarPixels();
  const int barPixels = MenuBarPixels();
  if (titleBarChanged_)
    gfx::AddDamage(gfx::Rect(0, 0, width, titlePixels), &areas);
  if (barPixels > 0 && X11MenuBar::Appearance(model_) != menuBarAppearance_)
    gfx::AddDamage(gfx::Rect(0, titlePixels, width, barPixels), &areas);
  *contentOnly = areas.empty();
  for (const gfx::Rect& rect : contentDamage_)
    gfx::AddDamage(rect.Offset(0, titlePixels + barPixels).Intersection(window), &areas);
  return areas;
}

void X11Window::Paint() {
  if (!xid_ || !viewable_)
    return;
  const int width = PictureSide(pixels_.Width());
  const int height = PictureSide(pixels_.Height());
  // The window is composed in memory shared with the server where it can be; otherwise Cairo
  // draws onto the window itself. Either keeps the last picture (the window until it is exposed,
  // which paints it whole), so only what changed is drawn and sent again.
  bool kept = false;
  cairo_surface_t* target = sharedImage_->Begin(width, height, &kept);
  if (!target) {
    target = XlibSurface();
    kept = true;
  }
  bool contentOnly = false;
  const std::vector<gfx::Rect> areas =
      AreasToPaint(contentChanged_ || !kept, width, height, &contentOnly);
  const bool opaqueContent = contentOnly && contentDamageOpaque_;
  contentChanged_ = false;
  titleBarChanged_ = false;
  contentDamage_.clear();
  if (areas.empty())
    return;
  Compose(target, areas, opaqueContent);
  if (target == surface_) {
    cairo_surface_flush(surface_);
    return;
  }
  for (const gfx::Rect& area : areas)
    sharedImage_->Put(static_cast<int>(area.X()), static_cast<int>(area.Y()),
                      static_cast<int>(area.Width()), static_cast<int>(area.Height()));
}

void X11Window::Compose(cairo_surface_t* target,
                        const std::vector<gfx::Rect>& areas,
                        bool opaqueContent) {
  cairo_t* cr = cairo_create(target);
  for (const gfx::Rect& area : areas)
    cairo_rectangle(cr, area.X(), area.Y(), area.Width(), area.Height());
  cairo_clip(cr);
  const int titlePixels = TitleBarPixels();
  const int top = titlePixels + MenuBarPixels();
  const gfx::Image& content = model_.DisplayedContent();
  if (opaqueContent && !content.IsEmpty()) {
    // A video frame, say: its pixels are the window's, with nothing beneath them to fill first.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, content.CairoSurface(), 0, top);
    cairo_paint(cr);
    cairo_destroy(cr);
    return;
  }
  if (argb_ && CompositingManagerRuns()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  } else {
    // Without alpha (or without a compositing manager to blend it) a transparent window shows
    // the window background where it draws nothing.
    const gfx::Color background = model_.IsOpaque()
                                      ? model_.BackgroundColor()
                                      : GetSystemColor(SystemColor::kWindowBackground);
    cairo_set_source_rgb(cr, background.red, background.green, background.blue);
    cairo_rectangle(cr, 0, titlePixels, pixels_.Width(), pixels_.Height() - titlePixels);
    cairo_fill(cr);
  }
  if (titlePixels > 0) {
    if (titleBarImage_.IsEmpty())
      titleBarImage_ = X11TitleBar::Draw(model_, Scale());
    if (!titleBarImage_.IsEmpty()) {
      cairo_set_source_surface(cr, titleBarImage_.CairoSurface(), 0, 0);
      cairo_rectangle(cr, 0, 0, pixels_.Width(), titlePixels);
      cairo_fill(cr);
    }
  }
  const int barPixels = MenuBarPixels();
  if (barPixels > 0) {
    // The strip is drawn again only when what it shows changed.
    std::string appearance = X11MenuBar::Appearance(model_);
    if (menuBarImage_.IsEmpty() || appearance != menuBarAppearance_) {
      menuBarImage_ = X11MenuBar::Draw(model_, Scale());
      menuBarAppearance_ = std::move(appearance);
    }
    if (!menuBarImage_.IsEmpty()) {
      cairo_set_source_surface(cr, menuBarImage_.CairoSurface(), 0, titlePixels);
      cairo_rectangle(cr, 0, titlePixels, pixels_.Width(), barPixels);
      cairo_fill(cr);
    }
  }
  if (!content.IsEmpty()) {
    cairo_set_source_surface(cr, content.CairoSurface(), 0, top);
    cairo_rectangle(cr, 0, top, pixels_.Width(), pixels_.Height() - top);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
}

void X11Window::ExternalConfigure(const gfx::Rect& rootPixels) {
  pixels_ = rootPixels;
  ResizeXlibSurface();
  MarkTitleBarChanged();
  // The menu bar strip lies above the model's frame.
  const int bar = MenuBarPixels();
  const gfx::Rect frame = presenter_.Screens().ScreenRectFromRootPixels(gfx::Rect(
      rootPixels.X(), rootPixels.Y() + bar, rootPixels.Width(), rootPixels.Height() - bar));
  if (!(frame.size == model_.Frame().size)) {
    // A frame the window manager or the user chose (any edge or corner dragged): the delegate
    // has its say about the size.
    model_.UserResize(frame);
  } else if (!model_.IsMovable()) {
    // Moved by someone else: the next sync puts it back where the model has it.
    presenter_.ScheduleSync();
  } else {
    model_.SetFrameOrigin(frame.origin);
  }
  contentChanged_ = true;
}

void X11Window::ReadWmState() {
  X11Connection& c = presenter_.Connection();
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  long state = -1;
  const Atom wmState = c.GetAtom("WM_STATE");
  if (XGetWindowProperty(c.XDisplay(), xid_, wmState, 0, 2, False, wmState, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count >= 1)
    state = reinterpret_cast<long*>(data)[0];
  if (data)
    XFree(data);
  if (state == kWmStateIconic && !model_.IsMiniaturized() && !iconifyRequested_) {
    // Minimised by the window manager (its own button, a task bar).
    mapRequested_ = false;
    model_.Miniaturize();
  } else if (state == kWmStateNormal && model_.IsMiniaturized()) {
    mapRequested_ = true;
    iconifyRequested_ = false;
    model_.Deminiaturize();
  }
}

bool X11Window::HandleEvent(XEvent& event) {
  X11Connection& c = presenter_.Connection();
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) {
        contentChanged_ = true;
        Paint();
      }
      return true;
    case MapNotify:
      viewable_ = true;
      contentChanged_ = true;
      presenter_.ScheduleSync();
      return true;
    case UnmapNotify:
      viewable_ = false;
      if (sharedImage_)
        sharedImage_->Release();  // a hidden window keeps no picture; the next paint makes one
      // No window manager maps or unmaps an override-redirect window (a menu, a tip): one that the
      // model still shows was unmapped by another client, and goes back on the screen.
      if (overrideRedirect_ && mapRequested_) {
        mapRequested_ = false;
        presenter_.ScheduleSync();
      }
      return true;
    case ReparentNotify:
      reparented_ = event.xreparent.parent != c.Root();
      return true;
    case ConfigureNotify: {
      const XConfigureEvent& e = event.xconfigure;
      int x = e.x, y = e.y;
      if (!e.send_event && reparented_) {
        // A frame window's child reports its place in the frame; the root place is asked.
        ::Window child;
        XTranslateCoordinates(c.XDisplay(), xid_, c.Root(), 0, 0, &x, &y, &child);
      }
      // A report made before the server saw our last move or resize is out of date; one made
      // after it that differs from what we asked for is the window manager's or the user's.
      const gfx::Rect reported(x, y, e.width, e.height);
      if (e.serial >= lastMoveSerial_ && !(reported == pixels_))
        ExternalConfigure(reported);
      return true;
    }
    case ClientMessage:
      if (event.xclient.message_type == c.GetAtom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == c.GetAtom("WM_DELETE_WINDOW")) {
        // The window manager's close (its Alt+F4, its title bar's close): a window with a close
        // box closes as by that box; one without (a dialog ended by its own Cancel button) is
        // cancelled as Escape cancels it. Every window advertises the close: a window manager
        // kills the client of a window that does not.
        if (model_.StyleMask() & kWindowStyleClosable)
          model_.PerformClose();
        else if (WindowDelegate* delegate = model_.Delegate())
          delegate->Cancel(model_);
        return true;
      }
      return false;
    case PropertyNotify:
      if (event.xproperty.atom == c.GetAtom("WM_STATE"))
        ReadWmState();
      return true;
    default:
      return false;
  }
}

}  // namespace appkit
