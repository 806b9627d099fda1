#include <gtest/gtest.h>

#include "tests/support/font_configuration_for_testing.h"
#include "tests/support/temp_home.h"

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

// A binary that has fontconfig loaded loads its configuration before the first test, after the
// test's HOME is set (LoadFontConfigurationUnchecked).
class FontConfigurationListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (loaded_)
      return;
    loaded_ = true;
    tarvel::test::LoadFontConfigurationUnchecked();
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
