#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_operations.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using Log = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

// Four listed records, "Letter 1" to "Letter 4", loaded from "/in/letter<n>.wav"; the first has a
// sound of 1.5 s.
class OpenRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadQueue::Instance().StopAndWait();  // queued files stay in the queue
    DrainQueue();
    for (int n = 1; n <= 4; ++n) {
      w_.AddRecord(n, "true");
      const std::string key = RecordPath(n);
      IniFile::WriteString(key.c_str(), "file", "name", ("Letter " + std::to_string(n)).c_str());
      IniFile::WriteString(key.c_str(), "file", "loadfile",
                           ("/in/letter" + std::to_string(n) + ".wav").c_str());
    }
    const std::string sound = RecordPath(1).substr(0, RecordPath(1).size() - 4) + ".wav";
    ASSERT_TRUE(tarvel::test::RunSox(
        {"-n", "-r", "8000", "-c", "1", "-b", "16", sound, "trim", "0", "1.5"}));
    w_.dialog->RefreshDictationList(-1);
  }
  void TearDown() override { DrainQueue(); }

  static std::string RecordPath(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%.8d.dat", n);
    return std::string(StoreSettings::Instance().currentFolder) + name;
  }
  // The queued files' paths, taken out of the queue.
  static std::vector<std::string> DrainQueue() {
    std::vector<std::string> paths;
    LoadJob job;
    while (LoadQueue::Instance().PopNext(job))
      paths.push_back(job.filePath);
    return paths;
  }
  // The list row of "Letter <n>".
  int Row(int n) {
    const std::string name = "Letter " + std::to_string(n);
    for (int row = 0; row < ListGetRowCount(w_.dialog.get(), kDictationListId); ++row) {
      std::string text;
      ListGetItemText(w_.dialog.get(), kDictationListId, row, &text);
      if (text == name)
        return row;
    }
    return -1;
  }
  void Select(const std::vector<int>& letters) {
    ListSelectOnly(w_.dialog.get(), kDictationListId, -1);
    for (int n : letters)
      ListSelectRow(w_.dialog.get(), kDictationListId, Row(n), true);
  }
  std::vector<int> SelectedLetters() {
    std::vector<int> letters;
    for (int n = 1; n <= 4; ++n) {
      if (ListIsRowSelected(w_.dialog.get(), kDictationListId, Row(n)))
        letters.push_back(n);
    }
    return letters;
  }
  std::string Request(const std::vector<const char*>& arguments) {
    char reply[260];
    std::fill(std::begin(reply), std::end(reply), 'x');
    (void)w_.dialog->OnApiCommand(static_cast<int>(arguments.size()), arguments.data(), reply,
                                  sizeof reply);
    return reply;
  }

  DispatchDialogFixture w_;
};

TEST_F(OpenRequestsTest, EachRequestAnswersSelectsAndActs) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<int> selectedBefore;
    const char* reply;
    std::vector<int> selectedAfter;
    Log actions;
  };
  const Case cases[] = {
      // A file that matches no row changes nothing.
      {{"-selectfile", "/in/none.wav"}, {1, 2, 4}, "FAILURE", {1, 2, 4}, {}},
      {{"-selectfile"}, {1}, "FAILURE", {1}, {}},  // no value: compared with no row
      // The row of the file is the only one selected when the request acts, whichever rows were
      // selected before or after it.
      {{"-selectfile", "/in/letter3.wav"}, {1, 2, 4}, "SUCCESS", {3}, {}},
      {{"-donefile", "/in/letter2.wav"}, {3, 4}, "SUCCESS", {2}, {"done"}},
      // Another spelling of a path names another file, which no row was loaded from.
      {{"-donefile", "/IN/Letter2.WAV"}, {3, 4}, "FAILURE", {3, 4}, {}},
      {{"-dispatchfile", "/in/letter1.wav"}, {4}, "SUCCESS", {1}, {"done or dispatch 1"}},
      {{"-deletefile", "/in/letter4.wav"}, {}, "SUCCESS", {4}, {"delete 0"}},
      {{"-deletefile", "/in/gone.wav"}, {2}, "FAILURE", {2}, {}},
      {{"-done"}, {2}, "OK", {2}, {"done"}},
      {{"-DISPATCH"}, {2}, "OK", {2}, {"done or dispatch 1"}},
      {{"-delete"}, {2}, "OK", {2}, {"delete 0"}},
      {{"-apicommand"}, {}, "-apicommand called.", {}, {}},
      {{"-block", "-front"}, {}, "OK", {}, {}},
      {{"-getduration"}, {1}, "1500", {1}, {}},
      {{"-getposition"}, {}, "OK", {}, {}},
      // Later replies overwrite earlier ones; a request without a selection ends the list.
      {{"-selectfile", "/in/none.wav", "-apicommand"}, {}, "-apicommand called.", {}, {}},
      {{"-apicommand", "-getposition", "-done"}, {}, "-apicommand called.", {}, {}},
  };
  for (const Case& c : cases) {
    Select(c.selectedBefore);
    w_.dialog->Take();
    EXPECT_EQ(c.reply, Request(c.arguments)) << c.arguments[0];
    EXPECT_EQ(c.selectedAfter, SelectedLetters()) << c.arguments[0];
    EXPECT_EQ(c.actions, w_.dialog->TakeActions()) << c.arguments[0];
  }
  // The selected dictation's playback position.
  Select({1});
  w_.dialog->position = 4321;
  EXPECT_EQ("4321", Request({"-getposition"}));
}

// A file request whose action did not happen fails, saying why: a dispatch whose dialog the
// typist cancelled, or a Done or Dispatch that finished nothing (the window told why).
TEST_F(OpenRequestsTest, AFileRequestWhoseActionDidNotHappenAnswersFailure) {
  using Finish = MainDialog::FinishOutcome;
  struct Case {
    const char* request;
    Finish outcome;
    const char* reply;
  };
  const Case cases[] = {
      {"-dispatchfile", Finish::kNotDispatched, "FAILURE: the dispatch was cancelled"},
      {"-dispatchfile", Finish::kNotFinished, "FAILURE: the dictation was not dispatched"},
      {"-donefile", Finish::kNotFinished, "FAILURE: the dictation was not marked done"},
      {"-donefile", Finish::kFinished, "SUCCESS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Select({4});
    w_.dialog->finishOutcome = c.outcome;
    EXPECT_EQ(c.reply, Request({c.request, "/in/letter2.wav"}));
    EXPECT_EQ(std::vector<int>{2}, SelectedLetters());
  }
}

// A file request finds the row loaded from that very file: by its path, or by a path through a
// link to it or with ".." in it; two files whose names differ only by case are two files.
TEST_F(OpenRequestsTest, AFileRequestFindsTheFileItselfAndNoFileNamedAlike) {
  const std::string folder = tarvel::test::TempPath("m3");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0700));
  const std::string upper = folder + "/R3.wav";
  const std::string lower = folder + "/r3.wav";
  for (const std::string& file : {upper, lower})
    tarvel::test::WriteFileText(file, "RIFF");
  ASSERT_EQ(0, symlink(lower.c_str(), (folder + "/link.wav").c_str()));
  // Letter 1 was loaded from R3.wav, letter 2 from r3.wav.
  IniFile::WriteString(RecordPath(1).c_str(), "file", "loadfile", upper.c_str());
  IniFile::WriteString(RecordPath(2).c_str(), "file", "loadfile", lower.c_str());
  struct Case {
    std::string file;
    const char* reply;
    std::vector<int> selectedAfter;
  };
  const Case cases[] = {
      {upper, "SUCCESS", {1}},
      {lower, "SUCCESS", {2}},
      {folder + "/link.wav", "SUCCESS", {2}},
      {folder + "/sub/../r3.wav", "SUCCESS", {2}},
      {folder + "/R3.WAV", "FAILURE", {4}},
      {folder + "/R3.WAV/", "FAILURE", {4}},
  };
  for (const Case& c : cases) {
    Select({4});
    EXPECT_EQ(c.reply, Request({"-selectfile", c.file.c_str()})) << c.file;
    EXPECT_EQ(c.selectedAfter, SelectedLetters()) << c.file;
  }
}

TEST_F(OpenRequestsTest, TheWindowComesToTheFrontUnlessAskedToStayBack) {
  appkit::Window* native = w_.dialog->window.get();
  ASSERT_NE(nullptr, native);
  appkit::Application& app = appkit::Application::Shared();
  struct Case {
    std::vector<const char*> arguments;
    std::vector<int> selected;
    bool miniaturisedAfter;
    Log actions;
  };
  const Case cases[] = {
      {{}, {}, false, {}},
      {{"-getposition"}, {}, false, {}},
      {{"-back", "-getposition"}, {}, false, {}},  // ended before "-back" took effect
      {{"-back", "-done"}, {2}, true, {"done"}},
      {{"-done", "-BACK"}, {2}, true, {"done"}},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    native->Miniaturize();
    app.Deactivate();
    w_.dialog->Take();
    const std::string context = c.arguments.empty() ? "(none)" : c.arguments.back();
    (void)Request(c.arguments);
    EXPECT_EQ(c.miniaturisedAfter, native->IsMiniaturized()) << context;
    EXPECT_EQ(!c.miniaturisedAfter, app.IsActive()) << context;
    EXPECT_EQ(c.actions, w_.dialog->TakeActions()) << context;
  }
  native->Deminiaturize();
}

// Existing files are queued; the program's own modes and requests in any case (but for the exact
// "-apicommand") are not files; anything else is refused with one message that names it.
TEST_F(OpenRequestsTest, OtherArgumentsAreQueuedAsFilesButNotTheProgramsOwnModes) {
  const std::string sound = RecordPath(1).substr(0, RecordPath(1).size() - 4) + ".wav";
  appkit::ScriptedAnswers::Get().Clear();
  (void)Request({"-APICOMMAND", "-scheduled_launch", "-surveysched", "-testapi", "-version",
                 "-VERSION", sound.c_str(), "-Installer"});
  EXPECT_EQ(std::vector<std::string>{sound}, DrainQueue());
  std::vector<std::string> told;
  for (const appkit::AlertRecord& alert : appkit::ScriptedAnswers::Get().Alerts())
    told.push_back(alert.informativeText);
  const auto refusal = [](const char* argument) {
    return std::string("Tarvel was given \"") + argument +
           "\", which is neither a file nor a request (tarvel --help lists the requests); nothing "
           "was opened.";
  };
  EXPECT_EQ((std::vector<std::string>{refusal("-APICOMMAND"), refusal("-Installer")}), told);
}

}  // namespace
