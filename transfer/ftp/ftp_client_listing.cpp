// Listings: the raw lines of a listing command, and the parsed entries of the current folder
// (MLSD when the server has it, else LIST through the line parsers).
#include <cstring>
#include <functional>

#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/time/date_time.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_replies.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"

namespace {

// Reads the data connection's lines (CR and LF removed, empty ones skipped) into `take` until the
// server closes it or a line does not come in time, then closes it and reads the final reply.
// `take` answers false to stop with 2 (too many entries).
int ReadListing(LWaitInterface* wait,
                NetSocket* control,
                NetSocket* data,
                uint32_t lineMs,
                const std::function<bool(const char* line, size_t length)>& take) {
  std::string line(FtpReplyLines::kMaxLineChars + 1, '\0');
  int outcome = kResultDone;
  for (;;) {
    if (wait && wait->IsCancelled()) {
      outcome = kResultCancelled;
      break;
    }
    size_t length = 0;
    const int result = FtpReadLine(wait, data, "\n", line.data(), line.size(), &length, lineMs);
    if (result == kResultCancelled) {
      outcome = kResultCancelled;
      break;
    }
    if (result != kResultDone)
      break;  // closed by the server, or silent
    while (length > 0 && line[length - 1] == '\r')
      line[--length] = 0;
    if (length == 0)
      continue;
    if (!take(line.data(), length)) {
      FtpNoteFailure(control, "the listing ran past the entries a listing may hold");
      outcome = kResultFailed;
      break;
    }
  }
  data->Close();
  uint16_t code = 0;
  LShortString text;
  const int result = FtpClient::ReadReply(outcome == kResultCancelled ? nullptr : wait, control,
                                          GetFtpTimeouts().replyLineMs, &code, &text);
  if (outcome != kResultDone)
    return outcome;
  if (result != kResultDone)
    return result;
  return FtpIsPositive(code) ? kResultDone : kResultFailed;
}

// PASV and the data connection, with one more try after a failure that is not a cancel.
int OpenDataTwice(LWaitInterface* wait, NetSocket* control, NetSocket* data) {
  int result = FtpOpenData(wait, control, data);
  if (result == kResultFailed)
    result = FtpOpenData(wait, control, data);
  return result;
}

// Sends `command` and, on a preliminary reply, starts the data connection's TLS; 2 otherwise.
int StartListing(LWaitInterface* wait, NetSocket* control, NetSocket* data, const char* command) {
  uint16_t code = 0;
  const int result = FtpClient::SendCommand(wait, control, command, nullptr, &code);
  if (result == kResultCancelled)
    return result;
  if (!FtpIsPreliminary(code))
    return kResultFailed;
  return FtpStartDataTls(wait, control, data);
}

// "OPTS UTF8 ON" when the server speaks UTF-8, protection and "TYPE A".
int PrepareListing(LWaitInterface* wait, NetSocket* control) {
  if (control->ftpFeatures & kFtpUtf8)
    (void)FtpClient::SendCommandExpectOk(wait, control, "OPTS UTF8 ON\r\n");
  int result = FtpProtectData(wait, control);
  if (result != kResultDone)
    return result;
  return FtpClient::SendCommand(wait, control, "TYPE A\r\n");
}

bool NameMatches(const char* pattern, const char* name) {
  LShortString lowerPattern(pattern), lowerName(name);
  ToLowerInPlace(lowerPattern.Data());
  ToLowerInPlace(lowerName.Data());
  return WildcardMatch(lowerPattern, lowerName);
}

void FillFromListLine(const FtpListLine& parsed, FtpDirEntry* entry) {
  CopyBounded(entry->name, parsed.name, sizeof entry->name);
  entry->SetDirectory(parsed.isDirectory);
  entry->isLink = parsed.isLink;
  entry->kindKnown = true;
  entry->size = parsed.size;
  entry->hasSize = true;
  entry->permissions = parsed.permissions;
  entry->hasPermissions = !parsed.permissions.IsEmpty();
  entry->owner = parsed.owner;
  entry->hasOwner = !parsed.owner.IsEmpty();
  entry->group = parsed.group;
  entry->hasGroup = !parsed.group.IsEmpty();
  if (parsed.hasDate) {
    entry->hasTime = MakeTime(entry->modified, parsed.year, parsed.month, parsed.day, parsed.hour,
                              parsed.minute, 0) != time_t(-1);
  }
}

}  // namespace

int FtpClient::ListRaw(LWaitInterface* wait,
                       NetSocket* socket,
                       const char* command,
                       FtpReplyLines* lines) {
  lines->lines.clear();
  int result = PrepareListing(wait, socket);
  if (result != kResultDone)
    return result;
  NetSocket data;
  result = OpenDataTwice(wait, socket, &data);
  if (result != kResultDone)
    return result;
  result = StartListing(wait, socket, &data, command);
  if (result != kResultDone)
    return result;
  return ReadListing(wait, socket, &data, GetFtpTimeouts().rawListLineMs,
                     [lines](const char* line, size_t length) { return lines->Add(line, length); });
}

int FtpClient::ListDirectory(LWaitInterface* wait,
                             NetSocket* socket,
                             const char* pattern,
                             FtpDirListing* listing) {
  listing->Clear();
  listing->connection = socket;
  listing->passiveFailed = false;
  (void)ReadFeatures(wait, socket);
  int result = PrepareListing(wait, socket);
  if (result != kResultDone)
    return result;
  NetSocket data;
  result = OpenDataTwice(wait, socket, &data);
  if (result != kResultDone) {
    listing->passiveFailed = result == kResultFailed;
    return result;
  }
  const uint32_t lineMs = GetFtpTimeouts().listLineMs;
  auto add = [listing, pattern](const FtpDirEntry& entry) {
    if (!NameMatches(pattern, entry.name))
      return true;
    FtpDirEntry* added = listing->Append();
    if (!added)
      return false;
    FtpListingEntry* next = added->next;
    *added = entry;
    added->next = next;
    return true;
  };
  if ((socket->ftpFeatures & kFtpMlsd) && !(socket->ftpFeatures & kFtpMlsdFailed)) {
    result = SendCommand(wait, socket, "TYPE A\r\n");
    if (result == kResultCancelled)
      return result;
    uint16_t mlsdCode = 0;
    result = SendCommand(wait, socket, "MLSD\r\n", nullptr, &mlsdCode);
    if (result == kResultCancelled)
      return result;
    if (FtpIsPreliminary(mlsdCode)) {
      result = FtpStartDataTls(wait, socket, &data);
      if (result != kResultDone)
        return result;
      return ReadListing(wait, socket, &data, lineMs, [&add](const char* line, size_t) {
        FtpDirEntry entry;
        return !FtpParseMlsdLine(line, &entry) || add(entry);
      });
    }
  }
  uint16_t code = 0;
  result = SendCommand(wait, socket, "LIST\r\n", nullptr, &code);
  if (result == kResultCancelled)
    return result;
  // A positive reply without data is an empty folder, as some servers say it; a refusal is a
  // listing that failed, never an empty folder.
  if (!FtpIsPreliminary(code))
    return FtpIsPositive(code) ? kResultDone : kResultFailed;
  result = FtpStartDataTls(wait, socket, &data);
  if (result != kResultDone)
    return result;
  return ReadListing(wait, socket, &data, lineMs, [&add](const char* line, size_t) {
    FtpListLine parsed;
    if (!FtpListing::ParseLine(line, &parsed))
      return true;
    FtpDirEntry entry;
    FillFromListLine(parsed, &entry);
    return add(entry);
  });
}
