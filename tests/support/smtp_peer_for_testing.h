#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"

namespace tarvel::test {

// aiosmtpd (or a hostile raw peer) from tests/peers/smtp_peer.py, with its own output folder under
// the test's temporary home. Port() is 0 when it did not come up.
class SmtpPeerForTesting {
 public:
  SmtpPeerForTesting(const std::string& name, const std::vector<std::string>& options) {
    folder_ = TempPath(name);
    mkdir(folder_.c_str(), 0700);
    std::vector<std::string> argv = {"/usr/bin/python3", SourcePath("tests/peers/smtp_peer.py"),
                                     folder_};
    argv.insert(argv.end(), options.begin(), options.end());
    port_ = uint16_t(process_.StartAndReadPort(argv));
  }
  uint16_t Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // A file of received message `n` (from 1).
  std::string Received(int n, const std::string& file) const {
    return ReadFileText(folder_ + "/m" + std::to_string(n) + "/" + file);
  }
  bool HasMessage(int n) const {
    struct stat info {};
    return stat((folder_ + "/m" + std::to_string(n)).c_str(), &info) == 0;
  }

 private:
  PeerProcessForTesting process_;
  std::string folder_;
  uint16_t port_ = 0;
};

// The "Email" settings that send every message through the SMTP relay `hostPort` (plain, no
// account, never straight to the recipients' exchangers).
inline void UseSmtpRelayForTesting(const std::string& hostPort) {
  for (const char* name : {"UseAppleMail", "UseSendMail", "SendDirect", "UseSSL"})
    SettingsRegistry::SetUserString("Email", name, "0");
  SettingsRegistry::SetUserString("Email", "UseSMTPHost", "1");
  SettingsRegistry::SetUserString("Email", "DefaultsSet", "1");
  SettingsRegistry::SetUserString("Email", "MailSMTPHost", hostPort.c_str());
}

}  // namespace tarvel::test
