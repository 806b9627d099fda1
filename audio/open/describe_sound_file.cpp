#include "audio/open/describe_sound_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio/formats/ext_audio_file_reader.h"
#include "audio/formats/wav_header.h"
#include "core/files/fd_io.h"

namespace {

// The names FFmpeg gives these, so that a file reads the same whichever describes it.
constexpr char kWaveContainerName[] = "WAV / WAVE (Waveform Audio)";

struct WaveCodecName {
  uint16_t formatTag;
  uint16_t bitsPerSample;
  const char* name;
};

constexpr WaveCodecName kWaveCodecNames[] = {
    {kWaveTagPcm, 8, "PCM unsigned 8-bit"},
    {kWaveTagPcm, 16, "PCM signed 16-bit little-endian"},
    {kWaveTagPcm, 24, "PCM signed 24-bit little-endian"},
    {kWaveTagPcm, 32, "PCM signed 32-bit little-endian"},
    {kWaveTagFloat, 32, "PCM 32-bit floating point little-endian"},
    {kWaveTagFloat, 64, "PCM 64-bit floating point little-endian"},
    {kWaveTagALaw, 8, "PCM A-law / G.711 A-law"},
    {kWaveTagMuLaw, 8, "PCM mu-law / G.711 mu-law"},
};

constexpr size_t kRiffHeaderBytes = 12;

const char* WaveCodecNameOf(const WaveFormatRecord& format) {
  for (const WaveCodecName& codec : kWaveCodecNames) {
    if (codec.formatTag == format.formatTag && codec.bitsPerSample == format.bitsPerSample)
      return codec.name;
  }
  return nullptr;
}

}  // namespace

bool DescribeWaveFile(const char* path, audiofile::FileDescription* out) {
  *out = audiofile::FileDescription();
  if (!path)
    return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // Only a file that begins with the RIFF/WAVE header is one that FFmpeg would call WAV too.
  uint8_t riff[kRiffHeaderBytes];
  WaveHeader header;
  const bool read = ReadFully(fd, riff, sizeof riff) == int64_t{sizeof riff} &&
                    memcmp(riff, "RIFF", 4) == 0 && memcmp(riff + 8, "WAVE", 4) == 0 &&
                    ReadWaveHeader(fd, &header) == kSourceUsable;
  close(fd);
  const WaveFormatRecord& format = header.format;
  const char* codec = read ? WaveCodecNameOf(format) : nullptr;
  if (!codec || format.channels == 0 || format.sampleRate == 0)
    return false;
  snprintf(out->container, sizeof out->container, "%s", kWaveContainerName);
  snprintf(out->codec, sizeof out->codec, "%s", codec);
  out->bitRate = int64_t{format.sampleRate} * format.channels * format.bitsPerSample;
  return true;
}

bool DescribeSoundFile(const char* path, audiofile::FileDescription* out) {
  if (DescribeWaveFile(path, out))
    return true;
  RouteFfmpegLogToProgramLog();
  return audiofile::DescribeFile(path, out);
}
