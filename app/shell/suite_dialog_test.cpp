/*
 * Checks how launches of suite tasks are counted in the settings, how search and program page
 * addresses are built, and which tabs are offered. The usage tests write through
 * RecordSuiteTaskUse and read back through Stored, so their exact counts need a SuiteUsage key
 * with no earlier launches in it. Tests that compare whole addresses first swap in test hosts,
 * which the named ScopedRestore holds until the test body ends.
 */
#include "app/shell/suite_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "platform/testing/scoped_restore.h"

namespace {

std::string Stored(const char* key, const char* name) {
  // The text leaves the local buffer as a std::string, so the checks compare characters, not
  // pointers.
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "", value);
  return value;
}

TEST(SuiteUsageTest, LaunchesOfOneTaskShareASubgroupPerTab) {
  RecordSuiteTaskUse("AudioEditor", "Audio", "Remove background noise", true);
  RecordSuiteTaskUse("AudioEditor", "Audio", "Remove background noise", false);
  RecordSuiteTaskUse("AudioEditor", "Popular", "Remove background noise", true);
  // The text is compared exactly: another letter case is another task.
  RecordSuiteTaskUse("AudioEditor", "Audio", "remove background noise", true);

  // Three of the four calls pass true and one passes false; the flag picks the total that grows,
  // while both kinds add to the same subgroup count.
  EXPECT_EQ("3", Stored("SuiteUsage", "ar"));
  EXPECT_EQ("1", Stored("SuiteUsage", "ai"));
  struct Group {
    const char* path;
    const char* tab;
    const char* text;
    const char* count;
  };
  const Group groups[] = {
      {"SuiteUsage/Links/1", "Audio", "Remove background noise", "2"},
      {"SuiteUsage/Links/2", "Popular", "Remove background noise", "1"},
      {"SuiteUsage/Links/3", "Audio", "remove background noise", "1"},
  };
  for (const Group& group : groups) {
    SCOPED_TRACE(group.path);
    EXPECT_EQ("AudioEditor", Stored(group.path, "lk"));
    EXPECT_EQ(group.tab, Stored(group.path, "lt"));
    EXPECT_EQ(group.text, Stored(group.path, "lf"));
    EXPECT_EQ(group.count, Stored(group.path, "lc"));
  }
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "SuiteUsage/Links/4"));
}

TEST(SuiteUsageTest, AMissingCountCountsAsNone) {
  SettingsRegistry::SetUserString("SuiteUsage/Links/1", "lk", "FrameCut");
  SettingsRegistry::SetUserString("SuiteUsage/Links/1", "lt", "Video");
  SettingsRegistry::SetUserString("SuiteUsage/Links/1", "lf", "Join video clips");
  // The three texts match the stored subgroup, which has no "lc" yet, so this launch must take the
  // count from none to 1.
  RecordSuiteTaskUse("FrameCut", "Video", "Join video clips", true);
  EXPECT_EQ("1", Stored("SuiteUsage/Links/1", "lc"));
}

TEST(SuiteSearchTest, KeywordsAreTrimmedAndEscaped) {
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("https://maker.test:8443"));
  struct Case {
    const char* keywords;
    const char* url;
  };
  // Blanks at the ends go and an inner one becomes %20. Escaping works on bytes, so the two-byte
  // UTF-8 letter gives %C3%A9. Keywords of blanks alone give no address at all.
  const Case cases[] = {
      {"  a b&c \t", "http://maker.test:8443/cgi-bin/search.exe?q=a%20b%26c&site=maker.test:8443"},
      {"Mix-it_1.0~!",
       "http://maker.test:8443/cgi-bin/search.exe?q=Mix-it_1.0~!&site=maker.test:8443"},
      {"\xc3\xa9/?",
       "http://maker.test:8443/cgi-bin/search.exe?q=%C3%A9%2F%3F&site=maker.test:8443"},
      {" \t ", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.url, SuiteSearchUrl(c.keywords)) << c.keywords;
}

TEST(SuiteSearchTest, LongKeywordsAreCutAtAWholeEscape) {
  const std::string url = SuiteSearchUrl(std::string(200, '&').c_str());
  const size_t start = url.find("q=") + 2;
  // The keywords' own ampersands are escaped as %26, so the first "&site=" found is the one that
  // ends the query.
  const std::string escaped = url.substr(start, url.find("&site=") - start);
  // An escape takes three characters: 86 of them make 258, and an 87th would need 261.
  EXPECT_EQ(258u, escaped.size()) << "86 whole escapes fit in 259 characters";
  EXPECT_EQ(0u, escaped.size() % 3);
}

TEST(SuiteProgramTest, PagesLieOnTheHostTheirNameSelects) {
  MakerHosts hosts = AllMakerHostsAt("http://one.test");
  // Only this host differs, so the second address shows which program uses it. It has no scheme,
  // yet both pages are expected under https.
  hosts.secondWeb = "two.test";
  ScopedRestore restore = SetMakerHostsForTesting(hosts);
  EXPECT_EQ("https://one.test/audioeditor/index.html?ref=orvantosuite",
            SuiteProgramPageUrl(*FindSuiteProgram("audioeditor")));
  EXPECT_EQ("https://two.test/discscribe/index.html?ref=orvantosuite",
            SuiteProgramPageUrl(*FindSuiteProgram("DiscScribe")));
}

TEST(SuiteProgramTest, EveryTaskNamesAProgramAndTheDictationTabNeedsThisProduct) {
  for (const SuiteTask& task : SuiteTasks())
    EXPECT_NE(nullptr, FindSuiteProgram(task.programKey)) << task.programKey;
  const std::vector<std::string> all = {"Popular",  "Audio",     "Dictation",  "Business", "Video",
                                        "Graphics", "Utilities", "Converters", "Music"};
  EXPECT_EQ(all, SuiteTabNames(true));
  std::vector<std::string> without = all;
  // Index 2 is "Dictation"; the other tabs must keep their order.
  without.erase(without.begin() + 2);
  EXPECT_EQ(without, SuiteTabNames(false));
}

}  // namespace
