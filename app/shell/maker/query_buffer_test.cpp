/*
 * Compares the generated query strings and page addresses with fixed expected text. StandardQuery
 * and UsageParams each build one part in a full-size buffer, and the last test uses them again to
 * check a whole help address. Usage counts come from a table that installs itself for its own
 * lifetime; the other values are set in the settings registry. Random picks are made predictable
 * by leaving at most one candidate. Hosts, clock, system versions and the function that opens
 * addresses are replaced so that nothing depends on the computer.
 */
#include "app/shell/maker/query_buffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/maker_links.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "gui/help/help_topics.h"
#include "platform/system/bundle.h"
#include "platform/system/os_version.h"
#include "platform/system/system_release.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// A usage-count table filled by the test.
class TestUsageCounts : public LUsageCountTable {
 public:
  explicit TestUsageCounts(std::vector<UsageCountEntry> entries) : entries_(std::move(entries)) {
    // Done in the body, after entries_ is filled, so the global pointer never leads to a table
    // that is not ready.
    LUsageCountTable::Install(this);
  }
  // Takes the pointer back before the entries go, so that no later query reads a destroyed table.
  ~TestUsageCounts() { LUsageCountTable::Install(nullptr); }
  size_t EntryCount() const override { return entries_.size(); }
  UsageCountEntry Entry(size_t index) const override { return entries_[index]; }

 private:
  std::vector<UsageCountEntry> entries_;
};

// Numbers are stored as text as well; "3" for HelpOpens comes back through GetUserInt as help=3.
void Set(const char* key, const char* name, const char* value) {
  SettingsRegistry::SetUserString(key, name, value);
}

std::string StandardQuery() {
  char data[kQueryBufferBytes];
  QueryBuffer query(data, kQueryBufferCapacity);
  query.AppendStandardQuery();
  // The return below builds a string from a plain char array, so the NUL must be in place first.
  query.Terminate();
  return data;
}

std::string UsageParams() {
  char data[kQueryBufferBytes];
  QueryBuffer query(data, kQueryBufferCapacity);
  query.AppendUsageParams();
  query.Terminate();
  return data;
}

TEST(QueryStrings, StandardQueryGoldenStrings) {
  // A fixed identifier keeps AppendStandardQuery from making a new one, which the expected text
  // could not foresee.
  Set("Software", "IID", "ABCDEFGHIJKL");
  // The system's version sent is the kernel's; the one the program branches on stays 14.0.0.
  const ScopedRestore os = sys::SetOsVersionForTesting(14, 0, 0);
  // Only the three leading numbers are sent: "6.1.0-18-amd64" becomes 6.1.0.
  const ScopedRestore kernel = sys::SetSystemReleaseForTesting(nullptr, "6.1.0-18-amd64");
  EXPECT_EQ(
      "?software=Tarvel&appname=Tarvel%20Transcription&version=0.1LINUX&appbits=64&base=tarvel"
      "&domain=orvanto&pclass=plus&instby=dl&iid=ABCDEFGHIJKL&help=0&osver=6.1.0",
      StandardQuery())
      << "an empty Ref and SVar are left out";
  Set("Software", "Ref", "r1");
  Set("Software", "SVar", "v2");
  Set("Software", "InstalledBy", "mas");
  Set("Software", "HelpOpens", "3");
  EXPECT_EQ(
      "?software=Tarvel&appname=Tarvel%20Transcription&version=0.1LINUX&appbits=64&base=tarvel"
      "&domain=orvanto&pclass=plus&ref=r1&instby=mas&iid=ABCDEFGHIJKL&help=3&osver=6.1.0"
      "&svar=v2",
      StandardQuery());
}

TEST(QueryStrings, UsageParamsGoldenStrings) {
  struct Case {
    const char* name;
    std::vector<UsageCountEntry> table;
    const char* expected;
  };
  // 0x12345 loses its top digit because the id field has four hex digits, and 300 is capped at
  // 255, written FF. In the second case the id 0 comes first, so the entry behind it is not
  // reached.
  const Case cases[] = {
      {"a count of 300 is sent as FF", {{0x12345, 300}}, "&usage=2345FF"},
      {"a first entry with id 0 sends no usage", {{0, 5}, {7, 9}}, ""},
      {"an empty table sends no usage", {}, ""},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so no table is installed for the checks after it and they
    // show no usage.
    TestUsageCounts table(c.table);
    EXPECT_EQ(c.expected, UsageParams()) << c.name;
  }
  // The statistics: "LastFailed" is never picked, a choice statistic always is.
  Set("UsageStats", "LastFailed", "4");
  Set("UsageStats", "LastFailedReason", "4");
  Set("UsageStatsChoice", "Pedal", "2");
  Set("Settings", "DaysUsedProgram", "6");
  Set("Settings", "UsedKeys", "F9 F10");
  // Repeated because the picks are random. Both names in UsageStats are excluded, so that group
  // adds nothing in any round, and "Pedal" is the only choice.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ("&usechoice=Pedal%282%29&daysusedprogram=6&usedkeys=F9%20F10", UsageParams());
  }
  // Now the one name in its group that is not excluded, so the random pick has a single outcome.
  Set("UsageStats", "Open", "12");
  EXPECT_EQ("&usagestats=Open%2812%29&usechoice=Pedal%282%29&daysusedprogram=6&usedkeys=F9%20F10",
            UsageParams());
}

TEST(QueryStrings, DaysSinceInstall) {
  // Starts at -1 to show that the function writes 0 even when it answers false.
  int days = -1;
  EXPECT_FALSE(GetDaysSinceInstall(days));
  EXPECT_EQ(0, days) << "no install date sends days 0";
  const ScopedRestore now = SetMakerNowForTesting(1'700'000'000);
  Set("Settings", "InstallDateFirst", std::to_string(1'700'000'000 - 3 * 86400 - 50000).c_str());
  EXPECT_TRUE(GetDaysSinceInstall(days));
  EXPECT_EQ(4, days) << "rounded";
}

TEST(QueryStrings, PrivateNetworkClass) {
  struct Case {
    uint32_t address;
    const char* expected;
  };
  // The first octets are 10, 172, 192, 127, 0 and 224; the last three lie outside the class
  // ranges.
  const Case cases[] = {{0x0A000005, "A"}, {0xAC100001, "B"}, {0xC0A80102, "C"},
                        {0x7F000001, ""},  {0, ""},           {0xE0000001, ""}};
  for (const Case& c : cases)
    EXPECT_STREQ(c.expected, PrivateNetworkClass(c.address)) << std::hex << c.address;
}

TEST(QueryStrings, LongTextIsCutAtTheCapacity) {
  // Of the 40 bytes, 16 take text and the one at index 16 takes the NUL, so the 23 from index 17
  // on must still be '#'.
  std::string data(40, '#');
  QueryBuffer query(data.data(), 16);
  query.AppendFormat("%s", std::string(100, 'x').c_str());
  // The buffer is already full, so this append must add nothing.
  query.AppendFormat("&more");
  query.Terminate();
  EXPECT_EQ(std::string(16, 'x'), std::string(data.c_str()));
  EXPECT_EQ(std::string(23, '#'), data.substr(17)) << "nothing written past the buffer";
}

TEST(MakerLinks, PagesAndLinksMenu) {
  const ScopedRestore hosts = SetMakerHostsForTesting(
      {"https://web.test", "", "https://second.test", "", "", "", "", "", "", "", "", "", "", ""});
  char url[kMakerPageUrlSize];
  // A leading '+' selects the second web host and is not part of the page name.
  MakeMakerPageUrl(url, "+abc");
  EXPECT_STREQ("https://second.test/abc.html", url);
  MakeMakerPageUrl(url, "abc");
  EXPECT_STREQ("https://web.test/abc.html", url);

  std::vector<std::string> opened;
  const ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* u) {
    opened.push_back(u);
    return true;
  });
  const LHelpLinksData entries[] = {{"One", "one"}, {"Two", "+two"}};
  const MakerHelpLinks links(entries, 2);
  // Numbers start at 9021 for the first entry, so 9022 is "Two". 9020 and 9023 lie just outside
  // the list of two and must open nothing.
  EXPECT_TRUE(RunLinkMenuCommand(links, 9022));
  EXPECT_FALSE(RunLinkMenuCommand(links, 9023));
  EXPECT_FALSE(RunLinkMenuCommand(links, 9020));
  EXPECT_FALSE(RunLinkMenuCommand(MakerHelpLinks(), 9021)) << "an empty list";
  EXPECT_EQ(std::vector<std::string>{"https://second.test/two.html"}, opened);
}

TEST(MakerLinks, HelpPageLocalOrOnlineWithItsQuery) {
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("help.test"));
  const ScopedRestore exe = sys::SetExecutablePathForTesting(TempPath("prefix/bin/tarvel").c_str());
  Set("Software", "IID", "ABCDEFGHIJKL");
  Set("Settings", "Runs", "4");
  InstallOnlineHelpUrlBuilder();
  char url[kHelpUrlSize];
  LocalHelpPageUrl(url, "missing");
  // The expected address is joined from the same builders, so this checks their order and the
  // tail; the golden strings check the parts. No install date is set here, hence days=0, and the
  // stored 4 runs are sent as 5.
  EXPECT_EQ(std::string("http://help.test/help/en/tarvel/linux/missing.html") + StandardQuery() +
                UsageParams() + "&days=0&runs=5",
            std::string(url));
  char resources[4096];
  ASSERT_TRUE(sys::GetResourcesPath(resources, sizeof resources));
  const std::string page = std::string(resources) + "/help/present.html";
  std::filesystem::create_directories(std::string(resources) + "/help");
  // The page has to exist before the next call, since its presence is what turns the address into
  // a local file.
  tarvel::test::WriteFileText(page, "<html/>");
  LocalHelpPageUrl(url, "present");
  EXPECT_EQ("file://" + page, std::string(url)) << "no query for a local page";
  // The builder is global, so it is removed before other tests ask for help pages.
  SetOnlineHelpUrlBuilder(nullptr);
}

}  // namespace
