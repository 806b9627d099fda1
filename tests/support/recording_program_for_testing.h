#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {

// A stand-in for a program that the code under test starts by name: a script `name` in a folder
// of its own, put first on PATH for the object's life, that writes its arguments one per line
// into a file once it has them all. `onlyOnPath` leaves the real folders off PATH too; without a
// script (`script` false) the program is then missing. `then` is shell text the script runs after
// recording (a failure to stand in for: complaints on stderr and an exit status).
class RecordingProgram {
 public:
  explicit RecordingProgram(const std::string& name,
                            bool script = true,
                            bool onlyOnPath = false,
                            const std::string& then = "")
      : folder_(TempPath("programs-" + name)), record_(TempPath(name + ".arguments")) {
    mkdir(folder_.c_str(), 0700);
    if (script) {
      const std::string path = folder_ + "/" + name;
      std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << record_
                          << ".part'\nmv '" << record_ << ".part' '" << record_ << "'\n"
                          << then << "\n";
      chmod(path.c_str(), 0700);
    }
    const char* previous = getenv("PATH");
    previous_ = previous ? previous : "";
    const std::string path = onlyOnPath ? folder_ : folder_ + ":" + previous_;
    setenv("PATH", path.c_str(), 1);
  }
  ~RecordingProgram() { setenv("PATH", previous_.c_str(), 1); }
  RecordingProgram(const RecordingProgram&) = delete;
  RecordingProgram& operator=(const RecordingProgram&) = delete;

  // The arguments of the last run, one per line, once it wrote them; empty when it did not run
  // within the patience.
  std::string WaitForArguments(int patienceMs = 30000) const {
    std::string text;
    (void)WaitUntil(
        [&] {
          std::ifstream in(record_);
          std::stringstream all;
          all << in.rdbuf();
          text = all.str();
          return !text.empty();
        },
        patienceMs);
    return text;
  }
  // Forgets the last run.
  void Clear() const { std::remove(record_.c_str()); }

 private:
  std::string folder_;
  std::string record_;
  std::string previous_;
};

}  // namespace tarvel::test
