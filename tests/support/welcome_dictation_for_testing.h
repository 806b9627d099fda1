#pragma once

#include <string>

#include "core/files/app_folders.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"

namespace tarvel::test {

// The welcome dictation as first-run set-up leaves it in the shared folder "Current": a spoken
// recording made with espeak-ng ("Welcome.wav") and its record ("Welcome.dat"). Returns the shared
// folder; empty when it could not be made.
inline std::string MakeSharedWelcomeDictation() {
  char shared[kPathSize];
  if (!GetSharedSubfolder("Current", shared))
    return "";
  const std::string folder = shared;
  if (RunTool({"espeak-ng", "-v", "en", "-s", "160", "-w", folder + "/Welcome.wav",
               "Welcome to Tarvel. Select this dictation and press play."}) != 0)
    return "";
  WriteFileText(folder + "/Welcome.dat",
                "[file]\nname=Welcome\nsendername=Tarvel\npriority=50\nloadcomplete=1\n");
  return folder;
}

}  // namespace tarvel::test
