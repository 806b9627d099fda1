// The sound of FFmpeg media files through FfmpegSoundSource, against ffmpeg's own decoding of the
// same files: whole files of the common codecs, seeks, gaps and late starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/ffmpeg_sound_source.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::FfmpegFloatSamples;
using tarvel::test::MakeMediaFile;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;

// Opens the sound of `path` as the audio engine does: the start skip set before anything is read.
LSoundSource OpenSound(const std::string& path, LCountedPtr<FfmpegMediaFile>* file = nullptr) {
  auto media = MakeCounted<FfmpegMediaFile>();
  EXPECT_TRUE(media->Open(path.c_str())) << path;
  LSoundSource sound = media->OpenSoundStream(-1);
  media->SetAudioStartSkip(media->GetAudioStartSkip());
  if (file)
    *file = media;
  return sound;
}

// Everything the source gives, read in blocks while its length grows.
std::vector<float> ReadAll(const LSoundSource& sound, int64_t maxFrames = 1 << 24) {
  LSoundSourceBase* source = sound.Get();
  const int channels = source->GetChannels();
  std::vector<float> samples;
  std::vector<float> block(4096 * channels);
  while (int64_t(samples.size()) / channels < maxFrames) {
    const int64_t available = source->GetLength() - source->GetPosition();
    if (available <= 0 && !source->IsGrowing())
      break;
    const int64_t frames = std::min<int64_t>(
        {4096, std::max<int64_t>(available, 0), maxFrames - int64_t(samples.size()) / channels});
    if (frames == 0)
      continue;
    source->Read(block.data(), frames);
    samples.insert(samples.end(), block.begin(), block.begin() + frames * channels);
  }
  return samples;
}

// The largest difference over `expected`'s length, starting at `offset` of `actual`.
float WorstDifference(const std::vector<float>& actual,
                      const std::vector<float>& expected,
                      size_t offset = 0) {
  if (actual.size() < offset + expected.size())
    return INFINITY;
  float worst = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    worst = std::max(worst, std::fabs(actual[offset + i] - expected[i]));
  return worst;
}

TEST(FfmpegSoundSource, DecodesAsFfmpegDoes) {
  const std::vector<std::string> tone = {
      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2"};
  auto with = [&](std::vector<std::string> codec) {
    std::vector<std::string> args = tone;
    args.insert(args.end(), codec.begin(), codec.end());
    return args;
  };
  struct Case {
    std::string path;
    size_t skippedFrames;  // our output starts at this frame of ffmpeg's
  } cases[] = {
      {MakeMediaFile("tone.m4a", with({"-c:a", "aac"})), 0},
      {MakeMediaFile("tone.mp3", with({"-c:a", "libmp3lame"})), 0},
      {MakeMediaFile("tone.opus", with({"-c:a", "libopus", "-ar", "48000"})), 0},
      {MakeMediaFile("tone.ogg", with({"-c:a", "libvorbis"})), 0},
      // The 8200-sample start skip against the decoder's own 4096 frames.
      {MakeMediaFile("tone.wma", with({"-c:a", "wmav2"})), 4},
  };
  for (const Case& c : cases) {
    const std::vector<float> expected = FfmpegFloatSamples(c.path);
    ASSERT_FALSE(expected.empty()) << c.path;
    LSoundSource sound = OpenSound(c.path);
    ASSERT_EQ(sound.Get()->GetStatus(), kSourceUsable) << c.path;
    const int channels = sound.Get()->GetChannels();
    const std::vector<float> actual = ReadAll(sound);
    const std::vector<float> compared(expected.begin() + c.skippedFrames * channels,
                                      expected.end());
    EXPECT_GE(actual.size(), compared.size()) << c.path;
    EXPECT_LE(WorstDifference(actual, compared), 1e-4f) << c.path;
  }
}

// A ring far smaller than the sound wraps several times, a sample split across its end included
// (its size is no multiple of a sample's 4 bytes): what the source gives is still ffmpeg's
// decoding.
TEST(FfmpegSoundSource, ASmallRingWrapsWithoutLosingSamples) {
  const std::string path = MakeMediaFile(
      "wrap.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=5", "-ac",
                   "2", "-c:a", "aac"});
  const std::vector<float> expected = FfmpegFloatSamples(path);
  ASSERT_GT(expected.size() * 4, 3u * 400001);
  ScopedRestore ring = FfmpegMediaFile::SetSampleBufferBytesForTesting(400001);
  LSoundSource sound = OpenSound(path);
  ASSERT_EQ(sound.Get()->GetStatus(), kSourceUsable);
  const std::vector<float> actual = ReadAll(sound);
  EXPECT_GE(actual.size(), expected.size());
  EXPECT_LE(WorstDifference(actual, expected), 1e-4f);
}

// The samples of the sound stream of `path` as ffmpeg decodes it alone (the ground truth of the
// stream's own time line).
std::vector<float> FfmpegSound(const std::string& path) {
  const std::string out = TempPath("sound.f32");
  EXPECT_TRUE(RunFfmpeg({"-i", path, "-map", "0:a", "-f", "f32le", "-c:a", "pcm_f32le", out}));
  const std::vector<uint8_t> bytes = tarvel::test::ReadFileBytes(out);
  std::vector<float> samples(bytes.size() / 4);
  memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

TEST(FfmpegSoundSource, SoundOnlyFileSoughtPlaysFromThere) {
  const std::string path = MakeMediaFile(
      "long.mka",
      {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=34", "-c:a", "flac"});
  const std::vector<float> expected = FfmpegSound(path);
  ASSERT_EQ(expected.size(), 34u * 8000);
  LSoundSource sound = OpenSound(path);
  ASSERT_EQ(sound.Get()->GetStatus(), kSourceUsable);
  sound.Get()->Seek(30 * 8000);
  EXPECT_EQ(sound.Get()->GetPosition(), 30 * 8000);
  const std::vector<float> actual = ReadAll(sound, 8000);
  ASSERT_EQ(actual.size(), 8000u);
  EXPECT_LE(WorstDifference(actual, std::vector<float>(expected.begin() + 30 * 8000,
                                                       expected.begin() + 31 * 8000)),
            1e-4f);
}

TEST(FfmpegSoundSource, AfterASeekTheFirstPacketIsPlacedOnTheTimeLine) {
  // A picture every 40 ms with a key frame every second; the sound starts 20 ms before 10 s or
  // 50 ms after it, so that the first sound packet after seeking to 10 s lies there.
  struct Case {
    const char* offset;
    int64_t silentFrames;  // at 8000 Hz
    int64_t skippedFrames;
  } cases[] = {{"9.98", 0, 160}, {"10.05", 400, 0}};
  for (const Case& c : cases) {
    const std::string path =
        MakeMediaFile(std::string("offset") + c.offset + ".mov",
                      {"-f",         "lavfi",
                       "-i",         "testsrc=size=32x24:rate=25:duration=12",
                       "-itsoffset", c.offset,
                       "-f",         "lavfi",
                       "-i",         "sine=frequency=300:sample_rate=8000:duration=1.5",
                       "-map",       "0",
                       "-map",       "1",
                       "-c:v",       "mpeg4",
                       "-g",         "25",
                       "-c:a",       "pcm_s16le"});
    const std::vector<float> audio = FfmpegSound(path);
    LCountedPtr<FfmpegMediaFile> file;
    LSoundSource sound = OpenSound(path, &file);
    LVideoSource video = file->OpenVideoStream();
    ASSERT_FALSE(video.HasError());
    ASSERT_TRUE(file->PrimeDecoder());
    sound.Get()->Seek(10 * 8000);
    VideoFrame frame;
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
    EXPECT_EQ(frame.time, 10000) << c.offset;
    const std::vector<float> actual = ReadAll(sound, 2000);
    ASSERT_EQ(actual.size(), 2000u) << c.offset;
    EXPECT_EQ(std::count(actual.begin(), actual.begin() + c.silentFrames, 0.0f), c.silentFrames)
        << c.offset;
    const std::vector<float> expected(audio.begin() + c.skippedFrames,
                                      audio.begin() + c.skippedFrames + 2000 - c.silentFrames);
    EXPECT_LE(WorstDifference(actual, expected, size_t(c.silentFrames)), 1e-4f) << c.offset;
  }
}

// The picture starts 134.178 ms into the file, the sound at 0: a seek before the first key frame
// moves to that key frame, at 134 ms (its time rounded), 178 microseconds before the key frame's
// own time stamp, from which the sound is placed. No sound is skipped for the difference: a
// negative skip would shift the stereo sound by an odd number of samples (or read before the
// decoded samples). The sound read is the file's own, whole frames from near the key frame's time.
TEST(FfmpegSoundSource, ASeekToJustBeforeTheKeyFrameSkipsNoSound) {
  const std::string plain = MakeMediaFile(
      "plain.mov", {"-f",   "lavfi",     "-i",   "testsrc=size=16x16:rate=10:duration=1",
                    "-f",   "lavfi",     "-i",   "sine=frequency=440:sample_rate=48000:duration=1",
                    "-map", "0",         "-map", "1",
                    "-c:v", "mpeg4",     "-g",   "3",
                    "-c:a", "pcm_s16le", "-ac",  "2"});
  const std::string path =
      MakeMediaFile("late-picture.mov",
                    {"-itsoffset", "0.1342", "-i", plain, "-i", plain, "-map", "0:v", "-map", "1:a",
                     "-c", "copy", "-video_track_timescale", "90000", "-movie_timescale", "90000"});
  const std::vector<float> audio = FfmpegSound(path);
  ASSERT_EQ(audio.size(), 2u * 48000);
  LCountedPtr<FfmpegMediaFile> file;
  LSoundSource sound = OpenSound(path, &file);
  LVideoSource video = file->OpenVideoStream();
  ASSERT_FALSE(video.HasError());
  ASSERT_TRUE(file->PrimeDecoder());
  ASSERT_TRUE(video.Seek(0));
  const std::vector<float> actual = ReadAll(sound, 4800);
  ASSERT_EQ(actual.size(), 2u * 4800);
  float worst = INFINITY;  // the best match among the whole frames from 130 ms to 140 ms
  for (size_t frame = 6240; frame <= 6720; ++frame)
    worst = std::min(worst, WorstDifference(audio, actual, 2 * frame));
  EXPECT_LE(worst, 1e-4f);
}

TEST(FfmpegSoundSource, AHoleInTheSoundIsPlayedAsSilence) {
  // One second of tone, then its time stamps jump 2 s ahead for the next two seconds.
  const std::string tone = "sine=frequency=300:sample_rate=8000:duration=3";
  const std::string path = MakeMediaFile(
      "hole.mkv",
      {"-f", "lavfi", "-i", tone + ",asetpts=PTS+gte(T\\,1)*2/TB", "-c:a", "pcm_s16le"});
  const std::string whole =
      MakeMediaFile("whole.mkv", {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le"});
  const std::vector<float> expected = FfmpegSound(whole);
  ASSERT_EQ(expected.size(), 3u * 8000);
  LSoundSource sound = OpenSound(path);
  const std::vector<float> actual = ReadAll(sound);
  ASSERT_GE(actual.size(), 5u * 8000);
  // The packets are 1024 samples long: the time stamps jump at the packet of 1.024 s, which then
  // plays at its own time, 3.024 s, after two seconds of silence.
  const std::vector<float> before(expected.begin(), expected.begin() + 8192);
  EXPECT_LE(WorstDifference(actual, before), 1e-4f);
  EXPECT_EQ(std::count(actual.begin() + 8192, actual.begin() + 24192, 0.0f), 16000);
  EXPECT_LE(WorstDifference(std::vector<float>(actual.begin() + 24192, actual.begin() + 5 * 8000),
                            std::vector<float>(expected.begin() + 8192, expected.end())),
            1e-4f);
}

TEST(FfmpegMediaFile, PicturesAndSoundOnTwoThreads) {
  const std::string path = MakeMediaFile(
      "minute.mkv", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=60", "-f", "lavfi",
                     "-i", "sine=frequency=440:sample_rate=44100:duration=60", "-ac", "2", "-c:v",
                     "mpeg4", "-g", "25", "-c:a", "aac"});
  LCountedPtr<FfmpegMediaFile> file;
  LSoundSource sound = OpenSound(path, &file);
  LVideoSource video = file->OpenVideoStream();
  ASSERT_FALSE(video.HasError());
  ASSERT_TRUE(file->PrimeDecoder());
  EXPECT_EQ(file->GetAudioStartSkip(), 0);

  int frames = 0;
  std::thread pictures([&] {
    VideoFrame frame;
    // A false answer may only mean that the sound side is behind: ask again a while.
    for (int idle = 0; idle < 100000 && frames < 1500;) {
      if (video.ReadFrame(nullptr, &frame, 0xffffffffu)) {
        ++frames;
        idle = 0;
      } else {
        ++idle;
        std::this_thread::yield();
      }
    }
  });
  const std::vector<float> samples = ReadAll(sound);
  pictures.join();
  EXPECT_EQ(frames, 1500);
  EXPECT_GE(samples.size(), 60u * 44100 * 2);
  EXPECT_EQ(file->GetRefusedSamples(), 0);
}

// A seek to a time far past any stream (a damaged duration, sought by half) neither overflows the
// sound's sample position nor spoils the file: a seek back to the start plays the file's sound.
TEST(FfmpegMediaFile, ASeekFarPastTheEndLeavesTheFileUsable) {
  const std::string tone = "sine=frequency=300:sample_rate=8000:duration=1";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool picture;
  } cases[] = {
      {"far-sound.mkv", {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le"}, false},
      {"far-both.mkv",
       {"-f", "lavfi", "-i", tone, "-f", "lavfi", "-i", "testsrc=size=16x16:rate=10:duration=1",
        "-map", "0", "-map", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"},
       true},
  };
  for (const Case& c : cases) {
    const std::string path = MakeMediaFile(c.name, c.args);
    const std::vector<float> expected = FfmpegSound(path);
    ASSERT_EQ(expected.size(), 8000u) << c.name;
    LCountedPtr<FfmpegMediaFile> file;
    LSoundSource sound = OpenSound(path, &file);
    LVideoSource video;
    if (c.picture) {
      video = file->OpenVideoStream();
      ASSERT_TRUE(file->PrimeDecoder()) << c.name;
    }
    (void)file->Seek(int64_t(1) << 60);
    ASSERT_TRUE(file->Seek(0)) << c.name;
    const std::vector<float> actual = ReadAll(sound, 4000);
    EXPECT_LE(
        WorstDifference(actual, std::vector<float>(expected.begin(), expected.begin() + 4000)),
        1e-4f)
        << c.name;
  }
}

// The sound player's thread asks whether the sound still grows while the window's thread seeks the
// picture: after the sound was read to its end, a seek back lets that thread see it grow again.
TEST(FfmpegMediaFile, AfterASeekBackThePlayersThreadSeesTheSoundGrowAgain) {
  const std::string path =
      MakeMediaFile("seek-back.mkv", {"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i",
                                      "testsrc=size=32x24:rate=25:duration=1", "-map", "0", "-map",
                                      "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
  LCountedPtr<FfmpegMediaFile> file;
  LSoundSource sound = OpenSound(path, &file);
  LVideoSource video = file->OpenVideoStream();
  ASSERT_TRUE(file->PrimeDecoder());
  ASSERT_FALSE(ReadAll(sound).empty());
  ASSERT_FALSE(sound.Get()->IsGrowing()) << "read to its end";

  std::atomic<bool> grows{false};
  std::thread player(
      [&] { grows = tarvel::test::WaitUntil([&] { return sound.Get()->IsGrowing(); }); });
  const bool seeked = video.Seek(0);
  player.join();
  EXPECT_TRUE(seeked);
  EXPECT_TRUE(grows) << "the player's thread waited for the sound to grow after the seek";
}

}  // namespace
