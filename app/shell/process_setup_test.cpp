/*
 * Checks the start-up set-up against the real state of the test process: its settings, thread tag,
 * file mask, open-file limit and locale. The installer cases write two settings values, run the
 * update and read the values back. The other two tests change process-wide state, so the arguments
 * and the file mask are put back, while the locale test leaves its environment variable set.
 */
#include "app/shell/process_setup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "app/shell/program_arguments.h"
#include "core/settings/settings_registry.h"
#include "core/threads/thread_tag_table.h"
#include "tests/support/program_start_for_testing.h"

namespace {

// Gives a missing value its own text, so that a deleted value and one that is present but empty do
// not compare equal.
std::string Software(const char* name) {
  if (!SettingsRegistry::UserValueExists("Software", name))
    return "<absent>";
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Software", name, "", value);
  return value;
}

void SetSoftware(const char* name, const char* value) {
  if (value)
    SettingsRegistry::SetUserString("Software", name, value);
  else
    SettingsRegistry::DeleteUserValueAndSecure("Software", name);
}

TEST(ProcessSetupTest, InstallerKeysAreKeptOnlyForThisVersion) {
  // With "1" added, the other version still begins with this one (a "2.5" would give "2.51"), so a
  // comparison of the beginning alone would fail the case.
  const std::string other = std::string(ProgramVersion()) + "1";
  struct Case {
    const char* by;
    const char* version;
    std::string byAfter;
    std::string versionAfter;
  };
  const Case cases[] = {
      {"Setup", nullptr, "Setup", ProgramVersion()},
      {nullptr, nullptr, "<absent>", "<absent>"},
      {"Setup", ProgramVersion(), "Setup", ProgramVersion()},
      {"Setup", other.c_str(), "<absent>", "<absent>"},
      {"Setup", "9.9", "<absent>", "<absent>"},
  };
  for (const Case& c : cases) {
    // Both values are written or deleted for each case, so nothing is left over from the case
    // before.
    SetSoftware("InstalledBy", c.by);
    SetSoftware("InstalledByVersion", c.version);
    UpdateInstallerKeys();
    const std::string label = std::string(c.by ? c.by : "-") + "/" + (c.version ? c.version : "-");
    EXPECT_EQ(c.byAfter, Software("InstalledBy")) << label;
    EXPECT_EQ(c.versionAfter, Software("InstalledByVersion")) << label;
  }
}

TEST(ProcessSetupTest, InitProcessNamesTheThreadMasksNewFilesAndRaisesTheFileLimit) {
  const ScopedRestore arguments = tarvel::test::KeepProgramArgumentsForTesting();
  const char* argv[] = {"/opt/tarvel", "-psn_0_7", "x.wav", nullptr};
  // umask() can only be read by setting it, hence the call with 0 and the second one that puts the
  // old mask back.
  const mode_t before = umask(0);
  umask(before);
  ASSERT_TRUE(InitProcess(3, argv));
  char tag[ThreadTagTable::kTagLength + 1] = {};
  EXPECT_TRUE(ThreadTagTable::Find(static_cast<uint32_t>(gettid()), tag));
  EXPECT_STREQ("MAIN", tag);
  // Reads the mask that InitProcess set and restores the earlier one in the same call, before the
  // checks.
  const mode_t mask = umask(before);
  EXPECT_EQ(077u, mask);
  // Three arguments went in; "-psn_0_7" at position 1 is dropped, which leaves the path and
  // "x.wav".
  EXPECT_EQ(2, ArgumentCount());
  rlimit limit{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  const rlim_t expected = limit.rlim_max < 4096 ? limit.rlim_max : 4096;
  // At least, not equal: a soft limit that was already above 4096 also passes.
  EXPECT_GE(limit.rlim_cur, expected);
}

// The environment's name is cut to five characters: "C.UTF-8" becomes "C.UTF", which no system
// knows, and the process keeps its locale. The first answer is kept for later calls.
TEST(ProcessSetupTest, TheLocaleNameComesFromTheEnvironmentCutAndTheAnswerIsKept) {
  setenv("LC_ALL", "C.UTF-8", 1);
  const std::string before = setlocale(LC_ALL, nullptr);
  const std::string first = SetProcessLocale(LC_ALL);
  EXPECT_EQ(before, first);
  setenv("LC_ALL", "POSIX", 1);
  EXPECT_EQ(first, SetProcessLocale(LC_NUMERIC));
}

}  // namespace
