#include "transfer/intake/ftp_intake.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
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
  std::string name;
  time_t modified = 0;
  bool hasTime = false;
};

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
  int result = FtpClient::Logon(wait, socket, settings.server, settings.user, settings.password,
                                settings.secure, false);
  if (result != kResultDone) {
    if (result == kResultFailed && !socket->RefusedCertificateMessage().empty()) {
      wait->ReportMessage(socket->RefusedCertificateMessage().c_str());
    } else if (result == kResultFailed) {
      char text[1024];
      std::snprintf(text, sizeof text, kLogonFailedText, settings.server.c_str());
      wait->ReportMessage(text);
    }
    socket->Close();
    return result;
  }
  if (!settings.folder.IsEmpty() && !FtpClient::ChangeDirectory(wait, socket, settings.folder)) {
    if (wait->IsCancelled())
      return kResultCancelled;
    char text[1024];
    std::snprintf(text, sizeof text, kNoFolderText, settings.folder.c_str());
    wait->ReportMessage(text);
    return kResultFailed;
  }
  for (const std::string& extension : filter) {
    if (budget == 1) {
      bool fetched = false;
      result = FetchOldest(wait, socket, extension.c_str(), &fetched);
      if (result == kResultCancelled || fetched)
        return result;
    } else {
      const std::string pattern = "*" + extension;
      result = FetchAll(wait, socket, pattern.c_str(), &budget);
      if (result == kResultCancelled)
        return result;
    }
  }
  return kResultDone;
}

int FtpIntake::FetchAll(LWaitInterface* wait,
                        NetSocket* socket,
                        const char* pattern,
                        uint16_t* budget) {
  FtpDirListing listing;
  int result = FtpClient::ListDirectory(wait, socket, pattern, &listing);
  if (result != kResultDone)
    return result;
  for (FtpDirEntry* entry = listing.Head(); entry && *budget >= 1; entry = entry->Next()) {
    if (entry->kindKnown && entry->isDirectory)
      continue;
    char local[kPathSize];
    if (!CreateLocalIntakeFile(entry->name, local))
      continue;
    result = DownloadForIntake(wait, socket, entry->name, local);
    // A remote file that stays would load again on the next pass: its copy is kept only once
    // the server has let it go.
    if (result == kResultDone)
      result = FtpClient::SendNamedCommand(wait, socket, "DELE %s\r\n", entry->name);
    if (result == kResultDone)
      QueueIntakeFile(local, true);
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
                           bool* fetched) {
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
  std::vector<TimedName> files;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next()) {
    if (entry->kindKnown && entry->isDirectory)
      continue;
    TimedName file{entry->name, entry->modified, entry->hasTime};
    if (!file.hasTime) {
      result = FtpClient::GetModifiedTime(wait, socket, entry->name, &file.modified);
      if (result == kResultCancelled)
        return result;
      file.hasTime = result == kResultDone;
    }
    files.push_back(std::move(file));
  }
  std::stable_sort(files.begin(), files.end(), [](const TimedName& a, const TimedName& b) {
    if (a.hasTime != b.hasTime)
      return !a.hasTime;
    return a.hasTime && a.modified < b.modified;
  });
  for (const TimedName& file : files) {
    std::string local;
    result = ClaimAndFetch(wait, socket, file.name.c_str(), &local);
    if (result == kResultCancelled)
      return result;
    if (result == kResultDone) {
      QueueIntakeFile(local.c_str(), true);
      *fetched = true;
      return kResultDone;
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
  if (result == kResultDone)
    result = FtpClient::SendNamedCommand(wait, socket, "DELE %s\r\n", claim.c_str());
  if (result != kResultDone) {
    unlink(local);
    return result;
  }
  *localPath = local;
  return kResultDone;
}
