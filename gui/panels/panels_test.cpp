/*
 * Checks the filter parser, the file-types accessory and the save, open and folder panels without
 * a user at the screen. A test queues the answers it wants in the process-wide script, calls a
 * panel function, and then reads back the records of the panels and alerts that ran. Panel answers
 * are used in the order they were queued, and a panel that finds none returns false, which several
 * cases rely on. The fixture clears the script before and after its tests because the script
 * outlives them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/panels/file_filter.h"
#include "gui/panels/file_panels.h"
#include "gui/panels/file_types_control.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/open_panel.h"
#include "platform/appkit/pop_up_button.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

using appkit::AlertAnswer;
using appkit::FilePanelAnswer;
using appkit::ScriptedAnswers;
using Strings = std::vector<std::string>;

// The filter of an "Audio" group (wav, mp3) and an "All Files" group.
const char kAudioFilter[] = "Audio\0*.wav;*.mp3\0All Files\0*.*\0\0";

// Fixture for the tests that run panels or build controls; the parser tests need no script and use
// plain TEST.
class PanelsTest : public ::testing::Test {
 protected:
  // Answers or records left by an earlier test would otherwise be read by this one.
  void SetUp() override { ScriptedAnswers::Get().Clear(); }
  void TearDown() override {
    // The main run loop is shared between tests too, so it is reset before the next one starts.
    runloop::Main().ResetForTesting();
    ScriptedAnswers::Get().Clear();
  }
  // A reference to the same object that Answer and AnswerAlert fill, so a test can queue through
  // them and inspect through this.
  ScriptedAnswers& script = ScriptedAnswers::Get();
};

// Queues the outcome of one panel run. With ok false the panel counts as cancelled even though
// paths are given, which lets a test prove that those paths are ignored.
void Answer(std::vector<std::string> paths, bool ok = true) {
  ScriptedAnswers::Get().QueueFilePanelAnswer(FilePanelAnswer{ok, std::move(paths), nullptr});
}
// The button is the 0-based position in the alert's button list: 0 is "Repeat Selection", 1 is
// "Cancel" and 2 is the choice that accepts the file.
void AnswerAlert(int button) {
  ScriptedAnswers::Get().QueueAlertAnswer(AlertAnswer{button, std::nullopt, nullptr});
}

// Group numbers are 1-based and 0 means that no group was found. A group passed in above 0 is
// kept; otherwise the default extension picks the group that lists it, without regard to case or a
// leading dot.
TEST(FileFilterTest, ParsesGroupsTypesStartsAndTheDefaultGroup) {
  // The embedded zeros separate titles from patterns, so the text must be passed as a char array;
  // a std::string made from it would stop after "Text".
  const char twoTyped[] = "Text\0*.txt\0Audio\0*.wav;*.MP3\0\0";
  struct Case {
    const char* filter;
    const char* defaultExtension;
    int groupIn;
    Strings titles;
    Strings types;
    // For each title, the index in types where its group begins, or -1 for a group without a type
    // limit. Text with one type and Audio with two give {0, 1}.
    std::vector<int> starts;
    int groupOut;
  } cases[] = {
      {kAudioFilter, "mp3", 0, {"Audio", "All Files"}, {"wav", "mp3"}, {0, -1}, 1},
      {kAudioFilter, ".MP3", -1, {"Audio", "All Files"}, {"wav", "mp3"}, {0, -1}, 1},
      {kAudioFilter, "txt", 0, {"Audio", "All Files"}, {"wav", "mp3"}, {0, -1}, 0},
      {kAudioFilter, "mp3", 2, {"Audio", "All Files"}, {"wav", "mp3"}, {0, -1}, 2},
      {twoTyped, "mp3", 0, {"Text", "Audio"}, {"txt", "wav", "MP3"}, {0, 1}, 2},
      {"", "mp3", 0, {}, {}, {}, 0},
      {nullptr, "mp3", 0, {}, {}, {}, 0},
  };
  // The two cases without a filter, empty and null, must leave the lists empty and the group at 0
  // even though an extension is given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultExtension);
    LFileFilter parsed;
    // The group is both input and output, so each case works on a copy and keeps its table entry
    // unchanged.
    int group = c.groupIn;
    ParseFileFilter(c.filter, c.defaultExtension, parsed, group);
    EXPECT_EQ(parsed.titles, c.titles);
    EXPECT_EQ(parsed.types, c.types);
    EXPECT_EQ(parsed.groupStarts, c.starts);
    EXPECT_EQ(group, c.groupOut);
    EXPECT_EQ(parsed.widestTitle > 0, !c.titles.empty());
  }
}

// Goes through the three kinds of group: a single type, several types, and no limit.
TEST_F(PanelsTest, FileTypesControlNarrowsTheTypesByTheChosenGroup) {
  appkit::SavePanel panel;
  LFileFilter parsed;
  int group = 0;
  // "wav" belongs to the second group, so the parser turns group 0 into 2, and the control must
  // start on Audio rather than on the first title.
  ParseFileFilter("Text\0*.txt\0Audio\0*.wav;*.mp3\0All Files\0*.*\0\0", "wav", parsed, group);
  auto control = LSavePanelFileTypesControl::InitWithSavePanel(
      panel, parsed.titles, parsed.types, parsed.groupStarts, group, parsed.widestTitle, true);
  ASSERT_TRUE(control);
  EXPECT_EQ(panel.AccessoryView(), control->AccessoryView());
  EXPECT_EQ(control->Label()->StringValue(), "Format:");
  EXPECT_EQ(control->PopUp()->TitleOfSelectedItem(), "Audio");
  EXPECT_EQ(control->GetSelectedGroup(), 2);
  EXPECT_EQ(panel.AllowedFileTypes(), (Strings{"wav", "mp3"}));
  // A choice in the pop-up reaches the control through the pop-up's action.
  control->PopUp()->ChooseItemAtIndex(0);
  EXPECT_EQ(control->GetSelectedGroup(), 1);
  EXPECT_EQ(panel.AllowedFileTypes(), Strings{"txt"});
  // All Files starts at -1, and an empty list on the panel means that any type is allowed.
  control->PopUp()->ChooseItemAtIndex(2);
  EXPECT_EQ(control->GetSelectedGroup(), 3);
  EXPECT_TRUE(panel.AllowedFileTypes().empty());

  appkit::OpenPanel open;
  // Group 0 is raised to 1, so the control begins with a real group even when the parser found
  // none.
  auto openControl = LSavePanelFileTypesControl::InitWithSavePanel(
      open, parsed.titles, parsed.types, parsed.groupStarts, 0, parsed.widestTitle, false);
  ASSERT_TRUE(openControl);
  EXPECT_EQ(openControl->Label()->StringValue(), "Enable:");
  EXPECT_EQ(openControl->GetSelectedGroup(), 1);
  // Titles alone are not enough: without types and starts no control is made.
  EXPECT_FALSE(
      LSavePanelFileTypesControl::InitWithSavePanel(open, parsed.titles, {}, {}, 1, 0, false));
}

// In a panel the types row's label ("Format:", "Enable:") is read, never a stop of Tab: from the
// pop-up, the row's only stop, Tab goes nowhere.
TEST_F(PanelsTest, TheTypesLabelIsNoTabStop) {
  LFileFilter parsed;
  int group = 0;
  ParseFileFilter(kAudioFilter, "wav", parsed, group);
  // The label's text depends on the panel kind, so both kinds are checked for the same focus
  // behaviour.
  for (const bool isSavePanel : {true, false}) {
    SCOPED_TRACE(isSavePanel ? "save panel" : "open panel");
    appkit::SavePanel panel;
    auto control = LSavePanelFileTypesControl::InitWithSavePanel(panel, parsed.titles, parsed.types,
                                                                 parsed.groupStarts, group,
                                                                 parsed.widestTitle, isSavePanel);
    ASSERT_TRUE(control);
    auto window =
        std::make_shared<appkit::Window>(gfx::Rect(0, 0, 400, 100), appkit::kWindowStyleTitled);
    // The accessory view becomes the whole content of a window, so the row's own controls are the
    // only candidates for Tab.
    window->SetContentView(control->AccessoryView()->shared_from_this());
    window->MakeKeyAndOrderFront();
    // The focus has to start on the pop-up, or the last check would say nothing about where Tab
    // leads from it.
    ASSERT_TRUE(window->MakeFirstResponder(control->PopUp()));
    EXPECT_FALSE(control->Label()->CanBecomeKeyView());
    (void)window->SelectNextKeyView();  // no other stop: the focus stays
    EXPECT_EQ(control->PopUp(), window->FirstResponder()) << "Tab stopped on the label";
  }
}

// No answer is queued, so each run ends as a cancel; what matters is the name the panel offered
// before that.
TEST_F(PanelsTest, SavePanelProposesTheFileTitleWithTheDefaultExtension) {
  struct Case {
    const char* path;
    const char* extension;
    // The title's own extension gives way to the default: "Report.doc" with "txt" becomes
    // "Report.txt". An empty path gives "Untitled", and an empty default adds nothing.
    const char* proposed;
  } cases[] = {
      {"/tmp/Report.doc", "txt", "Report.txt"},
      {"", "txt", "Untitled.txt"},
      {"", ".txt", "Untitled.txt"},
      {"/tmp/Report", "", "Report"},
  };
  for (const Case& c : cases) {
    // Also drops the record of the previous case, so that exactly one panel is expected below.
    script.Clear();
    char path[kPathSize] = {};
    std::strcpy(path, c.path);
    char folder[kPathSize] = {};
    // A value that no result would give, so the check for 0 shows that the function wrote it.
    int group = 7;
    EXPECT_FALSE(SaveFilePanel(nullptr, path, "Save", folder, nullptr, c.extension, &group));
    ASSERT_EQ(script.FilePanels().size(), 1u);
    EXPECT_EQ(script.FilePanels()[0].nameFieldValue, c.proposed);
    EXPECT_EQ(group, 0);  // no pop-up without a filter
    EXPECT_STREQ(path, c.path);
  }
}

// The answers alternate as the user would meet them: panel, question, panel again, question again.
// Choosing to repeat leads to a second panel run; choosing to proceed accepts the name as it is.
TEST_F(PanelsTest, SavePanelQuestionsAMissingExtensionAndRepeatsTheSelection) {
  const std::string dir = ::testing::TempDir();
  char path[kPathSize] = {};
  char folder[kPathSize] = {};
  // With an empty path the panel starts in this folder; on success the folder is overwritten with
  // that of the chosen file.
  std::strcpy(folder, dir.c_str());
  Answer({"/tmp/sub/notes"});
  AnswerAlert(0);  // Repeat Selection
  Answer({"/tmp/sub/notes"});
  AnswerAlert(2);  // Proceed Without An Extension
  int group = 0;
  ASSERT_TRUE(SaveFilePanel(nullptr, path, "Save", folder, kAudioFilter, "wav", &group));
  EXPECT_STREQ(path, "/tmp/sub/notes");
  EXPECT_STREQ(folder, "/tmp/sub");
  EXPECT_EQ(group, 1);
  // Two panel runs prove that "Repeat Selection" opened the panel again instead of accepting or
  // giving up.
  ASSERT_EQ(script.FilePanels().size(), 2u);
  EXPECT_EQ(script.FilePanels()[0].directory, dir);
  EXPECT_EQ(script.FilePanels()[0].allowedFileTypes, (Strings{"wav", "mp3"}));
  ASSERT_EQ(script.Alerts().size(), 2u);
  const appkit::AlertRecord& alert = script.Alerts()[0];
  EXPECT_EQ(alert.messageText, "Selection Has No File Extension");
  EXPECT_EQ(alert.informativeText,
            "You provided a file without an extension. Would you like to repeat the selection so "
            "you could add one?");
  EXPECT_EQ(alert.buttons, (Strings{"Repeat Selection", "Cancel", "Proceed Without An Extension"}));

  // Cancel in the question: nothing accepted.
  script.Clear();
  // A recognizable old value shows that a cancelled question leaves the caller's path alone.
  std::strcpy(path, "/keep/me.wav");
  Answer({"/tmp/other"});
  AnswerAlert(1);
  EXPECT_FALSE(SaveFilePanel(nullptr, path, "Save", folder, nullptr, "wav", nullptr));
  EXPECT_STREQ(path, "/keep/me.wav");
}

// Without a filter the default extension is the one allowed type, so ".mp3" against "WAV" raises
// the question. The texts quote the default as it was passed, capitals included.
TEST_F(PanelsTest, SavePanelQuestionsAnotherExtensionOnlyWhenOneTypeIsAllowed) {
  char path[kPathSize] = {};
  char folder[kPathSize] = {};
  Answer({"/tmp/take.mp3"});
  AnswerAlert(2);  // Use .mp3
  ASSERT_TRUE(SaveFilePanel(nullptr, path, "Save", folder, nullptr, "WAV", nullptr));
  EXPECT_STREQ(path, "/tmp/take.mp3");
  ASSERT_EQ(script.Alerts().size(), 1u);
  EXPECT_EQ(script.Alerts()[0].messageText, "Selection Has Different File Extension");
  EXPECT_EQ(script.Alerts()[0].informativeText,
            "You provided a file with \".mp3\" extension while the default is \"WAV\". Would you "
            "like to repeat the selection?");
  EXPECT_EQ(script.Alerts()[0].buttons, (Strings{"Repeat Selection", "Cancel", "Use .mp3"}));

  // Two types allowed by the chosen group, or the default's own extension in other case: no
  // question.
  script.Clear();
  // Audio allows wav and mp3, so a name ending in ".mp3" is accepted although the default is
  // "wav".
  Answer({"/tmp/take.mp3"});
  ASSERT_TRUE(SaveFilePanel(nullptr, path, "Save", folder, kAudioFilter, "wav", nullptr));
  // The comparison drops the default's leading dot and ignores case: ".wav" and ".Wav" agree, and
  // the path keeps its own spelling.
  Answer({"/tmp/take.Wav"});
  ASSERT_TRUE(SaveFilePanel(nullptr, path, "Save", folder, nullptr, ".wav", nullptr));
  EXPECT_STREQ(path, "/tmp/take.Wav");
  EXPECT_TRUE(script.Alerts().empty());
}

// The returned folder is the first path cut at its last separator; for "/f" the separator itself
// stays, giving "/" and not an empty string.
TEST_F(PanelsTest, OpenPanelReturnsEveryPathAndTheFirstOnesFolder) {
  struct Case {
    Strings chosen;
    const char* folder;
  } cases[] = {
      {{"/a/b/f", "/a/b/g"}, "/a/b"},
      {{"/f"}, "/"},
  };
  for (const Case& c : cases) {
    script.Clear();
    Answer(c.chosen);
    // An old entry that must be replaced by the chosen paths, not joined by them.
    std::vector<std::string> paths{"stale"};
    char folder[kPathSize] = "/start";
    int group = 2;
    // The default extension comes before the filter here, while OpenSingleFilePanel takes the
    // filter first. Group 2 is given, so "mp3" does not move the choice back to Audio.
    ASSERT_TRUE(
        OpenFilePanel(nullptr, paths, "Open", folder, "mp3", kAudioFilter, nullptr, &group));
    EXPECT_EQ(paths, c.chosen);
    EXPECT_STREQ(folder, c.folder);
    EXPECT_EQ(group, 2);
    const appkit::FilePanelRecord& r = script.FilePanels().at(0);
    EXPECT_TRUE(r.isOpenPanel && r.allowsMultipleSelection && r.canChooseFiles);
    EXPECT_FALSE(r.canChooseDirectories);
    EXPECT_TRUE(r.allowedFileTypes.empty());  // group 2 is All Files
    EXPECT_TRUE(r.hasAccessoryView);
  }
}

// The single-file variant fills a char buffer instead of a list, and must turn multiple selection
// off.
TEST_F(PanelsTest, SingleFilePanelChoosesOneFileAndCutsTheFolderAtItsLastSeparator) {
  struct Case {
    std::string chosen;
    const char* folder;
  } cases[] = {
      {"/a/b/f.wav", "/a/b"},
      {"/f.wav", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    script.Clear();
    Answer({c.chosen});
    char path[kPathSize] = "stale";
    char folder[kPathSize] = "/start";
    int group = 1;
    // The button text "Pick" has to arrive as the panel's prompt.
    ASSERT_TRUE(OpenSingleFilePanel(nullptr, path, "Open One", folder, kAudioFilter, "wav", "Pick",
                                    &group));
    EXPECT_STREQ(path, c.chosen.c_str());
    EXPECT_STREQ(folder, c.folder);
    EXPECT_EQ(group, 1);
    const appkit::FilePanelRecord& r = script.FilePanels().at(0);
    EXPECT_TRUE(r.isOpenPanel && r.canChooseFiles);
    EXPECT_FALSE(r.allowsMultipleSelection || r.canChooseDirectories);
    EXPECT_EQ(r.prompt, "Pick");
    EXPECT_EQ(r.allowedFileTypes, (Strings{"wav", "mp3"}));
  }
  script.Clear();
  // A cancelled run that still carries a path: neither the path nor the folder may be touched.
  Answer({"/x/y.wav"}, /*ok=*/false);
  char path[kPathSize] = "/keep.wav";
  char folder[kPathSize] = "/keep";
  EXPECT_FALSE(OpenSingleFilePanel(nullptr, path, "Open", folder, nullptr, "", nullptr, nullptr));
  EXPECT_STREQ(path, "/keep.wav");
  EXPECT_STREQ(folder, "/keep");
}

// A path that does not fit raises an alert and makes the call fail with the caller's path
// unchanged, since a shortened path would name another file.
TEST_F(PanelsTest, ALongerPathThanTheBufferIsRefusedNotCut) {
  // 5 + 300 + 4 = 309 characters. It ends in ".wav" so that the save panel has no reason to
  // question the extension, and the alerts counted at the end are refusals only.
  const std::string tooLong = "/tmp/" + std::string(300, 'x') + ".wav";
  char path[kPathSize] = "/keep/k.wav";
  // Differs from the path's own folder, so the check below can tell which of the two was used.
  char folder[kPathSize] = "/elsewhere";
  Answer({tooLong});
  EXPECT_FALSE(SaveFilePanel(nullptr, path, "Save", folder, nullptr, "wav", nullptr));
  EXPECT_STREQ(path, "/keep/k.wav");
  EXPECT_STREQ(folder, "/keep");  // the given path's folder, taken before the run
  Answer({tooLong});
  // The list itself has no length limit, yet the open panel refuses the long path as well and
  // leaves the list empty.
  std::vector<std::string> paths;
  EXPECT_FALSE(OpenFilePanel(nullptr, paths, "Open", folder, "", nullptr, nullptr, nullptr));
  EXPECT_TRUE(paths.empty());
  // A chosen folder is held to the limit in the same way: 305 characters are refused and the
  // earlier folder stays.
  Answer({"/tmp/" + std::string(300, 'd')});
  EXPECT_FALSE(ChooseFolderSimple(nullptr, folder, "Folder"));
  EXPECT_STREQ(folder, "/keep");
  Answer({tooLong});
  EXPECT_FALSE(OpenSingleFilePanel(nullptr, path, "Open", folder, nullptr, "", nullptr, nullptr));
  EXPECT_STREQ(path, "/keep/k.wav");
  // One alert for each of the four refused calls.
  EXPECT_EQ(script.Alerts().size(), 4u);
}

// Two folders are offered, the caller's buffer and the last argument, and one that does not exist
// is passed over.
TEST_F(PanelsTest, FolderPanelStartsInTheFirstExistingFolder) {
  const std::string dir = ::testing::TempDir();
  char folder[kPathSize] = {};
  std::strcpy(folder, dir.c_str());
  Answer({"/chosen/folder"});
  // The buffer names the existing temporary folder, so the missing last argument does no harm.
  ASSERT_TRUE(ChooseFolderPanel(nullptr, folder, "Pick", false, nullptr, "/no/such/folder"));
  EXPECT_STREQ(folder, "/chosen/folder");
  // The buffer now holds the folder chosen above, which is not expected to exist on the machine,
  // so the panel starts in "/". No answer is left, hence false.
  EXPECT_FALSE(ChooseFolderPanel(nullptr, folder, "Pick", true, "Use", "/"));
  // Both records are read after both runs, so no reference is held while another record is added.
  const appkit::FilePanelRecord& first = script.FilePanels().at(0);
  EXPECT_EQ(first.directory, dir);
  // A null prompt falls back on "Choose".
  EXPECT_EQ(first.prompt, "Choose");
  EXPECT_TRUE(first.canChooseDirectories && !first.canChooseFiles && !first.canCreateDirectories);
  const appkit::FilePanelRecord& second = script.FilePanels().at(1);
  EXPECT_EQ(second.directory, "/");
  EXPECT_EQ(second.prompt, "Use");
  EXPECT_TRUE(second.canCreateDirectories);
}

TEST(ExecutablePathTest, NamesThisTestProgram) {
  char path[kPathSize];
  ASSERT_TRUE(GetExecutablePathBuffer(path));
  // Holds only while the program's path contains "gui", so a renamed or moved test target has to
  // keep that.
  EXPECT_NE(std::strstr(path, "gui"), nullptr);
  EXPECT_EQ(access(path, X_OK), 0);
}

}  // namespace
