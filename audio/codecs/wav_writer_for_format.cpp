/*
 * Picks the file writer that matches a WAV format record and opens it at the given path. The rate
 * and channel count are checked and narrowed first, then the format tag selects the factory, and a
 * refused format yields a failed null sink instead of an exception.
 */
#include "audio/codecs/wav_writer_for_format.h"

#include "audio/codecs/g711_wav_writer.h"
#include "audio/codecs/wav_writers.h"
#include "audio/formats/gsm/gsm_file_writer.h"
#include "audio/formats/ima_adpcm_writer.h"

namespace {

constexpr uint16_t kFloatBits = 32;
constexpr uint16_t kMaxChannels = 255;

}  // namespace

LSoundSink CreateWavWriterForFormat(const char* path, const WaveFormatRecord& format) {
  const int32_t rateHz = int32_t(format.sampleRate);
  // Must come before the narrowing cast: 257 channels would otherwise pass as 1. A rate of 0, or
  // one that turns negative in the cast, is refused too.
  if (format.channels > kMaxChannels || rateHz < 1)
    return LSoundSink();  // a failed null sink
  const uint8_t channels = uint8_t(format.channels);
  switch (format.formatTag) {
    case kWaveTagPcm:
      // Start frame 0 keeps no earlier audio.
      return CreateWavWriter(path, rateHz, channels, format.bitsPerSample, 0);
    case kWaveTagFloat:
      if (format.bitsPerSample == kFloatBits)
        return CreateFloatWavWriter(path, rateHz, channels, 0);
      break;
    case kWaveTagALaw:
    case kWaveTagMuLaw:
      return CreateG711WavWriter(path, rateHz, channels, format.formatTag, 0);
    case kWaveTagImaAdpcm:
      return CreateImaAdpcmFileWriter(path, rateHz, channels);
    case kWaveTagGsm610:
      if (channels == 1)  // GSM 6.10 WAV files are mono
        return CreateGsmFileWriter(path, rateHz);
      break;
    default:
      break;
  }
  return LSoundSink();  // a failed null sink
}
