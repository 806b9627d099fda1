/*
 * Opens a cached sound by first reading its description file, since the raw floats carry no rate
 * or channel count, and only then building the source at unity gain.
 */
#include "audio/cache/cached_aud_file_source.h"

#include <cstdio>

#include "audio/cache/aud_info.h"
#include "core/files/path.h"

namespace {

constexpr uint32_t kChannelByteMask = 0xFF;

}  // namespace

CachedAudFileSource::CachedAudFileSource(int32_t rateHz, uint8_t channels, const char* path)
    : CacheFileReaderBase(rateHz, channels, path, 1.0f) {
  if (!IsOpen())
    status_ = kSourceCannotOpen;
}

LSoundSource OpenCachedAudFile(const char* path) {
  char infoPath[kPathSize];
  // A description path that does not fit would name another file.
  const int length = snprintf(infoPath, sizeof infoPath, "%sinfo", path ? path : "");
  AudInfo info;
  if (!path || length < 0 || static_cast<size_t>(length) >= sizeof infoPath ||
      !ReadAudInfoFile(infoPath, &info))
    return LSoundSource(kSourceNoCacheInfo);
  // Only the low byte counts: 258 becomes 2 channels, while 256 becomes 0 and is refused by the
  // check below.
  const uint8_t channels = static_cast<uint8_t>(info.channels & kChannelByteMask);
  if (info.rateHz == 0 || channels == 0)
    return LSoundSource(kSourceNoCacheInfo);
  return LSoundSource::Adopt(
      new CachedAudFileSource(static_cast<int32_t>(info.rateHz), channels, path));
}
