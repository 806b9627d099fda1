/*
 * Draws a flat button with a title, a note and a bullet, and turns a click or the Return key into
 * a command for its window. Mouse handlers only change the hover and press flags and ask for a
 * redraw; Paint reads those flags to choose fill, border and underline. Measure supplies the text
 * sizes for both Paint and GetPreferredSize, so the layout sums in these two have to be changed
 * together. The view owns the button, and the button finds its window and control id through the
 * view it is attached to.
 */
#include "gui/commandlink/command_link_button.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text/utf.h"
#include "gui/commands/command_delivery.h"
#include "gui/fonts/gui_font.h"
#include "gui/paint/fill_brush.h"
#include "gui/paint/paint_context.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace {

// round(x) of the layout: x + 0.5 truncated.
int Round(double x) {
  // The cast cuts toward zero, so this rounds halves up for the non-negative lengths used here:
  // 7.4 gives 7 and 7.5 gives 8.
  return static_cast<int>(x + 0.5);
}

// The text without mnemonic marks: a single '&' is dropped, "&&" stands for '&'.
std::string WithoutMnemonics(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    // In "A&&&B" the first mark sees a second one, skips to it and writes '&'; the third is
    // followed by B and is dropped, giving "A&B". A mark at the very end is dropped too.
    if (*p == '&') {
      if (p[1] != '&')
        continue;
      ++p;
    }
    out += *p;
  }
  return out;
}

// A system colour quantised to 8 bits per channel (each component x 255, truncated).
LGuiColorAlpha Quantised(appkit::SystemColor which) {
  const gfx::Color c = appkit::GetSystemColor(which);
  return LGuiColorAlpha::FromBytes(static_cast<uint8_t>(c.red * 255),
                                   static_cast<uint8_t>(c.green * 255),
                                   static_cast<uint8_t>(c.blue * 255));
}

LFillBrush SolidBrush(uint8_t grey) {
  LFillBrush brush;
  brush.colour = LGuiColorAlpha::FromBytes(grey, grey, grey);
  return brush;
}

}  // namespace

LCommandLinkButton::~LCommandLinkButton() {
  Detach();  // gives up a mouse capture it holds; the icon goes with the object
}

void LCommandLinkButton::RedrawIfShown() {
  // Before the button is in a window a change only alters its flags.
  if (GetWindow())
    Redraw();
}

void LCommandLinkButton::OnMouseEnter() {
  mouseInside = true;
  RedrawIfShown();
}

void LCommandLinkButton::OnMouseLeave() {
  mouseInside = false;
  // Leaving cancels the press, so a later release posts nothing even if it falls inside.
  pressed = false;
  RedrawIfShown();
}

void LCommandLinkButton::OnLButtonDown(int32_t, int32_t) {
  pressed = true;
  RedrawIfShown();
}

void LCommandLinkButton::OnLButtonUp(int32_t x, int32_t y) {
  // The view holds the pointer's leaving back until a drag ends, so a release outside is
  // recognised by its place as well.
  const bool inside = x >= 0 && y >= 0 && x < width && y < height;
  // The id is the view's tag. The command is posted, not sent, so the window handles it after this
  // method has cleared the press.
  if (pressed && inside && GetWindow() && GetBoundView())
    PostCommandToWindow(GetWindow(), static_cast<uint32_t>(GetBoundView()->Tag()));
  pressed = false;
  RedrawIfShown();
}

void LCommandLinkButton::SetTexts(LMacWindow* window,
                                  int id,
                                  const char* newTitle,
                                  const char* newNote) {
  // The marks go before the cut, so the limit counts shown bytes: "&&" and 300 letters b give '&'
  // and 258 letters.
  CopyUtf8Truncated(title, WithoutMnemonics(newTitle).c_str(), kTextSize);
  CopyUtf8Truncated(note, WithoutMnemonics(newNote).c_str(), kTextSize);
  Attach(window, id);
}

void LCommandLinkButton::SelectFont(LPaintContext& context, bool forTitle) const {
  // There is one slot for the replaced font. Each call has to be followed by copying font2 back
  // before the next call, or the caller's font is lost.
  context.font2 = context.font;
  LGuiFont::FromControlFont(&context.font, nullptr, "", 0, 0, 0, 0,
                            static_cast<float>((forTitle ? 1.25 : 0.85) * backingScale));
}

LCommandLinkButton::Measures LCommandLinkButton::Measure(LPaintContext& context) const {
  // The window is used unchecked, so callers have to return early when there is none, as
  // GetPreferredSize and Paint do.
  const LMacWindow* window = GetWindow();
  const double u = window->charWidthPixels;
  Measures m;
  SelectFont(context, true);
  MeasureTextCeiled(context, title, 0, &m.titleWidth, &m.titleHeight);
  // The first pass gives the title's natural width and this one its height at that width. An empty
  // title has no width to measure at and keeps the first height.
  if (m.titleWidth > 0) {
    int ignored = 0;
    MeasureTextCeiled(context, title, m.titleWidth, &ignored, &m.titleHeight);
  }
  context.font = context.font2;
  SelectFont(context, false);
  int singleLine = 0, ignored = 0;
  MeasureTextCeiled(context, note, 0, &singleLine, &ignored);
  // With u = 8 the note gets 12 pixels of slack and at most 496: a line of 100 gives 112, while
  // one of 600 is held to 496 and wraps.
  m.noteWidth = std::min(singleLine + Round(1.5 * u), Round(62 * u));
  MeasureTextCeiled(context, note, m.noteWidth, &ignored, &m.noteHeight);
  context.font = context.font2;
  return m;
}

// Takes the wider of title and note plus equal allowances on both sides. With u = 8 each side is
// 10 + 10 + 2 = 22, so the width grows by 44; with v = 16 the height is both text heights plus 27
// + 4.
void LCommandLinkButton::GetPreferredSize(int* w, int* h) {
  *w = *h = 0;
  const LMacWindow* window = GetWindow();
  if (!window)
    return;
  LPaintContext context;
  context.view = DrawingView();
  const Measures m = Measure(context);
  const double u = window->charWidthPixels;
  const double v = window->charHeightPixels;
  *w = std::max(m.titleWidth, m.noteWidth) +
       2 * (Round(1.25 * u) + Round(1.2 * u) + Round(0.25 * u));
  *h = 3 * Round(0.59 * v) + m.titleHeight + m.noteHeight + 2 * Round(0.25 * u);
}

void LCommandLinkButton::Paint(LPaintContext& context) {
  const LMacWindow* window = GetWindow();
  if (!window || !context.cg)
    return;
  const double u = window->charWidthPixels;
  const double v = window->charHeightPixels;
  const int m = Round(0.25 * u);
  const int W = width, H = height;

  // Only the pointer's presence fills the background; the press merely picks the darker grey.
  if (mouseInside) {
    const uint8_t grey = pressed ? 200 : 225;
    context.FillRect(m, m, W - 2 * m, H - 2 * m, LGuiColorAlpha::FromBytes(grey, grey, grey));
  }
  const LGuiColorAlpha frame = Quantised(appkit::SystemColor::kWindowFrame);
  const LGuiColorAlpha lightGrey = Quantised(appkit::SystemColor::kLightGray);
  const LGuiColorAlpha text = Quantised(appkit::SystemColor::kControlText);

  // The border: a rounded rectangle through the pixel centres, corners of radius m.
  gfx::Canvas& cg = *context.cg;
  // Saved and restored around the border so that its stroke settings do not reach the drawing that
  // follows.
  cg.Save();
  cg.SetStrokeColor((mouseInside || pressed ? frame : lightGrey).ToColor());
  cg.SetLineWidth(1.0);
  cg.SetLineDash(0, {});
  cg.BeginPath();
  // For W = 100 the right edge lies at 98.5; starting from 0.5, the rectangle is given a width of
  // 98.
  const double right = W - 1.5, bottom = H - 1.5;
  cg.AddRoundedRect(gfx::Rect(0.5, 0.5, right - 0.5, bottom - 0.5), m, m);
  cg.StrokePath();
  cg.Restore();

  const int left = Round(1.25 * u) + m;
  const int top = Round(0.59 * v) + m;
  const Measures sizes = Measure(context);

  // The bullet, then the title on one line, underlined while hovered or pressed.
  const int d = Round(1.2 * u);
  // The bullet is centred on the title's height: a title 20 high and a bullet of 10 leave 5 above
  // it.
  context.FillEllipse(SolidBrush(64), gfx::Rect(left, top + (sizes.titleHeight - d) / 2, d, d));
  // With u = 8 this is 12 + 10 + 10 = 32, and the note starts another 12 further right.
  const int titleX = left + Round(1.25 * u) + d;
  SelectFont(context, true);
  context.SetStrokeColour(text);
  context.SetLineWidth(1.0f);
  const LGuiColorAlpha textBefore = context.textColour;
  context.textColour = text;
  // The lower bounds keep the box from being empty when the title is: it is then at least 2 wide
  // and 1 high.
  context.DrawText(title, 0, 0, 1, 0, true, static_cast<float>(titleX), static_cast<float>(top),
                   static_cast<float>(std::max(sizes.titleWidth, 1)) + 1,
                   static_cast<float>(std::max(sizes.titleHeight, 1)));
  if (mouseInside || pressed) {
    const LPoint line[2] = {{titleX, top + sizes.titleHeight},
                            {titleX + sizes.titleWidth, top + sizes.titleHeight}};
    context.DrawPolyline(line, 2);
  }
  // Colour and font belong to the caller's context and are put back; the font has to be, before
  // the note's SelectFont reuses the slot.
  context.textColour = textBefore;
  context.font = context.font2;

  // The note, wrapped under the title.
  SelectFont(context, false);
  context.DrawText(note, 0, 0, 0, 0, true, static_cast<float>(titleX + Round(1.5 * u)),
                   static_cast<float>(top + sizes.titleHeight + Round(0.59 * v)),
                   static_cast<float>(sizes.noteWidth), static_cast<float>(sizes.noteHeight));
  context.font = context.font2;
}

LCocoaCommandLinkButton::~LCocoaCommandLinkButton() {
  // The button goes while the base view still exists, since its destructor detaches it from the
  // view.
  pCmdLinkBtn_.reset();
}

std::string LCocoaCommandLinkButton::InspectionText() const {
  return pCmdLinkBtn_ ? std::string(pCmdLinkBtn_->title) : std::string();
}

bool LCocoaCommandLinkButton::PerformKeyEquivalent(const appkit::Event& event) {
  const uint64_t held = event.ModifierFlags() & appkit::kDeviceIndependentModifierMask;
  const bool isReturn =
      event.KeyCode() == appkit::kKeyReturn || event.KeyCode() == appkit::kKeyKeypadEnter;
  // Return or keypad Enter counts only without modifiers; with Shift held, for instance, the event
  // goes on to the base class.
  if (isDefault && isReturn && held == 0 && IsEnabled() && !IsHiddenOrHasHiddenAncestor()) {
    SendCommand(*this, static_cast<uint32_t>(Tag()), 0, llibWindow());
    return true;
  }
  return LCocoaPaintControlImpl::PerformKeyEquivalent(event);
}

LCocoaCommandLinkButton* CreateCommandLinkButtonView(LMacWindow* window,
                                                     int id,
                                                     const char* title,
                                                     const char* note) {
  LCocoaWindowContentView* content = window ? window->GetView() : nullptr;
  if (!content)
    return nullptr;
  auto view = std::make_shared<LCocoaCommandLinkButton>(gfx::Rect(0, 0, 500, 30), id, window);
  // The view has to be in the window before SetTexts, which attaches the button by looking for the
  // view of the id.
  content->AddSubview(view);
  view->setCmdLinkBtn(std::make_unique<LCommandLinkButton>());
  view->cmdLinkBtn()->SetTexts(window, id, title, note);
  // The caller gets a plain pointer and does not own the view.
  return view.get();
}
