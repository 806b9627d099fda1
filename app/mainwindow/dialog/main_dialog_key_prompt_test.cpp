#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/enciphered_dct_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"

namespace {

using namespace tarvel::test;

// The load queue's worker as the program runs it, keeping what it would tell the typist.
class KeyPromptLoadQueue : public LoadQueue {
 public:
  ~KeyPromptLoadQueue() override { StopAndWait(); }
  void ReportMessage(const char* text) override {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_.push_back(text);
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

// The window's port: every message reaches the window's handler at once, except the key question
// (29), which the test hands to the handler itself with the typist's answers scripted.
class KeyPromptPort : public LQueuedNotifyDataHandler {
 public:
  explicit KeyPromptPort(MainDialog* window) : window_(window) {}
  ~KeyPromptPort() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    codes.push_back(code);
    if (code == kLoadMsgKeyPrompt)
      prompt.assign(static_cast<const char*>(bytes), length);
    else
      window_->OnThreadMessage(code, bytes, length);
  }
  int Count(int code) const {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  // Runs the main loop until `count` messages `code` arrived.
  void WaitFor(int code, int count) {
    while (Count(code) < count)
      runloop::Main().RunFor(1000, true);
  }

  std::vector<int> codes;
  std::string prompt;

 private:
  MainDialog* window_;
};

class KeyPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    // The window's set-up started the program's own queue: this test's queue takes the jobs.
    LoadQueue::Instance().StopAndWait();
    queue.SetPort(&port);
    SetDctKeyPromptPort(&port);
    queue.Start();
  }
  void TearDown() override {
    queue.StopAndWait();
    queue.SetPort(nullptr);
    SetDctKeyPromptPort(nullptr);
    appkit::ScriptedAnswers::Get().Clear();
  }

  void Load(const std::string& name, uint32_t sender, const char* key) {
    const std::string path = TempPath(name + ".dct");
    ASSERT_TRUE(WriteDctForTesting(path, sender, name.c_str(), key));
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
    queue.Add(job);
  }
  // The window asks; the typist chooses "Set Key" and types `key` (null: "Cancel").
  void Answer(const char* key) {
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(key ? 0 : 1));
    if (key) {
      DuringNextModalDialog([key](LMacWindow& dialog) {
        SetControlText(&dialog, 105, key);
        SendCommandToWindow(&dialog, kCommandOk);
      });
    }
    w.dialog->OnThreadMessage(kLoadMsgKeyPrompt, port.prompt.data(), port.prompt.size());
  }
  // Whether `text` was reported about the file Load made for `name`.
  bool Reported(const char* text, const std::string& name) {
    const std::vector<std::string> messages = queue.Messages();
    return std::find(messages.begin(), messages.end(),
                     std::string(text) + "\n\n" + name + ".dct") != messages.end();
  }

  StoreRootForTesting root;
  StoreFoldersForTesting folders;
  DictationListWindow w;
  KeyPromptPort port{w.dialog.get()};
  KeyPromptLoadQueue queue;
};

TEST_F(KeyPromptTest, OnePromptThenTheDictationAndTheSendersNextFileLoadsWithoutOne) {
  Load("first", 7, "seven's key");
  port.WaitFor(kLoadMsgKeyPrompt, 1);
  Answer("seven's key");
  port.WaitFor(kLoadMsgLoadCompleted, 1);
  EXPECT_GE(w.RowNamed("first"), 0);

  Load("second", 7, "seven's key");
  port.WaitFor(kLoadMsgLoadCompleted, 2);
  EXPECT_GE(w.RowNamed("second"), 0);
  EXPECT_EQ(port.Count(kLoadMsgKeyPrompt), 1);
  EXPECT_EQ(appkit::ScriptedAnswers::Get().Alerts().size(), 1u);
  EXPECT_EQ(port.Count(kLoadMsgJobFailed), 0);
}

TEST_F(KeyPromptTest, CancelOrAWrongKeyFailsTheJobWithItsMessage) {
  w.dialog->filesQueued = 2;
  Load("cancelled", 8, "eight's key");
  port.WaitFor(kLoadMsgKeyPrompt, 1);
  Answer(nullptr);
  port.WaitFor(kLoadMsgJobFailed, 1);
  EXPECT_TRUE(Reported(kDctKeyMissing, "cancelled"));
  EXPECT_EQ(w.dialog->filesQueued, 1);

  Load("wrong", 9, "nine's key");
  port.WaitFor(kLoadMsgKeyPrompt, 2);
  Answer("not the key!");
  port.WaitFor(kLoadMsgJobFailed, 2);
  EXPECT_TRUE(Reported("Decryption key is incorrect", "wrong"));
  EXPECT_EQ(w.dialog->filesQueued, 0);
  EXPECT_EQ(port.Count(kLoadMsgLoadCompleted), 0);
}

TEST_F(KeyPromptTest, StoppingTheQueueEndsTheWait) {
  Load("waiting", 10, "ten's key");
  port.WaitFor(kLoadMsgKeyPrompt, 1);
  queue.StopAndWait();  // returns only once the worker left its wait
  EXPECT_FALSE(queue.IsStarted());
  EXPECT_TRUE(Reported(kDctKeyMissing, "waiting"));
}

}  // namespace
