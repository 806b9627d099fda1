// The maker's notifications as the client takes them from a component server on 127.0.0.1 that
// answers from the input: the weekly poll's download of the notification file into the
// application-support folder, the reading of its records, the choice of the one to show, and the
// commands of its buttons (a web page opened nowhere, a program installed from the same server,
// a later reminder) and of the bar's close, with no main window. The first byte picks the button
// (bit 0) and the day (the rest, in weeks after 2024-01-01); the rest is the peer's script
// (tests/fuzz/loopback_peer_fuzzing.h), a whole HTTP reply per connection. A record chosen is one
// that was read, and its texts end within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/push_notification_client.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "transfer/net/transfer_network_services.h"

namespace {

constexpr time_t kFirstDay = 1704067200;  // 2024-01-01 UTC
constexpr time_t kWeek = 7 * 86400;

// The peer, with the maker's hosts at it, the folders in the fuzz folder and URLs opened nowhere.
fuzzing::LoopbackPeer* MakePeer() {
  const std::string& root = FuzzTempFolder();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
    setenv(name, root.c_str(), 1);
  auto* peer = new fuzzing::LoopbackPeer(false, fuzzing::HttpRequestEnd);
  NetworkServices::Install(&TransferNetworkServices::Instance());
  // The hosts are kept as pointers to their texts.
  static const std::string host = "127.0.0.1:" + std::to_string(peer->Port());
  static ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  static ScopedRestore opener = sys::SetUrlOpenerForTesting([](const char*) { return true; });
  return peer;
}

void CheckTexts(const LPushNotificationData& record) {
  for (const char* text : {record.id, record.body, record.button1.label, record.button2.label,
                           record.button1.programKey, record.button2.programKey})
    if (strnlen(text, kPushTextSize) >= kPushTextSize)
      abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const peer = MakePeer();
  const time_t day = kFirstDay + time_t(data[0] >> 1) * kWeek;
  const ScopedRestore now = SetMakerNowForTesting(day);
  SettingsRegistry::SetUserString("PushNotifications", "Polled", "0");

  peer->Start(
      fuzzing::ConnectionScript(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  LPushNotificationClient client;
  char path[kPathSize];
  if (PollPushNotificationFile(&client, path)) {
    const std::vector<std::unique_ptr<LPushNotificationData>> records =
        ReadPushNotifications(path, &client);
    const LPushNotificationData* chosen = ChoosePushNotification(records, MakerNow());
    for (const auto& record : records)
      CheckTexts(*record);
    if (chosen) {
      bool found = false;
      for (const auto& record : records)
        found = found || record.get() == chosen;
      if (!found)
        abort();
      client.notification.CopyFrom(*chosen);
      if (!client.OnCommand((data[0] & 1) ? kPushButton2Command : kPushButton1Command))
        abort();
      client.notification.CopyFrom(*chosen);
      (void)client.OnCommand(kPushClosedCommand);
    }
  }
  peer->Stop();
  return 0;
}
