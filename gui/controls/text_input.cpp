/*
 * Turns typing, programmatic text changes and mouse events of the single-line inputs into commands
 * for their window, and draws the inputs. The base constructor makes each input its own delegate,
 * so in the plain input a typed change reaches textDidChange directly, while text set through
 * LTextFieldAdditions reaches it by an observer. From there Report picks the command to send.
 * Drawing runs from the plain input down to the base, where the cell fills the background and the
 * field paints its text, and then back up for the frame and prompt.
 */
#include "gui/controls/text_input.h"

#include <cmath>
#include <cstring>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/number_value_formatter.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_max_length_formatter.h"
#include "gui/fonts/character_unit.h"
#include "gui/messages/bubble_tips.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/mac_window.h"
#include "gui/window/window.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/tracking_area.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr double kPromptIndent = 7.0;
constexpr uint32_t kInputTrackingOptions = appkit::kTrackingMouseEnteredAndExited |
                                           appkit::kTrackingCursorUpdate |
                                           appkit::kTrackingActiveAlways;  // 0x85

bool IsClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

bool IsFormatter(const appkit::Formatter* formatter, const char* name) {
  return formatter && std::strcmp(formatter->ClassName(), name) == 0;
}

}  // namespace

const char kTextInputChangedNotification[] = "LCocoaTextInputChanged";

LCocoaTextInputBase::LCocoaTextInputBase(const gfx::Rect& frame, LMacWindow* window)
    : appkit::TextField(frame), pWindow(window) {
  LTextFieldAdditions::setInput(*this);
  SetDelegate(this);
}

LCocoaTextInputBase::~LCocoaTextInputBase() {
  // The handlers capture a bare this, so a registration that outlived the input would call into a
  // destroyed object.
  for (appkit::ObserverId id : observers_)
    appkit::NotificationCenter::Default().RemoveObserver(id);
}

void LCocoaTextInputBase::Observe(const std::string& name, appkit::NotificationHandler handler) {
  observers_.push_back(appkit::NotificationCenter::Default().AddObserver(
      name, static_cast<const appkit::TextField*>(this), std::move(handler)));
}

// With no command stored and a Tag of 12, orTag true sends 12; orTag false still goes through
// SendCommandWithKey, which then only refreshes the window.
void LCocoaTextInputBase::Report(const void* key, bool orTag) {
  if (GetCommandId(*this, key) != kNoCommand || !orTag)
    (void)SendCommandWithKey(*this, key, pWindow);
  else
    (void)SendCommand(*this, static_cast<uint32_t>(Tag()), 0, pWindow);
}

void LCocoaTextInputBase::RightMouseDown(const appkit::Event& /*event*/) {
  (void)SendCommandWithKey(*this, &kSecondaryClickKey, pWindow);
}

LCocoaTextInputImpl::LCocoaTextInputImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaTextInputBase(frame, window) {
  Observe(LTextFieldAdditions::kSetTextNotification,
          [this](const appkit::Notification&) { textDidChange(); });
  SetFont(gfx::Font::LabelFont(EffectiveFont().PointSize()));
}

void LCocoaTextInputImpl::textDidChange() {
  LMacWindow* window = llibWindow();
  if (window && window->bubbleTip.ownerView != this)
    LWindow::HideBubbleTip(window, &window->bubbleTip);
  // The flag is set before the command goes out, so code run by the command already sees
  // textChanged() true, and a reset made there lasts.
  setTextChanged(true);
  Report(&kCommandKey, true);
  appkit::NotificationCenter::Default().Post(kTextInputChangedNotification,
                                             static_cast<const appkit::TextField*>(this));
}

void LCocoaTextInputImpl::textDidEndEditing() {
  Report(&kEndEditingKey, true);
}

void LCocoaTextInputImpl::DidFailToValidatePartialString(appkit::TextField&,
                                                         const std::string& /*partial*/,
                                                         const std::string& error) {
  if (error.empty())
    return;  // a refusal without a description shows nothing
  // The task runs later, when the input may be gone: a weak pointer neither prolongs its life nor
  // dangles, and the lock below holds the view until the tip is shown.
  std::weak_ptr<appkit::View> weak = weak_from_this();
  runloop::Main().Post([weak, error] {
    std::shared_ptr<appkit::View> view = weak.lock();
    if (!view)
      return;
    auto* input = static_cast<LCocoaTextInputImpl*>(view->AsControl());
    if (LMacWindow* window = input->llibWindow())
      ShowBubbleTip(window, &window->bubbleTip, static_cast<int>(input->Tag()), error.c_str());
  });
}

void LCocoaTextInputImpl::setMaximumTextLength(uint32_t length) {
  appkit::Formatter* formatter = GetFormatter();
  if (IsFormatter(formatter, "LTextMaxLengthFormatter")) {
    // A limit of 0 leaves the formatter installed but accepting every length, so a later limit of
    // 5 reuses the same object.
    static_cast<LTextMaxLengthFormatter*>(formatter)->setMaximumTextLength(length);
  } else if (IsFormatter(formatter, "LNumberValueFormatter")) {
    static_cast<LNumberValueFormatter*>(formatter)->setMaximumTextLength(length);
  } else if (!formatter && length != 0) {
    auto limit = std::make_shared<LTextMaxLengthFormatter>();
    limit->setMaximumTextLength(length);
    SetFormatter(std::move(limit));
  }
}

void LCocoaTextInputImpl::setFormatDecimal(bool decimal) {
  // The new formatter replaces the current one and takes over none of its settings, so a length
  // limit has to be set after this call.
  auto formatter = std::make_shared<LNumberValueFormatter>();
  formatter->setDecimalFormat(decimal);
  SetFormatter(std::move(formatter));
}

void LCocoaTextInputImpl::SetEnabled(bool enabled) {
  appkit::TextField::SetEnabled(enabled);
  SetSelectable(enabled);
  // setReadOnlyFlag only stores the flag; it reaches the field here, at the next SetEnabled call.
  // An enabled read-only input can be selected but not edited.
  SetEditable(enabled && !readOnlyFlag());
  SetNeedsDisplay(true);
}

void LCocoaTextInputImpl::setPrompt(const std::string& prompt) {
  prompt_ = prompt;
  SetNeedsDisplay(true);
}

bool LCocoaTextInputImpl::AcceptsFirstResponder() {
  return acceptsFirstResponder() && appkit::TextField::AcceptsFirstResponder();
}

bool LCocoaTextInputImpl::PerformKeyEquivalent(const appkit::Event& event) {
  return PerformKeyEquivalentCommon(*this, event) || appkit::TextField::PerformKeyEquivalent(event);
}

void LCocoaTextInputImpl::UpdateTrackingAreas() {
  // The area is built from the bounds of the moment, so the old ones go first. The list shrinks
  // with each removal, hence the fresh front() each time.
  while (!TrackingAreas().empty())
    RemoveTrackingArea(TrackingAreas().front().get());
  AddTrackingArea(std::make_shared<appkit::TrackingArea>(Bounds(), kInputTrackingOptions, this));
}

void LCocoaTextInputImpl::CursorUpdate(const appkit::Event& /*event*/) {
  if (IsEnabled())
    appkit::Cursor::IBeam()->Set();
}

void LCocoaTextInputImpl::MouseExited(const appkit::Event& event) {
  if (IsEnabled())
    appkit::Cursor::Arrow()->Set();
  appkit::TextField::MouseExited(event);
}

gfx::Rect LCocoaTextInputBase::TextRect() const {
  return cell_.titleRectForBounds(*this, Bounds());
}

void LCocoaTextInputBase::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  cell_.drawInteriorWithFrame(*this, canvas, Bounds());
  appkit::TextField::DrawRect(canvas, dirtyRect);
}

void LCocoaTextInputImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (VisibleRect().IsEmpty())
    return;
  LCocoaTextInputBase::DrawRect(canvas, dirtyRect);
  const gfx::Rect bounds = Bounds();
  canvas.SetStrokeColor(appkit::GetSystemColor(appkit::SystemColor::kControlShadow));
  canvas.SetLineWidth(1.0);
  // A stroke is centred on its path: at a width of 100 the path runs from 0.5 to 99.5, so the line
  // covers 0 to 1 and 99 to 100 and stays inside the bounds.
  canvas.StrokeRect(bounds.Inset(0.5, 0.5));
  if (!StringValue().empty() || prompt_.empty() || CurrentEditor())
    return;  // while edited the field editor draws the prompt
  DrawControlPrompt(canvas, EffectiveFont(), bounds, prompt_);
}

void DrawControlPrompt(gfx::Canvas& canvas,
                       const gfx::Font& font,
                       const gfx::Rect& bounds,
                       const std::string& prompt) {
  // At scale 1.25 and 13 points this is trunc(16.75) = 16, so in bounds 22 high the prompt starts
  // 3 points down.
  const double promptHeight = std::trunc(GetFontScaleFactor() * font.PointSize() + 0.5);
  const gfx::TextLayout layout(prompt, font);
  canvas.DrawTextInRect(
      layout,
      gfx::Rect(bounds.X() + kPromptIndent, bounds.Y() + (bounds.Height() - promptHeight) / 2,
                bounds.Width(), bounds.Height()),
      appkit::GetSystemColor(appkit::SystemColor::kLightGray));
}

LCocoaTextInputBase* AsTextInput(appkit::View* view) {
  // The match is on the exact class name: a further input class has to be named here, or it gets
  // null even if it derives from the base.
  if (!IsClass(view, "LCocoaTextInputImpl") && !IsClass(view, "LCocoaTextInputPasswdImpl"))
    return nullptr;
  return static_cast<LCocoaTextInputBase*>(view->AsControl());
}

LCocoaTextInputImpl* AsPlainTextInput(appkit::View* view) {
  return IsClass(view, "LCocoaTextInputImpl") ? static_cast<LCocoaTextInputImpl*>(view->AsControl())
                                              : nullptr;
}
