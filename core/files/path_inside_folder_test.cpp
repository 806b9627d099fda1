#include "core/files/path_inside_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// home/f/sub/file, home/foo, home/f/out -> home/foo, home/in -> home/f/sub
class PathInsideFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(TempPath("f").c_str(), 0700));
    ASSERT_EQ(0, mkdir(TempPath("f/sub").c_str(), 0700));
    ASSERT_EQ(0, mkdir(TempPath("foo").c_str(), 0700));
    FILE* file = fopen(TempPath("f/sub/file").c_str(), "w");
    ASSERT_NE(nullptr, file);
    fclose(file);
    ASSERT_EQ(0, symlink(TempPath("foo").c_str(), TempPath("f/out").c_str()));
    ASSERT_EQ(0, symlink(TempPath("f/sub").c_str(), TempPath("in").c_str()));
  }
};

TEST_F(PathInsideFolderTest, ComparesWhereThePathReallyLies) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"f", true},  // the folder itself
      {"f/sub", true},
      {"f/sub/file", true},
      {"f/sub/", true},
      {"f/sub/..", true},        // that is f again
      {"f/sub/new-file", true},  // not made yet
      {"f/new/deeper/x", true},
      {"foo", false},  // shares the name's beginning only
      {"foo/x", false},
      {"f/../foo/x", false},       // leaves by ".."
      {"f/new/../../foo", false},  // ".." among parts that do not exist
      {"f/out/x", false},          // a link that leads out
      {"in/file", true},           // a link from outside that leads in
      {"f/sub/file/x", false},     // a file used as a folder
  };
  const std::string folder = TempPath("f");
  for (const Case& c : cases) {
    EXPECT_EQ(c.inside, IsPathInsideFolder(TempPath(c.path).c_str(), folder.c_str())) << c.path;
  }
  EXPECT_FALSE(IsPathInsideFolder(TempPath("f/sub").c_str(), TempPath("nothing").c_str()));
  EXPECT_FALSE(IsPathInsideFolder("", folder.c_str()));
  EXPECT_FALSE(IsPathInsideFolder(nullptr, folder.c_str()));
  EXPECT_TRUE(IsPathInsideFolder(folder.c_str(), "/"));
}

TEST_F(PathInsideFolderTest, RelativePathsStartAtTheWorkingFolder) {
  char saved[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(TempPath("f/sub").c_str()));
  const std::string folder = TempPath("f");
  EXPECT_TRUE(IsPathInsideFolder("file", folder.c_str()));
  EXPECT_TRUE(IsPathInsideFolder("not-yet", folder.c_str()));
  EXPECT_TRUE(IsPathInsideFolder(".", folder.c_str()));
  EXPECT_FALSE(IsPathInsideFolder("../../foo", folder.c_str()));
  EXPECT_TRUE(IsPathInsideFolder("file", "."));
  ASSERT_EQ(0, chdir(saved));
}

}  // namespace
