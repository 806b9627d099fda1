#include "core/components/sibling_apps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/components/component_install.h"
#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/net/network_services.h"
#include "core/net/plain_http_client.h"
#include "core/process/local_socket.h"
#include "core/process/pipe_listener.h"
#include "core/settings/settings_registry.h"
#include "platform/prefs/preferences.h"
#include "tests/support/folder_entries.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

using tarvel::test::FolderListing;

namespace {

using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WaitUntil;

TEST(SiblingProductsTest, UnknownShortNamesAreUsedAsTheyAre) {
  EXPECT_STREQ("Wave Shop", FindProductAppName("Wave Shop"));
  char out[260];
  GetProductWebFolder(out, "Wave Shop");
  EXPECT_STREQ("wave shop", out);
  GetProductComponentId(out, "WaveShop");
  EXPECT_STREQ("waveshop", out);
  EXPECT_STREQ("AudioEditor", FindProductAppName(kAudioEditorSibling));

  LaunchDescriptor descriptor;
  descriptor.Init("A", "\"x y\"", "Tarvel");
  descriptor.flag = 1;
  descriptor.InitEmpty("B");
  EXPECT_EQ(0, descriptor.flag);
  EXPECT_STREQ("B", descriptor.name);
  EXPECT_STREQ("", descriptor.arguments);
  EXPECT_STREQ("", descriptor.installer);
}

// The running sibling's single-instance channel: takes one record per connection.
class RecordListener : public LPipeListener {
 public:
  void OnConnection(int* fd) override {
    std::string data;
    char buffer[4096];
    for (;;) {
      pollfd watch = {*fd, POLLIN, 0};
      if (poll(&watch, 1, 5000) <= 0)
        break;
      const ssize_t got = read(*fd, buffer, sizeof buffer);
      if (got <= 0)
        break;
      data.append(buffer, size_t(got));
    }
    record = data;
    received = true;
  }
  std::string record;
  std::atomic<bool> received{false};
};

TEST(SiblingLaunchTest, RunningSiblingGetsTheRequestAndNothingIsLaunched) {
  // A process named like the sibling, and its channel.
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, "AudioEditor", 0, 0, 0);
    close(ready[0]);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  close(ready[0]);
  RecordListener listener;
  ASSERT_TRUE(BuildLocalSocketPath(listener.socketPath, "AudioEditor"));
  listener.Start();
  ASSERT_TRUE(WaitUntil([&] { return access(listener.socketPath, F_OK) == 0; }));

  // With no network and nothing installed, only the running sibling can make this succeed.
  EXPECT_TRUE(LaunchSiblingApp(nullptr, "/data/take 1.wav", 0));
  EXPECT_TRUE(WaitUntil([&] { return listener.received.load(); }));
  listener.StopAndWait();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  ASSERT_EQ(kSiblingRequestBytes, listener.record.size());
  uint32_t command;
  memcpy(&command, listener.record.data(), sizeof command);
  EXPECT_EQ(2u, command);
  EXPECT_STREQ("AudioEditor", listener.record.data() + 4);
  EXPECT_STREQ("/data/take 1.wav", listener.record.data() + 264);
  EXPECT_EQ(std::string::npos, listener.record.find_first_not_of('\0', 264 + 260));
  char applications[260];
  ASSERT_TRUE(GetUserApplicationsFolder(applications));
  EXPECT_NE(0, access((std::string(applications) + "/AudioEditor").c_str(), F_OK));

  EXPECT_FALSE(SendToRunningSiblingApp(nullptr, "NobodyListens", "x", false, "Run NobodyListens"));
}

// A task that only reports; the install runs on the test's thread.
class QuietTask : public LProgressTask {
 public:
  QuietTask() : LProgressTask("Run AudioEditor") {}
  int Operation() override { return 0; }
};

std::string Sha256Of(const std::string& bytes) {
  Sha256Context context;
  char hex[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), hex);
  return hex;
}

TEST(SiblingInstallTest, ArchiveIsCheckedAndUnpackedIntoTheUserApplications) {
  LoopbackHttpServerForTesting web;
  LoopbackHttpServerForTesting second;
  const std::string webHost = web.HostPort();
  const std::string secondHost = second.HostPort();
  const ComponentHosts hosts{secondHost.c_str(), webHost.c_str(), secondHost.c_str()};
  const ScopedRestore hostsInUse = SetComponentHostsForTesting(hosts);
  NetworkServices::Install(&PlainHttpClient::Instance());

  ZipWriterForTesting zip;
  zip.Add("WaveShop/", "", ZipWriterForTesting::kFolder);
  zip.Add("WaveShop/WaveShop", "#!/bin/sh\n", 0100777);
  zip.Add("WaveShop/help.txt", "help", 0100666);
  const std::string bytes = zip.Bytes();
  const std::string digest = Sha256Of(bytes);
  const ComponentManifestEntry entry{"waveshopmaci.zip", "3.0", digest.c_str()};
  ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&entry, 1);
  // Not under "/components/": the second path on the same host, "/<web folder>/<archive>".
  web.Serve("/waveshop/waveshopmaci.zip", {200, bytes, "", -1});

  LaunchDescriptor descriptor;
  descriptor.Init("WaveShop", "", "Tarvel 1.0");
  QuietTask task;
  ASSERT_EQ(0, DownloadInstallOnDemandApp(&task, descriptor));
  EXPECT_EQ(1, web.RequestCount("/components/waveshopmaci.zip"));
  EXPECT_EQ(0, second.TotalRequests());
  const std::string app = TempHome() + "/Applications/WaveShop";
  struct stat info;
  ASSERT_EQ(0, stat((app + "/WaveShop").c_str(), &info));
  EXPECT_EQ(0755u, info.st_mode & 0777);
  ASSERT_EQ(0, stat((app + "/help.txt").c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);
  char downloads[260];
  ASSERT_TRUE(GetDownloadsFolderPath(downloads));
  EXPECT_NE(0, access((std::string(downloads) + "/waveshopmaci.zip").c_str(), F_OK));
  EXPECT_EQ("WaveShop;", FolderListing(TempHome() + "/Applications"));  // no unpacking leftovers
  std::string installedBy;
  ASSERT_TRUE(prefs::CopyValue("Software/InstalledBy", "com.orvanto.waveshop",
                               prefs::User::kCurrent, &installedBy));
  EXPECT_EQ("Tarvel 1.0", installedBy);

  // Present now: no second download.
  ASSERT_EQ(0, DownloadInstallOnDemandApp(&task, descriptor));
  EXPECT_EQ(2, web.TotalRequests());

  // An archive whose digest is not the pinned one: refused on both hosts, nothing installed.
  const std::string wrong(64, '0');
  const ComponentManifestEntry other{"othermaci.zip", "1", wrong.c_str()};
  manifest = ComponentManifest::SetEntriesForTesting(&other, 1);
  web.Serve("/components/othermaci.zip", {200, bytes, "", -1});
  LaunchDescriptor otherApp;
  otherApp.InitEmpty("Other");
  EXPECT_EQ(2, DownloadInstallOnDemandApp(&task, otherApp));
  EXPECT_EQ("WaveShop;", FolderListing(TempHome() + "/Applications"));
  EXPECT_NE(0, access((std::string(downloads) + "/othermaci.zip").c_str(), F_OK));

  manifest.Restore();
  NetworkServices::Install(nullptr);
}

}  // namespace
