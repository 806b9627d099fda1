// The DVD program-stream output: the pack scanner on hand-made packs, the split writer on
// sequences of navigation and video packs, and whole DVD exports of the encode job read back with
// ffprobe, ffmpeg and dvdauthor.

#include "export/dvd/dvd_pack_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "export/job/ffmpeg_encode_job.h"
#include "export/settings/export_codecs.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"

namespace {

using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FolderEntries;
using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

using Bytes = std::vector<uint8_t>;

constexpr size_t kPack = kDvdPackBytes;

void PutTimeStamp(uint8_t* p, uint8_t marker, uint64_t ts) {
  p[0] = uint8_t(marker | ((ts >> 29) & 0x0E) | 1);
  p[1] = uint8_t(ts >> 22);
  p[2] = uint8_t(((ts >> 14) & 0xFE) | 1);
  p[3] = uint8_t(ts >> 7);
  p[4] = uint8_t(((ts << 1) & 0xFE) | 1);
}

// A pack: an MPEG-2 pack header, then the packet `code` filling the pack (a navigation pack's
// body, or an MPEG-2 packet header with `pts` when not 0), its payload bytes all `fill`.
Bytes MakePack(uint8_t code, uint64_t pts = 0, uint8_t fill = 0) {
  Bytes pack(kPack, fill);
  const uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
  memcpy(pack.data(), header, sizeof header);
  const uint8_t start[4] = {0, 0, 1, code};
  memcpy(pack.data() + 14, start, 4);
  const size_t length = kPack - 20;
  pack[18] = uint8_t(length >> 8);
  pack[19] = uint8_t(length);
  if (code != 0xBF) {
    pack[20] = 0x81;
    pack[21] = pts ? 0x80 : 0;
    pack[22] = pts ? 5 : 0;
    if (pts)
      PutTimeStamp(&pack[23], 0x20, pts);
  }
  return pack;
}

// One call of the write callback per pack of `sequence`: N a navigation pack, V a video pack
// (numbered in its payload), A a sound pack.
Bytes WriteSequence(DvdPackOutput& output, const std::string& sequence) {
  Bytes all;
  uint8_t number = 0;
  for (char kind : sequence) {
    Bytes pack = kind == 'N'   ? MakePack(0xBF, 0, ++number)
                 : kind == 'A' ? MakePack(0xC0, 0, ++number)
                               : MakePack(0xE0, 9000, ++number);
    EXPECT_EQ(output.WriteDvdPacks(pack.data(), int(kPack)), int(kPack));
    all.insert(all.end(), pack.begin(), pack.end());
  }
  return all;
}

class DvdPackOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempPath("dvd");
    mkdir(folder.c_str(), 0700);
  }

  ExportSettings Settings(const char* pattern, bool titleOnly = false, uint8_t title = 3) {
    ExportSettings settings;
    settings.containerId = kContainerDvd;
    strcpy(settings.dvdFileNamePattern, pattern);
    settings.dvdPatternTakesTitleOnly = titleOnly;
    settings.dvdTitle = title;
    return settings;
  }

  std::string folder;
};

TEST(ProgramStreamScanner, ReadsHeadersAndStopsWhereItMust) {
  const DvdScanPlace place{0, 10 * kPack, 1, DvdPackOutput::kSplitBytes};
  uint32_t code = 0;
  {
    // An MPEG-1 video packet: stuffing, a buffer field, then PTS and DTS.
    Bytes pack = MakePack(0xE0);
    const uint8_t fields[] = {0xFF, 0xFF, 0x40, 0x00};
    memcpy(&pack[20], fields, sizeof fields);
    PutTimeStamp(&pack[24], 0x30, 0x1FFFFFFFFull);
    PutTimeStamp(&pack[29], 0x10, 45000);
    DvdVobuRecord record;
    EXPECT_GE(ScanProgramStreamPack(pack.data(), 0, &code, &record, place), 2044);
    EXPECT_EQ(record.firstVideoPts, 0x1FFFFFFFFull);
    EXPECT_EQ(record.lastVideoPts, 0x1FFFFFFFFull);
    EXPECT_EQ(record.firstDts, 45000u);
    EXPECT_EQ(record.firstVideoByte, 10 * kPack);
  }
  {
    // A sub-picture ends the walk at its sub-stream id; sound (sub-stream 0x80) counts from the
    // navigation pack's sector.
    Bytes pack = MakePack(0xBD, 3600);
    pack[28] = 0x20;
    EXPECT_EQ(ScanProgramStreamPack(pack.data(), 0, &code, nullptr, place), 28);
    pack[28] = 0x80;
    DvdVobuRecord record;
    record.navSector = 7;
    EXPECT_GE(ScanProgramStreamPack(pack.data(), 0, &code, &record, place), 2044);
    EXPECT_EQ(record.firstAudioSector, 3u);
    EXPECT_EQ(record.firstVideoPts, kDvdPtsUnset);
  }
  {
    // The navigation data: without a record the walk stops at its body.
    const Bytes pack = MakePack(0xBF);
    EXPECT_EQ(ScanProgramStreamPack(pack.data(), 0, &code, nullptr, place), 20);
    EXPECT_EQ(code, kNavigationStartCode);
  }
  {
    // A packet longer than the pack runs on into the next one.
    Bytes pack = MakePack(0xE0);
    pack[18] = 0x0B;
    pack[19] = 0xB8;  // 3000
    EXPECT_EQ(ScanProgramStreamPack(pack.data(), 0, &code, nullptr, place), 20 + 3000);
  }
  // Fields that would lie past the pack end the walk: the buffer is exactly one pack, so any
  // read beyond it is caught by the address sanitizer.
  const struct {
    size_t at;
    Bytes tail;
  } cuts[] = {
      {2042, {0, 0, 1, 0xE0, 0x00, 0x10}},              // header flags beyond the pack
      {2038, {0, 0, 1, 0xE0, 0x00, 0x10, 0x81, 0x80}},  // PTS beyond the pack
      {2040, {0, 0, 1, 0xB3, 0, 0, 0, 0}},              // sequence header flags beyond
      {2043, {0, 0, 1, 0xBD, 0x00}},                    // length beyond
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.at);
    auto pack = std::make_unique<uint8_t[]>(kPack);
    memset(pack.get(), 0, kPack);
    const Bytes lead = MakePack(0xBE);
    memcpy(pack.get(), lead.data(), 20);
    pack[18] = uint8_t((c.at - 20) >> 8);
    pack[19] = uint8_t(c.at - 20);
    memcpy(pack.get() + c.at, c.tail.data(), c.tail.size());
    DvdVobuRecord record;
    EXPECT_LE(ScanProgramStreamPack(pack.get(), 0, &code, &record, place), int32_t(kPack));
    EXPECT_EQ(record.firstVideoPts, kDvdPtsUnset);
  }
}

// Packs split into files of the (lowered) split size on pack boundaries, named from the pattern;
// the table's records locate each navigation pack, also one that a buffered unit carries into the
// next file.
TEST_F(DvdPackOutputTest, SplitsIntoNamedFilesAndLocatesEveryNavigationPack) {
  const ScopedRestore split = DvdPackOutput::SetSplitBytesForTesting(4 * kPack);
  const struct {
    const char* pattern;
    bool titleOnly;
    const char* sequence;
    std::vector<std::string> names;
    std::vector<size_t> packs;
  } cases[] = {
      {"t%d_%d.vob", false, "NVVVV", {"t3_1.vob", "t3_2.vob"}, {4, 1}},
      {"movie.vob", false, "NVVVNVVVV", {"movie.vob", "movie_2.vob", "movie_3.vob"}, {4, 4, 1}},
      {"VTS_%02d_1.VOB", true, "NVVVNV", {"VTS_03_1.VOB", "VTS_03_1_2.VOB"}, {4, 2}},
      {"", false, "NVV", {"out.vob"}, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    const std::string sub = folder + "/" + c.sequence + (c.titleOnly ? "t" : "");
    mkdir(sub.c_str(), 0700);
    std::vector<DvdVobuRecord> table;
    Bytes all;
    {
      DvdPackOutput output(Settings(c.pattern, c.titleOnly), sub + "/out.vob");
      output.SetVobuTable(&table);
      all = WriteSequence(output, c.sequence);
      ASSERT_TRUE(output.Finish(1000));
      EXPECT_EQ(output.VobuCount(),
                size_t(std::count(c.sequence, c.sequence + strlen(c.sequence), 'N')));
    }
    std::vector<Bytes> files;
    Bytes joined;
    for (size_t i = 0; i < c.names.size(); ++i) {
      files.push_back(ReadFileBytes(sub + "/" + c.names[i]));
      EXPECT_EQ(files.back().size(), c.packs[i] * kPack) << c.names[i];
      joined.insert(joined.end(), files.back().begin(), files.back().end());
    }
    EXPECT_EQ(FolderEntries(sub).size(), c.names.size());
    EXPECT_TRUE(joined == all);
    ASSERT_EQ(table.size(), DvdPackOutput::kVobuTableGrowth);
    for (size_t i = 0; table[i].valid; ++i) {
      const DvdVobuRecord& r = table[i];
      ASSERT_GE(r.filePart, 1);
      ASSERT_LE(r.filePart, files.size());
      const Bytes& file = files[r.filePart - 1];
      ASSERT_LT(r.navFileOffset, file.size());
      EXPECT_EQ(file[r.navFileOffset + 17], 0xBF) << "record " << i;
      EXPECT_EQ(Bytes(all.begin() + r.navSector * kPack, all.begin() + (r.navSector + 1) * kPack),
                Bytes(file.begin() + r.navFileOffset, file.begin() + r.navFileOffset + kPack));
    }
  }
}

// Under umask 077 every part is the user's alone.
TEST_F(DvdPackOutputTest, PartsArePrivateUnderUmask077) {
  const ScopedRestore split = DvdPackOutput::SetSplitBytesForTesting(2 * kPack);
  const mode_t mask = umask(077);
  bool finished = false;
  {
    DvdPackOutput output(Settings("private.vob"), folder + "/x");
    WriteSequence(output, "NVNV");
    finished = output.Finish(1000);
  }
  umask(mask);
  ASSERT_TRUE(finished);
  for (const char* name : {"private.vob", "private_2.vob"}) {
    struct stat info;
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
}

TEST_F(DvdPackOutputTest, KeepsWholePacksAndUnitsLargerThanTheBuffer) {
  // A call with a partial pack keeps its whole packs; a unit of more packs than the buffer holds
  // arrives whole and in order.
  std::vector<DvdVobuRecord> table;
  Bytes all;
  {
    DvdPackOutput output(Settings("big.vob"), folder + "/x");
    output.SetVobuTable(&table);
    Bytes nav = MakePack(0xBF);
    nav.resize(kPack + 1000, 7);
    EXPECT_EQ(output.WriteDvdPacks(nav.data(), int(nav.size())), int(nav.size()));
    nav.resize(kPack);
    all = nav;
    std::string sequence(DvdPackOutput::kPackBufferBytes / kPack + 20, 'V');
    Bytes rest = WriteSequence(output, sequence + "NV");
    all.insert(all.end(), rest.begin(), rest.end());
    ASSERT_TRUE(output.Finish(2000));
  }
  EXPECT_TRUE(ReadFileBytes(folder + "/big.vob") == all);
  EXPECT_EQ(table[1].navSector, DvdPackOutput::kPackBufferBytes / kPack + 21);
  // The end time counts from the stream's first picture.
  EXPECT_EQ(table[0].firstVideoPts, 9000u);
  EXPECT_EQ(table[1].lastVideoPts, 9000u + 2000u * 90);
}

// A part that cannot be opened ends the output; an output never finished leaves nothing.
TEST_F(DvdPackOutputTest, FailedOrUnfinishedOutputLeavesNoPart) {
  const ScopedRestore split = DvdPackOutput::SetSplitBytesForTesting(2 * kPack);
  {
    DvdPackOutput output(Settings("%d/%d.vob"), folder + "/x");
    const Bytes pack = MakePack(0xBF);
    EXPECT_EQ(output.WriteDvdPacks(pack.data(), int(kPack)), int(kPack));
    EXPECT_LT(output.WriteDvdPacks(nullptr, 0), 0);  // the flush finds no folder "3"
    EXPECT_LT(output.WriteDvdPacks(pack.data(), int(kPack)), 0);
    EXPECT_FALSE(output.Finish(0));
  }
  {
    DvdPackOutput output(Settings("gone%d_%d.vob"), folder + "/x");
    WriteSequence(output, "NVVNVV");
    EXPECT_EQ(output.PartPaths().size(), 2u);
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

// ffprobe's "pts,pos" lines of the video packets, in file order.
std::vector<std::pair<uint64_t, uint64_t>> ProbeVideoPackets(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts,pos", "-of", "csv=p=0", path},
                    &out),
            0);
  std::vector<std::pair<uint64_t, uint64_t>> packets;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos)
      packets.emplace_back(std::stoull(line.substr(0, comma)), std::stoull(line.substr(comma + 1)));
  }
  return packets;
}

class DvdExportTest : public DvdPackOutputTest {
 protected:
  // A PAL DVD export of `frames` moving frames with a sine, into `pattern` in the folder.
  // Without `close` the job is released unclosed: the export is cancelled.
  bool Export(const char* pattern,
              int frames,
              std::vector<DvdVobuRecord>* table,
              bool close = true) {
    ExportSettings settings = Settings(pattern, false, 1);
    settings.dvdVideoCodec = kCodecMpeg2Video;
    settings.dvdVideoBitRate = 6000;
    settings.dvdVideoMaxRate = 8000;
    settings.dvdAudioBitRate = 192;
    settings.dvdPal = 1;
    LCountedPtr<FfmpegEncodeJob> job = MakeCounted<FfmpegEncodeJob>(settings);
    VideoFrameDescription format;
    format.format = LImageFormat::Make(kImageFormatYuv420, 720, 576);
    format.frameRate = 25;
    if (!job->SetupContainer((folder + "/title.vob").c_str()) ||
        !job->AddVideoStream(format, 0, nullptr) || !job->AddSoundStream(48000, 2))
      return false;
    job->SetDvdVobuTable(table, int64_t(frames) * 40);
    if (!job->Begin())
      return false;
    LImageBuffer frame;
    std::vector<float> sound(1920 * 2);
    for (int i = 0; i < frames; ++i) {
      if (!PaintMovingYuvFrame(frame, 720, 576, i * 3) ||
          !job->EncodeVideoFrame(frame, int64_t(i) * 40))
        break;
      for (size_t s = 0; s < sound.size(); ++s)
        sound[s] = float(0.3 * std::sin(2 * M_PI * 440 * double(i * 1920 + int(s / 2)) / 48000));
      job->EncodeSound(sound.data(), 1920);
    }
    return close && job->Close();
  }
};

// A split export: whole packs in every part, a stream that ffprobe, ffmpeg and dvdauthor take,
// and one valid record per navigation pack that locates it and carries its unit's video times.
TEST_F(DvdExportTest, WritesPartsThatPlayerToolsReadWithAVobuTable) {
  const ScopedRestore split = DvdPackOutput::SetSplitBytesForTesting(300 * kPack);
  std::vector<DvdVobuRecord> table;
  ASSERT_TRUE(Export("t%d_%d.vob", 75, &table));
  std::vector<std::string> parts;
  Bytes joined;
  std::vector<Bytes> files;
  for (int i = 1; i <= 9; ++i) {
    const std::string part = folder + "/t1_" + std::to_string(i) + ".vob";
    Bytes bytes = ReadFileBytes(part);
    if (bytes.empty())
      break;
    EXPECT_EQ(bytes.size() % kPack, 0u);
    EXPECT_LE(bytes.size(), 300 * kPack);
    parts.push_back(part);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
    files.push_back(std::move(bytes));
  }
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(FolderEntries(folder).size(), parts.size());
  const std::string title = folder + "/joined.vob";
  ASSERT_TRUE(WriteFileBytes(title, joined));

  std::string out;
  std::string err;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                     "csv=p=0", title},
                    &out),
            0);
  EXPECT_NE(out.find("mpeg2video"), std::string::npos) << out;
  EXPECT_NE(out.find("ac3"), std::string::npos) << out;
  ASSERT_EQ(
      RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", title, "-f", "null", "-"}, nullptr, &err),
      0);
  EXPECT_EQ(err, "");
  std::vector<std::string> author = {"dvdauthor", "-o", folder + "/DVD", "-t"};
  author.insert(author.end(), parts.begin(), parts.end());
  EXPECT_EQ(RunTool(author, nullptr, &err), 0) << err;

  // Every navigation pack of the stream, found by its start code after the system header.
  std::vector<uint32_t> navPacks;
  for (size_t at = 0; at < joined.size(); at += kPack) {
    if (memmem(joined.data() + at, 64, "\x00\x00\x01\xBF", 4))
      navPacks.push_back(uint32_t(at / kPack));
  }
  ASSERT_GE(navPacks.size(), 5u);  // 75 frames in groups of 15
  ASSERT_EQ(navPacks.size(), std::count_if(table.begin(), table.end(),
                                           [](const DvdVobuRecord& r) { return r.valid; }));
  const auto packets = ProbeVideoPackets(title);
  ASSERT_FALSE(packets.empty());
  for (size_t i = 0; i < navPacks.size(); ++i) {
    SCOPED_TRACE(i);
    const DvdVobuRecord& r = table[i];
    EXPECT_EQ(r.navSector, navPacks[i]);
    ASSERT_GE(r.filePart, 1);
    ASSERT_LE(r.filePart, files.size());
    const Bytes& file = files[r.filePart - 1];
    ASSERT_LE(r.navFileOffset + kPack, file.size());
    EXPECT_EQ(
        memcmp(file.data() + r.navFileOffset, joined.data() + size_t(r.navSector) * kPack, kPack),
        0);
    // The unit's video packets in file order, by ffprobe.
    const uint64_t begin = uint64_t(navPacks[i]) * kPack;
    const uint64_t end = i + 1 < navPacks.size() ? uint64_t(navPacks[i + 1]) * kPack : ~0ull;
    std::vector<uint64_t> pts;
    for (const auto& [time, pos] : packets) {
      if (pos >= begin && pos < end)
        pts.push_back(time);
    }
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(r.firstVideoPts, pts.front());
    // The last unit ends with the export, on the stream's clock: after its start.
    EXPECT_EQ(r.lastVideoPts,
              i + 1 < navPacks.size() ? pts.back() : table[0].firstVideoPts + 75u * 40 * 90);
    EXPECT_GT(r.lastVideoPts, r.firstVideoPts);
    EXPECT_NE(r.firstRefEnd, 0u);
  }
}

// A write cut short by the file-size limit fails the export, and a cancel ends it; neither
// leaves a part behind.
TEST_F(DvdExportTest, FailedOrCancelledExportLeavesNoPart) {
  const ScopedRestore split = DvdPackOutput::SetSplitBytesForTesting(100 * kPack);
  std::vector<DvdVobuRecord> table;
  {
    FileSizeLimitForTesting limit(150000);
    EXPECT_FALSE(Export("cut%d_%d.vob", 50, &table));
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
  EXPECT_FALSE(Export("cancelled%d_%d.vob", 50, &table, false));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

}  // namespace
