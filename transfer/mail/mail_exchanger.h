#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

class ScopedRestore;

// The mail exchanger of a recipient domain, for delivering straight to it. Thread-safe.

// The exchange name of the first MX record among the answers of a DNS reply (`length` bytes) into
// `host` (260 bytes); false when the reply does not parse, runs past its length or holds no MX
// record.
bool FindMailExchangerInAnswer(const uint8_t* answer, int length, char* host);

// The address to deliver mail for `domain` to: a "host:port" text as it stands; else the first MX
// record's exchange (port 25), or the domain itself when the query fails or finds none. The host
// is a dotted IPv4 address or resolved to its first IPv4 address; sin_addr stays 0 when it does
// not resolve. The host used goes into `host` (260 bytes) when given.
sockaddr_in LookUpMailExchanger(const char* domain, char* host = nullptr);

// Tests: MX queries go to this nameserver (IPv4, network order; port in host order).
ScopedRestore SetMailNameserverForTesting(uint32_t address, uint16_t port);
