/*
 * Turns a recipient domain into the IPv4 socket address that takes its mail. Text with a colon
 * bypasses the MX query; otherwise the raw DNS reply is fetched into a local buffer and parsed
 * separately, and the name found, or the domain itself, goes through host resolution. The test
 * nameserver is unguarded shared state that every query reads, so change it only while no lookup
 * runs.
 */
#include "transfer/mail/mail_exchanger.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstdio>
#include <cstring>

#include "platform/testing/scoped_restore.h"
#include "transfer/net/net_address.h"

namespace {

constexpr int kMxAnswerBytes = 512;
constexpr uint16_t kExchangerPort = 25;

uint32_t gTestNameserver = 0;
uint16_t gTestNameserverPort = 0;

// The MX reply for `domain` into `answer`; its length, or -1.
int QueryMx(const char* domain, uint8_t* answer) {
  struct __res_state state;
  memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0)
    return -1;
  // This must follow res_ninit, which fills the state from the system's configuration and would
  // overwrite the override.
  if (gTestNameserver != 0) {
    state.nscount = 1;
    state.nsaddr_list[0].sin_family = AF_INET;
    state.nsaddr_list[0].sin_addr.s_addr = gTestNameserver;
    state.nsaddr_list[0].sin_port = htons(gTestNameserverPort);
    state.retry = 1;
  }
  const int length = res_nquery(&state, domain, ns_c_in, ns_t_mx, answer, kMxAnswerBytes);
  res_nclose(&state);
  return length;
}

}  // namespace

bool FindMailExchangerInAnswer(const uint8_t* answer, int length, char* host) {
  host[0] = 0;
  if (!answer || length <= 0)
    return false;
  ns_msg message;
  if (ns_initparse(answer, length, &message) != 0)
    return false;
  const int count = ns_msg_count(message, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    if (ns_parserr(&message, ns_s_an, i, &record) != 0)
      return false;
    // Replies may carry other records, such as a CNAME, ahead of the MX. Three bytes are the least
    // an MX can have: two of preference and one of name.
    if (ns_rr_type(record) != ns_t_mx || ns_rr_rdlen(record) < 3)
      continue;
    // The preference (2 bytes), then the exchange's compressed name.
    char name[NS_MAXDNAME];
    // A compressed name can point back to earlier bytes of the reply, so the whole message's
    // bounds are passed, not just the record's.
    if (ns_name_uncompress(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record) + 2, name,
                           sizeof name) < 0)
      return false;
    const size_t length = strnlen(name, kNetHostNameSize - 1);
    memcpy(host, name, length);
    host[length] = 0;
    return length > 0;
  }
  return false;
}

sockaddr_in LookUpMailExchanger(const char* domain, char* host) {
  char name[kNetHostNameSize] = {};
  uint16_t port = kExchangerPort;
  if (strchr(domain, ':')) {
    port = ParseHostPort(domain, name, kExchangerPort);
  } else {
    uint8_t answer[kMxAnswerBytes];
    const int length = QueryMx(domain, answer);
    // The length is capped at the 512 bytes held, so parsing stays inside the buffer. A failed
    // query's -1 is refused by the parser and leads to the domain itself.
    if (!FindMailExchangerInAnswer(answer, length > kMxAnswerBytes ? kMxAnswerBytes : length, name))
      snprintf(name, sizeof name, "%s", domain);
  }
  NetAddressList list;
  ResolveHost(name, &list);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = list.count > 0 ? list.addresses[0] : 0;
  if (host)
    snprintf(host, kNetHostNameSize, "%s", name);
  return address;
}

// The restoring lambda captures the values found here, so nested overrides have to end in reverse
// order.
ScopedRestore SetMailNameserverForTesting(uint32_t address, uint16_t port) {
  const uint32_t oldAddress = gTestNameserver;
  const uint16_t oldPort = gTestNameserverPort;
  gTestNameserver = address;
  gTestNameserverPort = port;
  return ScopedRestore([oldAddress, oldPort] {
    gTestNameserver = oldAddress;
    gTestNameserverPort = oldPort;
  });
}
