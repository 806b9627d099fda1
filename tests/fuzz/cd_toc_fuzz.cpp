// The READ TOC answer of a drive over arbitrary bytes: parse at most the 2048 bytes a drive gives
// and fill a track list from the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/cd/cd_toc.h"
#include "audio/cd/cd_track_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t received = static_cast<uint32_t>(std::min<size_t>(size, kReadTocBytes));
  auto toc = std::make_unique<CdToc>();
  auto list = std::make_unique<CdTrackList>();
  if (ParseTocAnswer(data, received, toc.get()) == 0)
    FillDriveTracks(*toc, 0, list.get());
  return 0;
}
