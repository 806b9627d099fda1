#pragma once

#include "core/net/network_services.h"
#include "core/threads/progress_task.h"

// The progress task of the FTP connection test: uploads and deletes a test file with the settings
// under test (NetworkServices::FtpUploadTest), the task itself being the test's wait interface, so
// that its steps show in the progress window. Lives on the stack of the test command; main thread.
class FtpTestTask : public LProgressTask {
 public:
  static constexpr char kTitle[] = "FTP Connection Test";

  explicit FtpTestTask(const FtpSettings* settings)
      : LProgressTask(kTitle), testSettings(settings) {}

  // Runs the test and keeps its outcome in `result`; always true.
  bool Run();
  int Operation() override {
    Run();
    return result;
  }

  int result = kResultFailed;       // 0 done, 1 cancelled, 2 failed; 2 until the test has run
  const FtpSettings* testSettings;  // borrowed
};
