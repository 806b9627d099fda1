#pragma once

#include "core/files/path.h"

#include <cstddef>

class ScopedRestore;

// Components that this system already has, so they need no download: Debian's shared libraries
// (FFmpeg, LAME, Opus, Ogg, Vorbis, zlib) and the program's own stand-in tools and libraries,
// installed beside its executable or in "<prefix>/lib/tarvel". A component is found only when
// every one of its files is in the same folder and is a regular file (after links) that others
// cannot write. Stateless apart from the folders a test sets; any thread.

// Where a component's files are looked for.
enum class ComponentSource { kSystemLibraries, kProgramFolders };

// One component that the system provides: its name (or, with `isPrefix`, the beginning of its
// name, compared without regard to case), its files, and which of them is its path.
struct SystemComponentRule {
  const char* name;
  bool isPrefix;
  ComponentSource source;
  const char* const* files;
  size_t fileCount;
  size_t mainFile;
};

// File names of the multi-file components, in the order their rules check them.
extern const char* const kFfmpegComponentFiles[];
extern const size_t kFfmpegComponentFileCount;
extern const char* const kOpusEncoderComponentFiles[];
extern const size_t kOpusEncoderComponentFileCount;

// The rule for `name`, or null.
const SystemComponentRule* FindSystemComponentRule(const char* name);

// When the system provides `name` completely: true with the path of its main file in `out`.
// Otherwise (a path that does not fit included) false and `out` empty.
[[nodiscard]] bool FindSystemComponent(const char* name, char (&out)[kPathSize]);

// Whether `path` may be loaded or run: a regular file (links followed) that is not writable by
// others, owned by us or by the administrator.
bool IsSafeComponentFile(const char* path);

// Replaces the folders searched (null-terminated lists) until the returned restorer puts back
// the defaults: the multiarch library folders, and the executable's folder with
// "<prefix>/lib/tarvel".
ScopedRestore SetComponentSearchFoldersForTesting(const char* const* libraryFolders,
                                                  const char* const* programFolders);
