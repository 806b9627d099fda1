/*
 * Opens a Creative Voice file by walking its blocks once and building the list of entries that
 * LVocSource plays. The walk keeps state that later blocks depend on: rate, codec, channels and
 * the current repeat count. Only after the walk are byte counts turned into samples, as that needs
 * the codec, and then the list is cut where repeats and silence would add too much. The descriptor
 * is closed on failure and goes to the source on success.
 */
#include "audio/formats/voc_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/formats/format_bytes.h"
#include "audio/formats/voc_source.h"

namespace {

constexpr char kMagic[] = "Creative Voice File";
constexpr size_t kMagicBytes = 19;
constexpr char kOtherFamilyMark[] = "_VOC_File";
constexpr int64_t kOtherFamilyOffset = 6;
constexpr int64_t kVocHeaderBytes = 26;
// The walk fails as soon as it holds this many entries, so a file that opens has at most 49.
constexpr uint64_t kMaxEntries = 50;
// The maximum amplitude a file with a type-9 block declares.
constexpr float kType9MaxAmplitude = 524272.0f;

enum BlockType : uint8_t {
  kEnd = 0,
  kSound = 1,
  kContinuation = 2,
  kSilence = 3,
  kRepeat = 6,
  kEndRepeat = 7,
  kExtended = 8,
  kNewSound = 9,
};

// What the block walk gathers.
struct VocWalk {
  int64_t rateHz = 0;  // 0: not known yet
  int32_t codec = kVocNoCodec;
  int32_t channels = 1;
  // Extra passes for the entries added from now on; a repeat block sets it and an end-repeat block
  // clears it.
  int64_t repeat = 0;
  bool sawType9 = false;
  int64_t fileBytes = 0;
  LVector<VocEntry> entries;
  bool noRoom = false;  // an entry was refused by the allocation guard
};

// The argument comes from a single byte, so the divisor stays within 1 to 256. A time constant of
// 131 gives 1000000 / 125 = 8000 Hz.
int64_t RateFromTimeConstant(uint32_t timeConstant) {
  return 1000000 / (256 - int64_t(timeConstant));
}

// The first codec found holds for the whole file, since the source takes one codec for all
// entries.
void SetCodecIfUnknown(VocWalk& walk, int32_t codec) {
  if (walk.codec == kVocNoCodec)
    walk.codec = codec;
}

void AddEntry(VocWalk& walk, int64_t offset, int64_t bytes, int64_t silentSamples) {
  VocEntry entry;
  // In a file of 1000 bytes, a block at offset 900 that claims 500 bytes gets 100; one that starts
  // past the end gets 0.
  entry.offset = offset;
  // A block that claims more than the file holds has only what the file holds.
  entry.bytes = std::min(bytes, std::max<int64_t>(walk.fileBytes - offset, 0));
  // Stays 0 for sound until OpenVocFile works it out from the bytes.
  entry.samples = silentSamples;
  entry.silence = silentSamples > 0;
  entry.repeat = walk.repeat;
  if (!walk.entries.Add(entry))
    walk.noRoom = true;
}

// Takes one block's body (`length` bytes at `body`) into the walk.
void TakeBlock(int fd, uint8_t type, int64_t body, int64_t length, VocWalk& walk) {
  uint8_t f[12] = {};
  // Reads at most the 12 bytes that the longest set of fields needs. If the file ends within them,
  // the block is ignored.
  const int64_t fields = length < int64_t(sizeof f) ? length : int64_t(sizeof f);
  if (int64_t(ReadAt(fd, body, f, uint64_t(fields))) != fields)
    return;
  switch (type) {
    case kSound:
      if (length < 2)
        return;
      // The first rate found is kept. An extended block placed before a sound block therefore
      // decides the rate, and the sound block's time constant is not used.
      if (walk.rateHz == 0)
        walk.rateHz = RateFromTimeConstant(f[0]);
      SetCodecIfUnknown(walk, f[1]);
      AddEntry(walk, body + 2, length - 2, 0);
      return;
    case kContinuation:
      AddEntry(walk, body, length, 0);
      return;
    case kSilence:
      if (length < 3)
        return;
      if (walk.rateHz == 0)
        walk.rateHz = RateFromTimeConstant(f[2]);
      // The file stores the length minus one, so 7999 means 8000 silent samples. The entry has no
      // bytes of its own.
      AddEntry(walk, body, 0, int64_t(LoadLE16(f)) + 1);
      return;
    case kRepeat:
      if (length >= 2)
        walk.repeat = LoadLE16(f);
      return;
    case kEndRepeat:
      walk.repeat = 0;
      return;
    case kExtended:
      if (length < 4)
        return;
      walk.channels = int32_t(f[3]) + 1;
      // The time constant covers all channels together: with 49536 and two channels, 256000000 /
      // (2 x 16000) = 8000 Hz.
      if (walk.rateHz == 0)
        walk.rateHz = 256000000 / (int64_t(walk.channels) * (65536 - int64_t(LoadLE16(f))));
      SetCodecIfUnknown(walk, f[2]);
      return;
    case kNewSound:
      if (length < 12)
        return;
      if (walk.rateHz == 0)
        walk.rateHz = LoadLE32(f);
      walk.channels = f[5];
      SetCodecIfUnknown(walk, LoadLE16(f + 6));
      walk.sawType9 = true;
      // The samples start after the 12 bytes of fields.
      AddEntry(walk, body + 12, length - 12, 0);
      return;
    default:
      return;  // 4, 5 and above 9: skipped
  }
}

// Ends the entries where what they play passes what the file stores by kVocMaxAddedSamples: the
// entry there keeps the passes that fit, those after it go. True when something was cut.
bool CutAddedSamples(LVector<VocEntry>& entries) {
  // Silence is left out here but counted as played below, so it uses up the allowance just as
  // repeats do.
  int64_t stored = 0;
  for (const VocEntry& entry : entries) {
    if (!entry.silence)
      stored += entry.samples;
  }
  const int64_t allowed = stored + kVocMaxAddedSamples;
  int64_t played = 0;
  for (uint64_t i = 0; i < entries.count; ++i) {
    VocEntry& entry = entries[i];
    // A repeat count of 0 still plays once.
    const int64_t span = entry.samples * (entry.repeat + 1);
    if (played + span <= allowed) {
      played += span;
      continue;
    }
    // With 5500 samples allowed, none played yet and an entry of 1000, 5 passes fit and repeat
    // becomes 4. If not even one pass fits, the entry itself is removed too.
    const int64_t passes = entry.samples > 0 ? (allowed - played) / entry.samples : 0;
    uint64_t keep = i;
    if (passes > 0) {
      entry.repeat = passes - 1;
      keep = i + 1;
    }
    while (entries.count > keep)
      entries.RemoveAt(entries.count - 1);
    return true;
  }
  return false;
}

}  // namespace

LSoundSource OpenVocFile(const char* path, bool* cut) {
  // Cleared first, so that a failed open also leaves it false.
  if (cut)
    *cut = false;
  const int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  auto fail = [fd](SourceStatus status) {
    close(fd);
    return LSoundSource(status);
  };
  uint8_t header[kVocHeaderBytes];
  if (ReadAt(fd, 0, header, kVocHeaderBytes) != uint64_t(kVocHeaderBytes))
    return fail(kSourceBadFormat);
  // Tested before the usual magic, which such a file would fail too, so that it is reported as an
  // unknown codec and not as a bad format.
  if (memcmp(header + kOtherFamilyOffset, kOtherFamilyMark, strlen(kOtherFamilyMark)) == 0)
    return fail(kSourceUnknownCodec);
  if (memcmp(header, kMagic, kMagicBytes) != 0)
    return fail(kSourceBadFormat);

  VocWalk walk;
  walk.fileBytes = FileSizeOf(fd);
  for (int64_t offset = kVocHeaderBytes;;) {
    uint8_t block[4];
    // The type is read alone because an end block is a single byte with no length. A file that
    // just stops ends the walk in the same way.
    if (ReadAt(fd, offset, block, 1) != 1 || block[0] == kEnd)
      break;
    if (ReadAt(fd, offset + 1, block + 1, 3) != 3)
      break;
    // A 24-bit little-endian number: bytes 2, 1, 0 give 258.
    const int64_t length = int64_t(block[1]) | int64_t(block[2]) << 8 | int64_t(block[3]) << 16;
    if (length == 0)
      break;
    TakeBlock(fd, block[0], offset + 4, length, walk);
    if (walk.noRoom)
      return fail(kSourceNoBuffer);
    if (walk.entries.count >= kMaxEntries)
      return fail(kSourceTooManyBlocks);
    // Skips the type byte, the three length bytes and the body. The length is at least 1 here, so
    // the walk always moves forward.
    offset += 4 + length;
  }
  // A type-9 block can state 0 channels or a rate above INT32_MAX, and an extended block 256
  // channels; none of these fit what the source takes.
  if (walk.entries.count == 0 || walk.channels < 1 || walk.channels > 255 ||
      walk.rateHz > INT32_MAX)
    return fail(kSourceBadFormat);
  for (VocEntry& entry : walk.entries) {
    if (!entry.silence)
      entry.samples = VocSamplesForBytes(walk.codec, entry.bytes);
  }
  const bool cutShort = CutAddedSamples(walk.entries);
  // Checked again because the cut can remove even the first entry.
  if (walk.entries.count == 0)
    return fail(kSourceBadFormat);
  if (cut)
    *cut = cutShort;
  return MakeSource<LVocSource>(fd, std::move(walk.entries), walk.codec, int32_t(walk.rateHz),
                                uint8_t(walk.channels), walk.sawType9 ? kType9MaxAmplitude : 0.0f);
}
