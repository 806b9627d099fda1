/*
 * Passes the caller's three pointers straight to the platform layer.
 */
#include "core/system/os_version.h"

#include "platform/system/os_version.h"

void GetMacOSVersion(uint8_t* major, uint8_t* minor, uint8_t* patchLevel) {
  sys::GetOsVersion(major, minor, patchLevel);
}
