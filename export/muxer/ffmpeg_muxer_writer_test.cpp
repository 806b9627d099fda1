// The FFmpeg muxer writer: H.264 and AAC packets that ffmpeg made, written under Matroska, FLV
// and MP4 settings and read back by ffprobe, mkvmerge and the box reader.

#include "export/muxer/ffmpeg_muxer_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/threads/default_wait.h"
#include "export/output/export_output.h"
#include "export/output/output_file_handle.h"
#include "export/output/stream_openers.h"
#include "export/output/video_output_file.h"
#include "export/output/writer_selection.h"
#include "export/settings/export_codecs.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/demuxed_media_for_testing.h"
#include "tests/support/encoded_packet_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/iso_boxes_for_testing.h"
#include "tests/support/process_temp_path.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::BoxTypes;
using tarvel::test::DemuxedMedia;
using tarvel::test::DemuxedPacket;
using tarvel::test::DemuxForTesting;
using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FolderEntries;
using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ProcessTempPath;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::ToEncodedPacket;
using tarvel::test::TopLevelBoxes;

// H.264 is needed here, since FormatNameFor gives no name for Matroska, FLV or plain MP4 with
// another video codec. With `psp` set, the MP4 container becomes the "psp" format.
ExportSettings MuxerSettings(uint32_t container, bool psp = false) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  settings.audioFormat.bitRateKbps = 128;
  settings.mp4Psp = psp ? 1 : 0;
  return settings;
}

// The lines of a tool's answer.
std::vector<std::string> Lines(const std::string& text) {
  // Only text closed by a newline counts as a line: "a\nb\n" gives a and b, while "a\nb" gives
  // just a.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The source is encoded and demuxed once for the suite and then only read by the tests. Each test
// opens its own output in its own folder. `writer` is borrowed from that output, so it must not be
// used once the output is released.
class FfmpegMuxerWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new DemuxedMedia;
    const std::string path = ProcessTempPath("muxer-source.mp4");
    // Up to two B-frames in a row make presentation and decoding times differ, so the tests also
    // cover reordered video.
    if (!RunFfmpeg(
            {"-f",       "lavfi",   "-i",   "testsrc2=size=320x240:rate=25:duration=3",
             "-f",       "lavfi",   "-i",   "sine=frequency=440:sample_rate=48000:duration=3",
             "-ac",      "2",       "-c:v", "libx264",
             "-bf",      "2",       "-g",   "25",
             "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-b:a",     "128k",    path}) ||
        !DemuxForTesting(path, source_)) {
      // No packets means the source could not be made; the assertion in SetUp then fails each test
      // instead of letting it pass on nothing.
      source_->packets.clear();
    }
    // Our encoders' times start at 0: so do these (the AAC priming and the B-frame delay made them
    // start below).
    int64_t first[2] = {INT64_MAX, INT64_MAX};
    // packet.video serves as the index: 0 for sound, 1 for video. Each kind is moved by its own
    // smallest decoding time, which keeps the distance between its two times: decoding -2 and
    // presentation 0 become 0 and 2.
    for (const DemuxedPacket& packet : source_->packets)
      first[packet.video] = std::min(first[packet.video], packet.dts);
    for (DemuxedPacket& packet : source_->packets) {
      packet.pts -= first[packet.video];
      packet.dts -= first[packet.video];
    }
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  void SetUp() override {
    if (!FfmpegLibrary::Instance()->api.avformat_write_header)
      GTEST_SKIP() << "no FFmpeg";
    ASSERT_FALSE(source_->packets.empty());
    folder = TempPath("muxed");
    mkdir(folder.c_str(), 0700);
  }

  // An output at `name` whose writer is the muxer writer with both streams, begun.
  LCountedPtr<VideoOutputFile> Open(const char* name, const ExportSettings& settings) {
    path = folder + "/" + name;
    auto output = MakeCounted<VideoOutputFile>(settings, false, path.c_str());
    // The output picks its writer from the settings. Where that is another one, the muxer writer
    // is put in its place on the same handle, so the cast below holds for each container tested.
    if (output->GetWriterType() != WriterType::kFfmpegMuxer) {
      output->SetWriterForTesting(
          std::make_unique<FfmpegMuxerWriter>(output->GetOutputHandle(), settings),
          kWriterKindMp4Family);
    }
    writer = static_cast<FfmpegMuxerWriter*>(output->GetWriter());
    // Stream indices follow the order of these two calls, which is why video must be 0 and sound
    // 1.
    video = writer->AddVideoStream(source_->width, source_->height, source_->frameRate);
    audio = writer->AddAudioStream(AV_CODEC_ID_AAC, source_->sampleRate, 2, 128);
    EXPECT_EQ(video, 0);
    EXPECT_EQ(audio, 1);
    // Codec data has to be set before Begin, which copies it into the streams.
    writer->SetVideoCodecData(source_->videoConfig.data(), source_->videoConfig.size());
    writer->SetAudioCodecData(source_->audioConfig.data(), source_->audioConfig.size());
    EXPECT_TRUE(writer->Begin());
    return output;
  }

  // Writes every packet of the source; false once the writer refuses one.
  bool WriteAll() {
    // Packets go in the order the demuxer gave them, so for formats without an interleaving queue
    // this is also the order in which the muxer sees them.
    for (const DemuxedPacket& packet : source_->packets) {
      if (!writer->WritePacket(ToEncodedPacket(packet), packet.video ? video : audio))
        return false;
    }
    return true;
  }

  static DemuxedMedia* source_;
  std::string folder;
  std::string path;
  FfmpegMuxerWriter* writer = nullptr;
  int32_t video = -1;
  int32_t audio = -1;
};

DemuxedMedia* FfmpegMuxerWriterTest::source_ = nullptr;

TEST_F(FfmpegMuxerWriterTest, ContainersHoldEveryPacket) {
  const struct {
    const char* name;
    ExportSettings settings;
    const char* format;
    const char* boxes;  // the MP4 family's top-level boxes
  } cases[] = {
      {"movie.mkv", MuxerSettings(kContainerMatroska), "matroska", nullptr},
      {"movie.flv", MuxerSettings(kContainerFlv), "flv", nullptr},
      // Plain MP4 gets its movie box moved to the front; the PSP form keeps it at the end.
      {"movie.mp4", MuxerSettings(kContainerMp4), "mp4", "ftyp moov free mdat"},
      {"psp.mp4", MuxerSettings(kContainerMp4, true), "psp", "ftyp uuid free mdat moov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = Open(c.name, c.settings);
    EXPECT_STREQ(writer->GetFormatName(), c.format);
    EXPECT_TRUE(WriteAll());
    EXPECT_TRUE(output->Finish());
    // The writer's destructor writes the trailer, so the output has to be released before any tool
    // reads the file.
    output = LCountedPtr<VideoOutputFile>();

    std::string out;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                       "stream=codec_name,width,height,sample_rate,channels,nb_read_packets", "-of",
                       "csv=p=0", path},
                      &out),
              0);
    // One line per stream, in index order. The last number is the count of packets ffprobe really
    // read, so a lost or doubled packet shows up here.
    const std::string videoLine = "h264,320,240," + std::to_string(source_->videoPackets);
    const std::string audioLine = "aac,48000,2," + std::to_string(source_->audioPackets);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{videoLine, audioLine})) << out;
    // Every sound packet at its own, increasing time.
    std::string soundTimes;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                       "packet=pts", "-of", "csv=p=0", path},
                      &soundTimes),
              0);
    const std::vector<std::string> times = Lines(soundTimes);
    // The times must differ even in a coarse time base: a frame of 1024 samples at 48000 Hz lasts
    // about 21.3 ms, so whole milliseconds still keep neighbours apart.
    for (size_t i = 1; i < times.size(); ++i)
      ASSERT_LT(atoll(times[i - 1].c_str()), atoll(times[i].c_str())) << "packet " << i;
    std::string errors;
    // Decodes the whole file and throws the result away. The exit code is not looked at; a single
    // line at error level fails the test.
    RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &errors);
    EXPECT_EQ(errors, "");
    // The two MP4 cases differ because Begin asks for "faststart" only when the format name starts
    // with "mp4".
    if (c.boxes) {
      EXPECT_EQ(BoxTypes(TopLevelBoxes(ReadFileBytes(path))), c.boxes);
    }
    // A second reader, independent of FFmpeg, has to find the same codecs, picture size and sample
    // rate.
    if (std::string(c.format) == "matroska") {
      out.clear();
      ASSERT_EQ(RunTool({"mkvmerge", "-J", path}, &out), 0) << out;
      EXPECT_NE(out.find("\"codec\": \"AVC/H.264/MPEG-4p10\""), std::string::npos) << out;
      EXPECT_NE(out.find("\"codec\": \"AAC\""), std::string::npos) << out;
      EXPECT_NE(out.find("\"pixel_dimensions\": \"320x240\""), std::string::npos) << out;
      EXPECT_NE(out.find("\"audio_sampling_frequency\": 48000"), std::string::npos) << out;
    }
  }
}

TEST_F(FfmpegMuxerWriterTest, APacketTheMuxerRefusesFailsItsWrite) {
  auto output = Open("refused.mkv", MuxerSettings(kContainerMatroska));
  const DemuxedPacket* first = nullptr;
  const DemuxedPacket* second = nullptr;
  // Takes the first two video packets in file order, which is decoding order, so the second has
  // the later decoding time.
  for (const DemuxedPacket& packet : source_->packets) {
    if (!packet.video)
      continue;
    if (!first)
      first = &packet;
    else if (!second)
      second = &packet;
  }
  ASSERT_TRUE(second);
  EXPECT_TRUE(writer->WritePacket(ToEncodedPacket(*second), video));
  // A decoding time before the last one's.
  EXPECT_FALSE(writer->WritePacket(ToEncodedPacket(*first), video));
  // Only indices 0 and 1 exist, so WriteStreamPacket finds no stream for 7 and refuses before
  // libavformat is asked.
  EXPECT_FALSE(writer->WritePacket(ToEncodedPacket(*second), 7)) << "a stream it does not have";
}

TEST_F(FfmpegMuxerWriterTest, AFullDiskLeavesNoFile) {
  auto output = Open("full.mkv", MuxerSettings(kContainerMatroska));
  {
    // Three seconds of sound at 128 kbit/s alone come to about 48000 bytes, so the limit is sure
    // to be hit while packets are written. Finish runs under the limit too and has to report the
    // earlier failure.
    FileSizeLimitForTesting limit(20000);
    EXPECT_FALSE(WriteAll());
    EXPECT_FALSE(output->Finish());
  }
  // The output is released after the limit is lifted, so writing works again by then, and the
  // earlier error alone must keep a file from appearing. An empty folder means that no temporary
  // file is left either.
  output = LCountedPtr<VideoOutputFile>();
  EXPECT_TRUE(FolderEntries(folder).empty());
}

// Calls the callbacks directly, without libavformat, on a handle opened on a real file.
TEST(FfmpegMuxerSeekTest, OnlyAbsoluteSeeksMove) {
  OutputFileHandle handle;
  const std::string path = TempPath("seek.bin");
  ASSERT_TRUE(handle.Open(path.c_str()));
  // The order matters: the seek to 12 comes last and sets the position for the write below. The
  // negative offset comes back unchanged, without moving the file.
  const struct {
    void* opaque;
    int64_t offset;
    int whence;
    int64_t result;
  } cases[] = {
      {&handle, 0, SEEK_CUR, -1},  {&handle, 0, SEEK_END, -1},  {&handle, 0, AVSEEK_SIZE, -1},
      {nullptr, 10, SEEK_SET, -1}, {&handle, -5, SEEK_SET, -5}, {&handle, 12, SEEK_SET, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FfmpegMuxerWriter::SeekCallback(c.opaque, c.offset, c.whence), c.result)
        << c.offset << " whence " << c.whence;
  // One byte at offset 12 makes the file 13 bytes long. The call without a handle must write
  // nothing, or the size would be larger.
  uint8_t byte = 7;
  EXPECT_EQ(FfmpegMuxerWriter::WriteCallback(&handle, &byte, 1), 1);
  EXPECT_EQ(FfmpegMuxerWriter::WriteCallback(nullptr, &byte, 1), -1);
  // The write landed where the last absolute seek went.
  EXPECT_EQ(lseek(handle.Fd(), 0, SEEK_END), 13);
  handle.Abandon();
}

}  // namespace

namespace {

// Frames and sound through the export's encoders ("x264enc5" and "aacenc4" beside the test
// binary) into the outputs whose H.264 goes to the muxer writer.
TEST(FfmpegMuxerExportTest, EncodedStreamsReachTheMuxer) {
  // Unlike the tests above, nothing here touches the writer: the output chooses it, and pictures
  // and sound pass through real encoders first.
  if (!FfmpegLibrary::Instance()->api.avformat_write_header)
    GTEST_SKIP() << "no FFmpeg";
  const std::string folder = TempPath("muxer-exports");
  mkdir(folder.c_str(), 0700);
  // Both cases are fed from the same 48000 Hz request, yet the FLV file is expected to carry 44100
  // Hz sound.
  const struct {
    const char* name;
    uint32_t container;
    const char* rate;
  } cases[] = {{"export.mkv", kContainerMatroska, "48000"}, {"export.flv", kContainerFlv, "44100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSettings settings = MuxerSettings(c.container);
    settings.videoRate.useQuality = 1;
    settings.videoRate.qualityLevel = 3;
    settings.audioRate.useQuality = 1;
    settings.audioRate.qualityLevel = 1;
    const std::string path = folder + "/" + c.name;
    VideoFrameDescription format;
    format.format = LImageFormat::Make(9, 320, 240);
    format.frameRate = 25;
    LDefaultWait wait;
    LVideoSink video{kSinkFailed};
    LSoundSink sound;
    CreateEncoderOutput(&wait, path.c_str(), format, 48000, 2, settings, &video, &sound);
    ASSERT_FALSE(video.Get()->HasError());
    ASSERT_FALSE(sound->HasError());
    LImageBuffer frame;
    // Room for 1920 frames, which is 1/25 s at 48000 Hz. The sink's rate must not be higher, or
    // the loop below would run past the end.
    std::vector<float> block(size_t(sound->GetChannels()) * 1920);
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(PaintMovingYuvFrame(frame, 320, 240, i));
      // Picture times are in milliseconds: at 25 pictures a second each lasts 40, so 50 of them
      // make 2 seconds.
      ASSERT_TRUE(video.WriteFrame(frame, i * 40));
      // Sound for exactly one picture at the sink's own rate: 1920 frames at 48000 Hz, 1764 at
      // 44100 Hz. This keeps both streams equally long.
      const int64_t frames = sound->GetRate() / 25;
      // The index runs over interleaved samples and starts again for each picture, so the tone is
      // not continuous; only the times and clean decoding are checked, not how it sounds.
      for (int64_t s = 0; s < frames * sound->GetChannels(); ++s)
        block[size_t(s)] = float(0.3 * std::sin(double(s) * 0.03));
      sound->Write(block.data(), frames);
    }
    // Both sinks are finished and then released before the file is read, so that the trailer is in
    // place.
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
    std::string out;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate",
                       "-show_entries", "format=duration", "-of", "csv=p=0", path},
                      &out),
              0);
    const std::vector<std::string> lines = Lines(out);
    // One line for each of the two streams and a last one for the duration of the file.
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0], "h264");
    EXPECT_EQ(lines[1], std::string("aac,") + c.rate);
    // The margin of 0.05 s leaves room for about two AAC frames, of 21 ms each at 48000 Hz, since
    // priming and the filled-up last frame can lengthen the sound.
    EXPECT_NEAR(atof(lines[2].c_str()), 2.0, 0.05);
    std::string errors;
    RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &errors);
    EXPECT_EQ(errors, "");
  }
}

}  // namespace
