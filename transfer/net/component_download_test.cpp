/*
 * Runs the component installer against loopback servers: download, digest check, unpacking,
 * version record, fallback to the second host and the lock between processes. The fixture points
 * the maker's hosts, the lock name and the library search folders at test values, and a test pins
 * its archive in the manifest before it asks for the component. The outcome is judged by the
 * result (0 done, 1 cancelled, 2 failed), the recorded wait log, the servers' request counts and
 * the contents of the components folder. The overrides are process-wide, so TearDown has to undo
 * them.
 */
#include "core/components/component_install.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/maker_hosts.h"
#include "core/components/system_components.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/files/dir_iterator.h"
#include "core/net/network_services.h"
#include "core/settings/shared_settings.h"
#include "tests/support/folder_entries.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/transfer_network_services.h"

using tarvel::test::FolderListing;

namespace {

using tarvel::test::TempPath;

std::string Sha256(const std::string& bytes) {
  Sha256Context context;
  char hex[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), hex);
  return hex;
}

// Two loopback servers stand in for the maker's download and web hosts (the first also answers
// for versions) over plain HTTP; the transfer client is the network; Debian's libraries are out
// of sight.
class ComponentInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    download_ = first_.HostPort();
    web_ = second_.HostPort();
    // The host texts are passed as bare pointers, so the strings behind them are members that last
    // for the whole test.
    hosts_ = AllMakerHostsAt(download_.c_str());
    hosts_.web = web_.c_str();
    restorers_.push_back(SetMakerHostsForTesting(hosts_));
    // The process id keeps test processes that run at the same time from sharing one install lock.
    lockName_ = "tarvel.test.lock." + std::to_string(getpid());
    restorers_.push_back(SetInstallLockNameForTesting(lockName_.c_str()));
    // Both lists hold only their terminator, so a library installed on the machine cannot pass for
    // a component.
    const char* const none[] = {nullptr};
    restorers_.push_back(SetComponentSearchFoldersForTesting(none, none));
    char folder[260];
    ASSERT_TRUE(GetComponentsFolder(folder));
    folder_ = folder;
  }
  void TearDown() override {
    NetworkServices::Install(nullptr);
    manifest_.Restore();
    restorers_.clear();
    // A System V semaphore outlives the process that made it, so it is removed here. Without
    // IPC_CREAT, semget gives -1 when the test never made one, and there is nothing to remove.
    const int id = semget(key_t(ComputeInstallLockKey(lockName_.c_str())), 1, 0600);
    if (id >= 0)
      semctl(id, 0, IPC_RMID);
  }

  // An archive "<name>i.zip" holding the file "<name>i", pinned (or, with `pin` false, not).
  std::string MakeArchive(const std::string& name, bool pin = true) {
    ZipWriterForTesting zip;
    zip.Add(name + "i", "component " + name, ZipWriterForTesting::kExecutable);
    return Pin(name + "i.zip", zip.Bytes(), pin);
  }
  // Makes this archive the manifest's only entry; a later call replaces it, so one archive is
  // pinned at a time. The name and digest are kept in members because the entry refers to their
  // characters. With `pin` false the digest has the right length, 64 hex digits, but is not the
  // archive's, so the check must fail.
  std::string Pin(const std::string& archiveName, const std::string& bytes, bool pin = true) {
    archiveName_ = archiveName;
    digest_ = pin ? Sha256(bytes) : std::string(64, '0');
    entry_ = ComponentManifestEntry{archiveName_.c_str(), "1.0", digest_.c_str()};
    manifest_ = ComponentManifest::SetEntriesForTesting(&entry_, 1);
    return bytes;
  }
  // The archive's name carries an "i" that the component's name lacks: "tool1" is served as
  // /components/linux/tool1i.zip.
  void ServeArchive(LoopbackHttpServerForTesting& server,
                    const std::string& name,
                    const std::string& bytes) {
    server.Serve("/components/linux/" + name + "i.zip", {200, bytes, "", -1});
  }

  LoopbackHttpServerForTesting first_;
  LoopbackHttpServerForTesting second_;
  std::string download_, web_, lockName_, folder_, archiveName_, digest_;
  MakerHosts hosts_{};
  ComponentManifestEntry entry_{};
  ScopedRestore manifest_;
  std::vector<ScopedRestore> restorers_;
};

TEST_F(ComponentInstallTest, DownloadsUnpacksAndRecordsTheVersion) {
  ServeArchive(first_, "tool1", MakeArchive("tool1"));
  first_.Serve("/versions/components/tool1_linux.txt", {200, "name=tool1\nversion=1.5\n", "", -1});
  RecordingWaitForTesting wait;
  // The junk shows that the path really comes from the call.
  char path[260] = "junk";
  ASSERT_TRUE(EnsureComponentInstalled(&wait, "tool1", path));
  EXPECT_EQ(folder_ + "/tool1", std::string(path));
  EXPECT_EQ("tool1;", FolderListing(folder_));  // no archive, no unpacked leftovers
  struct stat info;
  ASSERT_EQ(0, stat(path, &info));
  EXPECT_EQ(0755u, info.st_mode & 0777);
  // The log is searched for a part, not compared whole, so other progress entries may surround
  // these two.
  EXPECT_NE(std::string::npos, wait.log.find("status0:Download install-on-demand;status1:tool1;"));
  char version[260];
  SharedSettings::GetValue("ComponentVersions", "tool1", "", version);
  // The server says 1.5 and the settings hold 1.50: the version is stored with two decimals.
  EXPECT_STREQ("1.50", version);
  EXPECT_EQ(0, second_.TotalRequests());

  // Present now: nothing more is fetched.
  EXPECT_TRUE(EnsureComponentInstalled(&wait, "tool1", path));
  // The first call made two requests, one for the archive and one for the version text. A total
  // that is still 2 shows that the second call was answered from the folder.
  EXPECT_EQ(2, first_.TotalRequests());
}

TEST_F(ComponentInstallTest, SecondHostAfterAFailureButNotAfterACancel) {
  const std::string bytes = MakeArchive("tool2");
  ServeArchive(second_, "tool2", bytes);
  RecordingWaitForTesting wait;
  // No host serves a version text for tool2, and the download still counts as done.
  EXPECT_EQ(0, DownloadComponent(&wait, "tool2"));
  EXPECT_EQ(1, first_.RequestCount("/components/linux/tool2i.zip"));  // 404 there
  EXPECT_EQ(1, second_.RequestCount("/components/linux/tool2i.zip"));

  RecordingWaitForTesting cancelling;
  // The wait is cancelled before the call starts. A cancel must end the attempt: no second host,
  // no error message and nothing new in the folder.
  cancelling.cancelled = true;
  EXPECT_EQ(1, DownloadComponent(&cancelling, "tool3"));
  EXPECT_EQ(0, second_.RequestCount("/components/linux/tool3i.zip"));
  EXPECT_EQ(std::string::npos, cancelling.log.find("message:"));
  EXPECT_EQ("tool2;", FolderListing(folder_));
}

TEST_F(ComponentInstallTest, ArchiveNotMatchingItsPinnedDigestLeavesNothing) {
  // The archive itself is sound and only its digest differs, so the refusal can come from nothing
  // but the pin.
  ServeArchive(first_, "tool4", MakeArchive("tool4", false));
  first_.Serve("/versions/components/tool4_linux.txt", {200, "version=2", "", -1});
  RecordingWaitForTesting wait;
  EXPECT_EQ(2, DownloadComponent(&wait, "tool4"));
  EXPECT_EQ(1, second_.RequestCount("/components/linux/tool4i.zip"));  // tried there too
  EXPECT_NE(std::string::npos, wait.log.find("message:Error downloading component tool4;"));
  EXPECT_EQ("", FolderListing(folder_));
  char version[260];
  // The default "none" comes back only if no version was stored. Together with the zero count
  // below, it shows that the version is not even asked for after a failed archive.
  SharedSettings::GetValue("ComponentVersions", "tool4", "none", version);
  EXPECT_STREQ("none", version);
  EXPECT_EQ(0, first_.RequestCount("/versions/components/tool4_linux.txt"));
}

TEST_F(ComponentInstallTest, ArchiveWithParentEntryIsRefused) {
  ZipWriterForTesting zip;
  zip.Add("tool5i", "fine");
  zip.Add("../x", "escaped");
  // The digest is pinned correctly here, so the archive passes that check and is refused for its
  // "../x" entry. The good entry before it must not be left behind either.
  ServeArchive(first_, "tool5", Pin("tool5i.zip", zip.Bytes()));
  RecordingWaitForTesting wait;
  EXPECT_EQ(2, DownloadComponent(&wait, "tool5"));
  EXPECT_EQ("", FolderListing(folder_));
  // An "x" written through the parent entry would appear here, beside the components folder.
  EXPECT_EQ("Components;", FolderListing(folder_ + "/.."));
}

TEST_F(ComponentInstallTest, FolderComponentReplacesAnIncompleteOne) {
  const std::string ffmpeg = folder_ + "/ffmpeg24bx64";
  mkdir(ffmpeg.c_str(), 0755);
  // One library alone does not make the component complete, which the failing GetComponentPath
  // below confirms before the download starts.
  std::ofstream(ffmpeg + "/libavcodec.so.59") << "old";
  ZipWriterForTesting zip;
  zip.Add("ffmpeg24bx64i/", "", ZipWriterForTesting::kFolder);
  for (size_t i = 0; i < kFfmpegComponentFileCount; ++i)
    zip.Add(std::string("ffmpeg24bx64i/") + kFfmpegComponentFiles[i], "lib");
  // This folder is in the archive but must not reach the installed component.
  zip.Add("ffmpeg24bx64i/InstallComponent.app/", "", ZipWriterForTesting::kFolder);
  ServeArchive(first_, "ffmpeg24bx64", Pin("ffmpeg24bx64i.zip", zip.Bytes()));
  char path[260];
  EXPECT_FALSE(GetComponentPath("ffmpeg24bx64", path));
  RecordingWaitForTesting wait;
  ASSERT_TRUE(EnsureComponentInstalled(&wait, "ffmpeg24bx64", path));
  // For a folder component the path names a library inside the folder, not the folder itself.
  EXPECT_EQ(ffmpeg + "/libavcodec.so.59", std::string(path));
  EXPECT_EQ(std::string::npos, FolderListing(ffmpeg).find("InstallComponent.app"));
  EXPECT_EQ("ffmpeg24bx64;", FolderListing(folder_));
}

TEST_F(ComponentInstallTest, SecondProcessWaitsForTheLockThenFindsTheComponent) {
  // This process holds the install lock while a child asks for the same missing component.
  const int id =
      semget(key_t(ComputeInstallLockKey(lockName_.c_str())), 1, IPC_CREAT | IPC_EXCL | 0600);
  // IPC_EXCL makes semget fail if the semaphore already exists, so the value set next belongs to
  // this test alone.
  ASSERT_GE(id, 0);
  // A value of 0 means that the lock is taken: whoever wants to lower it has to wait until it is
  // raised.
  ASSERT_EQ(0, semctl(id, 0, SETVAL, 0));
  const pid_t child = fork();
  if (child == 0) {
    RecordingWaitForTesting wait;
    InstallRequest request;
    char path[260] = {};
    request.name = "tool6";
    request.path = &path;
    const int result = InstallComponentLocked(&wait, &request);
    // The child reports through its exit code, and _exit keeps it from running the parent's test
    // teardown. It gives 0 only if the component was found and the log shows no download.
    _exit(result == 0 && std::string(path).find("/tool6") != std::string::npos &&
                  wait.log.find("Download") == std::string::npos
              ? 0
              : 1);
  }
  ASSERT_GT(child, 0);
  // Wait (without a clock) until the child blocks on the semaphore.
  while (semctl(id, 0, GETNCNT) < 1) {
    // WNOHANG gives 0 while the child is still running. Its process id here would mean that it
    // ended without ever waiting for the lock.
    int status;
    ASSERT_EQ(0, waitpid(child, &status, WNOHANG)) << "the child did not wait";
    usleep(1000);
  }
  // The file has to be there before the semaphore is raised, or the child could wake up, miss it
  // and start a download.
  std::ofstream(folder_ + "/tool6") << "installed by the holder";
  sembuf give = {0, 1, 0};
  ASSERT_EQ(0, semop(id, &give, 1));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(0, first_.TotalRequests() + second_.TotalRequests());
}

// The maker's hosts over HTTPS (a peer with the test CA's certificate): the archive arrives
// through TLS and still has to match its pinned digest.
TEST_F(ComponentInstallTest, DownloadsOverHttpsAndChecksThePin) {
  tarvel::test::TestCertificatesForTesting certificates;
  ASSERT_TRUE(certificates.Make(tarvel::test::TempHome()));
  const ScopedRestore trust = tarvel::test::TrustCaForTesting(certificates.caFile);
  tarvel::test::PythonHttpPeerForTesting peer(tarvel::test::TempHome() + "/peer",
                                              &certificates.host);
  ASSERT_NE(0, peer.Port());
  const std::string https = "https://localhost:" + std::to_string(peer.Port());
  MakerHosts hosts = AllMakerHostsAt(https.c_str());
  // Versions are still asked of the plain server; the other hosts all lead to the TLS peer.
  hosts.version = download_.c_str();
  restorers_.push_back(SetMakerHostsForTesting(hosts));
  using Peer = tarvel::test::PythonHttpPeerForTesting;
  peer.Serve("/components/linux/tool7i.zip", Peer::Reply(200, "", MakeArchive("tool7")));
  RecordingWaitForTesting wait;
  EXPECT_EQ(0, DownloadComponent(&wait, "tool7"));
  EXPECT_EQ("tool7;", FolderListing(folder_));

  // MakeArchive replaces the manifest entry, so from here on tool8 is the pinned component. The
  // installed tool7 must survive its failure.
  peer.Serve("/components/linux/tool8i.zip", Peer::Reply(200, "", MakeArchive("tool8", false)));
  EXPECT_EQ(2, DownloadComponent(&wait, "tool8"));
  EXPECT_EQ("tool7;", FolderListing(folder_));
  EXPECT_EQ(3u, peer.Requests().size());  // tool8 from both hosts, which are the same peer
}

}  // namespace
