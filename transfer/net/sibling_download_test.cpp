/*
 * Installs a program from a zip archive served by a local HTTPS peer and checks the files,
 * permissions, settings and requests that result. The test builds the archive in memory, pins its
 * digest in a replaced component manifest and redirects the maker's hosts to local servers before
 * it starts the install. It then repeats the install and tries an archive with another digest.
 * Trust, hosts, manifest and network services are replaced for the duration of the test, so they
 * must be in place before the first install.
 */
#include "core/components/sibling_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/components/component_install.h"
#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/files/app_folders.h"
#include "core/net/network_services.h"
#include "core/threads/progress_task.h"
#include "platform/prefs/preferences.h"
#include "tests/support/folder_entries.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/transfer_network_services.h"

// Installing a sibling program whose archive comes from the maker's web host over HTTPS.

using tarvel::test::FolderListing;

namespace {

using namespace tarvel::test;

// How many requests for `path` reached `peer`.
int RequestCount(const PythonHttpPeerForTesting& peer, const std::string& path) {
  // The space after the path keeps a longer path with the same beginning from being counted.
  int count = 0;
  for (const std::string& request : peer.Requests())
    count += request.rfind("GET " + path + " ", 0) == 0;
  return count;
}

// A task that only reports; the install runs on the test's thread.
class QuietTask : public LProgressTask {
 public:
  // Operation does nothing, since the test calls the install itself and passes the task along.
  QuietTask() : LProgressTask("Run AudioEditor") {}
  int Operation() override { return 0; }
};

// The digest as hex text, the form in which a manifest entry holds it.
std::string Sha256Of(const std::string& bytes) {
  Sha256Context context;
  char hex[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), hex);
  return hex;
}

TEST(SiblingInstallTest, ArchiveIsCheckedAndUnpackedIntoTheUserApplications) {
  TestCertificatesForTesting certificates;
  ASSERT_TRUE(certificates.Make(TempHome()));
  const ScopedRestore trust = TrustCaForTesting(certificates.caFile);
  PythonHttpPeerForTesting web(TempHome() + "/web", &certificates.host);
  ASSERT_NE(0, web.Port());
  LoopbackHttpServerForTesting second;
  const std::string webHost = "https://localhost:" + std::to_string(web.Port());
  const std::string secondHost = second.HostPort();
  // Every host except the web host leads to `second`, so a request to any of them shows up in its
  // count.
  MakerHosts hosts = AllMakerHostsAt(secondHost.c_str());
  // The strings behind the hosts, like `digest` below, are named locals because only pointers to
  // their text are passed on.
  hosts.web = webHost.c_str();
  const ScopedRestore hostsInUse = SetMakerHostsForTesting(hosts);
  NetworkServices::Install(&TransferNetworkServices::Instance());

  ZipWriterForTesting zip;
  zip.Add("WaveShop/", "", ZipWriterForTesting::kFolder);
  // The modes hold the regular-file bit and full permissions. The checks below expect 0755 from
  // 0777 and 0644 from 0666, so write access for group and others must not survive unpacking.
  zip.Add("WaveShop/WaveShop", "#!/bin/sh\n", 0100777);
  zip.Add("WaveShop/help.txt", "help", 0100666);
  const std::string bytes = zip.Bytes();
  const std::string digest = Sha256Of(bytes);
  const ComponentManifestEntry entry{"waveshopmaci.zip", "3.0", digest.c_str()};
  ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&entry, 1);
  // Not under "/components/": the second path on the same host, "/<web folder>/<archive>".
  web.Serve("/waveshop/waveshopmaci.zip", PythonHttpPeerForTesting::Reply(200, "", bytes));

  LaunchDescriptor descriptor;
  descriptor.Init("WaveShop", "", "Tarvel 1.0");
  QuietTask task;
  ASSERT_EQ(0, DownloadInstallOnDemandApp(&task, descriptor));
  // The first path was asked once and is not served, so the install went on to the second path on
  // the same host and never needed the other server.
  EXPECT_EQ(1, RequestCount(web, "/components/waveshopmaci.zip"));
  EXPECT_EQ(0, second.TotalRequests());
  const std::string app = TempHome() + "/Applications/WaveShop";
  struct stat info;
  ASSERT_EQ(0, stat((app + "/WaveShop").c_str(), &info));
  EXPECT_EQ(0755u, info.st_mode & 0777);
  ASSERT_EQ(0, stat((app + "/help.txt").c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);
  char downloads[260];
  ASSERT_TRUE(GetDownloadsFolderPath(downloads));
  // The archive has to be gone from the downloads folder once it is unpacked.
  EXPECT_NE(0, access((std::string(downloads) + "/waveshopmaci.zip").c_str(), F_OK));
  EXPECT_EQ("WaveShop;", FolderListing(TempHome() + "/Applications"));  // no unpacking leftovers
  std::string installedBy;
  ASSERT_TRUE(prefs::CopyValue("Software/InstalledBy", "com.orvanto.waveshop",
                               prefs::User::kCurrent, &installedBy));
  // The third text given to the descriptor is recorded as the program that did the install.
  EXPECT_EQ("Tarvel 1.0", installedBy);

  // Present now: no second download.
  ASSERT_EQ(0, DownloadInstallOnDemandApp(&task, descriptor));
  // Still the two requests of the first install, one for each path.
  EXPECT_EQ(2u, web.Requests().size());

  // An archive whose digest is not the pinned one: refused on both hosts, nothing installed.
  const std::string wrong(64, '0');
  const ComponentManifestEntry other{"othermaci.zip", "1", wrong.c_str()};
  manifest = ComponentManifest::SetEntriesForTesting(&other, 1);
  // The archive itself is intact and can be fetched, so only the digest stands in the way of
  // installing it.
  web.Serve("/components/othermaci.zip", PythonHttpPeerForTesting::Reply(200, "", bytes));
  LaunchDescriptor otherApp;
  otherApp.InitEmpty("Other");
  EXPECT_EQ(2, DownloadInstallOnDemandApp(&task, otherApp));
  // The earlier program is still the only entry, so the refused archive left neither a program nor
  // a partial folder.
  EXPECT_EQ("WaveShop;", FolderListing(TempHome() + "/Applications"));
  // The refused download must not stay in the downloads folder either.
  EXPECT_NE(0, access((std::string(downloads) + "/othermaci.zip").c_str(), F_OK));

  // Put back while `other` and `wrong`, to which the replaced manifest refers, still exist.
  manifest.Restore();
  NetworkServices::Install(nullptr);
}

}  // namespace
