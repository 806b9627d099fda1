/*
 * Keeps one shared set of FTP time-outs, handed out by value and replaceable through the testing
 * override.
 */
#include "transfer/ftp/ftp_timeouts.h"

#include "platform/testing/test_overridable.h"

namespace {

TestOverridable<FtpTimeouts> g_ftpTimeouts;

}  // namespace

FtpTimeouts GetFtpTimeouts() {
  return g_ftpTimeouts.Get();
}

ScopedRestore SetFtpTimeoutsForTesting(const FtpTimeouts& timeouts) {
  return g_ftpTimeouts.OverrideForTesting(timeouts);
}
