/*
 * Runs a background thread that rewrites the status files after a change is signalled and copies
 * them to the incoming sources. Notify sets the signal; WaitForBurst waits for it and then for a
 * quiet spell, so a run of changes costs one round. WriteAndCopy then collects and writes the
 * files, and CopyToSources takes the folder and FTP sources in turn. A failed round is not retried
 * by itself, since the next change repeats all of it.
 */
#include "transfer/status/status_sync_thread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/files/file_copy.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_logon_failure.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"
#include "transfer/status/status_files.h"

namespace {

// Recorder users of the source read the copies.
constexpr mode_t kCopyMode = 0644;

std::string HostName() {
  // The size passed on is one less than the zeroed buffer, so the name stays terminated even when
  // it is cut.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0)
    host[0] = 0;
  return host;
}

// The status folder's files.
std::vector<std::string> StatusFileNames(const char* statusFolder) {
  std::vector<std::string> names;
  DirIterator it;
  for (bool more = it.Open(statusFolder, "*.sta"); more; more = it.NextMatch())
    names.emplace_back(it.Name());
  return names;
}

}  // namespace

StatusSyncThread& StatusSyncThread::CreateInstance() {
  static StatusSyncThread* instance = new StatusSyncThread();  // lives as long as the process
  return *instance;
}

// Only marks the change and returns; the work is done on the thread, which resets the signal
// itself.
void StatusSyncThread::Notify() {
  CreateInstance().changeSignal_.Set();
}

// The thread must end here, before changeSignal_, which Run waits on, is destroyed.
StatusSyncThread::~StatusSyncThread() {
  StopAndWait();
}

int StatusSyncThread::WaitForBurst(LWaitInterface* wait) {
  for (;;) {
    // A time-out is no event here: the loop just waits for another slice.
    const int result = wait->WaitFd(changeSignal_, kIdleSliceMs);
    if (result == kWaitCancelled)
      return kResultCancelled;
    if (result == kWaitReady)
      break;
  }
  for (;;) {
    // The reset comes before the wait, so a further change sets the signal again and starts the
    // quiet time anew; only a wait that runs out ends the burst. A change that arrives later,
    // while the files are being written, stays set and brings on the next round.
    changeSignal_.Reset();
    const int result = wait->WaitFd(changeSignal_, kQuietMs);
    if (result == kWaitCancelled || wait->IsCancelled())
      return kResultCancelled;
    if (result != kWaitReady)
      return kResultDone;
  }
}

void StatusSyncThread::Run() {
  SetCurrentThreadTag(kThreadName);
  while (WaitForBurst(this) == kResultDone)
    (void)WriteAndCopy(this);  // failures wait for the next change
}

int StatusSyncThread::WriteAndCopy(LWaitInterface* wait) {
  const char* folder = StoreSettings::Instance().otherFolder;
  // Without a status folder there is nowhere to write the files or copy them from.
  if (!*folder)
    return kResultFailed;
  // Writing must wait for a complete list: after a cancelled collection it would replace the files
  // with ones that lack entries.
  std::vector<StatusSender> senders;
  if (StatusFiles::CollectStatus(wait, &senders) != kResultDone ||
      StatusFiles::WriteStatusFiles(wait, folder, senders) != kResultDone)
    return kResultCancelled;
  return CopyToSources(wait, folder);
}

int StatusSyncThread::CopyToSources(LWaitInterface* wait, const char* statusFolder) {
  const int count = IncomingSourceCount();
  for (int i = 0; i < count; ++i) {
    if (wait->IsCancelled())
      return kResultCancelled;
    const std::string section = IncomingSectionName(i);
    switch (IncomingSourceType(section.c_str())) {
      case kIncomingTypeFolder:
        CopyToFolder(wait, statusFolder, section.c_str());
        break;
      case kIncomingTypeFtp:
        CopyToFtp(wait, statusFolder, section.c_str());
        break;
      default:
        break;
    }
  }
  return kResultDone;
}

void StatusSyncThread::CopyToFolder(LWaitInterface* wait,
                                    const char* statusFolder,
                                    const char* section) {
  const std::string target = ReadIncomingFolder(section);
  if (target.empty())
    return;
  // The host goes into the copy's name: "s0000042.sta" becomes "s0000042-desk.sta" on a machine
  // named desk, so machines with different names can share a source without overwriting each
  // other's files.
  const std::string host = HostName();
  for (const std::string& name : StatusFileNames(statusFolder)) {
    CopyRequest request;
    char path[kPathSize];
    if (!PathJoin(path, statusFolder, name.c_str(), ""))
      continue;
    request.source.Copy(path);
    const std::string copy = StatusFiles::CopyName(name.c_str(), host.c_str());
    // From here on `path` names the destination, so the unlink and chmod below act on the copy and
    // not on the status folder's own file.
    if (!PathJoin(path, target.c_str(), copy.c_str(), ""))
      continue;
    request.destination.Copy(path);
    unlink(path);
    const int result = CopyFileWithProgress(wait, request);
    if (result == kResultDone)
      chmod(path, kCopyMode);
    // The next change writes every file again; the log tells why this one is missing.
    else if (result == kResultFailed)
      Log::Printf(kNotCopiedLog, copy.c_str(), target.c_str(),
                  FolderFaultText(target, request.source.c_str()).c_str());
  }
}

void StatusSyncThread::CopyToFtp(LWaitInterface* wait,
                                 const char* statusFolder,
                                 const char* section) {
  const FtpSettings settings = ReadIncomingFtpSettings(section);
  const char* server = settings.server.c_str();
  NetSocket socket;
  FtpLogOnTrace trace;
  const int logon = FtpClient::Logon(wait, &socket, settings.server, settings.user,
                                     settings.password, settings.secure, false, &trace);
  if (logon != kResultDone) {
    if (logon == kResultFailed) {
      const std::string refused = std::string("Unable to logon to ftp server \"") + server +
                                  "\" with user name \"" + settings.user.c_str() +
                                  "\" and the entered password.";
      Log::Printf(kLogonFailedLog, FtpLogOnFailureText(server, socket, trace, refused).c_str());
    }
    return;
  }
  // Clears what the log-on left behind, so that a failure found below belongs to the folder
  // change.
  FtpForgetFailure(&socket);
  // With no folder set, the files go to the directory the log-on starts in.
  if (settings.folder.IsEmpty() || FtpClient::ChangeDirectory(wait, &socket, settings.folder)) {
    const std::string host = HostName();
    for (const std::string& name : StatusFileNames(statusFolder)) {
      char path[kPathSize];
      if (!PathJoin(path, statusFolder, name.c_str(), ""))
        continue;
      const std::string copy = StatusFiles::CopyName(name.c_str(), host.c_str());
      LShortString reply;
      // Cleared for each file, so that the log does not show an earlier file's failure for this
      // one.
      FtpForgetFailure(&socket);
      const int result = FtpClient::Upload(wait, &socket, copy.c_str(), path, &reply, false);
      // Ends the uploads but not the function: the session is still closed below.
      if (result == kResultCancelled)
        break;
      // The next change writes every file again; the log tells why this one is missing, with the
      // command that failed and the server's reply.
      if (result == kResultFailed)
        Log::Printf(
            kNotStoredLog, server, copy.c_str(),
            FtpLastFailure(socket).empty() ? reply.c_str() : FtpLastFailure(socket).c_str());
    }
  } else if (FtpLastFailureUnanswered(socket)) {
    // A server that closed the connection or went silent refused no folder.
    Log::Printf(kLogonFailedLog, FtpUnansweredText(socket, server).c_str());
  } else if (!wait->IsCancelled()) {
    // Reached only when the failure was not an unanswered command and nobody cancelled, since a
    // cancelled command says nothing about the folder.
    Log::Printf(kNoFolderLog, settings.folder.c_str(), server);
  }
  (void)FtpClient::SendCommand(wait, &socket, "QUIT\r\n");
  socket.Close();
}
