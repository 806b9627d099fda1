/*
 * Runs the item queue against real files in a temporary home and compares the exact file text with
 * what the item holds in memory. Other writers are played in three ways: by overwriting the file
 * between load and save, by a child process that holds the lock, and by forked children that save
 * at the same time. The tests use the same folder name under the temporary home and address files
 * through GetItemPath, so expected paths follow the escaping of the code under test.
 */
#include "core/queue/item_queue.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/forked_children_for_testing.h"
#include "tests/support/temp_home.h"

using tarvel::test::ReadFileText;

namespace {

using tarvel::test::WriteFileText;

std::string Prop(const QueueItem& item, const char* name) {
  char out[QueueItem::kNameSize];
  item.GetString(name, "<none>", out);
  return out;
}

class ItemQueueTest : public testing::Test {
 protected:
  // ASSERT stops a test here, before it could work with an unusable folder path.
  void SetUp() override {
    ASSERT_TRUE(ItemQueue::MakeFolder(folder_, tarvel::test::TempHome().c_str(), "Queue"));
    ASSERT_TRUE(FileExists(folder_));
  }
  std::string ItemPath(const char* name) const {
    char path[kPathSize];
    EXPECT_TRUE(ItemQueue::GetItemPath(path, folder_, name)) << name;
    return path;
  }
  char folder_[kPathSize] = {};
};

TEST_F(ItemQueueTest, PropertiesAreEscapedAndRoundTrip) {
  QueueItem item;
  ItemQueue::AttachStore(folder_, item);
  // Covers both separators, a blank, the escape character itself, a slash and a two-byte UTF-8
  // letter, whose bytes are escaped separately as "%C3%A9".
  item.SetString("File", "a&b=c d%/\xC3\xA9");
  item.SetInt("Count", 42);
  // The item has no name yet, so this save creates a file; in the empty folder the lowest free
  // number is 1.
  ASSERT_TRUE(item.store->Save(item));
  EXPECT_STREQ(item.name, "1");
  EXPECT_FALSE(item.dirty);
  EXPECT_EQ(ReadFileText(ItemPath("1")), "File=a%26b%3Dc%20d%25%2F%C3%A9&Count=42");

  QueueItem again;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "1", again));
  EXPECT_EQ(Prop(again, "File"), "a&b=c d%/\xC3\xA9");
  EXPECT_EQ(again.GetInt("Count", 0), 42);
  EXPECT_TRUE(again.GetBool("Count", false));
  EXPECT_EQ(again.GetInt("Missing", 7), 7);
  EXPECT_EQ(Prop(again, "file"), "<none>") << "property names are case-sensitive";
}

TEST_F(ItemQueueTest, FileFormReadingRules) {
  // In the first value "+" becomes a blank, "%41" becomes "A", and the "%4" cut short ends the
  // decoding, which gives "a bA". The "%00" in the last one is dropped.
  WriteFileText(ItemPath("raw"), "Name=a+b%41%4&Bare&=nameless&Zero=x%00y");
  QueueItem item;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "raw", item));
  EXPECT_EQ(Prop(item, "Name"), "a bA");
  EXPECT_EQ(Prop(item, "Bare"), "") << "a bare name is a property with an empty value";
  EXPECT_EQ(Prop(item, "Zero"), "xy");
  int count = 0;
  for (QueueItemProperty* p = item.properties.head; p; p = p->next)
    ++count;
  // Name, Bare and Zero; the pair with the empty name is skipped.
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(item.savedName, "raw");
}

TEST_F(ItemQueueTest, SettingTheStoredValueAgainLeavesTheItemClean) {
  WriteFileText(ItemPath("5"), "State=done");
  QueueItem item;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "5", item));
  item.SetString("State", "done");
  EXPECT_FALSE(item.dirty);
  // The comparison is by bytes, so a difference in case alone is a change.
  item.SetString("State", "Done");
  EXPECT_TRUE(item.dirty);
  EXPECT_TRUE(item.FindProperty("State")->changed);
}

TEST_F(ItemQueueTest, IteratorWalksItemsAndSavesChangesOnTheWay) {
  WriteFileText(ItemPath("1"), "N=1");
  WriteFileText(ItemPath("two words"), "N=2");
  // Does not match "*.dat", so the walk must pass it over.
  WriteFileText(tarvel::test::TempHome() + "/Queue/ignored.txt", "N=3");
  QueueItem item;
  ItemQueueIterator it;
  std::set<std::string> seen;
  // The loop never saves: Next writes the dirty item before it reads another, and the call that
  // finds the end writes the last one.
  for (bool more = ItemQueue::OpenItem(folder_, item, it); more; more = it.Next(item)) {
    seen.insert(item.name);
    item.SetString("Seen", "yes");
  }
  // A set, because the order of directory entries is not defined.
  EXPECT_EQ(seen, (std::set<std::string>{"1", "two words"}));
  EXPECT_STREQ(item.name, "") << "emptied at the end";
  // The new property is appended, so it follows the one read from the file.
  EXPECT_EQ(ReadFileText(ItemPath("1")), "N=1&Seen=yes");
  EXPECT_EQ(ReadFileText(ItemPath("two words")), "N=2&Seen=yes");
  EXPECT_TRUE(FileExists(ItemPath("two words").c_str()));
  EXPECT_NE(ItemPath("two words").find("two%20words.dat"), std::string::npos);
}

// A name whose file would be cut (by its escaped form or by the folder's length) is refused: a
// cut name would be saved where no walk finds it again. The longest name that fits works.
TEST_F(ItemQueueTest, NamesWhoseFileWouldBeCutAreRefused) {
  // What the path leaves for a name after the NUL, the folder, the slash and ".dat". A folder path
  // of 30 bytes takes 1 + 30 + 1 + 4 = 36 bytes of kPathSize.
  const size_t room = kPathSize - 1 - strlen(folder_) - 1 - strlen(ItemQueue::kItemExtension);
  const std::string fits(room, 'a');
  struct Case {
    std::string name;
    bool saved;
  };
  const Case cases[] = {
      {std::string(100, '/'), false},  // 300 bytes escaped
      {fits + "b", false},             // the path one byte too long
      {fits, true},
  };
  for (const Case& c : cases) {
    QueueItem item;
    ItemQueue::AttachStore(folder_, item);
    CopyBounded(item.name, c.name.c_str(), sizeof item.name);
    item.SetString("K", "v");
    EXPECT_EQ(ItemQueue::SaveItem(folder_, item), c.saved) << c.name.size();
    // A refused item keeps its changes, so its destructor tries to save once more and is refused
    // again.
    EXPECT_EQ(item.dirty, !c.saved);
  }
  QueueItem item;
  ItemQueueIterator it;
  std::vector<std::string> walked;
  for (bool more = ItemQueue::OpenItem(folder_, item, it); more; more = it.Next(item))
    walked.push_back(item.name);
  // One entry in the walk also shows that the refused names left no file behind, not even under a
  // cut name.
  EXPECT_EQ(walked, std::vector<std::string>{fits});
}

TEST_F(ItemQueueTest, RenamedItemMovesItsFile) {
  QueueItem item;
  ItemQueue::AttachStore(folder_, item);
  item.SetString("A", "1");
  ASSERT_TRUE(item.store->Save(item));
  // Only `name` is changed; `savedName` is still "1", and this difference is what makes the save
  // rename the file.
  CopyBounded(item.name, "renamed", sizeof item.name);
  item.SetString("A", "2");
  ASSERT_TRUE(ItemQueue::SaveItem(folder_, item));
  EXPECT_FALSE(FileExists(ItemPath("1").c_str()));
  EXPECT_EQ(ReadFileText(ItemPath("renamed")), "A=2");
  EXPECT_STREQ(item.savedName, "renamed");
}

TEST_F(ItemQueueTest, SaveMergesWithWhatAnotherWriterChanged) {
  WriteFileText(ItemPath("7"), "x=0&y=0");
  QueueItem item;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "7", item));
  item.SetString("x", "mine");
  // Stands for another process that saves after this item was loaded: it changes y and adds z,
  // while x still has its old value.
  WriteFileText(ItemPath("7"), "x=0&y=theirs&z=new");
  ASSERT_TRUE(ItemQueue::SaveItem(folder_, item));
  EXPECT_EQ(ReadFileText(ItemPath("7")), "x=mine&y=theirs&z=new");
  // The merge also updates the item in memory, so it does not go on with the stale y.
  EXPECT_EQ(Prop(item, "y"), "theirs");
}

TEST_F(ItemQueueTest, ALockedItemStaysDirtyAndADeletedOneIsNotRecreated) {
  // The lock retries run without real waiting; otherwise the refused save below could take up to
  // kLockTimeoutMs.
  const ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
  WriteFileText(ItemPath("3"), "a=1");
  QueueItem item;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "3", item));
  item.SetString("a", "2");
  {
    // The inner block ends the holder before DeleteItem, which needs the same lock.
    ChildLockHolderForTesting holder(ItemPath("3"), LOCK_EX);
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(ItemQueue::SaveItem(folder_, item));
    EXPECT_TRUE(item.dirty);
    EXPECT_EQ(ReadFileText(ItemPath("3")), "a=1");
  }
  ASSERT_TRUE(ItemQueue::DeleteItem(folder_, "3"));
  // The first call removed the file, so there is nothing left to remove.
  EXPECT_FALSE(ItemQueue::DeleteItem(folder_, "3"));
  // The item still has its change from above. It was loaded from a file, so a missing file means
  // deleted, not new.
  EXPECT_FALSE(ItemQueue::SaveItem(folder_, item));
  EXPECT_FALSE(item.dirty) << "the changes of a deleted item are dropped";
  EXPECT_FALSE(FileExists(ItemPath("3").c_str()));
}

TEST_F(ItemQueueTest, TwoProcessesCreatingItemsGetDifferentNumbers) {
  int pipes[2][2];
  ForkedChildrenForTesting children;
  for (int child = 0; child < 2; ++child) {
    ASSERT_EQ(pipe(pipes[child]), 0);
    children.Fork(child, nullptr, [&](int index) {
      QueueItem item;
      ItemQueue::AttachStore(folder_, item);
      item.SetString("By", std::to_string(index).c_str());
      bool saved = item.store->Save(item);
      return saved && write(pipes[index][1], item.name, strlen(item.name)) > 0;
    });
    // The parent drops its write end so that a child which fails before writing gives end of file
    // in the read below instead of blocking it. The next child does not inherit it either.
    close(pipes[child][1]);
  }
  ASSERT_TRUE(children.RunAll());
  std::set<std::string> names;
  for (int child = 0; child < 2; ++child) {
    char name[16] = {};
    // One byte is left unread so that the zeroed buffer stays terminated.
    ASSERT_GT(read(pipes[child][0], name, sizeof name - 1), 0);
    close(pipes[child][0]);
    names.insert(name);
    // The file under the reported number must hold this child's value: had both taken one number,
    // one of the two comparisons would fail.
    EXPECT_EQ(ReadFileText(ItemPath(name)), "By=" + std::to_string(child));
  }
  // Which child gets which number is open, so only the pair is checked.
  EXPECT_EQ(names, (std::set<std::string>{"1", "2"}));
}

TEST_F(ItemQueueTest, TwoProcessesChangingOneItemKeepBothChanges) {
  WriteFileText(ItemPath("1"), "Base=0");
  ForkedChildrenForTesting children;
  for (int child = 0; child < 2; ++child) {
    // Both read the item before either saves; then both save at once.
    auto item = std::make_shared<QueueItem>();
    // The first function loads and the second changes and saves. The item is captured by shared
    // pointer, so both work on the same one even after this turn of the loop ends.
    children.Fork(
        child, [&, item](int) { return ItemQueue::LoadItem(folder_, "1", *item); },
        [&, item](int index) {
          // The two children set different properties, which is the case a merge can keep whole;
          // whichever saves second must find the other's property in the file.
          item->SetString(("Child" + std::to_string(index)).c_str(), "done");
          return ItemQueue::SaveItem(folder_, *item);
        });
  }
  ASSERT_TRUE(children.RunAll());
  QueueItem item;
  ASSERT_TRUE(ItemQueue::LoadItem(folder_, "1", item));
  // Neither child changed this one, so it must come through both rewrites as it was.
  EXPECT_EQ(Prop(item, "Base"), "0");
  EXPECT_EQ(Prop(item, "Child0"), "done");
  EXPECT_EQ(Prop(item, "Child1"), "done");
}

}  // namespace
