// The line readers of peer data over arbitrary bytes fed through a socket pair: the plain
// descriptor reader and the connection reader of the core on a NetSocket, through the transfer
// client. Every line must stay within the line bound, and the readers must end.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/net/connection.h"
#include "core/net/network_services.h"
#include "core/text/long_string.h"
#include "platform/result/operation_result.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_network_services.h"

namespace {

constexpr uint32_t kFuzzLineTimeoutMs = 1000;

// The far end of a socket pair, holding `data`, shut for writing; our end in `*ours`.
int FeedPair(const uint8_t* data, size_t size, int* ours) {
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
  *ours = pair[0];
  return pair[1];
}

// Reads lines until the reader stops; each must be within the bound.
template <typename Read>
void ReadAll(Read read) {
  LLongString line;
  int lines = 0;
  while (read(&line) == kResultDone) {
    if (line.length > Connection::kMaxLineBytes || ++lines > 70000)
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  int fd = -1;
  int theirs = FeedPair(data, size, &fd);
  ReadAll([fd](LLongString* line) { return HttpReadLine(nullptr, fd, line, kFuzzLineTimeoutMs); });
  close(fd);
  close(theirs);

  NetworkServices::Install(&TransferNetworkServices::Instance());
  NetSocket socket;
  theirs = FeedPair(data, size, &socket.descriptor);
  ReadAll([&socket](LLongString* line) {
    line->Empty();
    return Connection::ReadLine(nullptr, &socket, line, kFuzzLineTimeoutMs);
  });
  socket.Close();
  close(theirs);
  NetworkServices::Install(nullptr);
  return 0;
}
