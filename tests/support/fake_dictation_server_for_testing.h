#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"

namespace tarvel::test {

// The fake dictation server (tests/peers/fake_dictation_server.py) run by Debian's python3 on
// 127.0.0.1, plain or with TLS (a certificate pair), in a folder of its own: its state is a JSON
// text that the test sets (SetState) and the server changes, its log the requests and the bytes
// that came after them. Port() is 0 when it did not come up. Stopped when this object goes.
class FakeDictationServerForTesting {
 public:
  // One logged event: "request", "ok", "upload" or "tls-failed", with its bytes.
  struct Event {
    std::string kind;
    std::string bytes;
  };

  explicit FakeDictationServerForTesting(const std::string& folder,
                                         const std::string& stateJson,
                                         const TestCertificatesForTesting::Pair* pair = nullptr)
      : folder_(folder) {
    mkdir(folder_.c_str(), 0700);
    SetState(stateJson);
    WriteFileText(LogPath(), "");
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     SourcePath("tests/peers/fake_dictation_server.py"),
                                     StatePath(), LogPath()};
    if (pair) {
      argv.push_back(pair->cert);
      argv.push_back(pair->key);
    }
    port_ = process_.StartAndReadPort(argv);
  }

  int Port() const { return port_; }
  std::string StatePath() const { return folder_ + "/state.json"; }

  // Replaces the state whole (the server reads it again before its next reply).
  void SetState(const std::string& json) {
    WriteFileText(StatePath() + ".new", json);
    rename((StatePath() + ".new").c_str(), StatePath().c_str());
  }
  std::string State() const { return ReadFileText(StatePath()); }

  std::vector<Event> Events() const {
    std::vector<Event> events;
    for (const std::string& line : PeerLogLinesForTesting(LogPath())) {
      const size_t blank = line.find(' ');
      events.push_back({line.substr(0, blank), FromHexForTesting(line.substr(blank + 1))});
    }
    return events;
  }
  // The bytes of every event of `kind`, in order.
  std::vector<std::string> EventsOf(const std::string& kind) const {
    std::vector<std::string> bytes;
    for (const Event& event : Events()) {
      if (event.kind == kind)
        bytes.push_back(event.bytes);
    }
    return bytes;
  }

 private:
  std::string LogPath() const { return folder_ + "/log.txt"; }

  std::string folder_;
  PeerProcessForTesting process_;
  int port_ = 0;
};

}  // namespace tarvel::test
