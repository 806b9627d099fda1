#pragma once

#include <cstdint>
#include <string>

#include "platform/tls/tls_session.h"

// Where a conversation with a server ended and why, so that the user is told the real cause of a
// failed transfer (a refused connection, a silent server, a refused certificate, the server's own
// refusal) in the same words on every road: FTP log-on, forward, intake and status files, and
// e-mail. Plain data, filled by the protocol that failed.
struct TransferFailure {
  enum Kind : uint8_t {
    kNoAddress,      // the server's name gave no address
    kConnect,        // the connection was refused, or not answered within `limitMs`
    kTls,            // the TLS handshake failed: `certificate` refused, or out of `limitMs`
    kTlsRefused,     // the server would not start TLS (its reply)
    kGreeting,       // the greeting refused the connection (its reply), never came or was cut off
    kNoReply,        // `step` got no reply: the connection was closed, or silent for `limitMs`
    kEndlessReply,   // the reply to `step` went on past what a reply may hold
    kBusy,           // a 4xx reply to `step`: the server cannot serve it now (its reply)
    kAccountWanted,  // the log-on asks for an account (332), which the program has no field for
    kRefused,        // the server refused `step` for good: the caller's words, then its reply
  };

  Kind kind = kNoReply;
  // What was under way, to end a sentence: "during log-on", "after EHLO".
  std::string step;
  bool timedOut = false;  // the wait ran its whole `limitMs` without an answer
  uint32_t limitMs = 0;
  uint16_t replyCode = 0;  // the server's reply; 0 when none came
  std::string replyText;
  tls::CertificateFault certificate = tls::CertificateFault::kNone;
};

// The server as the texts name it: `noun` "server" or "mail server", `name` the "host[:port]"
// the user gave.
struct TransferPeer {
  const char* noun;
  const char* name;
};

// The user's text of `failure` at `peer`, one or two sentences. For kRefused, `refusedWords` (the
// road's own sentence, such as the one blaming the user name and password) comes first.
std::string DescribeTransferFailure(const TransferPeer& peer,
                                    const TransferFailure& failure,
                                    const std::string& refusedWords = "");

// What became of `failure`, a kNoReply, as a clause to follow a colon in a log line: "the server
// closed the connection", "the server did not answer within 60 seconds".
std::string NoReplyClause(const TransferFailure& failure);

// A sentence for a kNoAddress or kConnect failure, to follow a sentence of the caller's own that
// names the server already: "The connection was refused."
std::string ConnectFailureSentence(const TransferFailure& failure);

// " The server said: 530 Login incorrect." for a failure that came with the server's reply; " The
// server did not answer." for one that came without (`code` 0).
std::string ServerSaidText(uint16_t code, const std::string& text);

// Why a copy of the file `path` into `folder` failed, where the folder or its disk is the cause,
// to follow the caller's sentence that names the copy: " (Not a directory)" for a folder that is
// missing, no folder or not writable, " The disk holding "`folder`" is full." for a disk without
// room for the file; empty when both look fit. Asked after the failed copy is gone again.
std::string FolderFaultText(const std::string& folder, const char* path);

// Whether a wait that began at `startMs` (NetNowMs) and failed used up (nearly) its whole
// `limitMs`: a time-out, where a refused or closed connection fails at once.
bool TransferTimedOut(int64_t startMs, uint32_t limitMs);
