/*
 * Turns the platform combo box's focus, edit, mouse and list events into commands for the window.
 * Text changes arrive through observers registered in the constructor; a row chosen in the list
 * goes through the cell to the manager. Before an ended edit is reported, the manager is asked
 * whether its list is open. A new box has no manager until setManager, so a null one is accepted
 * here, and a null window silences the two text commands.
 */
#include "gui/combo/combo_box.h"

#include <algorithm>
#include <cstring>

#include "core/text/utf.h"
#include "gui/byid/command_keys.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/combo/combo_box_number_formatter.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/text_input.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/mac_window.h"
#include "gui/window/window.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/tracking_area.h"
#include "platform/appkit/window.h"
#include "platform/system/os_version.h"

namespace {

// In-visible-rect tracking follows the visible part of the view; the four flags are 0x01, 0x04,
// 0x20 and 0x200, together 0x225.
constexpr uint32_t kComboTrackingOptions =
    appkit::kTrackingMouseEnteredAndExited | appkit::kTrackingCursorUpdate |
    appkit::kTrackingActiveInKeyWindow | appkit::kTrackingInVisibleRect;  // 0x225

}  // namespace

const LAssociationKey kComboBoxFocusKey{"combo box focus command"};

LCocoaComboBoxImpl::LCocoaComboBoxImpl(const gfx::Rect& frame, LMacWindow* window)
    : appkit::ComboBox(frame), pWindow(window) {
  SetEditable(true);
  SetDrawsBackground(false);
  SetFont(gfx::Font::LabelFont(EffectiveFont().PointSize()));
  SetCompletes(true);
  auto& center = appkit::NotificationCenter::Default();
  const appkit::TextField* self = this;
  observers_.push_back(
      center.AddObserver(appkit::kControlTextDidChangeNotification, self,
                         [this](const appkit::Notification&) { textDidChange(); }));
  observers_.push_back(
      center.AddObserver(appkit::kTextDidEndEditingNotification, self,
                         [this](const appkit::Notification&) { textDidEndEditing(); }));
}

// The observers' lambdas hold a plain this, so they must be gone before the box is.
LCocoaComboBoxImpl::~LCocoaComboBoxImpl() {
  for (appkit::ObserverId id : observers_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
}

void LCocoaComboBoxImpl::setIsNumeric(bool numeric) {
  bNumeric = numeric;
  SetFormatter(numeric ? std::make_shared<LCocoaComboBoxNumberFormatter>() : nullptr);
}

void LCocoaComboBoxImpl::setManager(std::shared_ptr<LCocoaComboBoxManager> manager) {
  manager_ = std::move(manager);
}

void LCocoaComboBoxImpl::setPrompt(const std::string& prompt) {
  prompt_ = prompt;
  SetNeedsDisplay(true);
}

// Works in bytes: with 3 bytes selected at offset 2, pasting "abcd" leaves the range at 2 with
// length 4. When the editor refuses the replacement, the selection stays as it was.
void LCocoaComboBoxImpl::pasteTextOverSelection(const char* text) {
  appkit::FieldEditor* editor = CurrentEditor();
  if (!editor || !text)
    return;
  const gfx::TextRange range = editor->SelectedRange();
  if (editor->ReplaceCharacters(range, text))
    editor->SetSelectedRange(gfx::TextRange{range.location, std::strlen(text)});
}

// In "hello", 1 to 3 gives start 1 and end 4, so "ell" is selected. A last below first gives an
// empty selection at first.
void LCocoaComboBoxImpl::selectTextFromIndex(int first, int last) {
  appkit::Window* window = GetWindow();
  if (!window || first < 0)
    return;
  appkit::Responder* previous = window->FirstResponder();
  const bool borrowed = previous != this;
  if (borrowed && !window->MakeFirstResponder(this))
    return;
  if (appkit::FieldEditor* editor = CurrentEditor()) {
    const std::string& text = editor->Text();
    const size_t start = Utf8Truncate(text.c_str(), static_cast<size_t>(first));
    // The inner max keeps a negative last + 1 from becoming a huge size_t; the outer one keeps end
    // - start from wrapping.
    const size_t end =
        std::max(start, Utf8Truncate(text.c_str(), static_cast<size_t>(std::max(first, last + 1))));
    editor->SetSelectedRange(gfx::TextRange{start, end - start});
  }
  // Done after the selection is set, because the editor exists only while the box is being edited.
  if (borrowed)
    (void)window->MakeFirstResponder(previous);
}

bool LCocoaComboBoxImpl::AcceptsFirstResponder() {
  return acceptsFirstResponder_ && appkit::ComboBox::AcceptsFirstResponder();
}

bool LCocoaComboBoxImpl::BecomeFirstResponder() {
  if (!appkit::ComboBox::BecomeFirstResponder())
    return false;
  (void)SendCommandWithKey(*this, &kComboBoxFocusKey, pWindow);
  return true;
}

void LCocoaComboBoxImpl::textDidChange() {
  if (pWindow) {
    // The old tip goes before the command is sent, so a tip that the command puts up is not hidden
    // again.
    LWindow::HideBubbleTip(pWindow, &pWindow->bubbleTip);
    (void)SendCommandWithKey(*this, &kCommandKey, pWindow);
  }
  // The prompt depends on whether the text is empty, so a change can show or remove it.
  SetNeedsDisplay(true);
}

void LCocoaComboBoxImpl::textDidEndEditing() {
  if (pWindow && !(manager_ && manager_->isPopupMenuOpen()))
    (void)SendCommandWithKey(*this, &kEndEditingKey, pWindow);
}

void LCocoaComboBoxImpl::MouseDown(const appkit::Event& event) {
  const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
  // A null view means window coordinates, so at.x counts from the box's left edge and the arrow
  // takes up the last kArrowWidth points.
  if (at.x >= Frame().Width() - kArrowWidth) {
    LoseEditControlFocus(*this);
    appkit::NotificationCenter::Default().Post(appkit::kComboBoxWillPopUpNotification, this);
  }
  appkit::ComboBox::MouseDown(event);
}

void LCocoaComboBoxImpl::UpdateTrackingAreas() {
  // Clears the old areas first, or each call would add one more; taking the front one until none
  // is left avoids iterating over a list while it shrinks.
  while (!TrackingAreas().empty())
    RemoveTrackingArea(TrackingAreas().front().get());
  AddTrackingArea(std::make_shared<appkit::TrackingArea>(Bounds(), kComboTrackingOptions, this));
}

void LCocoaComboBoxImpl::MouseEntered(const appkit::Event& /*event*/) {
  if (IsEnabled())
    appkit::Cursor::IBeam()->Set();
}

void LCocoaComboBoxImpl::CursorUpdate(const appkit::Event& /*event*/) {
  if (IsEnabled())
    appkit::Cursor::IBeam()->Set();
}

// A disabled box leaves the cursor alone, here as on entering.
void LCocoaComboBoxImpl::MouseExited(const appkit::Event& /*event*/) {
  if (IsEnabled())
    appkit::Cursor::Arrow()->Set();
}

gfx::Rect LCocoaComboBoxImpl::TextRect() const {
  return cell_.drawingRectForBounds(appkit::ComboBox::TextRect());
}

void LCocoaComboBoxImpl::ListDidChooseRow(int row) {
  cell_.tableViewSelectionDidChange(*this, row);
}

void LCocoaComboBoxImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  uint8_t major = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&major, &minor, &patch);
  // From system 11 on, a box with no visible part draws nothing, neither field nor prompt.
  if (major >= 11 && VisibleRect().IsEmpty())
    return;
  appkit::ComboBox::DrawRect(canvas, dirtyRect);
  // Drawn after the base class, so the prompt lies on top of the field.
  if (!prompt_.empty() && StringValue().empty())
    DrawControlPrompt(canvas, EffectiveFont(), Bounds(), prompt_);
}

// Compares the exact class name and then casts without a further check, so no unrelated view class
// may answer this name.
LCocoaComboBoxImpl* AsComboBoxImpl(appkit::View* view) {
  return view && std::strcmp(view->ClassName(), "LCocoaComboBoxImpl") == 0
             ? static_cast<LCocoaComboBoxImpl*>(view)
             : nullptr;
}
