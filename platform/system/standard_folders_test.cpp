/*
 * Checks folder lookup by changing the two things it reads, the XDG environment variables and the
 * user-dirs file in a temporary home, and then asking for folders by id. Lookups keep no state, so
 * each change shows in the very next call. Failures are checked together with the buffer they
 * leave behind.
 */
#include "platform/system/standard_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempHome;

std::string Search(int id) {
  char out[4096] = "junk";
  if (!sys::SearchPathForDirectory(id, out, sizeof out))
    return std::string("<none>") + out;
  return out;
}

void WriteUserDirs(const std::string& text) {
  std::ofstream(TempHome() + "/.config/user-dirs.dirs") << text;
}

TEST(StandardFoldersTest, BaseDirectoriesFollowXdg) {
  EXPECT_EQ(TempHome() + "/.local/share", Search(sys::kApplicationSupportDirectory));
  EXPECT_EQ(TempHome() + "/.cache", Search(sys::kCachesDirectory));
  EXPECT_EQ(TempHome() + "/Applications", Search(sys::kApplicationDirectory));
  EXPECT_EQ("<none>", Search(77));

  setenv("XDG_CACHE_HOME", "/var/cache/x//", 1);
  EXPECT_EQ("/var/cache/x", Search(sys::kCachesDirectory));
  setenv("XDG_CACHE_HOME", "not/absolute", 1);
  EXPECT_EQ(TempHome() + "/.cache", Search(sys::kCachesDirectory));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(TempHome() + "/.local/share", Search(sys::kApplicationSupportDirectory));
}

TEST(StandardFoldersTest, UserDirsFile) {
  EXPECT_EQ("<none>", Search(sys::kDocumentDirectory));  // no file
  // The relative download entry is refused for starting with neither $HOME nor "/"; the music
  // entry shows that blanks around "=" are skipped and \" becomes a plain quote.
  WriteUserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
      "XDG_DOWNLOAD_DIR=\"relative/ignored\"\n"
      "  XDG_MUSIC_DIR = \"/media/My \\\"Music\\\"\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(TempHome() + "/Papers", Search(sys::kDocumentDirectory));  // the last line wins
  EXPECT_EQ("<none>", Search(sys::kDownloadsDirectory));
  EXPECT_EQ("/media/My \"Music\"", Search(sys::kMusicDirectory));

  // "$HOME/" expands to the home folder plus a slash, which is then trimmed; in "$HOMEWORK" the
  // name runs on past $HOME, so the line is refused.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOMEWORK/x\"\n");
  EXPECT_EQ(TempHome(), Search(sys::kDocumentDirectory));
  EXPECT_EQ("<none>", Search(sys::kMusicDirectory));

  // The file is looked up in XDG_CONFIG_HOME.
  setenv("XDG_CONFIG_HOME", (TempHome() + "/elsewhere").c_str(), 1);
  EXPECT_EQ("<none>", Search(sys::kDocumentDirectory));
}

TEST(StandardFoldersTest, ResultsThatDoNotFitAreRefused) {
  // Eight bytes cannot hold the cache path, and the result must be empty, not cut short.
  char small[8] = "junk";
  EXPECT_FALSE(sys::SearchPathForDirectory(sys::kCachesDirectory, small, sizeof small));
  EXPECT_STREQ("", small);
  char home[4096];
  ASSERT_TRUE(sys::GetHomeFolder(home, sizeof home));
  EXPECT_EQ(TempHome(), home);
}

}  // namespace
