/*
 * Drives the probe and its conversion fallback on real clips in a temporary home. The fixture
 * makes a name ending in .mov refuse to index, so a probe of one has to convert it, while the .mp4
 * copy goes through the real index build. The tests then look at the path handed back, the index,
 * the status log and the files on disk.
 */
#include "video/convert/probe_with_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/convert/unindexable_files_for_testing.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::TempPath;

class ProbeWithConversionTest : public ::testing::Test {
 protected:
  // Lives for one test: the failing index build is installed before the test body and the real one
  // put back after it, so it does not leak into other tests.
  const tarvel::test::UnindexableFilesForTesting unindexable_{".mov"};

  static std::string MakeRecordClip(const std::string& folder, const std::string& name) {
    mkdir(TempPath(folder).c_str(), 0700);
    // Two seconds at 10 frames a second give the 20 entries and 2000 ms that the tests expect of
    // the copy.
    return MakeMediaFile(
        folder + "/" + name,
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4"});
  }
};

TEST_F(ProbeWithConversionTest, AFileThatCannotBeIndexedIsConvertedAndTheCopyIndexed) {
  const std::string clip = MakeRecordClip("in", "clip.mov");
  mkdir(TempPath("copies").c_str(), 0700);
  const std::string folder = TempPath("copies");
  ConversionRequest request;
  request.inputPath = clip.c_str();
  request.outputFolder = folder.c_str();
  request.settings = DefaultConversionSettings();
  char indexed[kPathSize] = "untouched";
  VideoFrameIndex index;
  RecordingWaitForTesting wait;
  ASSERT_EQ(ProbeMediaFileWithConversion(&wait, &request, indexed, &index),
            FrameIndexResult::kDone);
  EXPECT_EQ(std::string(indexed), folder + "/clip.mp4");
  EXPECT_EQ(index.entries.count, 20u);
  EXPECT_NEAR(double(index.durationMs), 2000.0, 100.0);
  // RunConversion sets this status text, so its presence shows that the copy was converted during
  // this probe.
  EXPECT_NE(wait.log.find("Converting video file..."), std::string::npos);

  // A file that indexes is handed back as it is.
  request.inputPath = indexed;
  char again[kPathSize] = "";
  // Passes a null wait and a null index as well: both are optional.
  ASSERT_EQ(ProbeMediaFileWithConversion(nullptr, &request, again, nullptr),
            FrameIndexResult::kDone);
  EXPECT_STREQ(again, indexed);
}

TEST_F(ProbeWithConversionTest, ARecordsMediaIsCopiedBesideItOnceAndTheCopyFoundAfterwards) {
  const std::string media = MakeRecordClip("record", "0017 talk.mov");
  char indexed[kPathSize] = "";
  ASSERT_EQ(ProbeRecordMediaFile(nullptr, media.c_str(), indexed, nullptr),
            FrameIndexResult::kDone);
  const std::string copy = TempPath("record/0017 talk.mp4");
  EXPECT_EQ(std::string(indexed), copy);
  char second[kPathSize] = "";
  VideoFrameIndex index;
  RecordingWaitForTesting wait;
  ASSERT_EQ(ProbeRecordMediaFile(&wait, media.c_str(), second, &index), FrameIndexResult::kDone);
  EXPECT_EQ(std::string(second), copy);
  EXPECT_EQ(wait.log.find("Converting video file"), std::string::npos) << wait.log;
  EXPECT_EQ(index.entries.count, 20u);
  struct stat st;
  // A second conversion would find the name taken and settle on "0017 talk 1.mp4".
  EXPECT_NE(stat(TempPath("record/0017 talk 1.mp4").c_str(), &st), 0);
}

TEST_F(ProbeWithConversionTest, AFailedConversionAnswersFailedAndHandsBackNoPath) {
  mkdir(TempPath("bad").c_str(), 0700);
  const std::string bogus = TempPath("bad/noise.mov");
  FILE* file = fopen(bogus.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("not a movie at all", file);
  fclose(file);
  // The path buffer may change on success only, hence the recognisable start value.
  char indexed[kPathSize] = "untouched";
  EXPECT_EQ(ProbeRecordMediaFile(nullptr, bogus.c_str(), indexed, nullptr),
            FrameIndexResult::kFailed);
  EXPECT_STREQ(indexed, "untouched");
  struct stat st;
  EXPECT_NE(stat(TempPath("bad/noise.mp4").c_str(), &st), 0);
}

}  // namespace
