#pragma once

#include <cstdint>
#include <string>

// The message that every e-mail sender takes. All texts are NUL-terminated UTF-8 owned by the
// caller for the duration of the call. Plain data.
struct EmailMessage {
  const char* To = "";    // recipients, separated by commas (blanks and tabs around ignored)
  const char* From = "";  // the sender's address; may be empty
  const char* Subject = "";
  const char* Body = "";                     // lines separated by CR LF
  const char* const* Attachments = nullptr;  // file paths
  int AttachmentCount = 0;
};

// A message with the relay it goes through.
struct SmtpRequest : EmailMessage {
  char Host[260] = {};  // "name[:port]"
  char UserName[260] = {};
  char Password[260] = {};  // secret: never logged
  uint8_t SendDirect = 0;
  uint8_t UseSsl = 0;
};

class LWaitInterface;

// Sends `request` over SMTP: to its relay ("host[:port]", port 587 by default, then 25; 465 with
// TLS from the start), or straight to each recipient domain's mail exchanger when there is no
// relay or, with SendDirect, when it cannot be reached. STARTTLS when UseSsl and the server offers
// it; AUTH LOGIN with a user name, XOAUTH2 for the Microsoft relays, and the Gmail relay's message
// through the Gmail interface. Results: 0 sent, 1 cancelled, 2 failed (reported through `wait` in
// the program's words; a report that a server's refusal caused ends with its reply, " The server
// said: 550 no such user"). A failure without a report of its own (the server went silent or closed
// the connection, or the TLS handshake failed) is told in `*cause` when given, as
// `Mail server "host:port" closed the connection after EHLO.`. The password and tokens are never
// logged. Runs on the sending thread.
[[nodiscard]] int SmtpSendMail(LWaitInterface* wait,
                               const SmtpRequest& request,
                               std::string* cause = nullptr);
