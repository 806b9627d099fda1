/*
 * Implements a text field that looks and behaves like a web link, plus lookups that reach it by
 * control id. Changes of text or colour end in updateText, which restyles the attributed string,
 * so the link look survives them. Mouse and keyboard both lead to Follow, which chooses between
 * the stored URL and a command to the window. Drawing lays the string out by hand, on one line if
 * it fits and wrapped if not.
 */
#include "gui/hyperlink/hyper_link.h"

#include <cctype>
#include <cstring>

#include "core/system/open_url.h"
#include "core/text/long_string.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/text_field_additions.h"
#include "gui/cursors/program_cursor.h"
#include "gui/views/key_equivalents.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/tracking_area.h"
#include "platform/graphics/canvas.h"
#include "platform/system/workspace.h"

const gfx::Color LCocoaHyperLinkImpl::kLinkColor{0, 0, 238 / 255.0, 1};

namespace {

// Entered and exited, cursor update, always active.
constexpr uint32_t kLinkTrackingOptions = appkit::kTrackingMouseEnteredAndExited |
                                          appkit::kTrackingCursorUpdate |
                                          appkit::kTrackingActiveAlways;
// Pins the combined bits at compile time, so a changed option constant stops the build instead of
// quietly changing how the link tracks the mouse.
static_assert(kLinkTrackingOptions == 0x85);

}  // namespace

LCocoaHyperLinkImpl::LCocoaHyperLinkImpl(const gfx::Rect& rect, LMacWindow* window)
    : appkit::TextField(rect), pWindow(window) {
  // Inside a constructor the virtual UpdateTrackingAreas that this calls resolves to this class's
  // version, even when a subclass overrides it.
  InitControlAttributes();
  LTextFieldAdditions::setStatic(*this);
}

std::shared_ptr<LCocoaHyperLinkImpl> LCocoaHyperLinkImpl::hyperLinkWithStringAndRect(
    const char* text,
    const gfx::Rect& rect,
    LMacWindow* window) {
  auto link = std::make_shared<LCocoaHyperLinkImpl>(rect, window);
  LTextFieldAdditions::setStaticText(*link, text ? text : "");
  // Has to follow setStaticText, because updateText styles the string the field holds at that
  // moment.
  link->updateText();
  return link;
}

// Does not run updateText, so the underline reaches the string only through a later call such as
// setText, setColor or the factory's own.
void LCocoaHyperLinkImpl::InitControlAttributes() {
  urlColor_ = kLinkColor;
  SetTextColor(urlColor_);
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize));
  _acceptsFirstResponder = 1;
  bUnderLine = true;
  bEnabled = true;
  UpdateTrackingAreas();
}

void LCocoaHyperLinkImpl::setText(const char* utf8) {
  LTextFieldAdditions::setStaticText(*this, utf8 ? utf8 : "");
  updateText();
}

void LCocoaHyperLinkImpl::setURL(const char* utf8) {
  // The old URL goes first, so null or empty input leaves none and Follow falls back to the
  // command.
  url_.reset();
  if (!utf8 || !*utf8)
    return;
  LLongString made;
  MakeUrl(utf8, &made);
  url_ = std::string(made.c_str());
}

void LCocoaHyperLinkImpl::setColor(const gfx::Color& color) {
  urlColor_ = color;
  updateText();
}

void LCocoaHyperLinkImpl::setEnabled(bool enabled) {
  // A repeated call returns here and keeps a colour given through setColor. A real change replaces
  // that colour with the link blue or the system's disabled colour.
  if (enabled == bEnabled)
    return;
  bEnabled = enabled;
  setColor(enabled ? kLinkColor
                   : appkit::GetSystemColor(appkit::SystemColor::kDisabledControlText));
}

void LCocoaHyperLinkImpl::updateText() {
  gfx::AttributedString value = AttributedStringValue();
  const bool underline = bUnderLine;
  const gfx::Color colour = urlColor_;
  value.ModifyAttributes(gfx::TextRange{0, value.Length()}, [&](gfx::TextAttributes& a) {
    a.foreground = colour;
    if (underline)
      a.underline = true;
  });
  SetTextColor(urlColor_);
  SetAttributedStringValue(std::move(value));
  SetNeedsDisplay(true);
}

void LCocoaHyperLinkImpl::updateTextNormal() {
  gfx::AttributedString value = AttributedStringValue();
  // Acts only while bUnderLine is on, and leaves the flag as it is, so the next updateText
  // underlines the string again.
  if (bUnderLine)
    value.ModifyAttributes(gfx::TextRange{0, value.Length()},
                           [](gfx::TextAttributes& a) { a.underline = false; });
  SetAttributedStringValue(std::move(value));
  SetNeedsDisplay(true);
}

// Follows the link on the press, not on the release, and does not pass the event to the base
// class.
void LCocoaHyperLinkImpl::MouseDown(const appkit::Event&) {
  LoseEditControlFocus(*this);
  Follow();
}

void LCocoaHyperLinkImpl::KeyDown(const appkit::Event& event) {
  // Only these four modifiers count, so other flag bits such as caps lock do not stop a plain key.
  // Shift with Return goes to the base class.
  const uint64_t held =
      event.ModifierFlags() & (appkit::kShiftModifier | appkit::kControlModifier |
                               appkit::kOptionModifier | appkit::kCommandModifier);
  const uint16_t key = event.KeyCode();
  if (held == 0 &&
      (key == appkit::kKeySpace || key == appkit::kKeyReturn || key == appkit::kKeyKeypadEnter)) {
    // The key is used up even when Follow does nothing, as on a disabled link.
    Follow();
    return;
  }
  appkit::TextField::KeyDown(event);
}

void LCocoaHyperLinkImpl::Follow() {
  if (!bEnabled)
    return;
  // A stored URL ends the method whether or not it was opened, so a refused one does not turn into
  // a command.
  if (url_) {
    // A URL the opener cannot handle is its own failure to show; nothing is reported here.
    if (IsOpenableLinkUrl(*url_))
      (void)sys::OpenUrl(url_->c_str());
    return;
  }
  if (pWindow)
    SendCommand(*this, static_cast<uint32_t>(Tag()), 0, pWindow);
}

void LCocoaHyperLinkImpl::UpdateTrackingAreas() {
  // Every old area goes before the new one is added, so repeated calls leave exactly one, sized to
  // the current bounds.
  while (!TrackingAreas().empty())
    RemoveTrackingArea(TrackingAreas().front().get());
  AddTrackingArea(std::make_shared<appkit::TrackingArea>(Bounds(), kLinkTrackingOptions, this));
}

void LCocoaHyperLinkImpl::CursorUpdate(const appkit::Event&) {
  if (bEnabled)
    SetPointingHandCursor();
  else
    RestoreArrowCursor();  // what any other text shows
}

void LCocoaHyperLinkImpl::MouseExited(const appkit::Event& event) {
  if (bEnabled)
    RestoreArrowCursor();
  appkit::TextField::MouseExited(event);
}

void LCocoaHyperLinkImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  if (VisibleRect().IsEmpty())
    return;
  // Works on the full bounds, whatever dirty rectangle was passed in.
  const gfx::Rect bounds = Bounds();
  if (DrawsBackground() && BackgroundColor().alpha > 0) {
    canvas.SetFillColor(BackgroundColor());
    canvas.FillRect(bounds);
  }
  const gfx::Rect title = TextRect();
  const gfx::AttributedString& text = AttributedStringValue();
  if (text.Empty())
    return;
  gfx::TextLayout line(text, EffectiveFont());
  line.SetLineBreakMode(gfx::LineBreakMode::kClip);
  const gfx::Size size = line.Measure();
  if (size.width <= title.Width()) {
    // The alignment is applied by hand here: with a title 200 wide and a text 60 wide, 140 is
    // free, so right alignment shifts x by 140 and centring by 70.
    const double free = title.Width() - size.width;
    double x = title.X();
    if (Alignment() == gfx::TextAlignment::kRight)
      x += free;
    else if (Alignment() == gfx::TextAlignment::kCenter)
      x += free / 2;
    canvas.DrawText(line, gfx::Point{x, title.Y()}, urlColor_);
    return;
  }
  // Too wide for one line: a second layout wraps at word ends and does the alignment itself.
  gfx::TextLayout wrapped(text, EffectiveFont());
  wrapped.SetWidth(title.Width());
  wrapped.SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  wrapped.SetAlignment(Alignment());
  canvas.DrawTextInRect(wrapped, title, urlColor_);
}

bool IsOpenableLinkUrl(const std::string& url) {
  // The scheme counts in any case.
  static constexpr char kScript[] = "javascript:";
  // Leaves out the terminating zero: sizeof is 12, n is 11.
  const size_t n = sizeof kScript - 1;
  if (url.size() < n)
    return true;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScript[i])
      return true;
  }
  return false;
}

LCocoaHyperLinkImpl* HyperlinkOf(LMacWindow* window, int id) {
  appkit::View* view = GetControlViewOfClass(window, id, "LCocoaHyperLinkImpl");
  // The cast checks nothing itself; it relies on the lookup by class name, the same string
  // ClassName() returns.
  return view ? static_cast<LCocoaHyperLinkImpl*>(view->AsControl()) : nullptr;
}

void SetHyperlinkText(LMacWindow* window, int id, const char* text) {
  if (LCocoaHyperLinkImpl* link = HyperlinkOf(window, id))
    link->setText(text);
}
