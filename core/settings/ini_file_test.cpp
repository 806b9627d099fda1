/*
 * Checks IniFile from outside, through temporary files: a test writes with the static calls, then
 * compares the raw bytes of the file or what a later read returns. The two can differ, because a
 * change may wait in the process's cache until a later write, a Flush or a normal exit puts it in
 * the file. Tests about sharing fork children, since a write made here would go through this
 * process's own cache. Where a lock has to time out, an empty function replaces the pauses between
 * attempts.
 */
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_lock.h"
#include "core/settings/ini_section_snapshot.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forked_children_for_testing.h"
#include "tests/support/temp_home.h"

using tarvel::test::ReadFileText;

namespace {

using tarvel::test::WriteFileText;

std::string Get(const std::string& path, const char* section, const char* key) {
  char out[IniFile::kValueSize];
  IniFile::GetString(path.c_str(), section, key, "<none>", out);
  return out;
}

// Another process's write, which this process's cache must notice.
void WriteInChild(const std::string& path,
                  const char* section,
                  const char* key,
                  const char* value) {
  // The write has to run in a forked child: made here, it would update the cache that the caller
  // wants to find out of date. A failed ASSERT leaves this helper, not the test that called it.
  ForkedChildrenForTesting child;
  child.Fork(0, nullptr, [&](int) {
    IniFile::WriteString(path.c_str(), section, key, value);
    return true;
  });
  ASSERT_TRUE(child.RunAll());
}

TEST(IniFileTest, WrittenFormAndTypedValues) {
  const std::string path = tarvel::test::TempPath("record.ini");
  IniFile::WriteString(path.c_str(), "s", "k", "v");
  // The comparison is byte for byte, so it fixes the CR LF line ends and the blank line that
  // closes a section.
  EXPECT_EQ(ReadFileText(path), "[s]\r\nk=v\r\n\r\n");

  IniFile::WriteInt(path.c_str(), "Numbers", "Int", -5);
  // 9000000000 does not fit in 32 bits, so a reader or writer that narrowed it would show here.
  IniFile::WriteInt64(path.c_str(), "Numbers", "Big", 9000000000LL);
  IniFile::WriteString(path.c_str(), "Numbers", "Flag", "true");
  // Stored as "Numbers" and "Int", asked for as "numbers" and "int": lookups ignore case, while
  // the file keeps the spelling that was written.
  EXPECT_EQ(IniFile::GetInt(path.c_str(), "numbers", "int", 0), -5);
  EXPECT_EQ(IniFile::GetInt64(path.c_str(), "Numbers", "Big", 0), 9000000000LL);
  EXPECT_EQ(IniFile::GetInt(path.c_str(), "Numbers", "Missing", 4), 4);
  EXPECT_TRUE(IniFile::GetBool(path.c_str(), "Numbers", "Flag", false));
  EXPECT_TRUE(IniFile::GetBool(path.c_str(), "Numbers", "Missing", true));
  // A value that is present decides even when it is no truth word: "-5" reads as false although
  // the default is true.
  EXPECT_FALSE(IniFile::GetBool(path.c_str(), "Numbers", "Int", true));
  LLongString text;
  IniFile::GetStringLong(path.c_str(), "Numbers", "Missing", "fallback", text);
  EXPECT_STREQ(text.c_str(), "fallback");
  EXPECT_EQ(ReadFileText(path),
            "[s]\r\nk=v\r\n\r\n[Numbers]\r\nInt=-5\r\nBig=9000000000\r\nFlag=true\r\n\r\n");

  // The CR and the LF each become a space, hence the two spaces in the expected text. Written as
  // they are, they would end the line, and "[injected]" would open a section at the next parse.
  IniFile::WriteString(path.c_str(), "s", "k", "line\r\n[injected]");
  EXPECT_EQ(Get(path, "s", "k"), "line  [injected]");
  EXPECT_EQ(Get(path, "injected", "k"), "<none>");
}

// A path, section or key longer than 259 bytes is refused whole: nothing is written under a cut
// name, and two long keys that begin alike are never taken for one.
TEST(IniFileTest, NamesAndPathsThatWouldBeCutAreRefused) {
  const std::string folder = tarvel::test::TempPath("long");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The part before ".ini" is filled up to exactly 259 bytes: with a folder of 40 bytes, 40 + 1 +
  // 218 = 259, and the extension makes 263. A path cut at 259 bytes would therefore name another
  // file in the same folder.
  const std::string longPath = folder + "/" + std::string(259 - folder.size() - 1, 'p') + ".ini";
  const std::string path = folder + "/short.ini";
  // 259 bytes is the longest name still accepted. One more character makes it 260, which is what
  // the cases below use.
  const std::string longName(259, 'n');
  struct Case {
    std::string path, section, key;
  };
  // The last two keys differ in their 260th byte alone, so cutting would turn them into the same
  // key, and the second would read or replace the value of the first.
  const Case cases[] = {
      {longPath, "s", "k"},
      {path, longName + "1", "k"},
      {path, "s", longName + "1"},
      {path, "s", longName + "2"},
  };
  for (const Case& c : cases) {
    IniFile::WriteString(c.path.c_str(), c.section.c_str(), c.key.c_str(), "v");
    EXPECT_EQ(Get(c.path, c.section.c_str(), c.key.c_str()), "<none>") << c.key.size();
  }
  EXPECT_EQ(tarvel::test::FolderEntries(folder), std::vector<std::string>{}) << "no file made";
  // The accepted side of the limit: 259 bytes are stored and read back in full.
  IniFile::WriteString(path.c_str(), "s", longName.c_str(), "whole");
  EXPECT_EQ(Get(path, "s", longName.c_str()), "whole");
  EXPECT_EQ(ReadFileText(path), "[s]\r\n" + longName + "=whole\r\n\r\n");
}

TEST(IniFileTest, ParsingRules) {
  const std::string path = tarvel::test::TempPath("parsed.ini");
  // One line for each rule: a key before any section belongs to none, a value begins after the
  // first "=", a line without "=" is no key, a header without "]" takes the rest of its line as
  // the name, a bare LF ends a line too, and "[file]" continues "[File]".
  WriteFileText(path,
                "orphan=before any section\r\n"
                "[File]\r\nName=a=b=c\r\nno equals sign\r\nEmpty=\r\n"
                "[Open section\r\nKey=in open\r\n"
                "[file]\nLate=merged\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"file", "name", "a=b=c"},     {"FILE", "Empty", ""},
      {"File", "Late", "merged"},    {"Open section", "Key", "in open"},
      {"File", "orphan", "<none>"},  {"File", "no equals sign", "<none>"},
      {"Missing", "Name", "<none>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(path, c.section, c.key), c.value) << c.section << "/" << c.key;
  // A file that does not exist reads like an empty one and gives the default.
  EXPECT_EQ(Get(tarvel::test::TempPath("absent.ini"), "File", "Name"), "<none>");
}

TEST(IniFileTest, ASectionSnapshotAnswersAsLookupsAndListsNumberedKeys) {
  const std::string path = tarvel::test::TempPath("numbered.ini");
  // "count" claims 2147483647 entries while the section holds a handful, so code that looped up to
  // the claimed count would practically not finish. "item3" appears twice in different case, and
  // "item4" lies in another section.
  WriteFileText(path,
                "[List]\r\ncount=2147483647\r\n7=seven\r\nItem12Data=twelve\r\n"
                "item3=three\r\nITEM3=later\r\nitem05=five\r\nitemx=none\r\n0=zero\r\n"
                "[Other]\r\nitem4=other section\r\n");
  const IniSectionSnapshot list(path.c_str(), "list");
  // The snapshot is compared with the ordinary lookup rather than with fixed texts, so whichever
  // of the two "item3" lines wins, both ways of reading must agree on it.
  for (const char* key : {"count", "ITEM12DATA", "item3", "Item3", "8", "item4"}) {
    char fromSnapshot[IniFile::kValueSize];
    list.GetString(key, "<none>", fromSnapshot);
    EXPECT_EQ(Get(path, "List", key), fromSnapshot) << key;
  }
  EXPECT_EQ(2147483647, list.GetInt("count", 0));
  EXPECT_EQ(-1, list.GetInt("missing", -1));
  // With an empty prefix the key name itself has to begin with the number, which leaves "7" and
  // "0"; the result is sorted, not in file order.
  EXPECT_EQ((std::vector<int>{0, 7}), list.KeyNumbers("", 0, 1000));
  // "Item12Data" gives 12 despite the text after the digits, "item05" gives 5, "itemx" gives
  // nothing, and the two spellings of "item3" give one 3.
  EXPECT_EQ((std::vector<int>{3, 5, 12}), list.KeyNumbers("Item", 0, 1000)) << "once each";
  // The limits 4 and 11 leave out 3 and 12 and keep 5.
  EXPECT_EQ((std::vector<int>{5}), list.KeyNumbers("item", 4, 11));
  EXPECT_TRUE(IniSectionSnapshot(path.c_str(), "Missing").KeyNumbers("", 0, 9).empty());
}

TEST(IniFileTest, NullKeyRemovesTheSectionAtTheNextRewrite) {
  const std::string path = tarvel::test::TempPath("sections.ini");
  IniFile::WriteString(path.c_str(), "Gone", "k", "1");
  IniFile::WriteString(path.c_str(), "Stays", "k", "2");
  // A null key drops the whole section from the cache at once, but the file keeps it until
  // something rewrites it, as the next two checks show.
  IniFile::WriteString(path.c_str(), "Gone", nullptr, nullptr);
  EXPECT_EQ(Get(path, "Gone", "k"), "<none>");
  EXPECT_NE(ReadFileText(path).find("[Gone]"), std::string::npos) << "not rewritten yet";
  IniFile::Flush(path.c_str());
  EXPECT_EQ(ReadFileText(path), "[Stays]\r\nk=2\r\n\r\n");

  // A null value removes a key, here one that was never there. The section is still made, and the
  // file is rewritten without a Flush.
  IniFile::WriteString(path.c_str(), "Made", "k", nullptr);
  EXPECT_EQ(ReadFileText(path), "[Stays]\r\nk=2\r\n\r\n[Made]\r\n\r\n");
}

TEST(IniFileTest, ChangesOfOtherProcessesAreSeenRemovalsIncluded) {
  const std::string path = tarvel::test::TempPath("shared.ini");
  IniFile::WriteString(path.c_str(), "s", "old", "1");
  IniFile::WriteString(path.c_str(), "s", "other", "x");
  EXPECT_EQ(Get(path, "s", "old"), "1");
  // A null value makes the child remove "old", so the parent must drop a key it has already
  // cached, not just add new ones.
  WriteInChild(path, "s", "old", nullptr);
  WriteInChild(path, "s", "new", "2");
  EXPECT_EQ(Get(path, "s", "new"), "2");
  EXPECT_EQ(Get(path, "s", "old"), "<none>");
  // This write has to start from the file as the children left it. Built on the older cached copy,
  // it would write "old" back.
  IniFile::WriteString(path.c_str(), "s", "mine", "3");
  EXPECT_EQ(ReadFileText(path), "[s]\r\nother=x\r\nnew=2\r\nmine=3\r\n\r\n")
      << "the removed key does not come back with this process's next write";
}

TEST(IniFileTest, AWriteWhoseLockTimedOutIsNotLost) {
  const ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
  const std::string path = tarvel::test::TempPath("locked.ini");
  IniFile::WriteString(path.c_str(), "s", "first", "1");
  {
    // The lock is held on "locked.lck" beside the INI file, not on the INI file itself, and by
    // another process, so the write below cannot get it.
    ChildLockHolderForTesting holder(tarvel::test::TempPath("locked.lck"), LOCK_EX);
    ASSERT_TRUE(holder.holding());
    IniFile::WriteString(path.c_str(), "s", "second", "2");
    EXPECT_EQ(ReadFileText(path), "[s]\r\nfirst=1\r\n\r\n");
    EXPECT_EQ(Get(path, "s", "second"), "2") << "kept in the cache meanwhile";
  }
  // Another program instance replaces the file in between (a forked child would inherit the
  // pending change): reading that file keeps the pending change on top.
  const std::string replacement = tarvel::test::TempPath("replacement");
  // The new content is written elsewhere and renamed over the INI file, so a reader sees the old
  // file or the new one, never half of one.
  WriteFileText(replacement, "[s]\r\nfirst=1\r\nthird=3\r\n\r\n");
  ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
  EXPECT_EQ(Get(path, "s", "third"), "3");
  EXPECT_EQ(Get(path, "s", "second"), "2");
  IniFile::Flush(path.c_str());
  // "second" comes after "third" because the pending change is applied on top of the content read
  // from the replacement.
  EXPECT_EQ(ReadFileText(path), "[s]\r\nfirst=1\r\nthird=3\r\nsecond=2\r\n\r\n");
}

TEST(IniFileTest, ChangesStillPendingAtExitAreWritten) {
  const std::string path = tarvel::test::TempPath("exit.ini");
  IniFile::WriteString(path.c_str(), "Gone", "k", "1");
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    IniFile::WriteString(path.c_str(), "Gone", nullptr, nullptr);  // pending, not written
    // The text is read before the exit handlers run: status 0 means the removal was still pending
    // then, so the empty file seen by the parent comes from the exit. _exit would skip those
    // handlers.
    exit(ReadFileText(path).empty() ? 1 : 0);                      // a normal exit
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileText(path), "");
}

TEST(IniFileTest, TwoProcessesWritingAtOnceKeepBothChanges) {
  constexpr int kKeysPerProcess = 20;
  const std::string path = tarvel::test::TempPath("busy.ini");
  ForkedChildrenForTesting children;
  for (int child = 0; child < 2; ++child) {
    // The child's number arrives as an argument and goes into the key names, so the 2 x 20 keys
    // are all different and a missing one means a lost write.
    children.Fork(child, nullptr, [&](int index) {
      for (int i = 0; i < kKeysPerProcess; ++i) {
        std::string key = "k" + std::to_string(index) + "_" + std::to_string(i);
        IniFile::WriteString(path.c_str(), "s", key.c_str(), "v");
      }
      return true;
    });
  }
  ASSERT_TRUE(children.RunAll());
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kKeysPerProcess; ++i) {
      std::string key = "k" + std::to_string(child) + "_" + std::to_string(i);
      EXPECT_EQ(Get(path, "s", key.c_str()), "v") << key;
    }
  }
}

// Four processes write at once while every lock wait gives up at once (no pauses between the
// attempts), so many writes cannot take the lock when made. Each stays pending, goes with a later
// write or the flush at exit, and none is lost.
TEST(IniFileTest, NoWriteIsLostWhenLocksTimeOut) {
  constexpr int kWriters = 4;
  constexpr int kKeysEach = 30;
  const std::string path = tarvel::test::TempPath("contended.ini");
  ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
  {
    ForkedChildrenForTesting children;
    for (int writer = 0; writer < kWriters; ++writer) {
      children.Fork(writer, nullptr, [&](int index) {
        for (int i = 0; i < kKeysEach; ++i) {
          const std::string key = "k" + std::to_string(index) + "_" + std::to_string(i);
          IniFile::WriteString(path.c_str(), "s", key.c_str(), "v");
        }
        // Returning instead would leave the way the process ends to the helper, and the flush
        // depends on a normal exit.
        exit(0);  // a normal exit, which flushes what is still pending
        return true;
      });
    }
    ASSERT_TRUE(children.RunAll());
  }
  // Done after the children have finished, since they must inherit the empty pause function when
  // they are forked.
  noSleep.Restore();
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string key = "k" + std::to_string(writer) + "_" + std::to_string(i);
      EXPECT_EQ(Get(path, "s", key.c_str()), "v") << key;
    }
  }
}

TEST(IniFileTest, NewFilesFollowTheUmaskAndRewritesKeepTheMode) {
  const std::string path = tarvel::test::TempPath("mode.ini");
  // 0666 without the bits of 022 is 0644, the mode expected below. The umask belongs to the whole
  // process, so it is put back right after the write.
  mode_t old = umask(022);
  IniFile::WriteString(path.c_str(), "s", "k", "1");
  umask(old);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // 0640 differs from the 0644 of a new file under that umask, so a rewrite that replaced the file
  // without carrying its mode over could be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  IniFile::WriteString(path.c_str(), "s", "k", "2");
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
