#pragma once

#include <cstdint>

class ScopedRestore;

// The HTTP client's time-outs in milliseconds. Tests shorten them (SetHttpTimeoutsForTesting)
// rather than wait them out.
struct HttpTimeouts {
  uint32_t downloadConnectMs = 60000;   // connect of a download to a file
  uint32_t bufferTlsConnectMs = 22000;  // connect of an HTTPS GET into a buffer
  uint32_t handshakeMs = 60000;         // the TLS handshake after a connect
  uint32_t requestSendMs = 33194;       // sending a download's request
  uint32_t statusLineMs = 180000;       // the status line of a download
  uint32_t redirectHeaderMs = 10000;    // each header line of a redirect
  uint32_t headerLineMs = 60000;        // each header line of a download
  uint32_t bodyWaitMs = 60000;          // each wait for a download's body
};

// The time-outs in use; any thread.
HttpTimeouts GetHttpTimeouts();
// Replaces the time-outs until the returned restorer puts back the defaults.
ScopedRestore SetHttpTimeoutsForTesting(const HttpTimeouts& timeouts);
