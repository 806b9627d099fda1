/*
 * Starts a drag from the current mouse event and supplies the dragged bytes when a destination
 * asks for them. StartDrag turns its items into pasteboard items with a data provider and a
 * picture, then begins a session on the view. The session pointer it keeps blocks a second drag
 * until ClearSession is called.
 */
#include "gui/dragdrop/drag_source.h"

#include "core/files/path.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/views/view_base.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/file_type_icon.h"
#include "platform/appkit/file_url.h"

namespace {

// The picture's place around the pointer, in points.
constexpr double kDragFrameSize = 32;

// The picture of a dragged item: the icon of a file's type, a blank page for other data.
std::shared_ptr<const gfx::Image> DragPicture(const LDragSource::Item& item, double scale) {
  // Stays empty for data that is not a file and for a URL that gives no path or extension, which
  // selects the blank page.
  char extension[kPathSize] = "";
  if (item.flavor == kFlavorFiles)
    if (std::optional<std::string> path = appkit::PathFromFileUrl(item.data))
      if (!PathGetExtension(extension, path->c_str()))
        extension[0] = '\0';
  // IconForFileType takes the extension without its dot.
  return std::make_shared<const gfx::Image>(appkit::IconForFileType(
      extension[0] ? extension + 1 : "", static_cast<int>(kDragFrameSize * scale)));
}

}  // namespace

void LDragSourceDataProvider::ProvideDataForType(appkit::Pasteboard* /*pasteboard*/,
                                                 appkit::PasteboardItem& item,
                                                 const std::string& type) {
  item.SetData(type, data_);
}

LDragSource::~LDragSource() = default;

bool LDragSource::StartDrag(const std::vector<Item>& items) {
  const appkit::Event* event = appkit::Application::Shared().CurrentEvent();
  LCocoaViewBase* view = LCocoaViewBase::draggedView();
  if (!view && window_)
    view = window_->GetView();
  if (items.empty() || !event || !view || session_)
    return false;
  const gfx::Point at = view->ConvertPointFromView(event->LocationInWindow(), nullptr);
  // Centres the picture on the pointer: a pointer at (100, 50) gives an origin of (84, 34).
  const gfx::Rect frame(at.x - kDragFrameSize / 2, at.y - kDragFrameSize / 2, kDragFrameSize,
                        kDragFrameSize);
  std::vector<appkit::DraggingItem> dragged;
  for (const Item& item : items) {
    // A flavour without a name cannot be offered; returning at this point means no session has
    // begun for the items already prepared.
    const std::string type = FlavorNameForId(item.flavor);
    if (type.empty())
      return false;
    auto pasteboardItem = std::make_shared<appkit::PasteboardItem>();
    // The provider copies the bytes, so the caller's items may go once StartDrag returns.
    pasteboardItem->SetDataProvider(
        std::make_shared<LDragSourceDataProvider>(item.data.data(), item.data.size()), {type});
    dragged.push_back(
        appkit::DraggingItem{pasteboardItem, frame, DragPicture(item, view->BackingScaleFactor())});
  }
  std::shared_ptr<appkit::DraggingSession> session =
      view->BeginDraggingSession(std::move(dragged), *event, view);
  session_ = session.get();
  return session_ != nullptr;
}
