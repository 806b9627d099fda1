// Our code around FFmpeg over arbitrary files: the platform sound file reader (FFmpeg's demuxer
// and decoder behind audiofile::InputFile, as the opener's platform step uses it) read and sought
// through; and the media file of the video player: its sound stream chosen, decoded and read, and
// its pictures decoded, sought and decoded again. FFmpeg's own decoders are not what is fuzzed
// here: a codec that FFmpeg lacks is not handed to the codec components.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/formats/ext_audio_file_reader.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/source/video_frame.h"
#include "video/source/video_source.h"

namespace {

void ReadPictures(LVideoSource& video, int count) {
  VideoFrame frame;
  for (int i = 0; i < count && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("input.media", data, size);
  tarvel::fuzz::ExerciseSource(OpenExtAudioFile(path.c_str()), uint32_t(size));

  auto file = MakeCounted<FfmpegMediaFile>();
  if (!file->Open(path.c_str()))
    return 0;
  char component[260] = {};
  if (file->CheckStreamDecoder(-1, component) && !component[0])
    tarvel::fuzz::ExerciseSource(file->OpenSoundStream(-1), uint32_t(size));
  LVideoSource video = file->OpenVideoStream();
  if (!video.HasError()) {
    ReadPictures(video, 12);
    video.Seek(video.GetLength() / 2);
    ReadPictures(video, 3);
    video.Seek(0);
    ReadPictures(video, 2);
  }
  return 0;
}
