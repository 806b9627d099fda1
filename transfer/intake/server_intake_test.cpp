#include "transfer/intake/server_intake.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/dct/dct_io.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/fake_dictation_server_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/server/server_options.h"
#include "transfer/server/server_reply.h"
#include "transfer/server/server_user_agent.h"

// The server source's pass against the fake dictation server on the loopback.

namespace {

using namespace tarvel::test;

constexpr char kDatabase[] = "DB00000000000001";

// Bytes as a JSON string of Latin-1 characters (the fake server sends them back as bytes).
std::string JsonLatin1(const std::vector<uint8_t>& bytes) {
  std::string text = "\"";
  for (uint8_t b : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
    text += escaped;
  }
  return text + "\"";
}

// A typist; a new recording with an attachment, assigned to her; a loaded one still assigned
// (high priority, with a deadline); a loaded one finished.
std::string ServerState(const char* loadedStatus) {
  const std::vector<uint8_t> wav = PcmWavForTesting(8000, std::vector<int16_t>(800, 1000));
  return std::string(R"({"sdk": 4, "database": ")") + kDatabase + R"(",
 "users": [{"email": "typist@example.com", "password": "pw", "name": "Tina",
            "authority": "None", "roles": ["typist"]}],
 "recordings": [
  {"id": "REC0000000000001", "uploader": "sam@example.com", "uploadername": "Sam",
   "filename": "letter.wav", "notes": "Urgent", "text": )" +
         JsonLatin1(wav) + R"(},
  {"id": "REC0000000000002", "filename": "loaded.wav", "text": "x"},
  {"id": "REC0000000000003", "filename": "finished.wav", "text": "x"}],
 "attachments": [{"id": "ATT0000000000001", "recording": "REC0000000000001",
                  "filename": "../notes.txt", "text": "attached"}],
 "transcripts": [
  {"id": "TRN0000000000001", "recording": "REC0000000000001", "status": "Assigned",
   "priority": "Low"},
  {"id": "TRN0000000000002", "recording": "REC0000000000002", "status": ")" +
         loadedStatus + R"(", "priority": "High", "deadline": "2026-05-01 10:00:00"},
  {"id": "TRN0000000000003", "recording": "REC0000000000003", "status": "Finished"}]})";
}

class Messages : public LQueuedNotifyDataHandler {
 public:
  ~Messages() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    std::string text = std::to_string(code);
    if (bytes)
      text += " " + std::string(static_cast<const char*>(bytes), length - 1);
    received.push_back(text);
  }
  std::vector<std::string> received;
};

class ServerErrorsWait : public LDefaultWait {
 public:
  void ReportMessage(const char* text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

class ServerIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerProgramVersion("0.1");
    StoreSettings& store = StoreSettings::Instance();
    snprintf(store.dataRoot, sizeof store.dataRoot, "%s", TempHome().c_str());
    SetUpStoreFoldersForTesting();
    setenv("XDG_CACHE_HOME", TempPath("cache").c_str(), 1);
    SettingsRegistry::SetUserString("Incoming", "Count", "1");
    SettingsRegistry::SetUserString("Incoming0", "Type", "2");
    SettingsRegistry::SetUserString("Incoming0", "LoadMode", "1");
    ServerSourceSettings settings;
    snprintf(settings.address, sizeof settings.address, "127.0.0.1");
    settings.port = server.Port();
    snprintf(settings.email, sizeof settings.email, "typist@example.com");
    snprintf(settings.password, sizeof settings.password, "pw");
    ServerOptions::Save(settings, "Incoming0");
    for (int n : {2, 3, 4})
      records.push_back(KnownRecord(n));
    slot = &messages;
    thread.SetMessageTarget(&slot);
    thread.SetNotifyTarget(&wait);
  }
  void TearDown() override { thread.SetNotifyTarget(nullptr); }

  // A loaded record of recording n from the server.
  static std::string KnownRecord(int n) {
    char path[64];
    std::snprintf(path, sizeof path, "/0000000%d.dat", n);
    const std::string record = StoreSettings::Instance().currentFolder + std::string(path);
    char id[32];
    std::snprintf(id, sizeof id, "REC000000000000%d", n);
    IniFile::WriteString(record.c_str(), "Velmora", "RecordingID", id);
    IniFile::WriteString(record.c_str(), "Velmora", "DatabaseID", kDatabase);
    IniFile::WriteString(record.c_str(), "file", "priority", "50");
    IniFile::Flush(record.c_str());
    return record;
  }
  std::vector<std::string> Pass() {
    messages.received.clear();
    thread.SyncFlag().store(1);
    thread.RunPass(time(nullptr));
    runloop::Main().RunUntilIdle();
    return messages.received;
  }

  FakeDictationServerForTesting server{TempPath("server"), ServerState("Assigned")};
  std::vector<std::string> records;
  Messages messages;
  LQueuedNotifyDataHandler* slot = nullptr;
  ServerErrorsWait wait;
  IntakeThread thread;
};

TEST_F(ServerIntakeTest, PassFetchesNewUpdatesLoadedAndReportsWithdrawn) {
  ASSERT_NE(server.Port(), 0);
  // Recording 4 is no longer on the server: withdrawn; 2 is assigned and 3 finished: both seen.
  EXPECT_EQ(Pass(), (std::vector<std::string>{"30 " + records[2], "28"}));
  EXPECT_TRUE(wait.messages.empty()) << wait.messages.front();

  // The new recording: a DCT file with its audio, notes and attachment, and the server's details.
  LoadJob job;
  ASSERT_TRUE(LoadQueue::Instance().PopNext(job));
  EXPECT_TRUE(job.deleteAfterLoad);
  EXPECT_STREQ(job.recordingId.Text(), "REC0000000000001");
  EXPECT_STREQ(job.transcriptId.Text(), "TRN0000000000001");
  EXPECT_STREQ(job.databaseId.Text(), kDatabase);
  EXPECT_STREQ(job.incomingSection, "Incoming0");
  EXPECT_STREQ(job.dictationName, "letter.wav");
  EXPECT_STREQ(job.senderName, "Sam");
  EXPECT_STREQ(job.senderEmail, "sam@example.com");
  EXPECT_EQ(job.priority, ServerPriority::kLow);
  EXPECT_STREQ(job.notes.c_str(), "Urgent");
  EXPECT_EQ(std::string(job.filePath).rfind(TempPath("cache") + "/", 0), 0u) << job.filePath;
  DctFile file;
  DctTask task;
  task.file = &file;
  snprintf(task.path, sizeof task.path, "%s", job.filePath);
  ASSERT_EQ(LoadDctFile(nullptr, task), kDctDone);
  EXPECT_EQ(task.ChannelCount(), 1);
  EXPECT_STREQ(file.fields[0], "Sam");
  ASSERT_NE(file.attachments.head, nullptr);
  EXPECT_STREQ(file.attachments.head->name, "notes.txt");
  LoadJob none;
  EXPECT_FALSE(LoadQueue::Instance().PopNext(none)) << "one fetch";
  EXPECT_NE(server.State().find(R"("status": "Transcribing")"), std::string::npos);

  // The loaded, still assigned dictation takes the server's priority and deadline.
  EXPECT_EQ(IniValue(records[0], "file", "priority"), "100");
  const time_t deadline = ServerReply::ParseTime("2026-05-01 10:00:00");
  struct tm local;
  localtime_r(&deadline, &local);
  EXPECT_EQ(IniValue(records[0], "file", "deadline"), std::to_string(deadline + local.tm_gmtoff));

  // Unassigned on the server after it was loaded: the next complete pass reports it.
  server.SetState(ServerState("Unassigned"));
  EXPECT_EQ(Pass(), (std::vector<std::string>{"30 " + records[0], "30 " + records[2], "28"}));
}

// One file per sync: a fetch that fails spends nothing, and the first one that succeeds ends the
// fetching, so that only that recording is set to "Transcribing" on the server.
TEST_F(ServerIntakeTest, OneFilePerSyncStopsAtTheFirstSuccessfulFetch) {
  std::string state = ServerState("Assigned");
  // Recordings 8 and 9 are not on the server: their downloads fail. Listed first and last, one
  // of them is the first fetch in whichever order the pass takes the list.
  const std::string firstTranscript = R"({"id": "TRN0000000000001")";
  ASSERT_NE(state.find(firstTranscript), std::string::npos);
  state.insert(state.find(firstTranscript),
               R"({"id": "TRN0000000000009", "recording": "REC0000000000009", "status": "Assigned"},
  )");
  const std::string lastTranscript = R"({"id": "TRN0000000000003")";
  ASSERT_NE(state.find(lastTranscript), std::string::npos);
  state.insert(state.find(lastTranscript),
               R"({"id": "TRN0000000000005", "recording": "REC0000000000005", "status": "Assigned"},
  {"id": "TRN0000000000008", "recording": "REC0000000000008", "status": "Assigned"},
  )");
  state.insert(state.find(R"({"id": "REC0000000000002")"),
               R"({"id": "REC0000000000005", "filename": "five.wav", "text": "x"},
  )");
  server.SetState(state);
  ASSERT_NE(server.Port(), 0);
  (void)Pass();
  std::vector<std::string> fetched;
  for (LoadJob job; LoadQueue::Instance().PopNext(job);)
    fetched.push_back(job.recordingId.Text());
  EXPECT_EQ(fetched.size(), 1u);
  const std::string after = server.State();
  size_t transcribing = 0;
  for (size_t at = 0; (at = after.find(R"("status": "Transcribing")", at)) != std::string::npos;
       ++at)
    ++transcribing;
  EXPECT_EQ(transcribing, 1u) << after;
}

TEST_F(ServerIntakeTest, FailedLogOnReportsAndWithdrawsNothing) {
  ASSERT_NE(server.Port(), 0);
  SettingsRegistry::SetSecureString("Incoming0", ServerOptions::kPasswordName, "wrong");
  EXPECT_EQ(Pass(), std::vector<std::string>{"28"});
  ASSERT_EQ(wait.messages.size(), 1u);
  EXPECT_NE(wait.messages[0].find("\n\nInvalid e-mail address or password"), std::string::npos)
      << wait.messages[0];
  LoadJob job;
  EXPECT_FALSE(LoadQueue::Instance().PopNext(job));
}

}  // namespace
