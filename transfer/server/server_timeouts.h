#pragma once

#include <cstdint>

class ScopedRestore;

// The dictation-server client's time-outs in milliseconds. Tests shorten them
// (SetServerTimeoutsForTesting) rather than wait them out.
struct ServerTimeouts {
  uint32_t connectMs = 20000;        // the TCP connect
  uint32_t sendMs = 20000;           // sending the request, each upload piece and the "OK"
  uint32_t responseWaitMs = 120000;  // the wait for a reply's first bytes, and for file data
  uint32_t receiveMs = 20000;        // each piece of a reply or of file data
  uint32_t handshakeMs = 20000;      // the TLS handshake, as long as the connect
};

// The time-outs in use; any thread.
ServerTimeouts GetServerTimeouts();
// Replaces the time-outs until the returned restorer puts back the defaults.
ScopedRestore SetServerTimeoutsForTesting(const ServerTimeouts& timeouts);
