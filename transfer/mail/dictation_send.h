#pragma once

#include <string>

struct EmailMessage;
class LWaitInterface;

// What the user is told of a message that could not be sent when the send itself said nothing (a
// mail server that went silent or closed the connection).
inline constexpr char kEmailNotSentText[] =
    "The email could not be sent. Please click Email Settings and confirm that all settings are "
    "correct.";
// kEmailNotSentText with `cause`, what happened (SmtpSendMail), after it when known.
std::string EmailNotSentText(const std::string& cause);

// Sends a message by the method of the "Email" settings: the desktop mail program ("UseAppleMail",
// on while absent), the sendmail tool ("UseSendMail") or SMTP (the relay of "MailSMTPHost" while
// "UseSMTPHost" is on, else straight to the recipients' mail exchangers). Results: 0 sent (or,
// for the mail program, handed to it), 1 cancelled, 2 failed (reported through `wait`, or, when
// the mail server went silent or closed the connection, told in `*cause` when given, as
// SmtpSendMail tells it). Runs on the sending thread.
[[nodiscard]] int EmailDictation(LWaitInterface* wait,
                                 const EmailMessage& message,
                                 std::string* cause = nullptr);

// Whether EmailDictation hands messages to the desktop mail program (which the user sends from)
// rather than sending them.
bool EmailGoesToMailProgram();

// The first-use defaults of the "Email" settings, once ("DefaultsSet"): the desktop's own SMTP host
// and mail account, when it names them, become "MailSMTPHost" and "ReplyToEmail".
void ApplyEmailFirstUseDefaults();

// Whether an "Email" flag is on: present and not "0", or `whenAbsent` while absent.
bool EmailSettingOn(const char* name, bool whenAbsent);
