/*
 * Builds the settings pages for the ways to receive dictations and moves their values between the
 * controls and one shared IncomingSource record. ReceiveMethodPageSet puts the choice page above
 * three option pages that share one spot, and shows the page that matches record_->method. A page
 * is built once, loads its controls from the record, and writes back in ValidatePage, which checks
 * strictly for the chosen method and otherwise just copies. TransferReceiveMethodOptions makes
 * these page sets and carries the server settings to and from their stored sections.
 */
#include "app/transfer/receive_method_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/preferences/preferences_page.h"
#include "app/transfer/ftp_explorer_window.h"
#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/net/ftp_test_task.h"
#include "core/threads/progress_task.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/bubble_tips.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/scroll/embedded_window.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/mail/email_address.h"
#include "transfer/server/server_client.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_options.h"
#include "transfer/server/server_reply.h"

namespace {

// Height of the choice page; the options page sits below it after a gap.
constexpr int kChoiceHeight = 60;
constexpr int kChoiceGap = 6;

constexpr char kServerWebPage[] = "https://www.velmora.com/";
constexpr char kServerTestTitle[] = "Velmora Connection Test";
constexpr char kFtpTestResultsTitle[] = "FTP Connection Test Results";
// The ports that ticking and clearing the secure box put into the port field.
constexpr int kSecurePort = 444;
constexpr int kPlainPort = 99;
// Upper end of the port field's range. It is wider than a TCP port, and ValidatePage draws the
// real limit at kHighestTcpPort: 70000 lies in the range but is refused as "Invalid port".
constexpr int kHighestPort = 999999;
constexpr int kHighestTcpPort = 65535;
// A path of this many bytes is already refused, so the longest accepted one has 259. The count is
// in bytes, and a letter outside ASCII takes more than one in UTF-8.
constexpr int kFolderMaxChars = 260;

// Values attached to the items of the logon type list; UserAccount compares the selection with
// them.
constexpr int kFtpAnonymous = 0;
constexpr int kFtpUserAccount = 1;

// Taking the array by reference lets the compiler refuse a buffer of another size. Longer text is
// cut to kValueSize - 1 bytes and still ends with a null, and the "%s" keeps percent signs in a
// password as they are.
void CopyText(char (&out)[SettingsRegistry::kValueSize], const std::string& text) {
  std::snprintf(out, sizeof out, "%s", text.c_str());
}

// Cuts blanks, tabs and line ends at both ends and keeps those inside: " a b " has first 1 and
// last 3, so three characters, "a b", remain. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// --- The choice of method.
class MethodChoicePage : public ReceiveOptionsPage {
 public:
  // The set is still being constructed when it passes itself in, so the pointer is just stored
  // here and first used in OnCommand. The set owns this page and therefore outlives the pointer.
  MethodChoicePage(IncomingSource* record, ReceiveMethodPageSet* set)
      : ReceiveOptionsPage(record), set_(set) {}

  void CreateControls() override {
    CreateGroupBox(this, 100, "Receive Method", 0, 0, 0, 600, kChoiceHeight - 4);
    CreateRadioGroup(this);
    CreateRadioButton(this, ReceiveMethodPageSet::kServerChoiceId, "Velmora", 16, 24, 150, 21);
    CreateRadioButton(this, ReceiveMethodPageSet::kFtpChoiceId, "FTP", 176, 24, 150, 21);
    CreateRadioButton(this, ReceiveMethodPageSet::kFolderChoiceId, "Local folder", 336, 24, 200,
                      21);
    SetToolTip(ReceiveMethodPageSet::kServerChoiceId, "Download from an Velmora server");
    SetToolTip(ReceiveMethodPageSet::kFtpChoiceId, "Download from an FTP server");
    SetToolTip(ReceiveMethodPageSet::kFolderChoiceId, "Copy from a folder or drive");
  }
  // Checks each button by comparing with the record, so a method outside the three leaves them all
  // clear and Validate later asks for a choice.
  void LoadControls() override {
    SetButtonCheck(this, ReceiveMethodPageSet::kServerChoiceId,
                   record_->method == kReceiveFromServer);
    SetButtonCheck(this, ReceiveMethodPageSet::kFtpChoiceId, record_->method == kReceiveFromFtp);
    SetButtonCheck(this, ReceiveMethodPageSet::kFolderChoiceId,
                   record_->method == kReceiveFromFolder);
  }
  // Never refuses. With no button checked it leaves the value past the last method in the record,
  // and ReceiveMethodPageSet::Validate turns that into the message.
  bool ValidatePage(bool) override {
    record_->method = CheckedMethod();
    return true;
  }
  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    if (command == ReceiveMethodPageSet::kServerChoiceId ||
        command == ReceiveMethodPageSet::kFtpChoiceId ||
        command == ReceiveMethodPageSet::kFolderChoiceId) {
      // Must come before ShowChosenOptions, which picks the visible page from record_->method.
      record_->method = CheckedMethod();
      set_->ShowChosenOptions();
      return;
    }
    ReceiveOptionsPage::OnCommand(command, extraDetail);
  }
  // The checked method; one past the last when none is checked.
  uint32_t CheckedMethod() {
    if (IsButtonChecked(this, ReceiveMethodPageSet::kServerChoiceId))
      return kReceiveFromServer;
    if (IsButtonChecked(this, ReceiveMethodPageSet::kFtpChoiceId))
      return kReceiveFromFtp;
    if (IsButtonChecked(this, ReceiveMethodPageSet::kFolderChoiceId))
      return kReceiveFromFolder;
    return kReceiveFromFolder + 1;
  }

 private:
  void SetToolTip(int id, const char* text) {
    if (appkit::View* view = ::GetControlView(this, id))
      view->SetToolTip(text);
  }
  ReceiveMethodPageSet* set_;
};

// --- The dictation server's options.
class ServerTestTask : public LProgressTask {
 public:
  // The task keeps copies of the connection and the logon, so it does not depend on the page's
  // record while it runs.
  ServerTestTask(const ServerConnection& connection, std::string email, std::string password)
      : LProgressTask(kServerTestTitle),
        connection_(connection),
        email_(std::move(email)),
        password_(std::move(password)) {}
  // Overwrites the task's own password copy with zeros before the string gives up its memory.
  ~ServerTestTask() override { std::fill(password_.begin(), password_.end(), '\0'); }
  int Operation() override {
    return ServerClient::TestConnection(this, &connection_, email_.c_str(), password_.c_str(),
                                        &details);
  }
  // Filled by the connection test; RunTest reads it only after kResultDone.
  ServerDetails details;

 private:
  ServerConnection connection_;
  std::string email_;
  std::string password_;
};

class ServerPage : public ReceiveOptionsPage {
 public:
  using ReceiveOptionsPage::ReceiveOptionsPage;

  void CreateControls() override {
    CreateGroupBox(this, 200, "Velmora options", 0, 0, 0, 600, 300);
    CreateHyperlink(this, 201, "About Velmora", kServerWebPage, 0, 16, 24, 300, 21);
    CreateGroupBox(this, 202, "Server", 0, 16, 52, 568, 104);
    // The labels have plain numbers as ids because this page does not look them up again; the
    // inputs use the named ids that loading and validation share.
    CreateStaticText(this, 203, "Address:", LStaticTextFormat{}, 30, 76, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kServerAddressId, LEditFlags{}, 170, 74, 380);
    CreateStaticText(this, 205, "Port:", LStaticTextFormat{}, 30, 102, 130, 21);
    CreateUpDownInput(this, ReceiveMethodPageSet::kServerPortId, LEditFlags{}, 170, 100, 120);
    AddPageCheckBox(this, ReceiveMethodPageSet::kServerSecureId, "Secure connection (SSL/TLS)", 30,
                    128, 400);
    CreateGroupBox(this, 209, "Logon", 0, 16, 164, 568, 124);
    CreateStaticText(this, 210, "Email address:", LStaticTextFormat{}, 30, 188, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kServerEmailId, LEditFlags{}, 170, 186, 380);
    CreateStaticText(this, 212, "Password:", LStaticTextFormat{}, 30, 214, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kServerPasswordId,
                    LEditFlags::TextInput(true, false, false), 170, 212, 380);
    CreatePushButton(this, ReceiveMethodPageSet::kServerTestId, "Test connection", 170, 246, 160,
                     24);
  }
  void LoadControls() override {
    const IncomingServerSettings& server = record_->server;
    SetInputPrompt(this, ReceiveMethodPageSet::kServerAddressId, "dictation.example.com");
    SetInputPrompt(this, ReceiveMethodPageSet::kServerEmailId, "name@example.com");
    SetControlText(this, ReceiveMethodPageSet::kServerAddressId, server.address);
    // The range is set before the value, so the saved port meets this page's limits and not
    // whatever the control starts with.
    SetUpDownRange(this, ReceiveMethodPageSet::kServerPortId, 0, kHighestPort, 1);
    SetUpDownValue(this, ReceiveMethodPageSet::kServerPortId, server.port);
    SetButtonCheck(this, ReceiveMethodPageSet::kServerSecureId, server.secure);
    SetControlText(this, ReceiveMethodPageSet::kServerEmailId, server.loginEmail);
    SetControlText(this, ReceiveMethodPageSet::kServerPasswordId, server.loginPassword);
  }
  // Reads all fields first, checks them only when this method is chosen, and writes the record
  // after the last check. A refusal therefore leaves the server part of the record as it was,
  // while the fields of an unchosen method are stored even when empty or malformed.
  bool ValidatePage(bool chosen) override {
    const std::string address = TrimmedText(ReceiveMethodPageSet::kServerAddressId);
    const int port = GetUpDownValue(this, ReceiveMethodPageSet::kServerPortId);
    const std::string email = TrimmedText(ReceiveMethodPageSet::kServerEmailId);
    std::string password;
    // Read without trimming, unlike the address and the e-mail, since blanks at the ends may be
    // part of a password.
    GetTextInputText(this, ReceiveMethodPageSet::kServerPasswordId, &password);
    if (chosen) {
      if (address.empty())
        return Refuse(ReceiveMethodPageSet::kServerAddressId, "Invalid address");
      // A TCP port above 65535 would wrap round to another port.
      if (port <= 0 || port > kHighestTcpPort)
        return Refuse(ReceiveMethodPageSet::kServerPortId + 1, "Invalid port");
      if (!EmailPartsValid(email))
        return Refuse(ReceiveMethodPageSet::kServerEmailId, "Invalid email address");
    }
    IncomingServerSettings& server = record_->server;
    CopyText(server.address, address);
    server.port = port;
    server.secure = IsButtonChecked(this, ReceiveMethodPageSet::kServerSecureId);
    CopyText(server.loginEmail, email);
    CopyText(server.loginPassword, password);
    // The local copy is overwritten once the record has its own.
    std::fill(password.begin(), password.end(), '\0');
    return true;
  }
  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    if (command == ReceiveMethodPageSet::kServerSecureId) {
      // Replaces whatever port was entered: with 8080 in the field, ticking the box gives 444, and
      // clearing it again gives 99, not 8080.
      SetUpDownValue(
          this, ReceiveMethodPageSet::kServerPortId,
          IsButtonChecked(this, ReceiveMethodPageSet::kServerSecureId) ? kSecurePort : kPlainPort);
      return;
    }
    if (command == ReceiveMethodPageSet::kServerTestId) {
      RunTest();
      return;
    }
    ReceiveOptionsPage::OnCommand(command, extraDetail);
  }

 private:
  // Every part of the text split at blanks, tabs and commas is an e-mail address.
  static bool EmailPartsValid(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
      // For the last part find_first_of gives npos, which min brings down to the size of the text.
      const size_t end = std::min(text.find_first_of(" \t,", start), text.size());
      const std::string part = text.substr(start, end - start);
      if (!part.empty() && !IsValidEmailAddress(part.c_str()))
        return false;
      start = end + 1;
    }
    return true;
  }

  void RunTest() {
    // The test needs complete data, so the page is checked as if chosen. This also writes the
    // fields into the record, which the lines below read from, and the values stay there whatever
    // the test finds.
    if (!ValidatePage(true))
      return;
    const IncomingServerSettings& server = record_->server;
    // The address, port and TLS flag go into the connection by way of these settings; the e-mail
    // address and the password go straight to the task.
    ServerSourceSettings settings;
    std::snprintf(settings.address, sizeof settings.address, "%s", server.address);
    settings.port = server.port;
    settings.tls = server.secure;
    ServerConnection connection;
    ServerOptions::FillConnection(settings, &connection);
    ServerTestTask task(connection, server.loginEmail, server.loginPassword);
    // A test that failed or was cancelled shows no result box from this page.
    if (task.RunModal(this) != kResultDone)
      return;
    const ServerDetails& details = task.details;
    char application[600];
    // The minor version is padded to two digits: 3 and 7 give "v 3.07".
    std::snprintf(application, sizeof application, "%s v %d.%02d", details.applicationName.c_str(),
                  details.versionMajor, details.versionMinor);
    char text[2400];
    std::snprintf(text, sizeof text,
                  "Connection test succeeded.\n\nServer name: %s\nServer description: %s\n\n"
                  "Server application: %s\nServer SDK: v %d\nDatabase ID: %s",
                  details.machineName.c_str(), details.machineDescription.c_str(), application,
                  details.sdkVersion, details.databaseId.Text());
    ShowMessage(this, text, kServerTestTitle);
  }
};

// --- The FTP options.

// The connection test, keeping the report that it shows at its end.
class FtpReportingTestTask : public FtpTestTask {
 public:
  using FtpTestTask::FtpTestTask;
  // Keeps the text instead of passing it on, so that RunTest can show it under its own title after
  // the progress run. A later report replaces an earlier one, and null counts as no report.
  void ReportMessage(const char* text) override { report = text ? text : ""; }
  std::string report;
};

class FtpPage : public ReceiveOptionsPage {
 public:
  using ReceiveOptionsPage::ReceiveOptionsPage;

  void CreateControls() override {
    CreateGroupBox(this, 300, "FTP options", 0, 0, 0, 600, 330);
    CreateGroupBox(this, 301, "Server", 0, 16, 24, 568, 78);
    CreateStaticText(this, 302, "Address:", LStaticTextFormat{}, 30, 48, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kFtpAddressId, LEditFlags{}, 170, 46, 380);
    AddPageCheckBox(this, ReceiveMethodPageSet::kFtpSecureId, "Secure connection (FTPES)", 30, 74,
                    400);
    CreateGroupBox(this, 305, "Logon", 0, 16, 110, 568, 166);
    CreateStaticText(this, 306, "Type:", LStaticTextFormat{}, 30, 134, 130, 21);
    CreatePullDownList(this, ReceiveMethodPageSet::kFtpTypeId, 170, 132, 200, 24);
    // This label and the one for the password are found again by number in EnableLogonFields, so
    // their ids 308 and 310 must change in both places.
    CreateStaticText(this, 308, "User name:", LStaticTextFormat{}, 30, 164, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kFtpUserId, LEditFlags{}, 170, 162, 380);
    CreateStaticText(this, 310, "Password:", LStaticTextFormat{}, 30, 190, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kFtpPasswordId,
                    LEditFlags::TextInput(true, false, false), 170, 188, 380);
    CreateStaticText(this, 312, "Folder:", LStaticTextFormat{}, 30, 216, 130, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kFtpFolderId, LEditFlags{}, 170, 214, 330);
    CreatePushButton(this, ReceiveMethodPageSet::kFtpBrowseId, "...", 506, 212, 44, 24);
    CreatePushButton(this, ReceiveMethodPageSet::kFtpTestId, "Test connection", 170, 244, 160, 24);
    CreateStaticText(this, 316,
                     "Warning: Dictations will be automatically deleted from the FTP server once "
                     "they are loaded.",
                     LStaticTextFormat{}, 16, 284, 568, 42);
  }
  void LoadControls() override {
    SetInputPrompt(this, ReceiveMethodPageSet::kFtpAddressId, "ftp.example.com");
    SetInputPrompt(this, ReceiveMethodPageSet::kFtpUserId, "e.g., name");
    AddPullDownItem(this, ReceiveMethodPageSet::kFtpTypeId, "Anonymous", kFtpAnonymous);
    AddPullDownItem(this, ReceiveMethodPageSet::kFtpTypeId, "User account", kFtpUserAccount);
    // A new selection sends the list's own id as the command, which is the first case of
    // OnCommand.
    SetPullDownCommand(this, ReceiveMethodPageSet::kFtpTypeId, ReceiveMethodPageSet::kFtpTypeId);
    ::SelectPullDownItem(this, ReceiveMethodPageSet::kFtpTypeId,
                         record_->ftpLogin ? kFtpUserAccount : kFtpAnonymous);
    SetControlText(this, ReceiveMethodPageSet::kFtpAddressId, record_->ftpServer);
    SetButtonCheck(this, ReceiveMethodPageSet::kFtpSecureId, record_->ftpSecure);
    SetControlText(this, ReceiveMethodPageSet::kFtpUserId, record_->userName);
    SetControlText(this, ReceiveMethodPageSet::kFtpPasswordId, record_->password);
    SetControlText(this, ReceiveMethodPageSet::kFtpFolderId, record_->directory);
    // Comes after the selection was made, because it reads the list to decide whether the fields
    // are enabled.
    EnableLogonFields();
  }
  bool ValidatePage(bool chosen) override {
    const std::string address = TrimmedText(ReceiveMethodPageSet::kFtpAddressId);
    const std::string user = TrimmedText(ReceiveMethodPageSet::kFtpUserId);
    if (chosen) {
      if (address.empty())
        return Refuse(ReceiveMethodPageSet::kFtpAddressId, "Invalid address");
      // Required for both logon types. The anonymous one passes because choosing it in the list
      // writes "Anonymous" into the field.
      if (user.empty())
        return Refuse(ReceiveMethodPageSet::kFtpUserId, "Invalid user");
    }
    CopyText(record_->ftpServer, address);
    record_->ftpSecure = IsButtonChecked(this, ReceiveMethodPageSet::kFtpSecureId);
    // The list selection decides this flag, not the user name, so typing "Anonymous" under "User
    // account" still counts as an account.
    record_->ftpLogin = UserAccount();
    CopyText(record_->userName, user);
    std::string password;  // blanks at its ends may belong to it
    GetTextInputText(this, ReceiveMethodPageSet::kFtpPasswordId, &password);
    CopyText(record_->password, password);
    std::fill(password.begin(), password.end(), '\0');
    CopyText(record_->directory, TrimmedText(ReceiveMethodPageSet::kFtpFolderId));
    return true;
  }
  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    switch (command) {
      case ReceiveMethodPageSet::kFtpTypeId:
        // Changing the type discards the name and the password that were entered. An account
        // starts with an empty name, and the anonymous logon gets the fixed name that ValidatePage
        // needs, as its field is then disabled.
        SetControlText(this, ReceiveMethodPageSet::kFtpUserId, UserAccount() ? "" : "Anonymous");
        SetControlText(this, ReceiveMethodPageSet::kFtpPasswordId, "");
        EnableLogonFields();
        return;
      case ReceiveMethodPageSet::kFtpBrowseId:
        ChooseFolder();
        return;
      case ReceiveMethodPageSet::kFtpTestId:
        RunTest();
        return;
      default:
        ReceiveOptionsPage::OnCommand(command, extraDetail);
    }
  }

 private:
  bool UserAccount() {
    return ::GetPullDownSelection(this, ReceiveMethodPageSet::kFtpTypeId) == kFtpUserAccount;
  }
  void EnableLogonFields() {
    // Labels and inputs switch together, so the fields turn off as a block for the anonymous
    // logon.
    const bool account = UserAccount();
    for (int id :
         {308, ReceiveMethodPageSet::kFtpUserId, 310, ReceiveMethodPageSet::kFtpPasswordId})
      EnableControl(this, id, account);
  }
  // Reads the record and not the controls, so ValidatePage must have stored the current input
  // first. ChooseFolder and RunTest both do that.
  FtpSettings PageSettings() const {
    FtpSettings settings;
    settings.server.Copy(record_->ftpServer);
    settings.user.Copy(record_->userName);
    settings.password.Copy(record_->password);
    settings.folder.Copy(record_->directory);
    settings.secure = record_->ftpSecure;
    return settings;
  }
  void ChooseFolder() {
    // The explorer needs an address and a user to connect, so an incomplete page shows its bubble
    // tip and the explorer does not open.
    if (!ValidatePage(true))
      return;
    std::string chosen;
    if (RunFtpExplorer(this, PageSettings(), true, &chosen)) {
      // The chosen folder goes into both the field and the record to keep the two equal. When the
      // explorer ends without a choice, both stay as they were.
      SetControlText(this, ReceiveMethodPageSet::kFtpFolderId, chosen.c_str());
      CopyText(record_->directory, chosen);
    }
  }
  void RunTest() {
    if (!ValidatePage(true))
      return;
    // The task gets a pointer to these settings, so they are a local declared before it and
    // outlive it.
    const FtpSettings settings = PageSettings();
    FtpReportingTestTask task(&settings);
    (void)task.RunModal(this);
    // The report decides what is shown, not the result of the run: good and bad tests both end in
    // this box, and a run that reported nothing ends without one.
    if (!task.report.empty())
      ShowMessage(this, task.report.c_str(), kFtpTestResultsTitle);
  }
};

// --- The local folder.
class FolderPage : public ReceiveOptionsPage {
 public:
  using ReceiveOptionsPage::ReceiveOptionsPage;

  void CreateControls() override {
    CreateGroupBox(this, 400, "Local folder options", 0, 0, 0, 600, 140);
    CreateStaticText(this, 401, "Source folder or drive:", LStaticTextFormat{}, 16, 26, 400, 21);
    CreateTextInput(this, ReceiveMethodPageSet::kFolderPathId, LEditFlags{}, 16, 52, 520);
    CreatePushButton(this, ReceiveMethodPageSet::kFolderBrowseId, "...", 542, 50, 44, 24);
    CreateStaticText(this, 404,
                     "Warning: Dictations will be automatically deleted from the source folder "
                     "or drive once they are loaded.",
                     LStaticTextFormat{}, 16, 86, 568, 42);
  }
  void LoadControls() override {
    SetControlText(this, ReceiveMethodPageSet::kFolderPathId, record_->folder);
  }
  // Checks the path's text before touching the disk, then offers to create a folder that is
  // missing. This happens only for the chosen method, so an old path kept for another method
  // causes no question and no new folder.
  bool ValidatePage(bool chosen) override {
    const std::string path = TrimmedText(ReceiveMethodPageSet::kFolderPathId);
    if (chosen) {
      // The text rules also guard the creation below: a path that breaks them is refused before
      // CreateFolderPath could make a part of it.
      const char* problem = FolderProblem(path);
      if (problem)
        return Refuse(ReceiveMethodPageSet::kFolderPathId, problem);
      struct stat info;
      if (stat(path.c_str(), &info) != 0) {
        // Declining returns false without a bubble tip, since the user has just answered the
        // question. The record keeps its former folder.
        if (!LMessageBox::ShowWithButtons(
                GetView(), "The specified folder doesn't exist, would you like to create it?",
                "Folder doesn't exist", "Create folder", "Cancel"))
          return false;
        if (!CreateFolderPath(path.c_str()))
          return Refuse(ReceiveMethodPageSet::kFolderPathId, "Could not create folder");
      }
    }
    CopyText(record_->folder, path);
    return true;
  }
  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    if (command == ReceiveMethodPageSet::kFolderBrowseId) {
      // The buffer serves both ways: it carries the starting folder into the panel and the chosen
      // one out. An empty field starts the panel at the documents folder.
      char folder[kPathSize] = {};
      std::snprintf(folder, sizeof folder, "%s",
                    TrimmedText(ReceiveMethodPageSet::kFolderPathId).c_str());
      if (!folder[0])
        (void)GetDocumentsFolder(folder);
      // The choice goes to the field alone; the record follows when ValidatePage runs, after the
      // same checks as for typed text.
      if (ChooseFolderPanel(GetView(), folder, "Source Folder", true, nullptr, nullptr))
        SetControlText(this, ReceiveMethodPageSet::kFolderPathId, folder);
      return;
    }
    ReceiveOptionsPage::OnCommand(command, extraDetail);
  }

 private:
  // The message of the first fault of the path's text, else null. Linux reserves no folder names
  // beyond "." and "..", which end with a period.
  static const char* FolderProblem(const std::string& path) {
    if (path.empty())
      return "Folder must not be empty";
    if (path.size() >= kFolderMaxChars)
      return "Folder must be less than 260 character long";
    if (path[0] != '/')
      return "Folder must begin with /";
    // Starts behind the leading "/" and checks the names one by one. "/a//b" gives "a" and then,
    // with start and end both 3, an empty name that is refused. "/a/" passes, because start
    // reaches the size of 3 after "a", and "/" alone has no name to check. A backslash splits
    // names too.
    size_t start = 1;
    while (start < path.size()) {
      const size_t end = std::min(path.find_first_of("/\\", start), path.size());
      if (const char* problem = ComponentProblem(path.substr(start, end - start)))
        return problem;
      start = end + 1;
    }
    return nullptr;
  }
  static const char* ComponentProblem(const std::string& name) {
    if (name.empty())
      return "Folder name must not be empty";
    // Tested before CheckFileName, so a name such as ".x." gets the message about its end and not
    // the one about its leading period.
    if (name.back() == ' ' || name.back() == '.')
      return "Folder name must not end with a space or period";
    switch (CheckFileName(name.c_str())) {
      case kFileNameOk:
        return nullptr;
      case kFileNameEmpty:
        return "Folder name must not be empty";
      case kFileNameLeadingDot:
        return "Folder name must not start with a period";
      case kFileNameControlChar:
        return "Folder name must not contain control characters";
      case kFileNameSeparator:
        return "Folder component must not contain character :";
      default:
        return "Invalid folder";
    }
  }
};

// The transfer subsystem's side of the incoming sources.
class TransferReceiveMethodOptions : public ReceiveMethodOptions {
 public:
  // The caller owns the returned set, but the set keeps the bare record pointer, so the record
  // must outlive it.
  std::unique_ptr<ReceiveMethodPages> MakePages(LWindow* owner,
                                                const char*,
                                                IncomingSource* record) override {
    return std::make_unique<ReceiveMethodPageSet>(owner, record);
  }
  // Copies field by field between the stored form and the page's form, which name the same values
  // differently: tls becomes secure, email becomes loginEmail. Text longer than the target is cut.
  void LoadServer(const char* section, IncomingServerSettings* server) override {
    ServerSourceSettings settings;
    ServerOptions::Load(&settings, section);
    std::snprintf(server->address, sizeof server->address, "%s", settings.address);
    server->port = settings.port;
    server->secure = settings.tls;
    std::snprintf(server->loginEmail, sizeof server->loginEmail, "%s", settings.email);
    std::snprintf(server->loginPassword, sizeof server->loginPassword, "%s", settings.password);
    // The temporary settings held a second copy of the password, which is overwritten once the
    // caller's structure has it.
    std::memset(settings.password, 0, sizeof settings.password);
  }
  // The reverse of LoadServer for the same five values; the password copy is cleared only after
  // Save has read it.
  void SaveServer(const char* section, const IncomingServerSettings& server) override {
    ServerSourceSettings settings;
    std::snprintf(settings.address, sizeof settings.address, "%s", server.address);
    settings.port = server.port;
    settings.tls = server.secure;
    std::snprintf(settings.email, sizeof settings.email, "%s", server.loginEmail);
    std::snprintf(settings.password, sizeof settings.password, "%s", server.loginPassword);
    ServerOptions::Save(settings, section);
    std::memset(settings.password, 0, sizeof settings.password);
  }
  void DeleteServer(const char* section) override { ServerOptions::Delete(section); }
};

}  // namespace

void ReceiveOptionsPage::Build(LWindow* parent, int x, int y, int width, int height) {
  // The parent must already have its own view, since its scale is read below. The controls are
  // created before the layout and filled after it, and the view is bound to the page as the last
  // step.
  Create(parent);
  CreateControls();
  // The caller's numbers are in layout units and the scroll layout gets pixels: at a backing scale
  // of 2 a width of 600 becomes 1200. The lower limit of 1 keeps a smaller reported scale from
  // shrinking the page.
  const double scale = std::max(1.0, parent->GetView()->BackingScaleFactor());
  LayoutScrollContent(static_cast<int>(x * scale), static_cast<int>(y * scale),
                      static_cast<int>(width * scale), static_cast<int>(height * scale));
  LoadControls();
  shown = true;
  BindViewToWindow(*GetView(), this);
}

// Returns false so that a ValidatePage can show the tip at the faulty control and fail in a single
// return statement.
bool ReceiveOptionsPage::Refuse(int id, const char* text) {
  ::ShowBubbleTip(this, &bubbleTip, id, text);
  return false;
}

// Used for addresses, names and paths; passwords are read directly because trimming could change
// them.
std::string ReceiveOptionsPage::TrimmedText(int id) {
  std::string text;
  GetTextInputText(this, id, &text);
  return Trim(text);
}

// Makes the page objects without any views; those come with Create. All the pages share the one
// record, which the caller keeps alive.
ReceiveMethodPageSet::ReceiveMethodPageSet(LWindow*, IncomingSource* record)
    : record_(record),
      choice_(std::make_unique<MethodChoicePage>(record, this)),
      server_(std::make_unique<ServerPage>(record)),
      ftp_(std::make_unique<FtpPage>(record)),
      folder_(std::make_unique<FolderPage>(record)) {}

// Removes the views while the page objects still exist, since the members are destroyed only after
// this body has run.
ReceiveMethodPageSet::~ReceiveMethodPageSet() {
  Destroy();
}

void ReceiveMethodPageSet::Create(LWindow* parent, int x, int y, int width, int height) {
  choice_->Build(parent, x, y, width, kChoiceHeight);
  // With y = 10 and height = 400 the options start at 10 + 60 + 6 = 76 and get 400 - 66 = 334, so
  // the choice page, the gap and the options together fill the given height.
  const int top = y + kChoiceHeight + kChoiceGap;
  for (ReceiveOptionsPage* page : {server_.get(), ftp_.get(), folder_.get()})
    page->Build(parent, x, top, width, height - (top - y));
  // The three option pages were built on the same rectangle, so this call is what leaves just one
  // of them visible.
  ShowChosenOptions();
}

// Gives null for the value that stands for no choice. The loops in this class pass only the three
// real methods and so use the result without a check.
ReceiveOptionsPage* ReceiveMethodPageSet::OptionsPage(uint32_t method) const {
  switch (method) {
    case kReceiveFromServer:
      return server_.get();
    case kReceiveFromFtp:
      return ftp_.get();
    case kReceiveFromFolder:
      return folder_.get();
    default:
      return nullptr;
  }
}

void ReceiveMethodPageSet::ShowChosenOptions() {
  for (uint32_t method : {kReceiveFromServer, kReceiveFromFtp, kReceiveFromFolder}) {
    ReceiveOptionsPage* page = OptionsPage(method);
    // A page without a view is skipped, so the call does no harm before Create. If the record
    // holds no real method, all three pages are hidden.
    if (page->GetView())
      page->ShowWindow(method == record_->method);
  }
}

bool ReceiveMethodPageSet::Validate() {
  (void)choice_->ValidatePage(true);
  // The choice page has just stored the checked method, so this sees the current state of the
  // buttons. The test relies on kReceiveFromFolder being the highest method value.
  if (record_->method > kReceiveFromFolder) {
    ShowMessage(choice_.get(), "Please select a transfer method.", "Tarvel");
    return false;
  }
  // Goes through the unchosen pages too, so that their input reaches the record and is not lost
  // when the user picks another method. The first refusal ends the loop: pages before it have
  // already written their fields, and pages after it have not.
  for (uint32_t method : {kReceiveFromServer, kReceiveFromFtp, kReceiveFromFolder}) {
    if (!OptionsPage(method)->ValidatePage(record_->method == method))
      return false;
  }
  return true;
}

// Touches only pages that have a view, so it can run on a set that was never created; the
// destructor depends on that.
void ReceiveMethodPageSet::Destroy() {
  for (ReceiveOptionsPage* page : {choice_.get(), server_.get(), ftp_.get(), folder_.get()}) {
    if (page && page->GetView())
      LEmbeddedWindow::Destroy(*page);
  }
}

void InstallReceiveMethodOptions() {
  // A static object, because Install receives its address and it has to stay valid after this
  // function returns.
  static TransferReceiveMethodOptions options;
  ReceiveMethodOptions::Install(&options);
}
