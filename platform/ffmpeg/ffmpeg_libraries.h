#pragma once

// The five FFmpeg libraries opened with dlopen (RTLD_LAZY | RTLD_LOCAL). A library counts as open
// only when its *_version() major equals the major of the headers we compile against, so a
// library of another FFmpeg generation is never called.

namespace ffmpeg {

// In the order they are opened: each depends only on those before it.
enum Library { kAvUtil = 0, kSwScale, kSwResample, kAvCodec, kAvFormat, kLibraryCount };

// The library's file name for the headers' major version ("libavcodec.so.59").
const char* LibraryFileName(Library library);

// dlopen handles by Library; null for a library that is not open. Libraries are never closed.
struct LibraryHandles {
  void* handles[kLibraryCount] = {};

  void* Get(Library library) const { return handles[library]; }
  // True when the four libraries other than libswresample are open.
  bool HasRequired() const;
};

// Opens the five libraries in Library order. With a folder, each is `folder`/file name and only
// tried when that file exists; with null or "" the dynamic linker's search path is used. A file
// that is missing, does not open or has another major version leaves its handle null.
LibraryHandles OpenLibraries(const char* folder);

}  // namespace ffmpeg
