#pragma once

#include <sys/stat.h>

#include <string>

#include "core/log/log.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// Points the program-wide daily log at a folder of the test's home ("logs") and reads back what
// was written there.
class DailyLogForTesting {
 public:
  DailyLogForTesting() {
    mkdir(folder_.c_str(), 0700);
    Log::Get().SetFolderForTesting(folder_.c_str());
  }
  // Every day's file, one after another.
  std::string Text() const {
    std::string text;
    for (const std::string& name : FolderEntries(folder_))
      text += ReadFileText(folder_ + "/" + name);
    return text;
  }

 private:
  const std::string folder_ = TempPath("logs");
};

}  // namespace tarvel::test
