/*
 * Drives the speech-to-text commands through the window's OnCommand and checks what they leave
 * behind: jobs in the shared speech queue, recorded alerts and the "Enable" setting. The fixture
 * builds a window with one listed record and stops the queue's worker, so that jobs can be read
 * back by the test. Scripted answers stand in for the user, and a menu choice has to be queued
 * before the command that opens the menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/speech_queue.h"
#include "platform/appkit/scripted_answers.h"
#include "tests/support/dictation_list_window_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr char kSpeechBackgroundText[] =
    "Speech to Text may take some time, so it will be performed in the background to allow you "
    "to continue working. A notification will appear when it has finished.";

std::string SpeechEnableSetting() {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("SpeechToText", "Enable", "<none>", value);
  return value;
}

// The WAV paths of the queued speech jobs, taken off the queue.
std::vector<std::string> TakeSpeechJobs() {
  std::vector<std::string> paths;
  SpeechJob job;
  while (SpeechQueue::Instance().PopNext(job))
    paths.push_back(job.wavFilePath);
  return paths;
}

class MainDialogSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    w = std::make_unique<DictationListWindow>();
    // The window started the queue's worker: stop it, so the queued jobs stay to be read.
    SpeechQueue::Instance().StopAndWait();
    dat = w->AddRecord(1, {{"name", "r1"}});
    w->dialog->RefreshDictationList(-1);
  }
  void TearDown() override {
    w.reset();
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Members are destroyed in reverse order, so the folders outlast the window that works in them.
  StoreFoldersForTesting folders;
  std::unique_ptr<DictationListWindow> w;
  std::string dat;
};

TEST_F(MainDialogSpeechTest, RunSpeechToTextQueuesTheSelectedDictation) {
  // Four command numbers lead to the same action. Each pass puts "Enable" back to "0" and clears
  // the recorded alerts, so a result of an earlier pass cannot satisfy the checks.
  for (uint32_t command : {1134u, 1135u, 1137u, 1138u}) {
    SCOPED_TRACE(command);
    SettingsRegistry::SetUserString("SpeechToText", "Enable", "0");
    appkit::ScriptedAnswers::Get().Clear();
    w->SelectRows({w->RowNamed("r1")});
    w->dialog->OnCommand(command, 0);
    EXPECT_EQ(SpeechEnableSetting(), "1");
    // The last four characters of the record's path, its extension, are exchanged for ".wav" to
    // get the path the job must carry.
    EXPECT_EQ(TakeSpeechJobs(), std::vector<std::string>{dat.substr(0, dat.size() - 4) + ".wav"});
    const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Speech to Text");
    EXPECT_EQ(alerts[0].informativeText, kSpeechBackgroundText);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  }
}

TEST_F(MainDialogSpeechTest, NothingSelectedDoesNothing) {
  w->SelectRows({});
  w->dialog->OnCommand(1042, 0);
  EXPECT_TRUE(TakeSpeechJobs().empty());
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());
  // The setting is still unwritten: without a selection the command returns before it turns speech
  // to text on.
  EXPECT_EQ(SpeechEnableSetting(), "<none>");
}

TEST_F(MainDialogSpeechTest, DropDownOffersRunAndOptions) {
  appkit::ScriptedAnswers& script = appkit::ScriptedAnswers::Get();
  // The answer is queued first because the menu asks for it while OnCommand is running.
  script.QueueMenuAnswer(appkit::MenuAnswer::Tag(1137));
  w->SelectRows({w->RowNamed("r1")});
  w->dialog->OnCommand(1136, 0);
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles,
            (std::vector<std::string>{"Run Speech to Text", "Speech to Text Options"}));
  // The first item runs speech to text.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(SpeechEnableSetting(), "1");
  EXPECT_EQ(TakeSpeechJobs().size(), 1u);
}

}  // namespace
