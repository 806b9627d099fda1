#pragma once

namespace tarvel::test {

// Absolute paths of what the build made for the tests to start or load. They name the build folder,
// so build_paths.cpp alone is compiled with them: every other test file compiles the same in each
// checkout, and the compile cache serves a clone in another folder with all but that one file.

// The program itself, for the tests that start it.
const char* ProgramPath();

// The soundtool command.
const char* SoundtoolPath();

// The build folder of the X11 tests, where the road of one dictation keeps the screens of its
// steps.
const char* X11BuildDir();

// A libavutil of another major version, for the FFmpeg loader's refusal test.
const char* StubAvutilPath();

// A library whose initialisation never ends, for a crash while the loader's lock is held.
const char* BlockingInitLibraryPath();

}  // namespace tarvel::test
