// The AVI writer over real H.264 and MP3 packets (made by ffmpeg, read back with libavformat):
// the RIFF structure it writes, and what ffprobe, ffmpeg and MediaInfo read in it.
#include "export/avi/avi_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/output/output_file_handle.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/demuxed_media_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::DemuxedMedia;
using tarvel::test::DemuxedPacket;
using tarvel::test::DemuxForTesting;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using Bytes = std::vector<uint8_t>;

constexpr int kFps = 25;
constexpr int kMp3Kbps = 128;
constexpr int kMp3Rate = 44100;

uint32_t Little32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
         (uint32_t(bytes[at + 3]) << 24);
}

std::string Code(const Bytes& bytes, size_t at) {
  return std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
}

struct Chunk {
  std::string id;   // for RIFF and LIST: "RIFF AVI ", "LIST movi"...
  size_t position;  // of the chunk header
  uint32_t size;
};

// Every chunk of the file in order, lists and their contents both, as a RIFF reader walks them.
void WalkRiff(const Bytes& file, size_t from, size_t to, std::vector<Chunk>* out) {
  for (size_t at = from; at + 8 <= to;) {
    const std::string id = Code(file, at);
    const uint32_t size = Little32(file, at + 4);
    if (id == "RIFF" || id == "LIST") {
      out->push_back({id + " " + Code(file, at + 8), at, size});
      WalkRiff(file, at + 12, std::min<size_t>(to, at + 8 + size), out);
    } else {
      out->push_back({id, at, size});
    }
    at += 8 + size + (size & 1);
  }
}

std::vector<Chunk> Chunks(const std::string& path) {
  const Bytes file = ReadFileBytes(path);
  std::vector<Chunk> chunks;
  WalkRiff(file, 0, file.size(), &chunks);
  return chunks;
}

std::vector<Chunk> ChunksNamed(const std::vector<Chunk>& chunks, const std::string& id) {
  std::vector<Chunk> named;
  for (const Chunk& chunk : chunks) {
    if (chunk.id == id)
      named.push_back(chunk);
  }
  return named;
}

// `seconds` of 25 fps H.264 in byte-stream form (parameter sets before every key frame) and,
// with `mp3`, 128 kbit/s MP3 at 44.1 kHz, read back packet by packet.
DemuxedMedia MakeSource(double seconds, bool mp3) {
  const std::string video = TempPath("source.h264");
  const std::string duration = std::to_string(seconds);
  EXPECT_TRUE(
      RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + duration, "-c:v",
                 "libx264", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-f", "h264", video}));
  DemuxedMedia media;
  EXPECT_TRUE(DemuxForTesting(video, &media));
  // The raw stream carries no times: each packet is the next frame.
  int64_t frame = 0;
  for (DemuxedPacket& packet : media.packets) {
    packet.pts = packet.dts = frame++;
    packet.timeBase = {1, kFps};
  }
  if (mp3) {
    const std::string sound = TempPath("source.mp3");
    EXPECT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + duration,
                   "-c:a", "libmp3lame", "-b:a", "128k", sound}));
    DemuxedMedia audio;
    EXPECT_TRUE(DemuxForTesting(sound, &audio));
    for (DemuxedPacket& packet : audio.packets)
      packet.video = false;
    media.packets.insert(media.packets.end(), audio.packets.begin(), audio.packets.end());
  }
  return media;
}

EncodedPacket ToEncoded(const DemuxedPacket& in) {
  EncodedPacket packet;
  packet.presentationTime = in.pts;
  packet.decodingTime = in.dts;
  packet.timeBaseNum = in.timeBase.num;
  packet.timeBaseDen = in.timeBase.den;
  packet.flags = in.key ? kPacketKeyFrame : 0;
  packet.data = in.data.data();
  packet.size = in.data.size();
  return packet;
}

struct WriteOptions {
  bool sound = false;
  uint64_t firstPiece = AviWriter::kFirstPieceLimit;
  uint64_t laterPieces = AviWriter::kLaterPieceLimit;
  // Video frames to leave out (their times stay with the frames after them).
  std::vector<int> skippedFrames;
};

// Writes `media` into an AVI file; returns its path.
std::string WriteAvi(const DemuxedMedia& media, const WriteOptions& options) {
  const std::string path = TempPath("out.avi");
  OutputFileHandle handle;
  EXPECT_TRUE(handle.Open(path.c_str()));
  {
    AviWriter writer(&handle, true);
    writer.SetPieceLimitsForTesting(options.firstPiece, options.laterPieces);
    const Bytes header = AviWriter::H264BitmapInfoHeader(160, 120);
    EXPECT_EQ(writer.SetVideoFormat(header.data(), kFps), 0);
    if (options.sound) {
      const Bytes format = AviWriter::Mp3WaveFormat(1, kMp3Rate, kMp3Kbps);
      EXPECT_EQ(writer.SetSoundFormat(format.data(), uint32_t(format.size())), 1);
    }
    EXPECT_TRUE(writer.Begin());
    int frame = 0;
    for (const DemuxedPacket& packet : media.packets) {
      if (packet.video) {
        const bool skipped = std::find(options.skippedFrames.begin(), options.skippedFrames.end(),
                                       frame++) != options.skippedFrames.end();
        if (skipped)
          continue;
      } else if (!options.sound) {
        continue;
      }
      EXPECT_TRUE(writer.WritePacket(ToEncoded(packet), packet.video ? 0 : 1));
    }
    EXPECT_TRUE(writer.Finish());
  }
  EXPECT_TRUE(handle.Commit());
  return path;
}

std::string Probe(const std::string& path, const std::string& entries) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-count_packets", "-show_entries", entries, "-of",
                     "csv=p=0", path},
                    &out),
            0);
  return out;
}

std::string DecodeErrors(const std::string& path) {
  std::string err;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
  return err;
}

TEST(AviWriterTest, TenFramesMakeAPlainAviFile) {
  const DemuxedMedia media = MakeSource(0.4, false);
  ASSERT_EQ(media.videoPackets, 10);
  const std::string path = WriteAvi(media, {});
  EXPECT_EQ(Probe(path, "stream=codec_name,r_frame_rate,nb_read_packets"), "h264,25/1,10\n");
  EXPECT_EQ(DecodeErrors(path), "");

  const Bytes file = ReadFileBytes(path);
  const std::vector<Chunk> chunks = Chunks(path);
  ASSERT_EQ(ChunksNamed(chunks, "RIFF AVI ").size(), 1u);
  EXPECT_TRUE(ChunksNamed(chunks, "RIFF AVIX").empty());
  EXPECT_EQ(Little32(file, 4), file.size() - 8);
  const std::vector<Chunk> idx1 = ChunksNamed(chunks, "idx1");
  ASSERT_EQ(idx1.size(), 1u);
  EXPECT_EQ(idx1[0].size, 10u * 16);
  // The first entry points at the first frame's chunk, flagged as a key frame.
  const Chunk firstFrame = ChunksNamed(chunks, "00dc").at(0);
  EXPECT_EQ(Little32(file, idx1[0].position + 8), Little32(file, firstFrame.position));
  EXPECT_EQ(Little32(file, idx1[0].position + 12), 16u);
  EXPECT_EQ(Little32(file, idx1[0].position + 16), firstFrame.position);
  EXPECT_TRUE(ChunksNamed(chunks, "ix00").empty());
  EXPECT_TRUE(ChunksNamed(chunks, "indx").empty());
  // The super index (in the stream list) and the standard index (in the data) became filler.
  const std::vector<Chunk> junk = ChunksNamed(chunks, "JUNK");
  ASSERT_EQ(junk.size(), 2u);
  EXPECT_EQ(junk[0].size, 16024u);
  EXPECT_EQ(junk[1].size, 24u + 8 * 10);
  EXPECT_GT(junk[1].position, firstFrame.position);
  // 40000 microseconds a frame; the stream's scale 1 and rate 25, 10 frames long.
  const Chunk avih = ChunksNamed(chunks, "avih").at(0);
  EXPECT_EQ(Little32(file, avih.position + 8), 40000u);
  const Chunk strh = ChunksNamed(chunks, "strh").at(0);
  EXPECT_EQ(Code(file, strh.position + 8), "vids");
  EXPECT_EQ(Code(file, strh.position + 12), "H264");
  EXPECT_EQ(Little32(file, strh.position + 28), 1u);
  EXPECT_EQ(Little32(file, strh.position + 32), 25u);
  EXPECT_EQ(Little32(file, strh.position + 40), 10u);
}

TEST(AviWriterTest, Mp3SoundIsCutIntoBlockSizedChunks) {
  const DemuxedMedia media = MakeSource(2, true);
  const std::string path = WriteAvi(media, {.sound = true, .skippedFrames = {}});
  EXPECT_EQ(Probe(path, "stream=codec_name"), "h264\nmp3\n");
  EXPECT_EQ(DecodeErrors(path), "");
  const Bytes file = ReadFileBytes(path);
  const std::vector<Chunk> sound = ChunksNamed(Chunks(path), "01wb");
  ASSERT_GT(sound.size(), 70u);
  uint64_t total = 0;
  for (size_t i = 0; i < sound.size(); ++i) {
    total += sound[i].size;
    if (i + 1 < sound.size()) {
      EXPECT_EQ(sound[i].size, 417u) << i;
      // The odd length is padded with one zero byte outside the chunk.
      EXPECT_EQ(file[sound[i].position + 8 + 417], 0) << i;
    }
  }
  uint64_t fed = 0;
  for (const DemuxedPacket& packet : media.packets)
    fed += packet.video ? 0 : packet.data.size();
  EXPECT_EQ(total, fed);
}

TEST(AviWriterTest, ATimeJumpLeavesEmptyFrames) {
  const DemuxedMedia media = MakeSource(0.4, false);
  // Frames 3 and 4 are missing: frame 5 comes three frame times after frame 2.
  const std::string path = WriteAvi(media, {.sound = false, .skippedFrames = {3, 4}});
  const std::vector<Chunk> frames = ChunksNamed(Chunks(path), "00dc");
  ASSERT_EQ(frames.size(), 10u);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].size == 0, i == 3 || i == 4) << i;
  EXPECT_EQ(DecodeErrors(path), "");
}

// Lowered piece sizes put a 4-second file into several RIFF pieces with OpenDML indexes.
TEST(AviWriterTest, PastTheFirstPieceTheFileGoesOnInOpenDmlPieces) {
  const DemuxedMedia media = MakeSource(4, true);
  const std::string path = WriteAvi(
      media, {.sound = true, .firstPiece = 60000, .laterPieces = 50000, .skippedFrames = {}});
  const std::vector<Chunk> chunks = Chunks(path);
  EXPECT_EQ(ChunksNamed(chunks, "RIFF AVI ").size(), 1u);
  EXPECT_GE(ChunksNamed(chunks, "RIFF AVIX").size(), 2u);
  EXPECT_EQ(ChunksNamed(chunks, "idx1").size(), 1u);
  EXPECT_EQ(ChunksNamed(chunks, "indx").size(), 2u);
  EXPECT_FALSE(ChunksNamed(chunks, "ix00").empty());
  EXPECT_FALSE(ChunksNamed(chunks, "ix01").empty());
  EXPECT_EQ(ChunksNamed(chunks, "00dc").size(), 100u);
  // Every piece's size covers it to the next one or the end.
  const Bytes file = ReadFileBytes(path);
  size_t end = 0;
  for (const Chunk& chunk : chunks) {
    if (chunk.id.rfind("RIFF", 0) == 0) {
      EXPECT_EQ(chunk.position, end);
      end = chunk.position + 8 + chunk.size;
    }
  }
  EXPECT_EQ(end, file.size());

  EXPECT_EQ(Probe(path, "stream=codec_name,nb_read_packets").substr(0, 9), "h264,100\n");
  EXPECT_NEAR(atof(Probe(path, "format=duration").c_str()), 4.0, 0.05);
  EXPECT_EQ(DecodeErrors(path), "");
  std::string info;
  ASSERT_EQ(RunTool({"mediainfo", "--Inform=General;%Format_Profile%|%Duration%", path}, &info), 0);
  const size_t bar = info.find('|');
  ASSERT_NE(bar, std::string::npos) << info;
  EXPECT_EQ(info.substr(0, bar), "OpenDML");
  EXPECT_NEAR(atof(info.c_str() + bar + 1), 4000, 50) << info;
}

}  // namespace
