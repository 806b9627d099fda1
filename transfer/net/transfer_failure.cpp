/*
 * Turns a TransferFailure into the sentences a user reads, and settles the two causes that need a
 * look at the system: a full or unusable folder, and a wait that ran out. DescribeTransferFailure
 * picks the sentence by `kind` and builds it from small helpers, which the log clause and the
 * connect sentence share so that the wording agrees. The record must already be filled, since
 * `timedOut`, `replyCode` and `certificate` choose between the variants of one kind.
 */
#include "transfer/net/transfer_failure.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "transfer/net/net_socket.h"

namespace {

// Whole seconds of a time limit, for the user: "1 second", "90 seconds".
std::string Seconds(uint32_t ms) {
  // Rounds up, so that a limit below a second does not read as "0 seconds": 1 ms gives 1000 / 1000
  // = 1, and 1500 ms gives 2499 / 1000 = 2.
  const uint32_t seconds = (ms + 999) / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// `noun` "name" with a capital first letter, to begin a sentence.
std::string Subject(const TransferPeer& peer) {
  std::string noun = peer.noun;
  // The cast keeps toupper defined for bytes of 0x80 and above, which a signed char would pass as
  // negative values.
  if (!noun.empty())
    noun[0] = char(toupper(static_cast<unsigned char>(noun[0])));
  return noun + " \"" + peer.name + "\"";
}

std::string Object(const TransferPeer& peer) {
  return std::string(peer.noun) + " \"" + peer.name + "\"";
}

// Why the connection did not come, without a capital or a full stop.
std::string ConnectReason(const TransferFailure& failure) {
  if (failure.kind == TransferFailure::kNoAddress)
    return "no address was found for its name";
  // A connection that failed without running out of time is reported as refused, whatever the
  // system's own error was.
  if (failure.timedOut)
    return "it did not answer within " + Seconds(failure.limitMs);
  return "the connection was refused";
}

// What a server did instead of answering, without its subject: "closed the connection".
std::string NoReplyPredicate(const TransferFailure& failure) {
  if (failure.timedOut)
    return "did not answer within " + Seconds(failure.limitMs);
  return "closed the connection";
}

std::string Said(const TransferFailure& failure) {
  return ServerSaidText(failure.replyCode, failure.replyText);
}

}  // namespace

std::string ServerSaidText(uint16_t code, const std::string& text) {
  if (code == 0)
    return " The server did not answer.";
  char number[8];
  // Three digits at least, as FTP and SMTP replies have them; the largest uint16_t takes five,
  // which fits the eight bytes with the final zero.
  snprintf(number, sizeof number, "%03u", unsigned(code));
  return std::string(" The server said: ") + number + " " + text;
}

std::string NoReplyClause(const TransferFailure& failure) {
  return "the server " + NoReplyPredicate(failure);
}

std::string ConnectFailureSentence(const TransferFailure& failure) {
  std::string reason = ConnectReason(failure);
  // ConnectReason returns a non-empty text on each of its paths, so index 0 is a real character.
  reason[0] = char(toupper(static_cast<unsigned char>(reason[0])));
  return reason + ".";
}

std::string DescribeTransferFailure(const TransferPeer& peer,
                                    const TransferFailure& failure,
                                    const std::string& refusedWords) {
  // The blank comes with the step, so a failure without one still ends cleanly: "during log-on"
  // gives "... closed the connection during log-on.", an empty step "... closed the connection."
  const std::string step = failure.step.empty() ? "" : " " + failure.step;
  switch (failure.kind) {
    case TransferFailure::kNoAddress:
    case TransferFailure::kConnect:
      return "Unable to connect to " + Object(peer) + ": " + ConnectReason(failure) + ".";
    case TransferFailure::kTls:
      // The certificate is asked about before the time-out, because it is the more exact cause
      // when both are set.
      if (failure.certificate != tls::CertificateFault::kNone)
        return "TLS refused: the certificate of " + Object(peer) +
               " was refused: " + tls::CertificateFaultText(failure.certificate) + ".";
      if (failure.timedOut)
        return "TLS refused: the TLS handshake with " + Object(peer) + " did not finish within " +
               Seconds(failure.limitMs) + ".";
      return "TLS refused: the TLS handshake with " + Object(peer) + " failed.";
    case TransferFailure::kTlsRefused:
      return "TLS refused: " + Object(peer) + " does not offer TLS." + Said(failure);
    case TransferFailure::kGreeting:
      // A reply code means that the server did speak, so its refusal goes before the time-out and
      // the closed connection.
      if (failure.replyCode != 0)
        return Subject(peer) + " refused the connection." + Said(failure);
      if (failure.timedOut)
        return Subject(peer) + " sent no greeting within " + Seconds(failure.limitMs) + ".";
      return Subject(peer) + " closed the connection before its greeting.";
    case TransferFailure::kNoReply:
      return Subject(peer) + " " + NoReplyPredicate(failure) + step + ".";
    case TransferFailure::kEndlessReply:
      return Subject(peer) + " sent a reply that did not end" + step + ".";
    case TransferFailure::kBusy:
      return Subject(peer) + " cannot serve the request now" + step + "." + Said(failure);
    case TransferFailure::kAccountWanted:
      return Subject(peer) + " asks for an account after the password, which Tarvel cannot give." +
             Said(failure);
    case TransferFailure::kRefused:
      return refusedWords + Said(failure);
  }
  // Reached when `kind` holds a value outside the enum; the switch has no default, so a compiler
  // can warn about a kind added without its text.
  return refusedWords;
}

std::string FolderFaultText(const std::string& folder, const char* path) {
  struct stat info {};
  // The checks go from the folder's existence to its type to its permissions, so the first cause
  // that applies is the one named.
  if (stat(folder.c_str(), &info) != 0)
    return std::string(" (") + strerror(errno) + ")";
  if (!S_ISDIR(info.st_mode))
    return std::string(" (") + strerror(ENOTDIR) + ")";
  // Creating a file in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return std::string(" (") + strerror(errno) + ")";
  // A disk that still has no room for the file was full.
  struct statvfs disk {};
  struct stat file {};
  // Compares the space open to ordinary users with the size of the source file, in 64 bits: 100
  // free blocks of 4096 bytes are 409600, too few for a file of 500000. If either call fails,
  // nothing is said of the disk.
  if (statvfs(folder.c_str(), &disk) == 0 && stat(path, &file) == 0 &&
      uint64_t(disk.f_bavail) * disk.f_frsize < uint64_t(file.st_size))
    return " The disk holding \"" + folder + "\" is full.";
  return "";
}

bool TransferTimedOut(int64_t startMs, uint32_t limitMs) {
  // Nine tenths of the limit count as the whole: with 60000 ms, a failure after 54000 ms is a
  // time-out and one after 53999 ms is not. A limit of 0 gives false.
  return limitMs > 0 && (NetNowMs() - startMs) * 10 >= int64_t(limitMs) * 9;
}
