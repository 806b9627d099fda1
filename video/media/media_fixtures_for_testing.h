#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// A media file `name` in the test's folder, made by ffmpeg with `args` (the output path last).
inline std::string MakeMediaFile(const std::string& name, const std::vector<std::string>& args) {
  const std::string path = TempPath(name);
  std::vector<std::string> all = args;
  all.push_back(path);
  EXPECT_TRUE(RunFfmpeg(all)) << name;
  return path;
}

}  // namespace tarvel::test
