#include "core/process/child_channel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/process/built_in_tools.h"
#include "core/process/child_process.h"

// These tests run this very test program as a child in tool mode ("-exe <tool>"), as the program
// runs itself, with the tools below in its built-in tool registry.

namespace {

uint32_t g_fakeNowMs = 0;

uint32_t FakeClock() {
  return g_fakeNowMs;
}

// Sends every kind of message, on a clock that it sets itself.
class MessagesTool : public BuiltInTool {
 public:
  int Run(BuiltInToolContext& context) override {
    ChildChannel* channel = context.channel;
    g_fakeNowMs = 10000;
    channel->SetClockForTesting(&FakeClock);
    channel->SetProgress(0.5);  // the first is sent
    channel->SetProgress(0.5);  // within 250 ms: dropped
    g_fakeNowMs = 10249;
    channel->SetProgress(0.6);  // still within 250 ms
    g_fakeNowMs = 10250;
    channel->SetProgress(0.7);  // 250 ms later: sent
    channel->SetProgress(1.0);  // complete: always sent
    channel->SetProgress(1.0);
    channel->IsCancelled();  // the first keep-alive
    g_fakeNowMs = 11249;
    channel->IsCancelled();  // within a second: none
    g_fakeNowMs = 11250;
    channel->IsCancelled();
    channel->BeginIndeterminate();
    channel->EndIndeterminate();
    channel->ReportMessage("hello");
    channel->SetStatusText(std::string(70000, 's').c_str(), 1);
    channel->SetStatusText("line two", 2);
    channel->SetStatusText("ignored", 3);
    channel->SetStatusText("ignored", -1);
    channel->SendResult(0, "abc", 3);
    channel->SendResult(1, "zz", 2);
    channel->SendResult(7, "xy", 2);
    return 0;
  }
};

// Waits until the parent cancels, then says how the wait ended.
class WaitForCancelTool : public BuiltInTool {
 public:
  int Run(BuiltInToolContext& context) override {
    int never[2];
    if (pipe(never) != 0)
      return 2;
    const int waited = context.channel->WaitFd(LPipePair{never[0], never[1]}, kWaitForever);
    context.channel->ReportMessage(waited == kWaitCancelled ? "cancelled" : "not cancelled");
    const bool slept = context.channel->Sleep(kWaitForever);
    context.channel->ReportMessage(slept ? "still cancelled" : "not cancelled");
    return waited;
  }
};

// Reads five bytes of data and sends them back reversed.
class EchoDataTool : public BuiltInTool {
 public:
  int Run(BuiltInToolContext& context) override {
    char data[5];
    if (!context.channel->ReadData(data, sizeof data))
      return 2;
    // The data was asked for: it is not a cancel.
    context.channel->ReportMessage(context.channel->IsCancelled() ? "cancelled" : "clean");
    const char reversed[5] = {data[4], data[3], data[2], data[1], data[0]};
    context.channel->SendResult(0, reversed, sizeof reversed);
    return 0;
  }
};

// The tool mode of the test program: "-exe <name>" runs the tool and ends the process with its
// result, before any test runs. The C library hands the arguments to initialisers like this one.
__attribute__((constructor)) void RunToolModeForTesting(int argc, char** argv, char**) {
  if (argc < 3 || strcmp(argv[1], "-exe") != 0)
    return;
  BuiltInToolRegistry& registry = BuiltInToolRegistry::Instance();
  registry.Register("messages", LPtr<BuiltInTool>(new MessagesTool));
  registry.Register("waitcancel", LPtr<BuiltInTool>(new WaitForCancelTool));
  registry.Register("echodata", LPtr<BuiltInTool>(new EchoDataTool));
  exit(RunBuiltInTool(argv[2]));
}

// This program run as a child in tool mode, with pipes to its input and from its output.
class ToolChild {
 public:
  explicit ToolChild(const char* tool) {
    char self[4096] = {};
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    LCommandArgs args;
    args.Add(self);
    args.Add("-exe");
    args.Add(tool);
    started_ = RunShellCommand(&pid_, &outFd_, &inFd_, args);
    EXPECT_TRUE(started_);
  }
  ~ToolChild() {
    if (inFd_ >= 0)
      close(inFd_);
    if (outFd_ >= 0)
      close(outFd_);
  }

  void Write(const std::string& bytes) {
    ASSERT_EQ(write(inFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseInput() {
    close(inFd_);
    inFd_ = -1;
  }
  // Everything the child writes until it ends its output.
  std::string ReadAll() {
    std::string bytes;
    char chunk[65536];
    for (ssize_t got; started_ && (got = read(outFd_, chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
  }
  int ExitCode() {
    int status = 0;
    if (!started_ || waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status))
      return -1;
    return WEXITSTATUS(status);
  }

 private:
  bool started_ = false;
  pid_t pid_ = -1;
  int outFd_ = -1;
  int inFd_ = -1;
};

// Decodes the child's messages up to the first result message into a readable log; the bytes
// from the result on are left in `rest`. Keep-alives are counted in `keepAlives`.
std::string Decode(const std::string& bytes, std::string* rest, int* keepAlives = nullptr) {
  std::string log;
  size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t type = static_cast<uint8_t>(bytes[at]);
    if (type <= ChildChannel::kResultKind1)
      break;
    ++at;
    if (type == ChildChannel::kProgress) {
      double fraction = 0;
      if (at + sizeof fraction > bytes.size())
        return log + "truncated;";
      memcpy(&fraction, bytes.data() + at, sizeof fraction);
      at += sizeof fraction;
      log += "progress " + std::to_string(fraction).substr(0, 3) + ";";
    } else if (type == ChildChannel::kBeginIndeterminate) {
      log += "begin;";
    } else if (type == ChildChannel::kEndIndeterminate) {
      log += "end;";
    } else if (type == ChildChannel::kKeepAlive) {
      if (keepAlives)
        ++*keepAlives;
    } else if (type >= ChildChannel::kMessage && type <= ChildChannel::kStatusLine0 + 2) {
      uint16_t length = 0;
      if (at + 2 > bytes.size())
        return log + "truncated;";
      memcpy(&length, bytes.data() + at, 2);
      at += 2;
      if (at + length > bytes.size())
        return log + "truncated;";
      std::string text = bytes.substr(at, length);
      at += length;
      if (length > 20)
        text = std::to_string(length) + " bytes";
      log += (type == ChildChannel::kMessage ? std::string("message ")
                                             : "status" + std::to_string(type - 129) + " ") +
             text + ";";
    } else {
      return log + "unknown " + std::to_string(type) + ";";
    }
  }
  *rest = bytes.substr(at);
  return log;
}

TEST(ChildChannel, SendsEachMessageAndThrottlesProgress) {
  ToolChild child("messages");
  const std::string bytes = child.ReadAll();
  EXPECT_EQ(child.ExitCode(), 0);
  std::string rest;
  int keepAlives = 0;
  EXPECT_EQ(Decode(bytes, &rest, &keepAlives),
            "progress 0.5;progress 0.7;progress 1.0;progress 1.0;begin;end;message hello;"
            "status1 65535 bytes;status2 line two;");
  EXPECT_EQ(keepAlives, 2);
  const char results[] = {1, 'a', 'b', 'c', 2, 0, 'x', 'y'};
  EXPECT_EQ(rest, std::string(results, sizeof results));
}

TEST(ChildChannel, AByteOnTheInputIsACancelAndTheEndOfTheInputToo) {
  ToolChild child("waitcancel");
  child.Write("x");
  std::string rest;
  EXPECT_EQ(Decode(child.ReadAll(), &rest), "message cancelled;message still cancelled;");
  EXPECT_EQ(child.ExitCode(), kWaitCancelled);

  ToolChild closed("waitcancel");
  closed.CloseInput();
  EXPECT_EQ(Decode(closed.ReadAll(), &rest), "message cancelled;message still cancelled;");
  EXPECT_EQ(closed.ExitCode(), kWaitCancelled);
}

TEST(ChildChannel, DataTheTaskReadsIsNoCancel) {
  ToolChild child("echodata");
  child.Write("hello");
  std::string rest;
  EXPECT_EQ(Decode(child.ReadAll(), &rest), "message clean;");
  EXPECT_EQ(rest, "\x01olleh");
  EXPECT_EQ(child.ExitCode(), 0);

  ToolChild starved("echodata");
  starved.Write("hi");
  starved.CloseInput();  // the input ends before five bytes came
  EXPECT_EQ(starved.ReadAll(), "");
  EXPECT_EQ(starved.ExitCode(), 2);
}

TEST(RunBuiltInTool, AnUnknownToolGivesTwo) {
  ToolChild child("nosuchtool");
  EXPECT_EQ(child.ReadAll(), "");
  EXPECT_EQ(child.ExitCode(), 2);
}

}  // namespace
