/*
 * Translates a settings codec number into FFmpeg's own id, then asks the loaded library for an
 * encoder, stopping with false at the first failed step.
 */
#include "export/settings/encoder_availability.h"

#include "video/ffmpeg/ffmpeg_codec_ids.h"
#include "video/ffmpeg/ffmpeg_library.h"

bool IsFfmpegEncoderAvailable(uint32_t codec) {
  const AVCodecID id = AvCodecIdFromFfmpeg2Number(codec);
  if (id == AV_CODEC_ID_NONE)
    return false;
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (!library->avcodec || !library->api.avcodec_find_encoder)
    return false;
  return library->api.avcodec_find_encoder(id) != nullptr;
}
