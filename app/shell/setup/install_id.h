#pragma once

#include <cstddef>
#include <cstdint>

#include "core/settings/settings_registry.h"

// The install identifier: twelve characters that tell this installation from others in the
// maker's statistics, made once at set-up from the machine's hardware address and the time, and
// kept under "Software"/"IID". Any thread.

inline constexpr size_t kInstallIdLength = 12;

// The identifier of a hardware address and a time in milliseconds: the address in the top six
// bytes of a 64-bit value, bits 8-23 of the time in its low 16 bits, its 8 bytes in little-endian
// order in Base64 with every '+' and '/' made '0'.
void FormatInstallId(const uint8_t address[6],
                     int64_t milliseconds,
                     char (&out)[kInstallIdLength + 1]);

// Makes the identifier from the first Ethernet interface's address (six random bytes when it has
// none) and the current time, and stores it.
void MakeInstallId();

// The stored identifier; false (and `out` empty) when there is none yet.
bool GetInstallId(char (&out)[SettingsRegistry::kValueSize]);
