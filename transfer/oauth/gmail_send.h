#pragma once

#include "core/threads/wait_interface.h"

struct SmtpRequest;

// Sends a message through the Gmail interface with the cached "GmailAuthCache" access token
// (EnsureOAuthToken comes first), showing its steps on status line 1. Only for the Gmail relay.
// Results: 0 sent, 1 cancelled, 2 failed (the failure reported through `wait` where the words are
// the program's). Runs on the sending worker's thread.
[[nodiscard]] int GmailSendMessage(LWaitInterface* wait, const SmtpRequest& request);

inline constexpr char kGmailSendPath[] = "/gmail/v1/users/me/messages/send";
inline constexpr char kNoRecipients[] = "No recipients listed to receive email.";
