#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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

// A stream of parts encoded one after the other and joined byte by byte, as a recorder that
// changes its settings part way writes one: each part's five pictures come from `picture` (an
// ffmpeg source), start `startSeconds` into the stream and are encoded with `options` (the codec
// and the container). The stream is `name` in the test's folder.
struct StreamPart {
  const char* picture;
  const char* startSeconds;
  std::vector<std::string> options;
};
inline std::string MakeJoinedStream(const std::vector<StreamPart>& parts, const std::string& name) {
  std::vector<uint8_t> joined;
  for (const StreamPart& part : parts) {
    std::vector<std::string> args = {"-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     part.picture,
                                     "-frames:v",
                                     "5",
                                     "-output_ts_offset",
                                     part.startSeconds};
    args.insert(args.end(), part.options.begin(), part.options.end());
    const std::vector<uint8_t> bytes = ReadFileBytes(MakeMediaFile("part", args));
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  const std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, joined)) << name;
  return path;
}

}  // namespace tarvel::test
