/*
 * Exercises the MP4 writer and its MOV flavour by writing real output files and parsing the bytes
 * back as boxes. Most tests build a WriterUnderTest, call Begin, feed it packets and then read
 * either the temporary file while it is still being written or the committed file after Complete.
 * Codec data goes in before Begin, and the played range before the file is completed. MP4 header
 * rewrites follow the run loop's clock, so tests that count them install a virtual clock, while
 * MOV rewrites follow the packets' own times. The last test goes through VideoOutputFile instead,
 * to see a failed write reach the packets, Finish and the folder.
 */
#include "export/mp4/mp4_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/log/diagnostic_record.h"
#include "core/settings/settings_registry.h"
#include "export/mp4/mov_writer.h"
#include "export/output/output_file_handle.h"
#include "export/output/video_output_file.h"
#include "export/output/writer_selection.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/iso_boxes_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::BoxTypes;
using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FindIsoBox;
using tarvel::test::FolderEntries;
using tarvel::test::IsoBox;
using tarvel::test::ReadBig;
using tarvel::test::ReadFileBytes;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::TopLevelBoxes;

constexpr int kFps = 25;
// 25 takes nine doublings: 6400 is still below 10000, 12800 is the first value that is not.
constexpr int kVideoTimescale = 12800;  // 1/25 s doubled up to 10000 or more
// 12800 / 25 = 512 with no remainder, so expected table entries are exact multiples of it.
constexpr int kFrameTicks = kVideoTimescale / kFps;
constexpr uint32_t kSampleRate = 48000;

ExportSettings Settings(uint32_t container, uint32_t audioCodec = kCodecAac) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = kCodecH264;
  settings.audioCodec = audioCodec;
  settings.audioFormat.bitRateKbps = 128;
  return settings;
}

// One writer on its own output file, with a 25 fps video track and a 48 kHz sound track.
struct WriterUnderTest {
  // Leaves the writer one step before Begin, so a test can still set codec data. The reserve has
  // to be set before Begin too. Adding video first makes it stream 0 and the sound stream 1, which
  // is why the tests find them at "trak" and "trak#1".
  WriterUnderTest(uint32_t container, uint32_t reserve, uint32_t audioCodec = kCodecAac) {
    path = TempPath(container == kContainerMov ? "out.mov" : "out.mp4");
    EXPECT_TRUE(handle.Open(path.c_str()));
    if (container == kContainerMov)
      writer = std::make_unique<MovWriter>(&handle, Settings(container, audioCodec));
    else
      writer = std::make_unique<Mp4Writer>(&handle, Settings(container, audioCodec));
    writer->SetMoovReserve(reserve);
    video = writer->AddVideoTrack(320, 240, kFps);
    audio = writer->AddAudioTrack(kSampleRate);
    EXPECT_EQ(video, 0);
    EXPECT_EQ(audio, 1);
  }

  // Times are counted in frames of 1/25 s and may be negative. The payload is freed on return, so
  // the writer has to be done with it by then. The repeated 0xAB holds no start code, and the
  // tests count on exactly `size` bytes being stored.
  bool Video(int64_t pts, int64_t dts, bool key = true, uint64_t size = 100) {
    std::vector<uint8_t> bytes(size, 0xAB);
    EncodedPacket packet;
    packet.presentationTime = pts;
    packet.decodingTime = dts;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = kFps;
    packet.flags = key ? kPacketKeyFrame : 0;
    packet.data = bytes.data();
    packet.size = bytes.size();
    return writer->WritePacket(packet, video);
  }

  // Sets no times, so all sound packets carry the same defaults. The length of the sound track
  // therefore comes from the number of packets: ten MP3 packets make 10 x 1152 samples, or 240 ms.
  bool Audio(uint64_t size = 20) {
    std::vector<uint8_t> bytes(size, 0xCD);
    EncodedPacket packet;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = int32_t(kSampleRate);
    packet.flags = kPacketKeyFrame;
    packet.data = bytes.data();
    packet.size = bytes.size();
    return writer->WritePacket(packet, audio);
  }

  // Completes the file (the MOV writer in its destructor) and puts it at the path.
  std::vector<uint8_t> Complete() {
    // The order matters: the MOV writer adds its `moov` only in its destructor, and it writes
    // through the handle, so the writer has to be gone before the commit. Afterwards `writer` is
    // null and takes no more packets.
    EXPECT_TRUE(writer->Finish());
    writer.reset();
    EXPECT_TRUE(handle.Commit());
    return ReadFileBytes(path);
  }

  // What the file holds so far, while it is being written.
  std::vector<uint8_t> SoFar() const { return ReadFileBytes(handle.TempPath()); }

  std::string path;
  // Declared before the writer, so it is destroyed after it: a test that ends without Complete
  // still has an open handle when the writer's destructor completes the file.
  OutputFileHandle handle;
  std::unique_ptr<Mp4Writer> writer;
  int32_t video = -1;
  int32_t audio = -1;
};

// A missing box fails the test but does not stop it: the caller goes on with a default box, so
// later failures in the same test may only follow from this one.
IsoBox Find(const std::vector<uint8_t>& bytes, const std::string& boxPath) {
  IsoBox box;
  EXPECT_TRUE(FindIsoBox(bytes, boxPath, &box)) << boxPath;
  return box;
}

// For boxes that may rightly be absent: unlike Find, it records no failure.
bool Has(const std::vector<uint8_t>& bytes, const std::string& boxPath) {
  IsoBox box;
  return FindIsoBox(bytes, boxPath, &box);
}

// The sample count of the `stsz` of the track in `trak` ("trak" or "trak#1"); -1 without one.
int64_t StszCount(const std::vector<uint8_t>& bytes, const std::string& trak = "trak") {
  // No `stsz` means either that no `moov` has been written yet or that it lacks this track; the
  // rewrite tests use -1 as the sign that no rewrite has happened.
  IsoBox box;
  if (!FindIsoBox(bytes, "moov/" + trak + "/mdia/minf/stbl/stsz", &box))
    return -1;
  // The body starts with 4 bytes of version and flags and 4 of the common sample size, so the
  // count is at offset 8.
  return int64_t(ReadBig(bytes, box.BodyOffset() + 8, 4));
}

// A path step without a number finds the first box of that type, here the video track.
constexpr const char* kVideoTables = "moov/trak/mdia/minf/stbl/";

TEST(Mp4WriterTest, BoxOrderFollowsTheReserveAndTheFlavour) {
  struct Case {
    uint32_t container;
    uint32_t reserve;
    const char* order;
    // 8 header bytes, 4 of major brand and 4 of minor version make 16; the rest is compatible
    // brands of 4 bytes, four of them in 32 and one in 20.
    uint64_t ftypSize;
  } cases[] = {
      {kContainerMp4, 0, "ftyp free mdat moov", 32},
      {kContainerMov, 0, "ftyp wide mdat moov", 20},
      {kContainerMp4, 3000, "ftyp moov free free mdat", 32},
      {kContainerMov, 3000, "ftyp moov free wide mdat", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " reserve " + std::to_string(c.reserve));
    WriterUnderTest w(c.container, c.reserve);
    ASSERT_TRUE(w.writer->Begin());
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(w.Video(i, i));
      ASSERT_TRUE(w.Audio());
    }
    const std::vector<uint8_t> bytes = w.Complete();
    const auto boxes = TopLevelBoxes(bytes);
    ASSERT_EQ(BoxTypes(boxes), c.order);
    EXPECT_EQ(boxes[0].size, c.ftypSize);
    const IsoBox mdat = Find(bytes, "mdat");
    // 8 + 300 + 60 = 368: both tracks share one `mdat`, and the size has been patched to cover
    // exactly the stored samples.
    EXPECT_EQ(mdat.size, 8u + 3 * 100 + 3 * 20);
    // These 8 bytes and the 8-byte `mdat` header together make room for the 16-byte large-size
    // header, so a file can pass 4 GiB without moving its samples.
    EXPECT_EQ(ReadBig(bytes, mdat.offset - 8, 4), 8u);  // the 8-byte box before it
    if (c.reserve > 0) {
      // The `moov` and the `free` box that covers the rest of the reserve.
      EXPECT_EQ(boxes[1].size + boxes[2].size, c.reserve);
    }
    EXPECT_EQ(StszCount(bytes, "trak"), 3);
    EXPECT_EQ(StszCount(bytes, "trak#1"), 3);
  }
}

TEST(Mp4WriterTest, MovFinishLeavesCompletionToTheDestructor) {
  WriterUnderTest w(kContainerMov, 0);
  ASSERT_TRUE(w.writer->Begin());
  ASSERT_TRUE(w.Video(0, 0));
  EXPECT_TRUE(w.writer->Finish());
  // The reserve is 0, so no periodic rewrite can have written a `moov` either. Finish answers true
  // although the file is not complete yet.
  EXPECT_FALSE(Has(w.SoFar(), "moov"));
  w.writer.reset();
  EXPECT_TRUE(Has(w.SoFar(), "moov"));
}

TEST(Mp4WriterTest, SyncAndCompositionTablesOnlyWhenNeeded) {
  {
    WriterUnderTest w(kContainerMp4, 0);
    ASSERT_TRUE(w.writer->Begin());
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(w.Video(i, i, true));
    const auto bytes = w.Complete();
    // A track without `stss` has only sync samples, and one without `ctts` presents each sample at
    // its decoding time, so both tables can be left out here.
    EXPECT_FALSE(Has(bytes, std::string(kVideoTables) + "stss"));
    EXPECT_FALSE(Has(bytes, std::string(kVideoTables) + "ctts"));
    EXPECT_TRUE(Has(bytes, std::string(kVideoTables) + "stco"));
  }
  {
    // Decoding order I P B B with presentation times 0 3 1 2, decoding times -1 0 1 2.
    WriterUnderTest w(kContainerMp4, 0);
    ASSERT_TRUE(w.writer->Begin());
    // Presentation minus decoding time gives 0-(-1)=1, 3-0=3, 1-1=0 and 2-2=0. The decoding times
    // start at -1 so that no offset is negative.
    const int64_t pts[] = {0, 3, 1, 2};
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(w.Video(pts[i], i - 1, i == 0));
    const auto bytes = w.Complete();
    const IsoBox stss = Find(bytes, std::string(kVideoTables) + "stss");
    // 8 bytes of header, 4 of version and flags, 4 of entry count, then 4 for the single entry.
    // Sample numbers in it start at 1.
    EXPECT_EQ(stss.size, 16u + 4);
    EXPECT_EQ(ReadBig(bytes, stss.BodyOffset() + 4, 4), 1u);  // one entry: sample 1
    EXPECT_EQ(ReadBig(bytes, stss.BodyOffset() + 8, 4), 1u);
    const IsoBox ctts = Find(bytes, std::string(kVideoTables) + "ctts");
    // Offsets 1, 3, 0, 0 frames: three runs.
    const uint64_t expected[] = {3, 1, 1 * kFrameTicks, 1, 3 * kFrameTicks, 2, 0};
    // Skips the version and flags, then reads the entry count and the pairs of run length and
    // offset. The last two samples share offset 0 and so form one run of 2.
    for (size_t i = 0; i < std::size(expected); ++i)
      EXPECT_EQ(ReadBig(bytes, ctts.BodyOffset() + 4 + 4 * i, 4), expected[i]) << i;
  }
}

TEST(Mp4WriterTest, EditListPlacesTheFirstPresentedSample) {
  {
    // Presentation 2 frames after a decoding start at 0: an empty edit of 80 ms first.
    WriterUnderTest w(kContainerMp4, 0);
    ASSERT_TRUE(w.writer->Begin());
    // 2 frames at 25 fps are 80 ms, the gap that the empty edit has to fill before the first
    // picture.
    ASSERT_TRUE(w.Video(2, 0));
    ASSERT_TRUE(w.Video(3, 1));
    const auto bytes = w.Complete();
    const IsoBox elst = Find(bytes, "moov/trak/edts/elst");
    const uint64_t body = elst.BodyOffset();
    EXPECT_EQ(ReadBig(bytes, body, 4), 0u);  // version 0
    ASSERT_EQ(ReadBig(bytes, body + 4, 4), 2u);
    EXPECT_EQ(ReadBig(bytes, body + 8, 4), 80u);
    // A media time of -1 marks an edit that shows nothing.
    EXPECT_EQ(ReadBig(bytes, body + 12, 4), 0xFFFFFFFFu);
    // The playback rate as 16.16 fixed point: 1.0.
    EXPECT_EQ(ReadBig(bytes, body + 16, 4), 0x10000u);
    EXPECT_EQ(ReadBig(bytes, body + 20, 4), 80u);  // two frames of track time, in ms
    // Media time counts from the first decoding time, so the first picture sits at 2 x 512 = 1024
    // ticks. Starting the second edit there avoids delaying it twice.
    EXPECT_EQ(ReadBig(bytes, body + 24, 4), uint64_t(2 * kFrameTicks));
  }
  {
    // A negative first decoding time: one edit that skips the lead-in.
    WriterUnderTest w(kContainerMp4, 0);
    ASSERT_TRUE(w.writer->Begin());
    // Decoding starts 2 frames before time 0. The media still begins at tick 0, so the picture for
    // time 0 lies at tick 1024 and the edit starts there, with no empty edit before it.
    ASSERT_TRUE(w.Video(0, -2));
    ASSERT_TRUE(w.Video(1, -1));
    const auto bytes = w.Complete();
    const IsoBox elst = Find(bytes, "moov/trak/edts/elst");
    const uint64_t body = elst.BodyOffset();
    ASSERT_EQ(ReadBig(bytes, body + 4, 4), 1u);
    EXPECT_EQ(ReadBig(bytes, body + 8, 4), 80u);
    EXPECT_EQ(ReadBig(bytes, body + 12, 4), uint64_t(2 * kFrameTicks));
  }
}

TEST(Mp4WriterTest, EditListShowsOnlyTheSoundThatPlays) {
  // Ten MP3 frames of 1152 samples at 48 kHz (11520 samples, 240 ms of media).
  const struct {
    // Both counts are samples at 48 kHz, which is also the sound track's time scale, so `leading`
    // appears unchanged as the edit's media time. The segment is in milliseconds: 9600 / 48000 s =
    // 200 ms.
    int64_t leading;
    int64_t played;
    uint64_t segmentMs;
    uint64_t mediaTime;
  } cases[] = {
      {1105, 9600, 200, 1105},    // the input's 200 ms after the encoder's delay
      {1105, 100000, 217, 1105},  // no more than the media holds: 10415 samples, rounded up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.played);
    WriterUnderTest w(kContainerMp4, 0, kCodecMp3);
    ASSERT_TRUE(w.writer->Begin());
    ASSERT_TRUE(w.Video(0, 0));
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(w.Audio());
    // The values would show if they were taken: the checks at the end still expect one whole frame
    // of 40 ms from media time 0.
    w.writer->SetPlayedRange(w.video, 500, 500);  // a video track keeps its edit
    w.writer->SetPlayedRange(w.audio, c.leading, c.played);
    const auto bytes = w.Complete();
    const uint64_t sound = Find(bytes, "moov/trak#1/edts/elst").BodyOffset();
    ASSERT_EQ(ReadBig(bytes, sound + 4, 4), 1u);
    EXPECT_EQ(ReadBig(bytes, sound + 8, 4), c.segmentMs);
    EXPECT_EQ(ReadBig(bytes, sound + 12, 4), c.mediaTime);
    const uint64_t tkhd = Find(bytes, "moov/trak#1/tkhd").BodyOffset();
    // After version and flags come creation time, modification time, track ID and a reserved
    // field, 4 bytes each, which puts the duration at offset 20. It has to match the edit and not
    // the 240 ms of media.
    EXPECT_EQ(ReadBig(bytes, tkhd + 4 + 16, 4), c.segmentMs);  // the track's duration
    const uint64_t video = Find(bytes, "moov/trak/edts/elst").BodyOffset();
    EXPECT_EQ(ReadBig(bytes, video + 8, 4), 40u);
    EXPECT_EQ(ReadBig(bytes, video + 12, 4), 0u);
  }
}

TEST(Mp4WriterTest, DecoderConfigurationBoxes) {
  const std::string esds = "moov/trak#1/mdia/minf/stbl/stsd/mp4a/esds";
  {
    // Parameter sets without a picture parameter set: an empty `avcC`.
    WriterUnderTest w(kContainerMp4, 0);
    // A single unit whose type (0x67 & 0x1F = 7) is a sequence parameter set. Without a picture
    // parameter set no record can be built, so the `avcC` is just its 8-byte header.
    const uint8_t spsOnly[] = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9};
    w.writer->SetVideoCodecData(spsOnly, sizeof spsOnly);
    ASSERT_TRUE(w.writer->Begin());
    ASSERT_TRUE(w.Video(0, 0));
    ASSERT_TRUE(w.Audio());
    const auto bytes = w.Complete();
    EXPECT_EQ(Find(bytes, std::string(kVideoTables) + "stsd/avc1/avcC").size, 8u);
    // AAC sound: MPEG-4 audio.
    const IsoBox box = Find(bytes, esds);
    // Steps over version and flags (4), the ES descriptor's tag and 4-byte length (5), its ID and
    // flags (3), and the decoder configuration's tag and length (5), to reach the object type at
    // offset 17.
    EXPECT_EQ(bytes[box.BodyOffset() + 4 + 5 + 3 + 5], 0x40);
  }
  {
    // Start-code parameter sets become a record with the last SPS and PPS; the samples are
    // stored length-prefixed.
    WriterUnderTest w(kContainerMp4, 0);
    // One 4-byte and one 3-byte start code, so both forms have to be recognised. They enclose a
    // set of 5 bytes and one of 3.
    const uint8_t sets[] = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0, 0, 1, 0x68, 0xEE, 0x3C};
    w.writer->SetVideoCodecData(sets, sizeof sets);
    const uint8_t aac[] = {0x11, 0x90};
    w.writer->SetAudioCodecData(aac, sizeof aac);
    ASSERT_TRUE(w.writer->Begin());
    // Two units of 3 and 2 bytes. Each start code, whatever its length, is replaced by a 4-byte
    // length, so these 12 bytes are stored as 4+3+4+2 = 13.
    const uint8_t frame[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0, 0, 1, 0x06, 0x05};
    EncodedPacket packet;
    packet.presentationTime = 0;
    packet.decodingTime = 0;
    packet.timeBaseDen = kFps;
    packet.flags = kPacketKeyFrame;
    packet.data = frame;
    packet.size = sizeof frame;
    ASSERT_TRUE(w.writer->WritePacket(packet, w.video));
    ASSERT_TRUE(w.Audio());
    const auto bytes = w.Complete();
    const IsoBox avcC = Find(bytes, std::string(kVideoTables) + "stsd/avc1/avcC");
    const std::vector<uint8_t> record(bytes.begin() + avcC.BodyOffset(),
                                      bytes.begin() + avcC.offset + avcC.size);
    // Version 1, then profile, compatibility and level copied from the 3 bytes after 0x67. The low
    // bits of 0xFF are 3, meaning 4-byte unit lengths as used in the samples, and the low bits of
    // 0xE1 count one SPS. Each set follows behind its 2-byte length.
    EXPECT_EQ(record, (std::vector<uint8_t>{1, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0, 5, 0x67, 0x64, 0x00,
                                            0x1F, 0xAC, 1, 0, 3, 0x68, 0xEE, 0x3C}));
    const IsoBox mdat = Find(bytes, "mdat");
    const std::vector<uint8_t> sample(bytes.begin() + mdat.BodyOffset(),
                                      bytes.begin() + mdat.BodyOffset() + 13);
    EXPECT_EQ(sample, (std::vector<uint8_t>{0, 0, 0, 3, 0x65, 0x88, 0x84, 0, 0, 0, 2, 0x06, 0x05}));
    const IsoBox box = Find(bytes, esds);
    const uint64_t decoderConfig = box.BodyOffset() + 4 + 5 + 3;
    EXPECT_EQ(bytes[decoderConfig], 0x04);
    EXPECT_EQ(bytes[decoderConfig + 5], 0x40);
    // Past the tag and length (5) come 13 fixed bytes: object type 1, stream type 1, buffer size
    // 3, maximum and average bit rate 4 each. The decoder-specific information with the sound's
    // codec data starts after them.
    const uint64_t dsi = decoderConfig + 5 + 13;
    EXPECT_EQ(bytes[dsi], 0x05);
    // Lengths take 4 bytes after the tag; the last one holds the value, here the 2 bytes of codec
    // data.
    EXPECT_EQ(bytes[dsi + 4], 2);
    EXPECT_EQ(bytes[dsi + 5], 0x11);
    EXPECT_EQ(bytes[dsi + 6], 0x90);
  }
  {
    // MP3 sound: object type 0x6B and no decoder-specific information.
    WriterUnderTest w(kContainerMp4, 0, kCodecMp3);
    ASSERT_TRUE(w.writer->Begin());
    ASSERT_TRUE(w.Video(0, 0));
    ASSERT_TRUE(w.Audio());
    const auto bytes = w.Complete();
    const IsoBox box = Find(bytes, esds);
    const uint64_t decoderConfig = box.BodyOffset() + 4 + 5 + 3;
    EXPECT_EQ(bytes[decoderConfig + 5], 0x6B);
    // The same position held tag 0x05 in the AAC case, so this also shows that no empty descriptor
    // is written.
    EXPECT_EQ(bytes[decoderConfig + 5 + 13], 0x06);  // the SL descriptor follows at once
  }
  {
    // MOV: the `esds` sits in a `wave` box, not in the sample entry itself.
    WriterUnderTest w(kContainerMov, 0);
    ASSERT_TRUE(w.writer->Begin());
    ASSERT_TRUE(w.Video(0, 0));
    ASSERT_TRUE(w.Audio());
    const auto bytes = w.Complete();
    EXPECT_FALSE(Has(bytes, esds));
    EXPECT_TRUE(Has(bytes, "moov/trak#1/mdia/minf/stbl/stsd/mp4a/wave/esds"));
    const IsoBox hdlr = Find(bytes, "moov/trak/mdia/hdlr");
    // QuickTime fills the 4 bytes after version and flags with the component type `mhlr`; the
    // handler type `vide` follows.
    EXPECT_EQ(
        std::string(bytes.begin() + hdlr.BodyOffset() + 4, bytes.begin() + hdlr.BodyOffset() + 12),
        "mhlrvide");
  }
}

TEST(Mp4WriterTest, PastFourGibibytesChunkOffsetsAndMdatHeaderGrow) {
  for (uint32_t container : {kContainerMp4, kContainerMov}) {
    SCOPED_TRACE(container);
    // The reserve lets the first rewrite put a `moov` in front, so the 32-bit table can be checked
    // in the unfinished file before the offset is raised.
    WriterUnderTest w(container, 4000);
    ASSERT_TRUE(w.writer->Begin());
    // At 1 s of video time, so that both flavours rewrite at once.
    ASSERT_TRUE(w.Video(kFps, kFps));
    // Under 4 GiB: 32-bit offsets and an 8-byte `mdat` header.
    auto bytes = w.SoFar();
    EXPECT_TRUE(Has(bytes, std::string(kVideoTables) + "stco"));
    const IsoBox mdat = Find(bytes, "mdat");
    // On its own this is 16 bytes short of 4 GiB. With the two samples of 100 bytes the payload is
    // 4294967480 bytes, 184 over 2^32.
    w.writer->AddPayloadOffsetForTesting(0xFFFFFFF0);
    ASSERT_TRUE(w.Video(kFps + 1, kFps + 1));
    bytes = w.Complete();
    const IsoBox co64 = Find(bytes, std::string(kVideoTables) + "co64");
    EXPECT_EQ(ReadBig(bytes, co64.BodyOffset() + 4, 4), 2u);
    // The first sample has not moved although the header doubled, because the header grew towards
    // the front of the file.
    EXPECT_EQ(ReadBig(bytes, co64.BodyOffset() + 8, 8), mdat.BodyOffset());
    EXPECT_EQ(ReadBig(bytes, co64.BodyOffset() + 16, 8),
              mdat.BodyOffset() + uint64_t(0xFFFFFFF0) + 100);
    // The 16-byte header starts where the 8-byte box before the `mdat` was.
    const uint64_t header = mdat.offset - 8;
    // A 32-bit size of 1 says that the real size follows the type as a 64-bit number.
    EXPECT_EQ(ReadBig(bytes, header, 4), 1u);
    EXPECT_EQ(std::string(bytes.begin() + header + 4, bytes.begin() + header + 8), "mdat");
    // The box size counts its own header, now 16 bytes instead of 8.
    EXPECT_EQ(ReadBig(bytes, header + 8, 8), uint64_t(0xFFFFFFF0) + 200 + 16);
  }
}

TEST(Mp4WriterTest, RefusedAndIgnoredPackets) {
  WriterUnderTest w(kContainerMp4, 0);
  ASSERT_TRUE(w.writer->Begin());
  // One buffer serves all cases; `packet.size` decides how much of it is offered. Each step below
  // first repairs the previous fault, so a refusal can only come from the newly set one.
  std::vector<uint8_t> bytes(10000001, 1);
  EncodedPacket packet;
  packet.presentationTime = 0;
  packet.decodingTime = 0;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 0;
  packet.data = bytes.data();
  packet.size = 10;
  EXPECT_FALSE(w.writer->WritePacket(packet, w.video));  // time base 1/0
  packet.timeBaseNum = 0;
  packet.timeBaseDen = kFps;
  EXPECT_FALSE(w.writer->WritePacket(packet, w.video));  // time base 0/25
  packet.timeBaseNum = 1;
  // Only streams 0 and 1 exist.
  EXPECT_FALSE(w.writer->WritePacket(packet, 5));
  packet.size = bytes.size();
  EXPECT_FALSE(w.writer->WritePacket(packet, w.video));
  packet.size = 0;
  // An empty packet counts as success but stores nothing, so a caller need not filter such packets
  // out.
  EXPECT_TRUE(w.writer->WritePacket(packet, w.video));
  // Refused packets are not failed writes: Finish, called in here, still has to answer true.
  const auto file = w.Complete();
  // None of them was stored: the file holds no track.
  EXPECT_EQ(BoxTypes(TopLevelBoxes(file)), "ftyp free mdat moov");
  EXPECT_FALSE(Has(file, "moov/trak"));

  // The oversized packet is the diagnostic record.
  char id[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDiagnosticRecordKey, "ID", "", id);
  EXPECT_STREQ("PKT_SZ: 10000001", id);
}

TEST(Mp4WriterTest, Mp4RewritesOnVideoPacketsOncePerSecondOfTheClock) {
  // Real time would make the number of rewrites depend on the speed of the machine. The returned
  // guard has to stay alive for the whole test.
  auto restore = runloop::Main().UseVirtualClockForTesting(0);
  WriterUnderTest w(kContainerMp4, 3000);
  ASSERT_TRUE(w.writer->Begin());
  // Until the first rewrite the `moov` placeholder is empty.
  EXPECT_EQ(ReadBig(w.SoFar(), 32, 4), 0u);
  ASSERT_TRUE(w.Audio());
  EXPECT_EQ(StszCount(w.SoFar()), -1);
  // The first video packet rewrites at once, at clock time 0.
  ASSERT_TRUE(w.Video(0, 0));
  // The rewrite comes in second 0 of the clock, so the writer must not start out as if second 0
  // had already been served.
  EXPECT_EQ(StszCount(w.SoFar(), "trak"), 1);
  ASSERT_TRUE(w.Video(1, 1));
  ASSERT_TRUE(w.Audio());
  // 999 ms is still second 0, so the next two video packets leave the header alone; one more
  // millisecond makes it second 1.
  runloop::Main().AdvanceClockForTesting(999);
  ASSERT_TRUE(w.Video(2, 2));
  EXPECT_EQ(StszCount(w.SoFar(), "trak"), 1);
  runloop::Main().AdvanceClockForTesting(1);
  ASSERT_TRUE(w.Audio());  // sound packets never rewrite
  EXPECT_EQ(StszCount(w.SoFar(), "trak"), 1);
  ASSERT_TRUE(w.Video(3, 3));
  const auto bytes = w.SoFar();
  // The rewrite includes the packet that caused it, and also all the sound stored since the last
  // one.
  EXPECT_EQ(StszCount(bytes, "trak"), 4);
  EXPECT_EQ(StszCount(bytes, "trak#1"), 3);
  EXPECT_EQ(Find(bytes, "mdat").size, 8u + 4 * 100 + 3 * 20);
}

TEST(Mp4WriterTest, MovRewritesOncePerSecondOfVideoTime) {
  WriterUnderTest w(kContainerMov, 3000);
  ASSERT_TRUE(w.writer->Begin());
  // Frames 0 to 24 lie in second 0, which causes no rewrite in this flavour, unlike the first
  // packet of an MP4. No virtual clock is needed, because only the packets' times count.
  for (int frame = 0; frame < kFps; ++frame)
    ASSERT_TRUE(w.Video(frame, frame));
  EXPECT_EQ(StszCount(w.SoFar()), -1);
  ASSERT_TRUE(w.Video(kFps, kFps));  // 1 s
  // Frames 0 to 25 are 26 samples, including the one that reached the full second.
  EXPECT_EQ(StszCount(w.SoFar()), kFps + 1);
  for (int frame = kFps + 1; frame < 2 * kFps; ++frame)
    ASSERT_TRUE(w.Video(frame, frame));
  EXPECT_EQ(StszCount(w.SoFar()), kFps + 1);
  ASSERT_TRUE(w.Video(2 * kFps, 2 * kFps));  // 2 s
  EXPECT_EQ(StszCount(w.SoFar()), 2 * kFps + 1);
}

TEST(Mp4WriterTest, MoovOutgrowingItsReserveGoesBehindTheSamples) {
  auto restore = runloop::Main().UseVirtualClockForTesting(0);
  WriterUnderTest w(kContainerMp4, 2000);
  ASSERT_TRUE(w.writer->Begin());
  ASSERT_TRUE(w.Video(0, 0, true, 10));
  EXPECT_EQ(StszCount(w.SoFar()), 1);  // the first `moov` fits
  // Each step moves the clock by a whole second, so every video packet asks for a rewrite. The
  // sizes all differ, so `stsz` has to list each sample and the `moov` keeps growing until it
  // passes 2000 bytes.
  for (int i = 1; i < 200; ++i) {
    runloop::Main().AdvanceClockForTesting(1000);
    ASSERT_TRUE(w.Video(i, i, false, 10 + i));
    ASSERT_TRUE(w.Audio(20 + i));
  }
  // Rewrites that no longer fit left the last `moov` that did, and nothing else was touched.
  auto bytes = w.SoFar();
  const int64_t kept = StszCount(bytes);
  EXPECT_GT(kept, 1);
  EXPECT_LT(kept, 200);
  // The `mdat` size was patched at the last video packet; sound written after it follows.
  auto boxes = TopLevelBoxes(bytes);
  // Sound bytes behind the patched `mdat` would be read as further boxes; only the first five are
  // meaningful.
  boxes.resize(5);
  EXPECT_EQ(BoxTypes(boxes), "ftyp moov free free mdat");
  bytes = w.Complete();
  boxes = TopLevelBoxes(bytes);
  ASSERT_EQ(BoxTypes(boxes), "ftyp free free mdat moov");
  // The outdated `moov` and its covering `free` box became a single `free` box of the full
  // reserve, so a reader finds only the complete `moov` at the end.
  EXPECT_EQ(boxes[1].size, 2000u);
  EXPECT_EQ(StszCount(bytes), 200);
  EXPECT_EQ(StszCount(bytes, "trak#1"), 199);
}

TEST(Mp4WriterTest, FullDiskFailsThePacketsAndTheOutputLeavesNoFile) {
  const std::string folder = TempPath("exports");
  // A folder of its own, so that the final check sees every file the output may leave, including
  // temporary ones.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/movie.mp4";
  ExportSettings settings = Settings(kContainerMp4);
  settings.expectedFrameCount = 50;
  auto output = MakeCounted<VideoOutputFile>(settings, false, path.c_str());
  ASSERT_EQ(output->GetWriterKind(), kWriterKindMp4Family);
  // The output's writer for MP4 settings is the MP4 writer.
  auto* writer = static_cast<Mp4Writer*>(output->GetWriter());
  ASSERT_EQ(writer->AddVideoTrack(320, 240, kFps), 0);
  ASSERT_TRUE(writer->Begin());
  {
    // Applies to this block only, which includes Finish; the output is dropped after it.
    FileSizeLimitForTesting limit(20000);
    std::vector<uint8_t> bytes(1000, 7);
    EncodedPacket packet;
    packet.timeBaseDen = kFps;
    packet.flags = kPacketKeyFrame;
    packet.data = bytes.data();
    packet.size = bytes.size();
    int written = 0;
    for (; written < 100; ++written) {
      packet.presentationTime = packet.decodingTime = written;
      if (!writer->WritePacket(packet, 0))
        break;
    }
    // Twenty payloads of 1000 bytes would use up the limit without the boxes in front, so the
    // twentieth packet (index 19) has to fail at the latest.
    EXPECT_LT(written, 20);
    packet.size = 1;
    // A failure is remembered: after it even a single byte is refused, and Finish reports it too.
    EXPECT_FALSE(writer->WritePacket(packet, 0));
    EXPECT_FALSE(output->Finish());
  }
  output.Reset();
  EXPECT_TRUE(FolderEntries(folder).empty());
}

}  // namespace
