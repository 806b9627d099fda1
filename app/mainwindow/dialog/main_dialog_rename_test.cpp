/*
 * Calls OnEndEdit directly, as the end of an in-place edit would, and compares three places: the
 * name in the record's key file, the text of the list cell and the record's modified mark. The
 * fixture supplies the preconditions of a rename, namely a selected record whose file exists and a
 * window that has the keys. The tests then vary the typed text or take one precondition away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "platform/appkit/window.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::DispatchDialogFixture;

// The one listed record "Letter", selected, in a window that has the keys.
class RenameInPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.AddRecord(1, "true");
    path_ = std::string(StoreSettings::Instance().currentFolder) + "/00000001.dat";
    // The name must be in the key file before the refresh, so that the row is listed as "Letter".
    IniFile::WriteString(path_.c_str(), "file", "name", "Letter");
    w_.dialog->RefreshDictationList(0);
    ListSelectOnly(w_.dialog.get(), kDictationListId, 0);
    ASSERT_NE(nullptr, w_.dialog->selectedDictation);
    w_.dialog->window->MakeKeyAndOrderFront();
    // Cleared last, so that a later 1 comes from the rename and not from the set-up.
    w_.dialog->selectedDictation->modified = 0;
  }

  // Reads the key file itself, so a name held only in memory would not pass.
  std::string StoredName() {
    char name[IniFile::kValueSize] = {};
    IniFile::GetString(path_.c_str(), "file", "name", "", name);
    return name;
  }
  std::string ShownName() {
    std::string text;
    ListGetItemText(w_.dialog.get(), kDictationListId, 0, &text);
    return text;
  }

  DispatchDialogFixture w_;
  std::string path_;
};

TEST_F(RenameInPlaceTest, TheTrimmedNameIsStoredAndShownAndBlanksKeepTheName) {
  struct Case {
    const char* typed;
    const char* name;
  };
  // The cases build on each other: the last two type only blanks or nothing and expect the name
  // stored by the second.
  const Case cases[] = {
      {"  New ", "New"}, {"\tTwo words\t", "Two words"}, {"   ", "Two words"}, {"", "Two words"}};
  for (const Case& c : cases) {
    w_.dialog->selectedDictation->modified = 0;
    // The list's cell shows what was typed while the edit runs.
    ListSetItemText(w_.dialog.get(), kDictationListId, 0, kNameColumn, c.typed);
    w_.dialog->OnEndEdit(kDictationListId, c.typed);
    EXPECT_EQ(c.name, StoredName()) << '"' << c.typed << '"';
    EXPECT_EQ(c.name, ShownName()) << '"' << c.typed << '"';
    EXPECT_EQ(1, w_.dialog->selectedDictation->modified) << '"' << c.typed << '"';
  }
}

TEST_F(RenameInPlaceTest, NothingChangesForAnotherListOrWhileAnotherWindowHasTheKeys) {
  // An id other than the list's is turned away before the record is looked at.
  w_.dialog->OnEndEdit(kDictationListId + 1, "Other");
  EXPECT_EQ("Letter", StoredName());

  tarvel::test::RecordingWindow other;
  other.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
  other.window->MakeKeyAndOrderFront();
  // Without this check the next edit could pass for the wrong reason, as the test needs the keys
  // to be elsewhere.
  ASSERT_FALSE(w_.dialog->window->IsKeyWindow());
  w_.dialog->OnEndEdit(kDictationListId, "New");
  EXPECT_EQ("Letter", StoredName());
  EXPECT_EQ("Letter", ShownName());
  EXPECT_EQ(0, w_.dialog->selectedDictation->modified);
  other.Destroy();
  w_.dialog->window->MakeKeyAndOrderFront();

  // A record whose key file is gone.
  ASSERT_EQ(0, std::remove(path_.c_str()));
  // The window has the keys again, so the missing file alone stops this rename.
  w_.dialog->OnEndEdit(kDictationListId, "New");
  EXPECT_EQ("Letter", ShownName());
}

}  // namespace
