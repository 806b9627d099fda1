/*
 * Turns the user's description of a headerless file into a sound source. The VOX codec goes to its
 * own reader; the other known codec numbers are mapped to a PcmFormat, and the whole file is
 * handed to the PCM sample stream with the rate and channel count from the settings.
 */
#include "audio/formats/raw_pcm_reader.h"

#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_sample_stream.h"
#include "audio/formats/vox_reader.h"

namespace {

// The stream format of a raw codec number; false for numbers without one.
bool RawCodecFormat(int32_t codec, PcmFormat* format) {
  switch (codec) {
    case kRawCodecMuLaw:
      *format = PcmFormat::kMuLaw;
      return true;
    case kRawCodecALaw:
      *format = PcmFormat::kALaw;
      return true;
    case kRawCodecSigned16LE:
      *format = PcmFormat::kSigned16LE;
      return true;
    case kRawCodecUnsigned8:
      *format = PcmFormat::kUnsigned8;
      return true;
    case kRawCodecSigned8:
      *format = PcmFormat::kSigned8;
      return true;
    case kRawCodecSigned16BE:
      *format = PcmFormat::kSigned16BE;
      return true;
    case kRawCodecFloat32LE:
      *format = PcmFormat::kFloat32LE;
      return true;
    case kRawCodecFloat32BE:
      *format = PcmFormat::kFloat32BE;
      return true;
    default:
      return false;
  }
}

}  // namespace

LSoundSource OpenRawFile(const char* path, const RawAudioSettings& settings) {
  if (settings.codec == kRawCodecVox)
    return OpenVoxFile(path, settings.sampleRate);
  PcmFormat format;
  // Checked before the file is opened, so an unknown codec such as 9 returns with no descriptor to
  // close.
  if (!RawCodecFormat(settings.codec, &format))
    return LSoundSource();
  int fd = OpenForReading(path);
  // A failed open is passed on: the stream gets the negative descriptor with size 0, and its
  // source then carries kSourceCannotOpen.
  int64_t size = fd >= 0 ? FileSizeOf(fd) : 0;
  return CreatePcmSampleStream(fd, format, settings.sampleRate, uint8_t(settings.channels & 0xFF),
                               size > 0 ? uint64_t(size) : 0);
}
