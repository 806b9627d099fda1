/*
 * Checks the report search against real files in temporary folders. One table-driven test writes
 * each case's files into a folder of its own, searches it, and compares the path found and the
 * time read from it. A second test covers file creation times. Expected times go through mktime
 * like those of the code under test, so the results do not depend on the machine's time zone.
 */
#include "platform/crash/crash_report_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

constexpr char kExecutable[] = "/opt/tarvel/bin/tarvel";

// The identity reports must carry to count; its values match the defaults that Report and the good
// cases use.
crash::ReportIdentity Identity() {
  return crash::ReportIdentity{"Tarvel", kExecutable, "com.example.tarvel", "3.1"};
}

time_t Local(int year, int month, int day, int hour, int minute, int second) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return mktime(&parts);
}

// Builds a text report with the labels and padding the crash handler writes. The parameters are
// the values the cases vary; the process line stays the same.
std::string Report(const std::string& version,
                   const std::string& identifier,
                   const std::string& date,
                   const std::string& path = kExecutable) {
  return "Process:         Tarvel [42]\nPath:            " + path +
         "\nIdentifier:      " + identifier + "\nVersion:         " + version +
         "\nDate/Time:       " + date + "\nSignal:          SIGSEGV (11)\n\nBacktrace:\n";
}

// Which files of a folder count as this program's reports, and which one is the newest.
TEST(CrashReportReaderTest, FindsTheNewestOfThisProgramsReports) {
  const std::string good = Report("3.1", "com.example.tarvel", "2024-05-06 10:11:12");
  // The length is passed because the text holds a zero byte, at which a plain C string would end.
  // That byte also hides the line end from the reader, which then skips this line and the next as
  // over-long.
  const std::string binary("Process: Tarvel\0\xff\xfe\nPath:\x01\x02", 27);
  // Each rejected case fails at its own point. The cut at 60 characters falls inside the path, so
  // the later labels are missing. The 1000-character line is read in pieces of 260, 260, 260 and
  // 221 bytes, all skipped, and the labels after it still count. "2024-13-99 x" yields three
  // numbers instead of six, so it fails before the range check.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    const char* newest;                                      // null: none
    time_t when;
  } cases[] = {
      {"ips name",
       {{"Tarvel_2024-05-06-101112_host.ips", "{}"}},
       "Tarvel_2024-05-06-101112_host.ips",
       Local(2024, 5, 6, 10, 11, 12)},
      {"ips name without a time", {{"Tarvel_host.ips", "{}"}}, nullptr, 0},
      {"text report", {{"Tarvel_a.crash", good}}, "Tarvel_a.crash", Local(2024, 5, 6, 10, 11, 12)},
      {"other version",
       {{"Tarvel_a.crash", Report("3.0", "com.example.tarvel", "2024-05-06 10:11:12")}},
       nullptr,
       0},
      {"other identifier",
       {{"Tarvel_a.crash", Report("3.1", "com.example.other", "2024-05-06 10:11:12")}},
       nullptr,
       0},
      {"other executable",
       {{"Tarvel_a.crash",
         Report("3.1", "com.example.tarvel", "2024-05-06 10:11:12", "/usr/bin/tarvel")}},
       nullptr,
       0},
      {"name of another program", {{"Other_a.crash", good}}, nullptr, 0},
      {"newer of two",
       {{"Tarvel_old.crash", Report("3.1", "com.example.tarvel", "2024-05-06 10:11:12")},
        {"Tarvel_new.crash", Report("3.1", "com.example.tarvel", "2024-05-07 09:00:00")}},
       "Tarvel_new.crash",
       Local(2024, 5, 7, 9, 0, 0)},
      {"newer text report than ips",
       {{"Tarvel_2024-05-06-101112_host.ips", "{}"},
        {"Tarvel_new.crash", Report("3.1", "com.example.tarvel", "2024-05-07 09:00:00")}},
       "Tarvel_new.crash",
       Local(2024, 5, 7, 9, 0, 0)},
      {"truncated", {{"Tarvel_a.crash", good.substr(0, 60)}}, nullptr, 0},
      {"over-long path line",
       {{"Tarvel_a.crash", Report("3.1", "com.example.tarvel", "2024-05-06 10:11:12",
                                  kExecutable + std::string(300, 'x'))}},
       nullptr,
       0},
      {"over-long line before the labels",
       {{"Tarvel_a.crash", std::string(1000, 'P') + "\n" + good}},
       "Tarvel_a.crash",
       Local(2024, 5, 6, 10, 11, 12)},
      {"binary", {{"Tarvel_a.crash", binary}}, nullptr, 0},
      {"bad date",
       {{"Tarvel_a.crash", Report("3.1", "com.example.tarvel", "2024-13-99 x")}},
       nullptr,
       0},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases reuse file names, so each gets a numbered folder where no file of an earlier case can
    // be found.
    const std::string folder = TempPath("reports" + std::to_string(index++));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    for (const auto& [name, contents] : c.files)
      WriteFileText(folder + "/" + name, contents);
    char found[4096];
    const bool any =
        crash::FindNewestReport(folder.c_str(), "Tarvel", Identity(), found, sizeof found);
    if (!c.newest) {
      // Printing `found` is fine without a match, as the search empties it first; on a failure it
      // shows the file wrongly accepted.
      EXPECT_FALSE(any) << found;
      continue;
    }
    ASSERT_TRUE(any);
    EXPECT_EQ(folder + "/" + c.newest, found);
    time_t when = 0;
    // The search returns only a path, so the time is read again from the file it chose.
    EXPECT_TRUE(crash::ReadReportTime(found, c.newest, "Tarvel", Identity(), &when));
    EXPECT_EQ(c.when, when);
  }
}

TEST(CrashReportReaderTest, CreationTimeIsRecentForANewFileAndZeroForNone) {
  const std::string path = TempPath("made");
  WriteFileText(path, "x");
  // The difference may have either sign, and two minutes leave room for a slow machine or a file
  // system clock slightly off from time().
  EXPECT_LE(
      std::llabs(static_cast<long long>(crash::ReportCreationTime(path.c_str()) - time(nullptr))),
      120);
  EXPECT_EQ(0, crash::ReportCreationTime(TempPath("missing").c_str()));
}

}  // namespace
