/*
 * Builds and runs a modal window that chooses how email is sent and stores the choice in the
 * "Email" settings section. Run creates the window from a template whose callback makes the
 * controls; OnInit then fills them from the settings, UpdateUI enables the fields that suit the
 * chosen method, and CanOK checks the input before it writes anything. The relay list and its
 * lookups share one preset table, in which null entries stand for separators, so a list index and
 * a table position differ after the first separator. Relays with an OAuth family also go through
 * AuthenticateMailHost, which tries a token first and opens an interactive sign-in only if that
 * fails.
 */
#include "app/transfer/email_settings_dialog.h"

#include <cstdio>
#include <cstring>

#include "app/preferences/preferences_page.h"
#include "app/transfer/oauth_sign_in.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/result/operation_result.h"
#include "transfer/mail/dictation_send.h"
#include "transfer/mail/email_address.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_tokens.h"
#include "transfer/oauth/token_cache.h"

namespace {

constexpr char kEmailSection[] = "Email";
constexpr char kTitle[] = "Email Settings";
constexpr char kHelpTopic[] = "email-settings";
// CreateControls places its controls by fixed numbers that assume this size: the group boxes run
// from x 14 to 626, which leaves 14 free at the right of 640. Change both together.
constexpr int kWidth = 640;
constexpr int kHeight = 441;

// These ids link the controls made in CreateControls to every later lookup. kHostId also serves as
// a command in OnCommand, so it must stay different from kHostChosenCommand.
constexpr int kMethodGroupId = 101;
constexpr int kMailAppId = 104;
constexpr int kSendmailId = 105;
constexpr int kDirectId = 106;
constexpr int kSmtpId = 108;
constexpr int kHostLabelId = 109;
constexpr int kHostId = 110;
constexpr int kUserLabelId = 112;
constexpr int kUserId = 113;
constexpr int kPasswordLabelId = 114;
constexpr int kPasswordId = 115;
constexpr int kTlsId = 117;
constexpr int kDownSendId = 118;
constexpr int kReplyGroupId = 121;
constexpr int kReplyLabelId = 122;
constexpr int kReplyId = 123;

// The list's selection-change command (typing sends the list's id).
constexpr uint32_t kHostChosenCommand = 1110;

// This heading is an ordinary selectable row with list index 0, not a separator. RelayOfText
// compares against the same constant to turn it into an empty host.
constexpr char kMostPopular[] = "--Most Popular--";

// The relay list: the most popular four, then the full list. Rows of the OAuth relays carry
// exactly the relay names that sign-in knows.
const char* const kPresets[] = {
    kMostPopular,
    "Gmail [smtp.gmail.com]",
    "Hotmail / Live [smtp-mail.outlook.com]",
    "Outlook.com [smtp-mail.outlook.com]",
    "Office 365 [smtp.office365.com]",
    nullptr,
    "1&1 IONOS [smtp.ionos.de]",
    "163.com [smtp.163.com]",
    "AOL [smtp.aol.com]",
    "AT&T [smtp.mail.att.net]",
    "BT Internet [mail.btinternet.com]",
    "CenturyLink [smtp.centurylink.net]",
    "Charter / Spectrum [mobile.charter.net]",
    "Comcast [smtp.comcast.net]",
    "Cox [smtp.cox.net]",
    "Daum [smtp.daum.net]",
    "EarthLink [smtpauth.earthlink.net]",
    "Fastmail [smtp.fastmail.com]",
    "Free [smtp.free.fr]",
    "Freenet [mx.freenet.de]",
    "Frontier [smtp.frontier.com]",
    "GMX.com [mail.gmx.com]",
    "GMX.de [mail.gmx.net]",
    "iCloud [smtp.mail.me.com]",
    "Juno [smtp.juno.com]",
    "La Poste [smtp.laposte.net]",
    "Mail.com [smtp.mail.com]",
    "Mail.ru [smtp.mail.ru]",
    "Mediacom [mail.mediacomcc.net]",
    "Naver [smtp.naver.com]",
    "NetZero [smtp.netzero.com]",
    "Nifty [smtp.nifty.com:25]",
    "Optimum [mail.optonline.net]",
    "Orange [smtp.orange.fr:25]",
    "Plusnet [relay.plus.net]",
    "QQ Mail [smtp.qq.com]",
    "RCN [smtp.rcn.com:25]",
    "SFR [smtp.sfr.fr]",
    "Sky [smtp.tools.sky.com]",
    "T-Online [securesmtp.t-online.de]",
    "TalkTalk [smtp.talktalk.net:25]",
    "Telstra BigPond [mail.bigpond.com:25]",
    "Verizon [smtp.verizon.net]",
    "Virgin Media [smtp.virginmedia.com]",
    "WEB.DE [smtp.web.de]",
    "Windstream [smtp.windstream.net:25]",
    "Yahoo! Mail [smtp.mail.yahoo.com]",
    "Yahoo! UK [smtp.mail.yahoo.co.uk]",
    "Yandex [smtp.yandex.ru]",
    "Zoho Mail [smtp.zoho.com]",
};
// Counts the null separator entry too, so loops over the table have to test each entry before
// using it as text.
constexpr int kPresetCount = int(sizeof kPresets / sizeof kPresets[0]);

bool FlagOn(const char* name) {
  return EmailSettingOn(name, false);
}

void StoreFlag(const char* name, bool on) {
  SettingsRegistry::SetUserString(kEmailSection, name, on ? "1" : "0");
}

// `text` without blanks at either end, into `out` (260 bytes).
void Trimmed(const char* text, char* out) {
  // Leading blanks go first, so the limit of 259 counts from the first character kept and leaves
  // room for the terminator. Text of blanks alone gives an empty string. `out` must not overlap
  // `text`, because the copy is a memcpy.
  while (*text == ' ' || *text == '\t')
    ++text;
  size_t length = strnlen(text, 259);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
    --length;
  memcpy(out, text, length);
  out[length] = 0;
}

// `out` must hold 260 bytes, as for Trimmed.
void TrimmedControlText(LMacWindow* window, int id, char* out) {
  char text[260] = {};
  GetControlText(window, id, text, sizeof text);
  Trimmed(text, out);
}

// The relay of the list's text: what stands between the brackets of a preset row, else the text.
void RelayOfText(const char* text, char* out) {
  // "Gmail [smtp.gmail.com]" gives "smtp.gmail.com". Text with no closing bracket after the
  // opening one is taken whole, as a host typed by hand.
  const char* open = strchr(text, '[');
  const char* close = open ? strchr(open, ']') : nullptr;
  if (open && close) {
    char inner[260] = {};
    // `inner` starts zeroed and at most 259 bytes are copied, so it stays terminated even when the
    // bracketed part is longer.
    memcpy(inner, open + 1, size_t(close - open - 1) < 259 ? size_t(close - open - 1) : 259);
    Trimmed(inner, out);
    return;
  }
  Trimmed(strcmp(text, kMostPopular) == 0 ? "" : text, out);
}

// The list's index (separators not counted) of the preset whose text holds "[host]"; -1 for none.
int PresetIndexOfHost(const char* host) {
  // The brackets make the match exact: "smtp.mail.yahoo.co" does not match the row holding
  // "[smtp.mail.yahoo.co.uk]", and a port such as ":25" has to be part of the host.
  char wanted[280];
  snprintf(wanted, sizeof wanted, "[%s]", host);
  int index = 0;
  for (const char* row : kPresets) {
    if (!row)
      continue;
    // The first match wins. Rows 2 and 3 share smtp-mail.outlook.com, so a user who picked row 3
    // sees row 2 when the window opens again; the stored host is the same.
    if (strstr(row, wanted))
      return index;
    ++index;
  }
  return -1;
}

// The preset at a list index (separators not counted); null for none.
const char* PresetAtIndex(int wanted) {
  int index = 0;
  for (const char* row : kPresets) {
    if (!row)
      continue;
    // Must count the way PresetIndexOfHost does. Index 5 is the first row after the separator,
    // although it stands at position 6 in the table.
    if (index++ == wanted)
      return row;
  }
  return nullptr;
}

// Keeps only the pointer to the host name, so the caller's string has to outlive the task.
// AuthenticateMailHost meets this by running the task modally within its own call.
class AuthenticateTask : public LProgressTask {
 public:
  explicit AuthenticateTask(const char* host) : LProgressTask("Authenticating User"), host_(host) {}
  int Operation() override { return EnsureOAuthToken(this, host_); }

 private:
  const char* host_;
};

}  // namespace

// Hands out the static table itself, which the caller must not free. The count includes null
// separators, which callers have to skip.
const char* const* EmailRelayPresets(int* count) {
  *count = kPresetCount;
  return kPresets;
}

int AuthenticateMailHost(LWindow* owner, const char* relayHost) {
  const OAuthFamily family = OAuthFamilyOfRelay(relayHost);
  // A relay without an OAuth family counts as failed here, so callers have to test the family
  // before they read the result as a refusal.
  if (family == OAuthFamily::kNone)
    return kResultFailed;
  AuthenticateTask task(relayHost);
  const int ensured = task.RunModal(owner);
  // Only a plain failure leads on to the interactive sign-in; any other result, success included,
  // goes straight back to the caller.
  if (ensured != kResultFailed)
    return ensured;
  if (family == OAuthFamily::kMicrosoft)
    return MicrosoftSignIn(owner, kMicrosoftSmtpScope);
  // kNone was ruled out above, so every family but kMicrosoft ends here. A further family would
  // need its own branch before this line.
  return GoogleSignIn(owner, kGmailAuthCacheKey, kGmailSendScope, kGoogleEmailAuthorizationTitle);
}

EmailSettingsDialog::EmailSettingsDialog() {
  helpTopic = kHelpTopic;
}

// Makes the controls without any stored values; OnInit supplies those afterwards. The help button
// appears only when `withHelp` is not zero.
void EmailSettingsDialog::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t withHelp) {
  CreateGroupBox(window, kMethodGroupId, "Send Method", 0, 14, 10, 612, 290);
  CreateRadioGroup(window);
  CreateRadioButton(window, kMailAppId, "Use the desktop mail application to send email", 30, 34,
                    570, 21);
  CreateRadioButton(window, kSendmailId, "Use sendmail unix default script", 30, 58, 570, 21);
  CreateRadioButton(window, kDirectId, "Send directly to other side (work as own SMTP server)", 30,
                    82, 570, 21);
  CreateRadioButton(window, kSmtpId, "Use SMTP to send email directly to the mail server", 30, 106,
                    570, 21);
  CreateStaticText(window, kHostLabelId, "SMTP Mail Host:", LStaticTextFormat{}, 54, 136, 140, 21);
  CreateComboBox(window, kHostId, 200, 134, 400);
  CreateStaticText(window, kUserLabelId, "User Name:", LStaticTextFormat{}, 54, 166, 140, 21);
  CreateTextInput(window, kUserId, LEditFlags{}, 200, 164, 400);
  CreateStaticText(window, kPasswordLabelId, "Password:", LStaticTextFormat{}, 54, 196, 140, 21);
  CreateTextInput(window, kPasswordId, LEditFlags::TextInput(true, false, false), 200, 194, 400);
  AddPageCheckBox(window, kTlsId, "Use secure connection (SSL/TLS) if available", 54, 228, 546);
  AddPageCheckBox(window, kDownSendId, "If server is down, attempt to send directly", 54, 254, 546);
  CreateGroupBox(window, kReplyGroupId, "Default Reply Email", 0, 14, 312, 612, 70);
  CreateStaticText(window, kReplyLabelId, "Default reply email:", LStaticTextFormat{}, 30, 340, 164,
                   21);
  CreateTextInput(window, kReplyId, LEditFlags{}, 200, 338, 400);
  if (withHelp)
    CreateHelpButton(window, 14, 404);
  CreateCancelButton(window, 404, 404, 100);
  CreateOkButton(window, 518, 404, 100, "OK");
}

void EmailSettingsDialog::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  // Has to come before the first read below, so that the flags and fields show the defaults.
  ApplyEmailFirstUseDefaults();
  // The order decides when several flags are on: with both SendDirect and UseSMTPHost set, direct
  // sending is selected. With none of the three set, the desktop mail application is.
  const int method = FlagOn("SendDirect")    ? kDirectId
                     : FlagOn("UseSMTPHost") ? kSmtpId
                     : FlagOn("UseSendMail") ? kSendmailId
                                             : kMailAppId;
  SetButtonCheck(this, method, true);
  SetButtonCheck(this, kDownSendId, FlagOn("SMTPDownSend"));
  SetButtonCheck(this, kTlsId, FlagOn("UseSSL"));

  // The list: separators where the table has null rows.
  for (int i = 0; i < kPresetCount;) {
    // Each pass collects one run of rows up to the next null entry. The extra element leaves room
    // for the closing null even if the table had no separators.
    const char* texts[kPresetCount + 1] = {};
    int n = 0;
    while (i < kPresetCount && kPresets[i])
      texts[n++] = kPresets[i++];
    texts[n] = nullptr;
    AddComboItems(this, kHostId, texts);
    if (i < kPresetCount && !kPresets[i]) {
      if (LCocoaComboBoxImpl* combo = AsComboBoxImpl(::GetControlView(this, kHostId)))
        combo->manager()->addSeparator();
      // Steps over the null entry outside the combo check; if it depended on the combo being
      // found, a missing one would leave the loop stuck on this entry.
      ++i;
    }
  }
  if (LCocoaComboBoxImpl* combo = AsComboBoxImpl(::GetControlView(this, kHostId)))
    combo->manager()->setSelectionChangeCommand(kHostChosenCommand);
  SetControlCommand(this, kHostId, kHostId);
  SetInputPrompt(this, kHostId, "mail.example.com");
  SetInputPrompt(this, kReplyId, "name@example.com");

  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kEmailSection, "MailSMTPHost", "", value);
  if (value[0]) {
    // The settings hold only the bare host, so its row has to be looked up again. A host that is
    // in no preset goes into the field as text.
    const int index = PresetIndexOfHost(value);
    if (index >= 0)
      ComboSelectItem(this, kHostId, index);
    else
      ComboSetText(this, kHostId, value);
  }
  SettingsRegistry::GetUserString(kEmailSection, "SMTPUserName", "", value);
  SetControlText(this, kUserId, value);
  SettingsRegistry::GetSecureString(kEmailSection, "SMTPPassword", value);
  SetControlText(this, kPasswordId, value);
  // The buffer has just held the password in plain text, so it is cleared before it is used again.
  memset(value, 0, sizeof value);
  SettingsRegistry::GetUserString(kEmailSection, "ReplyToEmail", "", value);
  SetControlText(this, kReplyId, value);
  // Needs the radio button checked above, since the enabled state is worked out from it.
  UpdateUI();
  FitToVisibleFrame();
}

void EmailSettingsDialog::UpdateUI() {
  const bool smtp = IsButtonChecked(this, kSmtpId);
  // Sending directly needs a reply address but no relay, which matches the methods for which CanOK
  // insists on one.
  const bool reply = smtp || IsButtonChecked(this, kDirectId);
  for (int id : {kHostLabelId, kHostId, kUserLabelId, kUserId, kPasswordLabelId, kPasswordId,
                 kTlsId, kDownSendId})
    EnableControl(this, id, smtp);
  EnableControl(this, kReplyLabelId, reply);
  EnableControl(this, kReplyId, reply);
  LTemplateDialogWindow::UpdateUI();
}

void EmailSettingsDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kHostId || command == kHostChosenCommand) {
    char text[260] = {};
    ComboGetText(this, kHostId, text);
    // A chosen row: its text may not be in the field yet.
    const char* row = command == kHostChosenCommand
                          ? PresetAtIndex(int(ComboGetSelection(this, kHostId)))
                          : nullptr;
    // Each edit or pick sets the box anew and replaces an earlier manual choice:
    // "[smtp.nifty.com:25]" clears it, "[smtp.gmail.com]" sets it. If no row is found for the
    // selection, the field's text decides.
    SetButtonCheck(this, kTlsId, strstr(row ? row : text, ":25") == nullptr);
    if (command == kHostChosenCommand)
      return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

// All checks come before the first store, so a refused OK leaves the settings written here as they
// were.
bool EmailSettingsDialog::CanOK() {
  const bool smtp = IsButtonChecked(this, kSmtpId);
  const bool direct = IsButtonChecked(this, kDirectId);
  char text[260] = {};
  char host[260] = {};
  char user[260] = {};
  char password[260] = {};
  char reply[260] = {};
  ComboGetText(this, kHostId, text);
  RelayOfText(text, host);
  TrimmedControlText(this, kUserId, user);
  TrimmedControlText(this, kPasswordId, password);
  TrimmedControlText(this, kReplyId, reply);
  // The reply address is checked before the relay, so a bad one is reported before any sign-in
  // starts.
  if (smtp || direct) {
    if (!reply[0]) {
      ::ShowBubbleTip(this, &bubbleTip, kReplyId,
                      "If you choose SMTP you must enter a valid reply-to address. Enter your "
                      "email address.");
      return false;
    }
    if (!IsValidEmailAddressList(reply)) {
      ::ShowBubbleTip(this, &bubbleTip, kReplyId, "Please enter a valid reply-to email address.");
      return false;
    }
  }
  if (smtp) {
    // The family test comes first because AuthenticateMailHost reports failure for a plain relay,
    // which could then never be saved. A sign-in that does not finish returns without a bubble
    // from this method.
    if (OAuthFamilyOfRelay(host) != OAuthFamily::kNone &&
        AuthenticateMailHost(this, host) != kResultDone)
      return false;
    // For a plain relay, user name and password go together: both empty passes, a password alone
    // points the bubble at the user name, and a user name alone points it at the password.
    const char* problem = nullptr;
    int id = kHostId;
    if (!host[0]) {
      problem =
          "If you choose SMTP you must enter an SMTP mail host. Call your ISP if you don't know "
          "what your SMTP mail host is.";
    } else if (!user[0] && (password[0] || OAuthFamilyOfRelay(host) != OAuthFamily::kNone)) {
      // A relay that needs no authentication gets neither; one that does gets both (a signed-in
      // account relay its user name).
      problem =
          "If your SMTP server requires authentication, you must enter a SMTP username to connect "
          "to your server.";
      id = kUserId;
    } else if (user[0] && !password[0]) {
      problem =
          "If your SMTP server requires authentication, you must enter a valid SMTP password to "
          "connect to your server.";
      id = kPasswordId;
    }
    if (problem) {
      ::ShowBubbleTip(this, &bubbleTip, id, problem);
      return false;
    }
    // Written only for SMTP; with another method the stored value stays as it was.
    StoreFlag("SMTPDownSend", IsButtonChecked(this, kDownSendId));
  }
  StoreFlag("SendDirect", direct);
  StoreFlag("UseAppleMail", IsButtonChecked(this, kMailAppId));
  StoreFlag("UseSendMail", IsButtonChecked(this, kSendmailId));
  StoreFlag("UseSMTPHost", smtp);
  // Relay, user name and password are stored whatever the method, so they are still there when the
  // user switches back to SMTP. `host` is the bare name without the preset's label.
  SettingsRegistry::SetUserString(kEmailSection, "MailSMTPHost", host);
  SettingsRegistry::SetUserString(kEmailSection, "SMTPUserName", user);
  SettingsRegistry::SetSecureString(kEmailSection, "SMTPPassword", password);
  memset(password, 0, sizeof password);
  SettingsRegistry::SetUserString(kEmailSection, "ReplyToEmail", reply);
  StoreFlag("UseSSL", IsButtonChecked(this, kTlsId));
  // Reached only when the input was accepted, so canceling does not set it.
  SettingsRegistry::SetUserString(kEmailSection, "SetViewed", "1");
  return true;
}

// The dialog and its template data live on the stack, which works because the call is modal.
// `owner` may be null; the template then gets no parent view.
bool EmailSettingsDialog::Run(LWindow* owner) {
  EmailSettingsDialog dialog;
  LDialogGenData data;
  data.Set(kTitle, kWidth, kHeight, &EmailSettingsDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
