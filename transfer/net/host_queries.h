#pragma once

#include <ifaddrs.h>

#include <cstdint>

// What the program asks about the local host's network: whether it is reachable at all, the
// hardware address of its Ethernet interface and its private IPv4 address. Thread-safe; every
// call reads the interface list anew. The ...From forms read a given list (tests script one).

// Whether an interface other than loopback is up with an IPv4 address and a default route exists.
bool IsNetworkReachable();
// The hardware address of the first Ethernet interface that is not loopback into `address`
// (zeroed first): 0 when found, -1 when there is none.
int GetEn0MacAddress(uint8_t address[6]);
int GetEn0MacAddressFrom(const ifaddrs* list, uint8_t address[6]);
// Whether the address (4 bytes, network order) is 10.x, 192.168.x, 169.254.x, 127.0.x or
// 172.16-31.x.
bool IsPrivateIPv4(const uint8_t address[4]);
// The first private IPv4 address (network order) of an interface that is up and running and is
// neither loopback nor point-to-point, whose first byte is neither 0 nor 127.
bool GetLocalIPv4Address(uint32_t* address);
bool GetLocalIPv4AddressFrom(const ifaddrs* list, uint32_t* address);
