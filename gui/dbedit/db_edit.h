#pragma once

#include <cstdint>
#include <string>

#include "gui/binding/association_keys.h"
#include "gui/fonts/gui_font.h"
#include "gui/paint/paint_control.h"

namespace appkit {
class View;
}
class LMacWindow;

// On a dB edit's view: its value, range and red threshold (signed bytes), the command it sends,
// the control (a plain pointer) and the LDBEditDestroyer that owns the control.
extern const LAssociationKey kDBEditValueKey;
extern const LAssociationKey kDBEditMinimumKey;
extern const LAssociationKey kDBEditMaximumKey;
extern const LAssociationKey kDBEditRedThresholdKey;
extern const LAssociationKey kDBEditCommandKey;
extern const LAssociationKey kDBEditKey;
extern const LAssociationKey kDBEditDestroyerKey;

// A horizontal level control for a whole number of decibels, drawn on a paint-control view: a
// track with a green bar up to the value (red above the red threshold), a knob at its end and the
// value as "%ddB". Dragging maps the pointer across the track onto the range and sends the
// control's command to its window; the wheel steps by a tenth of half the range. The value, the
// range and the command live on the view, and the view owns the control (LDBEditDestroyer), so
// the control lives exactly as long as its view. Main thread only.
class LDBEdit : public LPaintControl {
 public:
  struct Values {
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int redThreshold = 0;
  };

  // Makes the control on the paint-control view of the id: range -36..12, red threshold 0,
  // command = id. Null when the id names no paint-control view.
  static LDBEdit* Create(LMacWindow* window, int id);
  // The control on a view; null when it has none.
  static LDBEdit* OfView(const appkit::View* view);

  void SetRange(int minimum, int maximum, int redThreshold);
  // Stores the value clamped to the range.
  void SetLevel(int value);
  // 0 for any byte never set.
  Values GetValues() const;
  // "%ddB" of the value; -128 shows as -127.
  std::string LevelText() const;

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  void OnVScroll(int32_t x, int32_t y, int32_t delta) override;
  // Adds the wheel's delta, at most one step either way; sends no command.
  void OnWheel(int32_t delta);
  void Paint(LPaintContext& context) override;

  bool dragging = false;
  int knobX = 0;  // pixels, set by painting
  LGuiFont font;
  int fontPixelSize = 0;

 private:
  LDBEdit() = default;
  bool ViewEnabled() const;
  void Drag(int32_t x);
  void ReleaseCapture();
};

// Deletes its LDBEdit when the view that holds it goes away.
class LDBEditDestroyer {
 public:
  ~LDBEditDestroyer();
  LDBEdit* dbEdit = nullptr;
};
