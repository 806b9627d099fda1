#include "core/net/network_services.h"

#include <atomic>

namespace {

constexpr int kFailed = 2;

// What the core gets before the transfer subsystem has installed its services: every call fails
// and leaves its outputs empty.
class UnavailableNetworkServices : public NetworkServices {
 public:
  int DownloadUrlToFile(LWaitInterface*, const char*, const char*, int) override { return kFailed; }
  int HttpGetToBuffer(LWaitInterface*, const char*, char* buffer, size_t size, int) override {
    if (buffer && size)
      buffer[0] = 0;
    return kFailed;
  }
  int TcpConnectHostPort(LWaitInterface*, int* fd, const char*, int) override {
    if (fd)
      *fd = -1;
    return kFailed;
  }
  int TcpSendAll(LWaitInterface*, int, const void*, size_t, int) override { return kFailed; }
  int HttpReadLine(LWaitInterface*, int, LLongString* line, int) override {
    if (line)
      line->Empty();
    return kFailed;
  }
  int ReceiveUntil(LWaitInterface*, NetSocket*, char*, size_t, size_t* count, const char*, int)
      override {
    if (count)
      *count = 0;
    return kFailed;
  }
  int FtpUploadTest(LWaitInterface*, const FtpSettings&) override { return kFailed; }
};

UnavailableNetworkServices g_unavailable;
std::atomic<NetworkServices*> g_installed{nullptr};

}  // namespace

NetworkServices& NetworkServices::Get() {
  NetworkServices* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : g_unavailable;
}

void NetworkServices::Install(NetworkServices* services) {
  g_installed.store(services, std::memory_order_release);
}
