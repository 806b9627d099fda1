#include "core/process/pipe_listener.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/process/local_socket.h"
#include "core/process/pipe_listener_with_threads.h"
#include "tests/support/temp_home.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait_until.h"

namespace {

// Bound on waiting for things that happen at once unless something is broken.
constexpr int kPatienceMs = 30000;

using tarvel::test::ThreadIds;
using tarvel::test::ThreadsStartedSince;
using tarvel::test::WaitUntil;

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// Reads at most `size` bytes once the descriptor is readable; "" on the end of the stream.
std::string ReadSome(int fd, size_t size) {
  pollfd entry{fd, POLLIN, 0};
  if (poll(&entry, 1, kPatienceMs) <= 0)
    return "timeout";
  char buffer[64];
  const ssize_t got = read(fd, buffer, size < sizeof buffer ? size : sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

// Greets every connection it is handed and counts them.
class GreetingListener : public LPipeListener {
 public:
  ~GreetingListener() override { StopAndWait(); }
  void OnConnection(int* fd) override {
    ++connections;
    (void)!write(*fd, "hi", 2);
  }
  std::atomic<int> connections{0};
};

std::atomic<int> g_liveConnections{0};
std::atomic<int> g_peakConnections{0};

// Answers "ping N" with "pong N" until the client leaves or stop is requested.
class EchoConnection : public LDetachedThread {
 public:
  explicit EchoConnection(int fd) : fd_(fd) {
    const int live = ++g_liveConnections;
    for (int peak = g_peakConnections;
         live > peak && !g_peakConnections.compare_exchange_weak(peak, live);) {
    }
  }
  ~EchoConnection() override {
    close(fd_);
    --g_liveConnections;
  }
  void Run() override {
    while (WaitFd(LPipePair{fd_, -1}, kWaitForever) == kWaitReady) {
      char request[32];
      const ssize_t got = read(fd_, request, sizeof request);
      if (got <= 0)
        return;
      std::string reply(request, static_cast<size_t>(got));
      reply.replace(0, 4, "pong");
      (void)!write(fd_, reply.data(), reply.size());
    }
  }

 private:
  int fd_;
};

void StartListener(LPipeListener* listener, const char* name) {
  ASSERT_TRUE(BuildLocalSocketPath(listener->socketPath, name));
  listener->Start();
  ASSERT_TRUE(WaitUntil([&] { return Exists(listener->socketPath); }));
}

TEST(LPipeListener, ServesTwentyClientsAtOnceAndStopAllLeavesNoThread) {
  // A sanitizer's runtime may start a helper thread of its own with the first thread (the thread
  // sanitizer does): one thread started and joined first makes it one of the threads before, so
  // that only the listener's threads count as new.
  std::thread([] {}).join();
  const std::set<int> threadsBefore = ThreadIds();
  {
    LPipeListenerWithThreads<EchoConnection> listener;
    StartListener(&listener, "echo");
    struct stat info {};
    ASSERT_EQ(stat(listener.socketPath, &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    constexpr int kClients = 20;
    std::atomic<int> answered{0};
    std::atomic<bool> leave{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([i, &answered, &leave] {
        int fd = -1;
        LocalSocket::Connect(&fd, "echo");
        if (fd < 0)
          return;
        EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        const std::string request = "ping " + std::to_string(i);
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
            ReadSome(fd, 32) == "pong " + std::to_string(i))
          ++answered;
        // Stay connected until told, so that every connection is served at the same time.
        WaitUntil([&] { return leave.load(); });
        close(fd);
      });
    }
    EXPECT_TRUE(WaitUntil([&] { return answered.load() == kClients; }));
    EXPECT_EQ(answered.load(), kClients);
    EXPECT_EQ(g_peakConnections.load(), kClients);

    // Stopped while all the connections are still open.
    listener.StopAll();
    EXPECT_EQ(g_liveConnections.load(), 0);
    EXPECT_TRUE(listener.threads.threads.IsEmpty());
    EXPECT_FALSE(Exists(listener.socketPath));
    leave = true;
    for (std::thread& client : clients)
      client.join();
  }
  // Threads that have announced their end may take a moment to be gone from the system's list.
  EXPECT_TRUE(WaitUntil([&] { return ThreadsStartedSince(threadsBefore) == 0; }))
      << ThreadsStartedSince(threadsBefore) << " threads started by the listener are still there";
}

// The socket file appears only once the listener accepts connections: a client that finds it (a
// second start of the program, say) is never refused as if it had found a stale socket. The
// client here connects the moment the file appears, again and again.
TEST(LPipeListener, AClientThatFindsTheSocketFileIsAccepted) {
  for (int round = 0; round < 300; ++round) {
    GreetingListener listener;
    ASSERT_TRUE(BuildLocalSocketPath(listener.socketPath, "early"));
    listener.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!Exists(listener.socketPath))
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the socket file never appeared";
    int fd = -1;
    LocalSocket::Connect(&fd, "early");
    ASSERT_GE(fd, 0) << "refused in round " << round;
    EXPECT_EQ(ReadSome(fd, 2), "hi");
    close(fd);
  }
}

TEST(LPipeListener, RemovesAStaleSocketButNeverAnotherFile) {
  char path[kPathSize];
  ASSERT_TRUE(BuildLocalSocketPath(path, "stale"));
  // A socket file left behind by a listener that crashed.
  const int stale = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  ASSERT_TRUE(MakeLocalSocketAddress(path, &address));
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(stale);
  int fd = -1;
  LocalSocket::Connect(&fd, "stale");
  EXPECT_EQ(fd, -1);  // nobody listens there

  GreetingListener listener;
  StartListener(&listener, "stale");
  EXPECT_TRUE(WaitUntil([&] {
    LocalSocket::Connect(&fd, "stale");
    return fd >= 0;
  }));
  EXPECT_EQ(ReadSome(fd, 2), "hi");
  close(fd);
  listener.StopAndWait();
  EXPECT_FALSE(Exists(path));

  // A file that is no socket stays as it is, and nothing listens.
  ASSERT_TRUE(BuildLocalSocketPath(path, "file"));
  std::ofstream(path) << "keep";
  GreetingListener refused;
  ASSERT_TRUE(BuildLocalSocketPath(refused.socketPath, "file"));
  refused.Start();
  refused.StopAndWait();
  std::string content;
  std::ifstream(path) >> content;
  EXPECT_EQ(content, "keep");
  EXPECT_EQ(refused.connections.load(), 0);
}

// The folder and the socket's mode keep other users out; this opens both up on purpose to see
// the listener's own check refuse a peer of another user.
TEST(LPipeListener, RefusesAPeerOfAnotherUser) {
  if (getuid() != 0)
    GTEST_SKIP() << "needs root to run a client as another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  char folder[] = "/tmp/tarvel-peer-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(chmod(folder, 0755), 0);
  GreetingListener listener;
  snprintf(listener.socketPath, sizeof listener.socketPath, "%s/.spipe.peer", folder);
  listener.Start();
  // The file appears listening and with its own mode; then it is opened up.
  ASSERT_TRUE(WaitUntil([&] { return Exists(listener.socketPath); }));
  ASSERT_EQ(chmod(listener.socketPath, 0666), 0);

  const pid_t child = fork();
  if (child == 0) {
    // Exit 0: connected and turned away; 1: greeted; 3: could not even connect.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
      _exit(4);
    sockaddr_un address;
    if (!MakeLocalSocketAddress(listener.socketPath, &address))
      _exit(4);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      _exit(3);
    pollfd entry{fd, POLLIN, 0};
    char reply[4];
    if (poll(&entry, 1, kPatienceMs) != 1)
      _exit(5);
    _exit(read(fd, reply, sizeof reply) > 0 ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(listener.connections.load(), 0);

  // A peer of our own user is served.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  ASSERT_TRUE(MakeLocalSocketAddress(listener.socketPath, &address));
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(ReadSome(fd, 2), "hi");
  close(fd);
  EXPECT_EQ(listener.connections.load(), 1);
  listener.StopAndWait();
  rmdir(folder);
}

}  // namespace
