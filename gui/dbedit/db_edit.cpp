/*
 * Draws and works a decibel level control: a track with a green and red bar, a knob and the level
 * as text. Level, range, red threshold and command id are kept on the drawing view under
 * association keys; the object itself holds the drag state, the font and the knob's place. A drag
 * or the wheel works out a level for SetLevel, which clamps, stores and redraws; Paint reads it
 * back and records knobX for the hover test.
 */
#include "gui/dbedit/db_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "gui/byid/control_access.h"
#include "gui/cursors/program_cursor.h"
#include "gui/paint/paint_context.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/view.h"
#include "platform/graphics/font.h"

const LAssociationKey kDBEditValueKey{"dB edit value"};
const LAssociationKey kDBEditMinimumKey{"dB edit minimum"};
const LAssociationKey kDBEditMaximumKey{"dB edit maximum"};
const LAssociationKey kDBEditRedThresholdKey{"dB edit red threshold"};
const LAssociationKey kDBEditCommandKey{"dB edit command"};
const LAssociationKey kDBEditKey{"dB edit"};
const LAssociationKey kDBEditDestroyerKey{"dB edit destroyer"};

namespace {

constexpr int kDefaultMinimum = -36;
constexpr int kDefaultMaximum = 12;
constexpr int kLowestLevel = -127;
constexpr int kHighestLevel = 127;
// Inset of the track from either side, in points.
constexpr double kTrackInsetPoints = 2;
// How much shorter the track is than the view, in points.
constexpr double kTrackShorterPoints = 10;
constexpr double kKnobWidthPoints = 8;

const LGuiColorAlpha kBackground = LGuiColorAlpha::FromBytes(167, 174, 166);
const LGuiColorAlpha kGreenOuter = LGuiColorAlpha::FromBytes(102, 153, 51);
const LGuiColorAlpha kGreenInner = LGuiColorAlpha::FromBytes(153, 204, 102);
const LGuiColorAlpha kRedOuter = LGuiColorAlpha::FromBytes(135, 10, 22);
const LGuiColorAlpha kRedInner = LGuiColorAlpha::FromBytes(192, 0, 85);
const LGuiColorAlpha kKnobOuter = LGuiColorAlpha::FromBytes(0, 150, 255);
const LGuiColorAlpha kKnobInner = LGuiColorAlpha::FromBytes(118, 214, 255);
const LGuiColorAlpha kTextColour = LGuiColorAlpha::FromBytes(0, 0, 0);

// The integer travels in the pointer value itself, so nothing is allocated and the pointer must
// never be followed.
int ReadInt(const appkit::View* view, const LAssociationKey& key) {
  return view ? static_cast<int>(reinterpret_cast<intptr_t>(view->AssociatedPointer(&key))) : 0;
}

void WriteInt(appkit::View* view, const LAssociationKey& key, int value) {
  if (view)
    view->SetAssociatedPointer(&key, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

int ReadByte(const appkit::View* view, const LAssociationKey& key) {
  return static_cast<int8_t>(ReadInt(view, key));
}

// Keeps the low 8 bits as a signed number, so values must lie in -128..127: 200 would read back as
// -56.
void WriteByte(appkit::View* view, const LAssociationKey& key, int value) {
  WriteInt(view, key, static_cast<int8_t>(value));
}

// An outer rectangle and the inner one inset by the border.
void DrawBar(LPaintContext& context,
             int left,
             int right,
             int top,
             int height,
             int border,
             const LGuiColorAlpha& outer,
             const LGuiColorAlpha& inner) {
  if (right <= left)
    return;
  context.FillRect(left, top, right - left, height, outer);
  // The inner part needs room between the borders: at border 1, a bar 2 wide shows the outer
  // colour alone.
  if (right - left > 2 * border && height > 2 * border)
    context.FillRect(left + border, top + border, right - left - 2 * border, height - 2 * border,
                     inner);
}

}  // namespace

LDBEditDestroyer::~LDBEditDestroyer() {
  delete dbEdit;
}

LDBEdit* LDBEdit::Create(LMacWindow* window, int id) {
  auto* edit = new LDBEdit();
  edit->Attach(window, id);
  appkit::View* view = edit->DrawingView();
  if (!view) {
    delete edit;
    return nullptr;
  }
  auto destroyer = std::make_shared<LDBEditDestroyer>();
  // From here the destroyer owns the object and deletes it when it goes itself; callers must not
  // delete it.
  destroyer->dbEdit = edit;
  view->SetAssociatedPointer(&kDBEditKey, edit);
  view->SetAssociatedObject(&kDBEditDestroyerKey, destroyer);
  WriteByte(view, kDBEditMinimumKey, kDefaultMinimum);
  WriteByte(view, kDBEditMaximumKey, kDefaultMaximum);
  WriteByte(view, kDBEditRedThresholdKey, 0);
  // Written as a whole int, since an id may exceed 127.
  WriteInt(view, kDBEditCommandKey, id);
  MakeSystemFont(&edit->font, view, -2, 400, false);
  edit->fontPixelSize =
      edit->font.font ? static_cast<int>(std::lround(edit->font.font->PointSize())) : 0;
  edit->Redraw();
  return edit;
}

LDBEdit* LDBEdit::OfView(const appkit::View* view) {
  return view ? static_cast<LDBEdit*>(view->AssociatedPointer(&kDBEditKey)) : nullptr;
}

void LDBEdit::SetRange(int minimum, int maximum, int redThreshold) {
  appkit::View* view = DrawingView();
  WriteByte(view, kDBEditMinimumKey, minimum);
  WriteByte(view, kDBEditMaximumKey, maximum);
  WriteByte(view, kDBEditRedThresholdKey, redThreshold);
  Redraw();
}

void LDBEdit::SetLevel(int value) {
  const Values v = GetValues();
  // std::clamp needs its bounds in order; if the maximum is below the minimum, the level becomes
  // the minimum.
  WriteByte(DrawingView(), kDBEditValueKey,
            std::clamp(value, v.minimum, std::max(v.minimum, v.maximum)));
  Redraw();
}

LDBEdit::Values LDBEdit::GetValues() const {
  const appkit::View* view = DrawingView();
  return Values{ReadByte(view, kDBEditValueKey), ReadByte(view, kDBEditMinimumKey),
                ReadByte(view, kDBEditMaximumKey), ReadByte(view, kDBEditRedThresholdKey)};
}

std::string LDBEdit::LevelText() const {
  char text[16];
  std::snprintf(text, sizeof(text), "%ddB", std::max(GetValues().value, kLowestLevel));
  return text;
}

bool LDBEdit::ViewEnabled() const {
  const appkit::View* view = DrawingView();
  return view && view->IsEnabled();
}

void LDBEdit::ReleaseCapture() {
  LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  // Another handler may hold the capture, and that one must stay.
  if (capture.getCapture() == &mouseHandler)
    capture.releaseCapture();
}

void LDBEdit::OnMouseMove(int32_t x, int32_t) {
  if (!ViewEnabled())
    return;
  if (dragging) {
    Drag(x);
    return;
  }
  const int knobWidth = static_cast<int>(std::lround(kKnobWidthPoints * backingScale));
  // Both sides are in backing pixels: knobX comes from the last Paint, and at scale 2 the 8-point
  // knob is 16 wide.
  if (knobX >= 1 && x >= knobX && x < knobX + knobWidth)
    SetOpenHandCursor();
  else
    RestoreArrowCursor();
}

void LDBEdit::OnLButtonDown(int32_t x, int32_t) {
  if (!ViewEnabled())
    return;
  dragging = true;
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&mouseHandler, DrawingView());
  Drag(x);
}

// Turns a pixel position into a level, rounded to the nearest. At scale 2 a view 200 points wide
// has a track of 392 pixels; with the range -36..12, x 303 is position 299, 48 * 299 = 14352, plus
// 196 is 14548, divided by 392 gives 37, so the level is 1.
void LDBEdit::Drag(int32_t x) {
  const Values v = GetValues();
  const double scale = backingScale;
  const int64_t position = static_cast<int64_t>(std::lround(x - kTrackInsetPoints * scale));
  const appkit::View* view = DrawingView();
  const double viewWidth = view ? view->Frame().Width() : 0;
  const int64_t track = std::lround((viewWidth - 2 * kTrackInsetPoints) * scale);
  int value = v.minimum;
  // A track of no width (a very narrow control) maps every point to the minimum.
  if (track > 0) {
    const int64_t product = static_cast<int64_t>(v.maximum - v.minimum) * position;
    // Division truncates toward zero, so the half takes the product's sign to round negative
    // products too.
    const int64_t half = product < 0 ? -track / 2 : track / 2;
    const int64_t offset = (product + half) / track;
    // Points left of the track give an offset below 1 and stay at the minimum; points beyond its
    // right end stop at the maximum.
    if (offset >= 1)
      value = static_cast<int>(std::min<int64_t>(v.maximum, v.minimum + offset));
  }
  SetLevel(std::clamp(value, kLowestLevel, kHighestLevel));
  // Sent after SetLevel, so a handler that reads the level gets the new one; a command of 0 sends
  // nothing.
  const int command = ReadInt(view, kDBEditCommandKey);
  if (command != 0 && GetWindow())
    GetWindow()->OnCommand(static_cast<uint32_t>(command), 0);
  SetPointingHandCursor();
}

void LDBEdit::OnLButtonUp(int32_t x, int32_t y) {
  if (!ViewEnabled())
    return;
  dragging = false;
  if (x >= 0 && y >= 0 && x < width && y < height)
    SetOpenHandCursor();
  else
    RestoreArrowCursor();
  ReleaseCapture();
}

void LDBEdit::OnMouseLeave() {
  // During a drag the capture has to last until the button goes up, even outside the view.
  if (!ViewEnabled() || dragging)
    return;
  RestoreArrowCursor();
  ReleaseCapture();
}

void LDBEdit::OnVScroll(int32_t, int32_t, int32_t delta) {
  OnWheel(delta);
}

void LDBEdit::OnWheel(int32_t delta) {
  if (!ViewEnabled())
    return;
  const Values v = GetValues();
  // A twentieth of the range, at least 1: for -36..12 that is 2.4, cut to 2, so a delta of 30
  // moves the level by 2.
  const int step = std::max(1, static_cast<int>((v.maximum - v.minimum) / 2.0 * 0.1));
  const int value = std::clamp(v.value + std::clamp<int>(delta, -step, step), v.minimum,
                               std::max(v.minimum, v.maximum));
  SetLevel(std::clamp(value, kLowestLevel, kHighestLevel));
}

void LDBEdit::Paint(LPaintContext& context) {
  const Values v = GetValues();
  const double scale = backingScale;
  context.FillRect(0, 0, width, height, kBackground);

  const int inset = static_cast<int>(std::lround(kTrackInsetPoints * scale));
  const appkit::View* view = DrawingView();
  // Must match the track in Drag, or the knob would drift from the pointer.
  const int trackWidth = static_cast<int>(
      std::lround(((view ? view->Frame().Width() : 0) - 2 * kTrackInsetPoints) * scale));
  const int trackHeight =
      std::max(1, height - static_cast<int>(std::lround(kTrackShorterPoints * scale)));
  const int top = (height - trackHeight) / 2;
  const int border = std::max(1, static_cast<int>(std::lround(scale)));
  const int range = v.maximum - v.minimum;
  // Maps a level to a pixel, and levels outside the range to the nearer end. With inset 2 and a
  // track of 196, level 0 in -36..12 gives 2 + 36 * 196 / 48 = 149. An empty range gives the
  // inset, which avoids a division by zero.
  auto xOf = [&](int value) {
    if (range <= 0 || trackWidth <= 0)
      return inset;
    const int clamped = std::clamp(value, v.minimum, v.maximum);
    return inset + static_cast<int>(static_cast<int64_t>(clamped - v.minimum) * trackWidth / range);
  };

  const int end = xOf(v.value);
  if (v.value <= v.redThreshold) {
    if (v.value > v.minimum)
      DrawBar(context, inset, end, top, trackHeight, border, kGreenOuter, kGreenInner);
  } else {
    // The two bars meet at the threshold: with it at 0, level 6 draws green from 2 to 149 and red
    // from 149 to 173.
    const int threshold = xOf(v.redThreshold);
    DrawBar(context, inset, threshold, top, trackHeight, border, kGreenOuter, kGreenInner);
    DrawBar(context, threshold, end, top, trackHeight, border, kRedOuter, kRedInner);
  }
  const int knobWidth = static_cast<int>(std::lround(kKnobWidthPoints * scale));
  // The knob starts at the level but is kept inside the track: at 12 the end is 198, and the knob
  // of 8 stops at 190.
  knobX = std::max(inset, std::min(end, inset + trackWidth - knobWidth));
  DrawBar(context, knobX, knobX + knobWidth, top, trackHeight, border, kKnobOuter, kKnobInner);

  const LGuiFont previous = context.font;
  context.font = font;
  context.textColour = kTextColour;
  // The value in the middle of the part of the track the knob leaves free (the wider side), so
  // that the text never covers the knob.
  const int knobEnd = knobX + knobWidth;
  const int trackEnd = inset + trackWidth;
  // With the knob at 149, 147 pixels are free on the left and 41 on the right, so the text goes
  // left, as it does on a tie.
  if (knobX - inset >= trackEnd - knobEnd)
    context.DrawTextInRect(LevelText().c_str(), inset, 0, std::max(0, knobX - inset), height, 1, 1,
                           1, 0);
  else
    context.DrawTextInRect(LevelText().c_str(), knobEnd, 0, std::max(0, trackEnd - knobEnd), height,
                           1, 1, 1, 0);
  context.font = previous;
}
