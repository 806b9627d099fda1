#include "transfer/forward/dictation_forward.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/app_data_folders.h"
#include "core/files/app_folders.h"
#include "core/files/file_copy.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/settings/settings_registry.h"
#include "core/threads/forwarding_wait.h"
#include "core/threads/wait_interface.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "transfer/dispatch/send_failure_log.h"
#include "transfer/forward/dct_copy_writer.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_logon_failure.h"
#include "transfer/mail/dictation_send.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"
#include "transfer/status/status_sync_thread.h"

namespace {

// A copy in a send folder is for another person to pick up: readable as the user's umask allows.
constexpr mode_t kSentCopyMode = 0666;
// Names tried in a send folder that other writers fill at the same time.
constexpr int kFreeNameAttempts = 100;

// The FTP conversation reports through this, so that the client's own texts stay out and the
// failure is reported once, in forwarding's words.
class QuietWait final : public LForwardingWait {
 public:
  using LForwardingWait::Sleep;
  using LForwardingWait::WaitFd;
  using LForwardingWait::WaitFds;

  explicit QuietWait(LWaitInterface* wrapped) : LForwardingWait(wrapped) {}
  bool Sleep(int ms) override { return wrapped_->Sleep(ms); }
  int WaitFd(LPipePair pair, int ms) override { return wrapped_->WaitFd(pair, ms); }
  int WaitFds(LPollSet* set, int ms) override { return wrapped_->WaitFds(set, ms); }
  void ReportMessage(const char*) override {}
  void SetStatusText(const char* text, int line) override { wrapped_->SetStatusText(text, line); }
  void SetProgress(double fraction) override { wrapped_->SetProgress(fraction); }
};

std::string SendString(const char* name, const char* defaultValue) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSendSection, name, defaultValue, value);
  return value;
}

int Fail(LWaitInterface* progress, const std::string& text) {
  progress->ReportMessage(text.c_str());
  return kResultFailed;
}

// "server/directory" as a status names an FTP destination: one slash between the two, also for a
// directory given from the root ("/", "/in").
std::string ServerAndDirectory(const std::string& server, const std::string& directory) {
  return !directory.empty() && directory[0] == '/' ? server + directory : server + "/" + directory;
}

// Where a forward by `method` goes, as the status and the daily log name it.
std::string ForwardDestination(int method) {
  switch (method) {
    case kForwardByEmail:
      return SendString("EmailTo", "");
    case kForwardToFolder: {
      char documents[kPathSize] = {};
      if (!GetDocumentsFolder(documents))
        documents[0] = 0;
      return SendString("Folder", documents);
    }
    default:
      return ServerAndDirectory(SendString("FtpServer", ""), SendString("FtpDirectory", "/"));
  }
}

// Uploads `path` as `remoteName` through a temporary name beside it, renamed once complete, so
// that an upload cut short never leaves a partial file under the name the receiver takes; a failed
// upload or rename deletes the temporary. `*failure` tells what failed (FtpLastFailure), and
// `*cause` its cause as the user is told it (FtpFailureCauseText) at `server`.
int UploadThroughTemporary(LWaitInterface* wait,
                           NetSocket* socket,
                           const std::string& server,
                           const std::string& remoteName,
                           const char* path,
                           std::string* failure,
                           std::string* cause) {
  const std::string temporary = remoteName + ".part";
  LShortString reply;
  FtpForgetFailure(socket);
  int result = FtpClient::Upload(wait, socket, temporary.c_str(), path, &reply, false);
  if (result == kResultDone)
    result = FtpClient::Rename(wait, socket, temporary.c_str(), remoteName.c_str());
  *failure = FtpLastFailure(*socket);
  *cause = FtpFailureCauseText(*socket, server.c_str());
  if (result != kResultDone && socket->IsOpen())
    (void)FtpClient::SendNamedCommand(nullptr, socket, "DELE %s\r\n", temporary.c_str());
  return result;
}

// `*detail` tells what the server answered, or what happened instead, where a step after the
// log-on failed.
int ForwardByFtp(LWaitInterface* progress,
                 const char* path,
                 const char* fileName,
                 std::string* detail) {
  const std::string server = SendString("FtpServer", "");
  const std::string user = SendString("FtpUserName", "");
  const std::string directory = SendString("FtpDirectory", "/");
  char password[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetSecureString(kSendSection, "FtpPassword", password);
  const bool secure = SendString("FTPSecure", "0") == "1";

  progress->SetStatusText("Connecting to...", 0);
  QuietWait quiet(progress);
  NetSocket socket;
  FtpLogOnTrace trace;
  int result = FtpClient::Logon(&quiet, &socket, server.c_str(), user.c_str(), password, secure,
                                false, &trace);
  memset(password, 0, sizeof password);
  if (result != kResultDone) {
    if (result == kResultCancelled)
      return result;
    // The password is blamed only when the server refused the log-on; a connection refused or a
    // server that never spoke is told as such.
    const std::string refused = "Unable to logon to ftp server \"" + server +
                                "\" with user name \"" + user + "\" and the entered password.";
    return Fail(progress, FtpLogOnFailureText(server.c_str(), socket, trace, refused));
  }
  FtpForgetFailure(&socket);
  if (!FtpClient::ChangeDirectory(&quiet, &socket, directory.c_str())) {
    *detail = FtpLastFailure(socket);
    const std::string cause = FtpFailureCauseText(socket, server.c_str());
    const bool unanswered = FtpLastFailureUnanswered(socket);
    socket.Close();
    if (progress->IsCancelled())
      return kResultCancelled;
    // The folder is blamed only when the server refused it; a server that closed the connection
    // or went silent is told as such.
    if (unanswered)
      return Fail(progress, "FTP upload failed." + cause);
    return Fail(progress, "FTP upload failed because the directory \"" + directory +
                              "\" was not found on the server \"" + server + "\"." + cause);
  }
  std::string remoteName = fileName;
  for (char& c : remoteName) {
    if (c == ' ')
      c = '_';
  }
  std::string cause;
  result = UploadThroughTemporary(&quiet, &socket, server, remoteName, path, detail, &cause);
  if (result == kResultDone)
    (void)FtpClient::SendCommand(&quiet, &socket, "QUIT\r\n");
  socket.Close();
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone)
    return Fail(progress, "FTP upload of file \"" + remoteName + "\" failed." + cause);
  return kResultDone;
}

// The copy's failure names its cause where the folder or its disk tells it.
int ForwardToFolder(LWaitInterface* progress,
                    const std::string& folder,
                    const char* path,
                    const char* fileName) {
  const std::string failure = std::string("Unable to copy the file \"") + fileName +
                              "\" into the send folder \"" + folder + "\".";
  if (folder.empty())
    return Fail(progress, failure);
  CopyRequest request;
  request.source.Copy(path);
  request.existing = ReplacementFile::ExistingFile::kKeep;
  request.newFileMode = kSentCopyMode;
  // A file of the same name, forwarded earlier or by someone else, stays: the copy takes the next
  // free name, and again when another writer takes that name first.
  for (int attempt = 0; attempt < kFreeNameAttempts; ++attempt) {
    char target[kPathSize];
    if (!PathNextFreeName(target, folder.c_str(), fileName))
      break;
    request.destination.Copy(target);
    const int result = CopyFileWithProgress(progress, request);
    if (result == kResultCancelled || result == kResultDone)
      return result;
    if (!FileExists(target))
      break;
  }
  return Fail(progress, failure + FolderFaultText(folder, path));
}

// `*cause` tells what happened when the send failed without a message of its own (SmtpSendMail).
int ForwardByEmail(LWaitInterface* progress,
                   Dictation* record,
                   const std::string& to,
                   const char* path,
                   const char* fileName,
                   std::string* cause) {
  ApplyEmailFirstUseDefaults();
  char from[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Email", "ReplyToEmail", "", from);
  char senderName[kPathSize] = {};
  char senderEmail[kPathSize] = {};
  record->GetString(Dictation::kFileSection, "sendername", "Unknown", senderName);
  record->GetString(Dictation::kFileSection, "senderemail", "", senderEmail);
  const std::string body =
      std::string("The attached file is a REDIRECT / FORWARD dictation.\r\n\r\nFile:  ") +
      fileName + "\r\nFrom:  " + senderName + "\r\nEmail:  " + senderEmail +
      "\r\n\r\nPlease open the attached file to load the file into Tarvel.\r\n\r\nYou must have "
      "Tarvel installed to open the file. Tarvel can be downloaded free at " +
      kForwardDownloadAddress + ".";
  const char* attachments[] = {path};
  EmailMessage message;
  message.To = to.c_str();
  message.From = from;
  message.Subject = kForwardSubject;
  message.Body = body.c_str();
  message.Attachments = attachments;
  message.AttachmentCount = 1;
  return EmailDictation(progress, message, cause);
}

// Sends the DCT copy at `path` by `method` to `destination` (ForwardDestination) and notes there
// where it went. `*handedOver` tells whether the desktop mail program took the copy as an
// attachment, which it reads only when the user sends the message; `*detail` what the server
// answered to a failed step, or what happened instead, where known (by e-mail: what happened when
// the send failed without a message of its own).
int SendDctCopy(LWaitInterface* progress,
                Dictation* record,
                int method,
                const std::string& destination,
                const char* path,
                bool* handedOver,
                std::string* detail) {
  const char* separator = strrchr(path, '/');
  const char* fileName = separator ? separator + 1 : path;
  std::string status = "Forwarded to ";
  int result = kResultFailed;
  switch (method) {
    case kForwardByEmail:
      // The desktop mail program only takes the message; the user sends it from there.
      if (EmailGoesToMailProgram())
        status = "Handed to the mail program for ";
      result = ForwardByEmail(progress, record, destination, path, fileName, detail);
      *handedOver = result == kResultDone && EmailGoesToMailProgram();
      break;
    case kForwardToFolder:
      result = ForwardToFolder(progress, destination, path, fileName);
      break;
    default:
      result = ForwardByFtp(progress, path, fileName, detail);
      break;
  }
  if (result != kResultDone)
    return result;
  record->WriteString(Dictation::kFileSection, "status", (status + destination).c_str());
  record->Save();
  StatusSyncThread::Notify();
  return kResultDone;
}

}  // namespace

bool ForwardFileName(const Dictation& record, const char* fileNameTemplate, char* out) {
  char expanded[kPathSize] = {};
  record.ExpandFileNameTemplate(expanded, fileNameTemplate);
  char safe[kPathSize] = {};
  if (!PathToSafeFileName(expanded, safe))
    return false;
  snprintf(out, kPathSize, "%s", safe);
  return true;
}

int ForwardDictation(LWaitInterface* progress, Dictation* record, const char* fileNameTemplate) {
  const int method = SettingsRegistry::GetUserInt(kSendSection, "SendMethod", 0);
  const std::string destination = ForwardDestination(method);
  SendFailureLog log(progress, "Forwarding", *record);
  char name[kPathSize] = {};
  char temp[kPathSize] = {};
  char path[kPathSize] = {};
  if (!ForwardFileName(*record, fileNameTemplate, name) || !MakeAppDataSubfolder("Temp", temp) ||
      !PathJoin(path, temp, name, ".dct"))
    return log.Finish(Fail(&log, kDctCopySaveFailed), destination);
  int result = WriteDictationDctCopy(&log, record, path);
  bool handedOver = false;
  std::string detail;
  if (result == kResultDone)
    result = SendDctCopy(&log, record, method, destination, path, &handedOver, &detail);
  // A mail server that went silent or closed the connection fails the send without a message of
  // its own: the user is told so, with what happened.
  if (result == kResultFailed && method == kForwardByEmail) {
    if (!log.Reported())
      (void)Fail(&log, EmailNotSentText(detail));
    detail.clear();  // the message tells it
  }
  // The copy served this forward alone; the mail program still needs the one it was handed.
  if (!handedOver)
    unlink(path);
  return log.Finish(result, destination, detail);
}
