#include "platform/x11/x11_screen_layout.h"

#include <gtest/gtest.h>

namespace appkit {
namespace {

TEST(X11ScreenLayout, OutputsBecomeScreensAroundThePrimary) {
  // The primary on the right of a taller screen; a third output mirrors the primary.
  const std::vector<gfx::Rect> outputs = {
      gfx::Rect(1280, 0, 1920, 1080), gfx::Rect(0, 0, 1280, 1440), gfx::Rect(1280, 0, 1920, 1080)};
  std::vector<Screen::Config> configs = ScreenConfigsForOutputs(outputs, gfx::Rect(), 1);
  ASSERT_EQ(3u, configs.size());
  EXPECT_EQ(gfx::Rect(0, 0, 1920, 1080), configs[0].frame);
  EXPECT_EQ(configs[0].frame, configs[0].visibleFrame);
  // y up from the primary's bottom: the left screen reaches 360 pixels further down.
  EXPECT_EQ(gfx::Rect(-1280, -360, 1280, 1440), configs[1].frame);
  EXPECT_EQ(1u, configs[0].displayNumber);
  EXPECT_EQ(2u, configs[1].displayNumber);
  EXPECT_EQ(0u, configs[1].mirrorsDisplay);
  EXPECT_EQ(1u, configs[2].mirrorsDisplay);
}

TEST(X11ScreenLayout, ScaleTwoHalvesPointsAndTheWorkAreaIsVisible) {
  const std::vector<gfx::Rect> outputs = {gfx::Rect(0, 0, 2560, 1600)};
  // A panel of 64 pixels at the top.
  std::vector<Screen::Config> configs =
      ScreenConfigsForOutputs(outputs, gfx::Rect(0, 64, 2560, 1536), 2);
  ASSERT_EQ(1u, configs.size());
  EXPECT_EQ(gfx::Rect(0, 0, 1280, 800), configs[0].frame);
  EXPECT_EQ(gfx::Rect(0, 0, 1280, 768), configs[0].visibleFrame);
  EXPECT_EQ(2, configs[0].backingScaleFactor);
}

}  // namespace
}  // namespace appkit
