#include "audio/open/describe_sound_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/formats/aiff_reader.h"
#include "audio/formats/ext_audio_file_reader.h"
#include "audio/formats/flac/flac_file_reader.h"
#include "audio/formats/format_bytes.h"
#include "audio/formats/mp3/mp3_frame_header.h"
#include "audio/formats/mp3/mp3_frame_scanner.h"
#include "audio/formats/mp3/mp3_id3_tags.h"
#include "audio/formats/wav_header.h"
#include "audio/stream/sound_source.h"
#include "core/files/fd_io.h"

namespace {

// The names FFmpeg gives these, so that a file reads the same whichever describes it.
constexpr char kWaveContainerName[] = "WAV / WAVE (Waveform Audio)";
constexpr char kAiffContainerName[] = "Audio IFF";
constexpr char kFlacContainerName[] = "raw FLAC";
constexpr char kFlacCodecName[] = "FLAC (Free Lossless Audio Codec)";
constexpr char kMp3ContainerName[] = "MP2/3 (MPEG audio layer 2/3)";
constexpr char kMp3CodecName[] = "MP3 (MPEG audio layer 3)";

// A WAV codec our reader decodes. PCM kinds name their sample size (bit rate: rate x channels x
// bits); compressed ones take any (bit rate: the header's average bytes per second).
struct WaveCodecName {
  uint16_t formatTag;
  uint16_t bitsPerSample;  // 0: any, compressed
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
    {kWaveTagImaAdpcm, 0, "ADPCM IMA WAV"},
    {kWaveTagGsm610, 0, "GSM Microsoft variant"},
    {kWaveTagMpegLayer3, 0, kMp3CodecName},
};

// An AIFF or AIFC sample kind our reader decodes: the compression type (AIFF's is taken as
// "NONE"), the sample size it is named for (0: any) and the bits each sample takes in the file.
struct AiffCodecName {
  char compressionType[5];
  uint16_t sampleSize;
  uint16_t storedBits;
  const char* name;
};

constexpr AiffCodecName kAiffCodecNames[] = {
    {"NONE", 8, 8, "PCM signed 8-bit"},
    {"NONE", 16, 16, "PCM signed 16-bit big-endian"},
    {"NONE", 24, 24, "PCM signed 24-bit big-endian"},
    {"NONE", 32, 32, "PCM signed 32-bit big-endian"},
    {"twos", 8, 8, "PCM signed 8-bit"},
    {"twos", 16, 16, "PCM signed 16-bit big-endian"},
    {"twos", 24, 24, "PCM signed 24-bit big-endian"},
    {"twos", 32, 32, "PCM signed 32-bit big-endian"},
    {"sowt", 8, 8, "PCM signed 8-bit"},
    {"sowt", 16, 16, "PCM signed 16-bit little-endian"},
    {"sowt", 24, 24, "PCM signed 24-bit little-endian"},
    {"sowt", 32, 32, "PCM signed 32-bit little-endian"},
    {"fl32", 0, 32, "PCM 32-bit floating point big-endian"},
    {"FL32", 0, 32, "PCM 32-bit floating point big-endian"},
    {"fl64", 0, 64, "PCM 64-bit floating point big-endian"},
    {"FL64", 0, 64, "PCM 64-bit floating point big-endian"},
    {"alaw", 0, 8, "PCM A-law / G.711 A-law"},
    {"ALAW", 0, 8, "PCM A-law / G.711 A-law"},
    {"ulaw", 0, 8, "PCM mu-law / G.711 mu-law"},
    {"ULAW", 0, 8, "PCM mu-law / G.711 mu-law"},
};

constexpr size_t kRiffHeaderBytes = 12;
// A "Xing" header that carries the stream's byte count after its frame count.
constexpr uint32_t kXingFramesFlag = 1;
constexpr uint32_t kXingBytesFlag = 2;
constexpr int64_t kXingNameBytes = 4;

const WaveCodecName* WaveCodecOf(const WaveFormatRecord& format) {
  for (const WaveCodecName& codec : kWaveCodecNames) {
    if (codec.formatTag == format.formatTag &&
        (codec.bitsPerSample == 0 || codec.bitsPerSample == format.bitsPerSample))
      return &codec;
  }
  return nullptr;
}

const AiffCodecName* AiffCodecOf(bool aifc, const AiffCommChunk& comm) {
  const char* type = aifc ? reinterpret_cast<const char*>(comm.compressionType) : "NONE";
  for (const AiffCodecName& codec : kAiffCodecNames) {
    if (memcmp(codec.compressionType, type, 4) == 0 &&
        (codec.sampleSize == 0 || codec.sampleSize == comm.sampleSize))
      return &codec;
  }
  return nullptr;
}

void Fill(audiofile::FileDescription* out,
          const char* container,
          const char* codec,
          int64_t bitRate) {
  snprintf(out->container, sizeof out->container, "%s", container);
  snprintf(out->codec, sizeof out->codec, "%s", codec);
  out->bitRate = bitRate;
}

// The bit rate a "Xing" header right after the first frame's side information gives (its bytes
// over its frames), or the first frame's own when there is none.
int64_t Mp3BitRate(Mp3FrameScanner& scanner, const Mp3FrameHeader& first, int64_t afterHeader) {
  const int64_t at = afterHeader + first.SideInfoBytes() - (first.protectedByCrc ? 2 : 0);
  uint8_t xing[kXingNameBytes + 12];
  if (scanner.ReadAt(at, xing, sizeof xing) != int64_t{sizeof xing} ||
      memcmp(xing, "Xing", kXingNameBytes) != 0)
    return first.bitRate;
  const uint32_t flags = LoadBE32(xing + kXingNameBytes);
  const int64_t frames = LoadBE32(xing + kXingNameBytes + 4);
  const int64_t bytes = LoadBE32(xing + kXingNameBytes + 8);
  const int64_t samples = frames * first.SamplesPerFrame();
  if ((flags & (kXingFramesFlag | kXingBytesFlag)) != (kXingFramesFlag | kXingBytesFlag) ||
      samples <= 0)
    return first.bitRate;
  return (bytes * 8 * first.SampleRate() + samples / 2) / samples;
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
  const WaveCodecName* codec = read ? WaveCodecOf(format) : nullptr;
  if (!codec || format.channels == 0 || format.sampleRate == 0)
    return false;
  Fill(out, kWaveContainerName, codec->name,
       codec->bitsPerSample ? int64_t{format.sampleRate} * format.channels * format.bitsPerSample
                            : int64_t{format.avgBytesPerSec} * 8);
  return true;
}

bool DescribeAiffFile(const char* path, audiofile::FileDescription* out) {
  *out = audiofile::FileDescription();
  const int fd = path ? OpenForReading(path) : -1;
  if (fd < 0)
    return false;
  AiffFormHeader form;
  AiffCommChunk comm;
  AiffSsndChunk ssnd;
  const bool read = ReadAiffHeader(fd, &form, &comm, &ssnd) == kSourceUsable;
  close(fd);
  const AiffCodecName* codec =
      read ? AiffCodecOf(memcmp(form.formType, "AIFC", 4) == 0, comm) : nullptr;
  const uint32_t rate = read ? AiffSampleRate(comm.sampleRate) : 0;
  if (!codec || comm.channels == 0 || rate == 0)
    return false;
  Fill(out, kAiffContainerName, codec->name, int64_t{rate} * comm.channels * codec->storedBits);
  return true;
}

bool DescribeFlacFile(const char* path, audiofile::FileDescription* out) {
  *out = audiofile::FileDescription();
  if (!path)
    return false;
  LSoundSource source = OpenFlacFile(path);
  if (source.GetStatus() != kSourceUsable)
    return false;
  // The whole file's bits over its duration, as FFmpeg gives for FLAC.
  const int64_t frames = source->GetLength();
  const int fd = OpenForReading(path);
  const int64_t bytes = fd >= 0 ? FileSizeOf(fd) : -1;
  if (fd >= 0)
    close(fd);
  const int64_t bitRate =
      frames > 0 && bytes > 0 ? (bytes * 8 * source.GetRate() + frames / 2) / frames : 0;
  Fill(out, kFlacContainerName, kFlacCodecName, bitRate);
  return true;
}

bool DescribeMp3File(const char* path, audiofile::FileDescription* out) {
  *out = audiofile::FileDescription();
  const int fd = path ? OpenForReading(path) : -1;
  if (fd < 0)
    return false;
  int64_t dataEnd = FileSizeOf(fd);
  uint8_t tail[3];
  if (dataEnd >= kId3v1TagBytes &&
      ReadAt(fd, dataEnd - kId3v1TagBytes, tail, sizeof tail) == sizeof tail && IsId3v1Tag(tail))
    dataEnd -= kId3v1TagBytes;
  // The stream must start (after any ID3v2 tags) with a Layer III frame that the next one
  // follows: a chance sync pattern in some other kind of file is left to FFmpeg.
  auto scanner = std::make_unique<Mp3FrameScanner>();
  scanner->Attach(fd, dataEnd, 0);
  Mp3FrameHeader first, second;
  int64_t offset = 0;
  uint8_t next[4];
  const bool found = dataEnd > 0 && scanner->FindHeader(&first, &offset) &&
                     first.skippedBytes == 0 &&
                     first.versionIndex != Mp3FrameHeader::kVersionReserved &&
                     scanner->ReadAt(offset + first.FrameBytes(), next, 4) == 4 &&
                     second.Parse(next) && second.SameKind(first);
  const int64_t bitRate = found ? Mp3BitRate(*scanner, first, scanner->Tell()) : 0;
  close(fd);
  if (!found)
    return false;
  Fill(out, kMp3ContainerName, kMp3CodecName, bitRate);
  return true;
}

bool DescribeSoundFile(const char* path, audiofile::FileDescription* out) {
  if (DescribeWaveFile(path, out) || DescribeAiffFile(path, out) || DescribeFlacFile(path, out) ||
      DescribeMp3File(path, out))
    return true;
  RouteFfmpegLogToProgramLog();
  return audiofile::DescribeFile(path, out);
}
