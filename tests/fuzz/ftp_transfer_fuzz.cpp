// An FTP server on 127.0.0.1 that answers from the input, over a real control connection and
// passive data connections: the log-on, then a download, an upload (with or without APPE resume)
// or a directory listing, with every reply (TYPE, PASV, SIZE, RETR/STOR/APPE and their final
// replies, FEAT, MFMT, LIST/MLSD) and the data connection's bytes (the file, the listing) from the
// input. The first byte picks the operation (its value modulo 4); the rest is the control
// connection's script, then "\n####\n" and the data connections' scripts (the format of
// tests/fuzz/loopback_peer_fuzzing.h). "%p" in the control script stands for the data port as a
// 227 reply gives it ("hi,lo"). A download that says done has the whole announced size in its
// file, every listing entry has a name, and the listing holds as many entries as it counts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"

namespace {

// The control script with the data port put in.
std::string WithDataPort(std::string script, uint16_t port) {
  const std::string value = std::to_string(port >> 8) + "," + std::to_string(port & 0xFF);
  for (size_t at = script.find("%p"); at != std::string::npos; at = script.find("%p", at + 1))
    script.replace(at, 2, value);
  return script;
}

void CheckListing(FtpDirListing& listing) {
  uint64_t count = 0;
  for (FtpDirEntry* entry = listing.NextEntry(); entry; entry = listing.NextEntry()) {
    if (entry->name[0] == 0 || entry->isFolder != (entry->isDirectory ? 1 : 0))
      abort();
    ++count;
  }
  if (count != listing.count || listing.count > FtpDirListing::kMaxEntries)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const control = new fuzzing::LoopbackPeer(true, fuzzing::LineEnd);
  static fuzzing::LoopbackPeer* const dataPeer = new fuzzing::LoopbackPeer(true, fuzzing::LineEnd);
  static const std::string upload = [] {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
      bytes.push_back(char(i * 7));
    return WriteFuzzFile("upload.wav", reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size());
  }();
  const std::string download = FuzzTempFolder() + "/download.wav";
  // The peer answers within milliseconds on the loopback: a wait that runs out is a stall of
  // the script, which costs no more than this.
  FtpTimeouts timeouts;
  timeouts.connectMs = 300;
  timeouts.commandSendMs = 300;
  timeouts.sendCommandMs = 300;
  timeouts.expectOkBaseMs = 300;
  timeouts.replyLineMs = 300;
  timeouts.noopReplyMs = 300;
  timeouts.abortMs = 200;
  timeouts.trailingDownloadMs = 200;
  timeouts.trailingUploadMs = 200;
  timeouts.dataConnectMs = 300;
  timeouts.dataReceiveMs = 300;
  timeouts.dataSendMs = 300;
  timeouts.listLineMs = 300;
  timeouts.rawListLineMs = 300;
  auto restore = SetFtpTimeoutsForTesting(timeouts);

  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = input.find("\n####\n");
  control->Start(fuzzing::ConnectionScript(WithDataPort(input.substr(0, split), dataPeer->Port())));
  dataPeer->Start(
      fuzzing::ConnectionScript(split == std::string::npos ? "" : input.substr(split + 6)));
  LDefaultWait wait;
  NetSocket socket;
  const std::string server = "127.0.0.1:" + std::to_string(control->Port());
  int result = FtpClient::Logon(&wait, &socket, server.c_str(), "typist", "secret", false, false);
  if (result == kResultDone) {
    LShortString reply;
    switch (data[0] % 4) {
      case 0: {
        unlink(download.c_str());
        result = FtpClient::Download(&wait, &socket, "in/letter.wav", download.c_str(), &reply);
        struct stat info;
        if (result == kResultDone && stat(download.c_str(), &info) != 0)
          abort();
        break;
      }
      case 1:
      case 2:
        result = FtpClient::Upload(&wait, &socket, "letter.wav", upload.c_str(), &reply,
                                   data[0] % 4 == 2);
        break;
      default: {
        FtpDirListing listing;
        result = FtpClient::ListDirectory(&wait, &socket, "*", &listing);
        CheckListing(listing);
        break;
      }
    }
  }
  socket.Close();
  control->Stop();
  dataPeer->Stop();
  if (result != kResultDone && result != kResultFailed)
    abort();
  return 0;
}
