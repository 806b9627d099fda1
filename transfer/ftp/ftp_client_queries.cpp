// What the client asks about one remote path: its size, its modification time and its kind, each
// through the routes the server advertises, best first.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "core/text/text_routines.h"
#include "core/time/date_time.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_replies.h"
#include "transfer/net/net_socket.h"

namespace {

// Reply codes the routes compare with: 213 carries the answer to SIZE, 215 the system name after
// SYST, and 200 accepts TYPE I.
constexpr uint16_t kReplyFileStatus = 213;
constexpr uint16_t kReplySystem = 215;
constexpr uint16_t kReplyOk = 200;

// The parent folder of `path`: the text before the last '/' or '\', "/" for a path directly
// under the root, empty without a separator.
void ParentFolder(const char* path, LShortString* parent) {
  const char* last = nullptr;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      last = p;
  }
  parent->Clear();
  if (!last)
    return;
  // For "/a.wav" the separator is the first character, so the length below would be 0 and the
  // result would look like a path without a folder.
  if (last == path) {
    parent->Copy("/");
    return;
  }
  size_t length = size_t(last - path);
  // A longer parent is cut, so that the copy and its closing zero stay inside the fixed buffer.
  if (length > LShortString::kSize - 1)
    length = LShortString::kSize - 1;
  memcpy(parent->text, path, length);
  parent->text[length] = 0;
}

// Returns a pointer into `path`, not a copy, so it lives only as long as the path does. "in/a.wav"
// gives "a.wav", and a path that ends in a separator gives an empty string.
const char* BaseNameOf(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  return base;
}

std::string Lower(const std::string& text) {
  std::string lower = text;
  // The cast matters for bytes above 127: tolower is undefined for a negative char.
  for (char& c : lower)
    c = char(tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The text after `fact` in `line` up to the next ';'.
std::string FactValue(const std::string& line, size_t at, size_t factLength) {
  // With "type=file;size=5;" and `at` 10, `factLength` 5 makes start 15 and end 16, so the value
  // is "5". Without a closing ';' the rest of the line is taken.
  const size_t start = at + factLength;
  const size_t end = line.find(';', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A size found by a route: -1 means none, below -1 is an error.
enum SizeOutcome { kSizeFound, kSizeNone, kSizeError };

// Writes `size` only when it returns kSizeFound; with the other two outcomes the caller's number
// stays as it was.
SizeOutcome TakeSize(int64_t value, int64_t* size) {
  if (value == -1)
    return kSizeNone;
  if (value < 0)
    return kSizeError;
  *size = value;
  return kSizeFound;
}

// The first line of a reply whose lower-cased text holds `fact` (and `name` with case, when
// given): the fact's value; false when none.
bool FindFactInLines(const FtpReplyLines& lines,
                     const char* fact,
                     const char* name,
                     std::string* value) {
  for (const std::string& line : lines.lines) {
    // The fact is looked for in a shortened, lower-cased copy, while the name is looked for in the
    // whole original line. The value comes from the copy, so callers compare it with lower-case
    // words.
    const std::string lower = Lower(line.substr(0, LShortString::kSize - 1));
    if (name && line.find(name) == std::string::npos)
      continue;
    const size_t at = lower.find(fact);
    if (at != std::string::npos) {
      *value = FactValue(lower, at, strlen(fact));
      return true;
    }
  }
  return false;
}

}  // namespace

// Tries MLST, then SIZE, then MLSD of the parent folder, then LIST. A route that gives no size
// falls through to the next one, a size below -1 ends the call as failed, and a cancelled command
// is returned at once.
int FtpClient::GetSize(LWaitInterface* wait, NetSocket* socket, const char* path, int64_t* size) {
  *size = 0;
  char command[512];
  // Formatted before anything is sent: a path that does not fit a command fails here without
  // touching the connection.
  if (!FormatCommand(command, sizeof command, "MLST %s\r\n", path))
    return kResultFailed;
  if (wait && wait->IsCancelled())
    return kResultCancelled;
  (void)ReadFeatures(wait, socket);
  const bool skipMlst = wait && wait->IsCancelled();
  // The outcome of ReadFeatures is dropped. Only the flags on the socket choose the routes, and
  // with none of them set LIST is still tried.
  const uint32_t flags = socket->ftpFeatures;
  FtpReplyLines lines;
  int result;
  std::string value;

  if (!skipMlst && (flags & kFtpMlstSize)) {
    result = ReadMultiLineReply(wait, socket, command, &lines);
    if (result == kResultCancelled)
      return result;
    if (result == kResultDone) {
      for (const std::string& line : lines.lines) {
        const std::string lower = Lower(line.substr(0, LShortString::kSize - 1));
        // Both spellings are five characters long, which is the 5 handed to FactValue below.
        size_t at = lower.find("size=");
        if (at == std::string::npos)
          at = lower.find("sizd=");
        if (at == std::string::npos)
          continue;
        switch (TakeSize(StrToInt64(FactValue(lower, at, 5).c_str()), size)) {
          case kSizeFound:
            return kResultDone;
          case kSizeError:
            return kResultFailed;
          case kSizeNone:
            break;
        }
        // The break inside the switch leaves only the switch. This one leaves the loop, so the
        // first line with a size fact decides and a -1 there moves on to SIZE.
        break;
      }
    } else {
      for (const std::string& line : lines.lines) {
        // `size` has been 0 since entry, so nothing needs to be stored here.
        if (line.compare(0, 4, "550 ") == 0)
          return kResultDone;  // no such file: its size is 0
      }
    }
  }

  if (flags & kFtpSize) {
    uint16_t code = 0;
    LShortString text;
    // SIZE depends on the transfer type: in ASCII mode a server may count converted line ends or
    // refuse the command, so binary is set first and SIZE is sent only after a 200.
    result = SendCommand(wait, socket, "TYPE I\r\n", nullptr, &code);
    if (result == kResultCancelled)
      return result;
    if (code == kReplyOk && FormatCommand(command, sizeof command, "SIZE %s\r\n", path)) {
      result = SendCommand(wait, socket, command, &text, &code);
      if (result == kResultCancelled)
        return result;
      if (code == kReplyFileStatus) {
        switch (TakeSize(StrToInt64(text), size)) {
          case kSizeFound:
            return kResultDone;
          case kSizeError:
            return kResultFailed;
          case kSizeNone:
            break;
        }
      }
    }
  }

  if (flags & kFtpMlsd) {
    LShortString parent;
    // MLSD describes the entries of a folder, so the parent is listed and the file's line picked
    // out by its base name. A bare "a.wav" has an empty parent, which makes the command "MLSD ".
    ParentFolder(path, &parent);
    if (FormatCommand(command, sizeof command, "MLSD %s\r\n", parent)) {
      result = ReadMultiLineReply(wait, socket, command, &lines);
      if (result == kResultCancelled)
        return result;
      LShortString base(BaseNameOf(path));
      base.text[258] = 0;
      if (result == kResultDone && FindFactInLines(lines, "size=", base, &value)) {
        switch (TakeSize(StrToInt64(value.c_str()), size)) {
          case kSizeFound:
            return kResultDone;
          case kSizeError:
            return kResultFailed;
          case kSizeNone:
            break;
        }
      }
    }
  }

  if (!FormatCommand(command, sizeof command, "LIST %s\r\n", path))
    return kResultFailed;
  result = ListRaw(wait, socket, command, &lines);
  if (result == kResultCancelled)
    return result;
  // An empty listing is a failure here, unlike the 550 answer to MLST, which counts as size 0.
  if (result != kResultDone || lines.Count() == 0)
    return kResultFailed;
  // The path serves as the pattern, and both sides are lower-cased, so the match ignores case.
  LShortString pattern(path);
  ToLowerInPlace(pattern.Data());
  for (const std::string& line : lines.lines) {
    if (wait && wait->IsCancelled())
      return kResultFailed;
    FtpListLine parsed;
    if (!FtpListing::ParseLine(line.c_str(), &parsed))
      continue;
    ToLowerInPlace(parsed.name.Data());
    // The first matching line decides. No route is left after this one, so a size of -1 is a
    // failure too.
    if (WildcardMatch(pattern, parsed.name))
      return TakeSize(parsed.size, size) == kSizeFound ? kResultDone : kResultFailed;
  }
  return kResultFailed;
}

// Tries MDTM, the MLST fact, the MLSD fact and last a LIST line. `value` starts from the present
// time, before anything can fail. A timestamp that does not parse counts as no answer and leads on
// to the next route.
int FtpClient::GetModifiedTime(LWaitInterface* wait,
                               NetSocket* socket,
                               const char* path,
                               time_t* value) {
  *value = time(nullptr) + FtpUtcOffsetSeconds();
  char command[512];
  if (!FormatCommand(command, sizeof command, "MDTM %s\r\n", path))
    return kResultFailed;
  (void)ReadFeatures(wait, socket);
  const uint32_t flags = socket->ftpFeatures;
  int result;
  if (flags & kFtpMdtm) {
    LShortString text;
    result = SendCommand(wait, socket, command, &text);
    if (result == kResultCancelled)
      return result;
    if (result == kResultDone && !text.IsEmpty() && FtpParseUtcTimestamp(text, value))
      return kResultDone;
  }
  FtpReplyLines lines;
  std::string fact;
  if ((flags & kFtpMlstModify) && FormatCommand(command, sizeof command, "MLST %s\r\n", path)) {
    result = ReadMultiLineReply(wait, socket, command, &lines);
    if (result == kResultCancelled)
      return result;
    // No name is passed because MLST describes just the one path; the MLSD route below must pass
    // the base name to find its line among the folder's entries.
    if (result == kResultDone && FindFactInLines(lines, "modify=", nullptr, &fact) &&
        FtpParseUtcTimestamp(fact.c_str(), value)) {
      return kResultDone;
    }
  }
  if ((flags & kFtpFeaturesAnswered) && (flags & kFtpMlsd)) {
    LShortString parent;
    ParentFolder(path, &parent);
    if (FormatCommand(command, sizeof command, "MLSD %s\r\n", parent)) {
      result = ReadMultiLineReply(wait, socket, command, &lines);
      if (result == kResultCancelled)
        return result;
      if (result == kResultDone && FindFactInLines(lines, "modify=", BaseNameOf(path), &fact) &&
          FtpParseUtcTimestamp(fact.c_str(), value)) {
        return kResultDone;
      }
    }
  }
  // The listing route: ask for the MS-DOS form on Windows servers.
  if (!(socket->ftpFeatures & kFtpSystAsked)) {
    // Set before the command goes out, so SYST is sent once for these flags even when its reply is
    // lost or cancelled. Without an answer neither system flag is set here.
    socket->ftpFeatures |= kFtpSystAsked;
    LShortString text;
    uint16_t code = 0;
    result = SendCommand(wait, socket, "SYST\r\n", &text, &code);
    if (result == kResultCancelled)
      return result;
    if (code == kReplySystem) {
      // The Windows name must be the whole text, but only the first 13 characters of the UNIX one
      // count, since servers add more after "UNIX Type: L8".
      if (strcasecmp(text, "Windows_NT") == 0)
        socket->ftpFeatures |= kFtpWindowsServer;
      else if (strncasecmp(text, "UNIX Type: L8", 13) == 0)
        socket->ftpFeatures |= kFtpUnixServer;
    }
  }
  if (socket->ftpFeatures & kFtpWindowsServer) {
    LShortString text;
    // The command is a toggle whose reply tells the new state. When the first one switched the
    // MS-DOS form off, it was on before, and the second one switches it back on.
    result = SendCommand(wait, socket, "site dirstyle\r\n", &text);
    if (result == kResultCancelled)
      return result;
    if (strcmp(text, "MSDOS-like directory output is off") == 0)
      (void)SendCommand(wait, socket, "site dirstyle\r\n");
  }
  const bool unix = socket->ftpFeatures & kFtpUnixServer;
  // A server not known as UNIX gets a trailing '*', so "a.txt" asks for "a.txt*" and may bring
  // longer names; the exact comparison below drops those.
  if (!FormatCommand(command, sizeof command, unix ? "LIST %s\r\n" : "LIST %s*\r\n", path))
    return kResultFailed;
  result = ListRaw(wait, socket, command, &lines);
  if (result != kResultDone)
    return result;
  for (const std::string& line : lines.lines) {
    FtpListLine parsed;
    if (!FtpListing::ParseLine(line.c_str(), &parsed) || strcmp(parsed.name, path) != 0)
      continue;
    if (!parsed.hasDate)
      return kResultFailed;
    // The time is built in a local, so a failed conversion leaves `value` alone. A listing line
    // gives no seconds, hence the 0.
    time_t made = 0;
    if (MakeTime(made, parsed.year, parsed.month, parsed.day, parsed.hour, parsed.minute, 0) ==
        time_t(-1)) {
      return kResultFailed;
    }
    *value = made;
    return kResultDone;
  }
  return kResultFailed;
}

// Unlike the other two queries this one does not call ReadFeatures; it uses the flags already on
// the socket and adds failure marks to them, so later calls skip a route that did not answer.
int FtpClient::GetEntryKind(LWaitInterface* wait,
                            NetSocket* socket,
                            const char* path,
                            uint8_t* kind) {
  *kind = kFtpKindUnknown;
  char command[512];
  // An empty path must stop here: a bare MLST describes the current folder, not an entry.
  if (!path || !*path || !FormatCommand(command, sizeof command, "MLST %s\r\n", path))
    return kResultFailed;
  FtpReplyLines lines;
  int result;
  if ((socket->ftpFeatures & kFtpMlstType) && !(socket->ftpFeatures & kFtpMlstFailed)) {
    result = ReadMultiLineReply(wait, socket, command, &lines);
    if (result == kResultCancelled)
      return result;
    std::string type;
    if (result == kResultDone && FindFactInLines(lines, "type=", nullptr, &type)) {
      // The value is already lower-cased. "os.unix=slink:/x" is a link, while "dir", "cdir" and
      // whatever else is not "file" count as a folder.
      if (type == "file")
        *kind = kFtpKindFile;
      else if (type.compare(0, 3, "os.") == 0 && type.find("=slink") != std::string::npos)
        *kind = kFtpKindLink;
      else
        *kind = kFtpKindFolder;
      return kResultDone;
    }
    socket->ftpFeatures |= kFtpMlstFailed;
  }
  if ((socket->ftpFeatures & kFtpMlsd) && !(socket->ftpFeatures & kFtpMlsdFailed) &&
      FormatCommand(command, sizeof command, "MLSD %s\r\n", path)) {
    result = ReadMultiLineReply(wait, socket, command, &lines);
    if (result == kResultCancelled)
      return result;
    // MLSD applies to folders only, so its success alone shows the kind, even when the folder is
    // empty.
    if (result == kResultDone) {
      *kind = kFtpKindFolder;
      return kResultDone;
    }
    socket->ftpFeatures |= kFtpMlsdFailed;
  }
  // The last route lists the current folder and compares names with `path` exactly.
  result = ListRaw(wait, socket, "LIST .\r\n", &lines);
  if (result == kResultCancelled)
    return result;
  // The test is on the lines, not on the result: whenever "LIST ." brought none, the form without
  // an argument is tried.
  if (lines.Count() == 0) {
    result = ListRaw(wait, socket, "LIST \r\n", &lines);
    if (result == kResultCancelled)
      return result;
  }
  for (const std::string& line : lines.lines) {
    FtpListLine parsed;
    // The first line with that name decides, and a link is reported as a link even when the line
    // is also marked as a folder.
    if (!FtpListing::ParseLine(line.c_str(), &parsed) || strcmp(parsed.name, path) != 0)
      continue;
    *kind = parsed.isLink ? kFtpKindLink : parsed.isDirectory ? kFtpKindFolder : kFtpKindFile;
    return kResultDone;
  }
  return kResultFailed;
}
