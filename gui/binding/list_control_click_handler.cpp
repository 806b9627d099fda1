/*
 * Turns raw mouse presses over the rows of a scroll view into commands posted to a window. The
 * constructor looks the control up by tag and, when its class name fits, installs a local event
 * monitor; presses then pass through Watch, which filters them by window, position and state
 * before it posts. Invalidate removes the monitor and forgets the window. The destructor calls it
 * too, because the monitor's lambda captures this.
 */
#include "gui/binding/list_control_click_handler.h"

#include <cstring>

#include "gui/binding/view_binding.h"
#include "gui/commands/command_delivery.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"

namespace {

bool IsClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

}  // namespace

LCocoaListControlClickHandler::LCocoaListControlClickHandler(uint32_t controlId, LWindow* window)
    : window_(window) {
  APPKIT_CHECK_MAIN_THREAD();
  // With a null window no monitor is made, so IsWatching stays false.
  if (!window)
    return;
  control_ = FindSubviewWithTag(window->GetView(), static_cast<int32_t>(controlId));
  // This test is also what makes the static_cast to ScrollView in Watch valid: no other control
  // gets a monitor.
  if (IsClass(control_, "LCustomCocoaScrollView"))
    CreateEventMonitor();
}

LCocoaListControlClickHandler::~LCocoaListControlClickHandler() {
  Invalidate();
}

void LCocoaListControlClickHandler::Invalidate() {
  // Zero means that there is no monitor, so a second call changes nothing.
  if (monitor_)
    appkit::Application::Shared().RemoveMonitor(monitor_);
  monitor_ = 0;
  window_ = nullptr;
}

void LCocoaListControlClickHandler::CreateEventMonitor() {
  constexpr appkit::EventMask kPresses = appkit::kLeftMouseDownMask | appkit::kRightMouseDownMask;
  monitor_ = appkit::Application::Shared().AddLocalMonitor(kPresses, [this](appkit::Event& event) {
    Watch(event);
    return true;  // the list still gets the click
  });
}

void LCocoaListControlClickHandler::Watch(const appkit::Event& event) {
  appkit::Window* window = control_ ? control_->GetWindow() : nullptr;
  // A local monitor sees the presses of the whole application, so those for other windows are
  // dropped here.
  if (!window || !window_ || !window->IsKeyWindow() || event.GetWindow() != window)
    return;
  auto* scroll = static_cast<appkit::ScrollView*>(control_);
  appkit::View* clip = scroll->ContentView();
  // The null source view stands for the window's own coordinates.
  const gfx::Point inClip = clip->ConvertPointFromView(event.LocationInWindow(), nullptr);
  // Outside the visible rows: an outline view's header, which gives no command, sits in the
  // scroll view's header slot above the clip view.
  if (!clip->Bounds().ContainsMouse(inClip, clip->IsFlipped()))
    return;
  if (!window_->IsAlive() || !window_->IsVisible() || !scroll->IsEnabled() ||
      scroll->IsHiddenOrHasHiddenAncestor())
    return;
  appkit::View* document = scroll->DocumentView();
  // This comes before the list view test, so a right press on a list view still posts its command,
  // whatever the click count.
  if (event.Type() == appkit::EventType::kRightMouseDown) {
    PostCommand(window_, rightClickCommand);
    return;
  }
  if (IsClass(document, "LCocoaListViewImpl"))
    return;  // list views report their clicks themselves
  // A double click arrives as presses with counts 1 and 2, so the click command goes out before
  // the double-click command. Counts of 3 and more post nothing.
  if (event.ClickCount() == 1)
    PostCommand(window_, clickCommand);
  else if (event.ClickCount() == 2)
    PostCommand(window_, doubleClickCommand);
}
