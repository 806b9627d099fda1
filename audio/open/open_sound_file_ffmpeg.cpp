#include "audio/open/open_sound_file_ffmpeg.h"

#include <cstring>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/open/ffmpeg_media_interface.h"
#include "audio/stream/sound_sink.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/threads/wait_interface.h"

namespace {

// Decodes the opened `media` into the temporary WAV: 0 written, 1 cancelled, 2 failed.
int DecodeToWav(OpenSoundContext& context, FfmpegDecoder& decoder, FfmpegAudioMedia& media) {
  int32_t stream =
      SettingsRegistry::GetUserInt(kFfmpegAudioSection, kSoundStreamIndexKey, kBestAudioStream);
  char codecComponent[kPathSize] = "";
  if (!media.CheckStreamDecoder(stream, codecComponent))
    return kResultFailed;
  char componentPath[kPathSize];
  if (codecComponent[0] && !context.services.components->EnsureComponentInstalled(
                               context.wait, codecComponent, componentPath))
    return kResultFailed;

  LSoundSource source;
  decoder.Open(&source, &media, stream);
  if (source.GetStatus() != kSourceUsable) {
    context.SetOutput(source);
    return kResultFailed;
  }
  media.SetAudioStartSkip(decoder.GetAudioStartSkip(&media));
  media.ReadNext();

  if (!context.PrepareTempWav())
    return kResultFailed;
  LSoundSink sink =
      CreateWavWriter(context.tempWav, source.GetRate(), source.GetChannels(), kFfmpegWavBits, 0);
  char title[kPathSize];
  (void)PathGetFileTitle(title, context.path);  // shown only
  if (context.wait)
    context.wait->SetStatusText(kProcessAudioCaption, 0);
  RenderSoundParams params;
  params.name = title;
  params.source = source;
  params.sink = sink;
  int rendered = RenderSoundToFile(context.wait, params);
  params.source.Reset();
  source.Reset();
  if (rendered == kResultCancelled)
    return kResultCancelled;
  if (rendered != 0 || !FinishSink(sink))
    return kResultFailed;
  return kResultDone;
}

}  // namespace

int OpenThroughFfmpeg(OpenSoundContext& context) {
  if (strcmp(context.extension, kNoFfmpegExtension) == 0)
    return kResultFailed;
  FfmpegDecoder* decoder = context.services.ffmpeg;
  if (!decoder || !decoder->ComponentName(context.wait))
    return kResultFailed;
  FfmpegAudioMedia* media = decoder->CreateMediaFile();
  if (!media)
    return kResultFailed;
  int result = kResultFailed;
  if (media->Open(context.MediaPath()))
    result = DecodeToWav(context, *decoder, *media);
  media->Release();
  if (result != kResultDone)
    return result;
  if (context.IsCancelled())
    return kResultCancelled;
  context.SetConvertedOutput(OpenTempWavFile(context.tempWav));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}
