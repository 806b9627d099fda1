// Whole conversions of clips that ffmpeg makes, read back with ffprobe, ffmpeg and identify.

#include "video/convert/video_conversion.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/media/media_fixtures_for_testing.h"
#include "video/open/media_open.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::RunTool;
using tarvel::test::TempPath;

// Any failure of stat counts as absent, not only a missing file.
bool OutputExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The names in `folder`, hidden ones included.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one, so a caller that
  // expects no names must be sure that the folder exists.
  if (!dir)
    return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

// One ffprobe entry of the first stream of `kind` ("v" or "a").
std::string Probe(const std::string& path, const char* kind, const char* entry) {
  std::string out;
  RunTool({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0", "-show_entries",
           std::string("stream=") + entry, "-of", "csv=p=0", path},
          &out);
  // The csv writer ends its line with a newline and can leave a comma before it; both go, so that
  // "6\n" compares equal to "6".
  while (!out.empty() && (out.back() == '\n' || out.back() == ','))
    out.pop_back();
  return out;
}

// A folder of its own for the outputs, so that leftovers show.
std::string OutputFolder() {
  const std::string folder = TempPath("out");
  // The result is ignored because a test calls this several times: later calls find the folder
  // already made and hand back the same path with the earlier outputs still in it. The " 1" name
  // of a second conversion and the final check for leftovers both rest on that.
  mkdir(folder.c_str(), 0700);
  return folder;
}

// A 2-second 10 fps picture, with `audioArgs` (lavfi inputs and filters) as its sound.
std::string MakeClip(const std::string& name, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {
      "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4", "-q:v", "3"};
  // The first four arguments are the test picture's input, so `extra` lands right behind it and
  // its own "-i" becomes input 1. Appended at the end instead, it would leave "-c:v mpeg4" in
  // front of that second input, and ffmpeg would read it as an option of the input rather than of
  // the output.
  args.insert(args.begin() + 4, extra.begin(), extra.end());
  return MakeMediaFile(name, args);
}

// RMS of channel `channel` of `channels` over the middle of the samples.
double ChannelRms(const std::vector<float>& samples, int channels, int channel) {
  const size_t frames = samples.size() / size_t(channels);
  double sum = 0;
  size_t count = 0;
  // Only the middle half counts, which keeps the codec's padding and fades at the ends out of the
  // level: 96000 frames give 24000 up to 71999. Samples are interleaved, so frame i of a channel
  // is at i * channels + channel.
  for (size_t i = frames / 4; i < frames * 3 / 4; ++i, ++count)
    sum += double(samples[i * size_t(channels) + size_t(channel)]) *
           samples[i * size_t(channels) + size_t(channel)];
  // With no frames counted the level is 0, which fails the callers' lower bounds instead of
  // dividing by zero.
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

ConversionResult Convert(const std::string& input,
                         const ExportSettings& settings,
                         std::string* output,
                         LWaitInterface* progress = nullptr) {
  RecordingWaitForTesting wait;
  ConversionRequest request;
  const std::string folder = OutputFolder();
  request.inputPath = input.c_str();
  request.outputFolder = folder.c_str();
  request.settings = settings;
  // The path is copied out whatever the result, so that tests of failed conversions can check that
  // nothing stands there.
  const ConversionResult result = ConvertVideoFile(progress ? progress : &wait, &request);
  *output = request.outputPath;
  return result;
}

ExportSettings GifSettings() {
  ExportSettings settings;
  settings.containerId = kContainerAnimatedGif;
  return settings;
}

// Stereo MP4 (AAC) whatever the source's channels.
ExportSettings StereoMp4Settings() {
  ExportSettings settings = DefaultConversionSettings();
  settings.keepSourceChannels = 0;
  settings.channelLimit = kChannelLimitStereo;
  return settings;
}

TEST(ConvertVideoFile, AMovieBecomesAnAnimatedGifNamedAfterItAndAgainBesideIt) {
  const std::string clip = MakeClip("clip.mov", {});
  std::string first;
  ASSERT_EQ(Convert(clip, GifSettings(), &first), ConversionResult::kDone);
  EXPECT_EQ(first, OutputFolder() + "/clip.gif");
  std::string second;
  ASSERT_EQ(Convert(clip, GifSettings(), &second), ConversionResult::kDone);
  EXPECT_EQ(second, OutputFolder() + "/clip 1.gif");
  for (const std::string& gif : {first, second}) {
    std::string frames;
    EXPECT_EQ(RunTool({"identify", "-format", "%wx%h\n", gif}, &frames), 0) << gif;
    EXPECT_EQ(frames.substr(0, frames.find('\n')), "160x120") << gif;
    // identify prints one line for each frame, so the newlines count the frames. The clip has 2 s
    // * 10 fps = 20 pictures; the bound of 10 asks for an animation without fixing the GIF's exact
    // frame count.
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 10) << frames;
    EXPECT_EQ(Probe(gif, "v", "codec_name"), "gif");
  }
}

TEST(ConvertVideoFile, FivePointOneSoundComesOutStereoWithTheCentreInBothChannels) {
  // The tone goes into the centre channel alone, so whatever is heard in the stereo output must
  // have come from there.
  const std::string clip = MakeClip(
      "surround.mov",
      {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=2", "-filter_complex",
       "[1:a]pan=5.1|FC=c0[a]", "-map", "0:v", "-map", "[a]", "-c:a", "pcm_s16le"});
  ASSERT_EQ(Probe(clip, "a", "channels"), "6");
  std::string out;
  ASSERT_EQ(Convert(clip, StereoMp4Settings(), &out), ConversionResult::kDone);
  EXPECT_EQ(Probe(out, "a", "channels"), "2");
  // Channel 2 is the centre in ffmpeg's 5.1 order (FL, FR, FC, LFE and the back pair). The level
  // is measured in the source, so the test needs only the ratio.
  const double centre = ChannelRms(tarvel::test::FfmpegFloatSamples(clip), 6, 2);
  const std::vector<float> stereo = tarvel::test::FfmpegFloatSamples(out);
  ASSERT_GT(centre, 0.05);
  // -3 dB is a factor of about 0.707; the tolerance accepts roughly 0.67 to 0.75 in each channel.
  for (int channel = 0; channel < 2; ++channel)
    EXPECT_NEAR(20 * std::log10(ChannelRms(stereo, 2, channel) / centre), -3.0, 0.5) << channel;
}

TEST(SetUpConversion, ALayoutTheConverterDoesNotKnowGoesThroughThePlainMixer) {
  const std::string clip =
      MakeClip("odd.mov", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=2",
                           "-filter_complex", "[1:a]pan=5.1|FL=c0|FC=c0[a]", "-map", "0:v", "-map",
                           "[a]", "-c:a", "pcm_s16le"});
  // The steps are run by hand here because the channel layout is an argument of SetUpConversion.
  // The clip itself is ordinary 5.1; only the layout passed below is unusual.
  ConversionJob job;
  OpenMediaSources(nullptr, clip.c_str(), &job.video, &job.sound, nullptr, true);
  ASSERT_EQ(job.sound.GetChannels(), 6);
  const std::string out = TempPath("odd.mp4");
  // Six channels in a layout without an id (front pair, centre, LFE and two top channels).
  constexpr int64_t kUnnamedSixChannels = 0x180f;
  ASSERT_TRUE(SetUpConversion(nullptr, &job.video, &job.sound, out.c_str(), &job.videoSink,
                              &job.soundSink, StereoMp4Settings(), kUnnamedSixChannels));
  EXPECT_EQ(job.sound.GetStatus(), kSourceUsable);
  // After the set-up the sound source itself reports the mixed channel count, no longer the file's
  // six.
  EXPECT_EQ(job.sound.GetChannels(), 2);
  ASSERT_EQ(RunConversion(nullptr, &job, nullptr), ConversionResult::kDone);
  const std::vector<float> stereo = tarvel::test::FfmpegFloatSamples(out);
  EXPECT_EQ(Probe(out, "a", "channels"), "2");
  EXPECT_GT(ChannelRms(stereo, 2, 0), 0.02);  // sound, not the silence of an unusable converter
}

TEST(ConvertVideoFile, PicturesGoOnAloneAfterTheSoundEnds) {
  const std::string clip = MakeClip(
      "short_sound.mov", {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=44100:duration=0.5",
                          "-c:a", "pcm_s16le"});
  std::string out;
  RecordingWaitForTesting wait;
  ASSERT_EQ(Convert(clip, DefaultConversionSettings(), &out, &wait), ConversionResult::kDone);
  EXPECT_NE(wait.log.find("status0:Converting video file...;"), std::string::npos);
  // The sound covers only the first 5 of the 20 pictures; the other 15 must still be written.
  EXPECT_EQ(Probe(out, "v", "nb_frames"), "20");
  // AAC codes blocks of 1024 samples, about 23 ms at 44100 Hz, so the length need not be exactly
  // 0.5 s.
  EXPECT_NEAR(atof(Probe(out, "a", "duration").c_str()), 0.5, 0.1);
}

// A decoder pads the rows of a small picture far wider than the picture (128 bytes for 64 pixels):
// the frames still reach the H.264 encoder whole.
TEST(ConvertVideoFile, ASmallMpeg2PictureBecomesH264OfItsSize) {
  const std::string clip = MakeMediaFile(
      "small.mkv",
      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v", "mpeg2video"});
  std::string out;
  ASSERT_EQ(Convert(clip, DefaultConversionSettings(), &out), ConversionResult::kDone);
  EXPECT_EQ(Probe(out, "v", "codec_name,width,height,nb_frames"), "h264,64,48,25");
  // The pictures are the source's, not rows taken at the wrong stride.
  std::string err;
  // The psnr filter writes its summary to the error output, hence the third argument.
  RunTool(
      {"ffmpeg", "-nostdin", "-i", out, "-i", clip, "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"},
      nullptr, &err);
  const size_t at = err.find("average:");
  ASSERT_NE(at, std::string::npos) << err;
  // The 8 skips "average:" itself. 28 dB is a root mean square error of about 10 in 255, which
  // leaves room for coding loss.
  EXPECT_GT(atof(err.c_str() + at + 8), 28.0) << err.substr(at, 40);
}

// Cancels at the `after`-th question.
class CancellingWait : public RecordingWaitForTesting {
 public:
  explicit CancellingWait(int after) : after_(after) {}
  // With `after` 3 the first two questions get false, and the third and all later ones true.
  bool IsCancelled() override { return ++asked_ >= after_; }

 private:
  int after_;
  int asked_ = 0;
};

TEST(ConvertVideoFile, ACancelledOrCutShortConversionLeavesNoOutput) {
  const std::string clip = MakeClip("cancelled.mov", {});
  CancellingWait cancel(3);
  std::string out;
  EXPECT_EQ(Convert(clip, DefaultConversionSettings(), &out, &cancel),
            ConversionResult::kCancelled);
  EXPECT_FALSE(OutputExists(out)) << out;

  // A file whose header tells its whole length but whose pictures stop half-way.
  const std::string whole = MakeMediaFile(
      "truncated.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=4", "-c:v",
                        "libx264", "-preset", "ultrafast", "-movflags", "+faststart"});
  struct stat st;
  ASSERT_EQ(stat(whole.c_str(), &st), 0);
  // "+faststart" puts the index before the pictures, so cutting off the second half loses picture
  // data but leaves a file that still opens and promises 40 pictures.
  ASSERT_EQ(truncate(whole.c_str(), st.st_size / 2), 0);
  EXPECT_EQ(Convert(whole, GifSettings(), &out), ConversionResult::kFailed);
  EXPECT_FALSE(OutputExists(out)) << out;
  // Both conversions wrote to this folder, so this covers the cancelled one too.
  EXPECT_TRUE(FolderNames(OutputFolder()).empty());  // no temporary left behind either
}

}  // namespace
