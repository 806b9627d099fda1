// The editor project import over arbitrary bytes taken as the project file (its block files do not
// exist), and the timeline insertion over operations read from the same bytes: every insertion
// must grow the track by the clip and the silence before or after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/cache/cache_block_list.h"
#include "audio/cache/sound_cache.h"
#include "audio/formats/project/audio_project_import.h"
#include "tests/fuzz/sound_source_fuzzing.h"

namespace {

void InsertClips(const uint8_t* data, size_t size) {
  CacheBlockList track;
  for (size_t at = 0; at + 6 <= size && at < 6 * 200; at += 6) {
    int32_t start;
    memcpy(&start, data + at, 4);
    start %= 1 << 20;
    const int64_t length = 1 + int64_t(data[at + 4] | data[at + 5] << 8);
    CacheBlockList clip;
    clip.Append(new CacheBlock(kCacheSilenceId, length, 1.0f, 0));
    const int64_t before = track.GetTotalLength();
    track.InsertClip(start, clip);
    int64_t expected = before + length;
    if (start > before)
      expected += start - before;
    if (start < 0)
      expected += -int64_t(start);
    if (track.GetTotalLength() != expected)
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    tarvel::fuzz::MemoryFile file(data, size);
    LSoundSource source;
    (void)OpenAudioProject(&source, nullptr, file.Path());
    tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  }
  InsertClips(data, size);
  return 0;
}
