// Deleting a folder with everything below it.
#include <cstring>

#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_dir_entry.h"

namespace {

constexpr char kCheckingSubfolders[] = "Checking subfolders...";

}  // namespace

// Starts at depth 0; the depth grows by one for each folder entered and has no other use than the
// limit.
int FtpClient::DeleteTree(LWaitInterface* wait, NetSocket* socket, const char* folder) {
  return DeleteTreeAt(wait, socket, folder, 0);
}

int FtpClient::DeleteTreeAt(LWaitInterface* wait,
                            NetSocket* socket,
                            const char* folder,
                            int depth) {
  // A server that lists a folder inside itself would otherwise lead the client down forever.
  if (depth >= kMaxTreeDepth)
    return kResultFailed;
  char command[512];
  // The command is built before anything on the server changes, so a name that cannot be formatted
  // fails with nothing deleted.
  if (!FormatCommand(command, sizeof command, "RMD %s\r\n", folder))
    return kResultFailed;
  // The folder's name is relative to the directory where this call began, so that directory is
  // kept for the way back.
  LShortString remembered;
  int result = GetCurrentDirectory(wait, socket, &remembered);
  if (result != kResultDone)
    return result;
  if (!ChangeDirectory(wait, socket, folder))
    return kResultDone;  // nothing there to delete
  FtpDirListing listing;
  result = ListDirectory(wait, socket, "*", &listing);
  if (result != kResultDone)
    return result;
  uint64_t done = 0;
  for (FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next(), ++done) {
    if (strcmp(entry->name, ".") == 0 || strcmp(entry->name, "..") == 0)
      continue;
    // The kind decides between descending and DELE, so an entry whose listing left it open is
    // asked about first.
    if (!entry->kindKnown) {
      uint8_t kind = kFtpKindUnknown;
      result = GetEntryKind(wait, socket, entry->name, &kind);
      if (result != kResultDone)
        return result;
      entry->SetDirectory(kind == kFtpKindFolder);
      entry->isLink = kind == kFtpKindLink;
    }
    // A link to a folder takes the DELE branch, so what it points to is not emptied.
    if (entry->isDirectory && !entry->isLink) {
      if (wait)
        wait->SetStatusText(kCheckingSubfolders, 0);
      // The bare name works because the connection is now inside the parent, and a nested call
      // that removes its folder returns here first.
      result = DeleteTreeAt(wait, socket, entry->name, depth + 1);
    } else {
      LShortString status;
      status.Format("Deleting %s/%s/%s", remembered.c_str(), folder, entry->name);
      if (wait)
        wait->SetStatusText(status, 0);
      char deleteCommand[512];
      result = FormatCommand(deleteCommand, sizeof deleteCommand, "DELE %s\r\n", entry->name)
                   ? SendCommand(wait, socket, deleteCommand)
                   : kResultFailed;
    }
    if (result != kResultDone)
      return result;
    // Skipped "." and ".." entries count as done too: with those two and two files, count is 4 and
    // the files give 3/4 and 4/4.
    if (wait)
      wait->SetProgress(double(done + 1) / double(listing.count));
  }
  // RMD must be sent from the starting directory, where its name has the same meaning as at the
  // start.
  if (!ChangeDirectory(wait, socket, remembered))
    return kResultFailed;
  return SendCommand(wait, socket, command);
}
