#include "platform/tls/tls_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// True when OpenSSL's libssl or libcrypto is mapped into this process.
bool OpenSslMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/libssl.so") != std::string::npos ||
        line.find("/libcrypto.so") != std::string::npos)
      return true;
  }
  return false;
}

// A program that makes no connection never maps OpenSSL; the first session opens it.
TEST(TlsSession, OpenSslIsMappedByTheFirstSession) {
  EXPECT_FALSE(OpenSslMapped());
  EXPECT_EQ(nullptr, tls::Session::CreateClient(-1, "example.org"));
  EXPECT_FALSE(OpenSslMapped());

  int ends[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
  std::unique_ptr<tls::Session> session(tls::Session::CreateClient(ends[0], "example.org"));
  EXPECT_NE(nullptr, session);
  EXPECT_TRUE(OpenSslMapped());
  session.reset();
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
