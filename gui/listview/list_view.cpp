/*
 * Builds a flat, multi-column list on the outline view, adding cell editing, geometry queries, an
 * empty-list text, a corner picture and click commands. The picture is an ordinary subview:
 * notifications about the list, its window and its clip view move it back to the visible corner,
 * and each background draw brings it to the front again. A click takes two steps, since the press
 * records its click count and the release turns that count into a command. The notification
 * callbacks hold a bare pointer to the list, so they must be removed before it goes.
 */
#include "gui/listview/list_view.h"

#include "gui/byid/command_keys.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_delivery.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

constexpr double kCornerPictureOpacity = 0.6;
// Where the empty-list text starts below the top of the visible area, in points.
constexpr double kDefaultTextTop = 20.0;
// Added to the spacing the view already has, so 3 points between columns become 13.
constexpr double kExtraColumnSpacing = 10.0;

// The corner picture: an image view drawn through its layer, at the layer's opacity.
class CornerPictureView : public appkit::ImageView {
 public:
  explicit CornerPictureView(const gfx::Rect& frame) : appkit::ImageView(frame) {
    // The layer has to exist before its opacity can be set on the next line.
    SetWantsLayer(true);
    GetLayer()->opacity = kCornerPictureOpacity;
  }
  // True makes AppKit call UpdateLayer in place of a drawing method, so the image goes to the
  // layer as its contents.
  bool WantsUpdateLayer() const override { return true; }
  void UpdateLayer() override { GetLayer()->contents = GetImage(); }
};

// Each edge is truncated by itself, the far ones after adding the size: x 1.6 with width 2.6 gives
// left 1 and right 4, not 1 + 2.
LRectangle RectangleOf(const gfx::Rect& rect) {
  return LRectangle{static_cast<int>(rect.X()), static_cast<int>(rect.Y()),
                    static_cast<int>(rect.X() + rect.Width()),
                    static_cast<int>(rect.Y() + rect.Height())};
}

// Finds the nearest enclosing scroll view, or null when the list stands in none.
appkit::ScrollView* ScrollViewAround(const appkit::View& view) {
  for (appkit::View* v = view.Superview(); v; v = v->Superview())
    if (appkit::ScrollView* scroll = v->AsScrollView())
      return scroll;
  return nullptr;
}

}  // namespace

LCocoaListViewImpl::LCocoaListViewImpl(const gfx::Rect& frame, LMacWindow* llibWindow)
    : LCocoaOutlineViewImpl(frame, llibWindow) {}

LCocoaListViewImpl::~LCocoaListViewImpl() {
  // The observers capture this list, so they go first.
  stopObserving();
  SetDelegate(nullptr);
  // The manager is told before the view drops its reference, because that release may destroy it.
  if (LCocoaOutlineViewManager* manager = LCocoaOutlineViewImpl::manager())
    manager->setAsyncValid(false);
  setManager(nullptr);
}

void LCocoaListViewImpl::setDefaultSettingsAndFlags(const LListFlags& flags) {
  APPKIT_CHECK_MAIN_THREAD();
  // Columns are never selected nor moved by the user here; their widths follow the list evenly.
  SetColumnAutoresizingStyle(appkit::TableColumnAutoresizingStyle::kUniform);
  // The current spacing is read and widened, so this belongs to a list's setup: a second call
  // would add another 10 points.
  const gfx::Size spacing = IntercellSpacing();
  SetIntercellSpacing(gfx::Size{spacing.width + kExtraColumnSpacing, spacing.height});
  // Bytes 4 and 5 are restrictions, hence the negation: a set byte switches the ability off.
  SetAllowsEmptySelection(!flags.flags[5]);
  SetAllowsMultipleSelection(!flags.flags[4]);
  setEditable(flags.flags[3]);
  setSortableHeader(flags.flags[0]);
  SetFocusRingType(appkit::FocusRingType::kNone);
}

void LCocoaListViewImpl::editItem(int row, int column) {
  if (row < 0 || column < 0 || row >= NumberOfRows() || column >= NumberOfColumns())
    return;
  // Creating the view on demand lets a cell be edited even when its row has none yet, for example
  // when it is scrolled out of sight.
  LCocoaOutlineViewTextField* field =
      getTextFieldForCellView(ViewAtColumnRow(column, row, /*makeIfNecessary=*/true));
  if (!field)
    return;
  // Editable comes before the focus, since a text field that can be neither edited nor selected
  // does not accept first responder.
  field->SetEditable(true);
  if (appkit::Window* window = GetWindow())
    (void)window->MakeFirstResponder(field);
}

void LCocoaListViewImpl::setColumnEditable(int column, bool isEditable) {
  if (column < 0 || column >= NumberOfColumns())
    return;
  TableColumns()[column]->SetEditable(isEditable);
  // Asks for a view in every row, creating those that are absent, so the cost grows with the
  // length of the list.
  for (int row = 0; row < NumberOfRows(); ++row)
    if (LCocoaOutlineViewTextField* field =
            getTextFieldForCellView(ViewAtColumnRow(column, row, /*makeIfNecessary=*/true)))
      field->SetEditable(isEditable);
}

LRectangle LCocoaListViewImpl::getRowBounds(int row) {
  if (row == -1)
    return LRectangle{};
  // A queued reload is carried out first, so that the frame belongs to the current rows; with none
  // queued nothing is reloaded.
  if (LCocoaOutlineViewManager* manager = LCocoaOutlineViewImpl::manager())
    manager->ReloadAndRestoreSelectionsNow(/*onlyIfQueued=*/true);
  appkit::TableRowView* rowView = RowViewAtRow(row, /*makeIfNecessary=*/true);
  return rowView ? RectangleOf(ConvertRectToBacking(rowView->Frame())) : LRectangle{};
}

LRectangle LCocoaListViewImpl::getCellBounds(int row, int column) {
  if (row == -1 || row > NumberOfRows())
    return LRectangle{};
  if (LCocoaOutlineViewManager* manager = LCocoaOutlineViewImpl::manager())
    manager->ReloadAndRestoreSelectionsNow(/*onlyIfQueued=*/true);
  appkit::TableRowView* rowView = RowViewAtRow(row, /*makeIfNecessary=*/true);
  appkit::View* cell = rowView ? ViewAtColumnRow(column, row, /*makeIfNecessary=*/true) : nullptr;
  // The cell's frame is relative to its row view, so it is converted from there into the list's
  // coordinates. Unlike getRowBounds, the result is not scaled to backing pixels.
  return cell ? RectangleOf(ConvertRectFromView(cell->Frame(), rowView)) : LRectangle{};
}

void LCocoaListViewImpl::textFieldReceivedFocus(LCocoaOutlineViewTextField* textField) {
  if (LCocoaOutlineViewManager* manager = LCocoaOutlineViewImpl::manager())
    manager->textFieldReceivedFocus(textField);
}

void LCocoaListViewImpl::setManager(std::shared_ptr<LCocoaListViewManager> manager) {
  // The manager unlinks itself from the view when it goes.
  std::shared_ptr<LCocoaListViewManager> old = std::move(_manager);
  // The old manager is released at the end of the scope, when _manager already holds its
  // successor; its unlinking therefore runs after the switch.
  _manager = std::move(manager);
}

void LCocoaListViewImpl::setDefaultText(std::optional<std::string> text) {
  // Presence is what counts when drawing, so an empty string is not the same as none. The redraw
  // is needed because the text is painted with the background.
  _defaultText = std::move(text);
  SetNeedsDisplay(true);
}

// --- The corner picture.

void LCocoaListViewImpl::setBackgroundImage(std::shared_ptr<const gfx::Image> image) {
  APPKIT_CHECK_MAIN_THREAD();
  if (backgroundImage) {
    backgroundImage->RemoveFromSuperview();
    backgroundImage.reset();
  }
  // After a removal the observers may stay registered; their callback returns at once while there
  // is no picture.
  if (!image)
    return;
  // The window and scroll view are looked up at this moment, so the list should already be placed
  // in them; otherwise their resizing and scrolling are not followed.
  observeForBackgroundImage();
  auto view = std::make_shared<CornerPictureView>(
      gfx::Rect(0, 0, static_cast<double>(image->Width()), static_cast<double>(image->Height())));
  // The image is moved only now, after its size was read for the frame above.
  view->SetImage(std::move(image));
  // Set before the layout call below, which does nothing while this member is null.
  backgroundImage = view;
  AddSubview(view);
  layoutBackgroundImage();
  SetNeedsDisplay(true);
}

void LCocoaListViewImpl::observeForBackgroundImage() {
  // Dropping the earlier registrations keeps a second picture from doubling the callbacks.
  stopObserving();
  // AppKit views post these notifications only while the flags are on; the same holds for the clip
  // view below.
  SetPostsFrameChangedNotifications(true);
  SetPostsBoundsChangedNotifications(true);
  appkit::NotificationCenter& center = appkit::NotificationCenter::Default();
  auto layout = [this](const appkit::Notification&) { layoutBackgroundImage(); };
  observations_.push_back(
      center.AddObserver(appkit::kViewFrameDidChangeNotification, this, layout));
  observations_.push_back(
      center.AddObserver(appkit::kViewBoundsDidChangeNotification, this, layout));
  if (appkit::Window* window = GetWindow())
    observations_.push_back(
        center.AddObserver(appkit::kWindowDidResizeNotification, window, layout));
  if (appkit::ScrollView* scroll = ScrollViewAround(*this)) {
    // Scrolling moves the clip view's bounds; a new size of the clip view (whose bounds here
    // always have its frame's size) comes as a frame change.
    appkit::View* clip = scroll->ContentView();
    clip->SetPostsBoundsChangedNotifications(true);
    clip->SetPostsFrameChangedNotifications(true);
    observations_.push_back(
        center.AddObserver(appkit::kViewBoundsDidChangeNotification, clip, layout));
    observations_.push_back(
        center.AddObserver(appkit::kViewFrameDidChangeNotification, clip, layout));
  }
}

void LCocoaListViewImpl::stopObserving() {
  for (appkit::ObserverId id : observations_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
  observations_.clear();
}

void LCocoaListViewImpl::layoutBackgroundImage() {
  if (!backgroundImage || !backgroundImage->GetImage())
    return;
  const gfx::Image& image = *backgroundImage->GetImage();
  const double width = image.Width(), height = image.Height();
  // The lower right corner of what shows (y grows downwards in the list).
  const gfx::Rect visible = VisibleRect();
  // With a visible area of 400 x 300 at (0, 100), a 64 x 48 picture goes to (336, 352).
  backgroundImage->SetFrame(gfx::Rect(visible.X() + visible.Width() - width,
                                      visible.Y() + visible.Height() - height, width, height));
  backgroundImage->SetNeedsDisplay(true);
}

void LCocoaListViewImpl::keepBackgroundImageInFront() {
  // This runs on every background draw, so the view tree is left alone when the picture is already
  // last.
  if (!backgroundImage || Subviews().empty() || Subviews().back() == backgroundImage)
    return;
  std::shared_ptr<appkit::ImageView> picture = backgroundImage;
  picture->RemoveFromSuperview();
  // Adding it again appends it after the row views, which puts it above them.
  AddSubview(picture);
  layoutBackgroundImage();
}

// --- Drawing.

void LCocoaListViewImpl::DrawBackgroundInClipRect(gfx::Canvas& canvas, const gfx::Rect& clipRect) {
  // The inherited background goes first, or it would cover the text.
  LCocoaOutlineViewImpl::DrawBackgroundInClipRect(canvas, clipRect);
  if (NumberOfRows() == 0 && _defaultText) {
    gfx::Rect box(0, kDefaultTextTop, Frame().Width(), Frame().Height());
    if (appkit::ScrollView* scroll = ScrollViewAround(*this)) {
      const gfx::Rect visible = scroll->ContentView()->DocumentVisibleRect();
      // Taking the visible x and width centres the text in what shows, not in a list wider than
      // its scroll view.
      box = gfx::Rect(visible.X(), kDefaultTextTop, visible.Width(), visible.Height());
    }
    gfx::TextLayout layout(*_defaultText, gfx::Font::LabelFont(gfx::kSystemFontSize + 1));
    // Centring needs a width to centre within, and longer text wraps at it.
    layout.SetWidth(box.Width());
    layout.SetAlignment(gfx::TextAlignment::kCenter);
    canvas.DrawTextInRect(layout, box, gfx::Color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1});
  }
  keepBackgroundImageInFront();
}

// --- Events.

void LCocoaListViewImpl::MouseDown(const appkit::Event& event) {
  LoseEditControlFocus(*this);
  // Handlers run during the inherited call may release the list; this reference keeps it alive for
  // the assignment after it.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  LCocoaOutlineViewImpl::MouseDown(event);
  pressClickCount_ = event.ClickCount();
}

void LCocoaListViewImpl::MouseUp(const appkit::Event& event) {
  LCocoaOutlineViewImpl::MouseUp(event);
  // The click is reported once the button is up, when the selection is what the click made it.
  const int clickCount = pressClickCount_;
  // Clearing the count makes a release without a press of its own post nothing, as 0 matches
  // neither case below.
  pressClickCount_ = 0;
  LCocoaOutlineViewManager* manager = LCocoaOutlineViewImpl::manager();
  if (!manager)
    return;
  // A double click posts both commands: the first release has count 1, the second count 2. Higher
  // counts post nothing.
  if (clickCount == 1)
    (void)PostCommand(llibWindow(), static_cast<uint32_t>(manager->clickCommand()));
  else if (clickCount == 2)
    (void)PostCommand(llibWindow(), static_cast<uint32_t>(manager->doubleClickCommand()));
}

void LCocoaListViewImpl::RightMouseDown(const appkit::Event& event) {
  if (!SendCommandWithKey(*this, &kSecondaryClickKey, llibWindow()))
    LCocoaOutlineViewImpl::RightMouseDown(event);
}
