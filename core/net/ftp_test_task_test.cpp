/*
 * Runs the FTP test task against fake transfer services and checks that the outcome arrives both
 * as RunModal's return value and in `result`. The fake keeps the addresses of the wait and the
 * settings it was given, which the test compares with its own. The run without services comes
 * first, while nothing is installed yet.
 */
#include "core/net/ftp_test_task.h"

#include <gtest/gtest.h>

#include "core/net/network_services.h"

namespace {

// Transfer services whose FTP test reports through the wait it is given and records its settings.
class FtpTestServices : public NetworkServices {
 public:
  int DownloadUrlToFile(LWaitInterface*, const char*, const char*, int) override { return 2; }
  int HttpGetToBuffer(LWaitInterface*, const char*, char*, size_t, int) override { return 2; }
  int TcpConnectHostPort(LWaitInterface*, int*, const char*, int) override { return 2; }
  int TcpSendAll(LWaitInterface*, int, const void*, size_t, int) override { return 2; }
  int HttpReadLine(LWaitInterface*, int, LLongString*, int) override { return 2; }
  int ReceiveUntil(LWaitInterface*, NetSocket*, char*, size_t, size_t*, const char*, int) override {
    return 2;
  }
  int FtpUploadTest(LWaitInterface* wait, const FtpSettings& settings) override {
    seenWait = wait;
    seenSettings = &settings;
    wait->SetStatusText("Upload test...", 0);
    // Differs from the initial 2, so the test can tell a stored answer from a result that was
    // never set.
    return 1;
  }
  LWaitInterface* seenWait = nullptr;
  const FtpSettings* seenSettings = nullptr;
};

TEST(FtpTestTask, RunsTheUploadTestWithItselfAsTheWait) {
  // A made-up address is enough: the settings are passed on and compared by address, and nothing
  // here reads them.
  const FtpSettings* settings = reinterpret_cast<const FtpSettings*>(0x1000);
  {
    FtpTestTask task(settings);
    EXPECT_STREQ("FTP Connection Test", task.Title());
    EXPECT_EQ(2, task.result);
    EXPECT_EQ(2, task.RunModal(nullptr));  // no transfer services installed: the test fails
  }
  FtpTestServices services;
  NetworkServices::Install(&services);
  FtpTestTask task(settings);
  EXPECT_EQ(1, task.RunModal(nullptr));
  EXPECT_EQ(1, task.result);
  EXPECT_EQ(&task, services.seenWait);
  EXPECT_EQ(settings, services.seenSettings);
  // The fake is a local object, so the global pointer must let go of it before the scope ends.
  NetworkServices::Install(nullptr);
}

}  // namespace
