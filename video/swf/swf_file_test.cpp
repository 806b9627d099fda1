// The SWF record reader: the header of a file made by ffmpeg, and hand-made record lists for the
// header forms, the record classes, writing back and the bounds on lengths and nesting.
#include "video/swf/swf_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "video/swf/swf_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Low byte first, the order in which SwfRecord::ReadHeader puts the bytes together: 576 is 0x0240
// and becomes 0x40, 0x02.
Bytes U16(uint16_t v) {
  return {uint8_t(v), uint8_t(v >> 8)};
}

Bytes U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A record in the short form (body below 63 bytes) or, with `longForm`, with a 32-bit length.
Bytes Record(uint16_t code, const Bytes& body, bool longForm = false) {
  // The code fills the upper ten bits and the length the lower six, so code 77 with a 5-byte body
  // gives 77 * 64 + 5 = 0x1345, stored as 0x45, 0x13. A body of 63 bytes or more needs `longForm`:
  // 63 itself would announce a 32-bit length, and larger sizes would run into the code bits.
  Bytes out = U16(uint16_t(code << 6 | (longForm ? 63 : body.size())));
  if (longForm)
    Append(out, U32(uint32_t(body.size())));
  Append(out, body);
  return out;
}

// An uncompressed file: version 6, an empty frame RECT, 12 fps, `frames` frames, then `records`.
Bytes SwfFileBytes(const Bytes& records, uint16_t frames = 1) {
  Bytes out = {'F', 'W', 'S', 6};
  // Eight bytes of signature, version and length, one RECT byte, then four for frame rate and
  // frame count. SwfFile::Read only stores this number; the walk over the records is bounded by
  // the size fstat reports.
  Append(out, U32(uint32_t(8 + 1 + 4 + records.size())));
  out.push_back(0);  // RECT with 0-bit fields
  // The rate is 8.8 fixed point, so 12 goes into the high byte and the fraction stays 0.
  Append(out, U16(12 << 8));
  Append(out, U16(frames));
  Append(out, records);
  return out;
}

// A file descriptor over bytes in memory, positioned at the start.
class MemoryFd {
 public:
  // Writing leaves the position behind the last byte, so it is moved back for the reader to start
  // at the signature. The check is an EXPECT because the fatal ASSERT macros cannot be used in a
  // constructor.
  explicit MemoryFd(const Bytes& bytes = {}) : fd_(memfd_create("swf", MFD_CLOEXEC)) {
    if (!bytes.empty()) {
      EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    lseek(fd_, 0, SEEK_SET);
  }
  ~MemoryFd() { close(fd_); }
  // The descriptor stays owned by this object and must not be closed by the caller.
  int Get() const { return fd_; }
  Bytes Contents() const {
    // Seeking to the end yields the size and moves the shared position there; pread takes its own
    // offset and is not affected by it.
    Bytes out(size_t(lseek(fd_, 0, SEEK_END)));
    EXPECT_EQ(pread(fd_, out.data(), out.size(), 0), ssize_t(out.size()));
    return out;
  }

 private:
  int fd_;
};

// The descriptor is closed on return, so whatever a test checks afterwards comes from what the
// records hold in memory.
bool ReadSwf(const Bytes& bytes, SwfFile* swf) {
  MemoryFd fd(bytes);
  return swf->Read(fd.Get());
}

// The bytes a record writes back.
Bytes Written(const SwfRecord& record, bool* ok) {
  // Starts empty, so the contents afterwards are exactly the bytes of this one record.
  MemoryFd out;
  *ok = record.Write(out.Get());
  return out.Contents();
}

// The pointers are borrowed: each record is owned by the one before it and the first by its list,
// so the SwfFile must outlive the result.
std::vector<const SwfRecord*> List(const SwfRecord* first) {
  std::vector<const SwfRecord*> records;
  for (; first; first = first->next.Get())
    records.push_back(first);
  return records;
}

TEST(SwfFile, ReadsTheHeaderAndRecordsOfAnFfmpegFile) {
  const std::string path = TempPath("clip.swf");
  // Half a second at 10 frames per second gives the 5 frames expected below.
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5", "-c:v",
                         "flv1", "-f", "swf", path}));
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SwfFile swf;
  EXPECT_TRUE(swf.Read(fd));
  close(fd);
  EXPECT_FALSE(swf.isCompressed);
  EXPECT_EQ(swf.fileLength, ReadFileBytes(path).size());
  EXPECT_EQ(swf.frameRate, 10 << 8);
  EXPECT_EQ(swf.frameCount, 5);
  const std::vector<const SwfRecord*> records = List(swf.records.Get());
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()->code, SwfRecord::kEnd);
  int shown = 0;
  for (const SwfRecord* record : records) {
    // A ShowFrame record carries the count from before itself: the first has index 0 and the
    // record after it index 1. That is why `shown` goes up only after the comparison.
    EXPECT_EQ(record->frameIndex, uint32_t(shown)) << record->code;
    shown += record->code == SwfRecord::kShowFrame;
  }
  EXPECT_EQ(shown, 5);
}

TEST(SwfFile, RefusesShortAndCompressedFilesAndZeroesMissingHeaderFields) {
  SwfFile tooShort;
  EXPECT_FALSE(ReadSwf({'F', 'W'}, &tooShort));
  SwfFile compressed;
  // Reading stops right after the signature, so the version and length bytes here are never looked
  // at.
  EXPECT_FALSE(ReadSwf({'C', 'W', 'S', 6, 0, 0, 0, 0}, &compressed));
  EXPECT_TRUE(compressed.isCompressed);
  SwfFile bare;
  // Only the version byte follows the signature. The missing RECT byte reads as 0, meaning no
  // further RECT bytes, and the position 4 equals the file size 4, so the record list ends at once
  // and the read succeeds with no records.
  EXPECT_TRUE(ReadSwf({'F', 'W', 'S', 7}, &bare));
  EXPECT_EQ(bare.version, 7);
  EXPECT_EQ(bare.fileLength, 0u);
  EXPECT_EQ(bare.frameRate, 0);
  EXPECT_EQ(bare.frameCount, 0);
}

TEST(SwfFile, RecordLengthsRoundTripInBothForms) {
  // 62 is the longest body the short form can hold, since 63 is the mark for a long length. The
  // 5-byte body would fit the short form and is written in the long one to show that the form
  // itself is kept.
  const Bytes body62(62, 0x11), body63(63, 0x22), body5 = {1, 2, 3, 4, 5};
  const Bytes short62 = Record(77, body62), long63 = Record(77, body63, true),
              longSmall = Record(77, body5, true);
  Bytes records = short62;
  Append(records, long63);
  Append(records, longSmall);
  SwfFile swf;
  ASSERT_TRUE(ReadSwf(SwfFileBytes(records), &swf));
  const std::vector<const SwfRecord*> list = List(swf.records.Get());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->shortLength, 62);
  EXPECT_EQ(list[0]->longLength, 0u);
  EXPECT_EQ(list[1]->shortLength, 63);
  EXPECT_EQ(list[1]->longLength, 63u);
  EXPECT_EQ(list[2]->Length(), 5u);
  const Bytes expected[] = {short62, long63, longSmall};
  for (size_t i = 0; i < 3; ++i) {
    bool ok = false;
    // Write repeats the stored length fields instead of choosing a form, so the 5-byte body comes
    // back as 6 + 5 = 11 bytes.
    EXPECT_EQ(Written(*list[i], &ok), expected[i]) << i;
    EXPECT_TRUE(ok);
  }
}

TEST(SwfFile, RecordClassesTakeTheirFieldsApart) {
  Bytes records;
  Append(records, Record(SwfRecord::kPlaceObject2, {0x01, 5, 0}));         // move only
  Append(records, Record(SwfRecord::kPlaceObject2, {0x00, 6, 0}));         // new object
  Append(records, Record(SwfRecord::kPlaceObject2, {0x02, 7, 0, 42, 0}));  // with character
  // No head has set a stream format yet, so format 0 applies and all three bytes count as sound
  // data.
  Append(records, Record(SwfRecord::kSoundStreamBlock, {9, 8, 7}));        // before any head
  // MP3 stream head: playback 44 kHz stereo 16-bit, stream MP3 (2) 22 kHz, 576 samples, latency 3.
  Append(records, Record(SwfRecord::kSoundStreamHead2, {0x0f, 0x2a, 0x40, 0x02, 3, 0}));
  // Sample count 0x0240 = 576, seek samples 0, then two bytes of MP3 data.
  Append(records, Record(SwfRecord::kSoundStreamBlock, {0x40, 0x02, 0, 0, 0xff, 0xfb}));
  // StartSound with in point, loops and one envelope point.
  Bytes start = {3, 0, 0x0d};
  // The flags 0x0d are envelope (8), loops (4) and in point (1). With no out point the loop count
  // directly follows the in point, and the single envelope point takes 8 bytes.
  Append(start, U32(100));
  Append(start, U16(2));
  start.push_back(1);
  Append(start, Bytes(8, 0x55));
  Append(records, Record(SwfRecord::kStartSound, start));
  Append(records, Record(SwfRecord::kRemoveObject2, {0}));  // shorter than its depth
  SwfFile swf;
  EXPECT_FALSE(ReadSwf(SwfFileBytes(records), &swf));  // the last record fails the walk
  const std::vector<const SwfRecord*> list = List(swf.records.Get());
  // Eight records went in and the failing one is dropped. The count is fatal because the fixed
  // indexes and the casts below rely on it, each class following from the record's code.
  ASSERT_EQ(list.size(), 7u);

  auto* move = static_cast<const SwfPlaceObject2Record*>(list[0]);
  EXPECT_EQ(move->depth, 5);
  EXPECT_FALSE(move->isNewObject);
  EXPECT_EQ(move->characterId, 0);
  EXPECT_TRUE(static_cast<const SwfPlaceObject2Record*>(list[1])->isNewObject);
  // A record with a character returns from Parse before isNewObject is worked out, so only the
  // second record above is a new object.
  EXPECT_EQ(static_cast<const SwfPlaceObject2Record*>(list[2])->characterId, 42);

  auto* early = static_cast<const SwfSoundStreamBlockRecord*>(list[3]);
  EXPECT_EQ(early->data->GetKind(), SwfSoundData::kUncompressed);
  EXPECT_EQ(early->data->Data().size, 3u);

  auto* head = static_cast<const SwfSoundStreamHeadRecord*>(list[4]);
  EXPECT_EQ(head->playback.rate, 3);
  EXPECT_EQ(head->playback.size, 1);
  EXPECT_EQ(head->playback.type, 1);
  EXPECT_EQ(head->stream.format, 2);
  EXPECT_EQ(head->stream.rate, 2);
  EXPECT_EQ(head->sampleCount, 576);
  EXPECT_EQ(head->latencySeek, 3);

  auto* mp3 = static_cast<const SwfSoundStreamBlockRecord*>(list[5]);
  EXPECT_EQ(mp3->data->GetKind(), SwfSoundData::kMp3);
  EXPECT_EQ(mp3->data->SampleCount(), 576);
  EXPECT_EQ(mp3->data->SeekSamples(), 0);
  EXPECT_EQ(mp3->data->Data().size, 2u);

  auto* startSound = static_cast<const SwfStartSoundRecord*>(list[6]);
  EXPECT_EQ(startSound->soundId, 3);
  EXPECT_EQ(startSound->inPoint, 100u);
  EXPECT_EQ(startSound->loopCount, 2);
  EXPECT_EQ(startSound->envelopePoints, 1);

  // Sound records write their fields and data back to the same bytes.
  for (size_t i : {4u, 5u, 6u}) {
    bool ok = false;
    const Bytes written = Written(*list[i], &ok);
    EXPECT_TRUE(ok) << i;
    // Body() still holds the bytes as read, while Write builds its output from the parsed fields,
    // so comparing them checks Parse and WriteBody against each other. All three bodies are below
    // 63 bytes, hence the short form.
    EXPECT_EQ(written, Record(list[i]->code, Bytes(list[i]->Body().data.data,
                                                   list[i]->Body().data.data + list[i]->Length())))
        << i;
  }
}

TEST(SwfFile, SpriteIsWrittenWithoutItsSoundChildren) {
  const Bytes place = Record(SwfRecord::kPlaceObject2, {0x02, 1, 0, 9, 0});
  const Bytes show = Record(SwfRecord::kShowFrame, {});
  const Bytes end = Record(SwfRecord::kEnd, {});
  // Stream format 0, so no latency seek follows the sample count.
  const Bytes soundHead = Record(SwfRecord::kSoundStreamHead, {0x0f, 0x0f, 0, 1});
  const Bytes startSound = Record(SwfRecord::kStartSound, {1, 0, 0});

  // With a 10-byte sound block the sprite's body is 38 bytes, with the 70-byte one 102. Without
  // the sound children 15 remain in each case, written with a 2-byte or a 6-byte header.
  struct Case {
    const char* name;
    bool spriteLongForm;
    size_t blockBytes;
    bool blockLongForm;
    bool expectLongForm;
  } cases[] = {
      {"short form stays short", false, 10, false, false},
      {"a long form whose length fits keeps the long form", true, 10, false, true},
      {"a long sprite that shrinks below 63 takes the short form", true, 70, true, false},
  };
  for (const Case& c : cases) {
    const Bytes soundBlock =
        Record(SwfRecord::kSoundStreamBlock, Bytes(c.blockBytes, 0x33), c.blockLongForm);
    Bytes children = U16(4);   // sprite id
    Append(children, U16(1));  // frames
    for (const Bytes& child : {place, soundHead, soundBlock, startSound, show, end})
      Append(children, child);
    SwfFile swf;
    ASSERT_TRUE(
        ReadSwf(SwfFileBytes(Record(SwfRecord::kDefineSprite, children, c.spriteLongForm)), &swf))
        << c.name;
    auto* sprite = static_cast<const SwfDefineSpriteRecord*>(swf.records.Get());
    ASSERT_EQ(sprite->code, SwfRecord::kDefineSprite);
    // The sound children stay in the list after reading; they are left out only when the sprite is
    // written.
    EXPECT_EQ(List(sprite->children.Get()).size(), 6u);

    Bytes kept = U16(4);
    Append(kept, U16(1));
    for (const Bytes& child : {place, show, end})
      Append(kept, child);
    // Dropped: each sound child's body with its 2- or 6-byte header.
    EXPECT_EQ(children.size() - kept.size(),
              soundHead.size() + soundBlock.size() + startSound.size());
    bool ok = false;
    EXPECT_EQ(Written(*sprite, &ok), Record(SwfRecord::kDefineSprite, kept, c.expectLongForm))
        << c.name;
    EXPECT_TRUE(ok) << c.name;
    // The size must match what Write puts out, 17 or 21 bytes here, because an enclosing sprite
    // adds it to its own length.
    EXPECT_EQ(sprite->WrittenSize(), kept.size() + (c.expectLongForm ? 6 : 2)) << c.name;
  }
}

TEST(SwfFile, LengthsAndNestingAreBoundedByTheFile) {
  // A record claiming almost 4 GB in a small file fails like a short read.
  Bytes huge = U16(uint16_t(77 << 6 | 63));
  // Only 16 bytes follow the header, so the length check refuses the record before its body is
  // read, and the list stays empty.
  Append(huge, U32(0xfffffff0u));
  Append(huge, Bytes(16, 0));
  SwfFile swf;
  EXPECT_FALSE(ReadSwf(SwfFileBytes(huge), &swf));
  EXPECT_EQ(swf.records.Get(), nullptr);

  // Sprites nested beyond the depth limit.
  Bytes nested = Record(SwfRecord::kEnd, {});
  // This makes 17 sprites. The outermost is read at depth 0 and the innermost at depth 16, which
  // equals kMaxDepth and is refused; the failure then passes out through every enclosing list.
  for (int i = 0; i < SwfReadState::kMaxDepth + 1; ++i) {
    Bytes body = U16(uint16_t(i));
    Append(body, U16(1));
    Append(body, nested);
    Append(body, Record(SwfRecord::kEnd, {}));
    // The long form is needed as the nesting grows: the innermost body has 8 bytes and each level
    // adds 12, so the sixth has 68.
    nested = Record(SwfRecord::kDefineSprite, body, true);
  }
  SwfFile deep;
  EXPECT_FALSE(ReadSwf(SwfFileBytes(nested), &deep));
}

}  // namespace
