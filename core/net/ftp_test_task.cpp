/*
 * Makes one call to the installed services and stores its answer.
 */
#include "core/net/ftp_test_task.h"

bool FtpTestTask::Run() {
  result = NetworkServices::Get().FtpUploadTest(this, *testSettings);
  return true;
}
