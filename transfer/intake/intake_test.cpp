#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/log/log.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/dct/dct_io.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/daily_log_for_testing.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/long_path_for_testing.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/small_file_system_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/forward/dictation_forward.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/intake/file_settling.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/ftp_intake.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/net/net_socket.h"

// The intake pass against real folders, a forked competitor and pyftpdlib on the loopback.

namespace {

using namespace tarvel::test;

void SetSource(int index, const std::vector<std::pair<const char*, std::string>>& values) {
  const std::string section = IncomingSectionName(index);
  for (const auto& [name, value] : values)
    SettingsRegistry::SetUserString(section.c_str(), name, value.c_str());
  if (IncomingSourceCount() <= index)
    SettingsRegistry::SetUserString(kIncomingSourcesSection, kIncomingSourceCountName,
                                    std::to_string(index + 1).c_str());
}

// Every queued job's file, in queue order (the queue is emptied).
std::vector<std::string> TakeQueuedFiles() {
  std::vector<std::string> files;
  LoadJob job;
  while (LoadQueue::Instance().PopNext(job)) {
    files.push_back(job.filePath);
    EXPECT_TRUE(job.deleteAfterLoad);
  }
  return files;
}

template <clockid_t kClock>
int64_t ClockMs() {
  timespec now{};
  clock_gettime(kClock, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Everything the daily log in `folder` holds.
std::string LoggedText(const std::string& folder) {
  std::string logged;
  DIR* logs = opendir(folder.c_str());
  if (!logs)
    return logged;
  while (const dirent* entry = readdir(logs)) {
    if (entry->d_name[0] != '.')
      logged += ReadFileText(folder + "/" + entry->d_name);
  }
  closedir(logs);
  return logged;
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

void SetAge(const std::string& path, int64_t seconds) {
  const time_t when = time(nullptr) - seconds;
  struct utimbuf times {
    when, when
  };
  utime(path.c_str(), &times);
}

enum class DctKind { kDictation, kNotice };

// A DCT container with one short channel and `priority`.
void WriteDct(const std::string& path, uint8_t priority, DctKind kind = DctKind::kDictation) {
  DctFile file;
  file.priority = priority;
  file.noticeOnly = kind == DctKind::kNotice;
  DctTask task;
  task.file = &file;
  snprintf(task.path, sizeof task.path, "%s", path.c_str());
  const std::vector<uint8_t> wav = PcmWavForTesting(8000, std::vector<int16_t>(80, 100));
  ASSERT_TRUE(task.AddChannel(wav.data(), wav.size()));
  ASSERT_EQ(SaveDctFile(nullptr, task), kDctDone);
}

// A plain wait that keeps the error reports and the first-line status texts.
class NotingWait : public LDefaultWait {
 public:
  void ReportMessage(const char* text) override { messages.push_back(text); }
  void SetStatusText(const char* text, int line) override {
    if (line == 0)
      statusTexts.push_back(text);
  }
  std::vector<std::string> messages;
  std::vector<std::string> statusTexts;
};

class IntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreSettings& store = StoreSettings::Instance();
    snprintf(store.dataRoot, sizeof store.dataRoot, "%s", TempHome().c_str());
    SetUpStoreFoldersForTesting();
    store.BuildFileTypes();
    setenv("XDG_CACHE_HOME", TempPath("cache").c_str(), 1);
    (void)TakeQueuedFiles();
  }
  std::string Folder(const char* name) {
    const std::string path = TempPath(name);
    mkdir(path.c_str(), 0700);
    return path;
  }
  // Where the intake keeps what it took until it has loaded.
  static std::string Incoming() {
    char folder[kPathSize] = {};
    EXPECT_TRUE(GetIncomingFolder(folder));
    return folder;
  }
  NotingWait wait;
  // Settling a settle time after now, with no earlier look at any folder: every file written so
  // far has settled.
  static FileSettling Later() {
    return FileSettling({[] { return ClockMs<CLOCK_MONOTONIC>() + FileSettling::kSettleMs; },
                         [] { return ClockMs<CLOCK_REALTIME>() + FileSettling::kSettleMs; }});
  }
  // The folder pass with that settling.
  int RunFolder(const std::string& folder,
                uint16_t budget,
                const std::vector<std::string>& filter) {
    FileSettling settling = Later();
    return FolderIntake::Run(&wait, folder.c_str(), budget, filter, settling);
  }
};

TEST_F(IntakeTest, BudgetFollowsLoadModeSyncAndTheCheckWindow) {
  const time_t now = 1700000000;
  struct Case {
    const char* loadMode;  // null: absent
    const char* interval;  // null: absent
    const char* lastCheck;
    bool sync;
    uint16_t budget;
    const char* lastCheckAfter;
  };
  const Case cases[] = {
      {"0", nullptr, nullptr, false, 0, "<none>"},
      {"0", nullptr, nullptr, true, kFetchOne, "<none>"},
      {"1", nullptr, nullptr, false, 0, "<none>"},
      {"1", nullptr, nullptr, true, kFetchAll, "<none>"},
      // Automatic: never checked before (LastCheck 1) is checked now and stamped.
      {"2", nullptr, nullptr, false, kFetchAll, "1700000000"},
      {"2", nullptr, nullptr, true, kFetchAll, "<none>"},
      // Inside the window: skipped; past it: checked.
      {"2", "30", "1699999000", false, 0, "1699999000"},
      {"2", "30", "1699998200", false, 0, "1699998200"},
      {"2", "30", "1699998199", false, kFetchAll, "1700000000"},
      // An interval of 0: only on sync.
      {"2", "0", "1", false, 0, "1"},
      {"2", "0", "1", true, kFetchAll, "1"},
      // A LastCheck in the future: checked at once and stamped anew.
      {"2", "30", "1800000000", false, kFetchAll, "1700000000"},
      // A mode never chosen (missing or empty) is automatic, every 30 minutes, as the source's
      // page shows it.
      {nullptr, nullptr, nullptr, false, kFetchAll, "1700000000"},
      {nullptr, nullptr, "1699998200", false, 0, "1699998200"},
      {"", nullptr, "1699998199", false, kFetchAll, "1700000000"},
      {nullptr, nullptr, "1699999000", true, kFetchAll, "1699999000"},
      // Unknown modes are skipped even on sync.
      {"3", nullptr, nullptr, true, 0, "<none>"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string section = "Budget" + std::to_string(index++);
    if (c.loadMode)
      SettingsRegistry::SetUserString(section.c_str(), kIncomingLoadModeName, c.loadMode);
    if (c.interval)
      SettingsRegistry::SetUserString(section.c_str(), kIncomingCheckIntervalName, c.interval);
    if (c.lastCheck)
      SettingsRegistry::SetUserString(section.c_str(), kIncomingLastCheckName, c.lastCheck);
    EXPECT_EQ(IntakeThread::DecideBudget(section.c_str(), c.sync, now), c.budget)
        << (c.loadMode ? c.loadMode : "-") << " " << (c.interval ? c.interval : "-") << " "
        << (c.lastCheck ? c.lastCheck : "-") << " " << c.sync;
    char stored[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString(section.c_str(), kIncomingLastCheckName, "<none>", stored);
    EXPECT_STREQ(stored, c.lastCheckAfter) << section;
  }
}

TEST_F(IntakeTest, FileTypeFilterReadsTheOldBitsFirst) {
  SettingsRegistry::SetUserString("Incoming0", "FileTypes", "10");
  EXPECT_EQ(IntakeThread::BuildFileTypeFilter(StoreSettings::Instance(), "Incoming0"),
            (std::vector<std::string>{".wav", ".aif", ".aiff"}));
  SettingsRegistry::SetUserString("Incoming1\\FileTypeList/WAV", "Enabled", "1");
  SettingsRegistry::SetUserString("Incoming1\\FileTypeList/DCT", "Enabled", "1");
  SettingsRegistry::SetUserString("Incoming1\\FileTypeList/MP3", "Enabled", "0");
  EXPECT_EQ(IntakeThread::BuildFileTypeFilter(StoreSettings::Instance(), "Incoming1"),
            (std::vector<std::string>{".dct", ".wav"}));
  // A source whose types were never chosen takes every type the program opens.
  std::vector<std::string> everyType;
  for (const StoreFileType& type : StoreSettings::Instance().fileTypes)
    everyType.emplace_back(type.extension);
  ASSERT_GT(everyType.size(), 10u);
  EXPECT_EQ(IntakeThread::BuildFileTypeFilter(StoreSettings::Instance(), "Incoming2"), everyType);
}

TEST_F(IntakeTest, LocalFilesAreSafeAndNeverOverwrite) {
  char first[kPathSize], second[kPathSize], unsafe[kPathSize], control[kPathSize];
  ASSERT_TRUE(FreeIncomingPath("memo.dct", first));
  WriteFileText(first, "taken");
  ASSERT_TRUE(FreeIncomingPath("memo.dct", second));
  ASSERT_TRUE(FreeIncomingPath("../x.dct", unsafe));
  ASSERT_TRUE(
      FreeIncomingPath("a\x01"
                       "b.wav",
                       control));
  EXPECT_EQ(std::string(first), Incoming() + "/memo.dct");
  EXPECT_EQ(std::string(second), Incoming() + "/memo-2.dct");
  EXPECT_EQ(std::string(unsafe), Incoming() + "/x.dct");
  EXPECT_EQ(std::string(control), Incoming() + "/ab.wav");
  EXPECT_EQ(ReadFileText(first), "taken");
  char none[kPathSize];
  EXPECT_FALSE(FreeIncomingPath("../", none));
}

TEST_F(IntakeTest, BudgetOneTakesOneFileByTypeOrderThenScore) {
  const std::string folder = Folder("shared");
  WriteFileText(folder + "/old.wav", "RIFF");
  SetAge(folder + "/old.wav", 100000);
  // A young, urgent container and an older one of low priority: 500 s × 100 / 30 beats
  // 1000 s × 10 / 30.
  WriteDct(folder + "/urgent.dct", 100);
  SetAge(folder + "/urgent.dct", 500);
  WriteDct(folder + "/slow.dct", 10);
  SetAge(folder + "/slow.dct", 1000);
  const std::vector<std::string> filter = {".dct", ".wav"};

  ASSERT_EQ(RunFolder(folder, kFetchOne, filter), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/urgent.dct"});
  EXPECT_FALSE(Exists(folder + "/urgent.dct"));
  EXPECT_FALSE(Exists(folder + "/urgent.lck"));
  ASSERT_EQ(RunFolder(folder, kFetchOne, filter), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/slow.dct"});
  ASSERT_EQ(RunFolder(folder, kFetchOne, filter), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/old.wav"});
  EXPECT_EQ(wait.statusTexts.front(), FolderIntake::kStatusText);
}

TEST_F(IntakeTest, ContainerWithABadHeaderKeepsItsPlainAge) {
  const std::string folder = Folder("shared");
  // Priority 100 would triple this one's score, but its header is cut short: its age counts.
  WriteDct(folder + "/cut.dct", 100);
  std::vector<uint8_t> bytes = ReadFileBytes(folder + "/cut.dct");
  bytes.resize(12);
  ASSERT_TRUE(WriteFileBytes(folder + "/cut.dct", bytes));
  SetAge(folder + "/cut.dct", 1000);
  WriteDct(folder + "/normal.dct", 50);
  SetAge(folder + "/normal.dct", 700);  // 700 × 50 / 30 = 1166 > 1000

  bool queued = false;
  DirIterator reader;
  FileSettling settling = Later();
  const std::vector<FolderFile> files =
      FolderIntake::ReadFolder(&wait, folder.c_str(), {".dct"}, settling, reader);
  ASSERT_EQ(FolderIntake::LoadBest(&wait, files, time(nullptr), &queued), kResultDone);
  EXPECT_TRUE(queued);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/normal.dct"});
  EXPECT_EQ(FolderIntake::Score(300, false, 100), 300);
  EXPECT_EQ(FolderIntake::Score(300, true, 100), 1000);
}

TEST_F(IntakeTest, OtherBudgetsQueueEveryFileInPlace) {
  const std::string folder = Folder("incoming");
  WriteFileText(folder + "/a.wav", "RIFF");
  WriteFileText(folder + "/B.WAV", "RIFF");
  WriteFileText(folder + "/c.mp3", "ID3");
  ASSERT_EQ(RunFolder(folder, kFetchAll, {".wav"}), kResultDone);
  std::vector<std::string> files = TakeQueuedFiles();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{folder + "/B.WAV", folder + "/a.wav"}));
  EXPECT_TRUE(Exists(folder + "/a.wav"));
}

// A file whose path (or whose copy's path in the intake's folder) is too long to use is reported
// with a message that names the path whole, and the pass goes on with the other files.
TEST_F(IntakeTest, APathTooLongToUseIsReportedAndTheOthersStillCome) {
  const std::string tooLong = tarvel::test::MakeFoldersFor300BytePath(".wav");
  ASSERT_EQ(tooLong.size(), 300u);
  const std::string folder = tooLong.substr(0, tooLong.rfind('/'));
  WriteFileText(tooLong, "RIFF");
  const std::string fits = folder + "/a.wav";
  const std::string message =
      "The path \"" + tooLong +
      "\" is too long: it has 300 bytes, and at most 259 can be used. Please give the file a "
      "shorter name or move it to a folder nearer the top.";
  for (const uint16_t budget : {kFetchAll, uint16_t(1)}) {
    SCOPED_TRACE(budget);
    WriteFileText(fits, "RIFF");
    wait.messages.clear();
    ASSERT_EQ(RunFolder(folder, budget, {".wav"}), kResultDone);
    EXPECT_EQ(wait.messages, std::vector<std::string>{message});
    const std::vector<std::string> files = TakeQueuedFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(NameOf(files[0]), "a.wav");
    EXPECT_TRUE(Exists(tooLong));
  }

  // A source that fits, whose copy in a deep data folder would not.
  const std::string deepData = Folder("data") + "/" + std::string(200, 'c');
  setenv("XDG_DATA_HOME", deepData.c_str(), 1);
  const std::string shallow = Folder("shallow");
  const std::string name = std::string(100, 's') + ".wav";
  WriteFileText(shallow + "/" + name, "RIFF");
  wait.messages.clear();
  ASSERT_EQ(RunFolder(shallow, 1, {".wav"}), kResultDone);
  ASSERT_EQ(wait.messages.size(), 1u);
  EXPECT_EQ(wait.messages[0].rfind("The path \"" + Incoming() + "/", 0), 0u) << wait.messages[0];
  EXPECT_NE(wait.messages[0].find("/" + name + "\" is too long: it has "), std::string::npos)
      << wait.messages[0];
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{});
  EXPECT_TRUE(Exists(shallow + "/" + name));
}

// A pass reads the folder once, however many types its filter holds and whatever its budget; one
// at a time, the type first in the filter's order is taken.
TEST_F(IntakeTest, APassReadsTheFolderOnceAndTakesTheTypesInTheFiltersOrder) {
  struct CountingReader : DirIterator {
    DIR* OpenStream(const char* folder) override {
      ++opens;
      return DirIterator::OpenStream(folder);
    }
    int opens = 0;
  };
  const std::vector<std::string> filter =
      IntakeThread::BuildFileTypeFilter(StoreSettings::Instance(), "IncomingNoTypesChosen");
  ASSERT_GT(filter.size(), 50u) << "every type of the table";
  const auto rank = [&](const std::string& path) {
    for (size_t i = 0; i < filter.size(); ++i) {
      if (path.size() >= filter[i].size() &&
          strcasecmp(path.c_str() + path.size() - filter[i].size(), filter[i].c_str()) == 0)
        return i;
    }
    return filter.size();
  };
  const std::string folder = Folder("many-types");
  for (const char* name : {"c.mp3", "a.wav", "notes.txt", "b.dct"})
    WriteFileText(folder + "/" + name, "RIFF");

  for (const uint16_t budget : {kFetchAll, kFetchOne}) {
    SCOPED_TRACE(budget);
    CountingReader reader;
    FileSettling settling = Later();
    ASSERT_EQ(FolderIntake::Run(&wait, folder.c_str(), budget, filter, settling, reader),
              kResultDone);
    EXPECT_EQ(reader.opens, 1);
    std::vector<std::string> names;
    for (const std::string& file : TakeQueuedFiles())
      names.push_back(NameOf(file));
    std::sort(names.begin(), names.end());
    if (budget == kFetchAll) {
      EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.dct", "c.mp3"}));
    } else {
      // One at a time, the type that comes first in the filter.
      std::vector<std::string> byRank = {"a.wav", "b.dct", "c.mp3"};
      std::stable_sort(byRank.begin(), byRank.end(),
                       [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
      EXPECT_EQ(names, std::vector<std::string>{byRank.front()});
    }
  }
}

// A file of the folder that waits in the load queue from an earlier pass is not queued again.
TEST_F(IntakeTest, AFileStillWaitingInTheQueueIsQueuedOnce) {
  const std::string folder = Folder("waiting");
  WriteFileText(folder + "/a.wav", "RIFF");
  ASSERT_EQ(RunFolder(folder, kFetchAll, {".wav"}), kResultDone);
  WriteFileText(folder + "/b.wav", "RIFF");
  ASSERT_EQ(RunFolder(folder, kFetchAll, {".wav"}), kResultDone);
  std::vector<std::string> files = TakeQueuedFiles();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{folder + "/a.wav", folder + "/b.wav"}));
}

// A Sync pressed while a pass runs is kept for one more pass.
TEST_F(IntakeTest, ASyncPressedDuringAPassIsKeptForTheNext) {
  const std::string folder = Folder("syncing");
  SetSource(0, {{"Type", "0"}, {"LoadMode", "1"}, {"Folder", folder}, {"FileTypes", "2"}});
  IntakeThread thread;
  struct SyncDuringPass : NotingWait {
    IntakeThread* thread = nullptr;
    void SetStatusText(const char* text, int line) override {
      thread->SyncFlag().store(1);  // the Sync button, while the pass runs
      NotingWait::SetStatusText(text, line);
    }
  } pressing;
  pressing.thread = &thread;
  thread.SetNotifyTarget(&pressing);
  thread.SyncFlag().store(1);
  thread.RunPass(time(nullptr));
  EXPECT_FALSE(pressing.statusTexts.empty()) << "the pass never ran its source";
  EXPECT_EQ(thread.SyncFlag().load(), 1);
  thread.SetNotifyTarget(nullptr);
  thread.SyncFlag().store(0);
}

TEST_F(IntakeTest, LockHeldElsewhereLeavesFileAndLock) {
  const std::string folder = Folder("shared");
  const std::string source = folder + "/memo.wav";
  WriteFileText(source, "RIFF");
  char local[kPathSize];
  ASSERT_TRUE(FreeIncomingPath("memo.wav", local));
  {
    ChildLockHolderForTesting holder(folder + "/memo.lck", LOCK_EX);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(FolderIntake::MoveToLocal(&wait, source.c_str(), local), kResultFailed);
    EXPECT_TRUE(Exists(folder + "/memo.lck"));  // the holder's lock file stays
    EXPECT_TRUE(Exists(source));
  }
  {
    ChildLockHolderForTesting holder(source, LOCK_SH);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(FolderIntake::MoveToLocal(&wait, source.c_str(), local), kResultFailed);
  }
  EXPECT_EQ(FolderIntake::MoveToLocal(&wait, source.c_str(), local), kResultDone);
  EXPECT_EQ(ReadFileText(local), "RIFF");
  EXPECT_FALSE(Exists(source));
  EXPECT_FALSE(Exists(folder + "/memo.lck"));
}

// A wait whose first status text or message comes with a writer's next chunk to `path`: the file
// is written to once its copy or its load has begun.
class WrittenToWhileWorking : public NotingWait {
 public:
  explicit WrittenToWhileWorking(std::string path) : path_(std::move(path)) {}
  void SetStatusText(const char* text, int line) override {
    WriteOnce();
    NotingWait::SetStatusText(text, line);
  }
  void ReportMessage(const char* text) override {
    WriteOnce();
    NotingWait::ReportMessage(text);
  }
  static constexpr char kChunk[] = "the writer's next chunk";

 private:
  void WriteOnce() {
    if (written_)
      return;
    written_ = true;
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_EQ(write(fd, kChunk, sizeof kChunk - 1), ssize_t(sizeof kChunk - 1));
    close(fd);
  }

  std::string path_;
  bool written_ = false;
};

// A file written to while it is copied out of the folder, or while it loads in place, keeps its
// source: what the writer added is in no copy that was loaded. The daily log says so, and the
// file is taken again once it is whole.
TEST_F(IntakeTest, ASourceWrittenToWhileItIsCopiedOrLoadedIsKept) {
  const std::string logs = Folder("logs");
  Log::Get().SetFolderForTesting(logs.c_str());
  const std::string folder = Folder("growing");
  const std::vector<uint8_t> wav = PcmWavForTesting(8000, std::vector<int16_t>(800, 100));

  const std::string copied = folder + "/copied.wav";
  ASSERT_TRUE(WriteFileBytes(copied, wav));
  char local[kPathSize];
  ASSERT_TRUE(FreeIncomingPath("copied.wav", local));
  WrittenToWhileWorking copying(copied);
  EXPECT_EQ(FolderIntake::MoveToLocal(&copying, copied.c_str(), local), kResultFailed);
  EXPECT_EQ(ReadFileBytes(copied).size(), wav.size() + sizeof WrittenToWhileWorking::kChunk - 1);
  EXPECT_FALSE(Exists(local)) << "the copy that lacks the chunk";
  char copyLine[1024];
  snprintf(copyLine, sizeof copyLine, FolderIntake::kChangedWhileCopiedText, copied.c_str(), local);
  EXPECT_NE(LoggedText(logs).find(copyLine), std::string::npos) << LoggedText(logs);

  const std::string loaded = folder + "/loaded.wav";
  ASSERT_TRUE(WriteFileBytes(loaded, wav));
  ASSERT_EQ(RunFolder(folder, kFetchAll, {".wav"}), kResultDone);
  std::vector<std::string> queued = TakeQueuedFiles();
  ASSERT_NE(std::find(queued.begin(), queued.end(), loaded), queued.end());
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", loaded.c_str());
  job.deleteAfterLoad = true;
  WrittenToWhileWorking loading(loaded);
  (void)ProcessLoadJob(&loading, job);
  EXPECT_TRUE(Exists(loaded)) << "deleted with a chunk the record lacks";
  char loadLine[1024];
  snprintf(loadLine, sizeof loadLine, kChangedWhileLoadedLog, loaded.c_str());
  EXPECT_NE(LoggedText(logs).find(loadLine), std::string::npos) << LoggedText(logs);
  ASSERT_EQ(RunFolder(folder, kFetchAll, {".wav"}), kResultDone);
  queued = TakeQueuedFiles();
  EXPECT_NE(std::find(queued.begin(), queued.end(), loaded), queued.end()) << "taken again";

  // Left alone, a loaded source goes.
  NotingWait quiet;
  (void)ProcessLoadJob(&quiet, job);
  EXPECT_FALSE(Exists(loaded));
}

// Every delete of a source makes the same checks: a source that the list already holds, written to
// while it is checked, stays like any other; a notice, or any source, that another process holds
// open for writing stays, whether it is moved out of its folder or loaded in place, and goes once
// its writer let it go.
TEST_F(IntakeTest, NoDeleteTakesASourceWrittenToOrHeldOpenForWriting) {
  const std::string logs = Folder("logs");
  Log::Get().SetFolderForTesting(logs.c_str());
  const std::string folder = Folder("kept");
  const auto loadAndDelete = [](const std::string& path, LWaitInterface& wait) {
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
    job.deleteAfterLoad = true;
    (void)ProcessLoadJob(&wait, job);
  };
  const auto logged = [&](const std::string& path) {
    char line[1024];
    snprintf(line, sizeof line, kChangedWhileLoadedLog, path.c_str());
    return LoggedText(logs).find(line) != std::string::npos;
  };

  const std::string listed = folder + "/listed.wav";
  ASSERT_TRUE(WriteFileBytes(listed, PcmWavForTesting(8000, std::vector<int16_t>(800, 100))));
  NotingWait quiet;
  LoadJob first;
  snprintf(first.filePath, sizeof first.filePath, "%s", listed.c_str());
  ASSERT_EQ(ProcessLoadJob(&quiet, first), 0);
  WrittenToWhileWorking toldAlreadyListed(listed);
  loadAndDelete(listed, toldAlreadyListed);
  ASSERT_EQ(toldAlreadyListed.messages.size(), 1u);
  EXPECT_NE(toldAlreadyListed.messages[0].find(kAlreadyInList), std::string::npos);
  EXPECT_TRUE(Exists(listed)) << "already in the list, deleted with a chunk no record holds";
  EXPECT_TRUE(logged(listed));

  const std::string notice = folder + "/notice.dct";
  WriteDct(notice, 50, DctKind::kNotice);
  {
    ChildLockHolderForTesting writer(notice, 0);
    ASSERT_TRUE(writer.holding());
    loadAndDelete(notice, quiet);
    EXPECT_TRUE(Exists(notice)) << "a notice deleted while its writer holds it";
    EXPECT_TRUE(logged(notice));
  }

  const std::string held = folder + "/held.wav";
  ASSERT_TRUE(WriteFileBytes(held, PcmWavForTesting(8000, std::vector<int16_t>(800, 200))));
  char local[kPathSize];
  ASSERT_TRUE(FreeIncomingPath("held.wav", local));
  {
    ChildLockHolderForTesting writer(held, 0);
    ASSERT_TRUE(writer.holding());
    EXPECT_EQ(FolderIntake::MoveToLocal(&quiet, held.c_str(), local), kResultFailed);
    EXPECT_TRUE(Exists(held)) << "moved out while its writer holds it";
    EXPECT_FALSE(Exists(local));
    loadAndDelete(held, quiet);
    EXPECT_TRUE(Exists(held)) << "deleted after its load while its writer holds it";
    EXPECT_TRUE(logged(held));
  }
  loadAndDelete(held, quiet);
  EXPECT_FALSE(Exists(held)) << "loaded, and no writer holds it";
}

TEST_F(IntakeTest, TwoProcessesCompetingForOneFileHaveOneWinner) {
  const std::string folder = Folder("shared");
  const std::string source = folder + "/memo.wav";
  WriteFileText(source, std::string(200000, 'x'));
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const std::string local = folder + "/local" + std::to_string(i) + ".wav";
    const pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      char ignored;
      while (read(start[0], &ignored, 1) > 0) {
      }
      LDefaultWait plain;
      _exit(FolderIntake::MoveToLocal(&plain, source.c_str(), local.c_str()));
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  int winners = 0;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    winners += WEXITSTATUS(status) == kResultDone;
  }
  EXPECT_EQ(winners, 1);
  EXPECT_FALSE(Exists(source));
  EXPECT_FALSE(Exists(folder + "/memo.lck"));
  EXPECT_NE(Exists(folder + "/local0.wav"), Exists(folder + "/local1.wav"));
}

class FtpIntakeTest : public IntakeTest {
 protected:
  void SetUp() override {
    IntakeTest::SetUp();
    root = Folder("ftproot");
    second = Folder("ftproot/second");
  }
  FtpSettings Settings(const std::string& dir = "") {
    FtpSettings settings;
    settings.server.Copy(peer.HostPort().c_str());
    settings.user.Copy("user");
    settings.password.Copy("secret");
    settings.folder.Copy(dir.c_str());
    return settings;
  }
  std::string root;
  std::string second;
  // The served folder exists before the peer starts.
  bool rootMade_ = mkdir(TempPath("ftproot").c_str(), 0700) == 0;
  PyFtpPeerForTesting peer{TempPath("peer"), TempPath("ftproot")};
  NetSocket socket;
};

TEST_F(FtpIntakeTest, FetchesEverythingFromTwoSourcesUnderSafeDistinctNames) {
  ASSERT_NE(peer.Port(), 0);
  WriteFileText(root + "/memo.wav", "first");
  WriteFileText(root + "/..x.wav", "dots");
  WriteFileText(second + "/memo.wav", "second");
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchAll, {".wav"}), kResultDone);
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings("second"), kFetchAll, {".wav"}), kResultDone);
  std::vector<std::string> names;
  for (const std::string& file : TakeQueuedFiles()) {
    EXPECT_EQ(file.rfind(Incoming() + "/", 0), 0u) << file;
    names.push_back(NameOf(file) + "=" + ReadFileText(file));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"memo-2.wav=second", "memo.wav=first", "x.wav=dots"}));
  EXPECT_FALSE(Exists(root + "/memo.wav"));
  EXPECT_FALSE(Exists(second + "/memo.wav"));
}

// The fetched file is the user's alone under umask 077.
TEST_F(FtpIntakeTest, AFetchedFileIsPrivateUnderUmask077) {
  ASSERT_NE(peer.Port(), 0);
  WriteFileText(root + "/memo.wav", "first", 0644);
  const mode_t mask = umask(077);
  const int result = FtpIntake::Run(&wait, &socket, Settings(), kFetchAll, {".wav"});
  umask(mask);
  ASSERT_EQ(result, kResultDone);
  const std::vector<std::string> files = TakeQueuedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFileText(files[0]), "first");
  struct stat info;
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FtpIntakeTest, ClaimedFileIsLeftToItsClaimerAndTheNextFileIsTaken) {
  ASSERT_NE(peer.Port(), 0);
  WriteFileText(root + "/a.wav", "a");
  WriteFileText(root + "/b.wav", "b");
  SetAge(root + "/a.wav", 2000);
  SetAge(root + "/b.wav", 1000);
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchOne, {".wav"}), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/a.wav"});

  // Another typist claimed c.wav between our listing and our rename: its RNFR fails.
  NetSocket other;
  ASSERT_EQ(
      FtpClient::Logon(&wait, &other, peer.HostPort().c_str(), "user", "secret", false, false),
      kResultDone);
  WriteFileText(root + "/c.wav", "c");
  SetAge(root + "/c.wav", 5000);
  std::string local;
  ASSERT_EQ(FtpClient::SendCommandExpectOk(&wait, &other, "RNFR c.wav\r\n"), kResultDone);
  ASSERT_EQ(FtpClient::SendCommandExpectOk(&wait, &other, "RNTO c_.wav_elsewhere\r\n"),
            kResultDone);
  EXPECT_EQ(FtpIntake::ClaimAndFetch(&wait, &other, "c.wav", &local, FtpIntakeSource(Settings())),
            kResultFailed);
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchOne, {".wav"}), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/b.wav"});
  EXPECT_TRUE(Exists(root + "/c_.wav_elsewhere"));
}

TEST_F(FtpIntakeTest, ClaimLeftByAnInterruptedFetchIsRenamedBackAndFetched) {
  ASSERT_NE(peer.Port(), 0);
  const std::string claim = FtpIntake::ClaimName("memo.dct", FtpIntake::HostTag());
  EXPECT_EQ(claim, "memo_.dct_" + FtpIntake::HostTag());
  WriteFileText(root + "/" + claim, "claimed");
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchOne, {".dct"}), kResultDone);
  const std::vector<std::string> files = TakeQueuedFiles();
  ASSERT_EQ(files, std::vector<std::string>{Incoming() + "/memo.dct"});
  EXPECT_EQ(ReadFileText(files[0]), "claimed");
  EXPECT_TRUE(peer.Received("RNTO memo.dct"));
  EXPECT_FALSE(Exists(root + "/" + claim));
}

// How many listings (LIST or MLSD) the peer was asked for so far.
size_t ListingsSent(const PyFtpPeerForTesting& peer) {
  size_t count = 0;
  for (const std::string& line : peer.Commands())
    count += line.rfind("LIST", 0) == 0 || line.rfind("MLSD", 0) == 0;
  return count;
}

// A pass lists the folder once, however many types the filter holds, and takes from that one
// listing each type in the filter's order; a type named twice fetches its files once, and a claim
// this host left is brought back and taken from the same listing.
TEST_F(FtpIntakeTest, APassListsTheFolderOnceAndTakesTheTypesInTheFiltersOrder) {
  ASSERT_NE(peer.Port(), 0);
  std::vector<std::string> filter =
      IntakeThread::BuildFileTypeFilter(StoreSettings::Instance(), "IncomingNoTypesChosen");
  ASSERT_GT(filter.size(), 50u) << "every type of the table";
  const auto rank = [&](const char* extension) {
    return std::find(filter.begin(), filter.end(), extension) - filter.begin();
  };
  ASSERT_LT(rank(".dct"), rank(".wav"));
  filter.push_back(".WAV");
  WriteFileText(root + "/b.dct", "b");
  WriteFileText(root + "/a.WAV", "a");
  WriteFileText(root + "/c.wav", "c");
  WriteFileText(root + "/notes.txt", "not a dictation");
  mkdir((root + "/folder.wav").c_str(), 0700);
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchAll, filter), kResultDone);
  EXPECT_EQ(ListingsSent(peer), 1u);
  EXPECT_EQ(TakeQueuedFiles().size(), 3u);
  // Fetched in the filter's order of types, each type once.
  std::vector<std::string> retrieved;
  for (const std::string& line : peer.Commands()) {
    if (line.rfind("RETR ", 0) == 0)
      retrieved.push_back(line.substr(5));
  }
  ASSERT_EQ(retrieved.size(), 3u);
  EXPECT_EQ(retrieved[0], "b.dct");
  EXPECT_EQ(std::set<std::string>(retrieved.begin() + 1, retrieved.end()),
            (std::set<std::string>{"a.WAV", "c.wav"}));
  EXPECT_TRUE(Exists(root + "/notes.txt"));

  // One at a time: the oldest container is a claim of this host, listed under its claim name.
  const std::string claim = FtpIntake::ClaimName("old.dct", FtpIntake::HostTag());
  WriteFileText(root + "/" + claim, "claimed");
  WriteFileText(root + "/new.dct", "new");
  WriteFileText(root + "/older.wav", "wav");
  SetAge(root + "/" + claim, 3000);
  SetAge(root + "/new.dct", 1000);
  SetAge(root + "/older.wav", 5000);
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchOne, filter), kResultDone);
  EXPECT_EQ(ListingsSent(peer), 2u);
  const std::vector<std::string> files = TakeQueuedFiles();
  ASSERT_EQ(files, std::vector<std::string>{Incoming() + "/old.dct"});
  EXPECT_EQ(ReadFileText(files[0]), "claimed");
  EXPECT_TRUE(Exists(root + "/new.dct"));
  EXPECT_TRUE(Exists(root + "/older.wav"));
  EXPECT_EQ(wait.messages, std::vector<std::string>{});
}

// A download that fails leaves no "name: nn%" behind on the status line. The silent peer's one
// reply to ABOR is all it sends: the pass ends within the abort's time-out, and a reply line
// awaited after the ABOR (an hour here, longer than the test may run) would never end it.
TEST_F(FtpIntakeTest, AFailedDownloadClearsItsProgressText) {
  FtpTimeouts timeouts;
  timeouts.dataReceiveMs = 1000;
  timeouts.trailingDownloadMs = 300;
  timeouts.replyLineMs = 3600 * 1000;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  const std::string silentRoot = Folder("silentroot");
  WriteFileText(silentRoot + "/big.wav", std::string(5000, 'x'));
  PyFtpPeerForTesting silent(TempPath("silentpeer"), silentRoot, "silent");
  ASSERT_NE(silent.Port(), 0);
  FtpSettings settings = Settings();
  settings.server.Copy(silent.HostPort().c_str());
  EXPECT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultDone);
  EXPECT_TRUE(silent.Received("RETR big.wav"));
  ASSERT_FALSE(wait.statusTexts.empty());
  EXPECT_EQ(wait.statusTexts.back(), "");
  EXPECT_TRUE(TakeQueuedFiles().empty());
}

// A download larger than the room left on the disk of the intake's folder: the typist is told the
// disk is full, nothing is left of the download, the server keeps the file and the next pass
// fetches it again.
TEST_F(FtpIntakeTest, ADownloadThatFillsTheDiskIsToldAndTriedAgainAtTheNextPass) {
  ASSERT_NE(peer.Port(), 0);
  const SmallFileSystemOverForTesting full(Incoming());
  if (!full.Missing().empty())
    GTEST_SKIP() << full.Missing();
  WriteFileText(root + "/long.wav", std::string(256 * 1024, 'x'));
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    wait.messages.clear();
    EXPECT_EQ(FtpIntake::Run(&wait, &socket, Settings(), kFetchAll, {".wav"}), kResultDone);
    EXPECT_NE(std::find(wait.messages.begin(), wait.messages.end(), kDiskFull), wait.messages.end())
        << ::testing::PrintToString(wait.messages);
    EXPECT_TRUE(TakeQueuedFiles().empty());
    EXPECT_EQ(FolderEntries(Incoming()), std::vector<std::string>{});
    EXPECT_TRUE(Exists(root + "/long.wav"));
    const std::vector<std::string> commands = peer.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR long.wav"), pass);
  }
}

// Recorders reuse names: two sources each offering memo.wav, fetched and loaded in turn, the
// second copy landing in the intake's folder under the name the first one had (and, as on a fast
// pass, in the same second). Both dictations arrive, whole; the same bytes offered again under
// that name are a real duplicate, refused once with the file's name.
TEST_F(FtpIntakeTest, SameNamedFilesFromTwoSourcesBothBecomeDictations) {
  ASSERT_NE(peer.Port(), 0);
  const std::vector<uint8_t> first = PcmWavForTesting(8000, std::vector<int16_t>(800, 100));
  const std::vector<uint8_t> other = PcmWavForTesting(8000, std::vector<int16_t>(1600, -300));
  ASSERT_TRUE(WriteFileBytes(root + "/memo.wav", first));
  ASSERT_TRUE(WriteFileBytes(second + "/memo.wav", other));
  const time_t sameSecond = time(nullptr) - 100;
  NotingWait loading;
  // Fetches one source and loads what it queued, as the load worker does.
  const auto fetchAndLoad = [&](const std::string& dir) {
    ASSERT_EQ(FtpIntake::Run(&wait, &socket, Settings(dir), kFetchAll, {".wav"}), kResultDone);
    const std::vector<std::string> files = TakeQueuedFiles();
    ASSERT_EQ(files, std::vector<std::string>{Incoming() + "/memo.wav"});
    struct utimbuf times {
      sameSecond, sameSecond
    };
    ASSERT_EQ(utime(files[0].c_str(), &times), 0);
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", files[0].c_str());
    job.deleteAfterLoad = true;
    (void)ProcessLoadJob(&loading, job);
  };
  fetchAndLoad("");
  fetchAndLoad("second");
  EXPECT_EQ(loading.messages, std::vector<std::string>{});
  std::vector<int64_t> durations;
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  for (Dictation* record = list.head; record; record = record->next)
    durations.push_back(Dictation::GetDurationMs(record));
  std::sort(durations.begin(), durations.end());
  EXPECT_EQ(durations, (std::vector<int64_t>{100, 200}));
  EXPECT_FALSE(Exists(root + "/memo.wav"));
  EXPECT_FALSE(Exists(second + "/memo.wav"));

  mkdir((root + "/again").c_str(), 0700);
  ASSERT_TRUE(WriteFileBytes(root + "/again/memo.wav", first));
  fetchAndLoad("again");
  EXPECT_EQ(loading.messages,
            std::vector<std::string>{std::string(kAlreadyInList) + "\n\nmemo.wav"});
  EXPECT_FALSE(Exists(Incoming() + "/memo.wav"));
}

// A server that lets the typist read but not delete: the file is loaded once, the refusal is told
// once with the server's reply, and later passes leave the file alone until it changes.
TEST_F(FtpIntakeTest, AFileTheServerKeepsIsLoadedOnceAndTheRefusalTold) {
  PyFtpPeerForTesting keeping(TempPath("keepingpeer"), root, "elr");
  ASSERT_NE(keeping.Port(), 0);
  WriteFileText(root + "/a.wav", "first");
  WriteFileText(root + "/b.wav", "second");
  FtpSettings settings = Settings();
  settings.server.Copy(keeping.HostPort().c_str());
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultDone);
  std::vector<std::string> names;
  for (const std::string& file : TakeQueuedFiles())
    names.push_back(NameOf(file) + "=" + ReadFileText(file));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.wav=first", "b.wav=second"}));
  ASSERT_EQ(wait.messages.size(), 1u);
  EXPECT_EQ(wait.messages[0].rfind("The FTP server \"" + keeping.HostPort() +
                                       "\" did not let Tarvel delete the files it took (\"DELE ",
                                   0),
            0u)
      << wait.messages[0];
  EXPECT_NE(wait.messages[0].find(".wav\": the server answered \"550 "), std::string::npos)
      << wait.messages[0];
  EXPECT_TRUE(Exists(root + "/a.wav"));

  wait.messages.clear();
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultDone);
    EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{}) << "pass " << pass;
    EXPECT_EQ(wait.messages, std::vector<std::string>{});
  }

  // A new recording under a taken name is a new file.
  WriteFileText(root + "/a.wav", "a new recording");
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultDone);
  const std::vector<std::string> files = TakeQueuedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFileText(files[0]), "a new recording");
}

// The server never answers the DELE of a file the pass took, as a program that died then never
// saw the answer: the file stays on the server, and the next pass deletes it rather than taking
// it again, its copy being queued already.
TEST_F(FtpIntakeTest, ATakenFileWhoseDeleWentUnansweredIsDeletedNotTakenAgain) {
  const std::string peerFolder = Folder("holdingpeer");
  WriteFileText(peerFolder + "/hold", "");
  PyFtpPeerForTesting holding(peerFolder, root, "holddele");
  ASSERT_NE(holding.Port(), 0);
  WriteFileText(root + "/a.wav", "first");
  FtpSettings settings = Settings();
  settings.server.Copy(holding.HostPort().c_str());
  FtpTimeouts quick;
  quick.replyLineMs = 1000;
  const ScopedRestore timeouts = SetFtpTimeoutsForTesting(quick);
  (void)FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"});
  std::vector<std::string> files = TakeQueuedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFileText(files[0]), "first");
  EXPECT_TRUE(Exists(root + "/a.wav"));

  unlink((peerFolder + "/hold").c_str());
  ASSERT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{});
  EXPECT_FALSE(Exists(root + "/a.wav")) << "the taken file stays on the server";
  const std::vector<std::string> commands = holding.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR a.wav"), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "DELE a.wav"), 2);
}

// A claim downloaded whole whose DELE went unanswered is deleted under its claim name at the next
// pass: renamed back first, another typist's intake could take it in between.
TEST_F(FtpIntakeTest, AClaimTakenWholeIsDeletedUnderItsClaimNameNotRenamedBack) {
  const std::string peerFolder = Folder("holdingpeer");
  WriteFileText(peerFolder + "/hold", "");
  PyFtpPeerForTesting holding(peerFolder, root, "holddele");
  ASSERT_NE(holding.Port(), 0);
  WriteFileText(root + "/a.wav", "first");
  FtpSettings settings = Settings();
  settings.server.Copy(holding.HostPort().c_str());
  FtpTimeouts quick;
  quick.replyLineMs = 1000;
  const ScopedRestore timeouts = SetFtpTimeoutsForTesting(quick);
  (void)FtpIntake::Run(&wait, &socket, settings, kFetchOne, {".wav"});
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{Incoming() + "/a.wav"});
  const std::string claim = FtpIntake::ClaimName("a.wav", FtpIntake::HostTag());
  ASSERT_TRUE(Exists(root + "/" + claim));

  unlink((peerFolder + "/hold").c_str());
  NetSocket next;
  ASSERT_EQ(FtpIntake::Run(&wait, &next, settings, kFetchOne, {".wav"}), kResultDone);
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{});
  EXPECT_FALSE(Exists(root + "/" + claim));
  EXPECT_FALSE(Exists(root + "/a.wav"));
  const std::vector<std::string> commands = holding.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RNTO a.wav"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "DELE " + claim), 2);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR " + claim), 1);
}

// Time-outs name the step that timed out and the server, in the words of every FTP road; the user
// and password are blamed only when the server refused them, the folder only when the server
// refused it, each with the server's reply.
TEST_F(FtpIntakeTest, EachFailureNamesItsStepAndTheServer) {
  ASSERT_NE(peer.Port(), 0);
  struct Case {
    const char* name;
    std::vector<std::string> script;  // empty: the real peer
    bool secure;
    const char* password;
    const char* dir;
    const char* message;  // %s: the server
  };
  const Case cases[] = {
      {"never greets", {}, false, "secret", "", "Server \"%s\" sent no greeting within 1 second."},
      {"stalls the handshake",
       {"220 ready", "234 go ahead"},
       true,
       "secret",
       "",
       "TLS refused: the TLS handshake with server \"%s\" did not finish within 1 second."},
      {"silent at the password",
       {"220 ready", "331 password please"},
       false,
       "secret",
       "",
       "Server \"%s\" did not answer within 1 second during log-on."},
      {"silent after log-on",
       {"220 ready", "331 password please", "230 in"},
       false,
       "secret",
       "/in",
       "Server \"%s\" did not answer within 1 second after CWD."},
      {"refuses TLS",
       {"220 ready", "502 no TLS here"},
       true,
       "secret",
       "",
       "TLS refused: server \"%s\" does not offer TLS. The server said: 502 no TLS here"},
      {"refuses the password",
       {},
       false,
       "wrong",
       "",
       "Cannot log onto the FTP server \"%s\". The server may be having problems. Otherwise "
       "please check you have entered the server name and any required user and password "
       "correctly. The server said: 530 Authentication failed."},
      {"refuses the folder",
       {},
       false,
       "secret",
       "/missing",
       "Cannot find the directory \"/missing\" on the FTP server. The server said: 550 No such "
       "file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScriptedFtpPeerForTesting> scripted;
    FtpSettings settings = Settings(c.dir);
    // The scripted peers' silences end at a short time-out; the real peer answers a wrong
    // password only after its own pause, which the default time-outs outlast.
    FtpTimeouts timeouts;
    if (!c.script.empty() || std::string(c.name) == "never greets") {
      scripted = std::make_unique<ScriptedFtpPeerForTesting>(c.script);
      settings.server.Copy(scripted->HostPort().c_str());
      timeouts.replyLineMs = 1000;
      timeouts.handshakeMs = 1000;
    }
    auto restore = SetFtpTimeoutsForTesting(timeouts);
    settings.secure = c.secure;
    settings.password.Copy(c.password);
    wait.messages.clear();
    EXPECT_EQ(FtpIntake::Run(&wait, &socket, settings, kFetchAll, {".wav"}), kResultFailed);
    char expected[1024];
    snprintf(expected, sizeof expected, c.message, settings.server.c_str());
    EXPECT_EQ(wait.messages, std::vector<std::string>{expected});
  }
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A source that fails the same way pass after pass is told once: not again until the sources
// change, the source works, or it fails otherwise. Every failure reaches the daily log each time,
// as told, with the server's reply.
TEST_F(FtpIntakeTest, ASourceFailingTheSameWayIsToldOnceAndLoggedEveryTime) {
  ASSERT_NE(peer.Port(), 0);
  const std::string logs = Folder("logs");
  Log::Get().SetFolderForTesting(logs.c_str());
  ScriptedFtpPeerForTesting refusing({"220 ready", "331 password please", "530 Login incorrect."});
  SetSource(0, {{"Type", "1"},
                {"LoadMode", "1"},
                {"FTPServer", refusing.HostPort()},
                {"UserName", "user"},
                {"FileTypes", "2"}});
  SetSource(1, {{"Type", "1"},
                {"LoadMode", "1"},
                {"FTPServer", peer.HostPort()},
                {"UserName", "user"},
                {"Password", "secret"},
                {"Dir", "/missing"},
                {"FileTypes", "2"}});
  char refused[1024];
  snprintf(refused, sizeof refused, FtpIntake::kLogonFailedText, refusing.HostPort().c_str());
  // The box tells the server's reply too, as the log does.
  const std::string logOn = std::string(refused) + " The server said: 530 Login incorrect.";
  char folderText[1024];
  snprintf(folderText, sizeof folderText, FtpIntake::kNoFolderText, "/missing");
  const std::string noFolder =
      std::string(folderText) + " The server said: 550 No such file or directory.";
  IntakeThread thread;
  thread.SetNotifyTarget(&wait);
  const auto pass = [&] {
    wait.messages.clear();
    thread.SyncFlag().store(1);
    thread.RunPass(time(nullptr));
    return wait.messages;
  };
  EXPECT_EQ(pass(), (std::vector<std::string>{logOn, noFolder}));
  EXPECT_EQ(pass(), std::vector<std::string>{}) << "the same faults again";
  thread.SourcesChanged();
  EXPECT_EQ(pass(), (std::vector<std::string>{logOn, noFolder})) << "the sources were saved";

  // The folder comes: that source works, and its next failure is told again.
  mkdir((root + "/missing").c_str(), 0700);
  EXPECT_EQ(pass(), std::vector<std::string>{});
  rmdir((root + "/missing").c_str());
  EXPECT_EQ(pass(), std::vector<std::string>{noFolder});
  thread.SetNotifyTarget(nullptr);

  const std::string logged = LoggedText(logs);
  EXPECT_EQ(Occurrences(logged, logOn), 5u) << logged;
  EXPECT_EQ(Occurrences(logged, noFolder), 4u) << logged;
}

// Every command of a pass that fails is in the daily log with the command and the server's whole
// final reply line (or what came instead): a refused listing is no empty folder and fails the
// pass, and so does a connection dropped during a download, which leaves the file on the server.
// A download refused halfway (426) leaves the connection in step: the pass goes on.
TEST_F(FtpIntakeTest, EveryFailedCommandIsLoggedWithTheServersReply) {
  const std::string logs = Folder("logs");
  Log::Get().SetFolderForTesting(logs.c_str());
  struct Case {
    const char* mode;
    std::vector<const char*> logged;  // %s: the server
    int result;
    size_t retrieved;  // RETR commands sent
  };
  const char* dropped =
      "The FTP server \"%s\" did not give Tarvel the file \"a.wav\" (\"RETR a.wav\": the "
      "server closed the connection); it stays on the server and is tried again at the next "
      "pass.";
  const Case cases[] = {
      {"list425",
       {"The FTP server \"%s\" did not list the source's folder (\"LIST\": the server answered "
        "\"425 Can't open data connection.\"); nothing was fetched from it."},
       kResultFailed,
       0},
      {"pasv425",
       {"The FTP server \"%s\" did not list the source's folder (\"PASV\": the server answered "
        "\"425 Cannot open a passive data connection now.\"); nothing was fetched from it."},
       kResultFailed,
       0},
      {"retrdrop", {dropped}, kResultFailed, 1},
      // Cut off after the first bytes and a second preliminary reply: the final reply or the
      // drop is logged, never the preliminary one.
      {"retrdie", {dropped}, kResultFailed, 1},
      {"retrcut",
       {"The FTP server \"%s\" did not give Tarvel the file \"a.wav\" (\"RETR a.wav\": the "
        "server answered \"426 Transfer aborted; 2 bytes transmitted.\"); it stays on the "
        "server and is tried again at the next pass.",
        "The FTP server \"%s\" did not give Tarvel the file \"b.wav\" (\"RETR b.wav\": the "
        "server answered \"426 Transfer aborted; 2 bytes transmitted.\"); it stays on the "
        "server and is tried again at the next pass."},
       kResultDone,
       2},
  };
  WriteFileText(root + "/a.wav", "first");
  WriteFileText(root + "/b.wav", "second");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PyFtpPeerForTesting failing(TempPath(std::string("peer-") + c.mode), root, c.mode);
    ASSERT_NE(failing.Port(), 0);
    FtpSettings settings = Settings();
    settings.server.Copy(failing.HostPort().c_str());
    NetSocket connection;
    const int result = FtpIntake::Run(&wait, &connection, settings, kFetchAll, {".wav"});
    EXPECT_EQ(result, c.result);
    const std::string logged = LoggedText(logs);
    for (const char* line : c.logged) {
      char expected[1024];
      snprintf(expected, sizeof expected, line, settings.server.c_str());
      EXPECT_NE(logged.find(expected), std::string::npos) << logged;
    }
    EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{});
    std::vector<std::string> retrieved;
    for (const std::string& line : failing.Commands()) {
      if (line.rfind("RETR ", 0) == 0)
        retrieved.push_back(line);
    }
    EXPECT_EQ(retrieved.size(), c.retrieved)
        << "a pass out of step with its server goes no further";
  }
  EXPECT_EQ(ReadFileText(root + "/a.wav"), "first");
  EXPECT_EQ(ReadFileText(root + "/b.wav"), "second");
}

// A quit while the server is silent after log-on ends the pass at once, whatever the command it
// waits on: no reply is awaited without the stop being asked for (the reply time-out here is an
// hour, longer than the test may run).
TEST_F(FtpIntakeTest, AQuitDuringASilentServerEndsThePass) {
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 3600 * 1000;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  struct Case {
    const char* dir;
    const char* awaited;  // the command the server leaves unanswered
  };
  for (const Case& c : {Case{"/in", "CWD /in"}, Case{"", "FEAT"}}) {
    SCOPED_TRACE(c.awaited);
    IntakeThread thread;  // before the peer: a run that never ends is freed by the peer's end
    ScriptedFtpPeerForTesting silent({"220 ready", "331 password please", "230 in"});
    SetSource(0, {{"Type", "1"},
                  {"LoadMode", "1"},
                  {"FTPServer", silent.HostPort()},
                  {"UserName", "user"},
                  {"Dir", c.dir},
                  {"FileTypes", "2"}});
    thread.SyncFlag().store(1);
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return silent.Received(c.awaited); }, kPatientMsForTesting))
        << "the intake never sent " << c.awaited;
    EXPECT_TRUE(thread.StopAndWaitFor(kPatientMsForTesting))
        << "the intake thread did not end after the stop while waiting for the reply to "
        << c.awaited;
  }
}

TEST_F(FtpIntakeTest, ServerDownReportsAndThePassGoesOnWithTheNextSource) {
  ASSERT_NE(peer.Port(), 0);
  const std::string folder = Folder("incoming");
  WriteFileText(folder + "/later.wav", "RIFF");
  SetAge(folder + "/later.wav", 60);  // whole, written a minute ago
  SetSource(0, {{"Type", "1"},
                {"LoadMode", "1"},
                {"FTPServer", "127.0.0.1:" + std::to_string(FreeLoopbackPortForTesting())},
                {"UserName", "user"},
                {"FileTypes", "2"}});
  SetSource(1, {{"Type", "0"}, {"LoadMode", "1"}, {"Folder", folder}, {"FileTypes", "2"}});
  SetSource(2, {{"Type", "7"}, {"LoadMode", "1"}});

  struct Messages : LQueuedNotifyDataHandler {
    ~Messages() { DestroyNotify(); }
    void OnNotifyData(int code, const void*, uint64_t) override { codes.push_back(code); }
    std::vector<int> codes;
  } messages;
  LQueuedNotifyDataHandler* slot = &messages;
  IntakeThread thread;
  thread.SetMessageTarget(&slot);
  thread.SetNotifyTarget(&wait);
  thread.SyncFlag().store(1);
  thread.RunPass(time(nullptr));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(messages.codes, std::vector<int>{IntakeThread::kMsgPassFinished});
  EXPECT_EQ(thread.SyncFlag().load(), 0);
  ASSERT_EQ(wait.messages.size(), 1u);
  EXPECT_EQ(wait.messages[0].rfind("Unable to connect to server \"127.0.0.1:", 0), 0u)
      << wait.messages[0];
  EXPECT_EQ(TakeQueuedFiles(), std::vector<std::string>{folder + "/later.wav"});
  thread.SetNotifyTarget(nullptr);
}

// A port where nothing listens is told in the same words on every FTP road: the intake's line in
// the daily log holds the cause the forward's line holds.
TEST_F(FtpIntakeTest, ARefusedPortIsToldInTheIntakesLogAsInTheForwards) {
  const DailyLogForTesting log;
  const std::string server = "127.0.0.1:" + std::to_string(FreeLoopbackPortForTesting());
  SetSource(0, {{"Type", "1"},
                {"LoadMode", "1"},
                {"FTPServer", server},
                {"UserName", "user"},
                {"FileTypes", "2"}});
  IntakeThread thread;
  thread.SyncFlag().store(1);
  thread.RunPass(time(nullptr));
  SettingsRegistry::SetUserString(kSendSection, "SendMethod", "3");
  SettingsRegistry::SetUserString(kSendSection, "FtpServer", server.c_str());
  SettingsRegistry::SetUserString(kSendSection, "FtpUserName", "user");
  Dictation record;
  MakeForwardRecordForTesting(record, 4321);
  NotingWait forwarding;
  EXPECT_EQ(ForwardDictation(&forwarding, &record, kDefaultForwardNameFormat), kResultFailed);

  const std::string cause =
      "Unable to connect to server \"" + server + "\": the connection was refused.";
  std::vector<std::string> lines;
  std::istringstream logged(log.Text());
  for (std::string line; std::getline(logged, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.find(cause) != std::string::npos)
      lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u) << log.Text();
  EXPECT_EQ(lines[0].substr(lines[0].size() - cause.size()), cause) << "the intake's line";
  EXPECT_NE(lines[1].find("Forwarding the dictation \"Letter to Smith\" to \"" + server +
                          "/\" failed: " + cause),
            std::string::npos)
      << "the forward's line: " << lines[1];
  EXPECT_EQ(forwarding.messages, std::vector<std::string>{cause});
}

}  // namespace
