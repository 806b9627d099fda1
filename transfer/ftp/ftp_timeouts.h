#pragma once

#include <cstdint>

class ScopedRestore;

// The FTP client's time-outs in milliseconds. Tests shorten them (SetFtpTimeoutsForTesting) so
// that a silent peer does not hold a test for minutes.
struct FtpTimeouts {
  uint32_t connectMs = 60000;          // the control connection's connect
  uint32_t handshakeMs = 60000;        // the control connection's TLS handshake
  uint32_t commandSendMs = 20000;      // FEAT, PASV, RETR, STOR/APPE, NOOP, USER, AUTH TLS, ...
  uint32_t sendCommandMs = 30000;      // FtpClient::SendCommand's send
  uint32_t expectOkBaseMs = 15000;     // SendCommandExpectOk: this plus one per character
  uint32_t replyLineMs = 60000;        // each line of a reply
  uint32_t noopReplyMs = 5000;         // the reply to a keep-alive NOOP
  uint32_t abortMs = 2000;             // a download's ABOR and its reply; an upload's ABOR reply
  uint32_t trailingDownloadMs = 1000;  // replies still due after a download's NOOPs
  uint32_t trailingUploadMs = 10000;   // replies still due after an upload's NOOPs
  uint32_t dataConnectMs = 20000;      // the passive data connection
  uint32_t dataHandshakeMs = 3000;     // the data connection's TLS handshake
  uint32_t dataReceiveMs = 40000;      // each block of a download
  uint32_t dataSendMs = 20000;         // each block of an upload
  uint32_t listLineMs = 10000;         // each line of a directory listing
  uint32_t rawListLineMs = 20000;      // each line of a raw listing
  uint32_t keepAliveMs = 30000;        // a NOOP after this long without one
};

// The time-outs in use; any thread.
FtpTimeouts GetFtpTimeouts();
// Replaces the time-outs until the returned restorer puts back the defaults.
ScopedRestore SetFtpTimeoutsForTesting(const FtpTimeouts& timeouts);
