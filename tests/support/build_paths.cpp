#include "tests/support/build_paths.h"

// tests/CMakeLists.txt defines the macros for this file alone.

namespace tarvel::test {

const char* ProgramPath() {
  return TARVEL_PROGRAM_PATH;
}

const char* SoundtoolPath() {
  return TARVEL_SOUNDTOOL_PATH;
}

const char* X11BuildDir() {
  return TARVEL_X11_BUILD_DIR;
}

const char* StubAvutilPath() {
  return TARVEL_STUB_AVUTIL_PATH;
}

const char* BlockingInitLibraryPath() {
  return TARVEL_BLOCKING_INIT_PATH;
}

}  // namespace tarvel::test
