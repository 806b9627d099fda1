// The Blu-ray transport-stream writer over real packets (H.264 and MPEG-2 made by ffmpeg, LPCM
// from the program's packer) and over small made-up ones: the packet structure, the tables and
// the clip information, and what ffprobe, ffmpeg and tstools read in the stream.
#include "export/m2ts/m2ts_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/encoders/lpcm_frame_encoder.h"
#include "export/m2ts/ts_packet.h"
#include "export/output/output_file_handle.h"
#include "export/settings/export_codecs.h"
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

constexpr int32_t kLpcmRate = 96000;
// 480 stereo sample frames of 2 * 3 bytes, which is 5 ms at 96 kHz.
constexpr size_t kLpcmFrameBytes = 2880;

// The writer's form follows `blurayHd` alone; the codec ids keep the settings consistent with the
// packets each test feeds in.
ExportSettings BluraySettings(bool hd) {
  ExportSettings settings;
  settings.containerId = kContainerBluray;
  settings.blurayHd = hd ? 1 : 0;
  settings.blurayVideoCodec = hd ? kCodecH264 : kCodecMpeg2Video;
  settings.blurayAudioCodec = hd ? kCodecPcmBluray : kCodecAc3;
  return settings;
}

struct TsView {
  uint16_t pid;
  bool unitStart;
  size_t payload;  // offset of the payload in the file
};

// The transport packets of `file` in `packetBytes`-byte packets (188 or 192).
std::vector<TsView> Packets(const Bytes& file, size_t packetBytes) {
  std::vector<TsView> packets;
  // A 192-byte source packet has 4 bytes of arrival time before the sync byte; a plain 188-byte
  // packet has none.
  const size_t head = packetBytes - TsPacket::kPacketBytes;
  // A partial packet at the end is ignored, so tests that care about the file's length check the
  // remainder themselves.
  for (size_t at = 0; at + packetBytes <= file.size(); at += packetBytes) {
    const uint8_t* p = file.data() + at + head;
    EXPECT_EQ(p[0], 0x47) << at;
    size_t payload = at + head + 4;
    // With the adaptation field flag set, the payload starts after that field: one length byte
    // plus the number of bytes it gives.
    if (p[3] & 0x20)
      payload += 1 + p[4];
    packets.push_back({uint16_t(((p[1] & 0x1F) << 8) | p[2]), (p[1] & 0x40) != 0, payload});
  }
  return packets;
}

size_t CountPid(const std::vector<TsView>& packets, uint16_t pid) {
  size_t count = 0;
  for (const TsView& packet : packets)
    count += packet.pid == pid;
  return count;
}

struct Written {
  std::string path;
  Bytes file;
};

// Writes `packets` (stream index, packet) into a Blu-ray stream and commits it.
Written WriteStream(bool hd,
                    const std::vector<std::pair<int32_t, EncodedPacket*>>& packets,
                    const char* name = "out.m2ts") {
  Written written{TempPath(name), {}};
  OutputFileHandle handle;
  EXPECT_TRUE(handle.Open(written.path.c_str()));
  {
    // The inner block destroys the writer before the commit, while the handle it writes through is
    // still open. The destructor's second `Finish` only returns the stored result.
    M2tsWriter writer(&handle, BluraySettings(hd));
    writer.SetVideoFrameRate(25);
    EXPECT_TRUE(writer.Begin());
    for (const auto& [stream, packet] : packets)
      EXPECT_TRUE(writer.WritePacket(*packet, stream));
    EXPECT_TRUE(writer.Finish());
  }
  EXPECT_TRUE(handle.Commit());
  written.file = ReadFileBytes(written.path);
  return written;
}

// Keeps a pointer to `data`, which must therefore outlive the packet. In a 1/90000 time base the
// writer's ticks equal the given time, and equal presentation and decoding times mean a PES header
// of 14 bytes with a PTS only.
EncodedPacket MadeUpVideo(const Bytes& data, int64_t time90k, bool key = true) {
  EncodedPacket packet;
  packet.presentationTime = packet.decodingTime = time90k;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 90000;
  packet.flags = key ? kPacketKeyFrame : 0;
  packet.data = data.data();
  packet.size = data.size();
  return packet;
}

// Borrows the demuxed bytes without copying, so `in` must stay alive until the packet has been
// written.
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

// The streams ffprobe reads ("codec" or "codec,rate"), sorted, once each (it lists them under
// their program too).
std::set<std::string> Probe(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate",
                     "-of", "csv=p=0", path},
                    &out),
            0);
  std::set<std::string> streams;
  size_t start = 0;
  // Takes only lines that end in a newline and skips blank ones; the set then removes the repeats.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start)
      streams.insert(out.substr(start, end - start));
  }
  return streams;
}

std::string DecodeErrors(const std::string& path) {
  std::string err;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
  return err;
}

// Running the CRC over a section together with its stored CRC gives zero when the two agree. The
// length is the 12-bit section length plus the 3 bytes up to and including that field.
bool SectionCrcHolds(const Bytes& file, const TsView& packet) {
  const size_t section = packet.payload + 1;  // past the pointer field
  const size_t length = 3 + (((file[section + 1] & 0x0F) << 8) | file[section + 2]);
  return MpegCrc32(file.data() + section, length) == 0;
}

TEST(M2tsWriterTest, HdStreamPlaysWithItsClipInformation) {
  const std::string source = TempPath("source.h264");
  ASSERT_TRUE(
      RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx264",
                 "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-f", "h264", source}));
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  std::vector<EncodedPacket> video;
  int64_t frame = 0;
  for (const DemuxedPacket& in : media.packets) {
    video.push_back(ToEncoded(in));
    // Frames are numbered in the order they are read, which is also display order because the
    // source is encoded without B-frames. In a time base of 1/25 each frame lasts 3600 ticks.
    video.back().presentationTime = video.back().decodingTime = frame++;
    video.back().timeBaseDen = 25;
  }
  // Two seconds and a bit of a 440 Hz sine, stereo, as 24-bit LPCM frames.
  LpcmFrameEncoder lpcm(kLpcmRate, 2, 24, true, 384001);
  // The extra 1234 frames are no multiple of 480, so the last LPCM packet is only partly filled:
  // 193234 / 480 is 402.57, which takes 403 packets.
  const int64_t fedFrames = 2 * kLpcmRate + 1234;
  std::vector<float> samples(size_t(fedFrames * 2));
  for (int64_t i = 0; i < fedFrames; ++i)
    samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] =
        float(0.5 * std::sin(2 * M_PI * 440 * double(i) / kLpcmRate));
  std::vector<Bytes> soundData;
  for (int64_t done = 0; done < fedFrames;) {
    const int64_t now = std::min<int64_t>(4800, fedFrames - done);
    ASSERT_TRUE(lpcm.Write(samples.data() + 2 * done, now));
    done += now;
    // The encoder is finished before the packets are drained, so that the partly filled last one
    // comes out in the same loop.
    if (done == fedFrames) {
      ASSERT_TRUE(lpcm.Finish());
    }
    EncodedAudioPacket packet;
    while (lpcm.GetPacket(&packet))
      soundData.emplace_back(packet.data, packet.data + packet.size);
  }
  std::vector<EncodedPacket> sound;
  const int64_t framesPerPacket = kLpcmFrameBytes / 6;
  for (size_t i = 0; i < soundData.size(); ++i) {
    EncodedPacket packet;
    // Each packet starts 480 sample frames after the one before, which the writer turns into 450
    // ticks.
    packet.presentationTime = packet.decodingTime = int64_t(i) * framesPerPacket;
    packet.timeBaseDen = kLpcmRate;
    packet.flags = kPacketKeyFrame;
    packet.data = soundData[i].data();
    packet.size = soundData[i].size();
    sound.push_back(std::move(packet));
  }
  // The sinks' order: the video first, the sound after it, as their threads deliver them.
  std::vector<std::pair<int32_t, EncodedPacket*>> order;
  // Addresses are taken only now that both vectors are complete, as growing them would move their
  // elements. With all video written first, the first sound packet is already late and goes
  // straight out. That sets the last written time back to its own, so the later ones are queued
  // until `Finish`.
  for (EncodedPacket& packet : video)
    order.emplace_back(M2tsWriter::kVideoStream, &packet);
  for (EncodedPacket& packet : sound)
    order.emplace_back(M2tsWriter::kSoundStream, &packet);
  const Written out = WriteStream(true, order);

  ASSERT_EQ(out.file.size() % TsPacket::kSourcePacketBytes, 0u);
  const size_t count = out.file.size() / TsPacket::kSourcePacketBytes;
  EXPECT_EQ(count % 32, 0u);
  const std::vector<TsView> packets = Packets(out.file, TsPacket::kSourcePacketBytes);
  for (const TsView& packet : packets) {
    if (packet.pid == TsPacket::kPatPid || packet.pid == TsPacket::kPmtPid ||
        packet.pid == TsPacket::kSitPid) {
      EXPECT_TRUE(SectionCrcHolds(out.file, packet)) << packet.pid;
    }
  }
  // Frames come every 3600 ticks and tables repeat after 45001, so they are written at frames 0,
  // 13, 26 and 39.
  EXPECT_GE(CountPid(packets, TsPacket::kSitPid), 4u);
  // Arrival times (27 MHz, 30 bits) never fall, and the video arrives over about as long as it
  // plays: the two seconds of pictures, within the half second the clock runs ahead.
  const uint32_t kArrivalWrap = 1u << 30;
  uint64_t arrival = 0;
  uint64_t firstVideo = 0;
  uint64_t lastVideo = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const uint8_t* header = out.file.data() + i * TsPacket::kSourcePacketBytes;
    const uint32_t stamp = ((uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) |
                            (uint32_t(header[2]) << 8) | header[3]) &
                           (kArrivalWrap - 1);
    // The subtraction is taken modulo 2^30, so a wrap of the clock (about every 40 seconds) counts
    // as a small step forward. A real fall shows up as a step of more than half the range.
    const uint32_t step = i == 0 ? 0 : (stamp - uint32_t(arrival)) & (kArrivalWrap - 1);
    ASSERT_LT(step, kArrivalWrap / 2) << "arrival time falls at packet " << i;
    arrival = i == 0 ? stamp : arrival + step;
    if (packets[i].pid == M2tsWriter::kVideoPid) {
      // Zero stands for no video packet seen yet.
      firstVideo = firstVideo == 0 ? arrival : firstVideo;
      lastVideo = arrival;
    }
  }
  const double videoArrivalSeconds = double(lastVideo - firstVideo) / 27e6;
  EXPECT_GT(videoArrivalSeconds, 1.4);
  EXPECT_LT(videoArrivalSeconds, 2.5);
  EXPECT_GE(CountPid(packets, TsPacket::kPatPid), 4u);
  // One PCR every 0.09 s makes about 22 over the two seconds of video.
  EXPECT_GE(CountPid(packets, M2tsWriter::kPcrPid), 20u);

  EXPECT_EQ(Probe(out.path), (std::set<std::string>{"h264", "pcm_bluray,96000"}));
  EXPECT_EQ(DecodeErrors(out.path), "");
  std::string decoded;
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", out.path, "-map", "0:a", "-f",
                     "s32le", "-"},
                    &decoded),
            0);
  // Decoded output is 32-bit stereo, 8 bytes per sample frame.
  const int64_t decodedFrames = int64_t(decoded.size() / 8);
  EXPECT_GE(decodedFrames, fedFrames);
  // Only the last LPCM packet can carry padding, so the surplus stays below one packet's worth of
  // frames.
  EXPECT_LT(decodedFrames, fedFrames + framesPerPacket);

  const std::string plain = TempPath("plain.ts");
  ASSERT_EQ(RunTool({"m2ts2ts", out.path, plain}, nullptr, nullptr), 0);
  std::string report;
  ASSERT_EQ(RunTool({"tsreport", plain}, &report, &report), 0);
  // The null packets count here too, so the report must match the whole file.
  EXPECT_NE(report.find("Read " + std::to_string(count) + " TS packets"), std::string::npos)
      << report;

  const Bytes clip = ReadFileBytes(M2tsWriter::ClipInformationPath(out.path.c_str()));
  // The smallest possible clip information: 332 bytes up to the entry tables, no entries, and the
  // 4-byte length of the empty mark section.
  ASSERT_GE(clip.size(), 336u);
  EXPECT_EQ(std::string(clip.begin(), clip.begin() + 8), "HDMV0100");
  // The packet count follows the 40-byte header, the section's length, 8 bytes of type fields and
  // the recording rate: 40 + 4 + 8 + 4 = 56.
  const uint32_t sourcePackets = (uint32_t(clip[56]) << 24) | (uint32_t(clip[57]) << 16) |
                                 (uint32_t(clip[58]) << 8) | clip[59];
  EXPECT_EQ(sourcePackets, count);
  EXPECT_EQ(std::string(clip.begin() + 191, clip.begin() + 195), "HDMV");
}

TEST(M2tsWriterTest, NullPacketsPadToWholeUnits) {
  // The first packet brings three tables and a PCR packet before its own.
  const struct {
    // With the 4 leading packets the totals are 100, 128 and 129, which need 28, 0 and 31 null
    // packets to reach 128, 128 and 160. The middle case shows that a full unit gets no padding.
    size_t pesPackets;
    size_t nulls;
  } cases[] = {{96, 28}, {124, 0}, {125, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pesPackets);
    // The 14 bytes are the PES header, 9 fixed and 5 for the PTS, so the whole PES packet fills
    // exactly `pesPackets` transport packets.
    const Bytes data(c.pesPackets * TsPacket::kPayloadRoom - 14, 0x11);
    EncodedPacket packet = MadeUpVideo(data, 0);
    const Written out = WriteStream(true, {{M2tsWriter::kVideoStream, &packet}});
    const std::vector<TsView> packets = Packets(out.file, TsPacket::kSourcePacketBytes);
    EXPECT_EQ(CountPid(packets, TsPacket::kNullPid), c.nulls);
    EXPECT_EQ(packets.size(), 4 + c.pesPackets + c.nulls);
  }
}

TEST(M2tsWriterTest, TablesRepeatOnceMoreThanHalfASecondHasPassed) {
  const Bytes data(100, 0x22);
  const struct {
    // The first packet writes the tables at time 0. A second one exactly 45000 ticks later is one
    // tick short of `kTableRepeatTicks`, so only 45001 brings a second PAT.
    int64_t secondTime;
    size_t pats;
  } cases[] = {{45000, 1}, {45001, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondTime);
    EncodedPacket first = MadeUpVideo(data, 0);
    EncodedPacket second = MadeUpVideo(data, c.secondTime, false);
    const Written out = WriteStream(
        false, {{M2tsWriter::kVideoStream, &first}, {M2tsWriter::kVideoStream, &second}});
    EXPECT_EQ(CountPid(Packets(out.file, TsPacket::kPacketBytes), TsPacket::kPatPid), c.pats);
  }
}

TEST(M2tsWriterTest, PesLengthIsZeroOnlyForLongVideo) {
  // The first case totals 70000 bytes with its header, above the 65536 from which video is
  // unbounded. In the second, 8 header bytes follow the length field: 3 fixed ones and the 5-byte
  // PTS.
  const struct {
    size_t bytes;
    uint32_t expectedLength;
  } cases[] = {{70000 - 14, 0}, {1000, 1000 + 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes data(c.bytes, 0x33);
    EncodedPacket packet = MadeUpVideo(data, 0);
    const Written out = WriteStream(false, {{M2tsWriter::kVideoStream, &packet}});
    for (const TsView& view : Packets(out.file, TsPacket::kPacketBytes)) {
      if (view.pid == M2tsWriter::kVideoPid && view.unitStart) {
        // The length sits after the 3-byte start code and the stream id, high byte first.
        EXPECT_EQ((uint32_t(out.file[view.payload + 4]) << 8) | out.file[view.payload + 5],
                  c.expectedLength);
      }
    }
  }
}

TEST(M2tsWriterTest, StandardFormHasPlainPacketsAndNoClipInformation) {
  const std::string source = TempPath("source.ts");
  ASSERT_TRUE(RunFfmpeg({"-f",   "lavfi", "-i",   "testsrc2=size=720x576:rate=25:duration=2",
                         "-f",   "lavfi", "-i",   "sine=frequency=440:sample_rate=48000:duration=2",
                         "-ac",  "2",     "-c:v", "mpeg2video",
                         "-g",   "15",    "-bf",  "0",
                         "-c:a", "ac3",   "-b:a", "192k",
                         source}));
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  std::vector<EncodedPacket> encoded;
  // `order` stores pointers into this vector while it is still being filled, so it must never
  // reallocate. Without the reserve, earlier pointers would dangle.
  encoded.reserve(media.packets.size());
  std::vector<std::pair<int32_t, EncodedPacket*>> order;
  for (const DemuxedPacket& in : media.packets) {
    encoded.push_back(ToEncoded(in));
    order.emplace_back(in.video ? M2tsWriter::kVideoStream : M2tsWriter::kSoundStream,
                       &encoded.back());
  }
  const Written out = WriteStream(false, order, "standard.m2ts");
  ASSERT_EQ(out.file.size() % TsPacket::kPacketBytes, 0u);
  (void)Packets(out.file, TsPacket::kPacketBytes);  // checks every sync byte
  EXPECT_EQ(Probe(out.path), (std::set<std::string>{"ac3,48000", "mpeg2video,"}));
  EXPECT_EQ(DecodeErrors(out.path), "");
  struct stat info;
  // The lookup has to fail, because the standard form leaves no companion file behind.
  EXPECT_NE(stat(M2tsWriter::ClipInformationPath(out.path.c_str()).c_str(), &info), 0);
}

TEST(M2tsWriterTest, ClipInformationPathReplacesTheExtension) {
  // The cases cover a plain extension, a dot that belongs only to the directory, and a name with
  // two dots of which only the last part is replaced.
  const struct {
    const char* stream;
    const char* clip;
  } cases[] = {{"/a/00001.m2ts", "/a/00001.clpi"},
               {"/a.b/clip", "/a.b/clip.clpi"},
               {"movie.x.m2ts", "movie.x.clpi"}};
  for (const auto& c : cases)
    EXPECT_EQ(M2tsWriter::ClipInformationPath(c.stream), c.clip);
}

}  // namespace
