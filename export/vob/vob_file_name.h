#pragma once

#include <cstddef>
#include <cstdint>

// Room for a DVD output file name, its terminating zero included.
inline constexpr size_t kVobFileNameSize = 260;

// Formats a DVD file-name pattern from the settings with the title number and the part number.
// The pattern may hold up to two integer conversions ("%d", "%i" or "%u", with the flags "0" and
// "-" and a width of up to three digits), which take `first` and then `second`, and "%%" for a
// percent sign; any other text, a third conversion included, is copied as it stands, so no
// pattern can make the formatter read a value it was not given. False, with `out` empty, when the
// name would not fit in kVobFileNameSize bytes.
[[nodiscard]] bool FormatVobFileName(const char* pattern,
                                     uint32_t first,
                                     uint32_t second,
                                     char (&out)[kVobFileNameSize]);
