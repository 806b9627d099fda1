/*
 * Checks that OpenSSL is mapped by the first successful CreateClient and not by one with a bad
 * descriptor; it needs a process in which nothing else has opened the library.
 */
#include "platform/tls/tls_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "tests/support/mapped_libraries_for_testing.h"

namespace {

using tarvel::test::LibraryMapped;

// A program that makes no connection never maps OpenSSL; the first session opens it.
TEST(TlsSession, OpenSslIsMappedByTheFirstSession) {
  EXPECT_FALSE(LibraryMapped({"libssl.so", "libcrypto.so"}));
  EXPECT_EQ(nullptr, tls::Session::CreateClient(-1, "example.org"));
  EXPECT_FALSE(LibraryMapped({"libssl.so", "libcrypto.so"}));

  int ends[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
  // No handshake runs, so a silent local socket will do.
  std::unique_ptr<tls::Session> session(tls::Session::CreateClient(ends[0], "example.org"));
  EXPECT_NE(nullptr, session);
  EXPECT_TRUE(LibraryMapped({"libssl.so", "libcrypto.so"}));
  session.reset();
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
