// Lossless mode: the input's video packets reach the output unchanged, through an FFmpeg encode
// job whose video stream takes them as they are.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/text/pointers.h"
#include "export/job/ffmpeg_encode_job.h"
#include "export/settings/export_codecs.h"
#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/convert/video_conversion.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;

// The video sink of a copying job: it takes no decoded frame, and completing it closes the job.
class CopyJobSink : public LVideoSinkBase {
 public:
  // The job is borrowed and has to outlive the sink.
  explicit CopyJobSink(FfmpegEncodeJob* job) : job_(job) {}
  // Refuses every frame, so a conversion that decoded and wrote pictures instead of copying
  // packets could not pass unnoticed.
  bool WriteFrame(const LImageBuffer&, int64_t) override { return false; }
  // The job is closed here, so the output file is complete before the test reads it back.
  bool Finish() override { return job_->Close(); }

 private:
  FfmpegEncodeJob* job_;
};

// "size,checksum" of every video packet of `path` as ffmpeg copies it.
std::vector<std::string> PacketChecksums(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f",
                     "framecrc", "-"},
                    &out),
            0);
  std::vector<std::string> sums;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // framecrc begins its header lines with '#'; the other lines stand for one packet each.
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');)
      fields.push_back(field);
    // The fields are stream, dts, pts, duration, size and checksum, so 4 and 5 describe the data
    // itself. The times are left out because the two containers may count them in different units.
    if (fields.size() >= 6)
      sums.push_back(fields[4] + "," + fields[5]);
  }
  return sums;
}

TEST(RunConversion, LosslessModeCopiesEveryVideoPacketUnchanged) {
  // Ten frames a second for two seconds give 20 packets. A key frame at least every 5 frames means
  // that both key frames and predicted ones are copied.
  const std::string input = tarvel::test::MakeMediaFile(
      "source.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v",
                     "mpeg4", "-g", "5", "-q:v", "4"});
  const std::string output = TempPath("copy.mkv");
  auto file = MakeCounted<FfmpegMediaFile>();
  ASSERT_TRUE(file->Open(input.c_str()));
  ConversionJob job;
  job.video = file->OpenVideoStream();
  ASSERT_FALSE(job.video.HasError());

  ExportSettings settings;
  // The codec has to match that of the input, since the packets go into the new container without
  // being encoded again.
  settings.containerId = kContainerMatroska;
  settings.videoCodec = kCodecMpeg4;
  auto encode = MakeCounted<FfmpegEncodeJob>(settings);
  VideoFrameDescription frames;
  frames.format = LImageFormat::Make(kImageFormatYuv420, 160, 120);
  frames.frameRate = 10;
  ASSERT_TRUE(encode->SetupContainer(output.c_str()));
  ASSERT_TRUE(encode->AddVideoStream(frames, 0, nullptr));
  // Comes after the stream is added and before the first packet is copied.
  ASSERT_TRUE(encode->Begin());
  const AVFormatContext* context = file->GetFormatContext();
  job.packetCopier = file.Get();
  job.copyTarget.job = encode.Get();
  // Packet times count in units of the input stream, so the copy needs this time base to convert
  // them for the output.
  job.copyTarget.inputTimeBase = context->streams[file->GetVideoStreamIndex()]->time_base;
  job.videoSink = LVideoSink(new CopyJobSink(encode.Get()));

  RecordingWaitForTesting wait;
  ASSERT_EQ(RunConversion(&wait, &job, nullptr), ConversionResult::kDone) << wait.log;
  EXPECT_NE(wait.log.find("status0:Converting video file (lossless)...;"), std::string::npos)
      << wait.log;
  EXPECT_EQ(job.copyTarget.videoPackets, 20);
  const std::vector<std::string> copied = PacketChecksums(output);
  // Checked on its own, because two empty lists would also compare as equal below.
  EXPECT_EQ(copied.size(), 20u);
  EXPECT_EQ(copied, PacketChecksums(input));
}

}  // namespace
