// The start after a run that was killed in the middle of its writes: what the main window's start
// (StartWorkers) does before any worker runs, on the state such a kill leaves in the test's own
// data, settings and caches folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/shell/usage_counts.h"
#include "core/files/caches_folder.h"
#include "core/files/file_system.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/cut_off_records.h"
#include "dictation/record/dictation.h"
#include "platform/prefs/prefs_file.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/killed_child_for_testing.h"
#include "tests/support/process_load_job_fixture_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// The hidden files ".<name>.XXXXXX" in `folder`.
std::vector<std::string> HiddenFilesOf(const std::string& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  std::vector<std::string> found;
  for (const std::string& entry : FolderEntries(folder)) {
    if (entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0)
      found.push_back(folder + "/" + entry);
  }
  return found;
}

// Makes `path` look written a day ago, before this test process began: the next start comes after
// the run that wrote it.
void MakeOld(const std::string& path) {
  constexpr time_t kDaySeconds = 24 * 60 * 60;
  const timespec old[2] = {{time(nullptr) - kDaySeconds, 0}, {time(nullptr) - kDaySeconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0) << path;
}

// Writes `text` to a new hidden file made from `pathTemplate` (ending in XXXXXX), as a writer
// killed after its data and before its rename leaves it; the path.
std::string LeaveHiddenFile(std::string pathTemplate, const std::string& text) {
  const int fd = mkstemp(pathTemplate.data());
  EXPECT_NE(fd, -1) << pathTemplate;
  if (fd != -1) {
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  return pathTemplate;
}

// The start's steps for the records after an unclean end, in the start's order.
void StartAfterAnUncleanEnd() {
  RemoveLeftTemporaryWrites();
  (void)Dictation::RemoveUnwrittenRecords();
  (void)MarkCutOffLoads();
}

std::string FileSetting(const std::string& record, const char* key) {
  char value[kPathSize];
  IniFile::GetString(record.c_str(), Dictation::kFileSection, key, "", value);
  return value;
}

// Stops the load in a child where its conversion into the record's sound first asks whether to go
// on.
class StopInTheConversion : public RecordingWaitForTesting {
 public:
  void SetStatusText(const char* text, int line) override {
    converting_ = converting_ || strcmp(text, kUncompressTitle) == 0;
    RecordingWaitForTesting::SetStatusText(text, line);
  }
  bool IsCancelled() override {
    if (converting_)
      StopHereToBeKilled();
    return RecordingWaitForTesting::IsCancelled();
  }

 private:
  bool converting_ = false;
};

using StartAfterEndTest = ProcessLoadJobTest;

// A run killed at the renames of the load queue's job file, the settings file and the usage
// counts file leaves their hidden files in the queue's folder, the settings folder and the shared
// caches folder; the next start removes them all, and in the caches folder nothing but its own.
TEST_F(StartAfterEndTest, TheStartRemovesTheHiddenFilesOfEveryWriteThatWasKilled) {
  const std::string queue = TempPath(LoadQueue::kFolderName);
  ASSERT_EQ(mkdir(queue.c_str(), 0700), 0);
  // The queue's job, written and not yet renamed into place.
  const std::string job =
      LeaveHiddenFile(queue + "/.1.dat.XXXXXX", "FilePath=%2Fhome%2Fletter.wav&ManualLoad=1");
  ASSERT_TRUE(
      KillDuringForTesting([] { return prefs::SetMidWriteHookForTesting(StopHereToBeKilled); },
                           [] { SettingsRegistry::SetUserString("Killed", "Value", "never"); }));
  const std::string prefsPath = prefs::DomainFilePath(prefs::kApplicationDomain);
  const std::string prefsFolder = prefsPath.substr(0, prefsPath.rfind('/'));
  const std::vector<std::string> settings =
      HiddenFilesOf(prefsFolder, prefsPath.substr(prefsFolder.size() + 1));
  ASSERT_EQ(settings.size(), 1u) << "the killed settings write left its hidden file";
  ASSERT_TRUE(KillDuringForTesting(
      [] { return UsageCounts::SetBeforeRenameHookForTesting(StopHereToBeKilled); },
      [] {
        UsageCounts::Table().push_back({7, 3});
        UsageCounts::Save();
      }));
  char caches[kPathSize];
  ASSERT_TRUE(GetCachesFolder(caches));
  const std::vector<std::string> counts = HiddenFilesOf(caches, UsageCounts::kFileName);
  ASSERT_EQ(counts.size(), 1u) << "the killed counts write left its hidden file";
  // Another program's hidden file in the shared caches folder, and a download cut off in the
  // intake's folder, which its own requeue looks after.
  const std::string others = LeaveHiddenFile(std::string(caches) + "/.other.txt.XXXXXX", "x");
  char incoming[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incoming));
  const std::string download = LeaveHiddenFile(std::string(incoming) + "/.in.wav.XXXXXX", "x");
  for (const std::string& path : {job, settings[0], counts[0], others, download})
    MakeOld(path);

  RemoveLeftTemporaryWrites();

  for (const std::string& path : {job, settings[0], counts[0]})
    EXPECT_FALSE(FileExists(path.c_str())) << path << " stays after the start";
  EXPECT_TRUE(FileExists(others.c_str())) << "another program's file is not the program's";
  EXPECT_TRUE(FileExists(download.c_str())) << "the intake's folder keeps its own";
}

// A load killed in the middle of its conversion, and the same load killed at the conversion's
// start, which leaves the record's sound a bare header: the next start gives the record its
// reason and removes a sound that holds no frame; loading the file again makes that record whole,
// neither refused as listed nor listed twice.
TEST_F(StartAfterEndTest, ALoadCutOffByAKillSaysWhyAndLoadsAgainInPlace) {
  for (const bool bareHeader : {false, true}) {
    SCOPED_TRACE(bareHeader ? "killed at the conversion's start" : "killed in the conversion");
    const std::string source = TempPath(bareHeader ? "bare.wav" : "cut.wav");
    WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(64000, 1000)));
    ASSERT_TRUE(KillDuringForTesting([] { return ScopedRestore(); },
                                     [&] {
                                       StopInTheConversion stopping;
                                       LoadJob job;
                                       snprintf(job.filePath, sizeof job.filePath, "%s",
                                                source.c_str());
                                       (void)ProcessLoadJob(&stopping, job);
                                     }));
    std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::string record = records[0];
    const std::string sound = Base(record) + ".wav";
    struct stat info;
    ASSERT_EQ(stat(sound.c_str(), &info), 0) << "the conversion had begun";
    if (bareHeader) {
      ASSERT_GE(info.st_size, 46);
      ASSERT_EQ(truncate(sound.c_str(), 46), 0);
    }

    StartAfterAnUncleanEnd();

    ASSERT_EQ(Records(), records) << "the record of a load that had begun stays";
    EXPECT_EQ(FileSetting(record, "loadcomplete"), "false");
    EXPECT_EQ(Dictation(record.c_str()).loadError.c_str(), std::string(kLoadCutOffText));
    EXPECT_EQ(FileExists(sound.c_str()), !bareHeader)
        << "a sound that holds no frame goes, one that holds some stays until loaded again";

    EXPECT_EQ(Load(source), 0) << wait.log;
    EXPECT_EQ(Records(), records) << "loaded into the failed record, not beside it";
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(FileSetting(record, "loadcomplete"), "true");
    EXPECT_TRUE(Dictation(record.c_str()).loadError.IsEmpty());
    EXPECT_EQ(stat(sound.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 46 + 64000 * 2) << "the whole sound";
    Dictation(record.c_str()).DeleteFiles();
  }
}

// A watched folder's file whose record the run saved first and was killed before the load wrote
// its file's path: the next start removes that record, which names nothing to load and holds no
// sound (a bare header counts as none), so the file taken again is listed once. A record whose
// sound holds frames is the user's and stays.
TEST_F(StartAfterEndTest, ARecordKilledBeforeItsLoadBeganGoesAndTheFileIsListedOnce) {
  struct Case {
    const char* name;
    int soundBytes;  // -1: no sound; 44: the bare header of a 16-bit mono WAV
    bool kept;
  };
  for (const Case& c : {Case{"no sound", -1, false}, Case{"bare header", 44, false},
                        Case{"sound with frames", 44 + 800 * 2, true}}) {
    SCOPED_TRACE(c.name);
    const std::string watched = TempPath("watched");
    mkdir(watched.c_str(), 0700);
    const std::string source = watched + "/dictation.wav";
    WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(8000, 1000)));
    // What the kill leaves: the new record's first version, saved by Create.
    Dictation made;
    ASSERT_TRUE(made.Create());
    const std::string record = made.path;
    if (c.soundBytes >= 0) {
      std::vector<uint8_t> wav = PcmWavForTesting(8000, std::vector<int16_t>(800, 500));
      wav.resize(size_t(c.soundBytes));
      WriteFileBytes(Base(record) + ".wav", wav);
    }

    StartAfterAnUncleanEnd();

    EXPECT_EQ(FileExists(record.c_str()), c.kept);
    EXPECT_EQ(Load(source), 0) << wait.log;
    EXPECT_EQ(Records().size(), c.kept ? 2u : 1u) << "the file is listed once";
    for (const std::string& path : Records())
      Dictation(path.c_str()).DeleteFiles();
    unlink(source.c_str());
  }
}

}  // namespace
