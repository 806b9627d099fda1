#include "transfer/intake/ftp_intake.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/intake/local_intake_file.h"
#include "transfer/net/net_socket.h"

namespace {

// Downloads `remote` to `local`; a download that fails takes its "name: nn%" off the status line.
int DownloadForIntake(LWaitInterface* wait,
                      NetSocket* socket,
                      const char* remote,
                      const char* local) {
  const int result = FtpClient::Download(wait, socket, remote, local);
  if (result != kResultDone)
    wait->SetStatusText("", 0);
  return result;
}

// A remote file as FetchOldest orders it.
struct TimedName {
  const FtpDirEntry* entry = nullptr;
  time_t modified = 0;
  bool hasTime = false;
};

void ReportFormatted(LWaitInterface* wait,
                     const char* format,
                     const char* a,
                     const char* b = "",
                     const char* c = "") {
  char text[2048];
  std::snprintf(text, sizeof text, format, a, b, c);
  wait->ReportMessage(text);
}

// The message for a log-on that failed: what the server refused, or the step it did not answer.
void ReportLogOnFailure(LWaitInterface* wait,
                        const NetSocket& socket,
                        const FtpSettings& settings,
                        const FtpLogOnTrace& trace) {
  const char* server = settings.server.c_str();
  const char* step = FtpLogOnStepText(trace.step);
  if (!socket.RefusedCertificateMessage().empty()) {
    wait->ReportMessage(socket.RefusedCertificateMessage().c_str());
  } else if (trace.step == FtpLogOnTrace::kResolve || trace.step == FtpLogOnTrace::kConnect) {
    ReportFormatted(wait, FtpIntake::kConnectFailedText, server);
  } else if (trace.replyCode == 0) {
    ReportFormatted(wait, FtpIntake::kNoAnswerText, server, step);
  } else if (trace.step == FtpLogOnTrace::kUser || trace.step == FtpLogOnTrace::kPassword) {
    ReportFormatted(wait, FtpIntake::kLogonFailedText, server);
  } else {
    const std::string reply = std::to_string(trace.replyCode) + " " + trace.replyText.c_str();
    ReportFormatted(wait, FtpIntake::kRefusedText, server, reply.c_str(), step);
  }
}

// CWD to the source's folder; a refusal and a silence get their own messages.
int ChangeToFolder(LWaitInterface* wait, NetSocket* socket, const FtpSettings& settings) {
  char command[512];
  uint16_t code = 0;
  const int result =
      FtpClient::FormatCommand(command, sizeof command, "CWD %s\r\n", settings.folder)
          ? FtpClient::SendCommand(wait, socket, command, nullptr, &code)
          : kResultFailed;
  if (result != kResultFailed)
    return result;
  if (code == 0 && command[0]) {
    const std::string step =
        std::string("changing to the folder \"") + settings.folder.c_str() + "\"";
    ReportFormatted(wait, FtpIntake::kNoAnswerText, settings.server.c_str(), step.c_str());
  } else {
    ReportFormatted(wait, FtpIntake::kNoFolderText, settings.folder.c_str());
  }
  return result;
}

}  // namespace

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
  FtpIntakeSource source(settings);
  for (const std::string& extension : filter) {
    if (budget == 1) {
      bool fetched = false;
      result = FetchOldest(wait, socket, extension.c_str(), &fetched, &source);
      if (result == kResultCancelled)
        return result;
      if (fetched)
        break;
    } else {
      result = FetchAll(wait, socket, extension.c_str(), &budget, &source);
      if (result == kResultCancelled)
        return result;
    }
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
  // From here the copy keeps the dictation: it is queued whatever the server says to the DELE.
  QueueIntakeFile(local, true);
  uint16_t code = 0;
  LShortString reply;
  const int result =
      FtpClient::SendNamedCommand(wait, socket, "DELE %s\r\n", remoteName, &code, &reply);
  if (result == kResultDone)
    return result;
  // A file that may still be there would load again on every pass.
  source->taken.Add(listed);
  if (code != 0 && source->deleteRefusal.empty())
    source->deleteRefusal = std::to_string(code) + " " + reply.c_str();
  return result;
}

int FtpIntake::FetchAll(LWaitInterface* wait,
                        NetSocket* socket,
                        const char* extension,
                        uint16_t* budget,
                        FtpIntakeSource* source) {
  FtpDirListing listing;
  int result =
      FtpClient::ListDirectory(wait, socket, (std::string("*") + extension).c_str(), &listing);
  if (result != kResultDone)
    return result;
  source->taken.ForgetUnlisted(listing, extension);
  for (FtpDirEntry* entry = listing.Head(); entry && *budget >= 1; entry = entry->Next()) {
    if ((entry->kindKnown && entry->isDirectory) || source->taken.Contains(*entry))
      continue;
    char local[kPathSize];
    if (!CreateLocalIntakeFile(entry->name, local))
      continue;
    result = DownloadForIntake(wait, socket, entry->name, local);
    if (result == kResultDone)
      result = QueueAndDelete(wait, socket, local, entry->name, *entry, source);
    else
      unlink(local);
    if (result == kResultCancelled)
      return result;
    if (*budget != kFetchAll)
      --*budget;
  }
  return kResultDone;
}

int FtpIntake::FetchOldest(LWaitInterface* wait,
                           NetSocket* socket,
                           const char* extension,
                           bool* fetched,
                           FtpIntakeSource* source) {
  *fetched = false;
  const std::string host = HostTag();
  // Claims this host made and never finished go back under their own names first.
  const std::string suffix = std::string("_") + extension + "_" + host;
  FtpDirListing claims;
  int result = FtpClient::ListDirectory(wait, socket, ("*" + suffix).c_str(), &claims);
  if (result == kResultCancelled)
    return result;
  for (FtpDirEntry* entry = result == kResultDone ? claims.Head() : nullptr; entry;
       entry = entry->Next()) {
    const std::string name = entry->name;
    if (name.size() <= suffix.size())
      continue;
    const std::string original = name.substr(0, name.size() - suffix.size()) + extension;
    if (FtpClient::Rename(wait, socket, name.c_str(), original.c_str()) == kResultCancelled)
      return kResultCancelled;
  }

  FtpDirListing listing;
  result = FtpClient::ListDirectory(wait, socket, (std::string("*") + extension).c_str(), &listing);
  if (result != kResultDone)
    return result;
  source->taken.ForgetUnlisted(listing, extension);
  std::vector<TimedName> files;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next()) {
    if ((entry->kindKnown && entry->isDirectory) || source->taken.Contains(*entry))
      continue;
    TimedName file{entry, entry->modified, entry->hasTime};
    if (!file.hasTime) {
      result = FtpClient::GetModifiedTime(wait, socket, entry->name, &file.modified);
      if (result == kResultCancelled)
        return result;
      file.hasTime = result == kResultDone;
    }
    files.push_back(file);
  }
  std::stable_sort(files.begin(), files.end(), [](const TimedName& a, const TimedName& b) {
    if (a.hasTime != b.hasTime)
      return !a.hasTime;
    return a.hasTime && a.modified < b.modified;
  });
  for (const TimedName& file : files) {
    std::string local;
    result = ClaimAndFetch(wait, socket, file.entry->name, &local);
    if (result == kResultCancelled)
      return result;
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

int FtpIntake::ClaimAndFetch(LWaitInterface* wait,
                             NetSocket* socket,
                             const char* name,
                             std::string* localPath) {
  const std::string claim = ClaimName(name, HostTag());
  if (claim.empty())
    return kResultFailed;
  int result = FtpClient::Rename(wait, socket, name, claim.c_str());
  if (result != kResultDone)
    return result;  // another typist has it
  char local[kPathSize];
  if (!CreateLocalIntakeFile(name, local))
    return kResultFailed;
  result = DownloadForIntake(wait, socket, claim.c_str(), local);
  if (result != kResultDone) {
    unlink(local);
    return result;
  }
  *localPath = local;
  return kResultDone;
}
