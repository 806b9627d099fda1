// The connection test of the FTP options page and its upload test: each step adds a line to the
// report that the page shows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/result/operation_result.h"
#include "platform/system/text_encoding_xattr.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_logon_failure.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/ftp/ftp_test_report.h"
#include "transfer/net/net_socket.h"

namespace {

// The check comes before a name is added: twenty entries are all shown without a mark, and a
// twenty-first brings "[More...]" instead of its name.
constexpr int kMaxNamesShown = 20;
// Sent without its terminating zero, so the file holds 4 bytes.
constexpr char kTestFileContents[] = "Test";

// Moves the progress bar and, unless `status` is null, replaces the status text. Without a wait
// interface it does nothing, so callers need no check of their own.
void Step(LWaitInterface* wait, double fraction, const char* status) {
  if (!wait)
    return;
  wait->SetProgress(fraction);
  if (status)
    wait->SetStatusText(status, 0);
}

// `format` must hold exactly one %s and no other conversion. A line longer than 1023 bytes is cut.
void AddLine(FtpTestReport* report, const char* format, const char* argument) {
  char line[1024];
  snprintf(line, sizeof line, format, argument);
  report->text += line;
}

// A small text file in the temporary folder, private to the user; its path in `path`.
bool MakeTestFile(char* path, size_t size) {
  const char* folder = getenv("TMPDIR");
  if (!folder || !*folder)
    folder = "/tmp";
  // snprintf returns the length it would have needed, so a result of `size` or more means that the
  // path was cut and has lost part of the XXXXXX ending that mkstemp requires.
  if (snprintf(path, size, "%s/0XXXXXX", folder) >= int(size))
    return false;
  // mkstemp writes the name it chose over the six X characters, so `path` names the real file from
  // here on.
  const int fd = mkstemp(path);
  if (fd < 0)
    return false;
  // A short write counts as a failure as well, since the count must match all 4 bytes.
  const bool written = write(fd, kTestFileContents, sizeof kTestFileContents - 1) ==
                       ssize_t(sizeof kTestFileContents - 1);
  // The encoding mark is set by path after the close, and its failure does not fail the test.
  close(fd);
  (void)sys::SetTextEncodingXattr(path, "UTF-8");
  // The caller removes the file only after a true result, so a half-written one has to go here.
  if (!written)
    unlink(path);
  return written;
}

}  // namespace

// Runs the steps in order on one connection and stops at the first that fails, except that a
// failed listing does not end the test. A cancel returns at once without setting an outcome, so
// `outcome` has a meaning only when the result is not kResultCancelled. On success the connection
// stays logged on and in the tested folder, which UploadTest relies on.
int FtpClient::TestConnection(LWaitInterface* wait,
                              NetSocket* socket,
                              const FtpSettings& settings,
                              FtpTestReport* report) {
  report->server = settings.server;
  report->user = settings.user;
  report->folder = settings.folder;
  // Later steps append to the text, so lines of an earlier run must go first.
  report->text.clear();
  Step(wait, 0.01, "Testing FTP...");
  Step(wait, 0.1, "Testing Server...");
  FtpLogOnTrace trace;
  int result = FtpConnectControl(wait, socket, settings.server, settings.secure,
                                 settings.implicitTls, &trace);
  if (result == kResultCancelled)
    return result;
  // The steps are ordered, so a failure at kResolve or kConnect means that the server was not
  // reached. An implicit TLS handshake that fails has step kTlsHandshake, which is past kConnect:
  // the server is then reported as OK and the failure is told below as one of the log-on.
  if (result != kResultDone && trace.step <= FtpLogOnTrace::kConnect) {
    // "Unable to connect to server ...", with why.
    report->text += FtpLogOnFailureText(settings.server, *socket, trace, "");
    report->outcome = FtpTestReport::kConnectFailed;
    return result;
  }
  AddLine(report, "Server \"%s\" is OK.\r\n", settings.server);

  // Skipped after a failed handshake, which keeps its result and trace for the log-on report.
  if (result == kResultDone) {
    Step(wait, 0.2, "Logon...");
    result = FtpLogOnConnected(wait, socket, settings.user, settings.password, settings.secure,
                               settings.implicitTls, &trace);
  }
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    // The user-and-password text comes only when the server refused them.
    char refused[600];
    snprintf(refused, sizeof refused, "Unable to logon with username \"%s\" or entered password.",
             settings.user.c_str());
    report->text += FtpLogOnFailureText(settings.server, *socket, trace, refused);
    report->outcome = FtpTestReport::kLogonFailed;
    return result;
  }
  report->text += "Logon details are OK.\r\n";

  // With no folder set, the test stays in the directory that the server chose at log-on.
  if (!settings.folder.IsEmpty()) {
    Step(wait, 0.3, "Change directory...");
    char command[512];
    // If the command cannot be formatted, nothing is sent and no new failure is noted. Forgetting
    // the old one keeps FtpFailureCauseText from giving an earlier step's cause for this one.
    FtpForgetFailure(socket);
    result = FormatCommand(command, sizeof command, "CWD %s\r\n", settings.folder)
                 ? SendCommand(wait, socket, command)
                 : kResultFailed;
    if (result == kResultCancelled)
      return result;
    if (result != kResultDone) {
      AddLine(report, "Unable to change to the directory \"%s\".", settings.folder);
      report->text += FtpFailureCauseText(*socket, settings.server);
      report->outcome = FtpTestReport::kChangeFolderFailed;
      // The failure is already in the report.
      return kResultFailed;
    }
    report->text += "Directory changed OK.\r\n";
  }

  Step(wait, 0.4, "Get directory...");
  LShortString current;
  result = GetCurrentDirectory(wait, socket, &current);
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    report->text += "Unable to get the current directory.\r\n";
    report->outcome = FtpTestReport::kCurrentFolderUnreadable;
    return result;
  }
  AddLine(report, "Current directory is: %s\r\n", current);

  Step(wait, 0.5, "Get listing...");
  report->text += "Contains:";
  FtpDirListing listing;
  // Only a cancel ends the test here. After a failure the loop shows whatever entries the listing
  // holds, and `passiveFailed` below decides how the passive step is marked.
  result = ListDirectory(wait, socket, "*", &listing);
  if (result == kResultCancelled)
    return result;
  int shown = 0;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next()) {
    if (strcmp(entry->name, ".") == 0 || strcmp(entry->name, "..") == 0)
      continue;
    if (!entry->kindKnown) {
      uint8_t kind = kFtpKindUnknown;
      if (GetEntryKind(wait, socket, entry->name, &kind) == kResultDone) {
        entry->SetDirectory(kind == kFtpKindFolder);
        entry->isLink = kind == kFtpKindLink;
        entry->kindKnown = true;
      }
    }
    if (shown == kMaxNamesShown) {
      report->text += "[More...]";
      break;
    }
    AddLine(report, " %s", entry->name);
    ++shown;
  }
  // Counts names shown, not entries, so a folder that lists only "." and ".." is reported as
  // having no files.
  if (shown == 0)
    report->text += " [no files]";
  report->text += "\r\n";
  if (listing.passiveFailed) {
    report->text += "Passive Connection Failed!\r\n";
    report->text +=
        "See the help article about passive mode: the server or a firewall may block the data "
        "connection.\r\n";
    report->passive = FtpTestReport::kStepFailed;
  } else {
    report->passive = FtpTestReport::kStepPassed;
  }
  report->outcome = FtpTestReport::kAllPassed;
  return kResultDone;
}

// Goes on from where TestConnection ends: the file is stored under kTestFileName in the directory
// it left current, then deleted there by the same name. The later steps need the earlier ones, so
// each failure ends the test.
int FtpClient::UploadTest(LWaitInterface* wait,
                          NetSocket* socket,
                          const FtpSettings& settings,
                          FtpTestReport* report) {
  int result = TestConnection(wait, socket, settings, report);
  if (result != kResultDone)
    return result;
  // TestConnection returns kResultDone even when the passive connection failed, so that has to be
  // asked separately before an upload, which needs a data connection too.
  if (report->passive == FtpTestReport::kStepFailed)
    return kResultFailed;
  Step(wait, 0.8, "Upload test...");
  char path[4096];
  if (!MakeTestFile(path, sizeof path)) {
    report->text += " Unable to upload to the server.";
    report->outcome = FtpTestReport::kUploadFailed;
    report->upload = FtpTestReport::kStepFailed;
    return kResultFailed;
  }
  LShortString reply;
  result = Upload(wait, socket, kTestFileName, path, &reply, false);
  // Removed before the result is looked at, so the local file goes after success, failure and
  // cancel alike.
  unlink(path);
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    report->text += " Unable to upload to the server.";
    report->outcome = FtpTestReport::kUploadFailed;
    report->upload = FtpTestReport::kStepFailed;
    return result;
  }
  // Marked before the deletion starts, so a failure to delete still leaves the upload shown as
  // passed.
  report->upload = FtpTestReport::kStepPassed;
  report->text += "File uploaded OK.\r\n";
  Step(wait, 0.9, "Deleting file...");
  char command[64];
  if (!FormatCommand(command, sizeof command, "DELE %s\r\n", kTestFileName))
    return kResultFailed;
  result = SendCommand(wait, socket, command);
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    report->text += "Unable to delete from server.";
    report->outcome = FtpTestReport::kDeleteFailed;
    report->deletion = FtpTestReport::kStepFailed;
    return result;
  }
  report->deletion = FtpTestReport::kStepPassed;
  report->text += "File deleted OK.\r\n";
  // The null status moves the bar to its end and leaves the last text in place.
  Step(wait, 1.0, nullptr);
  return kResultDone;
}
