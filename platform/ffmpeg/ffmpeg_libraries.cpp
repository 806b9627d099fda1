/*
 * Derives each library's file name from the headers' major version, opens it with dlopen and keeps
 * the handle only if the library reports that same major. OpenLibraries walks kLibraries and
 * passes each row to OpenOne, whose null result leaves that slot empty without stopping the rest.
 * The caller judges a partial set, for instance with HasRequired.
 */
#include "platform/ffmpeg/ffmpeg_libraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

namespace ffmpeg {
namespace {

#define TARVEL_SONAME(name, major) "lib" name ".so." #major
// The extra level expands the version macro before # quotes it; used directly, TARVEL_SONAME would
// quote the macro's name instead of 59.
#define TARVEL_SONAME_OF(name, major) TARVEL_SONAME(name, major)

struct LibraryInfo {
  const char* fileName;
  const char* versionFunction;
  unsigned major;
};

// Indexed by Library, so the rows must stay in the enum's order.
const LibraryInfo kLibraries[kLibraryCount] = {
    {TARVEL_SONAME_OF("avutil", LIBAVUTIL_VERSION_MAJOR), "avutil_version",
     LIBAVUTIL_VERSION_MAJOR},
    {TARVEL_SONAME_OF("swscale", LIBSWSCALE_VERSION_MAJOR), "swscale_version",
     LIBSWSCALE_VERSION_MAJOR},
    {TARVEL_SONAME_OF("swresample", LIBSWRESAMPLE_VERSION_MAJOR), "swresample_version",
     LIBSWRESAMPLE_VERSION_MAJOR},
    {TARVEL_SONAME_OF("avcodec", LIBAVCODEC_VERSION_MAJOR), "avcodec_version",
     LIBAVCODEC_VERSION_MAJOR},
    {TARVEL_SONAME_OF("avformat", LIBAVFORMAT_VERSION_MAJOR), "avformat_version",
     LIBAVFORMAT_VERSION_MAJOR},
};

#undef TARVEL_SONAME_OF
#undef TARVEL_SONAME

// Opens one library; null when it does not open or its version function is missing or answers
// another major version (such a library is closed again: nothing of it was used).
void* OpenOne(const std::string& file, const LibraryInfo& info) {
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  using VersionFunction = unsigned (*)();
  auto version = reinterpret_cast<VersionFunction>(dlsym(handle, info.versionFunction));
  // FFmpeg packs a version as major << 16 | minor << 8 | micro, so the shift leaves the major.
  if (!version || (version() >> 16) != info.major) {
    dlclose(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

const char* LibraryFileName(Library library) {
  return kLibraries[library].fileName;
}

bool LibraryHandles::HasRequired() const {
  return handles[kAvFormat] && handles[kAvCodec] && handles[kAvUtil] && handles[kSwScale];
}

LibraryHandles OpenLibraries(const char* folder) {
  LibraryHandles result;
  const bool inFolder = folder && *folder;
  for (int i = 0; i < kLibraryCount; ++i) {
    std::string file = kLibraries[i].fileName;
    if (inFolder) {
      std::string joined = folder;
      if (joined.back() != '/')
        joined += '/';
      // The slash in the joined path makes dlopen load exactly this file rather than search for
      // the name.
      file = joined + file;
      if (access(file.c_str(), F_OK) != 0)
        continue;
    }
    result.handles[i] = OpenOne(file, kLibraries[i]);
  }
  return result;
}

}  // namespace ffmpeg
