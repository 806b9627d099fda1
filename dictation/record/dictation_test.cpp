/*
 * Runs Dictation and its lists against real files in a current and an old folder set up for
 * testing. A test plants key files and siblings, acts through the record, and then compares the
 * folder, the key file's values and the object. Tests of Create set the counter first, since the
 * file name and the next counter value follow from it. Window questions and player calls go to a
 * recording owner, so they can be compared as text.
 */
#include "dictation/record/dictation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "core/time/date_time.h"
#include "dictation/record/play_dictation_in_window.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_size_limit.h"

namespace {

using namespace tarvel::test;

class DictationTest : public ::testing::Test {
 protected:
  // The folders must be set up before their paths are copied, as the tests build their file names
  // from these strings.
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    current = StoreSettings::Instance().currentFolder;
    old = StoreSettings::Instance().oldFolder;
  }

  // A record "<current>/<name>" with a key file holding [file] number.
  std::string MakeRecord(const char* name, int number) {
    std::string path = current + "/" + name;
    // No "loadcomplete" is written, so HoldsALoad takes such a record for one that holds a load.
    IniFile::WriteInt(path.c_str(), "file", "number", number);
    return path;
  }

  std::string current;
  std::string old;
};

TEST_F(DictationTest, CreateWrapsTheNumberInTheFileNameButNotInTheRecord) {
  // The first number with nine digits: its remainder is 0, so the file is 00000000.dat, while the
  // record keeps 100000000 and the counter goes on to 100000001.
  SettingsRegistry::SetUserString("Settings", "number", "100000000");
  Dictation record;
  ASSERT_TRUE(record.Create());
  EXPECT_EQ(std::string(record.path), current + "/00000000.dat");
  EXPECT_EQ(IniValue(record.path, "file", "number"), "100000000");
  EXPECT_EQ(IniValue(record.path, "file", "loadcomplete"), "false");
  EXPECT_NE(IniValue(record.path, "file", "date"), "<none>");
  EXPECT_EQ(SettingsRegistry::GetUserInt("Settings", "number", 0), 100000001);
  // Create has saved its own first values, so a new record has nothing left to write.
  EXPECT_EQ(record.modified, 0);
}

TEST_F(DictationTest, CreateSkipsTakenNumbersAndClearsLeftoversOfFreeOnes) {
  // Number 5 is taken and gets skipped. Number 6 has siblings but no key file, so they are deleted
  // before the new key file is made, and the counter ends at 7.
  SettingsRegistry::SetUserString("Settings", "number", "5");
  WriteText(current + "/00000005.dat", "[file]\r\nname=kept\r\n");
  WriteText(current + "/00000005.wav", "audio of 5");
  WriteText(current + "/00000006.wav", "leftover");
  // An attachment is named by the record's digits followed directly by its own name, so this file
  // belongs to number 6 as well.
  WriteText(current + "/00000006Letter.doc", "leftover");
  Dictation record;
  ASSERT_TRUE(record.Create());
  EXPECT_EQ(std::string(record.path), current + "/00000006.dat");
  EXPECT_EQ(ReadFileText(current + "/00000005.wav"), "audio of 5");
  EXPECT_EQ(IniValue(current + "/00000005.dat", "file", "name"), "kept");
  EXPECT_FALSE(Exists(current + "/00000006.wav"));
  EXPECT_FALSE(Exists(current + "/00000006Letter.doc"));
  EXPECT_EQ(SettingsRegistry::GetUserInt("Settings", "number", 0), 7);
}

// A program that died while Create wrote a record's first version left its key file empty, its
// lock file and the hidden file of that write: a start removes them, and nothing of a written
// record, nor another hidden file, nor an empty record whose sound holds a dictation.
TEST_F(DictationTest, RecordsWhoseMakingWasCutOffAreRemovedAtStart) {
  // Record 1 is the cut-off one: an empty key file, a lock file and a hidden file with the
  // six-character ending, but no sound.
  WriteText(current + "/00000001.dat", "");
  WriteText(current + "/00000001.lck", "");
  WriteText(current + "/.00000001.dat.Ab12Cd", "[file]\r\nloadcomplete=false\r\n");
  // Record 2 has a written key file, so its hidden file must stay although its name has the same
  // form as the one removed.
  const std::string written = MakeRecord("00000002.dat", 2);
  WriteText(current + "/00000002.lck", "");
  WriteText(current + "/.00000002.dat.Xy34Zw", "a write under way");
  // Record 3 has an empty key file too, but its sound is no WAV and not empty, which
  // SoundHoldsAFrame counts as sound.
  WriteText(current + "/00000003.dat", "");
  WriteText(current + "/00000003.wav", "the sound a load wrote");
  EXPECT_EQ(Dictation::RemoveUnwrittenRecords(), 1);
  for (const char* gone : {"00000001.dat", "00000001.lck", ".00000001.dat.Ab12Cd"})
    EXPECT_FALSE(Exists(current + "/" + gone)) << gone;
  for (const char* kept :
       {"00000002.dat", "00000002.lck", ".00000002.dat.Xy34Zw", "00000003.dat", "00000003.wav"})
    EXPECT_TRUE(Exists(current + "/" + kept)) << kept;
  EXPECT_EQ(IniValue(written, "file", "number"), "2");
}

// A disk too full for the record's first version: Create fails and leaves no record behind.
TEST_F(DictationTest, CreateFailsWhenTheFirstVersionOfTheRecordCannotBeWritten) {
  SettingsRegistry::SetUserString("Settings", "number", "40");
  {
    // The key file can still be created under the limit but not filled, so the failure shows when
    // Create looks at the file's size after saving.
    const FileSizeLimitForTesting full(1);
    Dictation record;
    EXPECT_FALSE(record.Create());
    // Create cleans up through DeleteFiles, which also clears the path, so the object holds no
    // record.
    EXPECT_STREQ(record.path, "");
  }
  EXPECT_FALSE(Exists(current + "/00000040.dat"));
}

TEST_F(DictationTest, AttachmentIsStoredBesideTheKeyFileAndOverwrittenOnlyWhenConfirmed) {
  Dictation record(MakeRecord("00000012.dat", 12).c_str());
  WriteText(TempPath("Letter.doc"), "first");
  RecordingWindowOwnerForTesting owner;
  char out[kPathSize];
  ASSERT_TRUE(record.attachments.Add(&owner, "Letter.doc", TempPath("Letter.doc").c_str(), out));
  EXPECT_EQ(std::string(out), current + "/00000012Letter.doc");
  // The copy is already beside the key file at this point; the entries in the key file are checked
  // after Save.
  record.Save();
  EXPECT_EQ(IniValue(record.path, "attachments", "count"), "1");
  EXPECT_EQ(IniValue(record.path, "attachments", "0"), "Letter.doc");
  EXPECT_TRUE(owner.questions.empty());

  WriteText(TempPath("Letter.doc"), "second");
  // A refused overwrite must empty `out`, keep the old bytes and leave the record unmodified.
  owner.answer = 2;  // Cancel
  EXPECT_FALSE(record.attachments.Add(&owner, "Letter.doc", TempPath("Letter.doc").c_str(), out));
  EXPECT_STREQ(out, "");
  ASSERT_EQ(owner.questions.size(), 1u);
  EXPECT_EQ(owner.questions[0],
            "Attachment Exists|An attachment with the same name already exists.\n\nOverwrite "
            "it?|Overwrite|Cancel");
  EXPECT_EQ(ReadFileText(current + "/00000012Letter.doc"), "first");
  EXPECT_EQ(record.modified, 0);

  owner.answer = 1;  // Overwrite
  ASSERT_TRUE(record.attachments.Add(&owner, "Letter.doc", TempPath("Letter.doc").c_str(), out));
  EXPECT_EQ(ReadFileText(current + "/00000012Letter.doc"), "second");
  record.Save();
  // Still 1: overwriting replaces the file under the entry that is there and adds no second one.
  EXPECT_EQ(IniValue(record.path, "attachments", "count"), "1");

  // The attachment's own file offered again changes nothing and asks nothing.
  owner.questions.clear();
  // A copy is needed because `out` is the output buffer of the very call that gets this path as
  // its source.
  const std::string own = out;
  ASSERT_TRUE(record.attachments.Add(&owner, "Letter.doc", own.c_str(), out));
  EXPECT_EQ(ReadFileText(current + "/00000012Letter.doc"), "second");
  EXPECT_TRUE(owner.questions.empty());
  // A copy that fails (the source is gone) leaves the old attachment whole.
  EXPECT_FALSE(record.attachments.Add(&owner, "Letter.doc", TempPath("gone.doc").c_str(), out));
  EXPECT_EQ(ReadFileText(current + "/00000012Letter.doc"), "second");
  char kept[kPathSize];
  // The failed Add may have changed `out`, so the stored path is built anew before Find looks for
  // it.
  ASSERT_TRUE(record.attachments.MakeSafeName("Letter.doc", kept, out));
  EXPECT_NE(record.attachments.Find(out), nullptr);

  // A second object over the same key file shows that the list was really written and does not
  // live in the first object alone.
  Dictation reloaded(record.path);
  ASSERT_NE(reloaded.attachments.head(), nullptr);
  EXPECT_STREQ(reloaded.attachments.head()->name, "Letter.doc");
  EXPECT_NE(reloaded.attachments.Find(out), nullptr);
  // There is no window owner here to ask about overwriting, so a name that exists is refused.
  EXPECT_FALSE(
      reloaded.attachments.AddFromMemory("Letter.doc", reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(DictationTest, OutsideAttachmentNamesStayInsideTheRecordAndOffItsOwnFiles) {
  Dictation record(MakeRecord("00000012.dat", 12).c_str());
  WriteText(current + "/00000012.wav", "audio");
  // Kept for a comparison at the end, as a badly chosen attachment name could land on the key file
  // itself.
  const std::string keyFile = ReadFileText(record.path);
  // The stored name is put right after "00000012". Unchanged, ".wav" would hit the record's sound
  // and "_1.owf" a channel file, so one loses its dot and the other gains an underscore. "x.dat"
  // can stay, since 00000012x.dat is not the key file. A name of which nothing remains becomes
  // "Attachment".
  const struct {
    const char* requested;
    const char* stored;
  } kCases[] = {
      {"../x", "x"},
      {"x.dat", "x.dat"},
      {".wav", "wav"},
      {"_1.owf", "__1.owf"},
      {"a/../../b", "a....b"},
      {"..", "Attachment"},
      {"\x01tab\tname", "tabname"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.requested);
    ASSERT_TRUE(
        record.attachments.AddFromMemory(c.requested, reinterpret_cast<const uint8_t*>("data"), 4));
  }
  int i = 0;
  // Attachments come back in the order they were added, unlike bookmarks, so the index runs along
  // with the cases.
  for (AttachmentNode* node = record.attachments.head(); node; node = node->next, ++i) {
    EXPECT_STREQ(node->name, kCases[i].stored);
    EXPECT_EQ(std::string(node->path), current + "/00000012" + kCases[i].stored);
    EXPECT_EQ(ReadFileText(node->path), "data");
  }
  // Without this count a list that is too short would pass, because the loop would just end early.
  EXPECT_EQ(i, 7);
  EXPECT_EQ(ReadFileText(current + "/00000012.wav"), "audio");
  EXPECT_EQ(ReadFileText(record.path), keyFile);
}

TEST_F(DictationTest, BookmarksRoundTripInFileOrderWithNewOnesAtTheHead) {
  Dictation record(MakeRecord("00000003.dat", 3).c_str());
  time_t created = 0;
  MakeTime(created, 2026, 3, 7, 14, 5, 9);
  // A new bookmark goes to the head, so the one added last is number 1 in the key file and first
  // after reloading.
  record.bookmarks.Add(2000, 0, "second");
  record.bookmarks.Add(65000, created, "first");
  record.Save();
  EXPECT_EQ(IniValue(record.path, "bookmark", "count"), "2");
  // 65000 ms are 1 minute and 5 seconds.
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark1"), "0:01:05.000");
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark1createdate"), "2026-03-07 14:05:09");
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark1data"), "first");
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark2"), "0:00:02.000");
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark2createdate"), "");

  Dictation reloaded(record.path);
  BookmarkNode* node = reloaded.bookmarks.head();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->position, 65000);
  EXPECT_EQ(node->created, created);
  EXPECT_STREQ(node->description, "first");
  ASSERT_NE(node->next, nullptr);
  EXPECT_EQ(node->next->position, 2000);
  EXPECT_EQ(node->next->created, 0);

  // A shorter list leaves no stale entries behind.
  reloaded.bookmarks.Clear();
  // With one bookmark left, the entry numbered 2 has to disappear from the key file, not just fall
  // outside the count.
  reloaded.bookmarks.Add(1, 0, "only");
  reloaded.Save();
  EXPECT_EQ(IniValue(record.path, "bookmark", "count"), "1");
  EXPECT_EQ(IniValue(record.path, "bookmark", "bookmark2"), "<none>");
}

TEST_F(DictationTest, DisplayTimeFollowsTheTimeMode) {
  Dictation record(MakeRecord("00000003.dat", 3).c_str());
  record.WriteInt("Time", "OffsetMS", 1500);
  // Position 10000 and length 60000 with an offset of 1500 give 8500, or 50000 as time left in
  // mode 2. An unknown mode and an empty setting behave like mode 0.
  const struct {
    const char* mode;
    int64_t expected;
  } kCases[] = {{"0", 10000 - 1500}, {"2", 60000 - 10000}, {"5", 10000 - 1500}, {"", 10000 - 1500}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    SettingsRegistry::SetUserString("Settings", "timemode", c.mode);
    EXPECT_EQ(record.GetDisplayTime(10000, 60000), c.expected);
  }
  time_t date = 0;
  // 01:00:30 is 3630 seconds after midnight, so mode 1 takes off 3630000 ms more and the result is
  // -3621500.
  MakeTime(date, 2026, 1, 2, 1, 0, 30);
  IniFile::WriteInt64(record.path, "file", "date", date);
  SettingsRegistry::SetUserString("Settings", "timemode", "1");
  EXPECT_EQ(record.GetDisplayTime(10000, 60000), 10000 - 1500 - 3630000);
}

TEST_F(DictationTest, FileNameTemplateExpandsKnownTokensOnly) {
  Dictation record(MakeRecord("00000007.dat", 7).c_str());
  record.WriteString("file", "name", "Memo");
  record.WriteInt("file", "senderid", 42);
  // Out of the range of one byte on purpose: 300 less 256 is 44, which the template shows with
  // three digits as "044".
  record.WriteInt("file", "priority", 300);
  // "%foo%" is a closed but unknown token and vanishes, which leaves "7--%". A '%' without a
  // closing partner, as in "50% off" or "%dict-num", stays as text.
  const struct {
    const char* pattern;
    const char* expected;
  } kCases[] = {
      {"%dict-num%-%foo%-%%", "7--%"},
      {"%dict-name%_%sender-num%_%priority%", "Memo_42_044"},
      {"50% off", "50% off"},
      {"a%%b%dict-num", "a%b%dict-num"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    char out[kPathSize];
    record.ExpandFileNameTemplate(out, c.pattern);
    EXPECT_STREQ(out, c.expected) << c.pattern;
  }
  char out[kPathSize];
  record.ExpandFileNameTemplate(out,
                                "%now-year%-%now-month%-%now-day% %now-hour%:%now-min%:%now-sec%");
  time_t parsed = 0;
  ParseDateTime(parsed, out);
  // The clock runs on between expanding and comparing, so a few seconds of difference are allowed.
  EXPECT_LT(std::abs(static_cast<double>(parsed - time(nullptr))), 5.0) << out;
  std::string longPattern(400, 'x');
  record.ExpandFileNameTemplate(out, longPattern.c_str());
  // The buffer has 260 bytes, so 259 characters and the terminator fit and the rest is cut off.
  EXPECT_EQ(std::string(out), longPattern.substr(0, 259));
}

TEST_F(DictationTest, MoveToFolderMovesEveryFileOrNothing) {
  Dictation record(MakeRecord("00000009.dat", 9).c_str());
  ASSERT_TRUE(
      record.attachments.AddFromMemory("Letter.doc", reinterpret_cast<const uint8_t*>("x"), 1));
  record.Save();
  WriteText(current + "/00000009.wav", "audio");
  WriteText(current + "/00000009_1.owf", "channel");
  // A neighbouring record, which must still be in the current folder after the move.
  WriteText(current + "/00000010.dat", "[file]\r\n");

  // Mode 2 names no folder, so the move is refused.
  EXPECT_FALSE(record.MoveToFolder(2));
  EXPECT_TRUE(record.MoveToFolder(0));  // its own folder: nothing changes
  EXPECT_EQ(std::string(record.path), current + "/00000009.dat");

  {
    // Another process holds the lock on a file of the target folder. MoveToFolder checks the
    // targets before it moves the first file, so nothing may have changed place.
    ChildLockHolderForTesting holder(old + "/00000009.wav", LOCK_EX);
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(record.MoveToFolder(1));
    EXPECT_EQ(std::string(record.path), current + "/00000009.dat");
    EXPECT_TRUE(Exists(current + "/00000009.wav"));
    EXPECT_TRUE(Exists(current + "/00000009.dat"));
    EXPECT_FALSE(Exists(old + "/00000009.dat"));
  }

  // The key file, moved last, cannot move (a folder of its name is in the way): everything that
  // had moved goes back.
  ASSERT_EQ(mkdir((old + "/00000009.dat").c_str(), 0700), 0);
  WriteText(old + "/00000009.dat/inside", "x");
  EXPECT_FALSE(record.MoveToFolder(1));
  for (const char* name : {"00000009.dat", "00000009.wav", "00000009_1.owf", "00000009Letter.doc"})
    EXPECT_TRUE(Exists(current + "/" + name)) << name;
  // The siblings moved before the key file failed, so their absence here shows that they were
  // moved back and not copied.
  EXPECT_FALSE(Exists(old + "/00000009.wav"));
  EXPECT_FALSE(Exists(old + "/00000009Letter.doc"));
  // The obstacle is taken away so that the same record can now move for real.
  ASSERT_EQ(unlink((old + "/00000009.dat/inside").c_str()), 0);
  ASSERT_EQ(rmdir((old + "/00000009.dat").c_str()), 0);

  ASSERT_TRUE(record.MoveToFolder(1));
  EXPECT_EQ(std::string(record.path), old + "/00000009.dat");
  for (const char* name :
       {"00000009.dat", "00000009.wav", "00000009_1.owf", "00000009Letter.doc"}) {
    EXPECT_TRUE(Exists(old + "/" + name)) << name;
    EXPECT_FALSE(Exists(current + "/" + name)) << name;
  }
  EXPECT_TRUE(Exists(current + "/00000010.dat"));
  // The attachment nodes hold full paths, which have to follow the record into its new folder.
  EXPECT_EQ(std::string(record.attachments.head()->path), old + "/00000009Letter.doc");
  EXPECT_EQ(IniValue(record.path, "file", "number"), "9");
}

TEST_F(DictationTest, DeleteFilesRemovesTheRecordsFilesOnly) {
  Dictation record(MakeRecord("00000012.dat", 12).c_str());
  // "00000012Letter" belongs to the record because its name starts with the eight digits, even
  // without an extension. "0000001.dat" has one digit fewer and must survive, as must the
  // neighbour 13.
  for (const char* name : {"00000012.wav", "00000012.txt", "00000012Letter", "00000013.dat",
                           "00000013.wav", "0000001.dat", "other.txt"})
    WriteText(current + "/" + name, "x");
  record.DeleteFiles();
  EXPECT_STREQ(record.path, "");
  for (const char* name : {"00000012.dat", "00000012.wav", "00000012.txt", "00000012Letter"})
    EXPECT_FALSE(Exists(current + "/" + name)) << name;
  for (const char* name : {"00000013.dat", "00000013.wav", "0000001.dat", "other.txt"})
    EXPECT_TRUE(Exists(current + "/" + name)) << name;
}

TEST_F(DictationTest, MediaPathNotesAndAddress) {
  Dictation record(MakeRecord("00000004.dat", 4).c_str());
  char media[kPathSize];
  // Without a "mediafilename" the path falls back to the record's ".wav", whether or not that file
  // exists.
  record.GetMediaPath(media);
  EXPECT_EQ(std::string(media), current + "/00000004.wav");
  record.WriteString("file", "mediafilename", "00000004.mp4");
  record.GetMediaPath(media);
  EXPECT_EQ(std::string(media), current + "/00000004.mp4");
  // The folder parts of the stored name are dropped, so the result stays inside the record's
  // folder.
  record.WriteString("file", "mediafilename", "../../escape.mp4");
  record.GetMediaPath(media);
  EXPECT_EQ(std::string(media), current + "/escape.mp4");

  LLongString notes;
  // No notes file exists yet, which is reported as false and not as empty notes.
  EXPECT_FALSE(record.LoadNotes(notes));
  WriteText(current + "/00000004.txt", "line one\nline two");
  EXPECT_TRUE(record.LoadNotes(notes));
  EXPECT_STREQ(notes.c_str(), "line one\nline two");

  // One line of four is set; the others must come back as empty strings and not keep what the
  // buffers held.
  record.WriteString("file", "address2", "Main Street 1");
  char a1[kPathSize], a2[kPathSize], a3[kPathSize], a4[kPathSize];
  record.GetAddress(a1, a2, a3, a4);
  EXPECT_STREQ(a1, "");
  EXPECT_STREQ(a2, "Main Street 1");
  EXPECT_STREQ(a4, "");
}

TEST_F(DictationTest, MissingKeyFileGivesEmptyLists) {
  // The constructor skips loading when the key file is missing, so both lists keep their empty
  // starting state.
  Dictation record((current + "/00000077.dat").c_str());
  EXPECT_EQ(record.attachments.head(), nullptr);
  EXPECT_EQ(record.bookmarks.head(), nullptr);
}

TEST_F(DictationTest, PlayDictationInWindowOpensThePlayerForTheMediaType) {
  Dictation record(MakeRecord("00000005.dat", 5).c_str());
  record.WriteString("file", "name", "Memo");
  RecordingWindowOwnerForTesting owner;
  PlayDictationInWindow(record, owner);
  // Without a wave display the same sound opens in the lower layout, 15 high and not 30.
  owner.hasWave = false;
  PlayDictationInWindow(record, owner);
  // Media type 1 switches to the video player, and the path then comes from "mediafilename" and no
  // longer from the ".wav" fallback.
  record.WriteInt("file", "mediatype", 1);
  record.WriteString("file", "mediafilename", "00000005.mp4");
  PlayDictationInWindow(record, owner);
  ASSERT_EQ(owner.calls.size(), 3u);
  EXPECT_EQ(owner.calls[0], "audio:" + current + "/00000005.wav|Memo|PlayDlg|80x30|60x20");
  EXPECT_EQ(owner.calls[1], "audio:" + current + "/00000005.wav|Memo|PlayDlgNowave|80x15|60x15");
  EXPECT_EQ(owner.calls[2], "video:" + current + "/00000005.mp4|Memo");
}

}  // namespace
