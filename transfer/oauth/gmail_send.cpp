/*
 * Sends one e-mail through Gmail's web interface instead of SMTP. GmailSendMessage checks the
 * relay and the recipient, builds the message text and its JSON, and posts it with the cached
 * access token as a bearer header. Success depends on both the HTTP status and the body of the
 * reply.
 */
#include "transfer/oauth/gmail_send.h"

#include <cstring>

#include "platform/result/operation_result.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/oauth/gmail_message.h"
#include "transfer/oauth/http_reply.h"
#include "transfer/oauth/http_with_headers.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_timeouts.h"
#include "transfer/oauth/oauth_tokens.h"
#include "transfer/oauth/token_cache.h"

namespace {

void SetStatus(LWaitInterface* wait, const char* text) {
  if (wait)
    wait->SetStatusText(text, 1);
}

}  // namespace

int GmailSendMessage(LWaitInterface* wait, const SmtpRequest& request) {
  // Asked before any status text is set, so a request for another relay fails without a trace on
  // the display.
  if (OAuthFamilyOfRelay(request.Host) != OAuthFamily::kGmail)
    return kResultFailed;
  SetStatus(wait, "Validating Credentials");
  if (!request.To || !*request.To) {
    if (wait)
      wait->ReportMessage(kNoRecipients);
    return kResultFailed;
  }
  SetStatus(wait, "Creating Email");
  LLongString token, text, json, url, header, reply;
  ReadAccessToken(kGmailAuthCacheKey, &token);
  BuildGmailMessageText(request, &text);
  BuildGmailRawJson(text, &json);
  SetStatus(wait, "Sending Email");
  OAuthEndpoint(OAuthSetting::kGmailHost, kGmailSendPath, &url);
  header.AssignCString("Authorization: Bearer ");
  header.AppendString(token);
  const int result =
      HttpPostWithHeaders(wait, url.c_str(), json.c_str(), header.c_str(),
                          GetOAuthTimeouts().gmailSendMs, "application/json", &reply);
  // Passed on unchanged, so the caller can tell how the post itself ended.
  if (result != kResultDone)
    return result;
  // A reply without a status line, or with a status outside 200 to 299, is no sent message.
  const char* body = nullptr;
  const int status = SplitHttpReply(reply, &body);
  if (status < 200 || status > 299)
    return kResultFailed;
  // An empty body counts as sent on the status alone; any other must contain "SENT", in capitals,
  // or the send is reported as failed.
  if (*body == 0 || strstr(body, "SENT"))
    return kResultDone;
  return kResultFailed;
}
