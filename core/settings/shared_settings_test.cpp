/*
 * Checks the shared settings file through GetValue and SetValue and by reading its XML text
 * directly. The fixture finds the file's path before each test and skips the test when that lies
 * in the machine's folder, so only the user's own file is changed. The tests cover its location,
 * its layout and mode, and the refusal to rewrite a damaged file.
 */
#include "core/settings/shared_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/files/path.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

using tarvel::test::ReadFileText;

namespace {

class SharedSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedSettings::GetFilePath(path_));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (std::string(path_).rfind(SharedSettings::kMachineFolder, 0) == 0)
      GTEST_SKIP() << "the machine's shared folder is writable here; not touching it";
  }
  char path_[kPathSize] = {};
};

std::string Value(const char* section, const char* key) {
  // GetValue takes a bare pointer and relies on the caller to provide 260 bytes.
  char out[260];
  SharedSettings::GetValue(section, key, "<none>", out);
  return out;
}

TEST_F(SharedSettingsTest, FileLivesInTheUsersSharedFolder) {
  EXPECT_EQ(std::string(path_),
            tarvel::test::TempHome() + "/.local/share/Tarvel/Shared/SharedSettings.xml");
}

TEST_F(SharedSettingsTest, ValuesAreElementsPerSectionAndKey) {
  EXPECT_EQ(Value("Server", "Url"), "<none>");
  // The ampersand and quotes must be escaped in an attribute and come back unchanged.
  ASSERT_TRUE(SharedSettings::SetValue("Server", "Url", "https://a/?x=1&y=\"2\""));
  ASSERT_TRUE(SharedSettings::SetValue("Server", "Port", "21"));
  ASSERT_TRUE(SharedSettings::SetValue("Other", "Url", "o"));
  // Setting the same key again must replace "21", not add a second element.
  ASSERT_TRUE(SharedSettings::SetValue("Server", "Port", "22"));
  EXPECT_EQ(Value("Server", "Url"), "https://a/?x=1&y=\"2\"");
  EXPECT_EQ(Value("Server", "Port"), "22");
  EXPECT_EQ(Value("Other", "Url"), "o");
  EXPECT_EQ(Value("server", "Url"), "<none>") << "names are case-sensitive";
  std::string text = ReadFileText(path_);
  // Position 0 means that the file starts with the first section, without an XML declaration.
  EXPECT_EQ(text.find("<Server>"), 0u) << text;
  EXPECT_NE(text.find("<Port value=\"22\"/>"), std::string::npos) << text;
  EXPECT_EQ(text.find("value=\"21\""), std::string::npos) << text;
  struct stat info;
  ASSERT_EQ(stat(path_, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "private when it lives in the user's folder";
}

TEST_F(SharedSettingsTest, AFileWithASyntaxErrorIsLeftAsItIs) {
  const char* const damaged[] = {
      "<Updates>\n  <LastCheck value=\"2026-01-02\"/:\n  <Channel value/\"stable>\n</Updates>\n",
      "<Updates>\n  <LastCheck value=\"1\"/>\n</Licence>\n",
      "<Updates>\n  <LastCheck value=\"1\"/>\n<Licence <Key value=\"2\"/>\n</Licence>\n",
      // Names the parser reads through quotes: written back, they would read as other elements.
      "<Updates>\n  <LastCheck value=  \"2026-01-02\"/>\n</Updates>\n",
      "<?xml version=\"1.0\"?>\n<Channel=\"Name=\"A&amp;B\"/>\n<Licence/>&amp;B\"/>\n",
  };
  for (const char* text : damaged) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before SetValue loads it.
    std::ofstream(path_, std::ios::trunc) << text;
    EXPECT_FALSE(SharedSettings::SetValue("Updates", "LastCheck", "2")) << text;
    EXPECT_EQ(ReadFileText(path_), text);
  }
}

}  // namespace
