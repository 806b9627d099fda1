/*
 * Builds the picture of a drag in two passes. Make first collects the drawable images with their
 * frames in screen coordinates, then sizes one window to the union of those frames and places an
 * image view in it for each. The constructor stores the window's origin relative to the pointer,
 * so FollowPointer needs only an addition. Make leaves the window unshown; ordering it front and
 * closing it is up to the caller.
 */
#include "platform/appkit/drag_image_window.h"

#include "platform/appkit/image_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window_constants.h"

namespace appkit {

std::shared_ptr<DragImageWindow> DragImageWindow::Make(const std::vector<DraggingItem>& items,
                                                       const View& sourceView,
                                                       gfx::Point screenPoint) {
  Window* sourceWindow = sourceView.GetWindow();
  if (!sourceWindow)
    return nullptr;
  std::vector<std::pair<gfx::Rect, std::shared_ptr<const gfx::Image>>> pictures;
  gfx::Rect all;
  for (const DraggingItem& item : items) {
    if (!item.image || item.image->IsEmpty() || item.draggingFrame.IsEmpty())
      continue;
    const gfx::Rect screen = sourceWindow->ConvertRectToScreen(
        sourceView.ConvertRectToView(item.draggingFrame, nullptr));
    // The first picture sets the bounds outright, so the default rectangle never enters the union.
    all = pictures.empty() ? screen : all.Union(screen);
    pictures.emplace_back(screen, item.image);
  }
  if (pictures.empty())
    return nullptr;
  auto window = std::make_shared<DragImageWindow>(all, screenPoint);
  for (const auto& [screen, image] : pictures) {
    // With the union at (100, 200), a picture at screen (130, 240) lands at (30, 40) in the
    // window.
    auto view =
        std::make_shared<ImageView>(screen.Offset(-all.X(), -all.Y()));  // window coordinates
    view->SetImage(image);
    view->SetScaling(ImageScaling::kAxesIndependently);
    window->ContentView()->AddSubview(view);
  }
  return window;
}

DragImageWindow::DragImageWindow(const gfx::Rect& frame, gfx::Point screenPoint)
    : Window(frame, kWindowStyleBorderless),
      offset_{frame.X() - screenPoint.x, frame.Y() - screenPoint.y} {
  SetLevel(kPopUpMenuWindowLevel);
  SetOpaque(false);
  SetBackgroundColor(gfx::Color{0, 0, 0, 0});
  SetIgnoresMouseEvents(true);
}

void DragImageWindow::FollowPointer(gfx::Point screenPoint) {
  // Grabbed at (110, 205) with the frame at (100, 200), the offset is (-10, -5); a pointer at
  // (150, 305) then puts the origin at (140, 300).
  SetFrameOrigin(gfx::Point{screenPoint.x + offset_.x, screenPoint.y + offset_.y});
}

}  // namespace appkit
