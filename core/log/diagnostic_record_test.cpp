#include "core/log/diagnostic_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/threads/thread.h"
#include "core/threads/thread_tag_table.h"

namespace {

std::string RecordValue(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kDiagnosticRecordKey, name, "", value);
  return value;
}

std::string QueryNow() {
  char query[kDiagnosticQuerySize];
  BuildDiagnosticRecordQuery(query);
  return query;
}

}  // namespace

// Not static and not inlined, so that its frame carries its name (the test links with its
// symbols exported).
__attribute__((noinline)) void DiagnosticCallerForTesting(const char* what) {
  LogDiagnosticf("%s: %d", what, 42);
}

namespace {

TEST(DiagnosticRecordTest, RecordsTextTimeThreadAndTheCallersStack) {
  ASSERT_TRUE(ThreadTagTable::Register("TEST"));
  const time_t before = time(nullptr);
  DiagnosticCallerForTesting("PKT_SZ");
  EXPECT_EQ("PKT_SZ: 42", RecordValue("ID"));
  const long long when = atoll(RecordValue("Time").c_str());
  EXPECT_GE(when, before);
  EXPECT_LE(when, time(nullptr));
  EXPECT_EQ("TEST", RecordValue("Thread"));

  LLongString stack;
  ASSERT_TRUE(CaptureCallStack(6, &stack, false));
  // The stored stack begins at the caller of the logging functions and holds at most 6 frames.
  const std::string stored = RecordValue("CallStack");
  ASSERT_FALSE(stored.empty());
  EXPECT_NE(std::string::npos, stored.substr(0, stored.find('\n')).find("DiagnosticCaller"))
      << stored;
  int lines = 1;
  for (char c : stored)
    lines += c == '\n';
  EXPECT_LE(lines, 6) << stored;

  RecordDiagnosticRecord("");
  EXPECT_EQ("Unknown", RecordValue("ID"));
  ThreadTagTable::Unregister();
}

TEST(DiagnosticRecordTest, CallStackHeaderNamesTheMainThread) {
  LLongString stack;
  ASSERT_TRUE(CaptureCallStack(0, &stack, true));
  const std::string text = stack.c_str();
  EXPECT_EQ(0u, text.find(std::string(45, '-') + "\nStack Dump Begin for Thread: MAIN\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Stack Dump Complete"));
}

// A full table leaves later threads without an entry: their records say "Unnamed". Once a
// thread ends its entry is free for the next one.
TEST(DiagnosticRecordTest, ThreadsBeyondTheTableAreUnnamedAndEndedThreadsFreeTheirEntry) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  bool tableFull = false;
  size_t reported = 0;
  std::vector<std::thread> holders;
  while (!tableFull && holders.size() < 2 * ThreadTagTable::kRecords) {
    holders.emplace_back([&] {
      const bool registered = ThreadTagTable::Register("HOLD");
      if (!registered)
        RecordDiagnosticRecord("beyond the table");
      std::unique_lock<std::mutex> lock(mutex);
      tableFull = tableFull || !registered;
      ++reported;
      changed.notify_all();
      changed.wait(lock, [&] { return release || !registered; });
      if (registered)
        ThreadTagTable::Unregister();
    });
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return reported == holders.size(); });
  }
  ASSERT_TRUE(tableFull);
  {
    std::unique_lock<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  for (std::thread& holder : holders)
    holder.join();
  EXPECT_EQ("beyond the table", RecordValue("ID"));
  EXPECT_EQ("Unnamed", RecordValue("Thread"));

  // An LThread has its entry while it runs, numbered by its thread id, and frees it at its end.
  class Probe : public LThread {
   public:
    ~Probe() override { StopAndWait(); }
    void Run() override {
      id = static_cast<uint32_t>(gettid());
      found = ThreadTagTable::Find(id, tag);
    }
    uint32_t id = 0;
    bool found = false;
    char tag[ThreadTagTable::kTagLength + 1] = {};
  } probe;
  probe.Start();
  probe.StopAndWait();
  ASSERT_TRUE(probe.found);
  char expected[8];
  snprintf(expected, sizeof expected, "%.4d", int(probe.id % 10000));
  EXPECT_STREQ(expected, probe.tag);
  char after[ThreadTagTable::kTagLength + 1];
  EXPECT_FALSE(ThreadTagTable::Find(probe.id, after));
}

TEST(DiagnosticRecordTest, QueryIsEmptyWithoutTimeAndEscapedTwiceOtherwise) {
  EXPECT_EQ("", QueryNow());
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "ID", "a&b=c");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Thread", "MAIN");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "CallStack", "f 1");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Time", "0");
  EXPECT_EQ("", QueryNow());
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Time", "1700000000");
  // Inner: "id=a%26b%3Dc&th=MAIN&cs=f%201"; then escaped once more.
  EXPECT_EQ("id%3Da%2526b%253Dc%26th%3DMAIN%26cs%3Df%25201", QueryNow());
  // A long stack is cut so that the value stays within its buffer, never in an escape.
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "CallStack", std::string(250, '&').c_str());
  const std::string cut = QueryNow();
  EXPECT_LE(cut.size(), kDiagnosticQuerySize - 1);
  EXPECT_LE(cut.rfind('%') + 3, cut.size()) << cut;
}

}  // namespace
