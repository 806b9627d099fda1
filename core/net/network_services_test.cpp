/*
 * Checks the services pointer in both states: failing answers with cleared outputs before Install,
 * and calls routed to the installed object after it. The fake's logging methods each append an
 * entry ended by a semicolon, so a single string comparison proves both the arguments and the
 * order of the calls. The second test puts null back at its end, because the fake is a local
 * object.
 */
#include "core/net/network_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Records what reaches the installed services and answers with fixed values.
class FakeNetworkServices : public NetworkServices {
 public:
  int DownloadUrlToFile(LWaitInterface*, const char* url, const char* path, int flags) override {
    log += std::string("download ") + url + " " + path + " " + std::to_string(flags) + ";";
    return 0;
  }
  int HttpGetToBuffer(LWaitInterface*,
                      const char* url,
                      char* buffer,
                      size_t size,
                      int timeoutMs) override {
    log += std::string("get ") + url + " " + std::to_string(timeoutMs) + ";";
    // Writes at most `size` bytes with the NUL; the five characters fit the caller's 16.
    snprintf(buffer, size, "1.2.3");
    return 0;
  }
  int TcpConnectHostPort(LWaitInterface*, int* fd, const char* hostPort, int) override {
    // The caller gets 7 as its descriptor. It is not opened anywhere and only has to turn up again
    // in the log entry "send 7 4".
    log += std::string("connect ") + hostPort + ";";
    *fd = 7;
    return 0;
  }
  int TcpSendAll(LWaitInterface*, int fd, const void*, size_t length, int) override {
    log += "send " + std::to_string(fd) + " " + std::to_string(length) + ";";
    return 0;
  }
  int HttpReadLine(LWaitInterface*, int, LLongString* line, int) override {
    line->AssignCString("HTTP/1.0 200 OK");
    return 0;
  }
  int ReceiveUntil(LWaitInterface*,
                   NetSocket*,
                   char* buffer,
                   size_t,
                   size_t* count,
                   const char* delimiters,
                   int) override {
    // A newline is logged as LF, so the expected text needs no raw line break.
    log += std::string("receive until ") + (delimiters[0] == '\n' ? "LF" : delimiters) + ";";
    // Two bytes without a NUL: as with a real receive, only the count tells where they end.
    memcpy(buffer, "x\n", 2);
    *count = 2;
    return 0;
  }
  int FtpUploadTest(LWaitInterface*, const FtpSettings&) override { return 1; }

  std::string log;
};

TEST(NetworkServices, FailEveryCallUntilTheTransferServicesAreInstalled) {
  // Relies on nothing being installed at this point, which is why a test that installs services
  // has to restore null.
  NetworkServices& none = NetworkServices::Get();
  // This and the values 5, "stale" and 9 below are set beforehand so that the checks can tell a
  // cleared output from one left alone.
  char buffer[8] = "stale";
  int fd = 5;
  LLongString line("stale");
  size_t count = 9;
  EXPECT_EQ(none.DownloadUrlToFile(nullptr, "host/path", "/tmp/x", 0), 2);
  EXPECT_EQ(none.HttpGetToBuffer(nullptr, "host/v.txt", buffer, sizeof buffer, 1000), 2);
  // Only the first byte is zeroed, which is enough to make the text empty.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(none.TcpConnectHostPort(nullptr, &fd, "host:80", 1000), 2);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(none.TcpSendAll(nullptr, 3, "abc", 3, 1000), 2);
  EXPECT_NE(none.HttpReadLine(nullptr, 3, &line, 1000), 0);
  EXPECT_EQ(line.length, 0u);
  EXPECT_EQ(none.ReceiveUntil(nullptr, nullptr, buffer, sizeof buffer, &count, "\n", 1000), 2);
  EXPECT_EQ(count, 0u);
}

TEST(NetworkServices, RouteCallsToTheInstalledServices) {
  FakeNetworkServices fake;
  NetworkServices::Install(&fake);
  // Taken after Install: a reference from an earlier Get would still name the failing object.
  NetworkServices& services = NetworkServices::Get();
  EXPECT_EQ(services.DownloadUrlToFile(nullptr, "host/a.zip", "/tmp/a.zip", 0), 0);
  char buffer[16];
  EXPECT_EQ(services.HttpGetToBuffer(nullptr, "host:8080/v.txt", buffer, sizeof buffer, 5000), 0);
  EXPECT_STREQ(buffer, "1.2.3");
  int fd = -1;
  EXPECT_EQ(services.TcpConnectHostPort(nullptr, &fd, "host", 60000), 0);
  EXPECT_EQ(services.TcpSendAll(nullptr, fd, "body", 4, 1000), 0);
  size_t count = 0;
  EXPECT_EQ(services.ReceiveUntil(nullptr, nullptr, buffer, 48, &count, "\n", 1000), 0);
  EXPECT_EQ(count, 2u);
  // The 4 in "send 7 4" is the length of "body". The port and time-out of the GET appear as they
  // were passed in.
  EXPECT_EQ(fake.log,
            "download host/a.zip /tmp/a.zip 0;get host:8080/v.txt 5000;connect host;send 7 4;"
            "receive until LF;");
  NetworkServices::Install(nullptr);
  // Get is called anew because `services` above still refers to the fake.
  EXPECT_EQ(NetworkServices::Get().TcpSendAll(nullptr, 3, "abc", 3, 1000), 2);
}

}  // namespace
