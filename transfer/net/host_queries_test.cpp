/*
 * Checks the interface choices of the host queries on scripted lists, so the results do not depend
 * on the machine's own network. A builder links ifaddrs entries as getifaddrs would, and the
 * ...From forms walk them from Head().
 */
#include "transfer/net/host_queries.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

// A scripted interface list, linked in the order entries are added.
class InterfaceListForTesting {
 public:
  void AddIPv4(const char* name, const char* address, unsigned flags) {
    sockaddr_in& in = inet_.emplace_back();
    in.sin_family = AF_INET;
    inet_pton(AF_INET, address, &in.sin_addr);
    Add(name, reinterpret_cast<sockaddr*>(&in), flags);
  }
  // The hardware address must have 6 bytes, since that many are copied.
  void AddLink(const char* name, unsigned short type, const uint8_t* hardware, unsigned flags) {
    sockaddr_ll& link = links_.emplace_back();
    link.sll_family = AF_PACKET;
    link.sll_hatype = type;
    link.sll_halen = 6;
    memcpy(link.sll_addr, hardware, 6);
    Add(name, reinterpret_cast<sockaddr*>(&link), flags);
  }
  // An empty list is a null head, as the walking loops expect.
  const ifaddrs* Head() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  // The entry keeps the pointers it is given: the name must outlive the list, and the address
  // lives in one of the deques.
  void Add(const char* name, sockaddr* address, unsigned flags) {
    ifaddrs& entry = entries_.emplace_back();
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    entry.ifa_addr = address;
    // emplace_back zeroes the new entry, so its ifa_next ends the list until another entry is
    // added.
    if (entries_.size() > 1)
      entries_[entries_.size() - 2].ifa_next = &entry;
  }
  std::deque<ifaddrs> entries_;  // a deque keeps the links valid while entries are added
  std::deque<sockaddr_in> inet_;
  std::deque<sockaddr_ll> links_;
};

constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

std::string Dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN];
  in_addr in{address};
  return inet_ntop(AF_INET, &in, text, sizeof text);
}

TEST(GetLocalIPv4Address, TakesTheFirstPrivateAddressOfAnOrdinaryInterface) {
  InterfaceListForTesting list;
  list.AddIPv4("lo", "127.0.0.1", kUp | IFF_LOOPBACK);
  list.AddIPv4("tun0", "10.8.0.2", kUp | IFF_POINTOPOINT);
  list.AddIPv4("eth9", "192.168.7.7", IFF_UP);  // not running
  list.AddIPv4("eth0", "8.8.4.4", kUp);         // public
  // The first entry that passes every test: 172.20 lies within 172.16 to 172.31. eth2 would pass
  // too but comes later, which shows that order decides.
  list.AddIPv4("eth1", "172.20.1.5", kUp);
  list.AddIPv4("eth2", "10.0.0.9", kUp);
  uint32_t address = 0;
  ASSERT_TRUE(GetLocalIPv4AddressFrom(list.Head(), &address));
  EXPECT_EQ("172.20.1.5", Dotted(address));

  InterfaceListForTesting none;
  none.AddIPv4("lo", "127.0.0.1", kUp | IFF_LOOPBACK);
  // Up, running and not marked as loopback, so only its first byte can rule it out.
  none.AddIPv4("eth0", "127.0.5.1", kUp);  // first byte 127
  EXPECT_FALSE(GetLocalIPv4AddressFrom(none.Head(), &address));
}

TEST(GetEn0MacAddress, TakesTheFirstEthernetInterfaceOrGivesZeros) {
  const uint8_t loopback[6] = {};
  const uint8_t wifi[6] = {2, 2, 2, 2, 2, 2};
  const uint8_t ether[6] = {0x52, 0x54, 0, 0x12, 0x34, 0x56};
  InterfaceListForTesting list;
  list.AddLink("lo", ARPHRD_LOOPBACK, loopback, kUp | IFF_LOOPBACK);
  // A link of another type with a nonzero address: taking it would show up in the comparison
  // below.
  list.AddLink("ppp0", ARPHRD_PPP, wifi, kUp);
  list.AddLink("eth0", ARPHRD_ETHER, ether, kUp);
  // Filled with nines so that leftovers of the old content would be noticed.
  uint8_t address[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(0, GetEn0MacAddressFrom(list.Head(), address));
  EXPECT_EQ(0, memcmp(address, ether, 6));

  InterfaceListForTesting noEthernet;
  noEthernet.AddLink("lo", ARPHRD_LOOPBACK, loopback, kUp | IFF_LOOPBACK);
  // Bears the name eth0 but has an IPv4 address, so the search must go by address family and not
  // by name.
  noEthernet.AddIPv4("eth0", "10.0.0.1", kUp);
  memset(address, 9, sizeof address);
  EXPECT_NE(0, GetEn0MacAddressFrom(noEthernet.Head(), address));
  const uint8_t zeros[6] = {};
  EXPECT_EQ(0, memcmp(address, zeros, 6));
}

}  // namespace
