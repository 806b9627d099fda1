#pragma once

#include <cstdint>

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
