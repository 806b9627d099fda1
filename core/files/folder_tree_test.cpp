/*
 * Checks the two folder iterators, the tree operations built on folder walks, and the rule that
 * names the data files a copy may replace. The tree tests share a fixture that builds a small tree
 * with a link leading out of it, and then look both at the tree and at the folder behind the link.
 * Results are read back from the disk, because the copy and chmod functions return nothing.
 */
#include "core/files/folder_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/files/refreshed_data_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::WriteFileText;

using tarvel::test::TempPath;

// Looks at the entry itself, so a link counts as existing whether or not its target does; a link
// copied by mistake would therefore be noticed.
bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// ASSERT_EQ needs a function that returns void, and a failure leaves only this helper: the calling
// test is marked as failed but runs on.
void MakeFolder(const std::string& path) {
  ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << path;
}

// Sorts the names because a folder lists its entries in no fixed order. It takes the base iterator
// by reference, so the same loop serves both kinds.
std::vector<std::string> List(DirIterator& it, const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  for (bool more = it.Open(folder.c_str(), pattern); more; more = it.NextMatch())
    names.push_back(it.Name());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DirIteratorTest, PatternIteratorSkipsDotsAndMacMetadata) {
  std::string folder = TempPath("d");
  MakeFolder(folder);
  MakeFolder(folder + "/__MACOSX");
  WriteFileText(folder + "/__MACOSX.txt", "");
  WriteFileText(folder + "/A.TXT", "");
  WriteFileText(folder + "/b.wav", "");
  DirIterator it;
  // The pattern "*.txt" finds "A.TXT", so case does not count, and it passes over "__MACOSX.txt"
  // although the ending fits.
  EXPECT_EQ(std::vector<std::string>{"A.TXT"}, List(it, folder, "*.txt"));
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "b.wav"}), List(it, folder, "*"));

  FileWalkIterator walk;
  // The pattern "*.none" fits no entry, yet the whole folder comes back: this iterator ignores its
  // pattern and reports the dot entries too, which its callers must filter out.
  EXPECT_EQ((std::vector<std::string>{".", "..", "A.TXT", "__MACOSX", "__MACOSX.txt", "b.wav"}),
            List(walk, folder, "*.none"));
}

TEST(DirIteratorTest, OpenPathAndFailures) {
  std::string folder = TempPath("d");
  MakeFolder(folder);
  WriteFileText(folder + "/one.dat", "");
  WriteFileText(folder + "/two.dat", "");
  DirIterator it;
  // Opening the path of a file yields that file alone: "one.dat" beside it is not reported, and
  // the name is empty once the walk has ended.
  ASSERT_TRUE(it.OpenPath((folder + "/two.dat").c_str()));
  EXPECT_STREQ("two.dat", it.Name());
  EXPECT_FALSE(it.NextMatch());
  EXPECT_STREQ("", it.Name());

  ASSERT_TRUE(it.OpenPath(folder.c_str()));
  EXPECT_STREQ("*", it.Pattern());

  EXPECT_FALSE(it.Open((folder + "/missing").c_str(), "*"));
  EXPECT_FALSE(it.Open((folder + "/one.dat").c_str(), "*"));  // not a folder
  // False can also mean that the folder was readable but held no match, so callers cannot take it
  // for an error.
  EXPECT_FALSE(it.Open(folder.c_str(), "*.wav"));             // nothing accepted
}

// A tree with a link that points out of it, at a folder whose content must survive.
class FolderTreeTest : public ::testing::Test {
 protected:
  // The link lies in "sub", one level down, so the operations meet it while recursing and not at
  // the path they were given.
  void SetUp() override {
    outside_ = TempPath("outside");
    MakeFolder(outside_);
    WriteFileText(outside_ + "/precious", "keep", 0600);
    tree_ = TempPath("tree");
    MakeFolder(tree_);
    MakeFolder(tree_ + "/sub");
    MakeFolder(tree_ + "/sub/deeper");
    WriteFileText(tree_ + "/top.txt", "top");
    WriteFileText(tree_ + "/sub/deeper/leaf.txt", "leaf");
    ASSERT_EQ(0, symlink(outside_.c_str(), (tree_ + "/sub/link").c_str()));
  }

  // The folder behind the link, which must keep its mode 0700 and its file "precious" with the
  // text "keep" and mode 0600.
  std::string outside_;
  std::string tree_;
};

TEST_F(FolderTreeTest, DeleteRemovesEverythingButNeverFollowsLinks) {
  EXPECT_TRUE(DeleteFolderRecursive(tree_.c_str()));
  EXPECT_FALSE(EntryExists(tree_));
  EXPECT_EQ("keep", ReadFileText(outside_ + "/precious"));
  EXPECT_FALSE(DeleteFolderRecursive(""));
  EXPECT_FALSE(DeleteFolderRecursive(TempPath("missing").c_str()));
}

TEST_F(FolderTreeTest, DeleteTreeAlsoLeavesLinkTargets) {
  EXPECT_TRUE(DeleteFolderTree(tree_.c_str()));
  EXPECT_FALSE(EntryExists(tree_));
  EXPECT_EQ("keep", ReadFileText(outside_ + "/precious"));
}

// Here the path given is itself a link to a full tree. The call must fail, and "top.txt" must
// still be readable, which shows that the tree was not emptied through the link.
TEST_F(FolderTreeTest, DeleteThroughALinkDeletesNothing) {
  std::string link = TempPath("link");
  ASSERT_EQ(0, symlink(tree_.c_str(), link.c_str()));
  EXPECT_FALSE(DeleteFolderRecursive(link.c_str()));
  EXPECT_EQ("top", ReadFileText(tree_ + "/top.txt"));
}

TEST_F(FolderTreeTest, DeleteContentsKeepsSubfolders) {
  // "sub" stays, so the folder cannot be removed and the result is false, yet "top.txt" is already
  // gone: a false result does not mean that nothing was deleted.
  EXPECT_FALSE(DeleteFolderContentsAndFolder(tree_.c_str()));
  EXPECT_FALSE(EntryExists(tree_ + "/top.txt"));
  EXPECT_TRUE(EntryExists(tree_ + "/sub/deeper/leaf.txt"));
  std::string flat = TempPath("flat");
  MakeFolder(flat);
  WriteFileText(flat + "/a", "a");
  EXPECT_TRUE(DeleteFolderContentsAndFolder(flat.c_str()));
  EXPECT_FALSE(EntryExists(flat));
}

TEST_F(FolderTreeTest, ChmodOpensTheTreeButNotLinkTargets) {
  ChmodTreeWorldWritable(tree_.c_str());
  struct stat info;
  for (const std::string& path : {tree_, tree_ + "/top.txt", tree_ + "/sub/deeper/leaf.txt"}) {
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0777u, info.st_mode & 0777) << path;
  }
  // These are the modes set when the fixture was built; a chmod that went through the link would
  // have turned 0700 into 0777.
  ASSERT_EQ(0, stat((outside_ + "/precious").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  ASSERT_EQ(0, stat(outside_.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST_F(FolderTreeTest, CopyOverwriteCopiesFilesAndFoldersOnly) {
  // Neither "new" nor "parents" exists yet, so the copy has to make the whole chain of folders
  // first.
  std::string destination = TempPath("new/parents/copy");
  CopyFolderTreeOverwrite(tree_.c_str(), destination.c_str());
  EXPECT_EQ("top", ReadFileText(destination + "/top.txt"));
  EXPECT_EQ("leaf", ReadFileText(destination + "/sub/deeper/leaf.txt"));
  EXPECT_FALSE(EntryExists(destination + "/sub/link"));

  WriteFileText(tree_ + "/top.txt", "changed");
  CopyFolderTreeOverwrite(tree_.c_str(), destination.c_str());
  EXPECT_EQ("changed", ReadFileText(destination + "/top.txt"));

  CopyFolderTreeOverwrite(TempPath("missing").c_str(), TempPath("never").c_str());
  // The source is checked before the destination is made, so a missing source leaves no empty
  // folder behind.
  EXPECT_FALSE(EntryExists(TempPath("never")));
}

// Covers the three outcomes for a file: "Welcome.wav" exists and is on the refreshed list, so it
// is replaced; "Settings.dat" exists and is not on it, so the user's text stays; "Extra.dat" is
// new to the user and is copied without consulting the list.
TEST(CopyFolderTreeTest, ReplacesOnlyRefreshedDataFiles) {
  std::string root = TempPath("shipped");
  MakeFolder(root);
  MakeFolder(root + "/Current");
  WriteFileText(root + "/Current/Welcome.wav", "new welcome");
  WriteFileText(root + "/Current/Settings.dat", "new settings");
  WriteFileText(root + "/Current/Extra.dat", "extra");
  std::string user = TempPath("user");
  MakeFolder(user);
  MakeFolder(user + "/Current");
  WriteFileText(user + "/Current/Welcome.wav", "old welcome");
  WriteFileText(user + "/Current/Settings.dat", "user settings");

  // The source modes 0755 and 0666 differ from the requested 0600, and the user's 0640 differs
  // from all three, so a mode taken from the wrong place would show.
  chmod((root + "/Current/Welcome.wav").c_str(), 0755);
  chmod((root + "/Current/Extra.dat").c_str(), 0666);
  chmod((user + "/Current/Settings.dat").c_str(), 0640);

  // Root and source are the same folder here, so the paths put to the rule start with "Current/".
  CopyFolderTree(root.c_str(), root.c_str(), user.c_str(), 0600);
  EXPECT_EQ("new welcome", ReadFileText(user + "/Current/Welcome.wav"));
  EXPECT_EQ("user settings", ReadFileText(user + "/Current/Settings.dat"));
  EXPECT_EQ("extra", ReadFileText(user + "/Current/Extra.dat"));
  // The copies, replaced or new, get the mode asked for; the user's kept file keeps its own.
  for (const auto& [name, mode] : {std::pair{"Welcome.wav", 0600u}, std::pair{"Extra.dat", 0600u},
                                   std::pair{"Settings.dat", 0640u}}) {
    struct stat info;
    ASSERT_EQ(0, stat((user + "/Current/" + name).c_str(), &info)) << name;
    // The mask 07777 takes in the set-user-id, set-group-id and sticky bits, so a stray one of
    // these would fail too.
    EXPECT_EQ(mode, info.st_mode & 07777) << name;
  }
}

TEST(RefreshedDataFileTest, Rows) {
  EXPECT_TRUE(IsRefreshedDataFile("Status/Template.doc"));
  EXPECT_TRUE(IsRefreshedDataFile("Current/Welcome.wav"));
  EXPECT_TRUE(IsRefreshedDataFile("Current/Welcome.dat"));
  EXPECT_FALSE(IsRefreshedDataFile("Current/Welcome.doc"));
  EXPECT_FALSE(IsRefreshedDataFile("Status/Welcome.wav"));
  // A leading "/" is refused, which is why the copy strips the slash after the root before it
  // asks.
  EXPECT_FALSE(IsRefreshedDataFile("/Current/Welcome.wav"));
  EXPECT_FALSE(IsRefreshedDataFile("Current/Welcome.wav2"));
  // The separator has to be a real "/"; another character in its place does not match.
  EXPECT_FALSE(IsRefreshedDataFile("CurrentXWelcome.wav"));
}

}  // namespace
