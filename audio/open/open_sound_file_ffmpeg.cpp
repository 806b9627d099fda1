/*
 * Decodes a file's audio with FFmpeg into a temporary 16-bit WAV and opens that WAV as the output.
 * OpenThroughFfmpeg fills the request from the context, DecodeThroughFfmpeg creates and releases
 * the media object, and DecodeToWav runs the decoder into the WAV writer between those two steps.
 * The reason for a decoder failure travels back in the request, apart from the result code.
 */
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

// Decodes the opened `media` into the WAV: 0 written, 1 cancelled, 2 failed.
int DecodeToWav(const OpenSoundServices& services,
                LWaitInterface* wait,
                FfmpegAudioMedia& media,
                FfmpegWavDecode& decode) {
  FfmpegDecoder& decoder = *services.ffmpeg;
  int32_t stream =
      SettingsRegistry::GetUserInt(kFfmpegAudioSection, kSoundStreamIndexKey, kBestAudioStream);
  char codecComponent[kPathSize] = "";
  if (!media.CheckStreamDecoder(stream, codecComponent))
    return kResultFailed;
  char componentPath[kPathSize];
  // An empty name means that the decoder needs no further component, so nothing is installed.
  if (codecComponent[0] &&
      !services.components->EnsureComponentInstalled(wait, codecComponent, componentPath))
    return kResultFailed;

  LSoundSource source;
  decoder.Open(&source, &media, stream);
  if (source.GetStatus() != kSourceUsable) {
    decode.decoderFailed = true;
    // Kept so that its status can explain the failure after this function has returned.
    decode.failedDecoder = source;
    return kResultFailed;
  }
  // The skip is taken from the opened decoder and must be set before the first read.
  media.SetAudioStartSkip(decoder.GetAudioStartSkip(&media));
  media.ReadNext();

  LSoundSink sink =
      CreateWavWriter(decode.wavPath, source.GetRate(), source.GetChannels(), kFfmpegWavBits, 0);
  char title[kPathSize];
  (void)PathGetFileTitle(title, decode.shownPath);  // shown only
  if (wait)
    wait->SetStatusText(decode.caption, 0);
  RenderSoundParams params;
  params.name = title;
  params.source = source;
  params.sink = sink;
  int rendered = RenderSoundToFile(wait, params);
  // Both handles to the decoder source are dropped before the sink is finished and before the
  // caller releases media.
  params.source.Reset();
  source.Reset();
  if (rendered == kResultCancelled)
    return kResultCancelled;
  if (rendered != 0 || !FinishSink(sink))
    return kResultFailed;
  if (sink->GetFramesWritten() == 0) {
    // A stream whose packets decode to nothing: an empty WAV would open as an empty sound.
    decode.decoderFailed = true;
    // Status 20 makes the error text say that no sound could be decoded.
    decode.failedDecoder = LSoundSource(kSourceNoSound);
    return kResultFailed;
  }
  return kResultDone;
}

}  // namespace

int DecodeThroughFfmpeg(const OpenSoundServices& services,
                        LWaitInterface* wait,
                        FfmpegWavDecode& decode) {
  FfmpegDecoder* decoder = services.ffmpeg;
  if (!decoder || !decoder->ComponentName(wait))
    return kResultFailed;
  FfmpegAudioMedia* media = decoder->CreateMediaFile();
  if (!media)
    return kResultFailed;
  int result = kResultFailed;
  if (media->Open(decode.input))
    result = DecodeToWav(services, wait, *media, decode);
  // Reached whether or not the open succeeded, so the media object is released on both paths.
  media->Release();
  return result;
}

int OpenThroughFfmpeg(OpenSoundContext& context) {
  if (strcmp(context.extension, kNoFfmpegExtension) == 0)
    return kResultFailed;
  if (!context.PrepareTempWav())
    return kResultFailed;
  FfmpegWavDecode decode;
  decode.input = context.MediaPath();
  decode.wavPath = context.tempWav;
  decode.shownPath = context.path;
  const int result = DecodeThroughFfmpeg(context.services, context.wait, decode);
  // Done before the result is checked, because a failed decode is exactly when this source
  // matters.
  if (decode.decoderFailed)
    context.SetOutput(decode.failedDecoder);
  if (result != kResultDone)
    return result;
  // Catches a cancel that arrives after the decode has finished, before the WAV is opened.
  if (context.IsCancelled())
    return kResultCancelled;
  context.SetConvertedOutput(OpenTempWavFile(context.tempWav));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}
