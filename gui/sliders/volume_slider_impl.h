#pragma once

#include <memory>

#include "platform/appkit/view.h"

class LCocoaTrackBarImpl;
class LMacWindow;
namespace appkit {
class ImageView;
}

// The volume control: a track bar between a low-volume and a high-volume icon. It stays an empty
// view until initializeControl makes its parts; then every move of the slider (continuous, 0 to
// 100 unless set otherwise, the value in a bubble while dragged) reports the control's own tag as
// the value command to the window. The slider takes the width left between the icons. Owned by
// its superview; main thread only.
class LCocoaVolumeSliderImpl : public appkit::View {
 public:
  // Both icons take this much room, and the slider keeps this gap from the low icon; in points.
  static constexpr double kIconSize = 23;
  static constexpr double kGap = 5;

  explicit LCocoaVolumeSliderImpl(const gfx::Rect& rect);
  ~LCocoaVolumeSliderImpl() override;
  const char* ClassName() const override { return "LCocoaVolumeSliderImpl"; }

  // The icons are the resource images named by the decimal ids; a missing one leaves its view
  // empty (its room stays).
  void initializeControl(LMacWindow* window, int iconVolMin, int iconVolMax);
  // The two icon views' widths together, cut to a whole number.
  int minimumWidthPoints() const;
  // The slider's value, minimum and maximum as whole numbers; 0 before initializeControl.
  void setLevel(int level);
  int level() const;
  void setMinLevel(int level);
  int minLevel() const;
  void setMaxLevel(int level);
  int maxLevel() const;
  void setID(int id) { SetTag(id); }

  LCocoaTrackBarImpl* slider() const { return slider_.get(); }
  appkit::ImageView* viewVolMin() const { return viewVolMin_.get(); }
  appkit::ImageView* viewVolMax() const { return viewVolMax_.get(); }

  // The slider and both icons follow.
  void SetEnabled(bool enabled) override;
  // The edit focus goes first.
  void MouseDown(const appkit::Event& event) override;
  // Frame changes lay the parts out again.
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;

  // The owning window object; not owned.
  LMacWindow* pWindow = nullptr;

 private:
  void layoutControls();

  std::shared_ptr<LCocoaTrackBarImpl> slider_;
  std::shared_ptr<appkit::ImageView> viewVolMin_;
  std::shared_ptr<appkit::ImageView> viewVolMax_;
};
