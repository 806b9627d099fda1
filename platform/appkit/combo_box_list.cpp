/*
 * Shows a combo box's rows in a borderless panel and returns the chosen row, or -1. Track puts the
 * list on its own stack, installs an event monitor, opens the panel and runs the run loop until
 * Finish sets done_. The monitor sends events to HandleEvent, which moves the highlight, finishes
 * the list or lets the event pass to its usual receiver. The list view draws the rows and maps
 * points to them, while ComboBoxList scrolls it and places the panel.
 */
#include "platform/appkit/combo_box_list.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/combo_box.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Points at the list on Track's stack while it runs and is null otherwise; it keeps a second list
// from opening.
ComboBoxList* g_current = nullptr;

constexpr EventMask kTrackedEvents =
    kLeftMouseDownMask | kLeftMouseUpMask | kRightMouseDownMask | kRightMouseUpMask |
    kOtherMouseDownMask | kOtherMouseUpMask | kMouseMovedMask | kLeftMouseDraggedMask |
    kRightMouseDraggedMask | kOtherMouseDraggedMask | kScrollWheelMask | kKeyDownMask;

constexpr double kTextInset = 4;
constexpr double kImageSize = 16;
constexpr double kRowPadding = 4;  // above and below the text line
constexpr double kBorder = 1;
const gfx::Color kHighlightText = gfx::Color::FromRgba8(0xFF, 0xFF, 0xFF);

}  // namespace

ComboBoxListView::ComboBoxListView(ComboBox& box, int rows, double width)
    : View(gfx::Rect()), box_(box), rows_(std::max(0, rows)) {
  SetFlipped(true);
  // Rounded up so that row edges fall on whole points: a line height of 15.3 gives 23.3, then 24.
  rowHeight_ = std::ceil(box.EffectiveFont().LineHeight() + 2 * kRowPadding);
  SetFrame(gfx::Rect(0, 0, width, rows_ * rowHeight_));
}

std::string ComboBoxListView::InspectionText() const {
  return highlighted_ >= 0 ? box_.ItemObjectValueAtIndex(highlighted_) : std::string();
}

gfx::Rect ComboBoxListView::RectOfRow(int row) const {
  return gfx::Rect(0, row * rowHeight_, Bounds().Width(), rowHeight_);
}

int ComboBoxListView::RowAt(gfx::Point local) const {
  // A negative y is refused before the division, since the cast truncates toward zero and would
  // turn -0.5 into row 0.
  if (local.x < 0 || local.x >= Bounds().Width() || local.y < 0)
    return -1;
  const int row = static_cast<int>(local.y / rowHeight_);
  return row < rows_ ? row : -1;
}

// -1 clears the highlight; any other row out of range leaves it as it was.
void ComboBoxListView::SetHighlighted(int row) {
  if (row < -1 || row >= rows_ || row == highlighted_)
    return;
  highlighted_ = row;
  SetNeedsDisplay(true);
}

void ComboBoxListView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  canvas.SetFillColor(GetSystemColor(SystemColor::kTextBackground));
  canvas.FillRect(dirtyRect);
  const gfx::Font font = box_.EffectiveFont();
  // Limits drawing to the rows the dirty rectangle reaches: with rows 24 high, 30 to 70 draws rows
  // 1 and 2.
  const int first = std::max(0, static_cast<int>(dirtyRect.Y() / rowHeight_));
  const int last = std::min(rows_ - 1, static_cast<int>(dirtyRect.MaxY() / rowHeight_));
  for (int row = first; row <= last; ++row) {
    const gfx::Rect rect = RectOfRow(row);
    const bool highlighted = row == highlighted_;
    if (highlighted) {
      canvas.SetFillColor(GetSystemColor(SystemColor::kControlAccent));
      canvas.FillRect(rect);
    }
    double x = kTextInset;
    if (std::shared_ptr<const gfx::Image> image =
            box_.DataSource() ? box_.DataSource()->ImageForItemAtIndex(box_, row, highlighted)
                              : nullptr) {
      canvas.DrawImage(
          *image, gfx::Rect(x, rect.Y() + (rect.Height() - kImageSize) / 2, kImageSize, kImageSize),
          gfx::Rect(0, 0, image->Width(), image->Height()), 1.0);
      // Text starts at 4 + 16 + 4 = 24 beside an image, and at 4 without one.
      x += kImageSize + kTextInset;
    }
    gfx::TextLayout layout(box_.ItemObjectValueAtIndex(row), font);
    layout.SetLineBreakMode(gfx::LineBreakMode::kTruncateTail);
    layout.SetWidth(std::max(0.0, rect.Width() - x - kTextInset));
    canvas.DrawTextInRect(layout, gfx::Rect(x, rect.Y(), rect.Width() - x, rect.Height()),
                          highlighted ? kHighlightText : GetSystemColor(SystemColor::kControlText));
  }
}

ComboBoxList* ComboBoxList::Current() {
  return g_current;
}

int ComboBoxList::Track(ComboBox& box) {
  APPKIT_CHECK_MAIN_THREAD();
  const int rows = box.NumberOfItems();
  if (g_current || rows == 0)
    return -1;
  ComboBoxList list(box);
  g_current = &list;
  Application& app = Application::Shared();
  // HandleEvent returns true for an event it used up, and the monitor returns the opposite to pass
  // an event on. The lambda refers to the local list, so the monitor has to be removed before
  // Track returns.
  list.monitor_ =
      app.AddLocalMonitor(kTrackedEvents, [&list](Event& e) { return !list.HandleEvent(e); });
  list.Open(rows);
  const bool presented = Presenter::Current() != nullptr;
  while (!list.done_) {
    if (app.IsTerminating()) {
      list.Finish(-1);
      break;
    }
    if (!presented) {
      // Headless nothing more comes once the queued events are used up.
      runloop::Main().RunUntilIdle();
      // Does nothing if a queued event already finished the list, so that choice stands.
      list.Finish(-1);
      break;
    }
    // Returns after one source so that done_ and termination are checked again.
    runloop::Main().RunFor(runloop::kForever, /*returnAfterSource=*/true);
  }
  app.RemoveMonitor(list.monitor_);
  list.window_->Close();
  g_current = nullptr;
  return list.chosen_;
}

void ComboBoxList::Open(int rows) {
  const gfx::Rect boxFrame = box_.Frame();
  // At least 3 points, which leaves 1 for the rows between the borders.
  const double width = std::max(boxFrame.Width(), 2 * kBorder + 1);
  scroll_ = std::make_shared<ScrollView>(gfx::Rect());
  scroll_->SetBorderType(BorderType::kLineBorder);
  scroll_->SetHasVerticalScroller(true);
  scroll_->SetAutohidesScrollers(true);
  view_ = std::make_shared<ComboBoxListView>(box_, rows, width - 2 * kBorder);
  const double height = std::min(rows, kVisibleRows) * view_->RowHeight() + 2 * kBorder;
  scroll_->SetFrame(gfx::Rect(0, 0, width, height));
  scroll_->SetDocumentView(view_);
  scroll_->Tile();
  // The view was made for the full inner width. It now takes the width the first Tile left for
  // content, and Tile runs again because the document's size has changed.
  view_->SetFrame(
      gfx::Rect(0, 0, scroll_->ContentSize().width, view_->NumberOfRows() * view_->RowHeight()));
  scroll_->Tile();

  // Below the box, or above it when the screen has no room below.
  gfx::Rect frame(0, 0, width, height);
  if (Window* owner = box_.GetWindow()) {
    const gfx::Point bottomLeft = owner->ConvertPointToScreen(
        box_.ConvertPointToView(gfx::Point{0, box_.IsFlipped() ? boxFrame.Height() : 0}, nullptr));
    const gfx::Point topLeft = owner->ConvertPointToScreen(
        box_.ConvertPointToView(gfx::Point{0, box_.IsFlipped() ? 0 : boxFrame.Height()}, nullptr));
    // Screen y grows upward and a frame's origin is its lower left corner. With the box's lower
    // edge at 50 and a height of 100 the origin would be -50, below a screen that starts at 0, so
    // the list stands on the box's upper edge instead.
    frame.origin = gfx::Point{bottomLeft.x, bottomLeft.y - height};
    Screen* screen = Screen::ContainingPoint(bottomLeft);
    if (!screen)
      screen = Screen::Main();
    if (screen && frame.Y() < screen->Frame().MinY())
      frame.origin.y = topLeft.y;
  }
  window_ = std::make_shared<Panel>(frame, kWindowStyleBorderless);
  window_->SetLevel(kPopUpMenuWindowLevel);
  window_->SetHidesOnDeactivate(false);
  window_->SetWorksWhenModal(true);
  window_->SetContentView(scroll_);
  // Ordered front without being made key, so typing still reaches the combo box.
  window_->OrderFront();
  Highlight(box_.IndexOfSelectedItem());
}

// Scrolls first, because the conversion depends on the scroll position.
gfx::Point ComboBoxList::WindowPointOfRow(int row) {
  ScrollRowToVisible(row);
  const gfx::Rect rect = view_->RectOfRow(row);
  return view_->ConvertPointToView(gfx::Point{rect.MidX(), rect.MidY()}, nullptr);
}

void ComboBoxList::Highlight(int row) {
  view_->SetHighlighted(row);
  // Uses the row the view ended up with, as SetHighlighted may have refused this one.
  ScrollRowToVisible(view_->Highlighted());
}

void ComboBoxList::ScrollRowToVisible(int row) {
  if (row < 0)
    return;
  // Scrolls by the least amount. With 24 point rows and 48 to 168 visible, row 7 spans 168 to 192
  // and moves the origin to 72; row 1 moves it to 24.
  ClipView& clip = *scroll_->ContentView();
  const gfx::Rect visible = clip.DocumentVisibleRect();
  const gfx::Rect rect = view_->RectOfRow(row);
  if (rect.Y() < visible.Y())
    clip.ScrollToPoint(gfx::Point{0, rect.Y()});
  else if (rect.MaxY() > visible.MaxY())
    clip.ScrollToPoint(gfx::Point{0, rect.MaxY() - visible.Height()});
  scroll_->ReflectScrolledClipView();
}

// Closes the window at once instead of waiting for Track to leave its nested run.
void ComboBoxList::Cancel() {
  Finish(-1);
  window_->Close();
}

void ComboBoxList::Finish(int chosen) {
  // The first outcome wins; a later call cannot replace it.
  if (done_)
    return;
  done_ = true;
  chosen_ = chosen;
  runloop::Main().Post([] {});  // wakes the nested run
}

bool ComboBoxList::HandleEvent(const Event& event) {
  if (done_)
    return false;
  if (event.Type() == EventType::kKeyDown)
    return HandleKey(event);
  return event.IsMouseEvent() && HandleMouse(event);
}

// With nothing highlighted, at is -1: Down and Up both go to row 0, and Return finishes with -1
// just as Escape does.
bool ComboBoxList::HandleKey(const Event& event) {
  const int rows = view_->NumberOfRows();
  const int at = view_->Highlighted();
  switch (event.KeyCode()) {
    case kKeyDownArrow:
      Highlight(std::min(rows - 1, at + 1));
      return true;
    case kKeyUpArrow:
      Highlight(std::max(0, at - 1));
      return true;
    case kKeyPageDown:
      Highlight(std::min(rows - 1, at + kVisibleRows));
      return true;
    case kKeyPageUp:
      Highlight(std::max(0, at - kVisibleRows));
      return true;
    case kKeyHome:
      Highlight(0);
      return true;
    case kKeyEnd:
      Highlight(rows - 1);
      return true;
    case kKeyReturn:
    case kKeyKeypadEnter:
      Finish(at);
      return true;
    case kKeyEscape:
      Finish(-1);
      return true;
    default:
      return false;  // typing goes on in the combo box
  }
}

bool ComboBoxList::HandleMouse(const Event& event) {
  const EventType type = event.Type();
  // From a press on the scroller to its release, mouse events pass through, even when the pointer
  // leaves the list.
  if (passingMouse_) {
    if (event.IsMouseUp())
      passingMouse_ = false;
    return false;
  }
  Window* window = event.GetWindow();
  const gfx::Point screen =
      window ? window->ConvertPointToScreen(event.LocationInWindow()) : event.LocationInWindow();
  if (!window_->Frame().Contains(screen)) {
    if (event.IsMouseDown())
      Finish(-1);  // a press outside the list closes it
    // Moves and releases outside are used up too, so views under the pointer do not react.
    return true;
  }
  const gfx::Point inWindow = window_->ConvertPointFromScreen(screen);
  ClipView& clip = *scroll_->ContentView();
  const bool overRows = clip.Bounds().Contains(clip.ConvertPointFromView(inWindow, nullptr));
  if (type == EventType::kScrollWheel)
    return false;  // the scroll view scrolls
  if (!overRows) {
    if (event.IsMouseDown())
      passingMouse_ = true;  // the scroller tracks the press
    return !event.IsMouseDown();
  }
  const int row = view_->RowAt(view_->ConvertPointFromView(inWindow, nullptr));
  if (event.IsMouseDown()) {
    // A release chooses a row only after a press over the rows, so letting go of the press that
    // opened the list chooses nothing.
    armed_ = true;
    view_->SetHighlighted(row);
  } else if (event.IsMouseUp()) {
    if (armed_ && row >= 0)
      Finish(row);
  } else if (row >= 0) {
    // Set directly rather than through Highlight, so the list does not scroll under the pointer.
    view_->SetHighlighted(row);
  }
  return true;
}

}  // namespace appkit
