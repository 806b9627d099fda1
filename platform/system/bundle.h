#pragma once

#include <cstddef>

class ScopedRestore;

namespace sys {

// Where the running program and its read-only parts live. The program is a relocatable install
// tree: the executable in "<prefix>/bin", its resources in "<prefix>/share/tarvel". The prefix
// plays the part of the application bundle. Paths come from /proc/self/exe, so symbolic links to
// the executable are already resolved. Any thread.

// The program's bundle identifier (the name of its launch agent, among others).
inline constexpr char kBundleIdentifier[] = "com.Orvanto.tarvel";
// The resources folder below the prefix.
inline constexpr char kResourcesSubfolder[] = "share/tarvel";

// The absolute path of the running executable. False (and an empty `out`) when it is unknown or
// does not fit in `size` bytes.
bool GetExecutablePath(char* out, size_t size);

// The install prefix: the executable's folder, or its parent when that folder is named "bin".
bool GetBundlePath(char* out, size_t size);

// The resources folder: the prefix joined with kResourcesSubfolder (it may not exist).
bool GetResourcesPath(char* out, size_t size);

// Makes the functions above answer as if the executable were `executablePath` (an absolute
// path) until the returned restorer puts back /proc/self/exe.
ScopedRestore SetExecutablePathForTesting(const char* executablePath);

}  // namespace sys
