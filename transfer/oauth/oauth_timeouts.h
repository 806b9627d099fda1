#pragma once

#include <cstdint>

class ScopedRestore;

// The time-outs in milliseconds of the sign-in flows' HTTP requests. Tests shorten them
// (SetOAuthTimeoutsForTesting) rather than wait them out.
struct OAuthTimeouts {
  uint32_t getConnectMs = 20000;       // connect of a GET with headers
  uint32_t getHeadMs = 20000;          // each line of its status and headers
  uint32_t getBodyMs = 40000;          // its body
  uint32_t handshakeMs = 40000;        // a TLS handshake
  uint32_t http11ConnectMs = 40000;    // connect and sending of an HTTP/1.1 request
  uint32_t uploadPieceMs = 120000;     // each piece of an uploaded file
  uint32_t http11HeadMs = 40000;       // each header line of an HTTP/1.1 reply
  uint32_t http11BodyMs = 60000;       // each wait for its body
  uint32_t microsoftTokenMs = 120000;  // a Microsoft token request
  uint32_t googleTokenMs = 1200000;    // a Google token request
  uint32_t gmailSendMs = 240000;       // a Gmail send
};

// The time-outs in use; any thread.
OAuthTimeouts GetOAuthTimeouts();
// Replaces the time-outs until the returned restorer puts back the defaults.
ScopedRestore SetOAuthTimeoutsForTesting(const OAuthTimeouts& timeouts);
