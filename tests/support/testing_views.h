/*
 * Lets a test watch what reaches a view: the mouse, scroll and key-down overrides pass their event
 * to Record, which appends an entry to `received`, and Count tallies that list by type. The test
 * steers the rest through public fields, which decide whether the view takes focus and keys, and
 * what it draws.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/canvas.h"

namespace appkit {

// The style of an ordinary document window.
inline constexpr uint64_t kDocumentStyle =
    kWindowStyleTitled | kWindowStyleClosable | kWindowStyleMiniaturizable | kWindowStyleResizable;

// A view for tests: records every event it receives with the event's location in its own
// coordinates, optionally takes keys and key equivalents, and fills itself with a colour.
class RecordingView : public View {
 public:
  struct Received {
    EventType type;
    gfx::Point local;
    uint16_t keyCode = 0;
  };

  explicit RecordingView(const gfx::Rect& frame, bool flipped = true) : View(frame) {
    SetFlipped(flipped);
  }

  const char* ClassName() const override { return "RecordingView"; }
  std::string InspectionText() const override { return text; }
  bool AcceptsFirstResponder() override { return acceptsFirstResponder; }

  void MouseDown(const Event& e) override { Record(e); }
  void MouseUp(const Event& e) override { Record(e); }
  void MouseDragged(const Event& e) override { Record(e); }
  void RightMouseDown(const Event& e) override { Record(e); }
  void RightMouseUp(const Event& e) override { Record(e); }
  void MouseMoved(const Event& e) override { Record(e); }
  void MouseEntered(const Event& e) override { Record(e); }
  void MouseExited(const Event& e) override { Record(e); }
  void CursorUpdate(const Event& e) override { Record(e); }
  // Unlike the other mouse overrides, this one also hands the event on to View after recording it.
  void ScrollWheel(const Event& e) override {
    Record(e);
    View::ScrollWheel(e);
  }
  void KeyDown(const Event& e) override {
    Record(e);
    // The key is in `received` either way; `takesKeys` only decides whether View handles it too.
    if (!takesKeys)
      View::KeyDown(e);
  }
  // The handler is asked first, and its true ends the search. Key equivalents are not added to
  // `received`.
  bool PerformKeyEquivalent(const Event& e) override {
    if (keyEquivalent && keyEquivalent(e))
      return true;
    return View::PerformKeyEquivalent(e);
  }
  bool DrawsEveryPixel() const override { return drawsEveryPixel; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirty) override {
    // The default fill has alpha 0, so nothing is painted until a test sets one. `draw` runs
    // afterwards, over the fill, and gets the whole bounds rather than the dirty part.
    if (fill.alpha > 0) {
      canvas.SetFillColor(fill);
      canvas.FillRect(dirty);
    }
    if (draw)
      draw(canvas, Bounds());
  }

  // The null view means window coordinates. The point is converted on receipt, so moving the view
  // later leaves earlier entries unchanged.
  void Record(const Event& e) {
    received.push_back(
        {e.Type(), ConvertPointFromView(e.LocationInWindow(), nullptr), e.KeyCode()});
  }
  // Nothing here empties `received`, so the count covers all events since construction unless the
  // test clears the list.
  int Count(EventType type) const {
    int n = 0;
    for (const Received& r : received)
      n += r.type == type;
    return n;
  }

  std::vector<Received> received;
  bool acceptsFirstResponder = false;
  bool drawsEveryPixel = false;  // promises DrawRect covers the bounds (give `fill` alpha 1)
  bool takesKeys = false;
  std::function<bool(const Event&)> keyEquivalent;
  gfx::Color fill{0, 0, 0, 0};
  std::function<void(gfx::Canvas&, const gfx::Rect&)> draw;
  std::string text;
};

}  // namespace appkit
