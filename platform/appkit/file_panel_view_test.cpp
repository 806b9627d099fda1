#include "platform/appkit/file_panel_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace appkit {
namespace {

std::vector<std::string> ListedNames(const std::string& folder,
                                     const std::vector<std::string>& types,
                                     bool withFiles) {
  std::vector<std::string> names;
  for (const FileListEntry& entry : ListFolderForPanel(folder, types, withFiles))
    names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  return names;
}

TEST(FilePanelViewTest, TheListHoldsFoldersAndTheAllowedTypesSortedIgnoringCase) {
  const std::string folder = tarvel::test::TempPath("listed");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/beta").c_str(), 0700);
  mkdir((folder + "/.git").c_str(), 0700);
  for (const char* name : {"Alpha.WAV", "c.mp3", "d.txt", ".e.wav", "noext", "wav"})
    std::ofstream(folder + "/" + name) << "x";
  struct Case {
    std::vector<std::string> types;
    bool withFiles;
    std::vector<std::string> names;
  } cases[] = {
      {{"wav", "mp3"}, true, {"Alpha.WAV", "beta/", "c.mp3"}},
      {{}, true, {"Alpha.WAV", "beta/", "c.mp3", "d.txt", "noext", "wav"}},
      {{"wav"}, false, {"beta/"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.names, ListedNames(folder, c.types, c.withFiles)) << c.names.size();
  EXPECT_TRUE(ListFolderForPanel(folder + "/missing", {}, true).empty());
}

TEST(FilePanelViewTest, TheFolderPopUpHoldsTheFolderAndItsParents) {
  EXPECT_EQ((std::vector<std::string>{"/a/b", "/a", "/"}), FolderChain("/a/b/"));
  EXPECT_EQ((std::vector<std::string>{"/a", "/"}), FolderChain("/a"));
  EXPECT_EQ((std::vector<std::string>{"/"}), FolderChain("/"));
}

}  // namespace
}  // namespace appkit
