/*
 * Checks which locales lead to an offered language installer, and runs the whole download against
 * a loopback server. The first test sets LANG and compares what the page and the row lookup make
 * of it. The second serves an archive, pins a digest through a replaced manifest and calls
 * DownloadLanguageInstaller with a task that reports to a recording wait. The archive's program is
 * a shell script that writes a marker file, which shows whether it was started.
 */
#include "app/shell/setup/language_selection_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/files/caches_folder.h"
#include "core/net/network_services.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::TempPath;

TEST(LanguageSelectionTest, OnlyALanguageWithAnInstallerAndTextsIsOffered) {
  struct Case {
    const char* lang;
    const char* row;  // null: no page
  };
  // "de_AT.." style names are cut at the first '_' or '.', so "de_AT" gives "de" and the row "DE",
  // while "C.UTF-8" gives "C", for which there is no row.
  const Case cases[] = {{"sv_SE.UTF-8", nullptr}, {"en_GB.UTF-8", nullptr}, {"ru_RU", nullptr},
                        {"C.UTF-8", nullptr},     {"ja_JP.UTF-8", "JP"},    {"de_AT", "DE"}};
  // These two are read as locale sources besides LANG, so a value left over from the developer's
  // shell could decide the code instead of the case.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    LanguageSelectionPage page;
    char code[8];
    GetSystemLanguageCode(code);
    const LanguageInstallerRow* row = FindLanguageRowToOffer(code);
    EXPECT_EQ(c.row != nullptr, page.HasLanguage()) << c.lang;
    EXPECT_STREQ(c.row ? c.row : "", row ? row->code : "") << c.lang;
  }
  unsetenv("LANG");
  char code[8];
  GetSystemLanguageCode(code);
  EXPECT_STREQ("en", code) << "no locale named";
}

// A task whose reports go to a recording wait.
class RecordedTask : public LProgressTask {
 public:
  explicit RecordedTask(LWaitInterface* wait) : LProgressTask("Downloading") {
    AttachSession(wait);
  }
  // The wait is borrowed: each task must be destroyed before its wait, which the order of
  // declaration in the loop below ensures.
  ~RecordedTask() override { AttachSession(nullptr); }
  int Operation() override { return 0; }
};

std::string Sha256Of(const std::string& bytes) {
  Sha256Context context;
  char hex[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), hex);
  return hex;
}

// The installer archive comes from a loopback download host: only the pinned archive is unpacked
// and its program started; one whose digest differs, or with an entry leaving its folder, is not.
TEST(LanguageSelectionTest, OnlyThePinnedInstallerIsUnpackedAndStarted) {
  NetworkServices::Install(&TransferNetworkServices::Instance());
  LoopbackHttpServerForTesting server;
  const std::string host = server.HostPort();
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  const LanguageInstallerRow row = {"DE", "2.0", "/de/tarvel_de.zip", "/fallback/tarvel_de.zip"};
  const std::string started = TempPath("started");
  ZipWriterForTesting good;
  good.Add("Tarvel/", "", ZipWriterForTesting::kFolder);
  // 0100755 is the Unix mode of a regular file with execute permission, which the script needs in
  // order to be started directly.
  good.Add("Tarvel/Tarvel", "#!/bin/sh\necho ran > '" + started + "'\n", 0100755);
  ZipWriterForTesting escaping;
  escaping.Add("../Tarvel/Tarvel", "#!/bin/sh\necho ran > '" + started + "'\n", 0100755);
  char caches[kPathSize];
  ASSERT_TRUE(GetCachesFolder(caches));

  struct Case {
    const char* name;
    std::string archive;
    std::string pinned;
    int result;
  };
  // The successful case has to stay last, because its program creates the marker file that the
  // refused cases expect to be missing. The escaping archive is pinned with its real digest, so it
  // is the unpacking that has to refuse it.
  const Case cases[] = {
      {"another digest", good.Bytes(), std::string(64, '0'), 2},
      {"an entry leaving its folder", escaping.Bytes(), Sha256Of(escaping.Bytes()), 2},
      {"the pinned installer", good.Bytes(), Sha256Of(good.Bytes()), 0},
  };
  for (const Case& c : cases) {
    LoopbackHttpServerForTesting::Reply reply;
    reply.body = c.archive;
    server.Serve("/fallback/tarvel_de.zip", reply);  // the first location answers 404
    const ComponentManifestEntry entry{"tarvel_de.zip", "2.0", c.pinned.c_str()};
    const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&entry, 1);
    RecordingWaitForTesting wait;
    RecordedTask task(&wait);
    EXPECT_EQ(c.result, DownloadLanguageInstaller(&task, row)) << c.name;
    if (c.result != 0) {
      EXPECT_NE(std::string::npos, wait.log.find("message:The installer could not be downloaded.;"))
          << c.name;
      EXPECT_EQ("", tarvel::test::FolderListing(caches)) << c.name << ": nothing left";
      // A started program runs in a process of its own, so a wrong start would show only after a
      // moment.
      usleep(200000);
      EXPECT_EQ("<missing>", tarvel::test::ReadFileText(started)) << c.name;
    }
  }
  // The started script makes its file before it writes to it: wait for the words.
  for (int i = 0; i < 300 && tarvel::test::ReadFileText(started) != "ran\n"; ++i)
    usleep(20000);
  // The loop gives up after 300 waits of 20 ms, about 6 seconds, and this check then reports what
  // the file held.
  EXPECT_EQ("ran\n", tarvel::test::ReadFileText(started));
  NetworkServices::Install(nullptr);
}

}  // namespace
