#include "platform/appkit/dbus_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/appkit/dbus_notification_server.h"

namespace {

// True when libdbus is mapped into this process.
bool LibDBusMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/libdbus-1.so") != std::string::npos)
      return true;
  return false;
}

// A program that shows no notification never maps libdbus; the first connection opens it. In a
// child, since another test of this process may have connected already.
TEST(DBusLibrary, MappedByTheFirstConnection) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (LibDBusMapped())
      _exit(3);
    const bool connected =
        appkit::DBusNotificationServer::Connect("unix:path=/nonexistent/bus") != nullptr;
    _exit(connected ? 4 : !LibDBusMapped() ? 5 : appkit::DBus() ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(0, WEXITSTATUS(status))
      << "3: mapped before, 4: a bus that does not exist was reached, 5: not mapped after, "
         "6: the library lacks a function";
}

}  // namespace
