/*
 * Checks the bug report's data text, the page's address and the main window's command against a
 * made-up machine. The fixture writes small /proc and /sys files under a temporary folder, points
 * the system details at it and stores a fixed install id, so the expected texts can be spelled
 * out. The system root, the kernel release and the URL opener are replaced through ScopedRestore
 * objects, which undo the change when destroyed.
 */
#include "app/crash/bug_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/crash/system_details.h"
#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/shell/application_shell.h"
#include "core/log/diagnostic_record.h"
#include "core/settings/settings_registry.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/system_release.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/shell_main_dialog_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// A machine with 16,000 MB, one processor model and two display adapters among other devices.
class BugReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = TempPath("system");
    // mkdir makes one level at a time, so each parent stands before its children; the empty entry
    // is the root folder itself.
    for (const char* folder :
         {"", "/proc", "/sys", "/sys/bus", "/sys/bus/pci", "/sys/bus/pci/devices"}) {
      mkdir((root + folder).c_str(), 0700);
    }
    // 16384000 kB / 1024 gives the 16000 of "memphys"; another line comes first, so the total has
    // to be found by its label.
    WriteFileText(root + "/proc/meminfo", "MemFree:  100 kB\nMemTotal:       16384000 kB\n");
    WriteFileText(root + "/proc/cpuinfo",
                  "processor\t: 0\nmodel name\t: Example CPU @ 2.0GHz\n\nprocessor\t: 1\n"
                  "model name\t: Example CPU @ 2.0GHz\n");
    // PCI classes that start with 0x03 are display controllers, so the 0x020000 device must stay
    // out. The adapters are created out of order, yet GPU0 is expected to be 0000:00:02.0: the
    // numbering follows the slot.
    const struct {
      const char* slot;
      const char* pciClass;
      const char* vendor;
      const char* device;
    } devices[] = {{"0000:02:00.0", "0x030200", "0x10de", "0x1f82"},
                   {"0000:00:02.0", "0x030000", "0x8086", "0x46a6"},
                   {"0000:01:00.0", "0x020000", "0x8086", "0x15f3"}};
    for (const auto& device : devices) {
      const std::string folder = root + "/sys/bus/pci/devices/" + device.slot;
      mkdir(folder.c_str(), 0700);
      WriteFileText(folder + "/class", std::string(device.pciClass) + "\n");
      WriteFileText(folder + "/vendor", std::string(device.vendor) + "\n");
      WriteFileText(folder + "/device", std::string(device.device) + "\n");
    }
    root_ = SetSystemFilesRootForTesting(root.c_str());
    // The details give this count and not the two entries of cpuinfo, so the expected text has to
    // ask the machine that runs the test.
    processors_ = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
    SettingsRegistry::SetUserString("Software", "IID", "AbCdEfGhIjK0");
  }

  std::string Details() const {
    return "&memphys=16000&cpu=Example CPU @ 2.0GHz (" + processors_ +
           " CPUs)&disp=GPU0:8086:46a6GPU1:10de:1f82";
  }

  ScopedRestore root_;
  std::string processors_;
};

TEST_F(BugReportTest, ExtrasCarryTheUploadTheMemoryAndTheSystemDetails) {
  const struct {
    const char* upload;
    std::string expected;
  } cases[] = {
      {"Tarvel_a.crash", "dump=Tarvel_a.crash&memfrhp=700&memfrlg=300" + Details()},
      {"", "memfrhp=700&memfrlg=300" + Details()},
      {nullptr, "memfrhp=700&memfrlg=300" + Details()},
  };
  for (const auto& c : cases) {
    LLongString text;
    BuildBugReportExtras(&text, c.upload, 700, 300);
    EXPECT_EQ(c.expected, text.c_str());
  }
  // The same details in escaped form: even the leading "&" becomes "%26", so they stay inside the
  // data value.
  char query[kSystemDetailsQuerySize];
  GetSystemDetailsQuery(query);
  EXPECT_EQ("%26memphys%3D16000%26cpu%3DExample%20CPU%20%40%202.0GHz%20%28" + processors_ +
                "%20CPUs%29%26disp%3DGPU0%3A8086%3A46a6GPU1%3A10de%3A1f82",
            query);
}

TEST_F(BugReportTest, TheBugPageEscapesTheDataAndCarriesTheDiagnosticRecord) {
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "ID", "oops");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Thread", "MAIN");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Time", "1700000000");
  char rdf[kDiagnosticQuerySize];
  BuildDiagnosticRecordQuery(rdf);
  ASSERT_STRNE("", rdf);

  const ScopedRestore kernel = sys::SetSystemReleaseForTesting(nullptr, "6.1.0-18-amd64");
  const std::string url = BuildBugPageUrl("Tarvel_a.crash");
  EXPECT_EQ(0u, url.find("https://www.orvanto.com/software/bug.html?software=Tarvel&version="))
      << url;
  // The expected text stops at "memfrhp%3D" because the test does not fix the figure after it.
  EXPECT_NE(std::string::npos,
            url.find("&xi=AbTermOrHang-Linux601&iid=AbCdEfGhIjK0&data=dump%3DTarvel_a.crash%26"
                     "memfrhp%3D"))
      << url;
  EXPECT_NE(std::string::npos, url.find("%26memphys%3D16000%26cpu%3DExample")) << url;
  // 5 is the length of "&rdf="; finding the whole record at the very end shows that the address
  // was not cut and the record not escaped again.
  EXPECT_EQ(std::string("&rdf=") + rdf, url.substr(url.size() - strlen(rdf) - 5));

  EXPECT_EQ("Tarvel_2026-12-15-063728.crash",
            CrashUploadName("/home/u/.cache/reports/Tarvel_2026-12-15-063728.crash"));
}

// The main window's "Send Bug Report" opens its page with the install id, the system details and
// the diagnostic record.
TEST_F(BugReportTest, TheMainWindowsBugReportCommandOpensThePageWithTheDetails) {
  // Declared before the opener, whose lambda refers to it, so it is destroyed after the opener.
  std::vector<std::string> opened;
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&opened](const char* url) {
    opened.push_back(url);
    return true;
  });
  ApplicationShell shell;
  LMainWindowShell::Install(&shell);
  auto window = std::make_unique<tarvel::test::ShellMainDialog>();
  shell.SetWindow(window.get());
  window->OnCommand(9008, 0);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(1u, opened.size());
  EXPECT_NE(std::string::npos, opened[0].find("?iid=AbCdEfGhIjK0&data=memfrhp%3D")) << opened[0];
  EXPECT_NE(std::string::npos, opened[0].find("%26memphys%3D16000%26cpu%3D")) << opened[0];
  EXPECT_NE(std::string::npos, opened[0].find("&rdf=")) << opened[0];
  // The shell lets go of the window before the window is destroyed, and is itself uninstalled
  // before it leaves scope.
  shell.SetWindow(nullptr);
  window.reset();
  LMainWindowShell::Install(nullptr);
}

}  // namespace
