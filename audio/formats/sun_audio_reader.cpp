/*
 * Reads the 24-byte header of a Sun audio file or an editor block file and opens its samples as a
 * PCM stream. The text after the header decides which of the two it is, and that choice sets both
 * the byte order of the header fields and the table that maps the encoding number to a PcmFormat.
 * The descriptor is closed on each failure after the open; on success it goes to the stream,
 * already positioned at the first sample.
 */
#include "audio/formats/sun_audio_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_sample_stream.h"
#include "audio/stream/sound_source_base.h"

namespace {

// Six 32-bit fields: magic, data offset, data size, encoding, sample rate and channels.
constexpr uint32_t kSunHeaderBytes = 24;
constexpr char kSunMagic[4] = {'.', 's', 'n', 'd'};
// The magic as a little-endian writer stores it. It is accepted, but does not by itself switch the
// fields to little-endian; only the block-file text does.
constexpr char kReversedSunMagic[4] = {'d', 'n', 's', '.'};
// Text after the header that marks an editor block file, whose fields are little-endian.
constexpr char kBlockFileText[] = "AudacityBlockFile112";
// Without the terminating zero, which the file need not have: 20 bytes.
constexpr uint32_t kBlockFileTextBytes = sizeof kBlockFileText - 1;

// Sun encodings (big-endian header) and block-file encodings (little-endian header).
constexpr uint32_t kSunMuLaw = 1;
constexpr uint32_t kSunSigned8 = 2;
constexpr uint32_t kSunSigned16 = 3;
constexpr uint32_t kSunALaw = 27;
// The same number as kSunSigned16 but with the opposite sample byte order, so an encoding means
// nothing until the kind of file is known.
constexpr uint32_t kBlockSigned16 = 3;
constexpr uint32_t kBlockSigned24 = 4;
constexpr uint32_t kBlockFloat32 = 6;

bool EncodingFormat(bool blockFile, uint32_t encoding, PcmFormat* format) {
  if (blockFile) {
    switch (encoding) {
      case kBlockSigned16:
        *format = PcmFormat::kSigned16LE;
        return true;
      case kBlockSigned24:
        *format = PcmFormat::kSigned24LE;
        return true;
      case kBlockFloat32:
        *format = PcmFormat::kFloat32LE;
        return true;
      default:
        return false;
    }
  }
  switch (encoding) {
    case kSunMuLaw:
      *format = PcmFormat::kMuLaw;
      return true;
    case kSunSigned8:
      *format = PcmFormat::kSigned8;
      return true;
    case kSunSigned16:
      *format = PcmFormat::kSigned16BE;
      return true;
    case kSunALaw:
      *format = PcmFormat::kALaw;
      return true;
    default:
      return false;
  }
}

LSoundSource FailSunFile(int fd, SourceStatus status) {
  close(fd);
  return LSoundSource(status);
}

}  // namespace

LSoundSource OpenSunAudioFile(const char* path) {
  int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  uint8_t header[kSunHeaderBytes];
  if (ReadAt(fd, 0, header, kSunHeaderBytes) != kSunHeaderBytes)
    return FailSunFile(fd, kSourceBadFormat);
  if (memcmp(header, kSunMagic, 4) != 0 && memcmp(header, kReversedSunMagic, 4) != 0)
    return FailSunFile(fd, kSourceBadFormat);
  uint8_t text[kBlockFileTextBytes];
  // A file too short to hold the text gives a short read and counts as a plain Sun file, not as an
  // error.
  bool blockFile = ReadAt(fd, kSunHeaderBytes, text, kBlockFileTextBytes) == kBlockFileTextBytes &&
                   memcmp(text, kBlockFileText, kBlockFileTextBytes) == 0;
  // Field 0 is the magic, so fields 1 to 5 cover header bytes 4 to 23.
  auto field = [&](int index) {
    const uint8_t* p = header + 4 * index;
    return blockFile ? LoadLE32(p) : LoadBE32(p);
  };
  uint32_t dataOffset = field(1);
  uint32_t dataBytes = field(2);
  uint32_t encoding = field(3);
  uint32_t rateHz = field(4);
  uint32_t channels = field(5);

  PcmFormat format;
  if (!EncodingFormat(blockFile, encoding, &format))
    return FailSunFile(fd, kSourceUnknownCodec);
  // Data that would start past the end of the file: a damaged header, not an empty sound.
  struct stat info;
  // Compared as 64-bit values, so an offset above 2 GB does not turn negative. The seek matters
  // because the stream is given no offset: it finds the samples by the descriptor's position.
  if (fstat(fd, &info) != 0 || int64_t(dataOffset) > int64_t(info.st_size) ||
      lseek(fd, off_t(dataOffset), SEEK_SET) < 0) {
    return FailSunFile(fd, kSourceBadFormat);
  }
  // A rate that does not fit int32_t is passed as 0. The data size goes on unchanged, including
  // 0xFFFFFFFF for an unknown size.
  return CreatePcmSampleStream(fd, format, rateHz > INT32_MAX ? 0 : int32_t(rateHz),
                               uint8_t(channels & 0xFF), dataBytes);
}
