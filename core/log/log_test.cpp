/*
 * Drives a Log with an injected clock and compares the exact bytes of the day files under
 * XDG_DATA_HOME. The fixture tests set g_now, write entries and read back the file whose path is
 * built from the date, so a wrong day, stamp or line ending shows as a text mismatch. Several
 * tests share a date yet expect only their own lines, so each needs a data folder without
 * leftovers. The last test uses the program-wide log and the real clock instead.
 */
#include "core/log/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file_lock.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

// The injected clock: tests set the time it reports.
std::atomic<time_t> g_now{0};

time_t FakeClock() {
  return g_now;
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = hour;
  date.tm_min = minute;
  date.tm_sec = second;
  // Lets mktime work out daylight saving itself, so that localtime_r in the log gives back the
  // same hour.
  date.tm_isdst = -1;
  return mktime(&date);
}

// Read from the environment at each call; XDG_DATA_HOME must be set, because a null pointer cannot
// become a std::string.
std::string LogsFolder() {
  return std::string(getenv("XDG_DATA_HOME")) + "/Tarvel/Logs";
}

std::string LogFile(const char* date) {
  return LogsFolder() + "/" + date + " Tarvel Log.txt";
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Log::Printf is static and reaches only the program-wide log; this one formats into the log it is
// given.
void Printf(Log& log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Printf(Log& log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log.VPrintf(format, args);
  va_end(args);
}

// Takes the place of the sleep between lock attempts, so a test of a held lock does not wait in
// real time.
void NoSleep(int64_t) {}

class LogTest : public ::testing::Test {
 protected:
  LogTest() { log_.SetClockForTesting(FakeClock); }
  Log log_;
};

TEST_F(LogTest, WritesStampedCrLfLinesIntoTheFileOfTheDay) {
  g_now = LocalTime(2024, 3, 7, 14, 5, 9);
  log_.Write("first entry");
  // 61 seconds move both the minute and the second: 14:05:09 becomes 14:06:10.
  g_now = g_now + 61;
  Printf(log_, "second %d", 2);
  const std::string path = LogFile("2024-03-07");
  EXPECT_EQ(ReadFileText(path), "14:05:09 first entry\r\n14:06:10 second 2\r\n");

  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(LogsFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LogTest, CutsLongMessagesAt511Bytes) {
  g_now = LocalTime(2024, 3, 7, 8, 0, 0);
  const std::string message(600, 'x');
  // The limit is in VPrintf, not in Write, and covers the message alone: the line has 9 bytes of
  // stamp, 511 of text and 2 of line ending.
  Printf(log_, "%s", message.c_str());
  EXPECT_EQ(ReadFileText(LogFile("2024-03-07")), "08:00:00 " + std::string(511, 'x') + "\r\n");
}

TEST_F(LogTest, EntriesOnEitherSideOfMidnightGoToTwoFiles) {
  g_now = LocalTime(2024, 1, 15, 23, 59, 59);
  log_.Write("late");
  // Two seconds on is 00:00:01 of the next day; the date key goes from 20240115 to 20240116, which
  // closes the first file.
  g_now = g_now + 2;
  log_.Write("early");
  EXPECT_EQ(ReadFileText(LogFile("2024-01-15")), "23:59:59 late\r\n");
  EXPECT_EQ(ReadFileText(LogFile("2024-01-16")), "00:00:01 early\r\n");
}

// The keys 20240115 and 20240215 differ, whereas a comparison of the day of the month alone would
// keep January's file open.
TEST_F(LogTest, TheSameDayOfAnotherMonthGetsItsOwnFile) {
  g_now = LocalTime(2024, 1, 15, 10, 0, 0);
  log_.Write("january");
  g_now = LocalTime(2024, 2, 15, 10, 0, 0);
  log_.Write("february");
  EXPECT_EQ(ReadFileText(LogFile("2024-01-15")), "10:00:00 january\r\n");
  EXPECT_EQ(ReadFileText(LogFile("2024-02-15")), "10:00:00 february\r\n");
}

TEST_F(LogTest, TheFirstEntryOfTheNextDayMakesADeletedFolderAgain) {
  g_now = LocalTime(2024, 1, 15, 12, 0, 0);
  log_.Write("before");
  std::filesystem::remove_all(LogsFolder());
  ASSERT_FALSE(Exists(LogsFolder()));
  // The folder is made again only when a file is opened. On the same day the log would go on
  // writing to the deleted file through its open descriptor.
  g_now = LocalTime(2024, 1, 16, 9, 30, 0);
  log_.Write("after");
  EXPECT_EQ(ReadFileText(LogFile("2024-01-16")), "09:30:00 after\r\n");
}

TEST_F(LogTest, EmptyTextsAndAClosedLogWriteNothing) {
  g_now = LocalTime(2024, 1, 15, 12, 0, 0);
  log_.Write("");
  log_.Write(nullptr);
  // Empty and null texts return before the day's file is opened, so it is not even created.
  EXPECT_FALSE(Exists(LogFile("2024-01-15")));
  log_.Write("kept");
  log_.Close();
  log_.Write("dropped");
  Printf(log_, "dropped %d", 2);
  EXPECT_EQ(ReadFileText(LogFile("2024-01-15")), "12:00:00 kept\r\n");
}

TEST_F(LogTest, AFileLockedElsewhereDropsEntriesUntilItIsFree) {
  const ScopedRestore noSleep = SetFlockSleepForTesting(NoSleep);
  g_now = LocalTime(2024, 1, 15, 12, 0, 0);
  const std::string path = LogFile("2024-01-15");
  // Opening works before any entry is written because the fixture's Log has already made the
  // folder. A flock belongs to the open file, so this descriptor shuts out the log even within one
  // process.
  const int other = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // another open file holds the lock
  log_.Write("dropped");
  EXPECT_EQ(ReadFileText(path), "");
  // Closing releases the lock. The failed attempt left the log without a descriptor, so the next
  // entry opens the file again.
  close(other);
  log_.Write("written");
  EXPECT_EQ(ReadFileText(path), "12:00:00 written\r\n");
}

TEST_F(LogTest, AppendsToAnExistingFile) {
  g_now = LocalTime(2024, 1, 15, 12, 0, 0);
  {
    // The inner scope matters: the destructor closes the file and gives up its flock, without
    // which log_ could not lock it and would drop its entry.
    Log earlier;
    earlier.SetClockForTesting(FakeClock);
    earlier.Write("from before");
  }
  log_.Write("again");
  EXPECT_EQ(ReadFileText(LogFile("2024-01-15")), "12:00:00 from before\r\n12:00:00 again\r\n");
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
  g_now = LocalTime(2024, 1, 15, 12, 0, 0);
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i)
        Printf(log_, "thread %d line %d %s", t, i, "payload");
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  std::istringstream text(ReadFileText(LogFile("2024-01-15")));
  int lines = 0;
  std::vector<int> next(kThreads, 0);
  for (std::string line; std::getline(text, line); ++lines) {
    int t = -1;
    int i = -1;
    char tail[16] = {};
    // getline removes only the LF, so the CR is still the last character; %15s stops before it
    // because it counts as white space.
    ASSERT_EQ(sscanf(line.c_str(), "12:00:00 thread %d line %d %15s", &t, &i, tail), 3) << line;
    ASSERT_STREQ(tail, "payload") << line;
    ASSERT_EQ(line.back(), '\r') << line;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // next[t] is the line number expected next from thread t, so a lost, repeated or reordered
    // line fails here.
    EXPECT_EQ(i, next[t]++);  // each thread's lines in its order
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

std::string Today() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char date[16];
  strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

TEST(ProgramLog, PrintfWritesToTodaysFile) {
  const std::string before = Today();
  Log::Printf("started %s", "now");
  std::string text = ReadFileText(LogFile(before.c_str()));
  if (text.empty())
    text = ReadFileText(LogFile(Today().c_str()));  // midnight came in between
  ASSERT_EQ(text.size(), strlen("HH:MM:SS started now\r\n")) << text;
  // The real clock's digits are unknown, so only the text after the 8 stamp characters is
  // compared.
  EXPECT_EQ(text.substr(8), " started now\r\n");
}

}  // namespace
