#include <gtest/gtest.h>

#include <dlfcn.h>

#include "tests/support/temp_home.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARVEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEL_LEAK_CHECKED 1
#endif
#endif

#ifdef TARVEL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__)
// Some tests fork a child that starts a thread (the crash tests crash one on a thread of its own);
// ThreadSanitizer refuses that after a fork of a threaded process unless it is told to allow it.
extern "C" const char* __tsan_default_options() {
  return "die_after_fork=0";
}
#endif

namespace {

// The exit code of a run whose every test was skipped (CTest's SKIP_RETURN_CODE).
constexpr int kAllTestsSkippedCode = 77;

// fontconfig keeps its configuration for the life of the process and links the values inside its
// patterns by offsets, which the leak checker cannot follow: at exit it finds blocks of that
// configuration unreferenced. Matching them against the suppression (tests/lsan.supp) has the
// sanitizer symbolize their stacks, about half the run time of a short test that draws text. So a
// binary that has fontconfig loaded loads its configuration before the first test, after the
// test's HOME is set (where the drawing libraries would load it themselves), with the leak checker
// ignoring those blocks; a passing test then leaves nothing to match. The suppression stays for the
// caches that the library fills later. Real leaks of our own code are reported as before.
class FontConfigurationListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (loaded_)
      return;
    loaded_ = true;
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!fontconfig)
      return;
    if (auto init = reinterpret_cast<int (*)()>(dlsym(fontconfig, "FcInit"))) {
#ifdef TARVEL_LEAK_CHECKED
      __lsan::ScopedDisabler unchecked;
#endif
      init();
    }
    dlclose(fontconfig);
  }

  bool loaded_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tarvel::test::InstallTempHomeListener();
  // After the home listener, so that fontconfig reads the test's HOME.
  ::testing::UnitTest::GetInstance()->listeners().Append(new FontConfigurationListener);
  const int result = RUN_ALL_TESTS();
  // A run in which every test was skipped (no X server of its own, a tool missing) tells CTest so
  // by its code; a run with a failure never does.
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
    return kAllTestsSkippedCode;
  return result;
}
