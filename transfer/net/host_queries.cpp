/*
 * Answers questions about the local network from the kernel's interface list and routing table.
 * The public forms fetch the list with getifaddrs, hand it to a form that only walks it and free
 * it afterwards, so the walking can be tested on a made-up list. The first matching interface in
 * list order wins.
 */
#include "transfer/net/host_queries.h"

#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kRouteTable[] = "/proc/net/route";
constexpr size_t kHardwareAddressBytes = 6;

// Whether the kernel's IPv4 routing table has a default route (destination 0.0.0.0).
bool HasDefaultRoute() {
  // The "e" opens the file close-on-exec, so that a program started meanwhile does not inherit it.
  FILE* table = fopen(kRouteTable, "re");
  if (!table)
    return false;
  char line[512];
  bool found = false;
  bool header = true;
  while (!found && fgets(line, sizeof line, table)) {
    char name[64];
    unsigned long destination = 1;
    // The second column is the destination in hex: "eth0 00000000 ..." is a default route, "eth0
    // 0007A8C0 ..." is not. The first line holds column titles and is passed over.
    if (!header && sscanf(line, "%63s %lx", name, &destination) == 2 && destination == 0)
      found = true;
    header = false;
  }
  fclose(table);
  return found;
}

bool IsUsable(const ifaddrs* entry) {
  const unsigned flags = entry->ifa_flags;
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
         !(flags & IFF_POINTOPOINT);
}

}  // namespace

bool IsNetworkReachable() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  bool up = false;
  for (const ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
    // getifaddrs gives a null address for an interface that has none, so the pointer is tested
    // before the family.
    up = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP) &&
         !(entry->ifa_flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up && HasDefaultRoute();
}

int GetEn0MacAddressFrom(const ifaddrs* list, uint8_t address[6]) {
  memset(address, 0, kHardwareAddressBytes);
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET ||
        (entry->ifa_flags & IFF_LOOPBACK))
      continue;
    const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_hatype != ARPHRD_ETHER)
      continue;
    // The kernel's address length may differ from 6: a longer address is cut, and a shorter one
    // leaves the remaining bytes zero.
    const size_t length =
        link->sll_halen < kHardwareAddressBytes ? link->sll_halen : kHardwareAddressBytes;
    memcpy(address, link->sll_addr, length);
    return 0;
  }
  return -1;
}

int GetEn0MacAddress(uint8_t address[6]) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    // Keeps the promise of a zeroed address when there is no list to walk.
    memset(address, 0, kHardwareAddressBytes);
    return -1;
  }
  const int status = GetEn0MacAddressFrom(list, address);
  freeifaddrs(list);
  return status;
}

bool IsPrivateIPv4(const uint8_t address[4]) {
  return address[0] == 10 || (address[0] == 192 && address[1] == 168) ||
         (address[0] == 169 && address[1] == 254) || (address[0] == 127 && address[1] == 0) ||
         (address[0] == 172 && address[1] >= 16 && address[1] <= 31);
}

bool GetLocalIPv4AddressFrom(const ifaddrs* list, uint32_t* address) {
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !IsUsable(entry))
      continue;
    const uint32_t candidate =
        reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    uint8_t bytes[4];
    // s_addr is in network order, so its bytes in memory are the dotted parts from left to right
    // on any machine.
    memcpy(bytes, &candidate, sizeof bytes);
    // The test for 127 is needed because IsPrivateIPv4 accepts 127.0.x. `*address` is written only
    // on success.
    if (bytes[0] != 0 && bytes[0] != 127 && IsPrivateIPv4(bytes)) {
      *address = candidate;
      return true;
    }
  }
  return false;
}

bool GetLocalIPv4Address(uint32_t* address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return false;
  const bool found = GetLocalIPv4AddressFrom(list, address);
  freeifaddrs(list);
  return found;
}
