/*
 * Carries the control connection's dialogue and keeps on the socket an account of the last thing
 * that went wrong. FtpSendLine records each command before sending it, and the failure notes take
 * their wording from that record. Refusals and missing replies are both noted through
 * FtpNoteFailure, which clears the details of the previous failure before the new ones are stored.
 * For a transfer, FtpProtectData agrees on protection over the control connection, FtpOpenData
 * makes the passive connection and FtpStartDataTls secures it.
 */
#include "transfer/ftp/ftp_control.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "core/net/line_deadline.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"

namespace {

// Shown only when the reply to PROT P has the code below; other refusals reach the caller as a
// result alone.
constexpr char kProtectionRefused[] =
    "This FTP server does not support the required protected mode data transfers for SSL "
    "connections.";
constexpr uint16_t kProtectionNotSupported = 534;

// After a line that ended in CR, takes the LF of a CR LF pair when it is already there, so that
// nothing of the line is left before a TLS handshake. (Over TLS the LF would read as an empty
// line, which every reader skips.)
void SkipLineFeed(NetSocket* socket) {
  // Under TLS the descriptor carries encrypted records, and taking a raw byte from it would break
  // the stream.
  if (socket->IsTls())
    return;
  // The byte is looked at before it is taken, so the first byte of a following reply stays in
  // place. Neither call waits: an LF that has not arrived yet is left for the next read.
  char next = 0;
  if (recv(socket->descriptor, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && next == '\n')
    (void)recv(socket->descriptor, &next, 1, MSG_DONTWAIT);
}

// The last command as reports name it.
std::string LastCommand(const NetSocket& socket) {
  return socket.ftpLastCommand.empty() ? "the greeting" : "\"" + socket.ftpLastCommand + "\"";
}

}  // namespace

// With "LIST" as the last command, 550 and "No such folder" are kept as: "LIST": the server
// answered "550 No such folder". The code and text are stored after FtpNoteFailure because it
// clears them.
void FtpNoteRefusal(NetSocket* socket, uint16_t code, const char* text) {
  FtpNoteFailure(socket,
                 "the server answered \"" + std::to_string(code) + " " + std::string(text) + "\"");
  socket->ftpRefusalCode = code;
  socket->ftpRefusalText = text;
}

void FtpNoteNoReply(NetSocket* socket, bool timedOut, uint32_t limitMs, const char* when) {
  TransferFailure failure;
  failure.kind = TransferFailure::kNoReply;
  failure.timedOut = timedOut;
  failure.limitMs = limitMs;
  // The command's verb alone: its argument may be long, and a password never shows.
  const std::string& command = socket->ftpLastCommand;
  // After "RETR memo.wav" the step reads "after RETR". A command without a space is used whole,
  // since find then returns npos.
  failure.step = command.empty() ? std::string("before the greeting")
                                 : std::string(when) + " " + command.substr(0, command.find(' '));
  // Has to come before the two lines below, as it resets the unanswered flag.
  FtpNoteFailure(socket, NoReplyClause(failure));
  socket->ftpFailureUnanswered = true;
  socket->ftpUnanswered = failure;
}

// Each new note clears the marks of the one before, so a refusal and a missing reply do not stand
// together. The text starts with a space because it follows a sentence of the caller's.
std::string FtpFailureCauseText(const NetSocket& socket, const char* server) {
  if (socket.ftpFailure.empty())
    return "";
  if (socket.ftpRefusalCode != 0)
    return ServerSaidText(socket.ftpRefusalCode, socket.ftpRefusalText);
  if (socket.ftpFailureUnanswered)
    return " " + FtpUnansweredText(socket, server);
  return "";
}

// Meaningful only while the failure is marked unanswered: neither FtpNoteFailure nor
// FtpForgetFailure clears `ftpUnanswered`, so it may still describe an older failure.
std::string FtpUnansweredText(const NetSocket& socket, const char* server) {
  return DescribeTransferFailure({"server", server}, socket.ftpUnanswered);
}

// Resets every detail besides the text, so a caller that has a refusal code, a local error or an
// unanswered step to add must set it after this call.
void FtpNoteFailure(NetSocket* socket, const std::string& what) {
  socket->ftpFailure = LastCommand(*socket) + ": " + what;
  socket->ftpFailureUnanswered = false;
  socket->ftpLocalError = 0;
  socket->ftpRefusalCode = 0;
  socket->ftpRefusalText.clear();
}

// The reference is to the socket's own string and changes with the next note; copy it to keep it.
const std::string& FtpLastFailure(const NetSocket& socket) {
  return socket.ftpFailure;
}

bool FtpLastFailureUnanswered(const NetSocket& socket) {
  return !socket.ftpFailure.empty() && socket.ftpFailureUnanswered;
}

int FtpLocalWriteError(const NetSocket& socket) {
  return socket.ftpFailure.empty() ? 0 : socket.ftpLocalError;
}

// Leaves the last command and the count of owed replies alone, since both describe the dialogue
// and not the failure.
void FtpForgetFailure(NetSocket* socket) {
  socket->ftpFailure.clear();
  socket->ftpFailureUnanswered = false;
  socket->ftpLocalError = 0;
  socket->ftpRefusalCode = 0;
  socket->ftpRefusalText.clear();
}

int FtpSendLine(LWaitInterface* wait, NetSocket* socket, const char* command, uint32_t timeoutMs) {
  const size_t length = strlen(command);
  // The first CR or LF must be the one that starts the ending: "PWD\r\n" has length 5 and strcspn
  // gives 3. A line break inside an argument would make the server read a second command. The
  // length test comes first so that the subtractions cannot wrap.
  if (length < 2 || command[length - 2] != '\r' || command[length - 1] != '\n' ||
      strcspn(command, "\r\n") != length - 2) {
    return kResultFailed;
  }
  while (socket->ftpRepliesOwed > 0) {
    uint16_t code = 0;
    LShortString text;
    const int result =
        FtpClient::ReadReply(wait, socket, GetFtpTimeouts().replyLineMs, &code, &text);
    if (result != kResultDone)
      return result;
    // Counted down only once the reply has been read, so a cancel or failure leaves it owed for
    // the next call.
    --socket->ftpRepliesOwed;
  }
  // A password never reaches a report.
  socket->ftpLastCommand =
      strncmp(command, "PASS ", 5) == 0 ? "PASS" : std::string(command, length - 2);
  const int64_t startMs = NetNowMs();
  const int result = socket->SendAll(wait, command, length, timeoutMs);
  // A cancel is not noted as a failure. The start time lets the note tell a time-out from a closed
  // connection.
  if (result == kResultFailed)
    FtpNoteNoReply(socket, TransferTimedOut(startMs, timeoutMs), timeoutMs, "before");
  return result;
}

int FtpReadLine(LWaitInterface* wait,
                NetSocket* socket,
                const char* delimiters,
                char* out,
                size_t size,
                size_t* length,
                uint32_t timeoutMs) {
  *length = 0;
  out[0] = 0;
  size_t total = 0;
  char scratch[512];
  // The whole line has the time-out: a peer that trickles it byte by byte gains nothing.
  const LineDeadline deadline(timeoutMs);
  // The first pass receives even when no time is left; later passes need some of the shared limit.
  for (bool first = true;; first = false) {
    // One byte of `out` is kept for the terminator: with `size` 8 up to 7 bytes are stored, and
    // the rest of the line goes to `scratch`.
    char* into = *length + 1 < size ? out + *length : scratch;
    const size_t room = *length + 1 < size ? size - 1 - *length : sizeof scratch;
    const uint32_t leftMs = deadline.LeftMs();
    if (!first && leftMs == 0)
      return kResultFailed;
    size_t got = 0;
    const int result = socket->ReceiveUntil(wait, into, room, &got, delimiters, leftMs);
    if (result != kResultDone)
      return result;
    total += got;
    // strchr also finds the terminating zero of `delimiters`, so without the test for 0 a zero
    // byte from the peer would end the line.
    const char last = got > 0 ? into[got - 1] : 0;
    const bool ended = last != 0 && strchr(delimiters, last) != nullptr;
    if (into != scratch)
      *length += ended ? got - 1 : got;
    out[*length] = 0;
    if (ended) {
      if (last == '\r')
        SkipLineFeed(socket);
      return kResultDone;
    }
    // Dropped bytes count too, so a line that never ends cannot keep the loop going.
    if (total > kFtpMaxLineBytes)
      return kResultFailed;
  }
}

void FtpReportError(LWaitInterface* wait, const char* text) {
  if (wait)
    wait->ReportMessage(text);
}

int FtpProtectData(LWaitInterface* wait, NetSocket* control) {
  if (!control->IsTls())
    return kResultDone;
  // Only a cancel matters here; the reply to PROT P decides the result.
  int result = FtpClient::SendCommand(wait, control, "PBSZ 0\r\n");
  if (result == kResultCancelled)
    return result;
  // Starts at 0 so that a command left without a reply does not match the code tested below.
  uint16_t code = 0;
  result = FtpClient::SendCommand(wait, control, "PROT P\r\n", nullptr, &code);
  if (code == kProtectionNotSupported)
    FtpReportError(wait, kProtectionRefused);
  // Without protection the data would cross the network in the clear although TLS was asked.
  return result;
}

int FtpOpenData(LWaitInterface* wait, NetSocket* control, NetSocket* data) {
  LShortString address;
  uint16_t port = 0;
  const int result = FtpClient::EnterPassive(wait, control, &address, &port);
  if (result != kResultDone)
    return result;
  // Only the port of the passive reply is used. The address is that of the control connection's
  // peer, which is known to be reachable even when the server names one from inside its own
  // network.
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  if (getpeername(control->descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      peer.sin_family != AF_INET) {
    FtpNoteFailure(control, "the control connection has no IPv4 peer for a data connection");
    return kResultFailed;
  }
  peer.sin_port = htons(port);
  const int connected =
      data->ConnectAddress(wait, control->hostName, peer, GetFtpTimeouts().dataConnectMs);
  // A cancel passes through without a note, as nothing went wrong on the connection.
  if (connected == kResultFailed) {
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    FtpNoteFailure(control, "no data connection could be made to the address it named (" +
                                std::string(address) + ":" + std::to_string(port) + ")");
  }
  return connected;
}

int FtpStartDataTls(LWaitInterface* wait, NetSocket* control, NetSocket* data) {
  if (!control->IsTls())
    return kResultDone;
  // The control connection is passed along for its session and host name, so its own TLS must
  // already be up.
  const int result = data->StartTls(wait, GetFtpTimeouts().dataHandshakeMs, control);
  if (result == kResultFailed)
    FtpNoteFailure(control, "the data connection's TLS handshake failed");
  return result;
}
