#pragma once

#include <memory>

#include "platform/appkit/button.h"
#include "platform/graphics/color.h"
#include "platform/graphics/gradient.h"
#include "platform/graphics/image.h"

namespace appkit {
class TrackingArea;
}

// A toolbar button with a drop-down arrow: the split type has an icon part and an arrow part (a
// click on the arrow asks for the drop-down command), the whole type is one drop-down. It draws
// its 32 x 32 icon in three looks (normal, pressed, disabled) and tracks a press itself until the
// release. Main thread only.
class LCocoaDropDownButton : public appkit::Button {
 public:
  // initWithFrame:type:; `whole` for the whole type.
  LCocoaDropDownButton(const gfx::Rect& frame, bool whole);
  ~LCocoaDropDownButton() override;
  const char* ClassName() const override { return "LCocoaDropDownButton"; }
  bool IsFlipped() const override { return true; }

  void updateColors();
  // Loads the 32 x 32 icon and makes its three looks.
  void setIconID(int icon);
  int iconID() const { return _iconID; }
  void setWholeType() { bWholeType = true; }
  bool isWholeType() const { return bWholeType; }
  bool isSplitTypeArrowClicked() const { return bSplitTypeArrowClicked; }
  int dropDownCommand() const { return _dropDownCommand; }
  void setDropDownCommand(int command) { _dropDownCommand = command; }
  bool isClicked() const { return bClicked; }
  // Where the icon starts for this width and type.
  static int IconX(double width, bool whole);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const appkit::Event& event) override;
  void MouseEntered(const appkit::Event&) override {}
  void MouseExited(const appkit::Event&) override {}
  // The tracking area follows the bounds.
  void UpdateTrackingAreas() override;

  std::shared_ptr<const gfx::Image> imgNormal;
  std::shared_ptr<const gfx::Image> imgHighlighted;
  std::shared_ptr<const gfx::Image> imgDisabled;

 private:
  void DrawArrow(gfx::Canvas& canvas, double left, double top) const;

  bool bWholeType;
  bool bSplitTypeArrowClicked = false;
  bool bClicked = false;
  int _iconID = 0;
  int _dropDownCommand = 0;
  gfx::Color crStart, crEnd, crBorder, crArrow, crBorderDisabled, crArrowDisabled;
  gfx::Gradient theGradient;
  std::shared_ptr<appkit::TrackingArea> trackingArea;
};
