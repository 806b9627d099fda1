/*
 * Routes coded WAV and AIFC data to the reader that decodes it. Small adapters give the WAV
 * readers a common opener signature, two constant tables pair a format with an opener and a
 * fallback status, and the lookup functions scan those tables row by row. OpenWavCodec acts on the
 * WAV row itself, while the AIFC lookup leaves that to its caller, since those openers work by
 * path.
 */
#include "audio/formats/codec_handoffs.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/gsm/gsm_wav_reader.h"
#include "audio/formats/ima_adpcm_reader.h"
#include "audio/formats/mp3/mp3_file_reader.h"
#include "audio/stream/sound_source_base.h"

namespace {

LSoundSource OpenWavGsm(int fd, const WaveFormatRecord& format, uint32_t dataBytes) {
  return CreateWavGsmReader(fd, dataBytes, int32_t(format.sampleRate));
}

// The format record and the data length are unnamed because the MP3 reader is not given them.
LSoundSource OpenWavMp3(int fd, const WaveFormatRecord&, uint32_t) {
  return CreateMp3Source(fd, true, true);
}

LSoundSource OpenImaAdpcm(int fd, const WaveFormatRecord& format, uint32_t dataBytes) {
  return CreateImaAdpcmSource(fd, dataBytes, int32_t(format.sampleRate), format.channels,
                              format.blockAlign);
}

// Readers that take WAV data over by format tag; TrueSpeech and G.726 are recognised but not
// decoded.
constexpr WavCodecHandoff kWavCodecHandoffs[] = {
    {kWaveTagImaAdpcm, OpenImaAdpcm, kSourceUsable},
    {kWaveTagTrueSpeech, nullptr, kSourceUnsupportedVariant},
    {kWaveTagGsm610, OpenWavGsm, kSourceUsable},
    {kWaveTagG726, nullptr, kSourceUnsupportedVariant},
    {kWaveTagMpegLayer3, OpenWavMp3, kSourceUsable},
};

// Compressed AIFC variants that the platform audio-file reader opens by path.
constexpr AifcCodecHandoff kAifcCodecHandoffs[] = {
    {{'i', 'm', 'a', '4'}, nullptr, kSourceUnsupportedVariant},
};

}  // namespace

// The returned pointer stays valid, as the table has static storage.
const WavCodecHandoff* FindWavCodecHandoff(uint16_t formatTag) {
  for (const WavCodecHandoff& row : kWavCodecHandoffs) {
    if (row.formatTag == formatTag)
      return &row;
  }
  return nullptr;
}

LSoundSource OpenWavCodec(int fd, const WaveFormatRecord& format, uint32_t dataBytes) {
  const WavCodecHandoff* row = FindWavCodecHandoff(format.formatTag);
  if (row && row->open)
    return row->open(fd, format, dataBytes);
  // Nobody took the descriptor over, so it is closed here; a tag with a row keeps that row's
  // status, one without counts as an unknown codec.
  if (fd >= 0)
    close(fd);
  return LSoundSource(row ? row->statusWithoutReader : kSourceUnknownCodec);
}

const AifcCodecHandoff* FindAifcCodecHandoff(const uint8_t type[4]) {
  for (const AifcCodecHandoff& row : kAifcCodecHandoffs) {
    if (memcmp(row.compressionType, type, 4) == 0)
      return &row;
  }
  return nullptr;
}
