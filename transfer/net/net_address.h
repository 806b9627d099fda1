#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

class ScopedRestore;

// The IPv4 addresses a host name resolved to, in the resolver's order, and the port to connect
// to. Plain data.
struct NetAddressList {
  static constexpr uint64_t kMaxAddresses = 6;
  uint16_t port = 0;  // host order
  uint64_t count = 0;
  uint32_t addresses[kMaxAddresses] = {};  // network order

  // The socket address of entry `index`, with the port in network order.
  sockaddr_in SocketAddress(uint64_t index) const;
};

// Host texts hold at most this many bytes with their NUL.
inline constexpr size_t kNetHostNameSize = 260;

// Splits "host[:port]": the host (at most 259 characters) into `host`, and the port after a ':'
// (decimal, taken modulo 65536) or `defaultPort` without one.
uint16_t ParseHostPort(const char* text, char* host, uint16_t defaultPort);
// Tests: `host` resolves to 127.0.0.1 until the returned restorer undoes it.
ScopedRestore ResolveHostToLoopbackForTesting(const char* host);
// Fills `list` (not its port) with the one address of a dotted IPv4 text, or the first IPv4
// addresses the resolver gives for a name; count 0 when it cannot be resolved. Thread-safe.
void ResolveHost(const char* host, NetAddressList* list);
