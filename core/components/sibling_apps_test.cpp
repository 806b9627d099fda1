/*
 * Checks the product-name lookups, the reset of a launch descriptor, and the hand-over of a file
 * to a sibling that is already running. The hand-over test forks a process that carries the
 * sibling's name and opens a listener on its socket path, then launches and inspects the bytes
 * received. The process and the listening socket must both exist before the launch, so the test
 * waits for each in turn.
 */
#include "core/components/sibling_apps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/components/components.h"
#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/process/local_socket.h"
#include "core/process/pipe_listener.h"
#include "core/settings/settings_registry.h"
#include "platform/prefs/preferences.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

using tarvel::test::FolderListing;

namespace {

using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WaitUntil;

TEST(SiblingProductsTest, UnknownShortNamesAreUsedAsTheyAre) {
  EXPECT_STREQ("Wave Shop", FindProductAppName("Wave Shop"));
  char out[260];
  GetProductWebFolder(out, "Wave Shop");
  EXPECT_STREQ("wave shop", out);
  GetProductComponentId(out, "WaveShop");
  EXPECT_STREQ("waveshop", out);
  EXPECT_STREQ("AudioEditor", FindProductAppName(kAudioEditorSibling));

  // Fills every field first, so that a value InitEmpty failed to clear would show up below.
  LaunchDescriptor descriptor;
  descriptor.Init("A", "\"x y\"", "Tarvel");
  descriptor.flag = 1;
  descriptor.InitEmpty("B");
  EXPECT_EQ(0, descriptor.flag);
  EXPECT_STREQ("B", descriptor.name);
  EXPECT_STREQ("", descriptor.arguments);
  EXPECT_STREQ("", descriptor.installer);
}

// The running sibling's single-instance channel: takes one record per connection.
class RecordListener : public LPipeListener {
 public:
  void OnConnection(int* fd) override {
    std::string data;
    char buffer[4096];
    for (;;) {
      // A record arrives in pieces: 33284 bytes need at least nine reads of 4096. The loop ends
      // when the sender closes its end, or after 5 seconds of silence so that the test cannot
      // hang.
      pollfd watch = {*fd, POLLIN, 0};
      if (poll(&watch, 1, 5000) <= 0)
        break;
      const ssize_t got = read(*fd, buffer, sizeof buffer);
      if (got <= 0)
        break;
      data.append(buffer, size_t(got));
    }
    record = data;
    // Set after the record is stored, so a thread that sees true also sees the complete bytes.
    received = true;
  }
  std::string record;
  std::atomic<bool> received{false};
};

TEST(SiblingLaunchTest, RunningSiblingGetsTheRequestAndNothingIsLaunched) {
  // A process named like the sibling, and its channel.
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, "AudioEditor", 0, 0, 0);
    close(ready[0]);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, the read below returns 0 instead of blocking if the child
  // dies before it reports its new name.
  close(ready[1]);
  char byte;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  close(ready[0]);
  RecordListener listener;
  ASSERT_TRUE(BuildLocalSocketPath(listener.socketPath, "AudioEditor"));
  listener.Start();
  ASSERT_TRUE(WaitUntil([&] { return access(listener.socketPath, F_OK) == 0; }));

  // With no network and nothing installed, only the running sibling can make this succeed.
  EXPECT_TRUE(LaunchSiblingApp(nullptr, "/data/take 1.wav", 0));
  EXPECT_TRUE(WaitUntil([&] { return listener.received.load(); }));
  listener.StopAndWait();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  ASSERT_EQ(kSiblingRequestBytes, listener.record.size());
  uint32_t command;
  memcpy(&command, listener.record.data(), sizeof command);
  EXPECT_EQ(2u, command);
  EXPECT_STREQ("AudioEditor", listener.record.data() + 4);
  EXPECT_STREQ("/data/take 1.wav", listener.record.data() + 264);
  // The argument field ends at 264 + 260 = 524, so the remaining 32760 bytes must all be zero.
  EXPECT_EQ(std::string::npos, listener.record.find_first_not_of('\0', 264 + 260));
  char applications[260];
  ASSERT_TRUE(GetUserApplicationsFolder(applications));
  EXPECT_NE(0, access((std::string(applications) + "/AudioEditor").c_str(), F_OK));

  EXPECT_FALSE(SendToRunningSiblingApp(nullptr, "NobodyListens", "x", false, "Run NobodyListens"));
}

}  // namespace
