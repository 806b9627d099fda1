#pragma once

#include <cstdint>

class LInpDevDevice;

// A controller's state as its reader thread and the manager see it.
enum LInpDevStatusCode : uint32_t {
  kInpDevNotConfigured = 0,
  kInpDevNotOpen = 1,
  kInpDevNotDetected = 2,
  kInpDevOk = 4,
  kInpDevError = 5,
  kInpDevNonePending = 0xFFFFFFFF,
};

// The status with its button mask (bit i: button i is down). `extra` is always 0.
struct LInpDevStatus {
  uint32_t code = kInpDevNotOpen;
  char text[260] = {};
  uint64_t mask = 0;
  uint64_t extra = 0;

  // Code, mask and extra equal, and for code 5 the texts too.
  bool operator==(const LInpDevStatus& other) const;
  // Sets the code and its text ("Not configured", "Not open", "Not detected", "OK", "Error";
  // empty for other codes).
  void SetCode(uint32_t newCode);
};

// The block of notify code 1 that a device posts to the manager when its status changed.
struct LInpDevStatusChange {
  LInpDevDevice* device;
  LInpDevStatus oldStatus;
  LInpDevStatus newStatus;
};
constexpr int kInpDevStatusChangeCode = 1;
