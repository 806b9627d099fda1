// The dictation-server source's whole intake pass against a server on 127.0.0.1 that answers from
// the input, one connection per request as the client makes them: the log-on, the server's
// details, the transcript list, then for each new assigned transcript the recording's details,
// its download (the reply, then the file after the client's "OK"), the attachment list and each
// attachment, the status change and the log-off. The input is the peer's script
// (tests/fuzz/loopback_peer_fuzzing.h); the first byte is the fetch budget (0 fetches all). One
// dictation is already loaded (REC0000000000002), so that its priority and deadline are updated.
// A pass ends with 0 or 2; every job it queues names a DCT file that is there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings/ini_file.h"
#include "core/threads/default_wait.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "tests/support/fake_memory_measures.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/intake/server_intake.h"
#include "transfer/server/server_options.h"
#include "transfer/server/server_timeouts.h"
#include "transfer/server/server_user_agent.h"

namespace {

constexpr char kSection[] = "Incoming0";

// A message of the client: a request, or the "OK" that asks for an announced file.
size_t ClientMessageEnd(const std::string& pending) {
  if (pending.size() >= 3 && memcmp(pending.data(), "OK\0", 3) == 0)
    return 3;
  return fuzzing::HttpRequestEnd(pending);
}

// The settings, the store and the caches in the fuzz folder; the source pointing at `port`; the
// record of a dictation loaded from the server. The record's path.
std::string SetUp(uint16_t port) {
  const std::string& root = FuzzTempFolder();
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  mkdir((root + "/cache").c_str(), 0700);
  StoreSettings& store = StoreSettings::Instance();
  snprintf(store.dataRoot, sizeof store.dataRoot, "%s", root.c_str());
  for (auto [field, name] :
       {std::pair{store.currentFolder, "/current"}, {store.oldFolder, "/old"}}) {
    mkdir((root + name).c_str(), 0700);
    snprintf(field, sizeof store.currentFolder, "%s%s", root.c_str(), name);
  }
  SetServerProgramVersion("0.1");
  ServerSourceSettings settings;
  snprintf(settings.address, sizeof settings.address, "127.0.0.1");
  settings.port = port;
  snprintf(settings.email, sizeof settings.email, "typist@example.com");
  snprintf(settings.password, sizeof settings.password, "pw");
  ServerOptions::Save(settings, kSection);
  const std::string record = std::string(store.currentFolder) + "/00000002.dat";
  IniFile::WriteString(record.c_str(), "Velmora", "RecordingID", "REC0000000000002");
  IniFile::WriteString(record.c_str(), "Velmora", "DatabaseID", "DB00000000000001");
  IniFile::WriteString(record.c_str(), "file", "priority", "50");
  IniFile::Flush(record.c_str());
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const peer = new fuzzing::LoopbackPeer(false, ClientMessageEnd);
  static const std::string record = SetUp(peer->Port());
  // Announced files above 128 MB are refused as on a machine with little memory, rather than
  // tripping the fuzzer's own limit.
  static FakeMemoryMeasures* const memory = new FakeMemoryMeasures(256u * 1024 * 1024);
  (void)memory;
  ServerTimeouts timeouts;
  timeouts.connectMs = 2000;
  timeouts.sendMs = 2000;
  timeouts.responseWaitMs = 2000;
  timeouts.receiveMs = 2000;
  timeouts.handshakeMs = 2000;
  auto restore = SetServerTimeoutsForTesting(timeouts);

  KnownServerDictations known;
  known["REC0000000000002"].recordPath = record;
  CompletedServers completed;
  peer->Start(
      fuzzing::ConnectionScript(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  LDefaultWait wait;
  const int result =
      ServerIntake::Run(&wait, &known, kSection, data[0] ? data[0] : kFetchAll, &completed);
  peer->Stop();
  if (result != kResultDone && result != kResultFailed)
    abort();
  if (result == kResultDone && completed.size() != 1)
    abort();
  for (LoadJob job; LoadQueue::Instance().PopNext(job);) {
    struct stat info;
    if (stat(job.filePath, &info) != 0)
      abort();
    unlink(job.filePath);
  }
  return 0;
}
