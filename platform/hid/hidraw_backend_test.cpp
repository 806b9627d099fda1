/*
 * Exercises the hidraw back end against a sysfs tree built on disk, with socket pairs in place of
 * device nodes, and checks the report descriptor parser on its own. FakeSysfs lays out folders,
 * attribute files and links as the back end expects to walk them. Its Backend method supplies an
 * opener that gives one socket end to the channel and keeps the other, through which a test plays
 * the device. AddHid must therefore run before Enumerate or Open, and Peer works only after the
 * node was opened.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hidraw_backend.h"
#include "platform/hid/report_descriptor.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;
using Bytes = std::vector<uint8_t>;

// A pedal's descriptor: usage page 0x0C (consumer), usage 3, an application collection.
const Bytes kPedalDescriptor = {0x05, 0x0C, 0x09, 0x03, 0xA1, 0x01, 0x15, 0x00, 0xC0};

// Binary mode and a whole std::string keep the zero bytes that a descriptor contains.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A sysfs tree below the test's home with hidraw nodes whose "/dev" nodes are socket pairs.
class FakeSysfs {
 public:
  // The counter gives each instance a folder of its own, so trees built one after another in a
  // loop do not mix.
  FakeSysfs() : root_(TempPath("sys" + std::to_string(++count_))) {
    EXPECT_EQ(0, RunTool({"mkdir", "-p", root_ + "/class/hidraw", root_ + "/bus/usb/devices"}));
  }
  // Closes only the test's ends; the ends handed out by the opener belong to the channels.
  ~FakeSysfs() {
    for (auto& [name, fd] : peers_)
      close(fd);
  }

  // A USB device at port `port` with one HID interface and hidraw node `node`.
  void AddHid(const std::string& node,
              const std::string& port,
              const std::string& uevent,
              const Bytes& descriptor,
              const std::string& bcd = "1010") {
    const std::string usb = root_ + "/devices/usb1/" + port;
    const std::string interface = usb + "/" + port + ":1.0";
    // This folder name stays the same for all devices: the back end reads the ids from the uevent
    // file, so a test can vary them there alone.
    const std::string hid = interface + "/0003:05F3:00FD.0001";
    // A failed ASSERT leaves only AddHid, not the test that called it.
    ASSERT_EQ(0, RunTool({"mkdir", "-p", hid + "/hidraw/" + node, hid + "/input/input7/event9"}));
    WriteFile(usb + "/idVendor", "05f3\n");
    WriteFile(usb + "/idProduct", "00fd\n");
    WriteFile(usb + "/bcdDevice", bcd + "\n");
    WriteFile(usb + "/manufacturer", "VEC\n");
    WriteFile(usb + "/product", "VIS-200\n");
    WriteFile(hid + "/uevent", uevent);
    WriteFile(hid + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    // The target is relative to the folder holding the link, so "../.." climbs from hidraw/<node>
    // to the HID device folder. With the class link below, class/hidraw/<node>/device then
    // resolves to the folder that ReadIdentity starts from.
    ASSERT_EQ(0, RunTool({"ln", "-s", "../..", hid + "/hidraw/" + node + "/device"}));
    ASSERT_EQ(0, RunTool({"ln", "-s", hid + "/hidraw/" + node, root_ + "/class/hidraw/" + node}));
    ASSERT_EQ(0, RunTool({"ln", "-s", usb, root_ + "/bus/usb/devices/" + port}));
  }

  // The opener captures `this`, so the back end must not be used after its FakeSysfs is gone.
  // SOCK_SEQPACKET keeps message borders, giving one report per read as hidraw does. Names other
  // than hidraw nodes are recorded and then fail with -1, so no real grab is attempted.
  hid::HidrawBackend Backend() {
    return hid::HidrawBackend(root_, [this](const std::string& name) {
      opened.push_back(name);
      int pair[2];
      if (name.rfind("hidraw", 0) != 0 ||
          socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
      peers_[name] = pair[1];
      return pair[0];
    });
  }
  int Peer(const std::string& name) { return peers_.at(name); }
  // Erasing the entry keeps the destructor from closing the same descriptor number again.
  void ClosePeer(const std::string& name) {
    close(peers_.at(name));
    peers_.erase(name);
  }

  // Every name the opener was asked for, in order, failed ones included.
  std::vector<std::string> opened;

 private:
  static inline int count_ = 0;
  std::string root_;
  std::map<std::string, int> peers_;
};

// HID_ID stands on the second of three lines, so the parser has to search for it.
constexpr char kVisUevent[] = "DRIVER=hid-generic\nHID_ID=0003:000005F3:000000FD\nHID_NAME=VEC\n";

TEST(HidrawBackendTest, EnumeratesTheTreeAndExchangesOneReportPerRead) {
  FakeSysfs sys;
  sys.AddHid("hidraw0", "1-2.3", kVisUevent, kPedalDescriptor);
  hid::HidrawBackend backend = sys.Backend();
  const std::vector<hid::DeviceInfo> devices = backend.Enumerate();
  ASSERT_EQ(1u, devices.size());
  const hid::DeviceInfo& info = devices[0];
  EXPECT_EQ(0x05F3, info.vendorId);
  EXPECT_EQ(0x00FD, info.productId);
  EXPECT_EQ(0x1010, info.version);
  EXPECT_EQ(0x0C, info.usagePage);
  EXPECT_EQ(3, info.usage);
  EXPECT_EQ("VEC", info.manufacturer);
  EXPECT_EQ("VIS-200", info.product);
  EXPECT_EQ("1-2.3:1.0", info.path);
  EXPECT_TRUE(backend.IsUsbDevicePresent(0x05F3, 0x00FD));
  EXPECT_FALSE(backend.IsUsbDevicePresent(0x058F, 0x9254));

  // A path that matches no device fails before the opener is called, which is why the list checked
  // below begins with "hidraw0".
  EXPECT_EQ(nullptr, backend.Open("9-9:1.0", false, nullptr));
  hid::DeviceInfo opened;
  std::unique_ptr<hid::Channel> channel = backend.Open("1-2.3:1.0", true, &opened);
  ASSERT_NE(nullptr, channel);
  EXPECT_EQ("VIS-200", opened.product);
  // The grab asks for the input twin's event node.
  EXPECT_EQ((std::vector<std::string>{"hidraw0", "input/event9"}), sys.opened);

  const int peer = sys.Peer("hidraw0");
  uint8_t buffer[1024];
  size_t length = 99;
  EXPECT_EQ(hid::ReadResult::kNone, channel->Read(buffer, sizeof buffer, &length));
  // Both messages wait in the socket before the first read. The lengths 3 and then 2 show that
  // they are not joined into one of 5.
  ASSERT_EQ(3, write(peer, "\x80\x01\x02", 3));
  ASSERT_EQ(2, write(peer, "\x40\x00", 2));
  ASSERT_EQ(hid::ReadResult::kReport, channel->Read(buffer, sizeof buffer, &length));
  EXPECT_EQ(3u, length);
  ASSERT_EQ(hid::ReadResult::kReport, channel->Read(buffer, sizeof buffer, &length));
  EXPECT_EQ(2u, length);
  EXPECT_EQ(0x40, buffer[0]);

  // The request goes out with its report id first.
  const uint8_t request[9] = {0x87};
  // The array has 9 bytes, the ones after 0x87 being zero; with the report id in front the peer
  // receives 10.
  ASSERT_TRUE(channel->Write(0, request, sizeof request, 100));
  uint8_t sent[64];
  ASSERT_EQ(10, read(peer, sent, sizeof sent));
  EXPECT_EQ(0, sent[0]);
  EXPECT_EQ(0x87, sent[1]);

  // With the other end closed, read returns 0 bytes, which the channel reports as removal.
  sys.ClosePeer("hidraw0");
  EXPECT_EQ(hid::ReadResult::kRemoved, channel->Read(buffer, sizeof buffer, &length));
  EXPECT_FALSE(channel->Write(0, request, sizeof request, 100));
}

// Each row spoils one part of the identity, and the device must vanish from the list without
// taking its good neighbour along.
TEST(HidrawBackendTest, TruncatedOrLyingIdentityGivesNoDevice) {
  struct Case {
    const char* name;
    std::string uevent;
    Bytes descriptor;
    std::string bcd;
  };
  // The uevent rows fail in ParseHidId or at the bus check: the short HID_ID has 13 characters
  // where 22 are needed, 000105F3 has "0001" as its high half, and 0005 is not the USB bus. In the
  // last row "zz" is no hexadecimal number, so the version cannot be parsed.
  const Case cases[] = {
      {"no HID_ID", "DRIVER=hid-generic\n", kPedalDescriptor, "1010"},
      {"short HID_ID", "HID_ID=0003:000005F3\n", kPedalDescriptor, "1010"},
      {"vendor past 16 bits", "HID_ID=0003:000105F3:000000FD\n", kPedalDescriptor, "1010"},
      {"not USB", "HID_ID=0005:000005F3:000000FD\n", kPedalDescriptor, "1010"},
      {"item past the end", kVisUevent, {0x05, 0x0C, 0x0B, 0x01}, "1010"},
      {"long item past the end", kVisUevent, {0xFE, 0x20, 0x00, 0x01}, "1010"},
      {"no collection", kVisUevent, {0x05, 0x0C, 0x09, 0x01}, "1010"},
      {"empty descriptor", kVisUevent, {}, "1010"},
      {"a pointer", kVisUevent, {0x05, 0x01, 0x09, 0x01, 0xA1, 0x00}, "1010"},
      {"bad bcdDevice", kVisUevent, kPedalDescriptor, "zz"},
  };
  for (const Case& c : cases) {
    FakeSysfs sys;
    sys.AddHid("hidraw0", "1-2", c.uevent, c.descriptor, c.bcd);
    // The same tree with a good identity beside it is listed.
    sys.AddHid("hidraw1", "1-3", kVisUevent, kPedalDescriptor);
    // The result is a copy of the identities, so the temporary back end may go at the end of this
    // statement.
    const std::vector<hid::DeviceInfo> devices = sys.Backend().Enumerate();
    // Exactly one device is expected: none would mean that the bad node stopped the listing, two
    // that it was accepted. The row's name in the message tells which case failed.
    ASSERT_EQ(1u, devices.size()) << c.name;
    EXPECT_EQ("1-3:1.0", devices[0].path) << c.name;
  }
}

TEST(ReportDescriptorTest, ThePrimaryUsageIsTheFirstCollections) {
  uint16_t page = 0, usage = 0;
  // A four-byte usage carries its page; a long item is skipped.
  const Bytes extended = {0xFE, 0x01, 0x00, 0xAA, 0x0B, 0x05, 0x00, 0xA0, 0xFF, 0xA1, 0x01};
  // The four bytes after 0x0B, lowest first, make 0xFFA00005: the upper half is page 0xFFA0 and
  // the lower half usage 5.
  ASSERT_TRUE(hid::ParsePrimaryUsage(extended.data(), extended.size(), &page, &usage));
  EXPECT_EQ(0xFFA0, page);
  EXPECT_EQ(5, usage);
  // Two collections follow each other here, with usage 2 and then usage 1. Taking the later one
  // would give 1, the usage that Enumerate leaves out, and the mouse would be missing from the
  // list.
  const Bytes mouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00};
  ASSERT_TRUE(hid::ParsePrimaryUsage(mouse.data(), mouse.size(), &page, &usage));
  EXPECT_EQ(1, page);
  EXPECT_EQ(2, usage);
}

}  // namespace
