// The DVD VOB writer: its pack layout read back byte by byte from hand-made packets, and real
// MPEG-2 and AC-3 exports that ffprobe, dvdauthor and lsdvd read.

#include "export/vob/vob_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/output/output_file_handle.h"
#include "export/output/output_file_sinks.h"
#include "export/output/stream_openers.h"
#include "export/output/video_output_file.h"
#include "export/settings/export_codecs.h"
#include "export/vob/dvd_settings_for_testing.h"
#include "export/vob/vob_file_name.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FolderEntries;
using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using Bytes = std::vector<uint8_t>;

constexpr size_t kPack = 2048;

uint32_t Big(const Bytes& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = value << 8 | bytes[at + size_t(i)];
  return value;
}

int64_t TimeStampAt(const Bytes& bytes, size_t at) {
  return (int64_t(bytes[at] & 0x0E) << 29) | (int64_t(bytes[at + 1]) << 22) |
         (int64_t(bytes[at + 2] >> 1) << 15) | (int64_t(bytes[at + 3]) << 7) | (bytes[at + 4] >> 1);
}

bool IsNavPack(const Bytes& file, size_t pack) {
  return Big(file, pack + 14, 4) == 0x000001BB;
}

// Where the packet after the pack header starts (past its stuffing).
size_t PacketStart(const Bytes& file, size_t pack) {
  return pack + 14 + (file[pack + 13] & 0x07);
}

// The packs of `file` in their order; every one must be a whole pack opened by a pack header.
std::vector<size_t> Packs(const Bytes& file) {
  EXPECT_EQ(file.size() % kPack, 0u);
  std::vector<size_t> packs;
  for (size_t at = 0; at + kPack <= file.size(); at += kPack) {
    EXPECT_EQ(Big(file, at, 4), 0x000001BAu) << "pack at " << at;
    packs.push_back(at);
  }
  return packs;
}

// A packet of `size` bytes of `fill`, at `time` of `timeBaseDen`ths of a second.
struct TestPacket {
  Bytes data;
  EncodedPacket packet;
  TestPacket(size_t size, int64_t time, int32_t timeBaseDen, uint32_t flags, uint8_t fill)
      : data(size, fill) {
    packet.presentationTime = time;
    packet.decodingTime = time;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = timeBaseDen;
    packet.flags = flags;
    packet.data = data.data();
    packet.size = data.size();
  }
};

class VobPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = TempPath("packs.vob");
    ASSERT_TRUE(handle.Open(path.c_str()));
    writer = std::make_unique<VobWriter>(&handle, DvdSettingsForTesting());
  }

  void Video(size_t size, int64_t frame, uint32_t flags) {
    TestPacket p(size, frame, 25, flags, 0x11);
    EXPECT_TRUE(writer->WritePacket(p.packet, kVobVideoStream));
  }
  void Sound(size_t size, int64_t sample) {
    TestPacket p(size, sample, 48000, kPacketKeyFrame, 0x22);
    EXPECT_TRUE(writer->WritePacket(p.packet, kVobSoundStream));
  }
  void SubPicture(size_t size, int64_t time90k = 0) {
    TestPacket p(size, time90k, 90000, kPacketKeyFrame, 0x33);
    EXPECT_TRUE(writer->WritePacket(p.packet, kVobSubPictureStream));
  }
  Bytes Written() const { return ReadFileBytes(handle.TempPath()); }
  Bytes Complete() {
    writer.reset();
    EXPECT_TRUE(handle.Commit());
    return ReadFileBytes(path);
  }

  std::string path;
  OutputFileHandle handle;
  std::unique_ptr<VobWriter> writer;
};

// Sound packs (private stream 1, sub-stream 0x80) in `file`.
int SoundPacks(const Bytes& file) {
  int count = 0;
  for (size_t pack : Packs(file)) {
    const size_t at = PacketStart(file, pack);
    if (Big(file, at, 4) == 0x000001BD && file[at + 9 + file[at + 8]] == 0x80)
      ++count;
  }
  return count;
}

TEST_F(VobPackTest, VideoObjectUnitsOpenWithFilledNavigationPacks) {
  // Two groups of 15 pictures at 25 fps: key frames of 6000 bytes, P pictures of 2500.
  for (int64_t frame = 0; frame < 30; ++frame) {
    const bool key = frame % 15 == 0;
    Video(key ? 6000 : 2500, frame, key ? kPacketKeyFrame : kVideoPacketP);
  }
  EXPECT_EQ(writer->GetPtsOffset(), 10321);
  const Bytes file = Complete();
  const std::vector<size_t> packs = Packs(file);
  ASSERT_GT(packs.size(), 3u);
  ASSERT_TRUE(IsNavPack(file, 0));
  EXPECT_EQ(Big(file, 1031, 4), 0u);  // the first navigation pack's SCR
  EXPECT_EQ(Big(file, 1035, 4), 0u);  // and its block number

  std::vector<size_t> navPacks;
  std::vector<int> timeStampHeaderBytes;
  for (size_t i = 0; i < packs.size(); ++i) {
    const size_t pack = packs[i];
    if (IsNavPack(file, pack)) {
      navPacks.push_back(i);
      // The unit's end address is its last pack: the one before the next navigation pack.
      size_t next = i + 1;
      while (next < packs.size() && !IsNavPack(file, packs[next]))
        ++next;
      EXPECT_EQ(Big(file, pack + 1039, 4), next - 1 - i) << "end address of pack " << i;
      // Every VOB video start PTM is twice the offset; every VOBU's end time was patched in:
      // the last picture (29) plus one, in 90 kHz, plus the offset.
      EXPECT_EQ(Big(file, pack + 1075, 4), 20642u);
      EXPECT_EQ(Big(file, pack + 1079, 4), 30u * 3600 + 10321);
      EXPECT_EQ(Big(file, pack + 45, 4), i) << "block number";
      EXPECT_EQ(Big(file, pack + 1035, 4), i);
      EXPECT_EQ(Big(file, pack + 1055, 2), 1u) << "VOB id";
      // A VOBU other than the first begins with its key frame, time stamps and all.
      if (i > 0) {
        ASSERT_LT(i + 1, packs.size());
        EXPECT_EQ(file[packs[i + 1] + 14 + 7] & 0xC0, 0xC0) << "pack " << i + 1;
      }
      continue;
    }
    const size_t at = PacketStart(file, pack);
    if (Big(file, at, 4) == 0x000001E0 && (file[at + 7] & 0xC0) == 0xC0) {
      timeStampHeaderBytes.push_back(9 + file[at + 8]);
      EXPECT_EQ(TimeStampAt(file, at + 9) - 10321,
                int64_t(timeStampHeaderBytes.size() - 1) * 15 * 3600);
    }
  }
  // The first key frame's header carries the P-STD buffer, the second's does not; no other
  // video header has time stamps.
  EXPECT_EQ(timeStampHeaderBytes, (std::vector<int>{22, 20}));
  ASSERT_EQ(navPacks.size(), 2u);
  // The second VOBU's time code: frame 15 at 25 fps.
  EXPECT_EQ(Big(file, packs[navPacks[1]] + 69, 4), 0x00000055u);
  EXPECT_EQ(Big(file, packs[navPacks[0]] + 69, 4), 0x00000040u);
  // The first unit's next-VOBU entry points at the second; the last's points nowhere.
  EXPECT_EQ(Big(file, packs[navPacks[0]] + 1345, 4) & 0x3FFFFFFF, navPacks[1] - navPacks[0]);
  EXPECT_EQ(Big(file, packs[navPacks[1]] + 1265, 4), 0xBFFFFFFFu);
  EXPECT_EQ(Big(file, packs[navPacks[1]] + 1341, 4), 0xBFFFFFFFu);
  EXPECT_EQ(Big(file, packs[navPacks[1]] + 1345, 4), 0xBFFFFFFFu);
  // The last video pack ends the sequence.
  bool sequenceEnd = false;
  for (size_t i = 0; i + 4 <= file.size(); ++i)
    sequenceEnd = sequenceEnd || Big(file, i, 4) == 0x000001B7;
  EXPECT_TRUE(sequenceEnd);
}

TEST_F(VobPackTest, SubPicturesFillWholePacks) {
  Video(6000, 0, kPacketKeyFrame);
  const size_t sizes[] = {2016, 2017, 2015, 2014, 2013, 2012, 2011, 2010};
  for (size_t size : sizes)
    SubPicture(size);
  const Bytes file = Complete();
  // Per sub-picture pack: data bytes, the padding packet's length field (-1: none) and the pack
  // header's stuffing.
  struct Shape {
    uint32_t data;
    int64_t padding;
    int stuffing;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> shapes;
  for (size_t pack : Packs(file)) {
    const size_t at = PacketStart(file, pack);
    if (Big(file, at, 4) != 0x000001BD || file[at + 9 + file[at + 8]] != 0x20)
      continue;
    const size_t header = 9 + file[at + 8] + 1;
    const uint32_t data = Big(file, at + 4, 2) + 6 - uint32_t(header);
    const size_t after = at + header + data;
    const int64_t padding = after < pack + kPack && Big(file, after, 4) == 0x000001BE
                                ? int64_t(Big(file, after + 4, 2))
                                : -1;
    shapes.push_back({data, padding, file[pack + 13] & 0x07});
  }
  const std::vector<Shape> expected = {
      {2016, -1, 0}, {2016, -1, 0}, {1, 2017, 0},  {2015, -1, 1}, {2014, -1, 2},
      {2013, -1, 3}, {2012, -1, 4}, {2011, -1, 5}, {2010, 0, 0},
  };
  EXPECT_EQ(shapes, expected);
}

// A sub-picture shows at its own time, not at the latest picture's.
TEST_F(VobPackTest, SubPicturesCarryTheirOwnTime) {
  Video(6000, 0, kPacketKeyFrame);
  Video(2500, 1, kVideoPacketP);
  SubPicture(100, 135000);
  const Bytes file = Complete();
  std::vector<int64_t> times;
  for (size_t pack : Packs(file)) {
    const size_t at = PacketStart(file, pack);
    if (Big(file, at, 4) == 0x000001BD && file[at + 9 + file[at + 8]] == 0x20)
      times.push_back(TimeStampAt(file, at + 9) - 10321);  // less the settings' PTS offset
  }
  EXPECT_EQ(times, std::vector<int64_t>{135000});
}

TEST_F(VobPackTest, SoundPacksFollowTheBuffer) {
  Video(6000, 0, kPacketKeyFrame);
  // After each packet: the sound packs written so far. 4070 bytes are buffered after the second
  // packet, two packs' worth, yet only one pack goes out; the fourth packet does not fit beside
  // what waits, so a pack makes room first.
  const struct {
    size_t size;
    int packs;
  } steps[] = {{2000, 0}, {2070, 1}, {100, 2}, {3990, 4}, {10, 4}};
  size_t total = 0;
  int64_t sample = 0;
  for (const auto& step : steps) {
    Sound(step.size, sample);
    sample += 1536;
    total += step.size;
    EXPECT_EQ(SoundPacks(Written()), step.packs) << "after " << step.size;
  }
  const Bytes file = Complete();
  // Every sound byte is in the file, and the sound packs are whole.
  size_t soundBytes = 0;
  for (size_t pack : Packs(file)) {
    const size_t at = PacketStart(file, pack);
    if (Big(file, at, 4) != 0x000001BD || file[at + 9 + file[at + 8]] != 0x80)
      continue;
    const size_t header = 9 + file[at + 8] + 4;
    soundBytes += Big(file, at + 4, 2) + 6 - header;
    if (soundBytes == 2012) {
      EXPECT_EQ(file[at + 6], 0x80) << "the first sound pack's flags";
      EXPECT_EQ(header, 22u);
    }
  }
  EXPECT_EQ(soundBytes, total);
}

TEST(VobTimeCodeTest, FramesBecomeBcdTimeCodes) {
  const struct {
    int64_t frame;
    bool ntsc;
    uint8_t code[4];
  } cases[] = {
      {0, false, {0x00, 0x00, 0x00, 0x40}},
      {((1 * 60 + 2) * 60 + 3) * 25 + 4, false, {0x01, 0x02, 0x03, 0x44}},
      {0, true, {0x00, 0x00, 0x00, 0xC0}},
      {29, true, {0x00, 0x00, 0x00, 0xC0 | 0x29}},
      {107892, true, {0x01, 0x00, 0x00, 0xC0 | 0x12}},
  };
  for (const auto& c : cases) {
    uint8_t code[4] = {};
    VobWriter::TimeCode(c.frame, c.ntsc, code);
    EXPECT_EQ(memcmp(code, c.code, 4), 0)
        << c.frame << (c.ntsc ? " at 29.97: " : " at 25: ") << std::hex << int(code[0]) << " "
        << int(code[1]) << " " << int(code[2]) << " " << int(code[3]);
  }
}

TEST(VobFileNameTest, PatternsTakeTwoNumbersAtMost) {
  const struct {
    const char* pattern;
    const char* name;
  } cases[] = {
      {"VTS_%02d_%d.VOB", "VTS_01_7.VOB"},
      {"%d_%d", "1_7"},
      {"%s%n%x", "%s%n%x"},
      {"100%%", "100%"},
      {"%d-%d-%d", "1-7-%d"},
      {"%-3u|%3i", "1  |  7"},
      {"%", "%"},
      {"%1234d", "%1234d"},
  };
  for (const auto& c : cases) {
    char name[kVobFileNameSize];
    ASSERT_TRUE(FormatVobFileName(c.pattern, 1, 7, name)) << c.pattern;
    EXPECT_STREQ(name, c.name) << c.pattern;
  }
  char name[kVobFileNameSize];
  EXPECT_TRUE(FormatVobFileName(std::string(259, 'a').c_str(), 1, 2, name));
  EXPECT_FALSE(FormatVobFileName(std::string(260, 'a').c_str(), 1, 2, name));
  EXPECT_FALSE(FormatVobFileName("%300d", 1, 2, name));
  EXPECT_STREQ(name, "");
}

// Real exports: MPEG-2 video from FFmpeg's encoder and AC-3 sound through the output's openers.
class VobExportTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 720;
  static constexpr int32_t kHeight = 576;

  void SetUp() override {
    folder = TempPath("dvd");
    mkdir(folder.c_str(), 0700);
    if (!FfmpegLibrary::Instance()->api.avcodec_open2)
      GTEST_SKIP() << "no FFmpeg";
  }

  // Opens the output at `name` in the folder, its streams and writer.
  void Open(const char* name, const ExportSettings& settings = DvdSettingsForTesting()) {
    path = folder + "/" + name;
    output = MakeCounted<VideoOutputFile>(settings, false, path.c_str());
    ASSERT_EQ(output->GetWriterKind(), kWriterKindVob);
    VideoFrameDescription format;
    format.format = LImageFormat::Make(9, kWidth, kHeight);
    format.frameRate = 25;
    OpenVideoOutputVideoEncoder(&video, output, format);
    OpenVideoOutputAudioEncoder(&sound, output, 48000, 2);
    ASSERT_FALSE(video.Get()->HasError());
    ASSERT_FALSE(sound->HasError());
    ASSERT_TRUE(output->GetWriter()->Begin());
  }

  // Frames `first` to `end` - 1 and as much sound; false once the video sink refuses a frame.
  bool Feed(int end, int first = 0) {
    LImageBuffer frame;
    std::vector<float> block(1920 * 2);
    for (int i = first; i < end; ++i) {
      if (!PaintMovingYuvFrame(frame, kWidth, kHeight, i) || !video.WriteFrame(frame, i * 40))
        return false;
      for (size_t s = 0; s < 1920; ++s)
        block[2 * s] = block[2 * s + 1] = float(0.3 * std::sin(double(i * 1920 + int(s)) * 0.05));
      sound->Write(block.data(), 1920);
    }
    return true;
  }

  // Finishes both sinks; the output's answer.
  bool Finish() {
    const bool videoDone = video.Get()->Finish();
    const bool soundDone = FinishSink(sound);
    video.Reset();
    sound.Reset();
    output = LCountedPtr<VideoOutputFile>();
    return videoDone && soundDone;
  }

  std::string folder;
  std::string path;
  LCountedPtr<VideoOutputFile> output;
  LVideoSink video{kSinkFailed};
  LSoundSink sound;
};

std::string Probe(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                     "-show_entries", "format=duration", "-of", "csv=p=0", path},
                    &out),
            0);
  return out;
}

// The duration, the last line of Probe's answer.
double ProbedDuration(const std::string& probe) {
  const size_t lineStart = probe.rfind('\n', probe.size() - 2);
  return atof(probe.c_str() + (lineStart == std::string::npos ? 0 : lineStart + 1));
}

std::string DecodeErrors(const std::string& path) {
  std::string err;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
  return err;
}

TEST_F(VobExportTest, AnExportPlaysAndAuthors) {
  Open("title.vob");
  ASSERT_TRUE(Feed(75));
  ASSERT_TRUE(Finish());
  const Bytes file = ReadFileBytes(path);
  const std::vector<size_t> packs = Packs(file);
  ASSERT_FALSE(packs.empty());
  EXPECT_TRUE(IsNavPack(file, 0));
  // 75 frames in groups of 15: five units, each opened by its navigation pack.
  int navPacks = 0;
  for (size_t pack : packs)
    navPacks += IsNavPack(file, pack) ? 1 : 0;
  EXPECT_EQ(navPacks, 5);

  const std::string probe = Probe(path);
  EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
  EXPECT_NE(probe.find("ac3\n"), std::string::npos) << probe;
  EXPECT_NEAR(ProbedDuration(probe), 3.0, 0.04) << probe;
  EXPECT_EQ(DecodeErrors(path), "");

  const std::string dvd = folder + "/DVD";
  std::string log;
  ASSERT_EQ(RunTool({"dvdauthor", "-o", dvd, "-t", path}, nullptr, &log), 0) << log;
  setenv("VIDEO_FORMAT", "PAL", 1);
  ASSERT_EQ(RunTool({"dvdauthor", "-o", dvd, "-T"}, nullptr, &log), 0) << log;
  unsetenv("VIDEO_FORMAT");
  std::string titles;
  ASSERT_EQ(RunTool({"lsdvd", dvd}, &titles, &log), 0) << log;
  EXPECT_NE(titles.find("Title: 01, Length: 00:00:03"), std::string::npos) << titles;
  EXPECT_EQ(titles.find("Title: 02"), std::string::npos) << titles;
}

TEST_F(VobExportTest, APastTheSplitSizeGoesOnInNumberedFiles) {
  Open("VTS_01_1.VOB");
  auto* writer = static_cast<VobWriter*>(output->GetWriter());
  writer->SetSplitSizeForTesting(100000);
  ASSERT_TRUE(Feed(75));
  ASSERT_TRUE(Finish());
  std::vector<std::string> names = FolderEntries(folder);
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 3u);
  Bytes joined;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = "VTS_01_" + std::to_string(i + 1) + ".VOB";
    ASSERT_EQ(names[i], name);
    const Bytes file = ReadFileBytes(folder + "/" + name);
    ASSERT_FALSE(file.empty()) << name;
    // Every navigation pack of every part carries its file's end time.
    for (size_t pack : Packs(file)) {
      if (IsNavPack(file, pack)) {
        EXPECT_NE(Big(file, pack + 1079, 4), 0u) << name << " pack " << pack / kPack;
      }
    }
    joined.insert(joined.end(), file.begin(), file.end());
  }
  // The parts joined are the whole title.
  const std::string whole = folder + "/whole.vob";
  ASSERT_TRUE(tarvel::test::WriteFileBytes(whole, joined));
  EXPECT_NEAR(ProbedDuration(Probe(whole)), 3.0, 0.04);
}

TEST_F(VobExportTest, AFailedOrCancelledExportLeavesNoPart) {
  {
    Open("VTS_01_1.VOB");
    auto* writer = static_cast<VobWriter*>(output->GetWriter());
    writer->SetSplitSizeForTesting(100000);
    ASSERT_TRUE(Feed(30));
    ASSERT_STRNE(writer->GetFileName(), "VTS_01_1.VOB");
    // The disk fills up while the second part is written.
    FileSizeLimitForTesting limit(1000);
    EXPECT_FALSE(Feed(60, 30));
    EXPECT_FALSE(Finish());
  }
  EXPECT_TRUE(FolderEntries(folder).empty());
  Open("VTS_01_1.VOB");
  static_cast<VobWriter*>(output->GetWriter())->SetSplitSizeForTesting(100000);
  ASSERT_TRUE(Feed(40));
  video.Reset();
  sound.Reset();
  output = LCountedPtr<VideoOutputFile>();
  EXPECT_TRUE(FolderEntries(folder).empty());
}

}  // namespace
