/*
 * Cuts an address into scheme, host, port and target from left to right, then opens a connection
 * from those parts. Split must have returned true before the parts are used, since a refusal
 * midway leaves some of them already changed.
 */
#include "transfer/oauth/http_address.h"

#include <strings.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "transfer/net/http_client.h"
#include "transfer/net/http_text.h"
#include "transfer/net/plain_tcp.h"

bool HttpAddress::Split(const char* address) {
  if (!address || !IsSafeRequestText(address))
    return false;
  const char* rest = address;
  tls = false;
  if (const char* mark = strstr(address, kUrlSchemeMark)) {
    // The text before the mark must be exactly five characters long, so a longer scheme that
    // merely begins with "https" does not turn on TLS.
    tls = size_t(mark - address) == 5 && strncasecmp(address, "https", 5) == 0;
    rest = mark + strlen(kUrlSchemeMark);
  }
  const size_t hostEnd = strcspn(rest, "/?");
  // An equal length is refused too, because the closing zero needs a place.
  if (hostEnd == 0 || hostEnd >= kNetHostNameSize)
    return false;
  memcpy(hostPort, rest, hostEnd);
  hostPort[hostEnd] = 0;
  const size_t nameEnd = strcspn(hostPort, ":");
  if (nameEnd == 0)
    return false;
  memcpy(host, hostPort, nameEnd);
  host[nameEnd] = 0;
  port = tls ? kHttpsDefaultPort : kHttpDefaultPort;
  if (hostPort[nameEnd] == ':') {
    const char* digits = hostPort + nameEnd + 1;
    // At most five digits keeps the number small enough to convert; 65536 still passes here and is
    // stopped by the range test.
    if (*digits == 0 || strspn(digits, "0123456789") != strlen(digits) || strlen(digits) > 5)
      return false;
    const long value = strtol(digits, nullptr, 10);
    if (value <= 0 || value > 65535)
      return false;
    port = uint16_t(value);
  }
  const char* path = rest + hostEnd;
  target.Empty();
  // A query straight after the host needs a path before it: "host?x=1" gives "/?x=1".
  if (*path != '/')
    target.Append("/");
  target.Append(path);
  return true;
}

int ConnectHttpAddress(LWaitInterface* wait,
                       NetSocket* socket,
                       const HttpAddress& address,
                       uint32_t connectMs,
                       uint32_t handshakeMs) {
  return ConnectHost(wait, socket, address.hostPort, address.port, address.tls, connectMs,
                     handshakeMs);
}
