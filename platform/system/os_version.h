#pragma once

#include <cstdint>

class ScopedRestore;

namespace sys {

// The operating-system version that the program is told. The program's logic branches on the
// version of the system it was designed for; this system reports one fixed modern version, 14.0.0,
// so that every such branch takes its current road. Tests may set another version to reach the
// older roads. Any thread.

inline constexpr uint8_t kReportedMajorVersion = 14;
inline constexpr uint8_t kReportedMinorVersion = 0;
inline constexpr uint8_t kReportedPatchVersion = 0;

// The version as {major, minor, patch level}.
void GetOsVersion(uint8_t* major, uint8_t* minor, uint8_t* patch);

// Replaces the reported version until the returned restorer puts back the version before.
ScopedRestore SetOsVersionForTesting(uint8_t major, uint8_t minor, uint8_t patch);

}  // namespace sys
