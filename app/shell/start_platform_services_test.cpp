/*
 * Runs the real platform start-up inside the test process and checks what it leaves behind: the
 * installed network services and the version in the server client's user agent. Both tests take
 * the restoring guard before StartPlatformServices and hold it until they end, so the start-up's
 * effects are undone even after a failed ASSERT returns early.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/shell/entry_point.h"
#include "app/shell/program_arguments.h"
#include "core/net/network_services.h"
#include "tests/support/loopback_listener_for_testing.h"
#include "tests/support/program_start_for_testing.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_network_services.h"
#include "transfer/server/server_user_agent.h"

namespace {

// After start-up the core's network calls reach the transfer client: a line comes off a real
// socket, which the failing default would refuse.
TEST(StartPlatformServices, InstallsTheTransferClient) {
  unsetenv("DISPLAY");
  const ScopedRestore services = tarvel::test::UndoPlatformServicesForTesting();
  StartPlatformServices();
  NetworkServices& transfer = TransferNetworkServices::Instance();
  EXPECT_EQ(&transfer, &NetworkServices::Get());

  LoopbackListenerForTesting listener;
  NetSocket socket;
  ASSERT_EQ(0, socket.ConnectAddress(nullptr, "127.0.0.1", listener.Address(), 5000));
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  const std::string lines = "first\r\nsecond\r\n";
  ASSERT_EQ(ssize_t(lines.size()), write(peer, lines.data(), lines.size()));
  char buffer[64];
  size_t count = 0;
  // The terminator belongs to the result: of the 15 bytes written, the call hands over the 7 of
  // "first\r\n" and does not count the second line.
  EXPECT_EQ(0, NetworkServices::Get().ReceiveUntil(nullptr, &socket, buffer, sizeof buffer, &count,
                                                   "\n", 5000));
  EXPECT_EQ("first\r\n", std::string(buffer, count));
  close(peer);
}

// The dictation-server client learns the program's version at start-up ("0.1": major.minor).
TEST(StartPlatformServices, HandsTheProgramVersionToTheServerClient) {
  unsetenv("DISPLAY");
  const ScopedRestore services = tarvel::test::UndoPlatformServicesForTesting();
  // A value unlike the program's own, so the check below passes only if start-up replaces it.
  SetServerProgramVersion("9.9");
  StartPlatformServices();
  LLongString agent;
  GetServerUserAgent(&agent);
  EXPECT_EQ("Tarvel-Transcription/" + std::string(ProgramVersion()), agent.c_str());
}

}  // namespace
