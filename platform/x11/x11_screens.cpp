/*
 * Keeps the program's screen list in step with the X server and converts between root pixels and
 * screen points. Start reads the scale, asks for RandR events, registers the handler and does a
 * first Refresh. Later events pass through HandleEvent to ScheduleRefresh, which posts one Refresh
 * to the main run loop; Refresh rereads outputs and work area and calls Screen::SetScreens only
 * when needed. It also stores the primary output's origin, which the conversions at the end
 * subtract or add, so they rely on Start having run.
 */
#include "platform/x11/x11_screens.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/appkit/screen_coordinates.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_screen_layout.h"

namespace appkit {
namespace {

// The environment variable that sets the backing scale of every screen.
constexpr char kScaleVariable[] = "TARVEL_SCALE";

double ScaleFromEnvironment() {
  const char* value = getenv(kScaleVariable);
  return value && strcmp(value, "2") == 0 ? 2.0 : 1.0;
}

}  // namespace

X11Screens::X11Screens(X11Connection& connection) : connection_(connection) {}

X11Screens::~X11Screens() {
  *alive_ = false;
  if (handler_)
    connection_.RemoveEventHandler(handler_);
}

void X11Screens::Start() {
  // Read once, before the first Refresh passes it on; a later change of the variable has no
  // effect.
  scale_ = ScaleFromEnvironment();
  if (connection_.RandrEventBase() >= 0)
    XRRSelectInput(connection_.XDisplay(), connection_.Root(),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  handler_ = connection_.AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
  Refresh();
}

bool X11Screens::HandleEvent(XEvent& event) {
  const int base = connection_.RandrEventBase();
  if (base >= 0 && (event.type == base + RRScreenChangeNotify || event.type == base + RRNotify)) {
    // Brings Xlib's own record of the screen size up to date, which DisplayWidth and DisplayHeight
    // in ReadOutputs report.
    XRRUpdateConfiguration(&event);
    ScheduleRefresh();
    return true;
  }
  if (event.type == PropertyNotify && event.xproperty.window == connection_.Root() &&
      event.xproperty.atom == connection_.GetAtom("_NET_WORKAREA"))
    ScheduleRefresh();
  return false;
}

void X11Screens::ScheduleRefresh() {
  if (refreshPosted_)
    return;
  refreshPosted_ = true;
  // The task may run after this object is gone: the weak pointer has then expired, and the task
  // returns before touching a member.
  std::weak_ptr<bool> alive = alive_;
  runloop::Main().Post([this, alive] {
    if (alive.expired())
      return;
    // Cleared before Refresh, so that a change reported from then on posts a new task.
    refreshPosted_ = false;
    Refresh();
  });
}

std::vector<gfx::Rect> X11Screens::ReadOutputs() {
  Display* display = connection_.XDisplay();
  std::vector<gfx::Rect> outputs;
  if (connection_.RandrEventBase() >= 0) {
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, connection_.Root())) {
      const RROutput primary = XRRGetOutputPrimary(display, connection_.Root());
      std::vector<std::pair<bool, gfx::Rect>> found;
      for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!output)
          continue;
        // An output that is plugged in but switched off has no CRTC, hence no area to list.
        if (output->connection == RR_Connected && output->crtc) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
            if (crtc->width > 0 && crtc->height > 0)
              found.emplace_back(resources->outputs[i] == primary,
                                 gfx::Rect(crtc->x, crtc->y, crtc->width, crtc->height));
            XRRFreeCrtcInfo(crtc);
          }
        }
        XRRFreeOutputInfo(output);
      }
      XRRFreeScreenResources(resources);
      // The primary first (else the output at the smallest position), the others left to right,
      // then top to bottom.
      std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
          return a.first;
        if (a.second.X() != b.second.X())
          return a.second.X() < b.second.X();
        return a.second.Y() < b.second.Y();
      });
      for (const auto& [isPrimary, rect] : found)
        outputs.push_back(rect);
    }
  }
  // Without RandR or an active output the whole X screen counts as one, so the list is never empty
  // and Refresh may call front().
  if (outputs.empty()) {
    const int screen = connection_.ScreenNumber();
    outputs.emplace_back(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
  }
  return outputs;
}

gfx::Rect X11Screens::ReadWorkArea() {
  if (!connection_.HasWindowManager())
    return gfx::Rect();
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  gfx::Rect area;
  // Four items from offset 0 are the x, y, width and height of the first desktop's work area;
  // further desktops are not read.
  if (XGetWindowProperty(connection_.XDisplay(), connection_.Root(),
                         connection_.GetAtom("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    auto* values = reinterpret_cast<long*>(data);
    area = gfx::Rect(values[0], values[1], values[2], values[3]);
  }
  if (data)
    XFree(data);
  return area;
}

void X11Screens::Refresh() {
  std::vector<gfx::Rect> outputs = ReadOutputs();
  gfx::Rect workArea = ReadWorkArea();
  // An unchanged reading is dropped, unless the model has no screens yet.
  if (outputs == outputs_ && workArea == workArea_ && !Screen::Screens().empty())
    return;
  outputs_ = outputs;
  workArea_ = workArea;
  primaryOrigin_ = outputs.front().origin;
  Screen::SetScreens(ScreenConfigsForOutputs(outputs, workArea, scale_));
}

gfx::Rect X11Screens::RootPixelsFromScreenRect(const gfx::Rect& points) const {
  // Desktop pixels count from the primary output's corner: with that at (1920, 0), desktop (10,
  // 20) is root (1930, 20).
  return ScreenRectToDesktopPixels(nullptr, points).Offset(primaryOrigin_.x, primaryOrigin_.y);
}

gfx::Rect X11Screens::ScreenRectFromRootPixels(const gfx::Rect& pixels) const {
  return DesktopPixelsToScreenRect(pixels.Offset(-primaryOrigin_.x, -primaryOrigin_.y), nullptr);
}

gfx::Point X11Screens::ScreenPointFromRootPixels(gfx::Point pixels) const {
  return DesktopPixelsToScreenPoint(
      gfx::Point{pixels.x - primaryOrigin_.x, pixels.y - primaryOrigin_.y});
}

}  // namespace appkit
