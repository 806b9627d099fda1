// DSS recordings loaded as dictations through the FFmpeg decoder that the program registers at
// start-up: both codings, the conversion's caption and cancel, what is left behind, and encrypted
// recordings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/open/open_sound_file_errors.h"
#include "core/files/app_folders.h"
#include "core/text/long_string.h"
#include "dictation/load/process_load_job.h"
#include "tests/support/dss_file_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/process_load_job_fixture_for_testing.h"
#include "video/media/ffmpeg_video_decoder.h"

namespace {

using namespace tarvel::test;

class DssLoadOnThisMachineTest : public ProcessLoadJobTest {
 protected:
  void SetUp() override {
    ProcessLoadJobTest::SetUp();
    RegisterFfmpegVideoDecoder();  // as the program's start-up does
  }

  // The sound files left in the application support folder, where conversions write.
  static std::vector<std::string> LeftInAppSupport() {
    char folder[kPathSize];
    EXPECT_TRUE(GetAppSupportFolder(folder));
    std::vector<std::string> files;
    for (const std::string& name : FolderEntries(folder)) {
      const size_t dot = name.rfind('.');
      if (dot != std::string::npos && (name.substr(dot) == ".wav" || name.substr(dot) == ".mp3"))
        files.push_back(name);
    }
    return files;
  }

  // The key file of the record loaded from `source`; empty when there is none.
  std::string RecordLoadedFrom(const std::string& source) {
    for (const std::string& dat : Records()) {
      if (IniValue(dat, "file", "loadfile") == source)
        return dat;
    }
    return "";
  }
};

TEST_F(DssLoadOnThisMachineTest, BothCodingsBecomeDictationsOfTheirLength) {
  for (const DssFixture& c : kDssFixtures) {
    const std::string source = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(source, BuildDssFile(c.spec)));
    ASSERT_EQ(Load(source), 0) << c.name << ": " << wait.log;
    const std::string dat = RecordLoadedFrom(source);
    ASSERT_FALSE(dat.empty()) << c.name;
    EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true") << c.name;
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(Base(dat) + ".wav", &info)) << c.name;
    EXPECT_EQ(info.rateHz, c.rateHz) << c.name;
    EXPECT_EQ(info.frames, DssFileSamples(c.spec)) << c.name;
    // Converted on this machine under the conversion's caption: the online service is never
    // asked (it would pause between its attempts), and nothing is said.
    EXPECT_NE(wait.log.find("status0:Converting Audio File...;"), std::string::npos) << wait.log;
    EXPECT_EQ(wait.log.find("sleep:"), std::string::npos) << wait.log;
    EXPECT_EQ(Messages(), "") << c.name;
    EXPECT_EQ(access(source.c_str(), F_OK), 0) << c.name << ": the recording stays";
    EXPECT_EQ(LeftInAppSupport(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(DssLoadOnThisMachineTest, ALoadThatDeletesItsSourceDeletesTheRecording) {
  const std::string source = TempPath("taken.dss");
  ASSERT_TRUE(WriteFileBytes(source, BuildDssFile({})));
  ASSERT_EQ(Load(source, true), 0) << wait.log;
  EXPECT_NE(access(source.c_str(), F_OK), 0) << "the recording was taken";
  EXPECT_EQ(LeftInAppSupport(), std::vector<std::string>{});
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(Base(Records()[0]) + ".wav", &info));
  EXPECT_EQ(info.frames, DssFileSamples({}));
}

TEST_F(DssLoadOnThisMachineTest, ACancelledConversionLeavesNothingBehind) {
  const std::string source = TempPath("cancelled.dss");
  ASSERT_TRUE(WriteFileBytes(source, BuildDssFile({})));
  wait.cancelled = true;
  EXPECT_EQ(Load(source), 1) << wait.log;
  EXPECT_EQ(LeftInAppSupport(), std::vector<std::string>{});
  EXPECT_EQ(IniValue(Records()[0], "file", "loadcomplete"), "false");
  EXPECT_EQ(wait.log.find("sleep:"), std::string::npos) << "not sent to the service: " << wait.log;
}

TEST_F(DssLoadOnThisMachineTest, AnEncryptedRecordingIsToldAsSuchAndNotDecoded) {
  DssFileSpec spec;
  spec.marker = "enc";
  const std::string source = TempPath("locked.dss");
  ASSERT_TRUE(WriteFileBytes(source, BuildDssFile(spec)));
  EXPECT_EQ(Load(source), 2);
  LLongString expected;
  expected.Format(kEncryptedDssText, source.c_str());
  EXPECT_EQ(Messages(), std::string(expected.c_str()) + "|");
  const std::string dat = Records()[0];
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "false");
  EXPECT_NE(access((Base(dat) + ".wav").c_str(), F_OK), 0) << "no noise made of it";
  EXPECT_EQ(wait.log.find("sleep:"), std::string::npos) << "not sent to the service: " << wait.log;
  EXPECT_EQ(LeftInAppSupport(), std::vector<std::string>{});
}

// A recording whose header is damaged is told as corrupt at once; it is not sent to the
// conversion service, whose failure would blame the connection.
TEST_F(DssLoadOnThisMachineTest, ADamagedHeaderIsToldAsCorruptAndNotSentToTheService) {
  struct Case {
    const char* name;
    DssFileSpec::Coding coding;
    void (*damage)(std::vector<uint8_t>&);
  };
  // FFmpeg reads neither: the first is cut in its header, the second is in a coding it does not
  // decode (which alone would go to the service) with a record time that is no number.
  const Case cases[] = {
      {"cut in its header.dss", DssFileSpec::Coding::kStandardPlay,
       [](std::vector<uint8_t>& file) { file.resize(700); }},
      {"letters in its date.dss", DssFileSpec::Coding::kOther,
       [](std::vector<uint8_t>& file) { file[0x29] = 'x'; }},
  };
  for (const Case& c : cases) {
    DssFileSpec spec;
    spec.coding = c.coding;
    std::vector<uint8_t> file = BuildDssFile(spec);
    c.damage(file);
    const std::string source = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(source, file));
    EXPECT_EQ(Load(source), 2) << c.name;
    LLongString expected;
    expected.Format(kDssUnreadableText, source.c_str());
    EXPECT_EQ(Messages(), std::string(expected.c_str()) + "|") << c.name;
    EXPECT_EQ(wait.log.find("sleep:"), std::string::npos) << c.name << ": " << wait.log;
    EXPECT_EQ(wait.log.find("KelvoConverter"), std::string::npos) << c.name << ": " << wait.log;
    EXPECT_EQ(LeftInAppSupport(), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
