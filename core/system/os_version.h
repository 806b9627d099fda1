#pragma once

#include <cstdint>

// The version of the operating system, as {major, minor, patch level}. This system reports the
// fixed version of the platform layer (14.0.0), so every branch on the version takes the modern
// road. Any thread.
void GetMacOSVersion(uint8_t* major, uint8_t* minor, uint8_t* patchLevel);
