// Importing editor projects: the timeline of a track, the mix of several tracks, stereo blocks,
// where block files are looked for, and the names that are refused.

#include "audio/formats/project/audio_project_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "audio/formats/sun_audio_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// Gives each test a project folder in which it makes block files with sox, writes a project that
// names them and imports it. Expected samples come from reading the block files directly, so the
// tests compare where frames land and how they are mixed.
class AudioProjectTest : public SoundCacheTest {
 protected:
  void SetUp() override {
    SoundCacheTest::SetUp();
    project_ = TempPath("proj");
    ASSERT_EQ(mkdir(project_.c_str(), 0700), 0);
  }

  // Makes the block file `name` in `subfolder` of the data folder "talk_data" with sox: `frames`
  // frames of a tone of `hz` at 44100 Hz.
  std::string MakeBlock(const std::string& subfolder,
                        const std::string& name,
                        int frames,
                        int channels = 1,
                        int hz = 300) {
    std::string folder = project_ + "/talk_data";
    mkdir(folder.c_str(), 0700);
    // Makes each folder level in turn: for "e00/d00" the first pass cuts at offset 3 and makes
    // "e00", the second finds no further slash and makes the whole path. Results of mkdir are
    // ignored, because a second block in the same folder finds the levels already there.
    for (size_t at = 0; at != std::string::npos;) {
      at = subfolder.find('/', at + 1);
      mkdir((folder + "/" + subfolder.substr(0, at)).c_str(), 0700);
    }
    std::string path = folder + "/" + subfolder + "/" + name;
    std::vector<std::string> args = {"-r",
                                     "44100",
                                     "-n",
                                     "-c",
                                     std::to_string(channels),
                                     "-b",
                                     "16",
                                     path,
                                     "synth",
                                     std::to_string(frames) + "s",
                                     "sine",
                                     std::to_string(hz)};
    // The second channel gets a tone of its own, for 500 Hz one of 1517 Hz, so that a dropped or
    // doubled channel would show in the mix.
    if (channels == 2)
      args.insert(args.end(), {"sine", std::to_string(hz * 3 + 17)});
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(RunSox(args));
    return path;
  }

  // Each call writes the same talk.aup, so a project has to be imported before the next one is
  // written.
  std::string WriteProject(const std::string& tracks, const std::string& projname = "talk_data") {
    std::string text = "<?xml version=\"1.0\"?>\n<project projname=\"" + projname +
                       "\" version=\"1.3.0\">\n" + tracks + "</project>\n";
    std::string path = project_ + "/talk.aup";
    EXPECT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    return path;
  }

  // Puts all blocks into one sequence of one clip. The fixed len of 1 has no effect: the importer
  // reads only the start and the file name, and the frame count comes from the block file.
  static std::string Track(const std::vector<std::pair<int64_t, std::string>>& blocks,
                           const char* rate = "44100") {
    std::string text = std::string("<wavetrack rate=\"") + rate + "\"><waveclip><sequence>";
    for (const auto& [start, file] : blocks) {
      text += "<waveblock start=\"" + std::to_string(start) + "\"><simpleblockfile filename=\"" +
              file + "\" len=\"1\"/></waveblock>";
    }
    return text + "</sequence></waveclip></wavetrack>\n";
  }

  // Uses the reader the importer uses, so a decoding error would not show here. Stereo samples
  // come back interleaved.
  static std::vector<float> Samples(const std::string& blockPath) {
    LSoundSource block = OpenSunAudioFile(blockPath.c_str());
    return ReadFrames(block, block->GetLength());
  }

  // Holds talk.aup and the data folder side by side, since the importer looks for the data folder
  // next to the project file.
  std::string project_;
};

// Start 44100 at 44100 Hz is exactly 1000 ms, so the pass through whole milliseconds loses nothing
// and the block begins at frame 44100, giving 44100 + 1000 frames.
TEST_F(AudioProjectTest, ClipStartsOnTheTimelineAfterSilence) {
  std::string block = MakeBlock("e00/d00", "e0000001.au", 1000);
  LSoundSource source;
  RecordingWaitForTesting wait;
  ASSERT_EQ(OpenAudioProject(&source, &wait, WriteProject(Track({{44100, "e0000001.au"}})).c_str()),
            0);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source.GetRate(), 44100);
  ASSERT_EQ(source->GetLength(), 45100);
  std::vector<float> got = ReadFrames(source, 45100);
  for (int i = 0; i < 44100; ++i)
    ASSERT_EQ(got[i], 0.0f) << i;
  std::vector<float> want = Samples(block);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(got[44100 + i], want[i]) << i;
  EXPECT_NE(wait.log.find("status0:Creating Clip;"), std::string::npos) << wait.log;
  EXPECT_LT(wait.log.find("begin;"), wait.log.find("status0:Creating Clip;")) << wait.log;
  // The importer must close the indeterminate phase as its last call on the wait interface.
  EXPECT_EQ(wait.log.substr(wait.log.size() - 4), "end;") << wait.log;

  // Blocks of one sequence follow each other at their starts.
  ASSERT_EQ(
      OpenAudioProject(&source, nullptr,
                       WriteProject(Track({{0, "e0000001.au"}, {1000, "e0000001.au"}})).c_str()),
      0);
  // Whole milliseconds turn start 1000 into 22 ms and then frame 970, inside the first block. The
  // total of 2000 shows that both blocks are kept in full; writing over the overlap would give
  // 1970.
  EXPECT_EQ(source->GetLength(), 2000);
}

TEST_F(AudioProjectTest, TracksMixIntoOneChannelAndStereoBlocksAreMixedFirst) {
  std::string a = MakeBlock("e00/d00", "e0000001.au", 800, 1, 300);
  std::string b = MakeBlock("e00/d00", "e0000002.au", 1200, 1, 700);
  std::string stereo = MakeBlock("e00/d00", "e0000003.au", 500, 2, 500);
  LSoundSource source;
  // The later track is the longer one, so MixIn has to swap the pair and let the new track lead.
  ASSERT_EQ(OpenAudioProject(
                &source, nullptr,
                WriteProject(Track({{0, "e0000001.au"}}) + Track({{0, "e0000002.au"}})).c_str()),
            0);
  EXPECT_EQ(source.GetChannels(), 1);
  // The longer track leads: nothing of either is cut.
  ASSERT_EQ(source->GetLength(), 1200);
  std::vector<float> got = ReadFrames(source, 1200);
  std::vector<float> wantA = Samples(a);
  std::vector<float> wantB = Samples(b);
  // Tracks are added without scaling, and the shorter one counts as silence from frame 800 on.
  for (int i = 0; i < 1200; ++i)
    ASSERT_FLOAT_EQ(got[i], (i < 800 ? wantA[i] : 0.0f) + wantB[i]) << i;

  // The stereo block enters the cache as one channel, its two channels summed (and scaled into
  // range by the cache writer).
  ASSERT_EQ(OpenAudioProject(&source, nullptr, WriteProject(Track({{0, "e0000003.au"}})).c_str()),
            0);
  EXPECT_EQ(source.GetChannels(), 1);
  ASSERT_EQ(source->GetLength(), 500);
  got = ReadFrames(source, 500);
  std::vector<float> pairs = Samples(stereo);
  // The cache writer's scale is not known here, so it is measured at frame 10, whose channels are
  // samples 20 and 21, and must then hold for the whole block. At frame 0 both sines start at zero
  // and would give no usable ratio.
  const float scale = got[10] / (pairs[20] + pairs[21]);
  EXPECT_GT(scale, 0.4f);
  EXPECT_LE(scale, 1.0f);
  for (int i = 0; i < 500; ++i)
    ASSERT_NEAR(got[i], scale * (pairs[2 * i] + pairs[2 * i + 1]), 1e-5) << i;
}

TEST_F(AudioProjectTest, BlockFilesAreFoundByNameAndNamesStayInside) {
  // The two digits after "e" and the next two choose the folders: 0a and 1b lead to e0a/d1b.
  std::string block = MakeBlock("e0a/d1b", "e0a1b2c3.au", 300);
  LSoundSource source;
  ASSERT_EQ(OpenAudioProject(&source, nullptr, WriteProject(Track({{0, "e0a1b2c3.au"}})).c_str()),
            0);
  EXPECT_EQ(source->GetLength(), 300);

  // A name without the hexadecimal digits is looked for in e00/d00.
  MakeBlock("e00/d00", "plain.au", 200);
  // The "p" stops the match at once, so both folder numbers stay zero.
  ASSERT_EQ(OpenAudioProject(&source, nullptr, WriteProject(Track({{0, "plain.au"}})).c_str()), 0);
  EXPECT_EQ(source->GetLength(), 200);

  // Names that would leave the data folder are refused, and so is a project name that would; a
  // block that cannot be read is skipped.
  MakeBlock("e00/d00/x", "e0000001.au", 100);
  // A readable copy of the first block that lies beside the data folder, not in it.
  std::string outside = project_ + "/e00/d00";
  ASSERT_EQ(mkdir((project_ + "/e00").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  ASSERT_TRUE(WriteFileBytes(outside + "/e0000009.au", ReadFileBytes(block)));
  // The file behind "x/e0000001.au" exists in e00/d00/x, so only the slash makes that import fail.
  // "nothere.au" passes the name check and fails when it is opened.
  const char* refused[] = {"x/e0000001.au", "..\\e0000009.au", "../../e00/d00/e0000009.au",
                           "nothere.au"};
  for (const char* name : refused) {
    // With its only block skipped the track stays empty and is never mixed in, hence 2 and not a
    // source of length zero.
    EXPECT_EQ(OpenAudioProject(&source, nullptr, WriteProject(Track({{0, name}})).c_str()), 2)
        << name;
    EXPECT_EQ(source.GetStatus(), kSourceSilent) << name;
  }
  // An unsafe project name does not stop the parsing; it makes the importer skip every block file.
  EXPECT_EQ(
      OpenAudioProject(&source, nullptr, WriteProject(Track({{0, "e0000009.au"}}), "..").c_str()),
      2);
  EXPECT_EQ(
      OpenAudioProject(&source, nullptr, WriteProject(Track({{0, "e0000009.au"}}), "").c_str()), 0);
}

TEST_F(AudioProjectTest, NoProjectOrACancelGivesSilence) {
  MakeBlock("e00/d00", "e0000001.au", 100);
  LSoundSource source;
  std::string notProject = project_ + "/other.aup";
  // Well-formed XML whose root element is not "project".
  ASSERT_TRUE(WriteFileBytes(notProject, {'<', 'a', '/', '>'}));
  EXPECT_EQ(OpenAudioProject(&source, nullptr, notProject.c_str()), 2);
  EXPECT_EQ(source.GetStatus(), kSourceSilent);
  EXPECT_EQ(OpenAudioProject(&source, nullptr, (project_ + "/none.aup").c_str()), 2);

  // A cancel while the file loads, and one between the blocks.
  std::string path = WriteProject(Track({{0, "e0000001.au"}}));
  RecordingWaitForTesting wait;
  wait.cancelled = true;
  EXPECT_EQ(OpenAudioProject(&source, &wait, path.c_str()), 1);
  EXPECT_EQ(source.GetStatus(), kSourceSilent);
  // The importer calls BeginIndeterminate only after the project is parsed, so raising the flag
  // there lets the load finish and the cancel is met at the check before the first block file.
  struct CancelAfterBegin : RecordingWaitForTesting {
    void BeginIndeterminate() override {
      RecordingWaitForTesting::BeginIndeterminate();
      cancelled = true;
    }
  } later;
  EXPECT_EQ(OpenAudioProject(&source, &later, path.c_str()), 1);
  EXPECT_EQ(source.GetStatus(), kSourceSilent);
  // The cancel path returns early and has to end the indeterminate phase itself.
  EXPECT_EQ(later.log.substr(later.log.size() - 4), "end;") << later.log;
}

}  // namespace
}  // namespace tarvel::test
