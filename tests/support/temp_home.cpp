/*
 * Gives a running test its own home through a gtest listener: the start hook makes the folder,
 * points the environment at it and changes into it, and the end hook deletes it. One global holds
 * the path, which TempHome and TempPath read, so both are useful only between those hooks.
 */
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tarvel::test {
namespace {

std::string g_home;

void SetEnv(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

class TempHomeListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    g_home = MakeTestTempFolder("tarvel-test");
    namespace fs = std::filesystem;
    for (const char* sub : {".config", ".local/share", ".cache", "run", "tmp"})
      fs::create_directories(g_home + "/" + sub);
    // XDG asks that the runtime folder be open to its owner alone, so this sets mode 0700.
    fs::permissions(g_home + "/run", fs::perms::owner_all);
    SetEnv("HOME", g_home);
    SetEnv("XDG_CONFIG_HOME", g_home + "/.config");
    SetEnv("XDG_DATA_HOME", g_home + "/.local/share");
    SetEnv("XDG_CACHE_HOME", g_home + "/.cache");
    SetEnv("XDG_RUNTIME_DIR", g_home + "/run");
    SetEnv("TMPDIR", g_home + "/tmp");
    // Relative paths a test writes land in its own home, never in the source tree.
    if (chdir(g_home.c_str()) != 0)
      abort();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ignored;
    // Leaves the folder first, so the process does not stay in a deleted working folder.
    if (chdir("/") != 0)
      abort();
    if (!g_home.empty())
      std::filesystem::remove_all(g_home, ignored);
    g_home.clear();
  }
};

}  // namespace

std::string MakeTestTempFolder(const char* prefix) {
  const char* base = getenv("TARVEL_TEST_TMP");
  // With "tarvel-test" and no variable set this is "/tmp/tarvel-test-XXXXXX"; mkdtemp overwrites
  // the six X in place, so `pattern` then names the new folder.
  std::string pattern = std::string(base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    fprintf(stderr, "cannot make a temporary folder %s\n", pattern.c_str());
    abort();
  }
  return pattern;
}

const std::string& TempHome() {
  return g_home;
}

std::string TempPath(const std::string& name) {
  return g_home + "/" + name;
}

std::string SourcePath(const std::string& relative) {
  const char* root = getenv("TARVEL_SOURCE_DIR");
  return std::string(root ? root : TARVEL_BUILT_FROM_SOURCE_DIR) + "/" + relative;
}

void InstallTempHomeListener() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
}

}  // namespace tarvel::test
