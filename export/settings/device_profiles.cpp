/*
 * Looks up device limits for the Xvid and DivX AVI exports and applies them to a frame format and
 * the settings. ApplyVideoDeviceProfile picks a row through GetDeviceProfile, shrinks the frame
 * with FitFrameSize, then caps the frame rate. Both tables are constant and lookups return
 * pointers into them, so callers own nothing and the pointers stay valid for the whole run.
 */
#include "export/settings/device_profiles.h"

namespace {

constexpr DeviceProfile kXvidProfiles[kDeviceProfileCount] = {
    {"XvidMobile", "Xvid Mobile", 352, 240, 30, 1334, 8000, 1048},
    {"XvidHome", "Xvid Home", 720, 576, 25, 4854, 8000, 3145},
    {"XvidHD720", "Xvid HD 720", 1280, 720, 30, 9708, 16000, 6291},
    {"XvidHD1080", "Xvid HD 1080", 1920, 1080, 30, 20480, 36000, 16769},
};

constexpr DeviceProfile kDivxProfiles[kDeviceProfileCount] = {
    {"DivxMobile", "Divx Mobile", 320, 240, 30, 600, 12500, 640},
    {"DivxHomeTheater", "Divx Home Theater", 720, 576, 25, 4000, 8000, 3080},
    {"DivxHD720p", "Divx HD 720p", 1280, 720, 30, 8000, 32000, 6144},
    {"DivxHD1080p", "Divx HD 1080p", 1920, 1080, 30, 20000, 36000, 16776},
};

// Adds 1 to an odd side, so 405 becomes 406. With an even maximum the result still fits, because
// an odd side is then at least one below it.
int32_t RoundUpToEven(int64_t side) {
  return int32_t(side + (side & 1));
}

}  // namespace

const DeviceProfile* GetXvidProfile(uint32_t index) {
  return index < kDeviceProfileCount ? &kXvidProfiles[index] : nullptr;
}

const DeviceProfile* GetDivxProfile(uint32_t index) {
  return index < kDeviceProfileCount ? &kDivxProfiles[index] : nullptr;
}

const DeviceProfile* GetDeviceProfile(const ExportSettings& settings) {
  if (settings.containerId == kContainerXvidAvi)
    return GetXvidProfile(settings.xvidProfile);
  if (settings.containerId == kContainerDivxAvi)
    return GetDivxProfile(settings.divxProfile);
  return nullptr;
}

bool FitFrameSize(ExportVideoFormat* format, int32_t maxWidth, int32_t maxHeight) {
  const int64_t width = format->width;
  const int64_t height = format->height;
  if (width <= maxWidth && height <= maxHeight)
    return false;
  // Cross products compare the two shapes without division; 64-bit sides keep them from
  // overflowing. 1440x1152 against 720x576 gives 829440 on both sides, so the maximum is taken
  // exactly.
  if (height * maxWidth == width * maxHeight) {
    format->width = maxWidth;
    format->height = maxHeight;
  } else if (width * maxHeight <= height * maxWidth) {  // relatively taller: the height decides
    format->height = maxHeight;
    format->width = RoundUpToEven(width * maxHeight / height);
  } else {
    format->width = maxWidth;
    format->height = RoundUpToEven(height * maxWidth / width);
  }
  return true;
}

void ApplyVideoDeviceProfile(ExportVideoFormat* format, ExportSettings* settings) {
  const DeviceProfile* profile = GetDeviceProfile(*settings);
  if (!profile)
    return;
  // The resize flag is only ever set here; a frame that fits leaves an earlier value alone.
  if (FitFrameSize(format, profile->maxWidth, profile->maxHeight)) {
    settings->resize = 1;
    settings->outputWidth = uint32_t(format->width);
    settings->outputHeight = uint32_t(format->height);
  }
  if (profile->frameRate > 0 && format->frameRate >= profile->frameRate)
    format->frameRate = profile->frameRate;
}
