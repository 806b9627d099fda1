/*
 * Sends a source file to a web service as a multipart form, takes the last line of the reply as
 * the name of the result and downloads that result. Init sets up a job; Run then drives Upload and
 * Download in turn, passing the answer from one to the other and giving each half of the progress
 * range. Results are 0, 1 or 2 throughout, and a failure leaves its text in errorMessage.
 * RunAndRecord wraps Run and writes the outcome to the user settings. The host and the
 * plain-connection switch are process-wide atomics that tests override.
 */
#include "core/net/online_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/crypto/sha256.h"
#include "core/files/caches_folder.h"
#include "core/files/fd_io.h"
#include "core/files/file_system.h"
#include "core/net/connection.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/text/url_escape.h"
#include "core/threads/progress_range_wait.h"
#include "platform/system/system_release.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr char kProductName[] = "Tarvel";
constexpr char kProductVersion[] = "15.10";
constexpr char kFieldFormat[] = "--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n";
constexpr char kFilePartFormat[] =
    "--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
    "Content-Type: application/octet-stream\r\n\r\n";
constexpr char kClosingFormat[] = "\r\n--%s--\r\n";
constexpr char kHeadFormat[] =
    "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: multipart/form-data; boundary=%s\r\n"
    "Content-Length: %u\r\nReferer: orvanto_%s\r\n\r\n";
// Two bytes for the leading CR LF, 2 + 27 + 2 for the boundary between its dashes and 2 for the
// final CR LF. Content-Length uses this number before the closing line is built, so it must change
// together with the boundary or kClosingFormat.
constexpr uint64_t kClosingBytes = 35;  // the closing line with the 27-character boundary
// The header prints the length as a 32-bit unsigned number, so a larger sum would be cut there.
constexpr uint64_t kMaxContentLength = 0xFFFFFFFE;
constexpr size_t kUploadFileNameChars = 258;
constexpr char kTempTemplate[] = "0XXXXXX";
constexpr char kServiceScheme[] = "https://";

std::atomic<const char*> g_host{kOnlineConversionHost};
std::atomic<bool> g_allowPlain{false};

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    // A failed open leaves -1 here, which must not be closed.
    if (fd_ >= 0)
      close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

void AppendField(LLongString* fields, const char* name, const char* value) {
  fields->AppendFormat(kFieldFormat, OnlineConversion::kBoundary, name, value);
}

// The text after the last "/" or "\".
const char* AfterLastSeparator(const char* path) {
  // "a/b\c.wav" gives "c.wav", a path without separators comes back whole, and one that ends in a
  // separator gives an empty text.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      name = p + 1;
  }
  return name;
}

// The connection to the service: TLS with a verified peer, since it carries a dictation; plain
// TCP only where a test allowed it. Closed when it goes out of scope.
class ServiceConnection {
 public:
  ServiceConnection() = default;
  ~ServiceConnection() {
    if (socket_)
      NetworkServices::Get().SocketClose(socket_);
    if (fd_ >= 0)
      close(fd_);
  }
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  // Passes the members' own addresses, so whatever was opened is closed by the destructor on each
  // early return of the caller.
  int Open(LWaitInterface* wait, const char* host) {
    if (g_allowPlain.load(std::memory_order_acquire)) {
      return NetworkServices::Get().TcpConnectHostPort(wait, &fd_, host,
                                                       OnlineConversion::kUploadTimeoutMs);
    }
    return NetworkServices::Get().HttpsConnect(wait, &socket_, host,
                                               OnlineConversion::kUploadTimeoutMs);
  }
  int Send(LWaitInterface* wait, const char* bytes, uint64_t length) {
    if (socket_) {
      return NetworkServices::Get().SocketSendAll(wait, socket_, bytes, length,
                                                  OnlineConversion::kUploadTimeoutMs);
    }
    return NetworkServices::Get().TcpSendAll(wait, fd_, bytes, length,
                                             OnlineConversion::kUploadTimeoutMs);
  }
  int Send(LWaitInterface* wait, const LLongString& text) {
    return Send(wait, text.c_str(), text.length);
  }
  // One line of the reply, without its line end.
  int ReadLine(LWaitInterface* wait, LLongString* line) {
    if (socket_) {
      // Connection::ReadLine appends, so without this each reply line would be joined to the one
      // before it.
      line->Empty();
      return Connection::ReadLine(wait, socket_, line, OnlineConversion::kUploadTimeoutMs);
    }
    return NetworkServices::Get().HttpReadLine(wait, fd_, line, OnlineConversion::kUploadTimeoutMs);
  }

 private:
  // Open fills one of these two, depending on the plain-connection switch. Send and ReadLine then
  // go by whether `socket_` is set, not by the switch, so a change of the switch does not affect
  // an open connection.
  int fd_ = -1;
  NetSocket* socket_ = nullptr;
};

}  // namespace

const char* GetOnlineConversionHost() {
  return g_host.load(std::memory_order_acquire);
}

// Only the pointer is stored, so the text must live as long as the override. Restoring goes back
// to the default host, not to the previous override, so nested overrides do not unwind step by
// step.
ScopedRestore SetOnlineConversionHostForTesting(const char* host) {
  g_host.store(host, std::memory_order_release);
  return ScopedRestore([] { g_host.store(kOnlineConversionHost, std::memory_order_release); });
}

// Governs both stages: how Upload connects and which scheme ResultAddress writes.
ScopedRestore AllowPlainConnectionForTesting() {
  g_allowPlain.store(true, std::memory_order_release);
  return ScopedRestore([] { g_allowPlain.store(false, std::memory_order_release); });
}

void OnlineConversion::Init(const char* source, const char* extension, int32_t conversionKind) {
  CopyBounded(sourcePath, source, sizeof sourcePath);
  CopyBounded(targetExtension, extension, sizeof targetExtension);
  kind = conversionKind;
  // An empty destination tells Download to choose a name in the caches folder.
  destinationPath[0] = 0;
  errorMessage[0] = 0;
}

// Hashes a fixed number followed directly by the file size, both in decimal. The size is narrowed
// to 32 signed bits first: 3,000,000,000 enters the text as -1294967296. The name depends on the
// size alone, so two files of equal size get the same one. `out` needs kSha256HexSize bytes.
void OnlineConversion::MakeResultName(int64_t fileSize, char* out) {
  char text[32];
  const int length =
      snprintf(text, sizeof text, "%d%d", int(kResultNameNumber), int(int32_t(fileSize)));
  Sha256Context context;
  Sha256Hex(&context, text, uint32_t(length), out);
}

void OnlineConversion::SetMessage(const char* text) {
  CopyBounded(errorMessage, text, sizeof errorMessage);
}

// Checks the source before it connects, so a missing or empty file causes no traffic. All text
// parts are built before the first send, because the head goes out first and has to state the
// length of everything behind it. `answer` is filled only from the reply's last lines, after a
// status of 200.
int OnlineConversion::Upload(LWaitInterface* wait, LLongString* answer) {
  answer->Empty();
  if (wait->IsCancelled())
    return kResultCancelled;
  const ScopedFd file(open(sourcePath, O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    SetMessage(kFailedToOpen);
    return kResultFailed;
  }
  struct stat info;
  if (fstat(file.Get(), &info) != 0 || info.st_size <= 0) {
    SetMessage(kEmptyFile);
    return kResultFailed;
  }
  // Fixes the length for the whole upload. If the file shrinks meanwhile, a read comes up short
  // and the upload fails; bytes added later are not sent.
  const uint64_t size = uint64_t(info.st_size);

  char url[kPathSize * 2];
  snprintf(url, sizeof url, "%s%s", GetOnlineConversionHost(), kUploadPath);
  LShortString host;
  char path[kPathSize];
  SplitHostAndPath(url, host, path, sizeof path);
  ServiceConnection connection;
  int result = connection.Open(wait, host);
  if (result != kResultDone) {
    if (result != kResultCancelled)
      SetMessage(kCannotConnect);
    // Callers see only 1 or 2 here, whatever other non-zero value the connection gave.
    return result == kResultCancelled ? kResultCancelled : kResultFailed;
  }

  char title[kPathSize];
  (void)PathGetFileTitle(title, sourcePath);  // a name for the service, never opened as a path
  char resultName[kSha256HexSize];
  MakeResultName(int64_t(size), resultName);
  char kindText[16];
  snprintf(kindText, sizeof kindText, "%d", int(kind));
  const std::string platform = sys::SystemDescription();
  LLongString fields;
  AppendField(&fields, "filePathOnly", "1");
  AppendField(&fields, "filename", title);
  AppendField(&fields, "input", targetExtension);
  AppendField(&fields, "setting", kindText);
  AppendField(&fields, "output", resultName);
  AppendField(&fields, "build", kProductName);
  AppendField(&fields, "version", kProductVersion);
  AppendField(&fields, "platform", platform.c_str());

  char fileName[kUploadFileNameChars + 1];
  // Drops the local folders, so only the file's own name goes into the form.
  CopyBounded(fileName, AfterLastSeparator(sourcePath), sizeof fileName);
  LLongString filePart;
  filePart.Format(kFilePartFormat, kBoundary, fileName);

  // Counts what follows the head's blank line, not the head itself. With 900 bytes of fields, a
  // file header of 180 and a file of 1,000,000 it is 1,001,115.
  const uint64_t contentLength = fields.length + filePart.length + size + kClosingBytes;
  // Sets no message of its own, so Run fills in the general upload failure.
  if (contentLength > kMaxContentLength)
    return kResultFailed;
  LLongString head;
  head.Format(kHeadFormat, path, host.c_str(), kBoundary, unsigned(contentLength), kProductName);
  // The file header goes last, since the file's bytes must follow it directly.
  for (const LLongString* text : {&head, &fields, &filePart}) {
    result = connection.Send(wait, *text);
    if (result != kResultDone)
      return result;
  }

  const uint64_t pieceBytes = size < kFilePieceBytes ? size : kFilePieceBytes;
  char piece[kFilePieceBytes];
  double progress = 0.0;
  for (uint64_t sent = 0; sent < size;) {
    if (wait->IsCancelled())
      return kResultCancelled;
    // The last piece may be shorter. A file of two and a half pieces goes out in three sends, with
    // progress 0.4, 0.8 and 1.0.
    const uint64_t count = size - sent < pieceBytes ? size - sent : pieceBytes;
    if (ReadFully(file.Get(), piece, count) != int64_t(count)) {
      SetMessage(kFailedToRead);
      return kResultFailed;
    }
    result = connection.Send(wait, piece, count);
    if (result != kResultDone)
      return result;
    sent += count;
    progress += double(count) / double(size);
    wait->SetProgress(progress);
  }
  LLongString closing;
  closing.Format(kClosingFormat, kBoundary);
  result = connection.Send(wait, closing);
  if (result != kResultDone)
    return result;

  LLongString line;
  result = connection.ReadLine(wait, &line);
  if (result != kResultDone)
    return result == kResultCancelled ? kResultCancelled : kResultFailed;
  int status = 0;
  // The starred fields are read but not counted, so a match returns 1: "HTTP/1.0 200 OK" gives
  // status 200, while a 404 line parses as well and fails the second test.
  if (sscanf(line.c_str(), "HTTP/%*d.%*d %d %*s", &status) != 1 || status != 200)
    return kResultFailed;
  // The answer is the last line the service sends.
  while (connection.ReadLine(wait, &line) == kResultDone) {
    // Header lines and the blank line after them pass through here too, each replaced by the next,
    // until a read gives no more. If the last line is empty, so is the answer, and the upload
    // counts as failed.
    answer->AssignCString(line.c_str());
  }
  return answer->IsEmpty() ? kResultFailed : kResultDone;
}

// Only the part of the answer after its last separator is used, so "x/y.wav" becomes y.wav inside
// `folder`. On failure `out` is emptied, so no half-built path is left for the caller.
bool OnlineConversion::ResultPathIn(const char* folder,
                                    const char* answer,
                                    char (&out)[kPathSize]) {
  char safeName[kPathSize];
  if (!PathToSafeFileName(AfterLastSeparator(answer), safeName) ||
      !PathJoin(out, folder, safeName, "")) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Puts the URL-encoded answer into the download path behind scheme and host. An empty scheme makes
// DownloadUrlToFile use plain HTTP, in line with the plain connection of the upload.
bool OnlineConversion::ResultAddress(const char* answer, LLongString* out) {
  LLongString encoded;
  for (const char* c = answer; *c; ++c)
    AppendUrlEncodedChar(&encoded, *c);
  encoded.Terminate();
  // Over TLS, unless a test allowed plain connections.
  out->AssignCString(g_allowPlain.load(std::memory_order_acquire) ? "" : kServiceScheme);
  out->Append(GetOnlineConversionHost());
  out->AppendFormat(kDownloadPathFormat, encoded.c_str());
  return out->length < kPathSize;  // a cut address would name another file
}

int OnlineConversion::Download(LWaitInterface* wait, const char* answer) {
  // Becomes true when the path is picked here. Only such a file is deleted after a failed
  // download; a destination set beforehand is left alone.
  bool chosen = false;
  if (!destinationPath[0]) {
    char caches[kPathSize];
    if (!GetCachesFolder(caches))
      return kResultFailed;
    // A name that does not fit whole falls back to a made-up one, as one that exists does.
    const bool haveName =
        ResultPathIn(caches, answer, destinationPath) && !FileExists(destinationPath);
    if (!haveName) {
      // Holds folder, template and extension together; the length test below then rejects what
      // would not fit destinationPath, so the created file's name is never cut.
      char pattern[kPathSize * 3];
      const int length =
          snprintf(pattern, sizeof pattern, "%s/%s%s", caches, kTempTemplate, targetExtension);
      // mkstemps creates the file and needs the suffix length to find the X characters: with the
      // extension ".txt" the pattern ends in "0XXXXXX.txt" and the length is 4.
      const int fd = length < int(kPathSize) ? mkstemps(pattern, int(strlen(targetExtension))) : -1;
      if (fd < 0) {
        // ResultPathIn may have left the path of an existing file here, which a later call would
        // take for a chosen destination.
        destinationPath[0] = 0;
        return kResultFailed;
      }
      // Only the name is needed. The empty file stays in place and reserves it until the download
      // replaces it.
      close(fd);
      CopyBounded(destinationPath, pattern, sizeof destinationPath);
    }
    chosen = true;
  }

  char name[kPathSize];
  (void)PathGetFileName(name, destinationPath);  // shown only
  wait->SetStatusText(kDownloading, 0);
  wait->SetStatusText(name, 1);

  LLongString address;
  // Stays a failure when the address is too long, and no request is made.
  int result = kResultFailed;
  if (ResultAddress(answer, &address))
    result = NetworkServices::Get().DownloadUrlToFile(wait, address.c_str(), destinationPath, 0);
  if (result != kResultDone && chosen)
    unlink(destinationPath);
  return result;
}

int OnlineConversion::Run(LWaitInterface* wait) {
  char sourceName[kPathSize];
  (void)PathGetFileName(sourceName, sourcePath);  // shown only
  wait->SetStatusText(kUploading, 0);
  wait->SetStatusText(sourceName, 1);
  wait->SetProgress(0.0);

  LLongString answer;
  // Upload reports progress from 0 to 1 of its own work; this maps it to the first half of the
  // whole, and downloadWait below covers the second.
  ProgressRangeWait uploadWait(wait, 0.0, 0.5);
  int result = Upload(&uploadWait, &answer);
  if (result == kResultDone) {
    ProgressRangeWait downloadWait(wait, 0.5, 0.5);
    result = Download(&downloadWait, answer.c_str());
    // A cancelled download keeps the message as it was; only a real failure sets one.
    if (result == kResultFailed)
      SetMessage(kCannotDownload);
  } else if (result == kResultFailed && !errorMessage[0]) {
    // Reached when Upload gave no reason of its own, for example after a status other than 200.
    SetMessage(kCannotUpload);
  }
  return result;
}

// Success raises a counter and leaves the last failure's entries in place; a failure or cancel
// writes those entries and leaves the counter alone.
int OnlineConversion::RunAndRecord(LWaitInterface* wait, OnlineConversion* job) {
  const int result = job->Run(wait);
  if (result == kResultDone) {
    const int64_t done = SettingsRegistry::GetUserInt64(kStatsKey, kStatsName, 0);
    char count[32];
    // At INT64_MAX the counter stays put, since adding 1 would overflow a signed value.
    snprintf(count, sizeof count, "%lld", (long long)(done < INT64_MAX ? done + 1 : done));
    SettingsRegistry::SetUserString(kStatsKey, kStatsName, count);
  } else {
    SettingsRegistry::SetUserString(kStatsKey, kLastFailed, kStatsName);
    // Run leaves no message for a cancel, so the reason is a fixed text in that case.
    SettingsRegistry::SetUserString(
        kStatsKey, kLastFailedReason,
        result == kResultCancelled ? kCancelledReason : job->errorMessage);
  }
  return result;
}
