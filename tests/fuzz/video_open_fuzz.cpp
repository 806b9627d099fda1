// The road a video file takes when the user opens it, over arbitrary bytes, with FFmpeg's own
// decoders in this process. The first byte's low four bits pick the file's extension; its bit 4
// picks the road: the media opener (picture, sound remixed to stereo by its channel layout, a few
// decoded pictures), or the frame index, built by reading every packet, and the preview's reader,
// which opens the file with it, decodes, seeks through the index and decodes again. The rest is the
// file. Each input takes one road, so that an input costs the decoder opens of one road only; the
// codec components are out of reach (their own target runs them), so no input starts a process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/video_open_fuzzing.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_source.h"

namespace {

// The index holds one entry per packet from the first key frame on.
void CheckIndex(const VideoFrameIndex& index) {
  if (index.entries.count == 0 || !index.entries[0].keyFrame)
    abort();
}

void IndexAndPreview(const char* path) {
  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, path, &index) != FrameIndexResult::kDone)
    return;
  CheckIndex(index);
  LVideoSource preview = LVideoSource::OpenFfmpegFile(path, index);
  if (!preview.HasError())
    tarvel::fuzz::BrowsePictures(preview);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  tarvel::fuzz::SetUpVideoFuzzing();
  tarvel::fuzz::HideCodecComponents();
  const std::string path = tarvel::fuzz::WriteVideoInput(data, size);
  if (data[0] & 0x10)
    IndexAndPreview(path.c_str());
  else
    tarvel::fuzz::OpenWithMediaOpener(path.c_str(), uint32_t(size));
  return 0;
}
