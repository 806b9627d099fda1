// The update check against a version server on 127.0.0.1 that answers from the input: the version
// file's download, the quiet check that remembers a newer version, the start-time check (after a
// crash, 19 months after the build, on the system version the first byte picks) and the check
// under a progress window, one connection each in that order, with the alerts answered headless
// (button from the first byte) and no page opened for real. The rest of the input is the peer's
// script (tests/fuzz/loopback_peer_fuzzing.h), a whole HTTP reply per connection. A version file
// read has both addresses NUL-terminated within their fields, and a failed read reports 1 or 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/update_check.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/time/date_time.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/result/operation_result.h"
#include "platform/system/os_version.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "transfer/net/transfer_network_services.h"

namespace {

// The peer, with the maker's hosts at it and URLs opened nowhere.
fuzzing::LoopbackPeer* MakePeer() {
  setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
  auto* peer = new fuzzing::LoopbackPeer(false, fuzzing::HttpRequestEnd);
  NetworkServices::Install(&TransferNetworkServices::Instance());
  // The hosts are kept as pointers to their texts.
  static const std::string host = "127.0.0.1:" + std::to_string(peer->Port());
  static ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  static ScopedRestore opener = sys::SetUrlOpenerForTesting([](const char*) { return true; });
  return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const peer = MakePeer();
  const uint8_t choice = data[0];
  appkit::ScriptedAnswers::Get().Clear();
  for (int i = 0; i < 4; ++i) {
    appkit::AlertAnswer answer;
    answer.buttonIndex = (choice >> (4 + i)) & 1;
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(answer);
  }
  const ScopedRestore os =
      sys::SetOsVersionForTesting((choice & 1) ? 16 : 10 + (choice >> 1) % 6, 0, 0);
  const ScopedRestore now = SetMakerNowForTesting(AddMonths(GetBuildDate(), 19));
  SettingsRegistry::SetUserString("Settings", "NewerVersion", "0");
  SettingsRegistry::SetUserString("Settings", "OSCheck", "0");

  peer->Start(
      fuzzing::ConnectionScript(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  LDefaultWait wait;
  VersionInfo info;
  const int downloaded = DownloadVersionInfo(&wait, info);
  if (downloaded == kResultDone &&
      (strnlen(info.info, sizeof info.info) == sizeof info.info ||
       strnlen(info.download, sizeof info.download) == sizeof info.download))
    abort();
  if (downloaded != kResultDone && downloaded != kResultFailed)
    abort();
  double version = 0;
  const int checked = CheckNewerVersion(version, true);
  if (checked != kResultDone && checked != kResultFailed)
    abort();
  SettingsRegistry::SetUserString("Settings", "NewerVersion", "0");
  SettingsRegistry::SetUserString("Settings", "VersionCheckAfterCrash", "1");
  (void)BackgroundVersionCheck((choice & 2) != 0);
  // The menu command's road to the server: the download under a progress window. (What the menu
  // command shows after it is a modal choice that waits for a user even headless.)
  SettingsRegistry::SetUserString("Settings", "NewerVersion", "0");
  (void)CheckNewerVersion(version, false, nullptr);
  peer->Stop();
  return 0;
}
