#pragma once

#include <cstdint>

class ScopedRestore;

// The SMTP client's time-outs in milliseconds. Tests shorten them (SetSmtpTimeoutsForTesting) so
// that a silent server does not hold a test for minutes.
struct SmtpTimeouts {
  uint32_t connectMs = 60000;        // each connection to a relay or an exchanger
  uint32_t commandSendMs = 20000;    // sending one command
  uint32_t replyMs = 90000;          // the greeting and each reply
  uint32_t startTlsReplyMs = 40000;  // EHLO when TLS is due, STARTTLS and the EHLO after it
  uint32_t tlsHandshakeMs = 40000;   // the TLS handshake
};

// The time-outs in use; any thread.
SmtpTimeouts GetSmtpTimeouts();
// Replaces the time-outs until the returned restorer puts back the defaults.
ScopedRestore SetSmtpTimeoutsForTesting(const SmtpTimeouts& timeouts);
