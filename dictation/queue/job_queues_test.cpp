#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/log/log.h"
#include "core/queue/item_queue.h"
#include "core/text/short_string.h"
#include "dictation/list/dictation_list.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/job_folder.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/load_queue.h"
#include "dictation/queue/post_path_and_text.h"
#include "dictation/queue/received_load_marker.h"
#include "dictation/queue/speech_queue.h"
#include "dictation/queue/speech_recognizer.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using namespace tarvel::test;

// Writes a job into the queue folder `name` under `root` as another writer (a second process)
// would: past the queue, which is not told.
template <class Job>
void WriteBehindTheQueuesBack(const std::string& root, const char* name, const Job& job) {
  char folder[kPathSize];
  snprintf(folder, sizeof folder, "%s/%s", root.c_str(), name);
  mkdir(folder, 0700);
  QueueItem item;
  ItemQueue::AttachStore(folder, item);
  job.SaveToItem(item);
  item.Reset();
}

class JobQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
    StoreSettings::Instance().BuildFileTypes();
  }
  void TearDown() override {
    LoadQueue::Instance().StopAndWait();
    SpeechQueue::Instance().StopAndWait();
    LoadQueue::Instance().SetPort(nullptr);
    SpeechQueue::Instance().SetPort(nullptr);
    SpeechRecognizer::Install(nullptr);
    runloop::Main().ResetForTesting();
  }

  // The item file of the only queued load job, read as text.
  std::string OnlyItemText() {
    DirIterator it;
    std::vector<std::string> names;
    const std::string folder = TempPath(LoadQueue::kFolderName);
    for (bool more = it.Open(folder.c_str(), "*.dat"); more; more = it.NextMatch())
      names.push_back(it.Name());
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : ReadFileText(folder + "/" + names[0]);
  }
};

TEST_F(JobQueuesTest, LoadJobsRoundTripThroughTheFolder) {
  LoadJob job(true);
  snprintf(job.filePath, sizeof job.filePath, "/in/a b.wav");
  job.deleteAfterLoad = true;
  job.cdDrive = 2;
  job.cdTrack = 7;
  job.recordingId.Assign("0123456789abcdef");
  snprintf(job.senderName, sizeof job.senderName, "Ann");
  job.priority = ServerPriority::kHigh;
  job.deadline = 1700000000;
  job.notes.AssignCString("line one\nline two");
  LoadQueue::Instance().Add(job);

  // A second process (or a restart) finds the job in the folder.
  LoadJob read;
  ASSERT_TRUE(LoadQueue::Instance().PopNext(read));
  EXPECT_STREQ(read.filePath, "/in/a b.wav");
  EXPECT_TRUE(read.deleteAfterLoad);
  EXPECT_FALSE(read.ripFromAudioCd);
  EXPECT_EQ(read.cdDrive, 2);
  EXPECT_EQ(read.cdTrack, 7);
  EXPECT_STREQ(read.recordingId.Text(), "0123456789abcdef");
  EXPECT_STREQ(read.databaseId.Text(), "0");
  EXPECT_STREQ(read.senderName, "Ann");
  EXPECT_EQ(read.priority, ServerPriority::kHigh);
  EXPECT_EQ(read.deadline, 1700000000);
  EXPECT_STREQ(read.notes.c_str(), "line one\nline two");
  EXPECT_TRUE(read.manualLoad);
  EXPECT_FALSE(LoadQueue::Instance().PopNext(read));  // popped means deleted
}

TEST_F(JobQueuesTest, NoDeadlineNoKeyAndUnknownPriorityWrittenBackEmpty) {
  LoadJob job;
  LoadQueue::Instance().Add(job);
  std::string text = OnlyItemText();
  EXPECT_EQ(text.find(LoadJob::kDeadline), std::string::npos) << text;
  EXPECT_NE(text.find("Normal"), std::string::npos) << text;

  ASSERT_TRUE(LoadQueue::Instance().PopNext(job));
  QueueItem item;
  char folder[kPathSize];
  snprintf(folder, sizeof folder, "%s", TempPath(LoadQueue::kFolderName).c_str());
  ItemQueue::AttachStore(folder, item);
  item.SetString(LoadJob::kPriority, "Bogus");
  item.Reset();
  ASSERT_TRUE(LoadQueue::Instance().PopNext(job));
  EXPECT_EQ(job.priority, -1);
  LoadQueue::Instance().Add(job);
  text = OnlyItemText();
  EXPECT_NE(text.find(std::string(LoadJob::kPriority) + "=&"), std::string::npos) << text;
}

TEST_F(JobQueuesTest, RemoveManualJobsKeepsTheOthers) {
  for (bool manual : {true, false, true}) {
    LoadJob job(manual);
    snprintf(job.filePath, sizeof job.filePath, "/in/%s.wav", manual ? "manual" : "server");
    LoadQueue::Instance().Add(job);
  }
  LoadQueue::Instance().RemoveManualJobs();
  LoadJob job;
  ASSERT_TRUE(LoadQueue::Instance().PopNext(job));
  EXPECT_STREQ(job.filePath, "/in/server.wav");
  EXPECT_FALSE(LoadQueue::Instance().PopNext(job));
  struct stat info;
  ASSERT_EQ(stat(TempPath(LoadQueue::kFolderName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A folder found empty is not listed again until something changes in it: items another writer
// puts there, and the folder of a new data root, are still found.
TEST_F(JobQueuesTest, ItemsWrittenBehindTheQueuesBackAfterAnEmptyLookAreFound) {
  LoadQueue& queue = LoadQueue::Instance();
  LoadJob job;
  EXPECT_FALSE(queue.PopNext(job));
  EXPECT_FALSE(queue.PopNext(job));
  const auto writeBehind = [](const std::string& root, const char* path) {
    LoadJob other;
    snprintf(other.filePath, sizeof other.filePath, "%s", path);
    WriteBehindTheQueuesBack(root, LoadQueue::kFolderName, other);
  };
  writeBehind(TempHome(), "/in/behind.wav");
  ASSERT_TRUE(queue.PopNext(job));
  EXPECT_STREQ(job.filePath, "/in/behind.wav");
  EXPECT_FALSE(queue.PopNext(job));

  const std::string otherRoot = TempPath("other root");
  ASSERT_EQ(mkdir(otherRoot.c_str(), 0700), 0);
  writeBehind(otherRoot, "/in/other.wav");
  snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", otherRoot.c_str());
  ASSERT_TRUE(queue.PopNext(job));
  EXPECT_STREQ(job.filePath, "/in/other.wav");
}

// How long a test waits for a sleeping worker to take a job: generous, yet far below the hour
// that the workers' own looks are apart in the tests that set it, so that only a wake meets it.
constexpr int kWakeWaitMs = 120000;
constexpr int kHourMs = 3600 * 1000;

TEST_F(JobQueuesTest, WorkerTakesAJobAddedWhileItSleeps) {
  const ScopedRestore rescan = JobFolder::SetRescanMsForTesting(kHourMs);
  LoadPortForTesting port;
  LoadQueue& queue = LoadQueue::Instance();
  queue.SetPort(&port);
  queue.Start();
  port.WaitFor(kLoadMsgQueueEmpty);  // the worker has looked and gone to sleep
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", TempPath("missing.wav").c_str());
  queue.Add(job);
  // A file that does not exist fails. The Add woke the worker: it did not wait for its next look.
  ASSERT_TRUE(port.WaitFor(kLoadMsgJobFailed, kWakeWaitMs))
      << "the worker did not wake for the added job";
  queue.StopAndWait();
  port.Deliver();
  const std::vector<std::string> summary = port.Summary();
  const auto started = std::find(summary.begin(), summary.end(), "37");
  ASSERT_NE(started, summary.end());
  EXPECT_EQ(*(started + 1), "34");
}

// A notify target that the worker reports to from its own thread.
class LockedRecordingWait : public RecordingWaitForTesting {
 public:
  void ReportMessage(const char* text) override {
    std::lock_guard<std::mutex> hold(mutex);
    RecordingWaitForTesting::ReportMessage(text);
  }
  void SetStatusText(const char* text, int line) override {
    std::lock_guard<std::mutex> hold(mutex);
    RecordingWaitForTesting::SetStatusText(text, line);
  }
  void SetProgress(double fraction) override {
    std::lock_guard<std::mutex> hold(mutex);
    RecordingWaitForTesting::SetProgress(fraction);
  }
  std::string Log() {
    std::lock_guard<std::mutex> hold(mutex);
    return log;
  }
  std::mutex mutex;
};

// What a failed load tells the user reaches the main window's progress interface, and the log;
// the status line names the file being loaded.
TEST_F(JobQueuesTest, WorkerReportsReachTheNotifyTargetAndTheLog) {
  const std::string broken = TempPath("x.wav");
  WriteText(broken, "RIFF....WAVEnot a wav at all");
  char folderPath[kPathSize];
  ASSERT_TRUE(MakeAppDataSubfolder("Logs", folderPath));
  const std::string folder = folderPath;
  Log::Get().SetFolderForTesting(folder.c_str());
  LoadPortForTesting port;
  LockedRecordingWait target;
  LoadQueue& queue = LoadQueue::Instance();
  queue.SetPort(&port);
  queue.SetNotifyTarget(&target);
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", broken.c_str());
  queue.Add(job);
  queue.Start();
  port.WaitFor(kLoadMsgJobFailed);
  queue.StopAndWait();
  queue.SetNotifyTarget(nullptr);
  const std::string reports = target.Log();
  EXPECT_NE(reports.find("status0:x.wav;"), std::string::npos) << reports;
  const std::string corrupt = "because it is corrupt.";
  EXPECT_NE(reports.find("message:Opening audio file failed."), std::string::npos) << reports;
  EXPECT_NE(reports.find(corrupt), std::string::npos) << reports;

  std::string logged;
  DIR* logs = opendir(folder.c_str());
  ASSERT_NE(logs, nullptr) << folder;
  while (const dirent* entry = readdir(logs)) {
    if (entry->d_name[0] != '.')
      logged += ReadFileText(folder + "/" + entry->d_name);
  }
  closedir(logs);
  EXPECT_NE(logged.find("Opening audio file failed."), std::string::npos) << logged;
}

// A run killed at the first rename of a new job leaves its file empty: it was made (locked, empty)
// and its content never renamed into place. The worker removes it and logs it, telling the typist
// nothing, and loads the whole job behind it.
TEST_F(JobQueuesTest, AnEmptyJobFileIsRemovedWithALogLineAndNoMessage) {
  char logsPath[kPathSize];
  ASSERT_TRUE(MakeAppDataSubfolder("Logs", logsPath));
  Log::Get().SetFolderForTesting(logsPath);
  const std::string queueFolder = TempPath(LoadQueue::kFolderName);
  ASSERT_EQ(mkdir(queueFolder.c_str(), 0700), 0);
  WriteText(queueFolder + "/1.dat", "");
  const std::string sound = TempPath("whole.wav");
  WriteFileBytes(sound, PcmWavForTesting(8000, std::vector<int16_t>(800, 100)));
  LoadJob job(true);
  snprintf(job.filePath, sizeof job.filePath, "%s", sound.c_str());
  WriteBehindTheQueuesBack(TempHome(), LoadQueue::kFolderName, job);
  ASSERT_TRUE(FileExists((queueFolder + "/2.dat").c_str()));

  LoadPortForTesting port;
  LockedRecordingWait target;
  LoadQueue& queue = LoadQueue::Instance();
  queue.SetPort(&port);
  queue.SetNotifyTarget(&target);
  queue.Start();
  port.WaitFor(kLoadMsgQueueEmpty);  // after the run of the jobs found at the start
  queue.StopAndWait();
  queue.SetNotifyTarget(nullptr);
  const std::vector<std::string> posted = port.Summary();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), std::to_string(kLoadMsgJobFailed)), 0)
      << testing::PrintToString(posted);
  EXPECT_NE(std::find_if(posted.begin(), posted.end(),
                         [](const std::string& text) {
                           return text.rfind(std::to_string(kLoadMsgLoadCompleted) + ":", 0) == 0;
                         }),
            posted.end())
      << "the whole job loads: " << testing::PrintToString(posted);
  EXPECT_FALSE(FileExists((queueFolder + "/1.dat").c_str())) << "the empty job file stays";
  const std::string reports = target.Log();
  EXPECT_EQ(reports.find("message:"), std::string::npos) << reports;
  std::string logged;
  for (const std::string& name : FolderEntries(logsPath))
    logged += ReadFileText(std::string(logsPath) + "/" + name);
  EXPECT_NE(logged.find("which holds nothing"), std::string::npos) << logged;
}

// A watched folder's file and a received one, each failing to load for a full disk, are moved to
// "Not Loaded": their records keep the path they were loaded from, store where the file is kept
// beside it, and their stored errors name it there.
TEST_F(JobQueuesTest, AFileThatFailedForAFullDiskIsNamedWhereItIsKept) {
  char incomingPath[kPathSize];
  char dataPath[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incomingPath));
  ASSERT_TRUE(GetAppSupportFolder(dataPath));
  const std::string watched = TempPath("watched");
  ASSERT_EQ(mkdir(watched.c_str(), 0700), 0);
  const std::vector<std::string> sources = {watched + "/watched.wav",
                                            std::string(incomingPath) + "/received.wav"};
  LoadQueue& queue = LoadQueue::Instance();
  for (const std::string& source : sources) {
    ASSERT_TRUE(WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(80000, 100))));
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", source.c_str());
    job.deleteAfterLoad = true;
    queue.Add(job);
  }
  LoadPortForTesting port;
  LockedRecordingWait target;
  queue.SetPort(&port);
  queue.SetNotifyTarget(&target);
  {
    const FileSizeLimitForTesting fullDisk(64 << 10);
    queue.Start();
    port.WaitFor(kLoadMsgQueueEmpty);
    queue.StopAndWait();
  }
  queue.SetNotifyTarget(nullptr);
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  int records = 0;
  for (Dictation* record = list.head; record; record = record->next, ++records) {
    char loadFile[kPathSize];
    char kept[kPathSize];
    record->GetLoadFile(loadFile);
    record->GetString(Dictation::kFileSection, Dictation::kKeptFileKey, "", kept);
    SCOPED_TRACE(loadFile);
    EXPECT_NE(std::find(sources.begin(), sources.end(), loadFile), sources.end())
        << "the path it was loaded from";
    char name[kPathSize];
    ASSERT_TRUE(PathGetFileName(name, loadFile));
    EXPECT_EQ(std::string(kept), std::string(dataPath) + "/Not Loaded/" + name);
    EXPECT_TRUE(FileExists(kept));
    EXPECT_FALSE(FileExists(loadFile));
    const std::string error = record->loadError.c_str();
    EXPECT_EQ(error.find("Converting audio file failed."), 0u) << error;
    EXPECT_NE(error.find(kept), std::string::npos) << error;
  }
  EXPECT_EQ(records, 2);
}

// What the intake took waits in its folder until its load has ended. A start queues every such
// file the queue does not hold (a job that outlived a clean exit is not doubled) and removes what
// a cut-off download left; a file that loads is gone from the folder, and one that does not is
// kept in "Not Loaded", its name in the message the user sees.
TEST_F(JobQueuesTest, ReceivedFilesAreQueuedAgainAtStartAndOneThatFailsIsKept) {
  char incomingPath[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incomingPath));
  const std::string incoming = incomingPath;
  const std::string good = incoming + "/good.wav";
  const std::string bad = incoming + "/bad.wav";
  const std::string held = incoming + "/held.wav";
  const std::string broken = "RIFF....WAVEnot a wav at all";
  WriteFileBytes(good, PcmWavForTesting(8000, std::vector<int16_t>(800, 100)));
  WriteFileBytes(held, PcmWavForTesting(8000, std::vector<int16_t>(1600, 100)));
  WriteText(bad, broken);
  WriteText(incoming + "/.good.wav.Ab12Cd", "a download cut off");
  // A whole download whose rename the program's end cut off, its source's deletion recorded.
  WriteFileBytes(incoming + "/.whole.wav.Xy34Zw",
                 PcmWavForTesting(8000, std::vector<int16_t>(2400, 100)));
  WriteText(incoming + "/empty.mp3", "");
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", held.c_str());
  job.deleteAfterLoad = true;
  LoadQueue& queue = LoadQueue::Instance();
  queue.Add(job);
  // A watched folder's file loaded in place that does not load is set aside as well: left there, it
  // would be loaded and fail again at every pass.
  const std::string watched = TempPath("watched");
  mkdir(watched.c_str(), 0700);
  WriteText(watched + "/renamed.mp3", "GIF89a not a sound");
  snprintf(job.filePath, sizeof job.filePath, "%s", (watched + "/renamed.mp3").c_str());
  queue.Add(job);

  EXPECT_EQ(RequeueIncomingFiles({".whole.wav.Xy34Zw"}), 4);
  EXPECT_EQ(RequeueIncomingFiles(), 0) << "queued twice";
  EXPECT_FALSE(FileExists((incoming + "/.good.wav.Ab12Cd").c_str()));

  LoadPortForTesting port;
  LockedRecordingWait target;
  queue.SetPort(&port);
  queue.SetNotifyTarget(&target);
  queue.Start();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return !FileExists(good.c_str()) && !FileExists(held.c_str()) &&
               !FileExists((incoming + "/whole.wav").c_str());
      },
      kWakeWaitMs))
      << "the loaded files stay in the intake's folder";
  char dataPath[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(dataPath));
  const std::string notLoaded = std::string(dataPath) + "/Not Loaded";
  EXPECT_TRUE(WaitUntil(
      [&] {
        return FileExists((notLoaded + "/renamed.mp3").c_str()) &&
               FileExists((notLoaded + "/empty.mp3").c_str()) &&
               FileExists((notLoaded + "/bad.wav").c_str());
      },
      kWakeWaitMs))
      << "the failed files are not set aside";
  queue.StopAndWait();
  queue.SetNotifyTarget(nullptr);
  EXPECT_EQ(ReadFileText(notLoaded + "/bad.wav"), broken);
  EXPECT_TRUE(FileExists((notLoaded + "/empty.mp3").c_str()));
  for (const std::string& failed : {bad, incoming + "/empty.mp3", watched + "/renamed.mp3"})
    EXPECT_FALSE(FileExists(failed.c_str())) << failed;
  const std::string reports = target.Log();
  EXPECT_NE(reports.find("message:Opening audio file failed."), std::string::npos) << reports;
  EXPECT_NE(reports.find("bad.wav"), std::string::npos) << reports;
  // The messages name the failed files where they are now.
  EXPECT_EQ(reports.find(incoming + "/"), std::string::npos) << reports;
  EXPECT_EQ(reports.find(watched + "/"), std::string::npos) << reports;
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  std::vector<int64_t> durations;
  std::string storedErrors;
  for (Dictation* record = list.head; record; record = record->next) {
    if (!record->loadError.IsEmpty()) {
      storedErrors += std::string(record->loadError.c_str()) + "\n";
      continue;
    }
    durations.push_back(Dictation::GetDurationMs(record));
  }
  std::sort(durations.begin(), durations.end());
  EXPECT_EQ(durations, (std::vector<int64_t>{100, 200, 300}));
  // So do the failed records' stored errors, shown when such a record is opened later.
  EXPECT_EQ(storedErrors.find(incoming + "/"), std::string::npos) << storedErrors;
  EXPECT_EQ(storedErrors.find(watched + "/"), std::string::npos) << storedErrors;
  EXPECT_NE(storedErrors.find(notLoaded + "/empty.mp3"), std::string::npos) << storedErrors;
}

// A message reported from another thread while a received file loads (the start setting a cut-off
// load aside while the worker begins) reaches the user beside the load's own, whichever thread
// adds it to the messages the load holds back.
TEST_F(JobQueuesTest, AReportFromAnotherThreadDuringAReceivedFilesLoadReachesTheUser) {
  char incomingPath[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incomingPath));
  const std::string broken = std::string(incomingPath) + "/broken.wav";
  LoadJob job;
  CopyBounded(job.filePath, broken.c_str(), sizeof job.filePath);
  job.deleteAfterLoad = true;
  WriteText(job.filePath, "RIFF....WAVEnot a wav at all");  // its load reports why it failed
  LoadQueue& queue = LoadQueue::Instance();
  queue.Add(job);
  LoadPortForTesting port;
  LockedRecordingWait target;
  queue.SetPort(&port);
  queue.SetNotifyTarget(&target);
  std::atomic<bool> loadEnded{false};
  std::thread other([&] {
    // Until the load has ended, at most 10 s.
    for (int i = 0; i < 50000 && !loadEnded.load(); ++i) {
      queue.ReportMessage("a report from another thread");
      usleep(200);
    }
  });
  queue.Start();
  EXPECT_TRUE(port.WaitFor(kLoadMsgJobFailed, 60000)) << "the load did not fail within 60 s";
  loadEnded = true;
  other.join();
  queue.StopAndWait();
  queue.SetNotifyTarget(nullptr);
  const std::string reports = target.Log();
  EXPECT_NE(reports.find("message:a report from another thread"), std::string::npos) << reports;
  EXPECT_NE(reports.find("message:Opening audio file failed."), std::string::npos) << reports;
}

// A received file whose load was under way when the program ended: a crash during it, or a second
// load of it cut off, sets it aside in "Not Loaded" at the next start, its record marked failed
// and the user told once; a first load cut off by a kill is tried again, and a load that ended
// leaves nothing to set aside.
TEST_F(JobQueuesTest, AReceivedFileWhoseLoadEndedTheProgramIsSetAsideOnce) {
  struct Case {
    const char* name;
    int cutOffLoads;
    bool crashed;
    bool ended;
    bool setAside;
  };
  const Case cases[] = {
      {"crashed", 1, true, false, true},
      {"killed_once", 1, false, false, false},
      {"killed_twice", 2, false, false, true},
      {"ended", 2, false, true, false},
  };
  char incomingPath[kPathSize];
  char dataPath[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incomingPath));
  ASSERT_TRUE(GetAppSupportFolder(dataPath));
  LoadQueue& queue = LoadQueue::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(incomingPath) + "/" + c.name + ".wav";
    WriteText(file, "the sound");
    Dictation record;
    ASSERT_TRUE(record.Create());
    ASSERT_TRUE(record.SetLoadFile(file.c_str()));
    record.Save();
    for (int load = 0; load < c.cutOffLoads; ++load)
      ReceivedLoadMarker::Begin(file.c_str());
    if (c.crashed)
      ReceivedLoadMarker::MarkCrashed();
    if (c.ended)
      ReceivedLoadMarker::End();
    LockedRecordingWait target;
    queue.SetNotifyTarget(&target);
    SetAsideCutOffLoad();
    SetAsideCutOffLoad();  // a second start after it
    queue.SetNotifyTarget(nullptr);
    const std::string kept = std::string(dataPath) + "/Not Loaded/" + c.name + ".wav";
    EXPECT_EQ(FileExists(kept.c_str()), c.setAside);
    EXPECT_EQ(FileExists(file.c_str()), !c.setAside);
    const std::string reports = target.Log();
    const size_t told = reports.find("is kept as \"" + kept + "\"");
    EXPECT_EQ(told != std::string::npos, c.setAside) << reports;
    if (told != std::string::npos) {
      EXPECT_EQ(reports.find("is kept as", told + 1), std::string::npos) << "told twice";
    }
    const Dictation reread(record.path);
    EXPECT_EQ(!reread.loadError.IsEmpty(), c.setAside);
    ReceivedLoadMarker::End();
    unlink(file.c_str());
  }
}

// A run killed after a received file's load ended but before the load's marker went: the marker
// names no cut-off load. The next start drops it, or, where no start came between, a new file given
// the same name counts its own loads: one of them cut off is tried again, not set aside.
TEST_F(JobQueuesTest, AMarkerLeftAfterItsLoadEndedCountsNoLoadOfTheNextFileOfItsName) {
  char incomingPath[kPathSize];
  char dataPath[kPathSize];
  ASSERT_TRUE(GetIncomingFolder(incomingPath));
  ASSERT_TRUE(GetAppSupportFolder(dataPath));
  const std::string file = std::string(incomingPath) + "/same.wav";
  const std::string marker = std::string(dataPath) + "/LoadingReceived";
  const std::string kept = std::string(dataPath) + "/Not Loaded/same.wav";
  for (const bool startBetween : {true, false}) {
    SCOPED_TRACE(startBetween ? "a start between" : "no start between");
    WriteText(file, "the first sound");
    ReceivedLoadMarker::Begin(file.c_str());
    unlink(file.c_str());  // loaded and deleted; the kill came before the marker went
    if (startBetween) {
      SetAsideCutOffLoad();
      EXPECT_FALSE(FileExists(marker.c_str())) << "the marker of a load that ended stayed";
    }
    WriteText(file, "a second, longer sound");
    ReceivedLoadMarker::Begin(file.c_str());  // its load cut off once
    SetAsideCutOffLoad();
    EXPECT_TRUE(FileExists(file.c_str())) << "a file whose one load was cut off was set aside";
    EXPECT_FALSE(FileExists(kept.c_str()));
    ReceivedLoadMarker::End();
    unlink(file.c_str());
    unlink(kept.c_str());
  }
}

// A recogniser that answers from a script.
class ScriptedRecognizer : public SpeechRecognizer {
 public:
  int ResolveLocale(LWaitInterface*, const char* language, char* locale) override {
    languages.push_back(language);
    snprintf(locale, kLocaleSize, "en-GB");
    return resolveResult;
  }
  int Run(LWaitInterface*,
          const SpeechRequest& request,
          const char* wav,
          char* text,
          size_t size) override {
    runs.push_back(std::string(wav) + "|" + request.locale);
    snprintf(text, size, "%s", script.c_str());
    return 0;
  }
  int resolveResult = 0;
  std::string script = "hello world";
  std::vector<std::string> languages;
  std::vector<std::string> runs;
};

std::string Payload(const std::string& path, const std::string& text) {
  std::string bytes;
  const uint64_t sizes[2] = {path.size() + 1, text.size() + 1};
  bytes.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
  bytes.append(path.c_str(), path.size() + 1);
  bytes.append(text.c_str(), text.size() + 1);
  return bytes;
}

// Makes `record` with a short WAV beside it; returns the WAV's path.
std::string CreateRecordWithWav(Dictation& record) {
  EXPECT_TRUE(record.Create());
  record.Save();
  const std::string dat = record.path;
  const std::string wav = dat.substr(0, dat.size() - 4) + ".wav";
  WriteFileBytes(wav, PcmWavForTesting(8000, {1, 2, 3}));
  return wav;
}

TEST_F(JobQueuesTest, SpeechJobPostsStartAndText) {
  Dictation record;
  const std::string wav = CreateRecordWithWav(record);
  const std::string dat = record.path;
  ScriptedRecognizer recognizer;
  SpeechRecognizer::Install(&recognizer);
  LoadPortForTesting port;
  SpeechQueue& queue = SpeechQueue::Instance();
  queue.SetPort(&port);

  record.QueueSpeechToText();
  EXPECT_EQ(record.speech, 0);
  SpeechJob job;
  ASSERT_TRUE(queue.PopNext(job));
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 0);
  port.Deliver();
  ASSERT_EQ(port.messages.size(), 2u);
  EXPECT_EQ(port.messages[0].id, kSpeechMsgStarted);
  EXPECT_EQ(port.messages[0].bytes, Payload(dat, ""));
  EXPECT_EQ(port.messages[0].bytes.size(), dat.size() + 18);
  EXPECT_EQ(port.messages[1].id, kSpeechMsgText);
  EXPECT_EQ(port.messages[1].bytes, Payload(dat, "hello world"));
  EXPECT_EQ(recognizer.languages, std::vector<std::string>{"English (United States)"});
  EXPECT_EQ(recognizer.runs, std::vector<std::string>{wav + "|en-GB"});
  char inProgress[kPathSize];
  queue.GetPathInProgress(inProgress);
  EXPECT_EQ(dat, inProgress);

  // Jobs that end early post nothing.
  port.messages.clear();
  recognizer.resolveResult = 1;
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 1);  // language resolution cancelled
  WriteText(wav, "");
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 2);  // empty WAV
  WriteFileBytes(wav, PcmWavForTesting(8000, {1, 2, 3}));
  unlink(dat.c_str());
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 2);  // no record
  snprintf(job.wavFilePath, sizeof job.wavFilePath, "%s", TempPath("none.wav").c_str());
  EXPECT_EQ(queue.RunSpeechToTextJob(job), 2);  // no WAV
  port.Deliver();
  EXPECT_TRUE(port.messages.empty());
}

// An idle worker waits without a time-out of its own: an item that another writer puts in its
// folder wakes it at once, long before its own next look.
TEST_F(JobQueuesTest, IdleWorkersTakeAnItemWrittenBehindTheQueuesBack) {
  const ScopedRestore rescan = JobFolder::SetRescanMsForTesting(kHourMs);
  LoadPortForTesting port;
  LoadQueue& load = LoadQueue::Instance();
  load.SetPort(&port);
  load.Start();
  port.WaitFor(kLoadMsgQueueEmpty);  // the worker has looked and gone to sleep
  LoadJob loadJob;
  snprintf(loadJob.filePath, sizeof loadJob.filePath, "%s", TempPath("missing.wav").c_str());
  WriteBehindTheQueuesBack(TempHome(), LoadQueue::kFolderName, loadJob);
  // A file that does not exist fails.
  ASSERT_TRUE(port.WaitFor(kLoadMsgJobFailed, kWakeWaitMs))
      << "the worker did not wake for the load job written behind its back";
  load.StopAndWait();

  Dictation record;
  const std::string wav = CreateRecordWithWav(record);
  ScriptedRecognizer recognizer;
  SpeechRecognizer::Install(&recognizer);
  SpeechQueue& speech = SpeechQueue::Instance();
  speech.SetPort(&port);
  speech.Start();
  record.QueueSpeechToText();
  port.WaitFor(kSpeechMsgText);  // the first job is done and the worker has gone to sleep
  port.messages.clear();
  SpeechJob speechJob;
  snprintf(speechJob.wavFilePath, sizeof speechJob.wavFilePath, "%s", wav.c_str());
  WriteBehindTheQueuesBack(TempHome(), SpeechQueue::kFolderName, speechJob);
  ASSERT_TRUE(port.WaitFor(kSpeechMsgText, kWakeWaitMs))
      << "the worker did not wake for the speech job written behind its back";
  speech.StopAndWait();
  EXPECT_EQ(recognizer.runs, (std::vector<std::string>{wav + "|en-GB", wav + "|en-GB"}));
}

}  // namespace
