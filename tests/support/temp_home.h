#pragma once

#include <string>

namespace tarvel::test {

// The temporary home folder of the running test. Every test gets a fresh one (HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR all point inside it,
// and it is the working folder), so no test ever touches a real user's files or the source tree, or
// sees another test's. It is removed when the test ends.
const std::string& TempHome();

// A path inside the test's temporary home.
std::string TempPath(const std::string& name);

// Absolute path of a file in the source tree, e.g. SourcePath("tests/fixtures/x.wav"): below
// $TARVEL_SOURCE_DIR when set, else below the tree the test was built from.
std::string SourcePath(const std::string& relative);

// A new folder "<prefix>-XXXXXX" under $TARVEL_TEST_TMP, else /tmp; the process ends with a
// message when it cannot be made.
std::string MakeTestTempFolder(const char* prefix);

// Installs the per-test home; called once by the shared test main().
void InstallTempHomeListener();

}  // namespace tarvel::test
