/*
 * Checks the file panel's listing, folder chain, choices and keyboard handling against real files
 * under the test's temporary home. The first tests call free functions on paths. The choice tests
 * build a view without a window, set its rows or fields and click the default button. The focus
 * tests go through ShownPanel, because posted keys need a key window, and they run the loop until
 * idle before they read the first responder.
 */
#include "platform/appkit/file_panel_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/button.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/open_panel.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/temp_home.h"

namespace appkit {
namespace {

// Flattens the entries in listing order and marks folders with a trailing slash, so that one
// vector comparison checks names, order and kind together.
std::vector<std::string> ListedNames(const std::string& folder,
                                     const std::vector<std::string>& types,
                                     bool withFiles) {
  std::vector<std::string> names;
  for (const FileListEntry& entry : ListFolderForPanel(folder, types, withFiles))
    names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  return names;
}

// "Alpha.WAV" passes the "wav" filter, so extensions match whatever their case, while the file
// named just "wav" has no extension and fails it. Names with a leading dot stay out even when
// their type is allowed.
TEST(FilePanelViewTest, TheListHoldsFoldersAndTheAllowedTypesSortedIgnoringCase) {
  const std::string folder = tarvel::test::TempPath("listed");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/beta").c_str(), 0700);
  mkdir((folder + "/.git").c_str(), 0700);
  for (const char* name : {"Alpha.WAV", "c.mp3", "d.txt", ".e.wav", "noext", "wav"})
    std::ofstream(folder + "/" + name) << "x";
  struct Case {
    // An empty list admits files of every type, including those without an extension.
    std::vector<std::string> types;
    // When false, only folders remain, even for files whose type is allowed.
    bool withFiles;
    std::vector<std::string> names;
  } cases[] = {
      {{"wav", "mp3"}, true, {"Alpha.WAV", "beta/", "c.mp3"}},
      {{}, true, {"Alpha.WAV", "beta/", "c.mp3", "d.txt", "noext", "wav"}},
      {{"wav"}, false, {"beta/"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.names, ListedNames(folder, c.types, c.withFiles)) << c.names.size();
  // A folder that cannot be read gives an empty list rather than an error.
  EXPECT_TRUE(ListFolderForPanel(folder + "/missing", {}, true).empty());
}

// The chain runs from the folder up to the root. A trailing slash adds no step of its own, and the
// root alone gives one entry.
TEST(FilePanelViewTest, TheFolderPopUpHoldsTheFolderAndItsParents) {
  EXPECT_EQ((std::vector<std::string>{"/a/b", "/a", "/"}), FolderChain("/a/b/"));
  EXPECT_EQ((std::vector<std::string>{"/a", "/"}), FolderChain("/a"));
  EXPECT_EQ((std::vector<std::string>{"/"}), FolderChain("/"));
}

TEST(FilePanelViewTest, TheDefaultButtonChoosesWhatThePanelMayChoose) {
  const std::string folder = tarvel::test::TempPath("choose");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/Sub").c_str(), 0700);
  for (const char* name : {"a.wav", "b.wav", "Sub/c.wav"})
    std::ofstream(folder + "/" + name) << "x";
  struct Case {
    bool open, files, folders, multiple;
    std::vector<std::string> select;  // rows by name
    std::string name;                 // typed into a save panel's field
    // Each entry is appended to the folder's path, so {""} expects the shown folder itself, while
    // {} expects nothing to be chosen.
    std::vector<std::string> chosen;  // in the folder
    // Empty means that the view stays where it was. Only the row that selects "Sub" where folders
    // may not be chosen expects a move: the button then opens the folder instead of choosing it.
    std::string shownAfter;           // the folder shown after the choice
  } cases[] = {
      {false, true, false, false, {}, "x.wav", {"/x.wav"}, ""},
      {false, true, false, false, {}, "", {}, ""},
      {true, true, false, false, {"a.wav"}, "", {"/a.wav"}, ""},
      {true, true, false, true, {"a.wav", "b.wav"}, "", {"/a.wav", "/b.wav"}, ""},
      {true, true, false, false, {"Sub"}, "", {}, "/Sub"},
      {true, false, true, false, {}, "", {""}, ""},
      {true, false, true, false, {"Sub"}, "", {"/Sub"}, ""},
      {true, true, true, true, {"a.wav", "Sub"}, "", {"/a.wav", "/Sub"}, ""},
  };
  for (const Case& c : cases) {
    // A new panel and view for each case keep a choice or a change of folder from reaching the
    // next one.
    OpenPanel panel;
    FilePanelRecord shown;
    shown.isOpenPanel = c.open;
    shown.canChooseFiles = c.files;
    shown.canChooseDirectories = c.folders;
    shown.allowsMultipleSelection = c.multiple;
    shown.directory = folder;
    FilePanelView view(panel, shown, gfx::Size{640, 420});
    // Rows are looked up by name, so the cases do not depend on the sort order. Passing true adds
    // to the selection, which the cases with two names need.
    for (const std::string& name : c.select)
      for (size_t row = 0; row < view.List().Entries().size(); ++row)
        if (view.List().Entries()[row].name == name)
          view.List().SelectRow(static_cast<int>(row), true);
    // Not every panel has a name field, so it is filled only where there is one.
    if (view.NameField())
      view.NameField()->SetStringValue(c.name);
    view.DefaultButton().PerformClick();
    std::vector<std::string> chosen;
    for (const std::string& path : c.chosen)
      chosen.push_back(folder + path);
    const std::string what = c.select.empty() ? c.name : c.select.front();
    EXPECT_EQ(chosen, view.ChosenPaths()) << what;
    EXPECT_EQ(folder + c.shownAfter, view.Folder()) << what;
  }
}

// A path typed into the location field (the name field of a save panel): a folder is shown, a
// file chosen; "~" is the home folder and a relative path lies in the shown folder.
TEST(FilePanelViewTest, ATypedLocationShowsAFolderOrChoosesAFile) {
  // The folder has to lie directly in the test's home, since two cases reach it as "~/located".
  const std::string folder = tarvel::test::TempPath("located");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/Sub").c_str(), 0700);
  for (const char* name : {"a.wav", "Sub/c.wav"})
    std::ofstream(folder + "/" + name) << "x";
  // The open panel chooses nothing for "missing.wav", but the save panel accepts "new.wav", which
  // does not exist either: a save names a file still to be written.
  struct Case {
    bool open;
    std::string typed;
    std::vector<std::string> chosen;
    // Choosing a file inside "Sub" leaves the shown folder alone; only typing the folder itself
    // moves the view there.
    std::string shownAfter;
  } cases[] = {
      {true, "Sub", {}, "/Sub"},
      {true, "~/located/Sub/c.wav", {"/Sub/c.wav"}, ""},
      {true, folder + "/a.wav", {"/a.wav"}, ""},
      {true, "missing.wav", {}, ""},
      {false, "~/located/Sub/new.wav", {"/Sub/new.wav"}, ""},
      {false, "Sub/", {}, "/Sub"},
  };
  for (const Case& c : cases) {
    OpenPanel panel;
    FilePanelRecord shown;
    shown.isOpenPanel = c.open;
    shown.canChooseFiles = true;
    shown.directory = folder;
    FilePanelView view(panel, shown, gfx::Size{640, 420});
    view.LocationField().SetStringValue(c.typed);
    view.DefaultButton().PerformClick();
    std::vector<std::string> chosen;
    for (const std::string& path : c.chosen)
      chosen.push_back(folder + path);
    EXPECT_EQ(chosen, view.ChosenPaths()) << c.typed;
    EXPECT_EQ(folder + c.shownAfter, view.Folder()) << c.typed;
  }
}

// A panel's view of the test's home in a key window of its own.
struct ShownPanel {
  explicit ShownPanel(bool isOpenPanel) {
    FilePanelRecord shown;
    shown.isOpenPanel = isOpenPanel;
    shown.canChooseFiles = true;
    shown.directory = tarvel::test::TempHome();
    window = std::make_shared<Window>(gfx::Rect(0, 0, 640, 420), kWindowStyleTitled);
    view = std::make_shared<FilePanelView>(panel, shown, gfx::Size{640, 420});
    window->ContentView()->AddSubview(view);
    window->MakeKeyAndOrderFront();
  }
  // Members are destroyed after this body, so whatever the close has queued runs while the window,
  // the view and the panel still exist.
  ~ShownPanel() {
    window->Close();
    runloop::Main().RunUntilIdle();
  }
  // Declared before the view, which is built on it, and therefore destroyed after it.
  OpenPanel panel;
  std::shared_ptr<Window> window;
  std::shared_ptr<FilePanelView> view;
};

// Ctrl+L gives the location field the keyboard; "/" or "~" typed in the list starts a path there.
TEST(FilePanelViewTest, CtrlLAndASlashOrTildeStartTheLocation) {
  // The expected characters depend on the layout: on the US one the slash key gives "/" and Shift
  // with the grave key gives "~".
  ASSERT_TRUE(KeyboardLayout::Select("us"));
  ShownPanel shownPanel(/*isOpenPanel=*/true);
  Window* window = shownPanel.window.get();
  FilePanelView* view = shownPanel.view.get();
  // The Command flag stands for Ctrl here. Its case expects an empty field, because the shortcut
  // moves the focus without typing its letter.
  struct Case {
    uint16_t key;
    uint64_t flags;
    std::string text;
  } cases[] = {
      {kKeyL, kCommandModifier, ""}, {kKeySlash, 0, "/"}, {kKeyGrave, kShiftModifier, "~"}};
  for (const Case& c : cases) {
    // The previous round left the focus in the location field, so each round starts again from the
    // list.
    view->FocusFirstView();
    ASSERT_EQ(&view->List(), window->FirstResponder());
    PostKeyDown(window, c.key, c.flags);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(&view->LocationField(), window->FirstResponder()) << c.text;
    EXPECT_EQ(c.text, view->LocationField().StringValue());
    // Cleared so that the next round's text is compared on its own.
    view->LocationField().SetStringValue("");
  }
}

// Tab goes round the panel's controls, the location (or name) field among them, and passes over
// its labels ("Location:", "Save As:"), where nothing can be typed.
TEST(FilePanelViewTest, TabGoesRoundTheControlsAndPassesOverTheLabels) {
  for (const bool isOpenPanel : {true, false}) {
    SCOPED_TRACE(isOpenPanel ? "open panel" : "save panel");
    ShownPanel shownPanel(isOpenPanel);
    Window* window = shownPanel.window.get();
    FilePanelView* view = shownPanel.view.get();
    view->FocusFirstView();
    Responder* first = window->FirstResponder();
    std::vector<Responder*> visited;
    // Tab is pressed before the first check, so visited is not empty when its last element is
    // read. The limit of 20 ends the loop if the focus never returns to its start, and the check
    // below then fails.
    do {
      PostKeyStroke(window, kKeyTab);
      runloop::Main().RunUntilIdle();
      visited.push_back(window->FirstResponder());
    } while (visited.back() != first && visited.size() < 20);
    EXPECT_EQ(first, visited.back()) << "Tab came round";
    EXPECT_NE(visited.end(), std::find(visited.begin(), visited.end(), &view->LocationField()));
    // Stops that are not text fields leave field null and pass; a text field has to be editable.
    for (Responder* stop : visited) {
      Control* control = static_cast<View*>(stop)->AsControl();
      TextField* field = control ? control->AsTextField() : nullptr;
      EXPECT_TRUE(!field || field->IsEditable())
          << "a label took the focus: " << field->StringValue();
    }
  }
}

TEST(FilePanelViewTest, ArrowsMoveTheSelectionWithinTheRows) {
  FileListView list(gfx::Rect(0, 0, 200, 100));
  list.SetEntries({{"a", false}, {"b", false}, {"c", true}});
  // Hands the key straight to the list, without a window or run loop, and returns the selection
  // that results.
  auto press = [&list](uint16_t key) {
    list.KeyDown(
        Event::KeyEvent(EventType::kKeyDown, gfx::Point{0, 0}, 0, 0, nullptr, "", "", false, key));
    return list.SelectedRows();
  };
  EXPECT_EQ(std::vector<int>{2}, press(kKeyUpArrow));  // from no selection: the last row
  EXPECT_EQ(std::vector<int>{2}, press(kKeyDownArrow));
  EXPECT_EQ(std::vector<int>{1}, press(kKeyUpArrow));
  // Row -1 clears the selection, so the next Down starts at the first row; a further Up stays
  // there instead of wrapping round.
  list.SelectRow(-1);
  EXPECT_EQ(std::vector<int>{0}, press(kKeyDownArrow));
  EXPECT_EQ(std::vector<int>{0}, press(kKeyUpArrow));
}

}  // namespace
}  // namespace appkit
