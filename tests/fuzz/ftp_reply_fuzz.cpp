// What an FTP server says on its control connection, over arbitrary bytes fed through a socket
// pair: the single-reply and multi-line readers of the FTP client, and the readers of 227, PWD and
// MLST/MLSD fact texts. Every reader must end, and every text stay within its bound.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_replies.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"

namespace {

// Our end of a socket pair whose far end holds `data` and is shut for writing; the far end in
// `*theirs`.
void FeedPair(const uint8_t* data, size_t size, NetSocket* socket, int* theirs) {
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
  socket->descriptor = pair[0];
  *theirs = pair[1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  FtpTimeouts timeouts;
  timeouts.replyLineMs = 200;
  timeouts.commandSendMs = 200;
  auto restore = SetFtpTimeoutsForTesting(timeouts);

  NetSocket socket;
  int theirs = -1;
  FeedPair(data, size, &socket, &theirs);
  uint16_t code = 0;
  LShortString text;
  while (FtpClient::ReadReply(nullptr, &socket, 200, &code, &text) == kResultDone) {
    if (text.Length() >= LShortString::kSize)
      abort();
  }
  socket.Close();
  close(theirs);

  FeedPair(data, size, &socket, &theirs);
  FtpReplyLines lines;
  (void)FtpClient::ReadMultiLineReply(nullptr, &socket, "FEAT\r\n", &lines);
  if (lines.Count() > FtpReplyLines::kMaxLines)
    abort();
  for (const std::string& line : lines.lines) {
    if (line.size() > FtpReplyLines::kMaxLineChars)
      abort();
  }
  socket.Close();
  close(theirs);

  const std::string line(reinterpret_cast<const char*>(data), size);
  uint8_t address[4];
  uint16_t port = 0;
  if (FtpParsePassiveReply(line.c_str(), address, &port) && port == 0)
    abort();
  LShortString folder;
  (void)FtpParseQuotedFolder(line.c_str(), &folder);
  LShortString value;
  (void)FtpFindFact(line.c_str(), "size=", &value);
  time_t when = 0;
  (void)FtpParseUtcTimestamp(line.c_str(), &when);
  (void)FtpParseReplyLine(line.c_str(), &code, &text);
  return 0;
}
