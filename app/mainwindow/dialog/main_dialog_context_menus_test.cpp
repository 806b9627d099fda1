/*
 * Opens the main window's pop-up menus without a user and checks their items and the command that
 * the chosen one sends. A test sets settings and the row selection, queues an answer for the next
 * menu, then calls the dialog method; the answer turns the menu into text lines and picks an item
 * by its command id. The recording dialog notes the resulting action as a short string, which
 * TakeActions() hands back. Answers must be queued before the call, since the menu or modal dialog
 * runs inside it. The last two tests cover the notification click and the attachment list in the
 * same way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/attachments_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view_manager.h"
#include "platform/appkit/application.h"
#include "platform/appkit/control_state.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using Lines = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

// A menu as the user sees it, one line per item: "-" a separator, "[x] " before a ticked item,
// " (off)" after a disabled one; a submenu's items follow its title, indented by two blanks.
void DescribeMenu(const appkit::Menu& menu, const std::string& indent, Lines* out) {
  // Walks the items in menu order and recurses right after a submenu's title, so the lines of a
  // submenu stand between its title and the next item of the parent. Tests that read a line by
  // index count these nested lines too.
  for (const auto& item : menu.Items()) {
    if (item->IsSeparatorItem()) {
      out->push_back(indent + "-");
      continue;
    }
    out->push_back(indent + (item->State() == appkit::kOnState ? "[x] " : "") + item->Title() +
                   (item->IsEnabled() ? "" : " (off)"));
    if (const appkit::Menu* sub = item->GetSubmenu())
      DescribeMenu(*sub, indent + "  ", out);
  }
}

// The next pop-up menu is described into `shown`, then the item with `tag` is chosen (0: none).
void AnswerNextMenu(Lines* shown, int64_t tag = 0) {
  // The answer runs only when the menu is shown, after this function has returned, so the lambda
  // copies the `shown` pointer and `tag`. The caller's Lines must still exist at that moment.
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(
      appkit::MenuAnswer{[shown, tag](appkit::Menu& menu) -> appkit::MenuItem* {
        // Cleared first, so a test can pass the same Lines for several menus and still compare
        // just the latest one.
        shown->clear();
        DescribeMenu(menu, "", shown);
        // With tag 0 the menu closes with nothing chosen and no command is sent.
        return tag ? appkit::MenuAnswer::Tag(tag).choose(menu) : nullptr;
      }});
}

std::string Setting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section, name, "<none>", value);
  return value;
}

// Three listed records "Letter 1" to "Letter 3"; "Letter 3" is a server dictation.
class ContextMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripted answers are shared by the whole process. They are cleared before and after each
    // test, so that an answer left unused by one test cannot be taken by a menu of the next.
    appkit::ScriptedAnswers::Get().Clear();
    for (int n = 1; n <= 3; ++n) {
      w_.AddRecord(n, "true");
      // The names go into the record files before the list is refreshed below, because Row() finds
      // a letter by the name its row shows.
      IniFile::WriteString(RecordPath(n).c_str(), "file", "name",
                           ("Letter " + std::to_string(n)).c_str());
    }
    // A RecordingID is what makes record 3 count as a server dictation; the row menu test relies
    // on it to see Done and Forward disabled.
    IniFile::WriteString(RecordPath(3).c_str(), "Velmora", "RecordingID", "0123456789abcdef");
    SettingsRegistry::SetUserString("Software", "SVar", "Bf6w");  // "Bf6k" off
    d().RefreshDictationList(-1);
  }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  tarvel::test::RecordingDispatchDialog& d() { return *w_.dialog; }
  // The number is padded to eight digits: record 3 gives "/00000003.dat" below the current folder.
  // With its final null that takes 14 of the 16 bytes.
  static std::string RecordPath(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%.8d.dat", n);
    return std::string(StoreSettings::Instance().currentFolder) + name;
  }
  // Looks the row up by its text, so the tests do not depend on the order in which the list shows
  // the records; -1 when no row has the name.
  int Row(int n) {
    const std::string name = "Letter " + std::to_string(n);
    for (int row = 0; row < ListGetRowCount(&d(), kDictationListId); ++row) {
      std::string text;
      ListGetItemText(&d(), kDictationListId, row, &text);
      if (text == name)
        return row;
    }
    return -1;
  }
  // Makes exactly these letters the selection: row -1 first clears it, then each row is added to
  // it. An empty vector leaves nothing selected. What the dialog recorded meanwhile is dropped at
  // the end, so that a test sees only the actions of its own menu.
  void Select(const std::vector<int>& letters) {
    ListSelectOnly(&d(), kDictationListId, -1);
    for (int n : letters)
      ListSelectRow(&d(), kDictationListId, Row(n), true);
    d().Take();
  }

  DispatchDialogFixture w_;
};

TEST_F(ContextMenusTest, ColumnMenuTicksTheShownColumnsAndSendsTheChosenOne) {
  // An empty HideCols gives the default mask 384 = 128 + 256, which is bits 7 and 8: the two extra
  // data columns are hidden and so have no tick below.
  SettingsRegistry::SetUserString("MainDialogLV100", "HideCols", "");
  SettingsRegistry::SetUserString("Settings", "OtherLabel0", "");
  SettingsRegistry::SetUserString("Settings", "OtherLabel1", "Clinic");
  Lines shown;
  AnswerNextMenu(&shown, 1125);
  // The qualified name calls MainDialog's own method even where the recording dialog overrides it.
  d().MainDialog::ShowColumnHeaderMenu();
  EXPECT_EQ((Lines{"[x] Sender", "[x] Date", "[x] Time", "[x] Duration", "[x] Priority",
                   "[x] Deadline", "XML Data 1", "Clinic", "[x] Notes"}),
            shown);
  EXPECT_EQ(Lines{"column 2"}, d().TakeActions());

  // Column 2 hidden, the extra data columns shown.
  SettingsRegistry::SetUserString("MainDialogLV100", "HideCols", "4");
  AnswerNextMenu(&shown, 1130);
  d().MainDialog::ShowColumnHeaderMenu();
  EXPECT_EQ((Lines{"[x] Sender", "Date", "[x] Time", "[x] Duration", "[x] Priority", "[x] Deadline",
                   "[x] XML Data 1", "[x] Clinic", "[x] Notes"}),
            shown);
  EXPECT_EQ(Lines{"column 7"}, d().TakeActions());
  EXPECT_EQ("XML Data 1", Setting("Settings", "OtherLabel0")) << "an empty label is named";

  AnswerNextMenu(&shown, 1131);
  d().MainDialog::ShowColumnHeaderMenu();
  EXPECT_EQ(Lines{"column 8"}, d().TakeActions());
  EXPECT_EQ("Clinic", Setting("Settings", "OtherLabel1")) << "a label set stays";
}

TEST_F(ContextMenusTest, RowMenuFitsTheSelection) {
  // Every selection's menu ends with the special audio processes.
  auto withProcesses = [](Lines lines) {
    // Keeps the separator in front of the submenu, as that is added for one row and for several
    // alike.
    lines.insert(lines.end(), {"-", "Special Audio Processes", "  Background Noise Reduction",
                               "  Extra Volume Boost", "  High Pass Filter", "  -",
                               "  Undo (Restore Original Audio)"});
    return lines;
  };
  const Lines kOne = withProcesses(
      {"Dictation information...", "-", "Save as DCT...", "Export Notes...", "Rename", "Delete",
       "-", "Dispatch (Reply with Typing)...", "Done (No reply)", "-", "Forward Dictation...",
       "Recover Old Dictation(s)...", "-", "Attach File(s)...", "Open Attachment List"});
  // Letter 3 alone comes from the server, yet Done and Forward are off for the whole selection.
  // With two rows the single-dictation items, such as Rename and the attachment ones, are absent.
  const Lines kTwoWithServer = withProcesses(
      {"Dictation information...", "-", "Delete", "-", "Dispatch (Reply with Typing)...",
       "Done (No reply) (off)", "-", "Forward Dictation... (off)", "Recover Old Dictation(s)..."});
  const Lines kNone = {"Sync",
                       "Load Dictation File(s)...",
                       "Load and Delete Dictation File(s)...",
                       "Load Audio CD Track(s)...",
                       "Transfer from Portable (Dock)",
                       "  Audio Cable Method...",
                       "  Audio File Transfer Method..."};
  struct Case {
    std::vector<int> selected;
    const Lines* expected;
    int64_t choose;
    Lines actions;
  };
  const Case cases[] = {
      {{1}, &kOne, 1030, {"rename"}},
      {{2, 3}, &kTwoWithServer, 1044, {"process 1"}},
      {{}, &kNone, 1027, {"dock folder"}},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    Lines shown;
    AnswerNextMenu(&shown, c.choose);
    d().MainDialog::ShowDictationContextMenu();
    EXPECT_EQ(*c.expected, shown) << c.selected.size() << " selected";
    EXPECT_EQ(c.actions, d().TakeActions()) << c.selected.size() << " selected";
  }

  // The split-test variant names the volume process "Normalize".
  SettingsRegistry::SetUserString("Software", "SVar", "Bf6k");
  Select({1});
  Lines shown;
  AnswerNextMenu(&shown);
  d().MainDialog::ShowDictationContextMenu();
  // Index 18 is the volume process: the single-row part fills 0 to 14, then come the separator
  // (15), the submenu title (16) and noise reduction (17).
  EXPECT_EQ("  Normalize", shown.at(18));
}

TEST_F(ContextMenusTest, RowMenuIsNotShownForARowWithoutARecord) {
  const int bare = ListAddRow(&d(), kDictationListId, "bare", 0, 0);
  // Letter 1 has a record and the added row has none, so this shows that one such row in the
  // selection is enough to keep the menu from opening.
  Select({1});
  ListSelectRow(&d(), kDictationListId, bare, true);
  const size_t before = appkit::ScriptedAnswers::Get().Menus().size();
  d().MainDialog::ShowDictationContextMenu();
  // The count of menus shown so far must stay the same; comparing with the earlier count keeps the
  // check independent of menus shown before.
  EXPECT_EQ(before, appkit::ScriptedAnswers::Get().Menus().size());
}

TEST_F(ContextMenusTest, ApplicationMenuOffersHotKeysByTheSettingAndNeedsASelection) {
  appkit::Window* native = d().window.get();
  ASSERT_NE(nullptr, native);
  native->MakeKeyAndOrderFront();
  appkit::Application::Shared().Activate();
  SettingsRegistry::SetUserString("Hotkey", "Enabled", "0");
  // With no selection only the four finishing commands are off. The load items and the hot-key
  // item depend on the window being enabled, not on the rows.
  Select({});
  Lines shown;
  AnswerNextMenu(&shown, 1065);
  d().ShowApplicationMenu();
  EXPECT_EQ(
      (Lines{"[x] Open Tarvel Transcription", "Sync", "Load Dictation File(s)...",
             "Load and Delete Dictation File(s)...", "Load Audio CD Track(s)...", "-",
             "Delete (off)", "-", "Dispatch (Reply with Typing)... (off)", "Done (No reply) (off)",
             "-", "Forward Dictation... (off)", "-", "Enable system-wide hot-keys", "-"}),
      shown);
  EXPECT_EQ(Lines{"hot keys"}, d().TakeActions());

  // Only the exact text "0" counts as switched off, so an empty setting offers "Disable" just like
  // "1".
  for (const char* enabled : {"1", ""}) {
    SettingsRegistry::SetUserString("Hotkey", "Enabled", enabled);
    Select({2});
    AnswerNextMenu(&shown, 1024);
    d().ShowApplicationMenu();
    EXPECT_EQ("Disable system-wide hot-keys", shown.at(13)) << enabled;
    EXPECT_EQ("Delete", shown.at(6));
    EXPECT_EQ(Lines{"done"}, d().TakeActions());
  }
}

TEST_F(ContextMenusTest, NotificationClickBringsTheWindowBackAndOpensControlAfterANewController) {
  appkit::Window* native = d().window.get();
  ASSERT_NE(nullptr, native);
  struct Case {
    int level;
    Lines actions;
  };
  // Only level 3, a new controller, opens the preferences, on page 1 with option 1; the other
  // levels just bring the window back. The kind returns to 0 each time, so a later click does not
  // open the preferences again.
  const Case cases[] = {{3, {"prefs 1 option 1"}}, {2, {}}, {0, {}}};
  for (const Case& c : cases) {
    native->Miniaturize();
    d().notificationKind = c.level;
    d().OnNotificationClicked();
    EXPECT_FALSE(native->IsMiniaturized()) << c.level;
    EXPECT_EQ(c.actions, d().TakeActions()) << c.level;
    EXPECT_EQ(0, d().notificationKind) << c.level;
  }
}

TEST_F(ContextMenusTest, AttachmentListSavesTheNotesAfterAChangeAndSetsTheRowImageAgain) {
  Select({1});
  Dictation* record = d().selectedDictation;
  ASSERT_NE(nullptr, record);
  const uint8_t kByte = 'a';
  ASSERT_TRUE(record->attachments.AddFromMemory("memo.txt", &kByte, 1));
  record->Save();
  // The program ships no row artwork: five distinct images, so a row's image index reads back.
  LOutlineViewImageListEntry images[5];
  // Filled from the end, so each entry links to one already set: images[0] is the head and
  // images[4] ends the chain with null.
  for (int i = 4; i >= 0; --i) {
    images[i].image = std::make_shared<const gfx::Image>(gfx::Image::Create(8, 8));
    images[i].next = i < 4 ? &images[i + 1] : nullptr;
  }
  ListSetImages(&d(), kDictationListId, &images[0]);
  d().SetRowIcon(record, Row(1));
  LCocoaListViewManager* list = GetListManager(&d(), kDictationListId);
  ASSERT_EQ(1, list->getItemImage(Row(1), 0, false)) << "the image of a row with attachments";
  // The notes file lies beside the record: the four characters ".dat" are cut off and ".txt" is
  // put in their place.
  const std::string notesPath = RecordPath(1).substr(0, RecordPath(1).size() - 4) + ".txt";

  // Closed without a change: nothing is saved.
  SetControlText(&d(), kNotesPaneId, "typed before");
  // Registered before the call, because OpenAttachmentList() does not return until its dialog has
  // closed; the callback is what closes it.
  tarvel::test::DuringNextModal(
      [](LMacWindow& window) { SendCommandToWindow(&window, kCommandCancel); });
  d().MainDialog::OpenAttachmentList();
  EXPECT_NE(0, access(notesPath.c_str(), F_OK));
  EXPECT_EQ(Lines{"view settings 0"}, d().TakeActions());

  // The attachment removed in the list.
  appkit::AlertAnswer remove;
  remove.buttonIndex = 1;  // "Remove"; "Cancel" is the default
  // The remove command asks for confirmation while the callback is still running, so this answer
  // has to be waiting before the dialog opens.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(remove);
  tarvel::test::DuringNextModal([](LMacWindow& window) {
    ListSelectOnly(&window, AttachmentsDlg::kListId, 0);
    window.OnCommand(AttachmentsDlg::kRemoveId, 0);
    // Cancel merely closes the dialog: the removal made before it stands, as the empty attachment
    // list and row image 0 show below.
    SendCommandToWindow(&window, kCommandCancel);
  });
  d().MainDialog::OpenAttachmentList();
  EXPECT_EQ("typed before", tarvel::test::ReadFileText(notesPath));
  EXPECT_EQ(0, record->modified) << "saved";
  EXPECT_EQ(nullptr, record->attachments.head());
  EXPECT_EQ(0, list->getItemImage(Row(1), 0, false));
  EXPECT_EQ(Lines{"view settings 0"}, d().TakeActions());

  // Nothing selected: no dialog.
  Select({});
  d().MainDialog::OpenAttachmentList();
  // Even the "view settings 0" action of the earlier calls is missing here, so the method returned
  // before doing anything.
  EXPECT_EQ(Lines{}, d().TakeActions());
}

}  // namespace
