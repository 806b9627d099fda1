#include <gtest/gtest.h>

#include <string>

#include "core/net/network_services.h"
#include "core/net/online_conversion.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/dss_file_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/process_load_job_fixture_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

// Loading a ".dss" file, which goes through the online conversion on the transfer client.

namespace {

using namespace tarvel::test;

// Sends ".dss" files to a conversion service on the loopback (plain: the request bytes and the
// retries are what this tests; the TLS road has its own test).
class DssLoadTest : public ProcessLoadJobTest {
 protected:
  void SetUp() override {
    ProcessLoadJobTest::SetUp();
    NetworkServices::Install(&TransferNetworkServices::Instance());
    host_ = server.HostPort();
    hostRestore_ = SetOnlineConversionHostForTesting(host_.c_str());
    plain_ = AllowPlainConnectionForTesting();
    // A whole header in a coding that this machine does not decode: only such a recording is
    // sent.
    source = TempPath("voice.dss");
    DssFileSpec spec;
    spec.coding = DssFileSpec::Coding::kOther;
    ASSERT_TRUE(WriteFileBytes(source, BuildDssFile(spec)));
  }
  void TearDown() override {
    plain_.Restore();
    hostRestore_.Restore();
    NetworkServices::Install(nullptr);
    ProcessLoadJobTest::TearDown();
  }

  LoopbackHttpServerForTesting server;
  std::string source;
  std::string host_;
  ScopedRestore hostRestore_;
  ScopedRestore plain_;
};

TEST_F(DssLoadTest, ConvertedToMp3AndLoaded) {
  const std::string mp3 = TempPath("made.mp3");
  ASSERT_TRUE(
      RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=1:sample_rate=16000", mp3}));
  server.Serve("/audio_upload", {200, "voice.mp3\r\n", "", -1});
  server.Serve("/out/voice.mp3", {200, ReadFileText(mp3), "", -1});
  ASSERT_EQ(Load(source), 0) << wait.log;
  const std::string dat = Records()[0];
  EXPECT_EQ(IniValue(dat, "file", "loadfile"), source);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(Base(dat) + ".wav", &info));
  EXPECT_NEAR(double(info.frames), 16000.0, 1700.0);
}

TEST_F(DssLoadTest, FailuresAreRetriedFourTimesThenShown) {
  server.Serve("/audio_upload", {500, "", "", -1});
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(server.RequestCount("/audio_upload"), 5);
  int pauses = 0;
  for (size_t at = 0; (at = wait.log.find("sleep:1000;", at)) != std::string::npos; ++at)
    ++pauses;
  EXPECT_EQ(pauses, 4);
  // The message names the file that did not load.
  EXPECT_EQ(Messages(), "Cannot upload file to KelvoConverter\n\nvoice.dss|");
  EXPECT_EQ(IniValue(Records()[0], "file", "loadcomplete"), "false");
}

}  // namespace
