/*
 * Drives UploadAndDeleteCrashReport over real loopback sockets and checks the request bytes, the
 * result, the status code and the removal of the report. The fixture installs the transfer network
 * services before each test and takes them out afterwards; each test points the maker hosts at its
 * own loopback port before it uploads. A complete exchange goes to an HTTP server, bad answers
 * come from a hand-written peer thread on a bare listener, and a missing file must not reach the
 * server.
 */
#include "app/crash/crash_upload.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/threads/default_wait.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::TempPath;

// A wait that is cancelled from the start.
class CancelledWait : public LDefaultWait {
 public:
  // The upload first asks after it has opened the file and before it connects, so this wait stops
  // it without any network traffic.
  bool IsCancelled() override { return true; }
};

class CrashUploadTest : public ::testing::Test {
 protected:
  void SetUp() override { NetworkServices::Install(&TransferNetworkServices::Instance()); }
  void TearDown() override { NetworkServices::Install(nullptr); }

  // A report of `size` bytes that is not text.
  std::string MakeReport(size_t size) {
    std::string bytes;
    // The values wrap at 256 and include control bytes: index 73 gives 512, stored as 0. Code that
    // treated the report as a C string would cut it there.
    for (size_t i = 0; i < size; ++i)
      bytes.push_back(char(i * 7 + 1));
    tarvel::test::WriteFileText(report_, bytes);
    return bytes;
  }

  const std::string report_ = TempPath("Tarvel_2024-05-06-101112.crash");
};

// The request's body and length are exact; the server's status reaches the caller; the report is
// gone afterwards.
TEST_F(CrashUploadTest, PostsTheReportAsMultipartFormDataAndAnswersTheStatus) {
  // 500 gives result 0 as well: the result tells whether an answer came back, the code tells what
  // the server said.
  for (int status : {200, 500}) {
    SCOPED_TRACE(status);
    LoopbackHttpServerForTesting server;
    server.Serve(kCrashUploadPath, {status, "ok", "", -1, 0});
    const std::string hostPort = server.HostPort();
    ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(hostPort.c_str()));
    const std::string bytes = MakeReport(9000);  // two full chunks and a short one
    LDefaultWait wait;
    int code = 0;
    EXPECT_EQ(0, UploadAndDeleteCrashReport(&wait, report_.c_str(), "Mac_Tarvel_x.crash", &code));
    EXPECT_EQ(status, code);
    EXPECT_NE(0, access(report_.c_str(), F_OK)) << "the report is deleted";

    ASSERT_EQ(1u, server.Requests().size());
    const std::string request = server.Requests()[0];
    const std::string part =
        "--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"Mac_Tarvel_x.crash\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string body = part + bytes + "\r\n--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7--\r\n";
    const std::string head =
        "POST /minidumpupload HTTP/1.0\r\nHost: " + hostPort +
        "\r\nContent-Type: multipart/form-data; boundary=Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7\r\n"
        "Content-Length: " +
        std::to_string(bytes.size() + part.size() + 35) + "\r\n\r\n";
    EXPECT_EQ(head + body, request);
    // 35 is 4 bytes before the 27-byte boundary and 4 after it; this ties the Content-Length
    // expected above to the real body length.
    EXPECT_EQ(bytes.size() + part.size() + 35, body.size());
  }
}

// A peer that answers no status line, or one that does not parse, fails the upload; a cancel
// gives 1. The report is deleted in every case.
TEST_F(CrashUploadTest, BadAnswersFailAndACancelIsCancelledAndTheReportGoesAnyway) {
  const struct {
    const char* name;
    const char* answer;  // null: close without answering
    bool cancel;
    int result;
  } cases[] = {
      {"malformed status line", "SMTP ready\r\n", false, 2},
      {"closed without status line", nullptr, false, 2},
      {"cancelled", "HTTP/1.0 200 OK\r\n", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackListenerForTesting listener;
    const std::string hostPort = listener.HostPort();
    ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(hostPort.c_str()));
    MakeReport(100);
    std::thread peer;
    // A cancelled upload never connects, so a peer would be left waiting in Accept.
    if (!c.cancel) {
      peer = std::thread([&] {
        const int connection = listener.Accept();
        char buffer[4096];
        std::string request;
        // Reads up to the closing boundary before it answers or closes; closing earlier could
        // reset the connection and fail the upload while it still sends, not at the status line.
        while (request.find("--Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7--\r\n") == std::string::npos) {
          const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
          if (got <= 0)
            break;
          request.append(buffer, size_t(got));
        }
        if (c.answer)
          (void)!send(connection, c.answer, strlen(c.answer), MSG_NOSIGNAL);
        close(connection);
      });
    }
    CancelledWait cancelled;
    LDefaultWait plain;
    LWaitInterface* wait = c.cancel ? static_cast<LWaitInterface*>(&cancelled) : &plain;
    // Starts at -1 so that the 0 expected below shows that the upload itself resets it.
    int code = -1;
    EXPECT_EQ(c.result,
              UploadAndDeleteCrashReport(wait, report_.c_str(), "Mac_Tarvel_x.crash", &code));
    EXPECT_EQ(0, code);
    EXPECT_NE(0, access(report_.c_str(), F_OK));
    // The thread uses this round's listener and case by reference, so it must end before they go
    // out of scope.
    if (peer.joinable())
      peer.join();
  }
}

TEST_F(CrashUploadTest, AMissingReportFailsWithoutConnecting) {
  LoopbackHttpServerForTesting server;
  const std::string hostPort = server.HostPort();
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(hostPort.c_str()));
  LDefaultWait wait;
  int code = 0;
  EXPECT_EQ(2, UploadAndDeleteCrashReport(&wait, TempPath("none.crash").c_str(), "x", &code));
  EXPECT_EQ(0, server.TotalRequests());
}

}  // namespace
