#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"

// One device profile of the DivX and Xvid AVI exports: the largest frame and rate the device
// plays and the rates its MPEG-4 encoder is held to.
struct DeviceProfile {
  const char* name;
  const char* displayName;
  int32_t maxWidth;
  int32_t maxHeight;
  int32_t frameRate;
  uint32_t averageKbps;
  uint32_t peakKbps;
  uint32_t bufferKiloBytes;  // rate-control buffer in units of 1000 bytes
};

inline constexpr uint32_t kDeviceProfileCount = 4;

// The Xvid or DivX profile of row `index`; null for an index outside 0-3, which has no row.
const DeviceProfile* GetXvidProfile(uint32_t index);
const DeviceProfile* GetDivxProfile(uint32_t index);

// The profile the settings choose: the Xvid row for container 20, the DivX row for 19; null for
// other containers and for an index without a row.
const DeviceProfile* GetDeviceProfile(const ExportSettings& settings);

// The frame an export encodes: its size and frame rate.
struct ExportVideoFormat {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0;
};

// Shrinks the frame to fit maxWidth x maxHeight, keeping its shape; the computed side is rounded
// up to even. False, and nothing changed, when the frame already fits.
bool FitFrameSize(ExportVideoFormat* format, int32_t maxWidth, int32_t maxHeight);

// For the DivX and Xvid containers: fits the frame into the profile's size (a frame it had to
// shrink sets the settings' resize flag and output size), and lowers a frame rate at or above the
// profile's to the profile's. Other containers, and a profile index without a row, change nothing.
void ApplyVideoDeviceProfile(ExportVideoFormat* format, ExportSettings* settings);
