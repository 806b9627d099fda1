/*
 * Tests the use counters by moving a fake clock, presetting stored values and reading back what
 * was stored, which addresses were opened and what reached a loopback server. The fixture catches
 * opened addresses in a list, so no browser starts and a test can tell "nothing opened" from a
 * wrong address. Most tests walk a table of steps or cases; where steps build on each other's
 * stored values, their order is part of the test.
 */
#include "app/shell/maker/usage_counters.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/shell/maker/like_survey.h"
#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/query_buffer.h"
#include "app/shell/setup/related_programs.h"
#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/net/transfer_network_services.h"

namespace {

std::string Stored(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "<none>", value);
  return value;
}

time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  // tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // could shift the result by an hour.
  parts.tm_isdst = -1;
  return mktime(&parts);
}

class UsageCountersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
  }
  ScopedRestore opener_;
  std::vector<std::string> opened_;
};

TEST_F(UsageCountersTest, DaysUsedCountsEachLocalCalendarDayOnce) {
  const time_t morning = LocalTime(2026, 3, 2, 8, 0);
  const time_t evening = LocalTime(2026, 3, 2, 23, 59);
  const time_t nextDay = LocalTime(2026, 3, 3, 0, 1);
  struct Step {
    time_t now;
    int days;
  };
  // Morning and evening share a date and count once, though almost 16 hours apart; evening and
  // next day are two minutes apart and count twice. The steps must run in this order, since each
  // compares with the date stored by an earlier one.
  const Step steps[] = {{morning, 1}, {evening, 1}, {nextDay, 2}, {nextDay + 60, 2}};
  for (const Step& step : steps) {
    ScopedRestore clock = SetMakerNowForTesting(step.now);
    UpdateDaysUsed();
    EXPECT_EQ(step.days, SettingsRegistry::GetUserInt("Settings", "DaysUsedProgram", 0));
  }
  // Still the first time seen on the second day: the call 60 seconds later found the same date and
  // left the stored value alone.
  EXPECT_EQ(std::to_string(nextDay), Stored("Settings", "DayFirstRunDate"));
}

// Opens once after 180 days and once more after 365, then never again.
TEST_F(UsageCountersTest, TheLongTermPageOpensAt180AndAt365Days) {
  const time_t installed = 1767225600;
  SettingsRegistry::SetUserString("Settings", "InstallDateFirst",
                                  std::to_string(installed).c_str());
  // One below the number expected in the address, because the run being closed is added: 41 gives
  // "runs=42".
  SettingsRegistry::SetUserInt("Settings", "Runs", 41);
  struct Step {
    int days;
    int storedBefore;  // -1: none
    bool opens;
    int storedAfter;
  };
  // Covers the day before the first mark, both marks, the quiet time after each, and a first
  // opening at day 200, which stores 200 and not 180.
  const Step steps[] = {
      {179, -1, false, -1},  {180, -1, true, 180},   {200, 180, false, 180},
      {365, 180, true, 365}, {400, 365, false, 365}, {200, -1, true, 200},
  };
  for (const Step& step : steps) {
    // -1 means that no value is stored, so it is deleted instead of written. Reading back with the
    // default -1 below lets the same number stand for "still none".
    if (step.storedBefore < 0)
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "LongTermDays");
    else
      SettingsRegistry::SetUserInt("Settings", "LongTermDays", step.storedBefore);
    opened_.clear();
    // Whole days of 86400 seconds after the installation, so each step lands exactly on its day
    // count.
    ScopedRestore clock = SetMakerNowForTesting(installed + time_t(step.days) * 86400);
    EXPECT_EQ(step.opens, ShowLongTermThanksPage()) << step.days;
    ASSERT_EQ(step.opens ? 1u : 0u, opened_.size()) << step.days;
    EXPECT_EQ(step.storedAfter, SettingsRegistry::GetUserInt("Settings", "LongTermDays", -1));
    if (step.opens) {
      const std::string& url = opened_[0];
      // A position of 0 means that the address starts with this text; the rest of the query is
      // left open.
      EXPECT_EQ(0u, url.find(std::string(kMakerHosts.web) + "/software/thanksforusing.html?"));
      EXPECT_NE(std::string::npos, url.find("&days=" + std::to_string(step.days) + "&runs=42"))
          << url;
    }
  }
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "InstallDateFirst");
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "LongTermDays");
  EXPECT_FALSE(ShowLongTermThanksPage()) << "no installation date";
}

TEST_F(UsageCountersTest, RelatedRunsStopAtFourAndTheOfferNeedsAllThreeConditions) {
  // Related rows that are not installed, and one that is (an empty table).
  RelatedProgramRow missing[] = {
      {"Extra", "extra1", "NoSuchProgramAnywhere", "", "extra", kRelatedRowShown, "", false},
      {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  RelatedProgramRow none[] = {{"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  // A row whose archive has no pinned digest can never be installed: it is not offered either.
  RelatedProgramRow unpinned[] = {
      {"Other", "extra2", "NoPinnedProgramAnywhere", "", "other", kRelatedRowShown, "", false},
      {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  // Declared before the manifest entry that points into it, so the digest text outlives the
  // manifest override.
  const std::string digest(64, 'a');
  // The archive name is the "missing" row's program name in lower case with a suffix. This pins
  // that row and leaves the "unpinned" one without a digest.
  const ComponentManifestEntry pinned{"nosuchprogramanywheremaci.zip", "1.0", digest.c_str()};
  const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&pinned, 1);
  struct Case {
    int read;
    RelatedProgramRow* table;
    const char* svar;
    bool offered;
  };
  // The first row meets all conditions; each later one breaks a single condition: the count too
  // low or too high, no row to offer, the split test off, or no pinned digest.
  const Case cases[] = {
      {3, missing, "Relp", true}, {2, missing, "Relp", false}, {4, missing, "Relp", false},
      {3, none, "Relp", false},   {3, missing, "Rel|", false}, {3, unpinned, "Relp", false},
  };
  for (const Case& c : cases) {
    ScopedRestore table = SetRelatedProgramsTableForTesting(c.table);
    SettingsRegistry::SetUserString("Software", "SVar", c.svar);
    EXPECT_EQ(c.offered, ShouldOfferRelatedPrograms(c.read)) << c.read << c.svar;
  }
  // With an empty table the count can pass 3 without the offer's dialog opening and holding up the
  // test.
  ScopedRestore table = SetRelatedProgramsTableForTesting(none);
  SetRelatedRuns(0);
  // The count rises by one per call and stays at 4, the value that also ends the offers.
  for (int expected : {1, 2, 3, 4, 4, 4}) {
    OfferRelatedPrograms();
    EXPECT_EQ(expected, GetRelatedRuns());
  }
}

TEST_F(UsageCountersTest, TheRatingPageCarriesTheRatingAndNothingOpensWithoutOne) {
  SettingsRegistry::SetUserString("Software", "Ref", "r42");
  SettingsRegistry::SetUserString("Software", "SVar", "FG5h");
  // The ids just outside 5000 to 5003, and two further off, must all be ignored.
  for (int choice : {-1, 4999, 5004, 5005})
    OpenRatingPage(choice);
  EXPECT_TRUE(opened_.empty());
  OpenRatingPage(5000);
  OpenRatingPage(5003);
  ASSERT_EQ(2u, opened_.size());
  const std::string head = std::string(kMakerHosts.web) +
                           "/software/rateit.html?software=Tarvel&appname=Tarvel%20Transcription"
                           "&version=0.1&rating=";
  EXPECT_EQ(0u, opened_[0].find(head + "1&os=Linux&lang=en&appbits=64&base=tarvel&domain=orvanto"
                                       "&ref=r42&instby=dl&iid="))
      << opened_[0];
  // The '&' after the 4 makes sure that the rating is the whole value and not just its first
  // digit.
  EXPECT_EQ(0u, opened_[1].find(head + "4&")) << opened_[1];
  EXPECT_NE(std::string::npos, opened_[0].find("&svar=FG5h")) << opened_[0];
  EXPECT_EQ(std::string::npos, opened_[0].find("&email=")) << "no mail account here";
}

TEST_F(UsageCountersTest, TheLikeItPageSendsAnEmptyMailAccount) {
  char url[kQueryBufferBytes];
  BuildLikeItPageUrl(url);
  // Compares up to and including "&email=", whose 7 characters are the number added to its
  // position. The version and the system tag run together as "0.1LINUX".
  EXPECT_EQ(std::string(kMakerHosts.web) +
                "/software/likeit.html?software=Tarvel&version=0.1LINUX&appname=Tarvel%20"
                "Transcription&domain=orvanto&base=tarvel&email=",
            std::string(url).substr(0, std::string(url).find("&email=") + 7));
}

TEST_F(UsageCountersTest, RefDataWithRefAndRefDatePicksTheSecureHost) {
  struct Case {
    const char* data;
    const char* host;
  };
  const MakerHosts hosts = GetMakerHosts();
  // Both keys need a value, in either order. In "href=a" the letters "ref=" follow neither the
  // start nor an '&', so that row has no "ref" and gets the plain web host.
  const Case cases[] = {
      {"ref=a&refdate=2026", hosts.secureWeb},
      {"x=1&refdate=2026&ref=a", hosts.secureWeb},
      {"ref=a", hosts.web},
      {"ref=&refdate=2026", hosts.web},
      {"ref=a&refdate=", hosts.web},
      {"href=a&refdate=2026", hosts.web},
      {"", hosts.web},
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString("Software", "RefData", c.data);
    EXPECT_STREQ(c.host, SelectMakerHostByRefData()) << c.data;
  }
  char value[260];
  // 400 characters do not fit the 260-byte array; the value is cut to 259 plus the terminator.
  RefDataValue(std::string("ref=" + std::string(400, 'x')).c_str(), "ref", value);
  EXPECT_EQ(259u, std::string(value).size());
}

TEST_F(UsageCountersTest, TheCommentReportPostsTheEscapedTextToTheReportHost) {
  NetworkServices::Install(&TransferNetworkServices::Instance());
  LoopbackHttpServerForTesting server;
  server.Serve("/cgi-bin/report.exe", LoopbackHttpServerForTesting::Reply{});
  const std::string host = server.HostPort();
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  EXPECT_FALSE(SendSurveyComment("ten bytes!"));
  EXPECT_EQ(0, server.TotalRequests()) << "10 bytes are not sent";
  EXPECT_TRUE(SendSurveyComment("It crashed & I lost 2 lines"));
  // The report is posted without waiting for the answer: the peer may record it a little later.
  ASSERT_TRUE(tarvel::test::WaitUntil(
      [&] { return server.RequestCount("/cgi-bin/report.exe") == 1; }, 30000));
  const std::string request = server.Requests().at(0);
  EXPECT_EQ(0u, request.find("POST /cgi-bin/report.exe HTTP/1.")) << request;
  // The body starts after the blank line that ends the headers; the 4 skips its "\r\n\r\n".
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  // Spaces arrive as %20 and the '&' as %26, so the comment stays inside the "text" field. Only
  // the start is compared, because the usage parameters follow the platform.
  EXPECT_EQ(0u, body.find("software=Tarvel&version=0.1&report=COMMENT&text=COMMENT-It%20crashed%20"
                          "%26%20I%20lost%202%20lines&language=en&platform=Linux"))
      << body;
  NetworkServices::Install(nullptr);
}

}  // namespace
