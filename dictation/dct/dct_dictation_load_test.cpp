/*
 * Saves containers with SaveDctFile, loads them into a fresh record with LoadDctDictation and
 * checks the key file, the files beside it and the messages that were logged. The fixture prepares
 * a small valid container, and each test changes it before saving. The key tests cover a stored, a
 * missing and a wrong key. For the question to the typist, a waiter whose Sleep runs a callback
 * plays the other side on the same thread, so no second thread is needed.
 */
#include "dictation/dct/dct_dictation_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_io.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using namespace tarvel::test;

// Three samples, one more than the second channel in the first test, so the padding of the shorter
// channel becomes visible.
const std::vector<uint8_t> kMono = PcmWavForTesting(8000, {8192, -8192, 16384});

// Gives each test its own store folders, a new record and a container with one channel.
// SaveAndLoad may run several times in a test and then loads into the same record again.
class DctDictationLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    ASSERT_TRUE(record.Create());
    // Cuts the dot and the three-letter extension off the record's path, which leaves the base
    // that its sibling files share.
    base = std::string(record.path, strlen(record.path) - 4);
    file.senderId = 31;
    file.number = 4711;
    snprintf(file.name, sizeof file.name, "Letter to Bob");
    // The first and the last field are set, so a shift in the list of keys would show at either
    // end.
    snprintf(file.fields[0], sizeof file.fields[0], "Alice");
    snprintf(file.fields[9], sizeof file.fields[9], "Address four");
    file.priority = 7;
    file.created = 1700000000;
    task.file = &file;
    ASSERT_TRUE(task.AddChannel(kMono.data(), kMono.size()));
  }

  // Saves the container, points the record at it and loads it.
  int SaveAndLoad(const char* key = "") {
    snprintf(task.path, sizeof task.path, "%s", TempPath("in.dct").c_str());
    snprintf(task.key, sizeof task.key, "%s", key);
    EXPECT_EQ(SaveDctFile(nullptr, task), kDctDone);
    record.WriteString("file", "loadfile", task.path);
    // Drops what was logged before, so the tests see only the messages of the load.
    wait.log.clear();
    return LoadDctDictation(&wait, context);
  }

  Dictation record;
  std::string base;
  DctFile file;
  DctTask task;
  DctLoadContext context{&record, 0};
  RecordingWaitForTesting wait;
};

TEST_F(DctDictationLoadTest, ContainerFillsTheRecord) {
  // Only the second line is a bookmark. The "@x" and "@1:2:03" inside the third line must stay in
  // the text.
  file.notes.AssignCString("Intro\n@0:01:05 first point\nrest @x and @1:2:03 no");
  std::vector<uint8_t> second = PcmWavForTesting(16000, {-8192, 8192});
  ASSERT_TRUE(task.AddChannel(second.data(), second.size()));
  // The names are chosen to be awkward: one with a path, one that is only an extension and could
  // collide with the audio file, and one used twice.
  ASSERT_TRUE(file.AddAttachment("../x", reinterpret_cast<const uint8_t*>("one"), 3));
  ASSERT_TRUE(file.AddAttachment("x.dat", reinterpret_cast<const uint8_t*>("two"), 3));
  ASSERT_TRUE(file.AddAttachment(".wav", reinterpret_cast<const uint8_t*>("three"), 5));
  ASSERT_TRUE(file.AddAttachment("x.dat", reinterpret_cast<const uint8_t*>("four"), 4));
  ASSERT_EQ(SaveAndLoad(), 0) << wait.log;
  EXPECT_EQ(context.notice, 0);
  EXPECT_NE(wait.log.find("status0:Loading dictation file;"), std::string::npos);
  const std::string dat = record.path;
  for (auto [key, value] : {std::pair{"status", "Received"},
                            {"senderid", "31"},
                            {"number", "4711"},
                            {"date", "1700000000"},
                            {"name", "Letter to Bob"},
                            {"sendername", "Alice"},
                            {"senderemail", ""},
                            {"address4", "Address four"},
                            {"priority", "7"},
                            {"nowf", "2"},
                            {"loadcomplete", "false"}})
    EXPECT_EQ(IniValue(dat, "file", key), value) << key;

  EXPECT_EQ(ReadFileText(base + ".txt"), "Intro\nrest @x and @1:2:03 no");
  ASSERT_NE(record.bookmarks.head(), nullptr);
  // 0:01:05 is 65 seconds, kept as 65000 milliseconds.
  EXPECT_EQ(record.bookmarks.head()->position, 65000);
  EXPECT_STREQ(record.bookmarks.head()->description, "first point");
  EXPECT_EQ(record.bookmarks.head()->next, nullptr);
  EXPECT_EQ(IniValue(dat, "bookmark", "bookmark1"), "0:01:05.000");

  // The path part of "../x" is gone, so the file lands beside the record and not one folder
  // higher.
  EXPECT_EQ(ReadFileText(base + "x"), "one");
  EXPECT_EQ(ReadFileText(base + "x.dat"), "two");
  // Stored without its leading dot, which keeps it apart from the audio in "<base>.wav".
  EXPECT_EQ(ReadFileText(base + "wav"), "three");
  EXPECT_EQ(ReadFileText(base + "1_x.dat"), "four");
  EXPECT_EQ(IniValue(dat, "attachments", "count"), "4");
  EXPECT_EQ(IniValue(dat, "file", "number"), "4711");  // the key file is whole

  // The raw channel files are byte for byte what the container held.
  EXPECT_EQ(ReadFileBytes(base + "_1.owf"), kMono);
  EXPECT_EQ(ReadFileBytes(base + "_2.owf"), second);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(base + ".wav", &info));
  EXPECT_EQ(info.rateHz, 16000);
  EXPECT_EQ(info.channels, 2);
  // The first channel decides the length: three frames. The second has two samples, so the last
  // frame is 16384 followed by 0.
  EXPECT_EQ(info.frames, 3);
  EXPECT_EQ(SoxSignedSamples(base + ".wav", 16),
            (std::vector<int32_t>{8192, -8192, -8192, 8192, 16384, 0}));
}

TEST_F(DctDictationLoadTest, EncipheredContainerNeedsTheSendersKeyFromTheSettings) {
  const char* key = "a shared secret";
  file.notes.AssignCString("notes");
  // No prompt port is set in this test, so the missing key is refused at once and without a wait.
  EXPECT_EQ(SaveAndLoad(key), 2);
  EXPECT_NE(wait.log.find(std::string("message:") + kDctKeyMissing + ";"), std::string::npos)
      << wait.log;
  EXPECT_FALSE(tarvel::test::Exists(base + ".wav"));

  // The number in the name is the sender id set in SetUp.
  SettingsRegistry::SetSecureString("encrypt", "key31", key);
  EXPECT_EQ(SaveAndLoad(key), 0) << wait.log;
  EXPECT_EQ(ReadFileText(base + ".txt"), "notes");
  EXPECT_TRUE(tarvel::test::Exists(base + ".wav"));
  // The key never lies in any file in the clear (grep finds nothing: exit status 1).
  EXPECT_EQ(RunTool({"grep", "-rqF", key, TempHome()}), 1);

  // A key is stored now, so the load tries it and fails with the message of the reader, not with
  // the one for a missing key.
  SettingsRegistry::SetSecureString("encrypt", "key31", "another secret!");
  EXPECT_EQ(SaveAndLoad(key), 2);
  EXPECT_NE(wait.log.find("message:Decryption key is incorrect;"), std::string::npos);
}

TEST_F(DctDictationLoadTest, LongNotesBecomeAnAttachment) {
  // Exactly the limit, the shortest text that is moved to an attachment.
  std::string notes(102400, 'n');
  file.notes.AssignCString(notes.c_str());
  ASSERT_EQ(SaveAndLoad(), 0);
  EXPECT_EQ(ReadFileText(base + "Letter to Bob.txt"), notes);
  // Has to be checked before the second load below, which does create this file.
  EXPECT_FALSE(tarvel::test::Exists(base + ".txt"));
  EXPECT_NE(wait.log.find("message:The notes for this dictation are too long to display in the "
                          "notes window. They have been moved to an attachment called \"Letter to "
                          "Bob.txt\".;"),
            std::string::npos);

  // One byte less than the limit stays in the notes file.
  file.notes.AssignCString(notes.substr(1).c_str());
  ASSERT_EQ(SaveAndLoad(), 0);
  EXPECT_EQ(ReadFileText(base + ".txt").size(), 102399u);
}

TEST_F(DctDictationLoadTest, NoticeOnlySetsTheFlag) {
  file.noticeOnly = 1;
  ASSERT_EQ(SaveAndLoad(), 0);
  EXPECT_EQ(context.notice, 1);
  EXPECT_EQ(IniValue(record.path, "file", "senderid"), "31");
  // The load returns before WriteHeader, so no status was ever stored, whereas the sender id above
  // was.
  EXPECT_EQ(IniValue(record.path, "file", "status"), "<none>");
}

TEST_F(DctDictationLoadTest, UnreadableAudioAndMissingFilesFail) {
  // Removes the channel from SetUp, so the unreadable one is the only channel.
  task.channels.Clear();
  ASSERT_TRUE(task.AddChannel(reinterpret_cast<const uint8_t*>("garbage!"), 8));
  // The container itself is valid, so the load fails only at the audio, after the header has been
  // written.
  EXPECT_EQ(SaveAndLoad(), 2);
  EXPECT_NE(wait.log.find(std::string("message:") + kDctCodecMissing), std::string::npos);
  EXPECT_EQ(IniValue(record.path, "file", "name"), "Letter to Bob");  // kept what was written

  record.WriteString("file", "loadfile", TempPath("missing.dct").c_str());
  wait.log.clear();
  // Called directly because SaveAndLoad would write a container and point the record at it again.
  EXPECT_EQ(LoadDctDictation(&wait, context), 2);
  EXPECT_NE(wait.log.find("message:File could not be opened;"), std::string::npos);
}

// A waiter whose sleeps stand in for the typist: each delivers the posted messages and runs the
// test's answer.
class KeyPromptWait : public RecordingWaitForTesting {
 public:
  using RecordingWaitForTesting::Sleep;
  // Runs the callback first, so a cancelled flag that it sets is in place before the base class
  // gives its result. The using declaration above keeps the base's other Sleep overloads visible.
  bool Sleep(int ms) override {
    if (onSleep)
      onSleep();
    return RecordingWaitForTesting::Sleep(ms);
  }
  std::function<void()> onSleep;
};

TEST_F(DctDictationLoadTest, WithAPromptPortTheLoadAsksOnceAndWaitsForTheAnswer) {
  const char* key = "a shared secret";
  file.notes.AssignCString("notes");
  LoadPortForTesting port;
  SetDctKeyPromptPort(&port);
  struct Case {
    const char* name;
    const char* storedByTypist;  // null: nothing stored
    uint32_t answer;             // 0: the queue stops instead
    int result;
    const char* message;
  };
  // The cases separate the answer from the key: an answer of 2 with nothing stored fails like a
  // cancelled prompt, and a wrong key is not asked for again.
  const Case cases[] = {
      {"key set", key, 2, kDctDone, nullptr},
      {"cancelled", nullptr, 1, kDctFailed, kDctKeyMissing},
      {"wrong key", "another secret!", 2, kDctFailed, "Decryption key is incorrect"},
      {"set key, none stored", nullptr, 2, kDctFailed, kDctKeyMissing},
      {"queue stopped", nullptr, 0, kDctFailed, kDctKeyMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the key stored by an earlier case would be found and no question asked.
    SettingsRegistry::DeleteUserValueAndSecure("encrypt", "key31");
    port.messages.clear();
    KeyPromptWait waiter;
    int prompts = 0;
    waiter.onSleep = [&] {
      port.Deliver();
      // The load may sleep more than once, so only a newly delivered message counts as a prompt.
      if (port.messages.size() == size_t(prompts))
        return;
      ++prompts;
      // Earlier cases leave 1 or 2 behind, so a 0 here shows that the load reset the answer before
      // it asked.
      EXPECT_EQ(KeyPromptAnswer().load(), 0u);
      if (c.storedByTypist)
        SettingsRegistry::SetSecureString("encrypt", "key31", c.storedByTypist);
      // With no answer to give, the flag stands for a stopped queue and must end the wait by
      // itself.
      if (c.answer)
        KeyPromptAnswer().store(c.answer);
      else
        waiter.cancelled = true;
    };
    snprintf(task.path, sizeof task.path, "%s", TempPath("in.dct").c_str());
    snprintf(task.key, sizeof task.key, "%s", key);
    ASSERT_EQ(SaveDctFile(nullptr, task), kDctDone);
    record.WriteString("file", "loadfile", task.path);
    EXPECT_EQ(LoadDctDictation(&waiter, context), c.result) << waiter.log;
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(port.messages.size(), 1u);
    const std::string& payload = port.messages[0].bytes;
    EXPECT_EQ(port.messages[0].id, kLoadMsgKeyPrompt);
    // 6 characters, the zero and 4 bytes of sender id: 11 in all.
    ASSERT_EQ(payload.size(), strlen("in.dct") + 1 + sizeof(uint32_t));
    // The comparison stops at the zero in the payload, so the id behind it does not disturb it.
    EXPECT_STREQ(payload.c_str(), "in.dct");
    uint32_t sender = 0;
    memcpy(&sender, payload.data() + strlen("in.dct") + 1, sizeof sender);
    EXPECT_EQ(sender, 31u);
    if (c.message)
      EXPECT_NE(waiter.log.find(std::string("message:") + c.message + ";"), std::string::npos)
          << waiter.log;
    else
      EXPECT_EQ(ReadFileText(base + ".txt"), "notes");
  }

  // Once the key is stored, the next container of the sender loads without a question.
  port.messages.clear();
  SettingsRegistry::SetSecureString("encrypt", "key31", key);
  EXPECT_EQ(SaveAndLoad(key), kDctDone) << wait.log;
  // Posted messages appear in the list only after delivery, so the check for none needs this call
  // first.
  port.Deliver();
  EXPECT_TRUE(port.messages.empty());
  // The port is a local of this test, so the global pointer is cleared before it goes away.
  SetDctKeyPromptPort(nullptr);
}

}  // namespace
