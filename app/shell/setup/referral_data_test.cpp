/*
 * Runs FetchReferralData against a local HTTPS peer and checks what reaches the settings. The
 * fixture makes the certificates, trusts their CA, starts the peer, points the maker hosts at it
 * and fixes the install id, so the query is known in full and a reply can be served for exactly
 * that address. The last test needs no peer and checks only the query's text.
 */
#include "app/shell/setup/referral_data.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <string>

#include "core/components/maker_hosts.h"
#include "core/files/app_folders.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::PythonHttpPeerForTesting;
using tarvel::test::TempHome;

// Gives an empty string for a name that was never stored, which is how the cases recognise that
// nothing was written.
std::string Setting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Software", name, "", value);
  return value;
}

// The maker's referral service is a python3 HTTPS peer with a certificate of a test CA.
class ReferralDataTest : public ::testing::Test {
 protected:
  // The order matters: the CA file must exist before it can be trusted, and the peer must have its
  // port before the host address can be put together.
  void SetUp() override {
    ASSERT_TRUE(certificates_.Make(TempHome()));
    trust_ = tarvel::test::TrustCaForTesting(certificates_.caFile);
    peer_ = std::make_unique<PythonHttpPeerForTesting>(TempHome() + "/peer", &certificates_.host);
    ASSERT_NE(0, peer_->Port());
    host_ = "https://localhost:" + std::to_string(peer_->Port());
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(host_.c_str()));
    NetworkServices::Install(&TransferNetworkServices::Instance());
    SettingsRegistry::SetUserString("Software", "IID", "AbCdEfGhIjK=");
  }
  void TearDown() override { NetworkServices::Install(nullptr); }

  // Matches only while Downloads holds no installer archive newer than the test program; otherwise
  // the name and age would be filled in.
  static constexpr char kPlainQuery[] =
      "/cgi-bin/getrefdata.exe?software=Tarvel&lang=EN&platform=Linux&download=&iid=AbCdEfGhIjK=";
  tarvel::test::TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
  std::unique_ptr<PythonHttpPeerForTesting> peer_;
  // Declared before hosts_, so the text handed to the hosts is still alive when they are put back.
  std::string host_;
  ScopedRestore hosts_;
  LDefaultWait wait_;
};

TEST_F(ReferralDataTest, OnlyACompleteAnswerWithTheDataIsStored) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    const char* refData;
    const char* country;
  };
  // The settings are not cleared between cases, so the one that stores something comes last. "cut
  // short" promises 60 bytes but sends 20. In "the data", '+' becomes a space and %41 becomes 'A',
  // giving "a bA".
  const Case cases[] = {
      {"not found", PythonHttpPeerForTesting::Reply(404, "", "refdata=x&country=DE"), 2, "", ""},
      {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 60\r\n\r\nrefdata=x&country=DE", 2, "", ""},
      {"no data", PythonHttpPeerForTesting::Reply(200, "", "country=DE"), 2, "", ""},
      {"the data", PythonHttpPeerForTesting::Reply(200, "", "refdata=a+b%41&country=DE"), 0, "a bA",
       "DE"},
  };
  for (const Case& c : cases) {
    peer_->Serve(kPlainQuery, c.reply);
    EXPECT_EQ(c.result, FetchReferralData(&wait_)) << c.name;
    EXPECT_EQ(c.refData, Setting("RefData")) << c.name;
    EXPECT_EQ(c.country, Setting("InstCountry")) << c.name;
  }
}

// An installer archive in Downloads that is newer than the program names the download and its
// age; an older one is passed over.
TEST_F(ReferralDataTest, ANewerInstallerArchiveInDownloadsIsNamedWithItsAge) {
  char downloads[kPathSize];
  ASSERT_TRUE(GetDownloadsFolderPath(downloads));
  const std::string older = std::string(downloads) + "/tarvelmaci.zip";
  const std::string newer = std::string(downloads) + "/tarvelfmaci.zip";
  tarvel::test::WriteFileText(older, "zip");
  tarvel::test::WriteFileText(newer, "zip");
  // Puts the archive at 1000 seconds after the start of 1970. Its name comes first in the search
  // order, so only its age can make the search go on to the second one.
  const utimbuf longAgo{1000, 1000};
  ASSERT_EQ(0, utime(older.c_str(), &longAgo));
  // The age is not known beforehand, so no reply is served and the call fails; the recorded
  // request is what this test examines.
  EXPECT_EQ(2, FetchReferralData(&wait_)) << "no reply for that query";
  ASSERT_EQ(1u, peer_->Requests().size());
  const std::string request = peer_->Requests()[0];
  EXPECT_NE(request.find("&download=tarvelfmaci.zip&iid=AbCdEfGhIjK=&age="), std::string::npos)
      << request;
}

TEST(ReferralQueryTest, TheDownloadNameIsEscaped) {
  char query[512];
  // An unescaped '&' in the name would end the download value early and start another parameter.
  FormatReferralQuery(query, sizeof query, "a b&c.zip", "ID", 7);
  EXPECT_STREQ("software=Tarvel&lang=EN&platform=Linux&download=a%20b%26c.zip&iid=ID&age=7", query);
  FormatReferralQuery(query, sizeof query, "", "ID", -1);
  EXPECT_STREQ("software=Tarvel&lang=EN&platform=Linux&download=&iid=ID", query);
}

}  // namespace
