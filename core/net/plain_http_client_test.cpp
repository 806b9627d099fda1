/*
 * Runs the client against a loopback HTTP server and checks its result codes: 0 for done, 1 for
 * cancelled, 2 for failed. The fixture gives each test its own server, client, wait object and
 * target path. A test first scripts replies by path on the server, then calls the client, then
 * looks at the file, the buffer, the request counts or the log of the wait object. The time-out
 * test also swaps the client's process-wide clock and has to put it back before it ends.
 */
#include "core/net/plain_http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

using tarvel::test::TempPath;

class PlainHttpClientTest : public ::testing::Test {
 protected:
  // Gives the address without a scheme, so tests that use it as it stands also check that the
  // client accepts "host:port/path".
  std::string Url(const std::string& path) { return server_.HostPort() + path; }
  int Download(const std::string& path) {
    return client_.DownloadUrlToFile(&wait_, Url(path).c_str(), file_.c_str(), 0);
  }
  LoopbackHttpServerForTesting server_;
  PlainHttpClient client_;
  RecordingWaitForTesting wait_;
  std::string file_ = TempPath("download");
};

TEST_F(PlainHttpClientTest, DownloadsFollowingRedirects) {
  // Large enough that the body is unlikely to arrive in a single read.
  const std::string body(100000, 'z');
  server_.Serve("/final", {200, body, "", -1});
  server_.Serve("/moved", {302, "", "/final", -1});
  // An address with scheme and host, where "/moved" redirects by path alone; one download thus
  // follows both forms: "/absolute", "/moved", "/final".
  server_.Serve("/absolute", {301, "", "http://" + server_.HostPort() + "/moved", -1});
  ASSERT_EQ(0, Download("/absolute"));
  EXPECT_EQ(body, ReadFileText(file_));
  // Counted before the buffer request below, which asks for "/final" a second time.
  EXPECT_EQ(1, server_.RequestCount("/final"));
  EXPECT_NE(std::string::npos, wait_.log.find("progress:1;"));

  char buffer[8] = "junk";
  // A body too long for the buffer is still a success here: of 100,000 bytes, 7 are kept and the
  // eighth place takes the NUL.
  ASSERT_EQ(0, client_.HttpGetToBuffer(&wait_, ("http://" + Url("/final")).c_str(), buffer,
                                       sizeof buffer, 5000));
  EXPECT_STREQ("zzzzzzz", buffer);  // cut to the buffer, NUL-terminated
}

TEST_F(PlainHttpClientTest, FailuresAreReportedAsFailures) {
  // Announces 10 bytes but sends 3, so the end of the connection must not pass for the end of the
  // body.
  server_.Serve("/short", {200, "abc", "", 10});
  server_.Serve("/tls", {302, "", "https://example.invalid/x", -1});
  server_.Serve("/loop", {302, "", "/loop", -1});
  server_.Serve("/error", {500, "oops", "", -1});
  // "/missing" is never scripted, so it stands for a path that the server does not know.
  for (const char* path : {"/short", "/tls", "/loop", "/error", "/missing"})
    EXPECT_EQ(2, Download(path)) << path;
  // The first request plus ten followed redirects make 11; the redirect in the eleventh reply is
  // refused.
  EXPECT_EQ(PlainHttpClient::kMaxRedirects + 1, server_.RequestCount("/loop"));
  EXPECT_EQ(0, server_.RequestCount("/x"));
  // Starts with text in it, so that the empty string below shows that the client cleared the
  // buffer on failure.
  char buffer[16] = "junk";
  EXPECT_EQ(2, client_.HttpGetToBuffer(&wait_, Url("/error").c_str(), buffer, sizeof buffer, 5000));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(2, client_.DownloadUrlToFile(&wait_, "ftp://host/x", file_.c_str(), 0));
  EXPECT_EQ(2, client_.DownloadUrlToFile(&wait_, "127.0.0.1:1/x", file_.c_str(), 0));

  RecordingWaitForTesting cancelled;
  // Set before the call, so the download must end with 1 although "/fine" would succeed.
  cancelled.cancelled = true;
  server_.Serve("/fine", {200, "fine", "", -1});
  EXPECT_EQ(1, client_.DownloadUrlToFile(&cancelled, Url("/fine").c_str(), file_.c_str(), 0));
}

TEST_F(PlainHttpClientTest, ConnectSendAndReadLines) {
  int fd = -1;
  ASSERT_EQ(0, client_.TcpConnectHostPort(&wait_, &fd, server_.HostPort().c_str(), 5000));
  const std::string request = "GET /line HTTP/1.0\r\n\r\n";
  // Scripted after connecting but before the request goes out, so the reply is in place when the
  // server reads the path.
  server_.Serve("/line", {200, "first\r\nsecond", "", -1});
  ASSERT_EQ(0, client_.TcpSendAll(&wait_, fd, request.data(), request.size(), 5000));
  LLongString line;
  ASSERT_EQ(0, client_.HttpReadLine(&wait_, fd, &line, 5000));
  EXPECT_STREQ("HTTP/1.0 200 X", line.c_str());
  // Skips the remaining header lines; the blank line that ends them is read as a success with
  // length 0.
  while (client_.HttpReadLine(&wait_, fd, &line, 5000) == 0 && line.length > 0) {
  }
  ASSERT_EQ(0, client_.HttpReadLine(&wait_, fd, &line, 5000));
  EXPECT_STREQ("first", line.c_str());
  EXPECT_NE(0, client_.HttpReadLine(&wait_, fd, &line, 5000));  // no LF before the end
  close(fd);
  // The port is above 65,535, the largest there is; the failed call must also replace the old
  // descriptor number, closed just above, with -1.
  EXPECT_EQ(2, client_.TcpConnectHostPort(&wait_, &fd, "127.0.0.1:99999", 5000));
  EXPECT_EQ(-1, fd);
}

// A clock that moves on 100 ms each time it is read.
std::atomic<int64_t> gFakeNowMs{0};
// Returns the value after the step, so a 1000 ms limit is used up after about ten readings,
// however fast the test really runs.
int64_t FakeClock() {
  return gFakeNowMs += 100;
}

// Asks to stop once it has been asked `left` more times.
class CancelAfter : public RecordingWaitForTesting {
 public:
  explicit CancelAfter(int asks) : left_(asks) {}
  // With 20 asks, the twentieth call brings left_ to 0 and still answers false; the twenty-first
  // makes it -1 and cancels.
  bool IsCancelled() override { return --left_ < 0; }

 private:
  int left_;
};

TEST_F(PlainHttpClientTest, ASlowServerIsCutOffAtTheTimeOutOrByACancel) {
  // 1000 bytes, one a millisecond (pacing only: the client measures on the test's own clock).
  server_.Serve("/slow", {200, std::string(1000, 'x'), "", -1, 1000});
  PlainHttpClient::SetClockForTesting(FakeClock);
  // Holds all 1000 bytes and the NUL, so the failure below comes from the time-out and not from
  // the size.
  char buffer[1001];
  EXPECT_EQ(2, client_.HttpGetToBuffer(&wait_, Url("/slow").c_str(), buffer, sizeof buffer, 1000));
  EXPECT_STREQ("", buffer);
  tarvel::test::WriteFileText(file_, "what was there");
  CancelAfter cancelling(20);
  EXPECT_EQ(1, client_.DownloadUrlToFile(&cancelling, Url("/slow").c_str(), file_.c_str(), 0));
  EXPECT_EQ("what was there", ReadFileText(file_)) << "a failed download leaves the file alone";
  // The clock is shared by all clients of the process, so it must not stay replaced for later
  // tests. The checks above are EXPECTs, which do not leave the test when they fail.
  PlainHttpClient::SetClockForTesting(nullptr);
}

}  // namespace
