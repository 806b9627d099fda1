#pragma once

#include <cstddef>

namespace sys {

// Making the program the user's default application for its dictation files. The program's
// shared-mime-info file (packaging/tarvel-dictations.xml) gives each of those extensions a MIME
// type of its own; the user's choice of application per type is set with xdg-utils' "xdg-mime
// default", started from an argument vector and not waited for. Any thread.

inline constexpr char kMimeDefaultsProgram[] = "xdg-mime";
// The program's desktop entry as packaging/ installs it (named after the bundle identifier).
inline constexpr char kDesktopEntryName[] = "com.Orvanto.tarvel.desktop";

// The MIME type our shared-mime-info file gives files ending in `extension` (".dct", ".dss",
// ".dvs" or ".msv", in any case); null for every other extension.
const char* DictationMimeType(const char* extension);

// One "xdg-mime default <desktop entry> <type>..." for the types of the extensions that have one
// of ours (the others are left out). False when none has, or when the tool could not be started
// (not installed): nothing changes then.
bool SetDefaultApplicationForExtensions(const char* const* extensions, size_t count);

}  // namespace sys
