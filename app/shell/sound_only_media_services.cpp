/*
 * Tells video files from others by extension and turns a media file's sound into a WAV file,
 * leaving the picture alone. ExtractAudio does the real work: it opens a source, pairs it with a
 * WAV sink of the same rate and channel count, and has the renderer move the sound across.
 */
#include "app/shell/sound_only_media_services.h"

#include <unistd.h>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_sink.h"
#include "core/files/path.h"
#include "dictation/record/store_settings.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr int kWavBits = 16;

}  // namespace

bool SoundOnlyMediaServices::IsVideoFile(const char* path) {
  char extension[kPathSize];
  if (!path || !PathGetExtension(extension, path))
    return false;
  // An extension the store does not know yields a null type, which counts as not video.
  const StoreFileType* type = StoreSettings::Instance().FindType(extension);
  return type && type->kind == kFileKindVideo;
}

bool SoundOnlyMediaServices::EnsureFfmpeg(LWaitInterface* /*wait*/) {
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  return library->avformat && library->avcodec && library->avutil;
}

bool SoundOnlyMediaServices::OpenVideo(const char* path) {
  return path && access(path, R_OK) == 0;
}

int SoundOnlyMediaServices::Probe(LWaitInterface* /*wait*/, const char* /*path*/) {
  return 0;
}

int SoundOnlyMediaServices::ExtractAudio(LWaitInterface* wait,
                                         const char* mediaPath,
                                         const char* wavPath) {
  LSoundSource source;
  const int opened = OpenSoundFile(&source, mediaPath, wait, false, wavPath);
  if (opened != 0)
    return opened;
  char name[kPathSize];
  if (!PathGetFileName(name, mediaPath))
    name[0] = 0;  // shown only
  RenderSoundParams params;
  params.name = name;
  params.source = source;
  params.sink = CreateWavWriter(wavPath, source.GetRate(), source.GetChannels(), kWavBits, 0);
  const int result = RenderSoundToFile(wait, params);
  // The sink is finished only after a render that returned 0. A failed finish becomes 2; a nonzero
  // render result is passed on unchanged.
  if (result == 0 && !FinishSink(params.sink))
    return 2;
  return result;
}

void SoundOnlyMediaServices::InstallAtStartUp() {
  static SoundOnlyMediaServices services;
  DictationMediaServices::Install(&services);
}
