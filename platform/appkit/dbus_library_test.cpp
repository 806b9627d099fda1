#include "platform/appkit/dbus_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/appkit/dbus_notification_server.h"
#include "tests/support/mapped_libraries_for_testing.h"

namespace {

using tarvel::test::LibraryMapped;

// A program that shows no notification never maps libdbus; the first connection opens it. In a
// child, since another test of this process may have connected already.
TEST(DBusLibrary, MappedByTheFirstConnection) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (LibraryMapped({"libdbus-1.so"}))
      _exit(3);
    const bool connected =
        appkit::DBusNotificationServer::Connect("unix:path=/nonexistent/bus") != nullptr;
    _exit(connected ? 4 : !LibraryMapped({"libdbus-1.so"}) ? 5 : appkit::DBus() ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(0, WEXITSTATUS(status))
      << "3: mapped before, 4: a bus that does not exist was reached, 5: not mapped after, "
         "6: the library lacks a function";
}

}  // namespace
