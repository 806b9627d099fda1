/*
 * Runs the login agent through installing, checking and removing, and tests the property-list
 * reader it depends on. The agent tests work on the real agent path, the launch service and the
 * settings, and compare all three after each step. Each of them starts from what its own calls set
 * up, so the order of statements within a test matters. Helpers return the executable path, the
 * agent path and the disable setting as strings for direct comparison.
 */
#include "core/system/launch_agent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "core/settings/settings_registry.h"
#include "core/system/property_list.h"
#include "platform/launch/autostart_entry.h"
#include "platform/launch/launchctl.h"
#include "platform/system/bundle.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

using tarvel::test::TempPath;

std::string Executable() {
  char path[PATH_MAX];
  EXPECT_TRUE(sys::GetExecutablePath(path, sizeof path));
  return path;
}

std::string AgentFile() {
  char path[260];
  EXPECT_TRUE(LaunchAgent::GetFilePath(path));
  return path;
}

std::string Disabled() {
  char value[260];
  SettingsRegistry::GetUserString("Settings", "DisableLaunchAtLogin", "<none>", value);
  return value;
}

TEST(LaunchAgentTest, InstallWritesTheAgentAndStartsItAtLogin) {
  SettingsRegistry::SetUserString("Settings", "DisableLaunchAtLogin", "1");
  EXPECT_FALSE(LaunchAgent::IsLoaded());
  ASSERT_TRUE(LaunchAgent::Install());
  EXPECT_EQ("<none>", Disabled());
  const std::string file = AgentFile();
  EXPECT_EQ(launch::LaunchAgentsFolder() + "/com.Orvanto.tarvel.plist", file);
  // The whole text is compared, so a change to the layout or key order in BuildPlistText has to be
  // made here too.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "\t<key>Label</key>\n\t<string>com.Orvanto.tarvel</string>\n"
      "\t<key>ProgramArguments</key>\n\t<array>\n\t\t<string>" +
          Executable() +
          "</string>\n\t</array>\n"
          "\t<key>KeepAlive</key>\n\t<false/>\n\t<key>RunAtLoad</key>\n\t<true/>\n"
          "</dict>\n</plist>\n",
      ReadFileText(file));
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);
  EXPECT_TRUE(LaunchAgent::IsValid(file.c_str()));
  EXPECT_TRUE(LaunchAgent::IsLoaded());
  // Loading also produces an autostart entry, whose Exec line must hold the quoted executable
  // path. Remove has to make this entry disappear along with the agent file.
  const std::string entry = ReadFileText(launch::AutostartEntryPath("com.Orvanto.tarvel"));
  EXPECT_NE(std::string::npos, entry.find("Exec=\"" + Executable() + "\"\n")) << entry;

  ASSERT_TRUE(LaunchAgent::Remove());
  EXPECT_EQ("1", Disabled());
  EXPECT_EQ("<missing>", ReadFileText(file));
  EXPECT_EQ("<missing>", ReadFileText(launch::AutostartEntryPath("com.Orvanto.tarvel")));
  EXPECT_FALSE(LaunchAgent::IsLoaded());
  EXPECT_FALSE(LaunchAgent::Remove());  // nothing left to delete
}

TEST(LaunchAgentTest, ValidityRules) {
  const std::string plist = TempPath("agent.plist");
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  // Rewrites the same file with the given values and returns the verdict on it. The two flags are
  // passed as element names, so "false" becomes the element <false/>.
  auto write = [&](const std::string& label, const std::string& program, const char* keepAlive,
                   const char* runAtLoad) {
    std::ofstream(plist) << head << "<key>Label</key><string>" << label
                         << "</string><key>ProgramArguments</key><array><string>" << program
                         << "</string></array><key>KeepAlive</key><" << keepAlive
                         << "/><key>RunAtLoad</key><" << runAtLoad << "/></dict></plist>";
    return LaunchAgent::IsValid(plist.c_str());
  };
  const std::string label = sys::kBundleIdentifier;
  // This is the one accepted combination; each of the next four cases changes a single value of
  // it, so a failure points to the rule that broke.
  EXPECT_TRUE(write(label, Executable(), "false", "true"));
  EXPECT_FALSE(write(label, Executable(), "false", "false"));  // RunAtLoad false
  EXPECT_FALSE(write(label, Executable(), "true", "true"));
  EXPECT_FALSE(write("com.other", Executable(), "false", "true"));
  EXPECT_FALSE(write(label, "/bin/other", "false", "true"));
  std::ofstream(plist) << head << "<key>Label</key>";  // cut short
  EXPECT_FALSE(LaunchAgent::IsValid(plist.c_str()));
  EXPECT_FALSE(LaunchAgent::IsValid(TempPath("missing.plist").c_str()));
}

TEST(LaunchAgentTest, AgentThatIsNotLoadedIsRemoved) {
  ASSERT_TRUE(LaunchAgent::Install());
  // Unloading behind the class's back leaves the file in place with its label unlisted, which is
  // the state that makes IsLoaded call Remove. The missing file and the "1" below are the traces
  // of that call.
  ASSERT_EQ(launch::kLaunchctlOk, launch::Unload(sys::kBundleIdentifier));
  EXPECT_FALSE(LaunchAgent::IsLoaded());
  EXPECT_EQ("<missing>", ReadFileText(AgentFile()));
  EXPECT_EQ("1", Disabled());

  // Loaded, but its file no longer runs at load: not counted as loaded.
  ASSERT_TRUE(LaunchAgent::Install());
  std::string text = ReadFileText(AgentFile());
  // The written file has <false/> for KeepAlive and <true/> for RunAtLoad, so the first match is
  // the RunAtLoad value; 7 is the length of "<true/>". The label is still listed, so IsLoaded gets
  // as far as IsValid and fails there.
  text.replace(text.find("<true/>"), 7, "<false/>");
  std::ofstream(AgentFile()) << text;
  EXPECT_FALSE(LaunchAgent::IsLoaded());
}

TEST(PropertyListTest, ReadsStringsBooleansAndArrays) {
  const std::string path = TempPath("p.plist");
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                         "  <key>A</key> <string>x &amp; y</string>\n"
                         "  <key>B</key> <true/>\n"
                         "  <key>C</key> <array><string>one</string><false/><string>3</string>"
                         "</array>\n  <key>D</key> <integer>4</integer>\n</dict>\n</plist>\n";
  PropertyList plist;
  ASSERT_TRUE(ReadPropertyListFile(&plist, path.c_str()));
  LLongString text;
  ASSERT_TRUE(plist.GetString("A", &text));
  EXPECT_STREQ("x & y", text.c_str());
  bool value = false;
  ASSERT_TRUE(plist.GetBool("B", &value));
  EXPECT_TRUE(value);
  // A key that exists with another type fails just like a missing one: "A" is a string, and "D"
  // below is an integer.
  EXPECT_FALSE(plist.GetBool("A", &value));
  EXPECT_FALSE(plist.GetString("D", &text));
  EXPECT_FALSE(plist.GetString("Z", &text));
  // Array indexes count elements of every type. The <false/> at index 1 keeps its place, so "3" is
  // at index 2, index 1 fails as a non-string and index 3 is past the end.
  ASSERT_TRUE(plist.GetArrayString("C", 2, &text));
  EXPECT_STREQ("3", text.c_str());
  EXPECT_FALSE(plist.GetArrayString("C", 1, &text));
  EXPECT_FALSE(plist.GetArrayString("C", 3, &text));

  PropertyList again;
  // A list with two top-level dictionaries is refused, and so is a root element with another name.
  std::ofstream(path) << "<plist><dict/><dict/></plist>";
  EXPECT_FALSE(ReadPropertyListFile(&again, path.c_str()));
  std::ofstream(path) << "<notplist><dict/></notplist>";
  EXPECT_FALSE(ReadPropertyListFile(&again, path.c_str()));
}

}  // namespace
