#pragma once

#include <cstdint>

#include "gui/images/gui_image.h"
#include "gui/window/mac_window.h"
#include "video/display/video_display_control.h"

class ScopedRestore;

// The main window's video pane: the video display control with a small undock icon in the
// top-right corner of the picture. Pointing at the icon shows the pointing hand and the label
// "Undock into an independent window"; a click on it, and a double click anywhere, ask the main
// window to move the video into its own window (event kEventUndock); releasing the right button
// asks for the external-player menu (event kEventExternalMenu, with the point). The icon and the
// right-button request exist only while the split test "Tlte" is on. Main thread only.
class UndockLinkControl : public TVVideoDisplayControl {
 public:
  static constexpr uint32_t kEventUndock = 18;
  static constexpr uint32_t kEventExternalMenu = 19;
  static constexpr int kIconResource = 432;
  static constexpr uint8_t kHoveredOpacity = 255;
  static constexpr uint8_t kIdleOpacity = 203;
  static constexpr char kLabel[] = "Undock into an independent window";
  static constexpr char kFeature[] = "Tlte";
  static constexpr int32_t kNoPosition = INT32_MIN;

  UndockLinkControl() = default;
  // Releases the icon and hides the label.
  ~UndockLinkControl() override;

  void Attach(LMacWindow* window, int id);

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonDblClk(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;

  // The split test, read once per process.
  static bool FeatureOn();
  // Sets the feature for the tests until the restorer ends.
  static ScopedRestore SetFeatureForTesting(bool on);

  // {left, top, right, bottom} of the icon as last drawn.
  const int32_t* IconRect() const { return iconRect_; }
  bool IsHovered() const { return hover_; }
  // How many times the label was put up (not moves of a shown one).
  int LabelShowCount() const { return labelShows_; }

 protected:
  // The icon is composed above the picture off screen; without the feature there is nothing to
  // compose, and the picture is drawn as it is (a copy of each frame less).
  bool ComposesOffscreen() const override { return FeatureOn(); }
  void DrawOverlay(LPaintContext& context, int width, int height) override;

 private:
  // Character widths in pixels, x + 0.5 truncated.
  int CharWidthsToPixels(double widths) const;
  bool InIcon(int32_t x, int32_t y) const;
  void SendEvent(uint32_t eventId, uint64_t data1, uint64_t data2);
  void ShowLabel(const char* text, int32_t x, int32_t y);
  void HideLabel();
  // Not hovered, no last position, no label.
  void LeaveIcon();

  uint32_t controlId_ = 0;
  LMacWindow* owner_ = nullptr;
  BubbleTip label_;
  char labelText_[260] = {};
  int32_t labelX_ = 0;
  int32_t labelY_ = 0;
  bool labelShown_ = false;
  int labelShows_ = 0;
  int32_t lastX_ = kNoPosition;
  int32_t lastY_ = kNoPosition;
  bool hover_ = false;
  LGuiImage icon_;
  int iconSize_ = 0;
  int32_t iconRect_[4] = {0, 0, 0, 0};
};
