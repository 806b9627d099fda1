#include "export/settings/device_profiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FitCase {
  int32_t width;
  int32_t height;
  bool fitted;
  int32_t outWidth;
  int32_t outHeight;
};

TEST(FitFrameSize, KeepsTheShapeWithinTheMaximum) {
  const FitCase cases[] = {
      {1000, 500, true, 720, 360},   // wider: the width decides
      {500, 1000, true, 288, 576},   // taller: the height decides
      {1440, 1152, true, 720, 576},  // the maximum's own shape takes the maximum
      {1000, 1001, true, 576, 576},  // 575.4 truncates to 575, rounded up to even
      {1920, 1081, true, 720, 406},  // 405.3 truncates to 405, rounded up to even
      {720, 576, false, 720, 576},  {640, 100, false, 640, 100},
      {721, 10, true, 720, 10},  // 9.98 truncates to 9, rounded up to even
  };
  for (const FitCase& c : cases) {
    ExportVideoFormat format{c.width, c.height, 30};
    EXPECT_EQ(FitFrameSize(&format, 720, 576), c.fitted) << c.width << "x" << c.height;
    EXPECT_EQ(format.width, c.outWidth) << c.width << "x" << c.height;
    EXPECT_EQ(format.height, c.outHeight) << c.width << "x" << c.height;
    EXPECT_EQ(format.frameRate, 30);
  }
}

TEST(ApplyVideoDeviceProfile, FitsSizeAndCapsRateOfTheChosenRow) {
  ExportSettings settings;
  settings.containerId = kContainerXvidAvi;
  settings.xvidProfile = 1;  // "Xvid Home": 720x576 at 25
  ExportVideoFormat format{1920, 1080, 30};
  ApplyVideoDeviceProfile(&format, &settings);
  EXPECT_EQ(format.width, 720);
  EXPECT_EQ(format.height, 406);
  EXPECT_EQ(format.frameRate, 25);
  EXPECT_EQ(settings.resize, 1);
  EXPECT_EQ(settings.outputWidth, 720u);
  EXPECT_EQ(settings.outputHeight, 406u);

  // A frame that fits keeps its size and the settings theirs; a rate below the row's stays.
  ExportSettings divx;
  divx.containerId = kContainerDivxAvi;
  divx.divxProfile = 3;  // "Divx HD 1080p": 1920x1080 at 30
  divx.outputWidth = 1;
  ExportVideoFormat small{640, 480, 24};
  ApplyVideoDeviceProfile(&small, &divx);
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(small.height, 480);
  EXPECT_EQ(small.frameRate, 24);
  EXPECT_EQ(divx.resize, 0);
  EXPECT_EQ(divx.outputWidth, 1u);

  // The DivX row of the same index is a different one.
  divx.divxProfile = 0;  // "Divx Mobile": 320x240
  ApplyVideoDeviceProfile(&small, &divx);
  EXPECT_EQ(small.width, 320);
  EXPECT_EQ(small.height, 240);
  EXPECT_EQ(small.frameRate, 24);
}

TEST(ApplyVideoDeviceProfile, OtherContainersAndIndexesWithoutARowChangeNothing) {
  struct Case {
    uint32_t container;
    uint32_t profile;
  };
  for (const Case& c :
       {Case{kContainerXvidAvi, 4}, Case{kContainerDivxAvi, 4}, Case{kContainerXvidAvi, 0xFFFFFFFF},
        Case{kContainerAvi, 1}, Case{kContainerMp4, 0}}) {
    ExportSettings settings;
    settings.containerId = c.container;
    settings.xvidProfile = settings.divxProfile = c.profile;
    ExportVideoFormat format{1920, 1080, 60};
    ApplyVideoDeviceProfile(&format, &settings);
    EXPECT_EQ(format.width, 1920) << c.container << " " << c.profile;
    EXPECT_EQ(format.height, 1080);
    EXPECT_EQ(format.frameRate, 60);
    EXPECT_EQ(settings.resize, 0);
    EXPECT_EQ(settings.outputWidth, 0u);
  }
}

TEST(DeviceProfiles, RowsAndTheirNames) {
  ASSERT_NE(GetXvidProfile(3), nullptr);
  EXPECT_STREQ(GetXvidProfile(3)->displayName, "Xvid HD 1080");
  EXPECT_EQ(GetXvidProfile(3)->bufferKiloBytes, 16769u);
  ASSERT_NE(GetDivxProfile(1), nullptr);
  EXPECT_STREQ(GetDivxProfile(1)->name, "DivxHomeTheater");
  EXPECT_EQ(GetDivxProfile(1)->averageKbps, 4000u);
  EXPECT_EQ(GetXvidProfile(4), nullptr);
  EXPECT_EQ(GetDivxProfile(4), nullptr);
}

}  // namespace
