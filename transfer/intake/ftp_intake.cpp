#include "transfer/intake/ftp_intake.h"

#include <errno.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "core/files/file_system.h"
#include "core/text/short_string.h"
#include "core/threads/wait_interface.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/incoming_files.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_logon_failure.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/intake_failure_log.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"

namespace {

// Writes the formatted text to the daily log; the next pass tries again.
void LogFormatted(const char* format, const char* a, const char* b, const char* c = "") {
  char text[2048];
  std::snprintf(text, sizeof text, format, a, b, c);
  IntakeFailureLog::Write(text);
}

// What the server's connection says failed last; a failure with no note of its own (a local file
// that could not be made) says so.
std::string FailureOf(const NetSocket& socket) {
  const std::string& failure = FtpLastFailure(socket);
  return failure.empty() ? "a local step failed" : failure;
}

// Downloads `remote` to `local`; a download that fails takes its "name: nn%" off the status line
// and is written to the daily log. `listed`, when given, is remembered as pending in `taken` once
// the download is whole on the disk and before it takes its name (TakenFtpFiles), and forgotten
// again when it then fails to.
int DownloadForIntake(LWaitInterface* wait,
                      NetSocket* socket,
                      const char* remote,
                      const char* local,
                      const FtpIntakeSource& source,
                      const FtpDirEntry* listed = nullptr,
                      TakenFtpFiles* taken = nullptr) {
  FtpForgetFailure(socket);
  bool recorded = false;
  std::function<void(const char*)> record;
  if (listed && taken) {
    record = [&](const char* wholePath) {
      const char* slash = strrchr(wholePath, '/');
      taken->AddPending(*listed, slash ? slash + 1 : wholePath);
      recorded = true;
    };
  }
  const int result = FtpClient::Download(wait, socket, remote, local, nullptr, record);
  if (result != kResultDone && recorded)
    taken->Forget(*listed);
  if (result != kResultDone)
    wait->SetStatusText("", 0);
  if (result == kResultFailed) {
    LogFormatted(FtpIntake::kNotFetchedText, source.server.c_str(), remote,
                 FailureOf(*socket).c_str());
    // The typist can make room; the next pass fetches the file again.
    const int localError = FtpLocalWriteError(*socket);
    if (localError == ENOSPC || localError == EDQUOT)
      wait->ReportMessage(kDiskFull);
  }
  return result;
}

// Renames `from` to `to` on the server; a refusal goes to the daily log with `format` (server,
// the name, what failed).
int RenameForIntake(LWaitInterface* wait,
                    NetSocket* socket,
                    const char* from,
                    const char* to,
                    const char* format,
                    const FtpIntakeSource& source) {
  FtpForgetFailure(socket);
  const int result = FtpClient::Rename(wait, socket, from, to);
  if (result == kResultFailed)
    LogFormatted(format, source.server.c_str(), from, FailureOf(*socket).c_str());
  return result;
}

// Whether `name` ends with `suffix`, compared in ASCII lower case as the server's listing is
// matched elsewhere.
bool EndsWithNoCase(const char* name, const std::string& suffix) {
  const size_t length = strlen(name);
  return length >= suffix.size() &&
         strncasecmp(name + length - suffix.size(), suffix.c_str(), suffix.size()) == 0;
}

// Whether the pass may still take `entry`: not a folder, not taken before, not fetched already.
bool Takeable(const FtpDirEntry& entry, const FtpIntakeSource& source) {
  return !source.taken.Contains(entry) && !source.gone.count(&entry);
}

// Reports the formatted message, with `said` (the server's reply, ServerSaidText) after it; the
// intake thread writes it to the daily log.
void ReportFormatted(LWaitInterface* wait,
                     const char* format,
                     const char* a,
                     const char* b = "",
                     const std::string& said = "") {
  char text[2048];
  std::snprintf(text, sizeof text, format, a, b);
  wait->ReportMessage((text + said).c_str());
}

// The message for a log-on that failed, in the words every FTP road uses for its cause; a refused
// user name or password in the intake's own, each with the server's reply. The intake thread
// writes it to the daily log.
void ReportLogOnFailure(LWaitInterface* wait,
                        const NetSocket& socket,
                        const FtpSettings& settings,
                        const FtpLogOnTrace& trace) {
  char refused[2048];
  std::snprintf(refused, sizeof refused, FtpIntake::kLogonFailedText, settings.server.c_str());
  wait->ReportMessage(FtpLogOnFailureText(settings.server.c_str(), socket, trace, refused).c_str());
}

// CWD to the source's folder; a refusal and a server that closed the connection or went silent
// get their own messages.
int ChangeToFolder(LWaitInterface* wait, NetSocket* socket, const FtpSettings& settings) {
  char command[512];
  uint16_t code = 0;
  LShortString replyText;
  FtpForgetFailure(socket);
  const int result =
      FtpClient::FormatCommand(command, sizeof command, "CWD %s\r\n", settings.folder)
          ? FtpClient::SendCommand(wait, socket, command, &replyText, &code)
          : kResultFailed;
  if (result != kResultFailed)
    return result;
  if (FtpLastFailureUnanswered(*socket)) {
    wait->ReportMessage(FtpUnansweredText(*socket, settings.server.c_str()).c_str());
  } else {
    ReportFormatted(wait, FtpIntake::kNoFolderText, settings.folder.c_str(), "",
                    code != 0 ? ServerSaidText(code, replyText.c_str()) : "");
  }
  return result;
}

}  // namespace

FtpIntakeSource::FtpIntakeSource(const FtpSettings& settings)
    : server(settings.server.c_str()), taken(settings) {}

std::string FtpIntake::HostTag() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0)
    host[0] = 0;
  MakeSafeHostTag(host);
  return host;
}

std::string FtpIntake::ClaimName(const char* name, const std::string& host) {
  const char* dot = strrchr(name, '.');
  if (!dot)
    return "";
  return std::string(name, dot - name) + "_" + dot + "_" + host;
}

int FtpIntake::Run(LWaitInterface* wait,
                   NetSocket* socket,
                   const FtpSettings& settings,
                   uint16_t budget,
                   const std::vector<std::string>& filter) {
  wait->SetStatusText(kStatusText, 0);
  socket->Close();
  FtpLogOnTrace trace;
  int result = FtpClient::Logon(wait, socket, settings.server, settings.user, settings.password,
                                settings.secure, false, &trace);
  if (result != kResultDone) {
    if (result == kResultFailed)
      ReportLogOnFailure(wait, *socket, settings, trace);
    socket->Close();
    return result;
  }
  if (!settings.folder.IsEmpty()) {
    result = ChangeToFolder(wait, socket, settings);
    if (result != kResultDone)
      return result;
  }
  if (filter.empty())
    return kResultDone;
  // One listing serves every type of the filter.
  FtpDirListing listing;
  FtpForgetFailure(socket);
  result = FtpClient::ListDirectory(wait, socket, "*", &listing);
  if (result == kResultFailed)
    LogFormatted(kNotListedText, settings.server.c_str(), FailureOf(*socket).c_str());
  if (result != kResultDone)
    return result;
  FtpIntakeSource source(settings);
  for (const std::string& extension : filter) {
    bool fetched = false;
    if (budget == 1)
      result = FetchOldest(wait, socket, &listing, extension.c_str(), &fetched, &source);
    else
      result = FetchAll(wait, socket, listing, extension.c_str(), &budget, &source);
    // A connection that lost a reply serves this pass no further.
    if (result == kResultCancelled ||
        (result == kResultFailed && FtpLastFailureUnanswered(*socket)))
      return result;
    if (fetched)
      break;
  }
  if (!source.deleteRefusal.empty())
    ReportFormatted(wait, kDeleteRefusedText, settings.server.c_str(),
                    source.deleteRefusal.c_str());
  return kResultDone;
}

int FtpIntake::QueueAndDelete(LWaitInterface* wait,
                              NetSocket* socket,
                              const char* local,
                              const char* remoteName,
                              const FtpDirEntry& listed,
                              FtpIntakeSource* source) {
  // The copy keeps the dictation from here: its name is on the disk before the server's copy
  // goes, and it is queued whatever the server says to the DELE.
  if (!SyncFolderOf(local)) {
    unlink(local);
    source->taken.Forget(listed);
    return kResultFailed;
  }
  QueueIntakeFile(local, true);
  return DeleteTaken(wait, socket, remoteName, listed, source);
}

int FtpIntake::DeleteTaken(LWaitInterface* wait,
                           NetSocket* socket,
                           const char* remoteName,
                           const FtpDirEntry& listed,
                           FtpIntakeSource* source) {
  source->gone.insert(&listed);
  FtpForgetFailure(socket);
  uint16_t code = 0;
  const int result = FtpClient::SendNamedCommand(wait, socket, "DELE %s\r\n", remoteName, &code);
  if (result == kResultDone) {
    source->taken.Forget(listed);
    return result;
  }
  if (code == 0)
    return result;  // unanswered: still pending, the next pass asks again
  // A file the server keeps would load again on every pass.
  source->taken.Add(listed);
  if (result == kResultFailed && source->deleteRefusal.empty())
    source->deleteRefusal = FailureOf(*socket);
  return result;
}

int FtpIntake::DeletePending(LWaitInterface* wait,
                             NetSocket* socket,
                             const FtpDirListing& listing,
                             const char* extension,
                             FtpIntakeSource* source) {
  for (FtpDirEntry* entry : FilesOfType(listing, extension)) {
    if (!source->taken.IsPending(*entry) || source->gone.count(entry))
      continue;
    if (DeleteTaken(wait, socket, entry->name, *entry, source) == kResultCancelled)
      return kResultCancelled;
  }
  return kResultDone;
}

int FtpIntake::FetchAll(LWaitInterface* wait,
                        NetSocket* socket,
                        const FtpDirListing& listing,
                        const char* extension,
                        uint16_t* budget,
                        FtpIntakeSource* source) {
  source->taken.ForgetUnlisted(listing, extension);
  if (DeletePending(wait, socket, listing, extension, source) == kResultCancelled)
    return kResultCancelled;
  for (FtpDirEntry* entry : FilesOfType(listing, extension)) {
    if (*budget < 1)
      break;
    if (!Takeable(*entry, *source))
      continue;
    char local[kPathSize];
    if (!FreeIncomingPath(entry->name, local))
      continue;
    // A download that fails leaves no file: it is written under a hidden name until complete.
    int result =
        DownloadForIntake(wait, socket, entry->name, local, *source, entry, &source->taken);
    if (result == kResultDone)
      result = QueueAndDelete(wait, socket, local, entry->name, *entry, source);
    if (result == kResultCancelled)
      return result;
    // A connection that lost a reply cannot tell the next command its own.
    if (result == kResultFailed && FtpLastFailureUnanswered(*socket))
      return result;
    if (*budget != kFetchAll)
      --*budget;
  }
  return kResultDone;
}

int FtpIntake::FetchOldest(LWaitInterface* wait,
                           NetSocket* socket,
                           FtpDirListing* listing,
                           const char* extension,
                           bool* fetched,
                           FtpIntakeSource* source) {
  *fetched = false;
  const std::string host = HostTag();
  // Claims this host made and never finished go back under their own names first, but for those
  // downloaded whole, whose DELE is all that is left: another typist could take one in between.
  for (const FtpLeftoverClaim& claim : LeftoverClaims(*listing, extension, host)) {
    FtpDirEntry original = *claim.entry;
    CopyBounded(original.name, claim.original.c_str(), sizeof original.name);
    if (source->taken.IsPending(original)) {
      const std::string claimName = claim.entry->name;
      ShowRestored(listing, claim);  // listed as the list of taken files knows it
      if (DeleteTaken(wait, socket, claimName.c_str(), *claim.entry, source) == kResultCancelled)
        return kResultCancelled;
      continue;
    }
    const int result = RenameForIntake(wait, socket, claim.entry->name, claim.original.c_str(),
                                       kClaimNotRestoredText, *source);
    if (result == kResultCancelled)
      return result;
    if (result == kResultDone)
      ShowRestored(listing, claim);
  }

  source->taken.ForgetUnlisted(*listing, extension);
  if (DeletePending(wait, socket, *listing, extension, source) == kResultCancelled)
    return kResultCancelled;
  std::vector<FtpTimedFile> files;
  for (FtpDirEntry* entry : FilesOfType(*listing, extension)) {
    if (!Takeable(*entry, *source))
      continue;
    FtpTimedFile file{entry, entry->modified, entry->hasTime};
    if (!file.hasTime) {
      const int result = FtpClient::GetModifiedTime(wait, socket, entry->name, &file.modified);
      if (result == kResultCancelled)
        return result;
      file.hasTime = result == kResultDone;
    }
    files.push_back(file);
  }
  OrderOldestFirst(&files);
  for (const FtpTimedFile& file : files) {
    std::string local;
    const int result =
        ClaimAndFetch(wait, socket, file.entry->name, &local, *source, file.entry, &source->taken);
    if (result == kResultCancelled)
      return result;
    if (result == kResultFailed && FtpLastFailureUnanswered(*socket))
      return result;  // out of step, as in FetchAll
    if (result == kResultDone) {
      *fetched = true;
      const std::string claim = ClaimName(file.entry->name, host);
      return QueueAndDelete(wait, socket, local.c_str(), claim.c_str(), *file.entry, source) ==
                     kResultCancelled
                 ? kResultCancelled
                 : kResultDone;
    }
  }
  return kResultDone;
}

std::vector<FtpDirEntry*> FtpIntake::FilesOfType(const FtpDirListing& listing,
                                                 const char* extension) {
  std::vector<FtpDirEntry*> files;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next()) {
    if (!(entry->kindKnown && entry->isDirectory) && EndsWithNoCase(entry->name, extension))
      files.push_back(entry);
  }
  return files;
}

std::vector<FtpLeftoverClaim> FtpIntake::LeftoverClaims(const FtpDirListing& listing,
                                                        const char* extension,
                                                        const std::string& host) {
  const std::string suffix = std::string("_") + extension + "_" + host;
  std::vector<FtpLeftoverClaim> claims;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next()) {
    const size_t length = strlen(entry->name);
    if (length > suffix.size() && EndsWithNoCase(entry->name, suffix))
      claims.push_back({entry, std::string(entry->name, length - suffix.size()) + extension});
  }
  return claims;
}

void FtpIntake::ShowRestored(FtpDirListing* listing, const FtpLeftoverClaim& claim) {
  for (FtpDirEntry* entry = listing->Head(); entry; entry = entry->Next()) {
    if (entry != claim.entry && claim.original == entry->name)
      entry->name[0] = 0;
  }
  CopyBounded(claim.entry->name, claim.original.c_str(), sizeof claim.entry->name);
}

void FtpIntake::OrderOldestFirst(std::vector<FtpTimedFile>* files) {
  std::stable_sort(files->begin(), files->end(), [](const FtpTimedFile& a, const FtpTimedFile& b) {
    if (a.hasTime != b.hasTime)
      return !a.hasTime;
    return a.hasTime && a.modified < b.modified;
  });
}

int FtpIntake::ClaimAndFetch(LWaitInterface* wait,
                             NetSocket* socket,
                             const char* name,
                             std::string* localPath,
                             const FtpIntakeSource& source,
                             const FtpDirEntry* listed,
                             TakenFtpFiles* taken) {
  const std::string claim = ClaimName(name, HostTag());
  if (claim.empty())
    return kResultFailed;
  int result = RenameForIntake(wait, socket, name, claim.c_str(), kNotClaimedText, source);
  if (result != kResultDone)
    return result;  // another typist has it
  char local[kPathSize];
  if (!FreeIncomingPath(name, local))
    return kResultFailed;
  result = DownloadForIntake(wait, socket, claim.c_str(), local, source, listed, taken);
  if (result != kResultDone)
    return result;
  *localPath = local;
  return kResultDone;
}
