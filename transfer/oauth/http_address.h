#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "transfer/net/net_address.h"

class NetSocket;

// An HTTP address taken apart: "[scheme://]host[:port][/path][?query]". A scheme of "https" in any
// letter case means TLS and port 443 by default, any other (or none) plain TCP and port 80. Plain
// data; any thread.
struct HttpAddress {
  bool tls = false;
  char host[kNetHostNameSize] = {};      // the host name without the port
  char hostPort[kNetHostNameSize] = {};  // "host[:port]" as written, for the Host header
  uint16_t port = 0;
  LLongString target;  // path and query, "/" when the address has none

  // False for an address without a host, with a host or port that does not fit, or with a CR or
  // LF anywhere (which could add lines to a request).
  [[nodiscard]] bool Split(const char* address);
};

// Connects `socket` to the address's host and port, with TLS (a verified peer, the handshake
// bounded by `handshakeMs`) when the address says so. On failure the socket is closed.
[[nodiscard]] int ConnectHttpAddress(LWaitInterface* wait,
                                     NetSocket* socket,
                                     const HttpAddress& address,
                                     uint32_t connectMs,
                                     uint32_t handshakeMs);
