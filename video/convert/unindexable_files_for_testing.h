#pragma once

#include <string>

#include "video/convert/probe_with_conversion.h"

namespace tarvel::test {

// While it lives, every file whose name ends in `extension` fails to index (as a file that cannot
// be indexed does), and other files index as usual: the road through the conversion with a file
// that would index.
class UnindexableFilesForTesting {
 public:
  explicit UnindexableFilesForTesting(const char* extension) {
    Extension() = extension;
    SetFrameIndexBuilderForTesting(&Build);
  }
  ~UnindexableFilesForTesting() { SetFrameIndexBuilderForTesting(nullptr); }
  UnindexableFilesForTesting(const UnindexableFilesForTesting&) = delete;
  UnindexableFilesForTesting& operator=(const UnindexableFilesForTesting&) = delete;

 private:
  static std::string& Extension() {
    static std::string extension;
    return extension;
  }
  static FrameIndexResult Build(LWaitInterface* progress,
                                const char* path,
                                VideoFrameIndex* index) {
    const std::string name = path;
    const std::string& extension = Extension();
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return FrameIndexResult::kFailed;
    return BuildVideoFrameIndex(progress, path, index);
  }
};

}  // namespace tarvel::test
