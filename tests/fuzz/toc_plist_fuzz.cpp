// A disc volume's ".TOC.plist" over arbitrary bytes (the XML property-list reader and the track
// table taken from it), then a track list filled from the table. At most 255 tracks come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/cd/cd_toc.h"
#include "audio/cd/cd_track_list.h"
#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile(".TOC.plist", data, size);
  auto toc = std::make_unique<CdToc>();
  auto list = std::make_unique<CdTrackList>();
  if (ReadTocPlistFile(path.c_str(), toc.get()) == 0) {
    if (toc->trackCount < 0 || toc->trackCount > CdToc::kMaxTracks)
      abort();
    FillDriveTracks(*toc, 0, list.get());
  }
  return 0;
}
