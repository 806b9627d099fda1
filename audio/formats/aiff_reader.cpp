/*
 * Turns the header of an AIFF or AIFC file into a PCM sample stream, or into a source that just
 * carries a failure status. OpenAiffFile opens the descriptor, ReadAiffHeader walks the chunks
 * with FindAiffChunk, and ChooseFormat maps what COMM says to a stream format. The file offset is
 * the state these steps share: one step leaves it where the next starts reading, so their order
 * matters. The descriptor goes to the stream on success and is closed here on failure.
 */
#include "audio/formats/aiff_reader.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/codec_handoffs.h"
#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_sample_stream.h"
#include "audio/stream/sound_source_base.h"
#include "core/files/fd_io.h"

namespace {

constexpr uint32_t kFormHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
// "COMM": channels, frames, sample size and rate take 18 bytes; AIFC adds the compression type.
constexpr int32_t kCommBytes = 18;
constexpr int32_t kAifcCommBytesWithType = 22;
constexpr int32_t kMaxAifcCommBytes = 282;
constexpr uint32_t kSsndFieldBytes = 8;
constexpr uint32_t kMaxChannels = 255;
// The shift that turns the mantissa's top 32 bits into an integer is 30 minus the exponent's low
// byte (the exponent bias 16383 has 0xFF as its low byte).
constexpr int32_t kRateShiftBase = 30;
constexpr int kPcm8Bits = 8;
constexpr int kPcm16Bits = 16;
constexpr int kPcm24Bits = 24;
constexpr int kPcm32Bits = 32;

bool IdIs(const uint8_t* id, const char* text) {
  return memcmp(id, text, 4) == 0;
}

bool ReadExactly(int fd, void* buffer, uint64_t count) {
  return ReadFully(fd, buffer, count) == int64_t(count);
}

// Seeking beyond the end of a regular file succeeds, so a body cut short shows up in the next
// read, not here.
bool Skip(int fd, int64_t bytes) {
  return bytes == 0 || lseek(fd, off_t(bytes), SEEK_CUR) >= 0;
}

LSoundSource Fail(int fd, SourceStatus status) {
  if (fd >= 0)
    close(fd);
  return LSoundSource(status);
}

// The stream format for uncompressed samples of `bits` bits; false for other sizes.
bool IntegerFormat(int bits, bool littleEndian, PcmFormat* format) {
  switch (bits) {
    case kPcm8Bits:
      *format = PcmFormat::kSigned8;
      return true;
    case kPcm16Bits:
      *format = littleEndian ? PcmFormat::kSigned16LE : PcmFormat::kSigned16BE;
      return true;
    case kPcm24Bits:
      *format = littleEndian ? PcmFormat::kSigned24LE : PcmFormat::kSigned24BE;
      return true;
    case kPcm32Bits:
      *format = littleEndian ? PcmFormat::kSigned32LE : PcmFormat::kSigned32BE;
      return true;
    default:
      return false;
  }
}

// The stream format that a form type, compression type and sample size call for.
bool ChooseFormat(bool aifc, const uint8_t* type, int bits, PcmFormat* format) {
  // An AIFF file has no compression type, so its samples are big-endian integers. An AIFC file
  // whose COMM was too short for a type carries four zero bytes, which match no case here.
  if (!aifc || IdIs(type, "NONE") || IdIs(type, "twos"))
    return IntegerFormat(bits, false, format);
  if (IdIs(type, "sowt"))
    return IntegerFormat(bits, true, format);
  if (IdIs(type, "fl32") || IdIs(type, "FL32")) {
    *format = PcmFormat::kFloat32BE;
    return true;
  }
  if (IdIs(type, "fl64") || IdIs(type, "FL64")) {
    *format = PcmFormat::kFloat64BE;
    return true;
  }
  if (IdIs(type, "alaw") || IdIs(type, "ALAW")) {
    *format = PcmFormat::kALaw;
    return true;
  }
  if (IdIs(type, "ulaw") || IdIs(type, "ULAW")) {
    *format = PcmFormat::kMuLaw;
    return true;
  }
  return false;
}

}  // namespace

bool FindAiffChunk(int fd, AiffChunkHeader* header, const char* id) {
  uint8_t raw[kChunkHeaderBytes];
  for (;;) {
    if (!ReadExactly(fd, raw, kChunkHeaderBytes))
      return false;
    memcpy(header->id, raw, 4);
    // Read as signed: 0x80000000 and above become negative and end the search, so a skip never
    // goes backwards.
    header->length = int32_t(LoadBE32(raw + 4));
    if (header->length < 0)
      return false;
    if (IdIs(header->id, id))
      return true;
    // Widened to 64 bits before the pad is added, so a length of 0x7FFFFFFF does not overflow.
    // Length 11 skips 12 bytes, length 10 skips 10.
    if (!Skip(fd, (int64_t(header->length) + 1) & ~int64_t(1)))
      return false;
  }
}

SourceStatus ReadAiffHeader(int fd,
                            AiffFormHeader* formHeader,
                            AiffCommChunk* commChunk,
                            AiffSsndChunk* ssndChunk) {
  if (fd < 0)
    return kSourceCannotOpen;
  uint8_t form[kFormHeaderBytes];
  int64_t got = ReadFully(fd, form, kFormHeaderBytes);
  // A failed read on a descriptor that has no offset either is reported as unopenable; other
  // failures and short files fall through to the bad format status.
  if (got < 0 && CurrentOffset(fd) < 0)
    return kSourceCannotOpen;
  if (got != kFormHeaderBytes)
    return kSourceBadFormat;
  memcpy(formHeader->id, form, 4);
  formHeader->length = LoadBE32(form + 4);
  memcpy(formHeader->formType, form + 8, 4);
  if (!IdIs(formHeader->id, "FORM"))
    return kSourceBadFormat;
  bool aifc = IdIs(formHeader->formType, "AIFC");
  if (!aifc && !IdIs(formHeader->formType, "AIFF"))
    return kSourceBadFormat;

  AiffChunkHeader chunk;
  if (!FindAiffChunk(fd, &chunk, "COMM"))
    return kSourceBadFormat;
  // The upper limit keeps an AIFC body within the buffer below; an AIFF body may be longer because
  // only its first 18 bytes are read.
  if (chunk.length < kCommBytes || (aifc && chunk.length > kMaxAifcCommBytes))
    return kSourceBadFormat;
  int32_t used = aifc ? chunk.length : kCommBytes;
  uint8_t body[kMaxAifcCommBytes];
  if (!ReadExactly(fd, body, uint64_t(used)))
    return kSourceBadFormat;
  // Past the rest of the body and its pad byte, so that the chunk walk goes on from the next one.
  if (!Skip(fd, ((int64_t(chunk.length) + 1) & ~int64_t(1)) - used))
    return kSourceBadFormat;
  commChunk->channels = LoadBE16(body);
  commChunk->sampleFrames = LoadBE32(body + 2);
  commChunk->sampleSize = LoadBE16(body + 6);
  memcpy(commChunk->sampleRate, body + 8, sizeof commChunk->sampleRate);
  memset(commChunk->compressionType, 0, 4);
  if (aifc && used >= kAifcCommBytesWithType)
    memcpy(commChunk->compressionType, body + 18, 4);

  // The search goes on from behind COMM, so an SSND chunk placed before it is not found.
  if (!FindAiffChunk(fd, &chunk, "SSND"))
    return kSourceBadFormat;
  uint8_t fields[kSsndFieldBytes];
  if (!ReadExactly(fd, fields, kSsndFieldBytes))
    return kSourceBadFormat;
  ssndChunk->length = chunk.length;
  ssndChunk->offset = LoadBE32(fields);
  ssndChunk->blockSize = LoadBE32(fields + 4);
  if (!Skip(fd, ssndChunk->offset))
    return kSourceBadFormat;
  return kSourceUsable;
}

uint32_t AiffSampleRate(const uint8_t extended[10]) {
  int32_t e = extended[1];
  uint32_t mantissa = LoadBE32(extended + 2);
  // For 44100 Hz the low exponent byte is 14 and the mantissa 0xAC440000: the shift is 16 and
  // 0xAC440000 >> 16 is 44100.
  int32_t shift = kRateShiftBase - e;
  if (shift < 0)
    return 0;  // 2^31 Hz or more: not a sample rate
  // Returned early because the rounding below shifts by shift - 1, which would be negative.
  if (shift == 0)
    return mantissa;
  if (shift > 32)
    return 0;
  uint64_t wide = mantissa;
  uint64_t rate = wide >> shift;
  rate += (wide >> (shift - 1)) & 1;  // the last bit shifted out rounds half up
  return uint32_t(rate);
}

LSoundSource OpenAiffFile(const char* path) {
  int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  AiffFormHeader form;
  AiffCommChunk comm;
  AiffSsndChunk ssnd;
  SourceStatus status = ReadAiffHeader(fd, &form, &comm, &ssnd);
  if (status != kSourceUsable)
    return Fail(fd, status);
  // The stream takes the channel count as a uint8_t, so a larger one would be cut off by the cast.
  if (comm.channels > kMaxChannels)
    return Fail(fd, kSourceBadFormat);

  bool aifc = IdIs(form.formType, "AIFC");
  PcmFormat format;
  if (!ChooseFormat(aifc, comm.compressionType, comm.sampleSize, &format)) {
    const AifcCodecHandoff* row = aifc ? FindAifcCodecHandoff(comm.compressionType) : nullptr;
    close(fd);
    if (row && row->open)
      return row->open(path);
    return LSoundSource(row ? row->statusWithoutReader : kSourceUnsupportedVariant);
  }
  // The samples end with the chunk: its offset field, block size and leading offset bytes are not
  // samples.
  int64_t dataBytes = int64_t(ssnd.length) - kSsndFieldBytes - int64_t(ssnd.offset);
  // A shift of 0 can yield 2^31 or more, which int32_t cannot hold; the rate is then passed as 0.
  uint32_t rateHz = AiffSampleRate(comm.sampleRate);
  return CreatePcmSampleStream(fd, format, rateHz > INT32_MAX ? 0 : int32_t(rateHz),
                               uint8_t(comm.channels), dataBytes > 0 ? uint64_t(dataBytes) : 0);
}
