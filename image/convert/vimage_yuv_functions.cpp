/*
 * Finds functions by name in the running program and keeps their addresses in one atomic array,
 * indexed like the name list. LookUpVImageYuvFunctions fills the empty slots, and
 * HasVImageYuvFunctions only reads them, so it answers false while a slot is still null. Both
 * apply the same version test first.
 */
#include "image/convert/vimage_yuv_functions.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include "core/system/os_version.h"

namespace {

constexpr int kVImageYuvFunctions = 4;

// In the order the converters use them: 4:2:0 to ARGB and its set-up, ARGB to 4:2:0 and its
// set-up.
constexpr const char* kVImageYuvNames[kVImageYuvFunctions] = {
    "vImageConvert_420Yp8_Cb8_Cr8ToARGB8888",
    "vImageConvert_YpCbCrToARGB_GenerateConversion",
    "vImageConvert_ARGB8888To420Yp8_Cb8_Cr8",
    "vImageConvert_ARGBToYpCbCr_GenerateConversion",
};

std::atomic<void*> gVImageYuvPointers[kVImageYuvFunctions];

// The functions first appeared with system version 10.10.
bool SystemMayHaveVImageYuv() {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t patchLevel = 0;
  GetMacOSVersion(&major, &minor, &patchLevel);
  // 10.9 fails on its minor number; 11.0 passes on its major number alone.
  return major > 10 || (major == 10 && minor >= 10);
}

}  // namespace

void LookUpVImageYuvFunctions() {
  if (!SystemMayHaveVImageYuv())
    return;
  for (int i = 0; i < kVImageYuvFunctions; ++i) {
    if (gVImageYuvPointers[i].load(std::memory_order_acquire) != nullptr)
      continue;
    // A null path gives a handle on the main program and its globally visible libraries, so this
    // loads nothing new.
    void* self = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    if (self == nullptr)
      continue;
    void* address = dlsym(self, kVImageYuvNames[i]);
    dlclose(self);
    if (address != nullptr)
      gVImageYuvPointers[i].store(address, std::memory_order_release);
  }
}

bool HasVImageYuvFunctions() {
  if (!SystemMayHaveVImageYuv())
    return false;
  for (const std::atomic<void*>& pointer : gVImageYuvPointers) {
    if (pointer.load(std::memory_order_acquire) == nullptr)
      return false;
  }
  return true;
}
