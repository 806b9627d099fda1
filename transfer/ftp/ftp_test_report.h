#pragma once

#include <cstdint>
#include <string>

#include "core/text/short_string.h"

// The outcome of the connection test and the upload test: what was tested, the report text shown
// to the user, and the outcome of each step. Plain data, owned by the caller.
struct FtpTestReport {
  enum Outcome : uint8_t {
    kNotRun = 0,
    kAllPassed = 1,
    kConnectFailed = 2,
    kLogonFailed = 3,
    kChangeFolderFailed = 4,
    kCurrentFolderUnreadable = 5,
    kUploadFailed = 6,
    kDeleteFailed = 7,
  };
  // Passive, upload and delete outcomes.
  enum Step : uint8_t { kStepNotRun = 0, kStepFailed = 1, kStepPassed = 2 };

  // Whether the test got past the log-on (whatever came after).
  bool LoggedOn() const { return outcome == kAllPassed || outcome >= kChangeFolderFailed; }

  LShortString server;
  LShortString user;
  LShortString folder;
  std::string text;
  Outcome outcome = kNotRun;
  Step passive = kStepNotRun;
  Step upload = kStepNotRun;
  Step deletion = kStepNotRun;
};
