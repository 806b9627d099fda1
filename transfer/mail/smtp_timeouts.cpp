/*
 * Keeps the SMTP time-outs in one overridable value, which the getter reads and tests replace for
 * a while.
 */
#include "transfer/mail/smtp_timeouts.h"

#include "platform/testing/test_overridable.h"

namespace {

TestOverridable<SmtpTimeouts> g_smtpTimeouts;

}  // namespace

SmtpTimeouts GetSmtpTimeouts() {
  return g_smtpTimeouts.Get();
}

ScopedRestore SetSmtpTimeoutsForTesting(const SmtpTimeouts& timeouts) {
  return g_smtpTimeouts.OverrideForTesting(timeouts);
}
