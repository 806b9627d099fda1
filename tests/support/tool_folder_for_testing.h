#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/components/system_components.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// A folder of stand-in codec tools that the component lookup finds in place of the program's own,
// for the life of the object. Each tool writes its arguments (one a line) to "<name>.args", then
// runs `body` (a shell script) with its standard input and output.
class ToolFolder {
 public:
  ToolFolder() : folder_(TempPath("tools")) {
    mkdir(folder_.c_str(), 0755);
    folders_[0] = folder_.c_str();
    searched_ = SetComponentSearchFoldersForTesting(nullptr, folders_);
  }
  ToolFolder(const ToolFolder&) = delete;
  ToolFolder& operator=(const ToolFolder&) = delete;

  void Install(const std::string& name, const std::string& body) {
    std::string path = folder_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << ArgsPath(name)
                        << "'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string Arguments(const std::string& name) { return ReadFileText(ArgsPath(name)); }

 private:
  std::string ArgsPath(const std::string& name) { return folder_ + "/" + name + ".args"; }

  std::string folder_;
  const char* folders_[2] = {nullptr, nullptr};
  ScopedRestore searched_;
};

}  // namespace tarvel::test
