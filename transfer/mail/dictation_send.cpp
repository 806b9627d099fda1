/*
 * Sends one message by the route the "Email" settings choose. EmailDictation fills in first-use
 * defaults, then tries the mail program setting, the sendmail setting and finally SMTP, so an
 * earlier setting that is on hides the later ones. Flags are read through EmailSettingOn, where
 * each caller supplies the value for an absent one.
 */
#include "transfer/mail/dictation_send.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings/settings_registry.h"
#include "core/system/system_info.h"
#include "core/threads/wait_interface.h"
#include "transfer/mail/mail_tools.h"
#include "transfer/mail/smtp_request.h"

namespace {

constexpr char kEmailKey[] = "Email";

}  // namespace

// Only the exact text "0" turns a flag off; "no" or "00" counts as on.
bool EmailSettingOn(const char* name, bool whenAbsent) {
  char value[260] = {};
  if (!SettingsRegistry::GetUserString(kEmailKey, name, "", value))
    return whenAbsent;
  return strcmp(value, "0") != 0;
}

void ApplyEmailFirstUseDefaults() {
  if (EmailSettingOn("DefaultsSet", false))
    return;
  // Set before the lookup, so a desktop that names no account isn't asked again on later sends.
  SettingsRegistry::SetUserString(kEmailKey, "DefaultsSet", "1");
  char host[260] = {};
  char account[260] = {};
  // Host and account are stored together or not at all.
  if (GetSystemMailSettings(host, account) && host[0] && account[0]) {
    SettingsRegistry::SetUserString(kEmailKey, "MailSMTPHost", host);
    SettingsRegistry::SetUserString(kEmailKey, "ReplyToEmail", account);
  }
}

bool EmailGoesToMailProgram() {
  return EmailSettingOn("UseAppleMail", true);
}

std::string EmailNotSentText(const std::string& cause) {
  return cause.empty() ? kEmailNotSentText : std::string(kEmailNotSentText) + " " + cause;
}

int EmailDictation(LWaitInterface* wait, const EmailMessage& message, std::string* cause) {
  char status[300];
  snprintf(status, sizeof status, "To: %s", message.To ? message.To : "");
  wait->SetStatusText(status, 0);
  wait->SetStatusText("Preparing message", 1);
  ApplyEmailFirstUseDefaults();
  if (EmailGoesToMailProgram())
    return MailAppSend(wait, message.To, message.Subject, message.Body, message.Attachments,
                       message.AttachmentCount, true);
  if (EmailSettingOn("UseSendMail", false))
    return SendMailTool(wait, message);
  SmtpRequest request;
  // Copies just the EmailMessage part; the connection fields of the request are filled in below.
  static_cast<EmailMessage&>(request) = message;
  if (EmailSettingOn("UseSMTPHost", true)) {
    SettingsRegistry::GetUserString(kEmailKey, "MailSMTPHost", "", request.Host);
    SettingsRegistry::GetUserString(kEmailKey, "SMTPUserName", "", request.UserName);
    SettingsRegistry::GetSecureString(kEmailKey, "SMTPPassword", request.Password);
    request.SendDirect = EmailSettingOn("SendDirect", true);
    request.UseSsl = EmailSettingOn("UseSSL", false);
  } else {
    // No relay or login is read from the settings on this branch.
    request.SendDirect = 1;
  }
  const int result = SmtpSendMail(wait, request, cause);
  // The password leaves no copy behind on the stack.
  memset(request.Password, 0, sizeof request.Password);
  return result;
}
