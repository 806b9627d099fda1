/*
 * Exercises the two folder makers on a real file system, checking that missing parents are created
 * and that the levels inspected have mode 0700. The two differ on a folder that already exists:
 * CreateFolderPath returns false for it, MakeAppDataSubfolder returns true and still fills in the
 * path.
 */
#include "core/files/app_data_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_home.h"

namespace {

bool IsFolder(const std::string& path, mode_t* mode = nullptr) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  // Left unwritten on failure, so a caller that reuses one variable for several folders must check
  // the returned bool too, or it compares the previous folder's mode.
  if (mode)
    *mode = info.st_mode & 0777;
  return true;
}

TEST(CreateFolderPath, MakesMissingParentsAndReportsAnExistingFolderAsFalse) {
  const std::string deep = tarvel::test::TempPath("missing/one/two/three");
  EXPECT_TRUE(CreateFolderPath(deep.c_str()));
  mode_t mode = 0;
  EXPECT_TRUE(IsFolder(deep, &mode));
  EXPECT_EQ(mode, 0700u);
  EXPECT_TRUE(IsFolder(tarvel::test::TempPath("missing/one"), &mode));
  EXPECT_EQ(mode, 0700u);
  EXPECT_FALSE(CreateFolderPath(deep.c_str()));
  EXPECT_FALSE(CreateFolderPath(""));
}

TEST(MakeAppDataSubfolder, MakesAPrivateFolderUnderTheApplicationData) {
  char out[260];
  ASSERT_TRUE(MakeAppDataSubfolder("Logs", out));
  const std::string expected = std::string(getenv("XDG_DATA_HOME")) + "/Tarvel/Logs";
  EXPECT_EQ(std::string(out), expected);
  mode_t mode = 0;
  EXPECT_TRUE(IsFolder(expected, &mode));
  EXPECT_EQ(mode, 0700u);
  ASSERT_TRUE(MakeAppDataSubfolder("Logs", out));  // an existing folder is no error
  EXPECT_EQ(std::string(out), expected);
}

}  // namespace
