/*
 * Turns host texts into IPv4 addresses to connect to. ParseHostPort splits off the port,
 * ResolveHost fills a list, and the list builds the socket addresses. ResolveHost leaves the
 * list's port alone, so the caller sets it separately. One global name, set by tests, is looked at
 * before any real resolving.
 */
#include "transfer/net/net_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "platform/testing/scoped_restore.h"

namespace {

// A host name that tests resolve to 127.0.0.1 (a relay known by its public name); empty for none.
char gLoopbackHost[kNetHostNameSize] = {};

}  // namespace

sockaddr_in NetAddressList::SocketAddress(uint64_t index) const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = index < count ? addresses[index] : 0;
  return address;
}

uint16_t ParseHostPort(const char* text, char* host, uint16_t defaultPort) {
  CopyBounded(host, text ? text : "", kNetHostNameSize);
  char* colon = strchr(host, ':');
  if (!colon)
    return defaultPort;
  *colon = 0;
  // The mask keeps the low 16 bits: 70000 becomes 4464.
  return uint16_t(uint64_t(StrToInt64(colon + 1)) & 0xFFFF);
}

void ResolveHost(const char* host, NetAddressList* list) {
  list->count = 0;
  in_addr dotted{};
  if (gLoopbackHost[0] && strcmp(host, gLoopbackHost) == 0)
    inet_pton(AF_INET, "127.0.0.1", &dotted);
  // A nonzero `dotted` means the test name matched; otherwise a dotted text is taken without
  // asking the resolver.
  if (dotted.s_addr != 0 || inet_pton(AF_INET, host, &dotted) == 1) {
    list->addresses[0] = dotted.s_addr;
    list->count = 1;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (!host[0] || getaddrinfo(host, nullptr, &hints, &found) != 0)
    return;
  for (addrinfo* entry = found; entry && list->count < NetAddressList::kMaxAddresses;
       entry = entry->ai_next) {
    const uint32_t address = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    // A repeated address would make a connect try the same peer twice and use up one of the six
    // places.
    bool seen = false;
    for (uint64_t i = 0; i < list->count; ++i)
      seen = seen || list->addresses[i] == address;
    if (!seen)
      list->addresses[list->count++] = address;
  }
  freeaddrinfo(found);
}

ScopedRestore ResolveHostToLoopbackForTesting(const char* host) {
  CopyBounded(gLoopbackHost, host, kNetHostNameSize);
  return ScopedRestore([] { gLoopbackHost[0] = 0; });
}
