/*
 * Checks against real files in test folders which names a list accepts, and how a reload reports
 * progress, picks up changed files and reacts to a cancel. Each test sets up its store folders
 * first, since the list takes its folder from the shared settings.
 */
#include "dictation/list/dictation_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dictation/record/dictation.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using namespace tarvel::test;

// A set, because records come in directory order, which a test cannot rely on.
std::set<std::string> ListedNames(const DictationList& list) {
  std::set<std::string> names;
  for (Dictation* record = list.head; record; record = record->next)
    names.insert(record->path);
  return names;
}

TEST(DictationListTest, LoadFromFolderListsOnlyKeyFilesOfTheFolder) {
  SetUpStoreFoldersForTesting();
  std::string current = StoreSettings::Instance().currentFolder;
  std::string old = StoreSettings::Instance().oldFolder;
  // Seven or nine digits, letters, another extension or a suffix keep a file out. An upper-case
  // extension is accepted, and so is Welcome.dat, though it has no digits.
  for (const char* name :
       {"00000001.dat", "00000002.DAT", "0000001.dat", "000000012.dat", "abcdefgh.dat",
        "00000003.txt", "00000001Letter.dat", "Welcome.dat", "WelcomeLetter.dat"})
    WriteText(current + "/" + name, "[attachments]\r\ncount=1\r\n0=a.doc\r\n");
  // An empty file is listed too: its name is enough.
  WriteText(old + "/00000009.dat", "");

  DictationList list;
  list.LoadFromFolder(0);
  EXPECT_EQ(ListedNames(list),
            (std::set<std::string>{current + "/00000001.dat", current + "/00000002.DAT",
                                   current + "/Welcome.dat"}));
  ASSERT_NE(list.head->attachments.head(), nullptr);  // the records' lists are loaded
  list.LoadFromFolder(1);
  EXPECT_EQ(ListedNames(list), (std::set<std::string>{old + "/00000009.dat"}));
  list.LoadFromFolder(2);
  EXPECT_EQ(list.head, nullptr);
  StoreSettings::Instance().oldFolder[0] = 0;
  list.LoadFromFolder(1);
  EXPECT_EQ(list.head, nullptr);
}

TEST(DictationListTest, LoadDetailsReloadsListsWithProgressAndStopsWhenCancelled) {
  SetUpStoreFoldersForTesting();
  std::string current = StoreSettings::Instance().currentFolder;
  WriteText(current + "/00000001.dat", "");
  WriteText(current + "/00000002.dat", "");
  DictationList list;
  list.LoadFromFolder(0);
  // The bookmarks are written after the records were created from empty files, so only a reload
  // can bring them in.
  for (Dictation* record = list.head; record; record = record->next) {
    IniFile::WriteString(record->path, "bookmark", "count", "1");
    IniFile::WriteString(record->path, "bookmark", "bookmark1", "0:00:01.000");
  }
  list.head->modified = 1;

  RecordingWaitForTesting wait;
  EXPECT_EQ(list.LoadDetails(&wait), 0);
  // Cancellation is asked before each record's progress, 0/2 and then 1/2; the closing 1 comes
  // without another question.
  EXPECT_EQ(wait.log, "cancelled?;progress:0;cancelled?;progress:0.5;progress:1;");
  for (Dictation* record = list.head; record; record = record->next) {
    EXPECT_NE(record->bookmarks.head(), nullptr);
    EXPECT_EQ(record->modified, 0);
  }
  // A cancel stops before the first record, and the chain stays intact for Clear to free.
  wait.cancelled = true;
  EXPECT_EQ(list.LoadDetails(&wait), 1);
  list.Clear();
  EXPECT_EQ(list.head, nullptr);
}

}  // namespace
