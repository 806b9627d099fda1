// What the client asks about one remote path (its size, its modification time, its kind), over a
// server whose every answer comes from the input through a socket pair: the SIZE, MDTM, MLST and
// MLSD replies and their facts, FEAT, SYST and the listing route as far as a control connection
// without a network address takes it. The first two bytes are the features the connection already
// knows, the third picks the path. A size found is never negative, a kind is one of the three.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"

namespace {

constexpr const char* kPaths[] = {"file.wav", "/in/file.wav", "/file", "in/a b.WAV", "/", "x"};
constexpr size_t kHeaderBytes = 3;

// A control connection whose server has said `size` bytes at `data` and then shut its side.
class ScriptedServer {
 public:
  ScriptedServer(const uint8_t* data, size_t size, uint32_t features) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      abort();
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(pair[1], data + done, size - done);
      if (n <= 0)
        abort();
      done += size_t(n);
    }
    shutdown(pair[1], SHUT_WR);
    socket.descriptor = pair[0];
    socket.ftpFeatures = features;
    theirs_ = pair[1];
  }
  ~ScriptedServer() {
    socket.Close();
    close(theirs_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  NetSocket socket;

 private:
  int theirs_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The replies go into the socket buffer whole.
  if (size < kHeaderBytes || size > 65536)
    return 0;
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 200;
  timeouts.commandSendMs = 200;
  timeouts.sendCommandMs = 200;
  timeouts.expectOkBaseMs = 200;
  timeouts.dataConnectMs = 200;
  timeouts.rawListLineMs = 200;
  auto restore = SetFtpTimeoutsForTesting(timeouts);
  const uint32_t features = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  const char* path = kPaths[data[2] % (sizeof kPaths / sizeof *kPaths)];
  const uint8_t* replies = data + kHeaderBytes;
  const size_t repliesSize = size - kHeaderBytes;
  {
    ScriptedServer server(replies, repliesSize, features);
    int64_t bytes = 0;
    if (FtpClient::GetSize(nullptr, &server.socket, path, &bytes) == kResultDone && bytes < 0)
      abort();
  }
  {
    ScriptedServer server(replies, repliesSize, features);
    time_t when = 0;
    (void)FtpClient::GetModifiedTime(nullptr, &server.socket, path, &when);
  }
  {
    ScriptedServer server(replies, repliesSize, features);
    uint8_t kind = kFtpKindUnknown;
    if (FtpClient::GetEntryKind(nullptr, &server.socket, path, &kind) == kResultDone &&
        kind != kFtpKindFile && kind != kFtpKindFolder && kind != kFtpKindLink)
      abort();
  }
  return 0;
}
