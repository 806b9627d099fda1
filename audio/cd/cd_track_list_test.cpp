// The CD track list on virtual drives: tables of contents from a volume's ".TOC.plist" and from
// READ TOC answers, the drive limit, a medium that is becoming ready and a busy drive.

#include "audio/cd/cd_track_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "audio/cd/cd_drives.h"
#include "audio/cd/cd_toc.h"
#include "platform/disc/disc_virtual.h"
#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A ".TOC.plist" with tracks starting every `blocks` blocks from block `origin`, the second one a
// data track.
std::string TocPlist(int tracks, int64_t origin, int64_t blocks) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>Format</key><string>CD-DA</string><key>Sessions</key><array><dict>"
      "<key>Leadout Block</key><integer>" +
      std::to_string(origin + tracks * blocks) + "</integer><key>Track Array</key><array>";
  for (int i = 0; i < tracks; ++i) {
    xml += "<dict><key>Data</key><" + std::string(i == 1 ? "true" : "false") +
           "/><key>Start Block</key><integer>" + std::to_string(origin + i * blocks) +
           "</integer></dict>";
  }
  return xml + "</array></dict></array></dict></plist>\n";
}

class CdTrackListTest : public ::testing::Test {
 protected:
  void SetUp() override { disc::InstallDiscHardwareForTesting(&hardware_); }
  void TearDown() override { disc::InstallDiscHardwareForTesting(nullptr); }

  // A drive whose volume folder holds `plist` as ".TOC.plist".
  std::shared_ptr<disc::VirtualDiscDrive> DriveWithVolume(const std::string& plist) {
    auto drive = hardware_.AddDrive();
    drive->volumePath = TempPath("Audio CD " + drive->bsdName);
    mkdir(drive->volumePath.c_str(), 0700);
    EXPECT_TRUE(WriteFileBytes(drive->volumePath + "/.TOC.plist",
                               std::vector<uint8_t>(plist.begin(), plist.end())));
    return drive;
  }

  disc::VirtualDiscHardware hardware_;
  RecordingWaitForTesting wait_;
  CdTrackList list_;
};

TEST_F(CdTrackListTest, VolumeTableGivesAtMost255TracksWithLengthsInWholeSeconds) {
  DriveWithVolume(TocPlist(300, 150, 75 * 3 + 74));  // 3.99 s each
  ASSERT_EQ(LoadCdTrackList(&wait_, &list_), 0u);
  EXPECT_EQ(wait_.log.substr(0, 56), "status0:Loading CD Track List(s);status1:Please Wait...;");
  ASSERT_EQ(list_.driveCount, 1);
  EXPECT_EQ(list_.trackCount[0], 255);
  EXPECT_EQ(list_.seconds[0][0], 3);
  EXPECT_EQ(list_.firstBlock[0][0], 0u);  // relative to the first track's start
  EXPECT_EQ(list_.lastBlock[0][0], 298u);
  EXPECT_EQ(list_.firstBlock[0][254], 254u * 299);
  EXPECT_EQ(list_.audio[0][0], 1);
  EXPECT_EQ(list_.audio[0][1], 0);
}

// Block numbers far outside a disc's range are ignored (the track starts at 0), never computed
// with an overflow.
TEST_F(CdTrackListTest, ATocPlistWithBlocksBeyondAnyDiscIsReadWithoutOverflow) {
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>Sessions</key><array><dict><key>Leadout Block</key>"
      "<integer>-9223372036854775805</integer><key>Track Array</key><array>"
      "<dict><key>Data</key><false/><key>Start Block</key><integer>1766497989</integer></dict>"
      "<dict><key>Data</key><true/><key>Start Block</key>"
      "<integer>-9223372036854775806</integer></dict></array></dict></array></dict></plist>\n";
  const std::string path = TempPath("huge.TOC.plist");
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(plist.begin(), plist.end())));
  CdToc toc;
  ASSERT_EQ(kResultDone, ReadTocPlistFile(path.c_str(), &toc));
  ASSERT_EQ(2, toc.trackCount);
  EXPECT_EQ(0u, toc.tracks[0].start);
  EXPECT_EQ(0u, toc.tracks[1].start) << "a start no disc can have counts as none";
}

TEST_F(CdTrackListTest, ReadTocAnswersAreParsedAndBoundedByWhatCame) {
  struct Case {
    std::vector<uint8_t> answer;
    int tracks;
    std::vector<uint16_t> seconds;
  } cases[] = {
      // Three tracks and the lead-out; the middle one is data (control 0x14, or 0x34 with bit 5).
      {disc::MakeTocAnswer({0, 750, 1500 + 74, 3000}, {false, true}), 3, {10, 10, 19}},
      // The length field claims 100 tracks; three descriptors came: two tracks and the lead-out.
      {[] {
         auto a = disc::MakeTocAnswer({0, 150, 300});
         a[0] = 0x03;
         a[1] = 0x2A;  // 2 + 8 x 101
         return a;
       }(),
       2,
       {2, 2}},
      // A length below 10 gives no table.
      {{0, 8, 1, 1}, -1, {}},
  };
  for (const Case& c : cases) {
    CdToc toc;
    const int result = ParseTocAnswer(c.answer.data(), uint32_t(c.answer.size()), &toc);
    if (c.tracks < 0) {
      EXPECT_EQ(result, 2);
      continue;
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(toc.trackCount, c.tracks);
    CdTrackList list;
    FillDriveTracks(toc, 0, &list);
    for (int i = 0; i < c.tracks; ++i)
      EXPECT_EQ(list.seconds[0][i], c.seconds[i]) << i;
  }
  // Bit 5 of the control byte does not hide a data track; a start before the previous one gives
  // 0 seconds.
  auto answer = disc::MakeTocAnswer({0, 900, 450, 3000}, {false, true});
  answer[4 + 8 + 1] = 0x34;
  CdToc toc;
  ASSERT_EQ(ParseTocAnswer(answer.data(), uint32_t(answer.size()), &toc), 0);
  CdTrackList list;
  FillDriveTracks(toc, 0, &list);
  EXPECT_EQ(list.audio[0][1], 0);
  EXPECT_EQ(list.seconds[0][1], 0);
  EXPECT_EQ(list.seconds[0][2], 34);

  // 255 tracks and a lead-out fit no 2048-byte answer: the tracks stop at what came.
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < 256; ++i)
    starts.push_back(i * 75);
  answer = disc::MakeTocAnswer(starts);
  ASSERT_EQ(ParseTocAnswer(answer.data(), 2048, &toc), 0);
  EXPECT_EQ(toc.trackCount, 254);
  EXPECT_EQ(toc.tracks[253].length, 75u);
  // A length field beyond 2065 counts no tracks.
  starts.push_back(256 * 75);
  starts.push_back(257 * 75);
  answer = disc::MakeTocAnswer(starts);
  ASSERT_EQ(ParseTocAnswer(answer.data(), 2048, &toc), 0);
  EXPECT_EQ(toc.trackCount, 0);
}

TEST_F(CdTrackListTest, DrivesBeyondTheNinthAreIgnoredAndUnreadableOnesShowNoTracks) {
  std::vector<std::shared_ptr<disc::VirtualDiscDrive> > drives;
  for (int i = 0; i < 10; ++i) {
    drives.push_back(hardware_.AddDrive());
    drives.back()->tocAnswer = disc::MakeTocAnswer({0, 75u * uint32_t(i + 1)});
  }
  drives[2]->tocAnswer = {0, 2};  // an answer too short for a table
  ASSERT_EQ(LoadCdTrackList(&wait_, &list_), 0u);
  EXPECT_EQ(list_.driveCount, 9);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(list_.trackCount[i], i == 2 ? 0 : 1) << i;
  EXPECT_EQ(list_.seconds[8][0], 9);
  EXPECT_EQ(drives[9]->commands.load(), 0);
  EXPECT_FALSE(drives[0]->opened.load());  // the handle was closed
}

TEST_F(CdTrackListTest, AMediumBecomingReadyIsAskedEvery500MsForUpTo20Seconds) {
  auto drive = hardware_.AddDrive();
  drive->tocAnswer = disc::MakeTocAnswer({0, 750});
  drive->notReadyCommands = 3;
  ASSERT_EQ(LoadCdTrackList(&wait_, &list_), 0u);
  EXPECT_EQ(list_.trackCount[0], 1);
  EXPECT_EQ(drive->commandTimeouts, (std::vector<uint32_t>{20000, 19500, 19000, 18500}));

  // Never ready: forty tries, 500 ms apart, each with what is left of the 20 s.
  drive->notReadyCommands = 1000;
  drive->commandTimeouts.clear();
  RecordingWaitForTesting wait;
  ASSERT_EQ(LoadCdTrackList(&wait, &list_), 0u);
  EXPECT_EQ(list_.trackCount[0], 0);
  ASSERT_EQ(drive->commandTimeouts.size(), 40u);
  EXPECT_EQ(drive->commandTimeouts.back(), 500u);
  size_t sleeps = 0;
  for (size_t at = wait.log.find("sleep:500;"); at != std::string::npos;
       at = wait.log.find("sleep:500;", at + 1))
    ++sleeps;
  EXPECT_EQ(sleeps, 39u);
}

TEST_F(CdTrackListTest, ABusyDriveIsTriedOnceMoreThenEjectedAndACancelAbortsTheList) {
  auto busy = hardware_.AddDrive();
  busy->tocAnswer = disc::MakeTocAnswer({0, 750});
  busy->busyOpens = 1;  // let go after the system's hold is cycled
  auto stuck = hardware_.AddDrive();
  stuck->tocAnswer = disc::MakeTocAnswer({0, 750});
  stuck->busyOpens = 2;
  ASSERT_EQ(LoadCdTrackList(&wait_, &list_), 0u);
  EXPECT_EQ(list_.trackCount[0], 1);
  EXPECT_EQ(busy->systemCycles.load(), 1);
  EXPECT_EQ(busy->ejects.load(), 0);
  EXPECT_EQ(list_.trackCount[1], 0);
  EXPECT_EQ(stuck->ejects.load(), 1);

  RecordingWaitForTesting cancelled;
  cancelled.cancelled = true;
  EXPECT_EQ(LoadCdTrackList(&cancelled, &list_), 1u);
}

TEST_F(CdTrackListTest, DriveNamesAndVolumes) {
  auto drive = DriveWithVolume(TocPlist(1, 0, 75));
  drive->vendor = "MAKER";
  drive->product = "DVD-RW X1";
  char text[260];
  GetDriveName(*GetDrive(0), text);
  EXPECT_STREQ(text, "MAKER DVD-RW X1");
  drive->vendor = std::string(252, 'v');
  GetDriveName(*GetDrive(0), text);
  EXPECT_EQ(std::string(text), std::string(252, 'v') + " ");
  EXPECT_EQ(GetDrive(1), nullptr);
  EXPECT_EQ(GetDrive(255), nullptr);
  GetDriveVolumePath(0, text);
  EXPECT_EQ(std::string(text), drive->volumePath);
  drive->hasMedium = false;
  GetDriveVolumePath(0, text);
  EXPECT_STREQ(text, "");
  CdToc toc;
  EXPECT_EQ(ReadTocPlist(0, &toc), 2);
}

}  // namespace
}  // namespace tarvel::test
