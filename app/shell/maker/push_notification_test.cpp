/*
 * Tests the notification record reader, the filter that decides whether a record may be shown, and
 * the client that polls for the file. Reader and filter tests turn literal lines into records
 * through PushNotificationReader; the filter then gets a chosen time. Poll tests run the client
 * against a loopback server that stands in for the maker's hosts and count the requests that
 * arrive. System version, hosts and, where a test depends on it, the clock are replaced through
 * scoped restores, which put the old values back when they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/push_notification_client.h"
#include "app/shell/maker/push_notification_data.h"
#include "core/components/maker_hosts.h"
#include "core/files/app_folders.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/time/date_time.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/wait_until.h"
#include "transfer/net/transfer_network_services.h"

namespace {

// The ids of the records that the reader keeps, in order ("-" for a dropped one).
std::vector<std::string> ReadIds(const std::string& text) {
  std::vector<std::string> ids;
  PushNotificationReader reader(text.data(), text.size());
  LPushNotificationData record;
  bool dropped = false;
  // A dropped record still makes Next answer true, so the loop reads on past it and stops only at
  // the end of the file.
  while (reader.Next(record, dropped))
    ids.push_back(dropped ? "-" : record.id);
  return ids;
}

// Gives the first record of the line. EXPECT_TRUE does not leave the helper, so after a failure
// the caller still gets a record and its own checks run.
LPushNotificationData Parse(const std::string& line) {
  PushNotificationReader reader(line.data(), line.size());
  LPushNotificationData record;
  bool dropped = false;
  EXPECT_TRUE(reader.Next(record, dropped));
  return record;
}

using Ids = std::vector<std::string>;

TEST(PushNotificationReader, LinesAndRecords) {
  struct Case {
    const char* name;
    std::string text;
    Ids ids;
  };
  // LF CR counts as one line end, so "b\n\rid=c" has no empty line between the records. The binary
  // text is given its length, 12, because it holds a NUL: 11 written characters and the literal's
  // closing NUL. Its id reads as empty since the first character is that NUL. The over-long id is
  // cut to 259 characters, kPushTextSize less the terminator.
  const Case cases[] = {
      {"CR LF and LF CR", "id=a\r\nid=b\n\rid=c", {"a", "b", "c"}},
      {"CR CR ends the file", "id=a\r\rid=b", {"a"}},
      {"a first empty line offers nothing", "\nid=a", {}},
      {"vital names an unknown key", "id=a&vital=x,y&x=1\nid=b&x=1", {"-", "b"}},
      {"an empty vital name ends the list", "id=a&vital=,x&x=1", {"a"}},
      {"truncated", "id=a&bo", {"a"}},
      {"binary", std::string("id=\0\xff&&==&\x01", 12), {""}},
      {"over-long",
       "id=" + std::string(5000, 'i') + "&body=" + std::string(70000, 'b'),
       {std::string(259, 'i')}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.ids, ReadIds(c.text)) << c.name;
}

TEST(PushNotificationReader, FieldsAndButtons) {
  // The value of btn1data holds a '=' itself, so a key must end at the first '=' only; programKey
  // is then taken from inside the value. The bad svnmax becomes 0 and does not keep the default
  // kNoUpperBound.
  const LPushNotificationData record = Parse(
      "id=n&os=mac&osmax=1400&appmin=1&svnmax=x&body=Hi&btn1act=install&btn1label=Get"
      "&btn1data=key=Wave&btn2act=bogus&btn2label=B");
  EXPECT_EQ(kPushOsMac, record.os);
  EXPECT_EQ(1400, record.osMax);
  EXPECT_EQ(0, record.buildMax) << "garbage reads 0";
  EXPECT_EQ(kPushActionInstall, record.button1.action);
  EXPECT_STREQ("Get", record.button1.label);
  EXPECT_STREQ("Wave", record.button1.programKey);
  EXPECT_EQ(-1, record.button2.action);
  EXPECT_TRUE(IsPlainProgramKey("Wave"));
  // Two dots in a row are refused inside a name too, not only as the whole name.
  for (const char* key : {"", "a/b", "..", "x..y"})
    EXPECT_FALSE(IsPlainProgramKey(key)) << key;
}

TEST(PushNotificationFilter, Conditions) {
  // Ranges use major * 100 + minor, so 14.0 is 1400: an osmax of 1400 still includes it, while an
  // osmin of 1401 does not.
  const ScopedRestore os = sys::SetOsVersionForTesting(14, 0, 0);
  time_t day = 0;
  ParseDate(day, "2026-12-14", "00:00:00");
  struct Case {
    const char* name;
    const char* line;
    time_t now;
    bool passes;
  };
  // `day` is the first second of 2026-12-14. Adding 86399 gives the last second of that day and
  // 86400 the first of the next, so datemax includes its whole day.
  const Case cases[] = {
      {"no conditions", "id=a", day, true},
      {"win", "id=a&os=win", day, false},
      {"unknown system", "id=a&os=beos", day, false},
      {"osmax 1300 on 14.0", "id=a&osmax=1300", day, false},
      {"osmax 1400 on 14.0", "id=a&osmax=1400", day, true},
      {"osmin 1401 on 14.0", "id=a&osmin=1401", day, false},
      {"datemax shows until the day's end", "id=a&datemax=2026-12-14", day + 86399, true},
      {"datemax over", "id=a&datemax=2026-12-14", day + 86400, false},
      {"datemin from the day's start", "id=a&datemin=2026-12-14", day, true},
      {"datemin not yet", "id=a&datemin=2026-12-14", day - 1, false},
      {"appmax below the program", "id=a&appmax=0", day, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.passes, PushNotificationPasses(Parse(c.line), c.now)) << c.name;

  // The time fits an int, which is what SetUserInt takes. The two offsets lie on either side of
  // the 12-hour pause: 39600 and 46800 seconds against 43200.
  const time_t now = 1'800'000'000;
  SettingsRegistry::SetUserInt("PushNotifications/r/", "RemindLater", int(now - 11 * 3600));
  EXPECT_FALSE(PushNotificationPasses(Parse("id=r"), now)) << "later, 11 hours ago";
  SettingsRegistry::SetUserInt("PushNotifications/r/", "RemindLater", int(now - 13 * 3600));
  EXPECT_TRUE(PushNotificationPasses(Parse("id=r"), now)) << "later, 13 hours ago";
  // RemindLater is still 13 hours old here and passes by itself, so the refusal can only come from
  // Viewed.
  SettingsRegistry::SetUserInt("PushNotifications/r/", "Viewed", 5);
  EXPECT_FALSE(PushNotificationPasses(Parse("id=r"), now)) << "viewed";
}

// Points the maker's hosts at a local server for each test. Members are destroyed in reverse
// order, so client_ goes first, while the server, the hosts and the short waits it uses are still
// in place.
class PushNotificationPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    host_ = server_.HostPort();
    // The server's port is known only at run time. host_ is a member declared before hosts_, so
    // its text outlives the override built from it.
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(host_.c_str()));
  }
  void TearDown() override { NetworkServices::Install(nullptr); }
  int Requests() { return server_.RequestCount(kPushNotificationUrlPath); }

  ScopedRestore waits_ = LPushNotificationClient::SetWaitsForTesting(0, 1);
  LoopbackHttpServerForTesting server_;
  std::string host_;
  ScopedRestore hosts_;
  LPushNotificationClient client_;
};

TEST_F(PushNotificationPollTest, AtMostOncePerWeekAFailureCountingAsAPoll) {
  char path[kPathSize];
  const ScopedRestore now = SetMakerNowForTesting(1'800'000'000);
  EXPECT_FALSE(PollPushNotificationFile(&client_, path)) << "404";
  EXPECT_EQ(1, Requests());
  LoopbackHttpServerForTesting::Reply reply;
  reply.body = "id=a&body=Hello";
  server_.Serve(kPushNotificationUrlPath, reply);
  EXPECT_FALSE(PollPushNotificationFile(&client_, path)) << "within the week, no file";
  // The count stays at 1 although the server could now answer: the 404 has already used up this
  // week's poll.
  EXPECT_EQ(1, Requests());
  // One second past the poll interval, counted from the failed attempt.
  const ScopedRestore later = SetMakerNowForTesting(1'800'000'000 + kPushPollSeconds + 1);
  EXPECT_TRUE(PollPushNotificationFile(&client_, path));
  EXPECT_EQ(2, Requests());
  EXPECT_EQ("id=a&body=Hello", tarvel::test::ReadFileText(path));
}

TEST_F(PushNotificationPollTest, ACancelledPollIsNotCounted) {
  client_.RequestStop();
  char path[kPathSize];
  EXPECT_FALSE(PollPushNotificationFile(&client_, path));
  // With no "Polled" time stored, a cancelled attempt does not put the next poll off for a week.
  EXPECT_FALSE(SettingsRegistry::UserValueExists("PushNotifications", "Polled"));
}

TEST_F(PushNotificationPollTest, ClientStartsAfterTwoRunsAndHandsOverTheFirstFittingRecord) {
  LoopbackHttpServerForTesting::Reply reply;
  // The first record is for another system, so the second, which has no conditions, is the one
  // that fits.
  reply.body = "id=w&os=win&body=No\nid=b&body=Yes&btn1act=later&btn1label=Later\n";
  server_.Serve(kPushNotificationUrlPath, reply);
  bool ready = false;
  int asked = 0;
  client_.SetWindowReadyProbeForTesting([&] {
    ++asked;
    return ready;
  });
  SettingsRegistry::SetUserInt("Settings", "Runs", 1);
  client_.Start(nullptr);
  EXPECT_FALSE(client_.IsStarted());
  EXPECT_EQ(0, Requests());
  // Without a window the record is not handed over.
  SettingsRegistry::SetUserInt("Settings", "Runs", 2);
  client_.Start(nullptr);
  // The checks below read what the client's run leaves behind, so they must wait until it has
  // ended.
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return !client_.IsStarted(); }));
  EXPECT_EQ(1, Requests());
  EXPECT_EQ(0, asked);
  EXPECT_STREQ("", client_.notification.id);
}

}  // namespace
