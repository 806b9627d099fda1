/*
 * Holds the process-wide pointer through which network calls are routed. Install stores it and Get
 * reads it, falling back to a static object that fails each call while the pointer is null. The
 * base class itself answers the TLS calls with failure, so an implementation without TLS need not
 * override them.
 */
#include "core/net/network_services.h"
#include "platform/result/operation_result.h"

#include <atomic>

namespace {

// What the core gets before the transfer subsystem has installed its services: every call fails
// and leaves its outputs empty.
class UnavailableNetworkServices : public NetworkServices {
 public:
  int DownloadUrlToFile(LWaitInterface*, const char*, const char*, int) override {
    return kResultFailed;
  }
  int HttpGetToBuffer(LWaitInterface*, const char*, char* buffer, size_t size, int) override {
    // A null buffer or a size of 0 has no byte for the terminator.
    if (buffer && size)
      buffer[0] = 0;
    return kResultFailed;
  }
  int TcpConnectHostPort(LWaitInterface*, int* fd, const char*, int) override {
    if (fd)
      *fd = -1;
    return kResultFailed;
  }
  int TcpSendAll(LWaitInterface*, int, const void*, size_t, int) override { return kResultFailed; }
  int HttpReadLine(LWaitInterface*, int, LLongString* line, int) override {
    if (line)
      line->Empty();
    return kResultFailed;
  }
  int ReceiveUntil(LWaitInterface*, NetSocket*, char*, size_t, size_t* count, const char*, int)
      override {
    if (count)
      *count = 0;
    return kResultFailed;
  }
  int FtpUploadTest(LWaitInterface*, const FtpSettings&) override { return kResultFailed; }
};

UnavailableNetworkServices g_unavailable;
std::atomic<NetworkServices*> g_installed{nullptr};

}  // namespace

int NetworkServices::HttpsConnect(LWaitInterface*, NetSocket** socket, const char*, int) {
  if (socket)
    *socket = nullptr;
  return kResultFailed;
}

int NetworkServices::SocketSendAll(LWaitInterface*, NetSocket*, const void*, size_t, int) {
  return kResultFailed;
}

// HttpsConnect above yields no socket, so there is nothing to free.
void NetworkServices::SocketClose(NetSocket*) {}

NetworkServices& NetworkServices::Get() {
  // Pairs with the release store in Install: a thread that sees the new pointer also sees the
  // finished object behind it.
  NetworkServices* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : g_unavailable;
}

// Does not wait for running calls. A thread may still use the reference it got from Get, so a
// replaced object must outlive the calls made through it.
void NetworkServices::Install(NetworkServices* services) {
  g_installed.store(services, std::memory_order_release);
}
