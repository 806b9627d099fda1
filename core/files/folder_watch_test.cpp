/*
 * Runs one FolderWatch against real folders through writes, a move, a removal, a dropped watch and
 * a deleted folder. Each TakeChanges call empties the queue, so an expectation sees only what
 * happened since the call before it, and the order of the steps matters.
 */
#include "core/files/folder_watch.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;
using Folders = std::set<std::string>;

std::string NewFolder(const std::string& name) {
  const std::string path = TempPath(name);
  mkdir(path.c_str(), 0700);
  return path;
}

// Which watched folders each kind of change reports; a change elsewhere reports none.
TEST(FolderWatchTest, ReportsTheWatchedFoldersThatChanged) {
  const std::string a = NewFolder("watch-a");
  const std::string b = NewFolder("watch-b");
  const std::string elsewhere = NewFolder("watch-elsewhere");
  // IN_DELETE is left out, which the unlink steps below rely on.
  FolderWatch watch(IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
  EXPECT_EQ(-1, watch.Fd()) << "made on first use";
  watch.WatchFolders({a, b, TempPath("missing")});
  ASSERT_GE(watch.Fd(), 0);
  EXPECT_TRUE(watch.Watches(a));
  EXPECT_TRUE(watch.Watches(b));
  EXPECT_FALSE(watch.Watches(TempPath("missing"))) << "a folder that is not there";
  EXPECT_EQ(Folders{}, watch.TakeChanges());

  WriteFileText(a + "/one.wav", "RIFF");
  EXPECT_EQ(Folders{a}, watch.TakeChanges());
  WriteFileText(elsewhere + "/two.wav", "RIFF");
  // The rename gives b a single IN_MOVED_TO; the write itself happened in an unwatched folder.
  ASSERT_EQ(0, rename((elsewhere + "/two.wav").c_str(), (b + "/two.wav").c_str()));
  EXPECT_EQ(Folders{b}, watch.TakeChanges()) << "moved in";
  WriteFileText(elsewhere + "/three.wav", "RIFF");
  EXPECT_EQ(Folders{}, watch.TakeChanges()) << "not watched";
  unlink((a + "/one.wav").c_str());
  EXPECT_EQ(Folders{}, watch.TakeChanges()) << "a removal is no event asked for";

  // A folder no longer asked for is dropped; one that goes away loses its watch and counts as a
  // change.
  watch.WatchFolders({b});
  EXPECT_FALSE(watch.Watches(a));
  WriteFileText(a + "/four.wav", "RIFF");
  // Dropping a leaves an IN_IGNORED report in the queue, which must not count as a change.
  EXPECT_EQ(Folders{}, watch.TakeChanges());
  // rmdir needs an empty folder, and this unlink goes unreported, so the change seen next comes
  // from the folder's own end.
  unlink((b + "/two.wav").c_str());
  ASSERT_EQ(0, rmdir(b.c_str()));
  EXPECT_EQ(Folders{b}, watch.TakeChanges());
  EXPECT_FALSE(watch.WatchesAny());
  // The new folder has the old path but no watch, so WatchFolders has to add it afresh.
  NewFolder("watch-b");
  watch.WatchFolders({b});
  WriteFileText(b + "/five.wav", "RIFF");
  EXPECT_EQ(Folders{b}, watch.TakeChanges()) << "watched again once made again";
}

}  // namespace
