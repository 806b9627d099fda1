/*
 * Checks URL building, revealing, the settings commands and the device queries of system_info. The
 * OpenUrlTest cases replace the opener with a recorder, so no application starts and each case can
 * compare the last URL with the expected one. The settings command is the exception: it really
 * runs and leaves a marker file as proof. Files and folders are created under TempPath.
 */
#include "core/system/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/system/system_info.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WaitUntil;

// Records what would be handed to the opener.
class OpenUrlTest : public ::testing::Test {
 protected:
  // The recorder captures `this`, so TearDown has to restore the former opener before the fixture
  // is destroyed. It answers true, which lets the callers report success.
  void SetUp() override {
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override { opener_.Restore(); }
  std::string Last() const { return opened_.empty() ? "<none>" : opened_.back(); }
  std::vector<std::string> opened_;
  ScopedRestore opener_;
};

// The cases cover the branches of UrlToOpen: no scheme, a scheme of its own, a file URL and a
// plain path. "#" stays in a web address but turns into "%23" in a path, where it is part of the
// name.
TEST_F(OpenUrlTest, HostsPathsAndFileUrls) {
  struct Case {
    const char* text;
    const char* url;
  } cases[] = {
      {"example.invalid", "http://example.invalid"},
      {"example.invalid/a b", "http://example.invalid/a%20b"},
      {"https://example.invalid/q?x=1&y=[2]", "https://example.invalid/q?x=1&y=[2]"},
      {"file:///tmp/My Notes/a#1.txt", "file:///tmp/My%20Notes/a%231.txt"},
      {"/home/u/caf\xC3\xA9.wav", "file:///home/u/caf%C3%A9.wav"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenUrlOrPath(c.text)) << c.text;
    EXPECT_EQ(c.url, Last()) << c.text;
  }
  EXPECT_EQ(sizeof cases / sizeof cases[0], opened_.size());  // one opener call each
  EXPECT_FALSE(OpenUrlOrPath(""));
}

TEST_F(OpenUrlTest, MakeUrlEscapesOnlyWhatUrlsCannotHold) {
  struct Case {
    const char* text;
    const char* url;
  } cases[] = {
      {"http://h/a b:c/d", "http://h/a%20b:c/d"},
      {"http://h/ok!*'();:@&=+$,/?#[]", "http://h/ok!*'();:@&=+$,/?#[]"},
      {"http://h/%41", "http://h/%41"},                // a valid escape stays
      {"http://h/100% sure", "http://h/100%%20sure"},  // "%" is kept, the blank escaped
      {"\"quoted\" <x>", "\"quoted\"%20%3Cx%3E"},
  };
  for (const Case& c : cases) {
    LLongString url;
    MakeUrl(c.text, &url);
    EXPECT_STREQ(c.url, url.c_str()) << c.text;
  }
}

TEST_F(OpenUrlTest, RevealOpensTheContainingFolder) {
  const std::string folder = TempPath("Reveal Me");
  mkdir(folder.c_str(), 0700);
  // RevealInFinder looks at the disk: this file is the entry it selects when it is given the
  // folder itself.
  std::ofstream(folder + "/take.wav") << "x";
  ASSERT_TRUE(RevealInFinder((folder + "/take.wav").c_str()));
  EXPECT_EQ("file://" + TempPath("Reveal%20Me"), Last());
  ASSERT_TRUE(RevealInFinder(folder.c_str()));  // its file is selected: the folder opens
  EXPECT_EQ("file://" + TempPath("Reveal%20Me"), Last());

  const std::string onlyFolders = TempPath("outer");
  mkdir(onlyFolders.c_str(), 0700);
  mkdir((onlyFolders + "/inner").c_str(), 0700);
  // A subfolder and a link are both passed over as selections, so `selected` still equals the
  // folder when the search ends.
  symlink("inner", (onlyFolders + "/link").c_str());
  ASSERT_TRUE(RevealInFinder(onlyFolders.c_str()));  // nothing to select: the folder itself
  EXPECT_EQ("file://" + onlyFolders, Last());

  // A path too long for a path buffer is refused, not cut into the path of another folder.
  const std::string tooLong = folder + "/" + std::string(300, 'x') + "/take.wav";
  EXPECT_FALSE(RevealInFinder(tooLong.c_str()));
  // The last URL is unchanged because the refusal comes before the opener is reached.
  EXPECT_EQ("file://" + onlyFolders, Last());
}

TEST_F(OpenUrlTest, SettingsPanesRunTheirConfiguredCommand) {
  const std::string marker = TempPath("pane ran");
  // The marker's name holds a blank, so the quotes keep it one argument for touch.
  SettingsRegistry::SetUserString("Settings", "AccessibilitySettingsCommand",
                                  ("touch \"" + marker + "\"").c_str());
  ASSERT_TRUE(OpenAccessibilityPrivacyPane());
  // The command is started without waiting for it, so the marker may appear only after the call
  // has returned.
  EXPECT_TRUE(WaitUntil([&] { return access(marker.c_str(), F_OK) == 0; }));
  SettingsRegistry::SetUserString("Settings", "AccessibilitySettingsCommand", "");
  EXPECT_FALSE(OpenAccessibilityPrivacyPane());
  EXPECT_EQ(-1, RunKeyboardSettingsScript("SetFunctionKeys"));
  // Pane commands are spawned directly and leave no trace in the recorder.
  EXPECT_TRUE(opened_.empty());
}

TEST(SystemInfoTest, ProductNamesFromSysfs) {
  const std::string sysfs = TempPath("sys/devices/usb1");
  const std::string pedal = sysfs + "/1-1.2";
  const std::string bare = sysfs + "/1-1.3";
  const std::string unit = sysfs + "/fw0.0";
  const std::string other = sysfs + "/input7";
  // mkdir creates one level at a time, so parents are listed before their children.
  for (const std::string& folder :
       {TempPath("sys"), TempPath("sys/devices"), sysfs, pedal, bare, unit, other}) {
    mkdir(folder.c_str(), 0700);
  }
  std::ofstream(pedal + "/idVendor") << "05f3\n";
  std::ofstream(pedal + "/product") << "Foot Pedal 3\n";
  // This folder has the USB marker but no "product" file, so the expected name falls back to the
  // folder's own, "1-1.3".
  std::ofstream(bare + "/idVendor") << "05f3\n";
  std::ofstream(unit + "/specifier_id") << "0x00a02d\n";
  // The line end is two characters here; the name must be cut at the first, giving "Deck".
  std::ofstream(unit + "/model_name") << "Deck\r\n";
  std::ofstream(other + "/product") << "ignored: not a USB device\n";
  struct Case {
    std::string folder;
    const char* name;
  } cases[] = {{pedal, "Foot Pedal 3"},
               {pedal + "/", "Foot Pedal 3"},
               {bare, "1-1.3"},
               {unit, "Deck"},
               {other, "input7"}};
  for (const Case& c : cases) {
    // Starting from "junk" shows that the call replaces earlier content in the buffer.
    char name[260] = "junk";
    GetIoDeviceProductName(name, c.folder.c_str());
    EXPECT_STREQ(c.name, name) << c.folder;
  }
  char host[260] = "junk";
  char account[260] = "junk";
  EXPECT_FALSE(GetSystemMailSettings(host, account));
  EXPECT_STREQ("", host);
  EXPECT_STREQ("", account);
  EXPECT_TRUE(IsAccessibilityTrusted());
}

}  // namespace
