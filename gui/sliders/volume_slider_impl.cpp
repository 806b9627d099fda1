/*
 * Builds a volume control from a track bar between two icon views and keeps the three laid out in
 * one row. initializeControl makes the parts and hands the track bar the control's tag for its
 * command; after that, resizing leads to layoutControls, and the level methods pass straight
 * through to the track bar. Until then the part pointers are null, so the methods that use them
 * test slider_ or the part itself first.
 */
#include "gui/sliders/volume_slider_impl.h"

#include <cstdio>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/images/resource_image.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/image_view.h"

namespace {

constexpr gfx::Rect kProvisionalSliderRect{0, -300, 500, 23};
constexpr double kVolumeMaximum = 100;

std::shared_ptr<appkit::ImageView> MakeIconView(int iconId) {
  // The longest 32-bit int, -2147483648, takes 11 characters and the end mark, so 16 bytes hold
  // it.
  char name[16];
  std::snprintf(name, sizeof(name), "%d", iconId);
  std::shared_ptr<const gfx::Image> image = LoadResourceImage(name);
  gfx::Rect frame;
  if (image)
    frame.size =
        gfx::Size{static_cast<double>(image->Width()), static_cast<double>(image->Height())};
  auto view = std::make_shared<appkit::ImageView>(frame);
  view->SetImage(std::move(image));
  return view;
}

}  // namespace

LCocoaVolumeSliderImpl::LCocoaVolumeSliderImpl(const gfx::Rect& rect) : appkit::View(rect) {
  SetFlipped(true);
}

LCocoaVolumeSliderImpl::~LCocoaVolumeSliderImpl() = default;

void LCocoaVolumeSliderImpl::initializeControl(LMacWindow* window, int iconVolMin, int iconVolMax) {
  pWindow = window;
  slider_ = std::make_shared<LCocoaTrackBarImpl>(kProvisionalSliderRect, window);
  // The tag is read once here, so setID has to come before initializeControl; a later setID leaves
  // the slider's command as it was.
  SetCommandId(*slider_, static_cast<uint32_t>(Tag()), &kTrackBarMovingKey);
  slider_->SetNumberOfTickMarks(0);
  slider_->SetMinValue(0);
  slider_->SetMaxValue(kVolumeMaximum);
  slider_->SetContinuous(true);
  slider_->setShowToolTip(true);
  viewVolMin_ = MakeIconView(iconVolMin);
  viewVolMax_ = MakeIconView(iconVolMax);
  slider_->SetAutoresizingMask(appkit::kViewWidthSizable);
  viewVolMax_->SetAutoresizingMask(appkit::kViewMinXMargin);
  AddSubview(viewVolMin_);
  AddSubview(slider_);
  AddSubview(viewVolMax_);
  layoutControls();
}

void LCocoaVolumeSliderImpl::layoutControls() {
  if (!slider_)
    return;
  viewVolMin_->SetFrame(gfx::Rect(0, 0, kIconSize, kIconSize));
  const double sliderX = viewVolMin_->Frame().Width() + kGap;
  // In a control 200 wide the slider gets 200 - 46 - 5 = 149 points from x 28 and ends at 177,
  // where the high icon starts; that icon then ends at 200. A fraction of a point in the width is
  // cut off and stays free at the right.
  const double width = static_cast<int>(Frame().Width() - 2 * kIconSize - kGap);
  slider_->SetFrame(gfx::Rect(sliderX, 0, width, kIconSize));
  viewVolMax_->SetFrame(gfx::Rect(width + kIconSize + kGap, 0, kIconSize, kIconSize));
}

void LCocoaVolumeSliderImpl::ResizeSubviewsWithOldSize(gfx::Size oldSize) {
  // The base class runs first, so that the exact layout below replaces whatever it did to the
  // frames.
  appkit::View::ResizeSubviewsWithOldSize(oldSize);
  layoutControls();
}

int LCocoaVolumeSliderImpl::minimumWidthPoints() const {
  if (!slider_)
    return 0;
  return static_cast<int>(viewVolMin_->Frame().Width() + viewVolMax_->Frame().Width());
}

void LCocoaVolumeSliderImpl::setLevel(int level) {
  if (slider_)
    slider_->SetValue(level);
}

int LCocoaVolumeSliderImpl::level() const {
  return slider_ ? static_cast<int>(slider_->IntegerValue()) : 0;
}

void LCocoaVolumeSliderImpl::setMinLevel(int level) {
  if (slider_)
    slider_->SetMinValue(level);
}

int LCocoaVolumeSliderImpl::minLevel() const {
  return slider_ ? static_cast<int>(slider_->MinValue()) : 0;
}

void LCocoaVolumeSliderImpl::setMaxLevel(int level) {
  if (slider_)
    slider_->SetMaxValue(level);
}

int LCocoaVolumeSliderImpl::maxLevel() const {
  return slider_ ? static_cast<int>(slider_->MaxValue()) : 0;
}

void LCocoaVolumeSliderImpl::SetEnabled(bool enabled) {
  appkit::View::SetEnabled(enabled);
  for (appkit::View* part :
       {static_cast<appkit::View*>(slider_.get()), static_cast<appkit::View*>(viewVolMin_.get()),
        static_cast<appkit::View*>(viewVolMax_.get())})
    if (part)
      part->SetEnabled(enabled);
}

void LCocoaVolumeSliderImpl::MouseDown(const appkit::Event& event) {
  LoseEditControlFocus(*this);
  appkit::View::MouseDown(event);
}
