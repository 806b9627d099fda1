/*
 * Runs conversion jobs against a local server and compares what is sent, saved, reported and
 * recorded with exact expected text. The fixture installs the real network services, points the
 * conversion host at the loopback server, allows plain connections and prepares one job on a small
 * source file. The tests then choose the answers or another source, run the job and read its
 * result, its message and the user settings. Services, host and the plain switch live outside the
 * fixture, so what SetUp changes TearDown must undo. Result 0 is done, 1 cancelled and 2 failed.
 */
#include "core/net/online_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/caches_folder.h"
#include "core/settings/settings_registry.h"
#include "platform/system/system_release.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/transfer_network_services.h"

using tarvel::test::ReadFileText;

namespace {

using tarvel::test::TempHome;
using tarvel::test::TempPath;

constexpr char kSourceBytes[] = "RIFF dicta";  // 11 bytes with the NUL written below
// SHA-256 of "1593572468" followed by "11", worked out with Python's hashlib.
constexpr char kNameOf11Bytes[] =
    "97c171df149654b119073b0582faf758b2197b96fad83305212af374203c83a5";

// A setting that was never written reads as an empty string, the default passed here.
std::string UserSetting(const char* name) {
  char value[260] = {};
  SettingsRegistry::GetUserString("UsageStats", name, "", value);
  return value;
}

// The wait's log without its cancel questions.
std::string Reports(const RecordingWaitForTesting& wait) {
  // How often a wait is asked depends on timing, so the questions would make an exact comparison
  // unstable. "cancelled?;" has 11 characters, the count erased: "cancelled?;progress:0;" becomes
  // "progress:0;".
  std::string reports = wait.log;
  for (size_t at; (at = reports.find("cancelled?;")) != std::string::npos;)
    reports.erase(at, 11);
  return reports;
}

// One text part of the form. It starts with the boundary line and ends with CRLF, so parts can be
// joined without anything between them.
std::string Field(const char* name, const std::string& value) {
  return std::string("--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7\r\nContent-Disposition: form-data; name=\"") +
         name + "\"\r\n\r\n" + value + "\r\n";
}

class OnlineConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    // Kept in a member because only a pointer to the text is handed over, and the text has to
    // outlive SetUp.
    host_ = server.HostPort();
    hostRestore_ = SetOnlineConversionHostForTesting(host_.c_str());
    plain_ = AllowPlainConnectionForTesting();
    source = TempPath("my dictation.dss");
    // sizeof counts the closing NUL, so 11 bytes reach the file; kNameOf11Bytes is the result name
    // for just that size.
    std::ofstream(source, std::ios::binary).write(kSourceBytes, sizeof kSourceBytes);
    // These two values come back in the upload as the "input" and "setting" fields.
    job.Init(source.c_str(), ".wav", 3);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp. The TLS test has restored plain_ before, so there this
    // is a second call.
    plain_.Restore();
    hostRestore_.Restore();
    NetworkServices::Install(nullptr);
  }
  // Where a downloaded answer called `name` is expected: directly in the caches folder.
  std::string CachePath(const char* name) {
    char caches[260];
    EXPECT_TRUE(GetCachesFolder(caches));
    return std::string(caches) + "/" + name;
  }

  LoopbackHttpServerForTesting server;
  RecordingWaitForTesting wait;
  OnlineConversion job;
  std::string source;

  ScopedRestore hostRestore_;
  ScopedRestore plain_;

 private:
  std::string host_;
};

// The request of the source above, head and body, to `host`.
std::string ExpectedUpload(const std::string& host) {
  // The whole request is compared as one string, so the order of the fields matters too. The
  // source name appears twice: without its extension in the "filename" field and in full in the
  // file part.
  const std::string body =
      Field("filePathOnly", "1") + Field("filename", "my dictation") + Field("input", ".wav") +
      Field("setting", "3") + Field("output", kNameOf11Bytes) + Field("build", "Tarvel") +
      Field("version", "15.10") + Field("platform", sys::SystemDescription()) +
      "--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7\r\nContent-Disposition: form-data; name=\"file\"; "
      "filename=\"my dictation.dss\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
      std::string(kSourceBytes, sizeof kSourceBytes) + "\r\n--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7--\r\n";
  // The length is counted from the finished body, including the closing boundary and its CRLF, so
  // a changed field needs no new number here.
  const std::string head = "POST /audio_upload HTTP/1.0\r\nHost: " + host +
                           "\r\nContent-Type: multipart/form-data; "
                           "boundary=Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nReferer: orvanto_Tarvel\r\n\r\n";
  return head + body;
}

// The last line of the upload's answer names the result, and "accepted" before it is passed over.
// The space in "a b.wav" becomes %20 in the request path but stays a space in the cached file's
// name.
TEST_F(OnlineConversionTest, UploadsTheSpecifiedFormAndFetchesTheAnswer) {
  server.Serve("/audio_upload", {200, "accepted\r\na b.wav\r\n", "", -1});
  server.Serve("/out/a%20b.wav", {200, "converted sound", "", -1});
  EXPECT_EQ(0, OnlineConversion::RunAndRecord(&wait, &job));
  EXPECT_STREQ("", job.errorMessage);
  EXPECT_EQ(CachePath("a b.wav"), job.destinationPath);
  EXPECT_EQ("converted sound", ReadFileText(job.destinationPath));
  EXPECT_EQ("1", UserSetting("KelvoConv"));

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(ExpectedUpload(server.HostPort()), requests[0]);
  // Finding the text at position 0 means the request starts with it; the headers after it are not
  // compared here.
  EXPECT_EQ(0u, requests[1].rfind("GET /out/a%20b.wav HTTP/1.0\r\n", 0));
  // Upload and download each make up half of the progress: 0 at the start, 0.5 once the upload is
  // through, 1 after the download.
  EXPECT_EQ(
      "status0:Uploading the source file to KelvoConverter;status1:my dictation.dss;progress:0;"
      "progress:0.5;status0:Downloading the destination file from KelvoConverter;"
      "status1:a b.wav;progress:1;",
      Reports(wait));
}

// Without the plain switch the dictation goes only to a verified TLS peer, and the answer comes
// back over HTTPS.
TEST_F(OnlineConversionTest, UploadsOverTlsAndFetchesOverHttps) {
  // Takes back the switch set in SetUp, so that the job has to use TLS for both requests.
  plain_.Restore();
  tarvel::test::TestCertificatesForTesting certificates;
  ASSERT_TRUE(certificates.Make(TempHome()));
  const ScopedRestore trust = tarvel::test::TrustCaForTesting(certificates.caFile);
  tarvel::test::PythonHttpPeerForTesting peer(TempHome(), &certificates.host);
  ASSERT_NE(0, peer.Port());
  const std::string host = "localhost:" + std::to_string(peer.Port());
  // Replaces the loopback host of SetUp while this test runs; the peer listens on another port and
  // speaks only TLS.
  const ScopedRestore hostInUse = SetOnlineConversionHostForTesting(host.c_str());
  using Peer = tarvel::test::PythonHttpPeerForTesting;
  peer.Serve("/audio_upload", Peer::Reply(200, "", "accepted\r\nsecret.wav\r\n"));
  peer.Serve("/out/secret.wav", Peer::Reply(200, "", "converted over TLS"));
  ASSERT_EQ(0, job.Run(&wait)) << job.errorMessage;
  EXPECT_EQ("converted over TLS", ReadFileText(job.destinationPath));
  const std::vector<std::string> requests = peer.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(ExpectedUpload(host), requests[0]);
  EXPECT_EQ("GET /out/secret.wav HTTP/1.0\r\nHost: " + host + "\r\n\r\n", requests[1]);

  // A peer whose certificate is not trusted gets nothing.
  tarvel::test::PythonHttpPeerForTesting stranger(TempHome() + "/stranger",
                                                  &certificates.untrusted);
  const std::string strangerHost = "localhost:" + std::to_string(stranger.Port());
  const ScopedRestore strangerInUse = SetOnlineConversionHostForTesting(strangerHost.c_str());
  // The job has already run once, so it is set up again before the next run.
  job.Init(source.c_str(), ".wav", 3);
  EXPECT_EQ(2, job.Run(&wait));
  EXPECT_STREQ("Cannot connect to KelvoConverter", job.errorMessage);
  // The certificate is refused during the handshake, before any part of the request is sent, so
  // the peer has nothing to record.
  EXPECT_TRUE(stranger.Requests().empty());
}

// Three answers that must not pass as success. RunAndRecord is used for the first, as that is the
// call whose settings are checked; the others need only the result and the message.
TEST_F(OnlineConversionTest, FailuresLeaveTheirMessageAndAreRecorded) {
  // Status 200 and a usable name on an earlier line do not help: the last line decides.
  server.Serve("/audio_upload", {200, "a.wav\r\n\r\n", "", -1});  // the last line is empty
  EXPECT_EQ(2, OnlineConversion::RunAndRecord(&wait, &job));
  EXPECT_STREQ("Cannot upload file to KelvoConverter", job.errorMessage);
  EXPECT_EQ("KelvoConv", UserSetting("LastFailed"));
  EXPECT_EQ("Cannot upload file to KelvoConverter", UserSetting("LastFailedReason"));

  // Here the name is usable, but the status alone makes the upload fail.
  server.Serve("/audio_upload", {500, "a.wav\r\n", "", -1});
  job.Init(source.c_str(), ".wav", 3);
  EXPECT_EQ(2, job.Run(&wait));
  EXPECT_STREQ("Cannot upload file to KelvoConverter", job.errorMessage);

  // The answer names a file the service does not have: the chosen destination goes again.
  server.Serve("/audio_upload", {200, "missing.wav\r\n", "", -1});
  job.Init(source.c_str(), ".wav", 3);
  EXPECT_EQ(2, job.Run(&wait));
  EXPECT_STREQ("Cannot download file from KelvoConverter", job.errorMessage);
  struct stat info;
  // stat has to fail: no file may stay behind under the name that the answer gave.
  EXPECT_NE(0, stat(CachePath("missing.wav").c_str(), &info));
}

// Both sources fail with result 2, but with their own messages, so a file of no bytes can be told
// from one that cannot be opened.
TEST_F(OnlineConversionTest, NothingIsSentForAnEmptyOrMissingSource) {
  const std::string empty = TempPath("empty.dss");
  std::ofstream(empty, std::ios::binary).flush();
  job.Init(empty.c_str(), ".wav", 3);
  EXPECT_EQ(2, job.Run(&wait));
  EXPECT_STREQ("File size is 0", job.errorMessage);

  job.Init(TempPath("absent.dss").c_str(), ".wav", 3);
  EXPECT_EQ(2, job.Run(&wait));
  EXPECT_STREQ("Failed to open file", job.errorMessage);
}

// A cancelled run gives 1 instead of 2 and leaves the job's message empty, so the recorded reason
// "Cancelled" does not come from that message. The wait is cancelled before the start, hence no
// request at all.
TEST_F(OnlineConversionTest, CancelIsRecordedWithoutAMessage) {
  wait.cancelled = true;
  EXPECT_EQ(1, OnlineConversion::RunAndRecord(&wait, &job));
  EXPECT_STREQ("", job.errorMessage);
  EXPECT_EQ("Cancelled", UserSetting("LastFailedReason"));
  EXPECT_EQ(0, server.TotalRequests());
}

// Equal sizes must give equal names, and 11 and 12 different ones. The buffers hold 64 hex digits
// and the closing NUL.
TEST(OnlineConversionName, DependsOnlyOnTheSize) {
  char first[65], second[65], other[65];
  OnlineConversion::MakeResultName(11, first);
  OnlineConversion::MakeResultName(11, second);
  OnlineConversion::MakeResultName(12, other);
  EXPECT_STREQ(kNameOf11Bytes, first);
  EXPECT_STREQ(first, second);
  EXPECT_STRNE(first, other);
}

}  // namespace
