// The GSM 06.10 readers over arbitrary bytes: ".gsm" frames, a WAV-GSM data chunk handed over with
// a declared size taken from the input, and WAV files with format tag 49; also the encoder over
// arbitrary float bit patterns, whose frames are packed, unpacked and decoded again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/gsm/gsm_decoder.h"
#include "audio/formats/gsm/gsm_encoder.h"
#include "audio/formats/gsm/gsm_file_reader.h"
#include "audio/formats/gsm/gsm_packing.h"
#include "audio/formats/gsm/gsm_wav_reader.h"
#include "audio/formats/wav_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  tarvel::fuzz::ExerciseSource(OpenGsmFile(file.Path()), uint32_t(size));
  tarvel::fuzz::ExerciseSource(OpenWavFile(file.Path()), uint32_t(size));

  // Data chunk after a 4-byte declared size.
  if (size >= 4) {
    const int fd = OpenForReading(file.Path());
    if (fd >= 0 && lseek(fd, 4, SEEK_SET) == 4) {
      tarvel::fuzz::ExerciseSource(CreateWavGsmReader(fd, LoadLE32(data), 8000), uint32_t(size));
    } else if (fd >= 0) {
      close(fd);
    }
  }

  GsmEncoderState encoder;
  GsmDecoderState decoder;
  float samples[kGsmWavBlockSamples];
  for (size_t at = 0; at + sizeof samples <= size && at < 64 * sizeof samples;
       at += sizeof samples) {
    memcpy(samples, data + at, sizeof samples);
    GsmFrame first;
    GsmFrame second;
    GsmEncodeFrame(&encoder, samples, &first);
    GsmEncodeFrame(&encoder, samples + kGsmFrameSamples, &second);
    uint8_t block[kGsmWavBlockBytes];
    GsmPackWavBlock(first, second, block);
    GsmUnpackWavBlock(block, &first, &second);
    GsmDecodeFrame(&decoder, first, samples);
    GsmDecodeFrame(&decoder, second, samples + kGsmFrameSamples);
  }
  return 0;
}
