/*
 * Streams one report file to a server as a multipart/form-data POST and reads back only the status
 * line of the answer. UploadCrashReport checks the file before it connects, works out
 * Content-Length from the file's size, then sends request head, part header, file bytes and
 * closing boundary in that order through Send, which looks for a cancel before each piece.
 * UploadHandles closes both descriptors on every return. UploadAndDeleteCrashReport adds the
 * configured address and removes the file once the upload has returned.
 */
#include "app/crash/crash_upload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/text/long_string.h"
#include "platform/result/operation_result.h"

namespace {

constexpr size_t kChunkBytes = 4096;
// "\r\n--" + boundary + "--\r\n"
constexpr size_t kClosingLineBytes = 35;

// Closes the connection and the file however the upload ends.
struct UploadHandles {
  int file = -1;
  int connection = -1;
  ~UploadHandles() {
    if (connection >= 0)
      close(connection);
    if (file >= 0)
      close(file);
  }
};

int Send(LWaitInterface* wait, int fd, const std::string& bytes, int timeoutMs) {
  if (wait->IsCancelled())
    return kResultCancelled;
  return NetworkServices::Get().TcpSendAll(wait, fd, bytes.data(), bytes.size(), timeoutMs);
}

}  // namespace

int UploadCrashReport(LWaitInterface* wait,
                      const char* url,
                      const char* filePath,
                      const char* uploadName,
                      const char* contentType,
                      int* statusCode,
                      int timeoutMs) {
  *statusCode = 0;
  UploadHandles handles;
  // O_NONBLOCK keeps the open from hanging on a FIFO, which S_ISREG then turns away. The shared
  // lock fails at once while another process holds the file exclusively.
  handles.file = open(filePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (handles.file < 0 || flock(handles.file, LOCK_SH | LOCK_NB) != 0 ||
      fstat(handles.file, &info) != 0 || !S_ISREG(info.st_mode)) {
    return kResultFailed;
  }
  // The size is taken once and fixes Content-Length: bytes appended later are not sent, and a file
  // that shrinks fails at the short read below.
  const uint64_t fileSize = uint64_t(info.st_size);

  std::string hostPort = url;
  if (const size_t scheme = hostPort.find("://"); scheme != std::string::npos)
    hostPort.erase(0, scheme + 3);
  std::string path = "/";
  if (const size_t slash = hostPort.find('/'); slash != std::string::npos) {
    path = hostPort.substr(slash);
    hostPort.erase(slash);
  }
  if (wait->IsCancelled())
    return kResultCancelled;
  const int connected = NetworkServices::Get().TcpConnectHostPort(wait, &handles.connection,
                                                                  hostPort.c_str(), timeoutMs);
  if (connected != kResultDone)
    return connected;

  char partHeader[1024];
  const int partLength = snprintf(partHeader, sizeof partHeader,
                                  "--%s\r\nContent-Disposition: form-data; name=\"file\"; "
                                  "filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
                                  kCrashUploadBoundary, uploadName, contentType);
  // snprintf returns the length it needed, so a value of 1024 or more means a cut header, which
  // would no longer match its Content-Length.
  if (partLength < 0 || size_t(partLength) >= sizeof partHeader)
    return kResultFailed;
  const uint64_t contentLength = fileSize + uint64_t(partLength) + kClosingLineBytes;
  char head[1024];
  const int headLength =
      snprintf(head, sizeof head,
               "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: multipart/form-data; "
               "boundary=%s\r\nContent-Length: %llu\r\n\r\n",
               path.c_str(), hostPort.c_str(), kCrashUploadBoundary,
               static_cast<unsigned long long>(contentLength));
  if (headLength < 0 || size_t(headLength) >= sizeof head)
    return kResultFailed;
  for (const std::string& part : {std::string(head), std::string(partHeader)}) {
    if (const int sent = Send(wait, handles.connection, part, timeoutMs); sent != kResultDone)
      return sent;
  }

  // An empty file gives a chunk size of 0 and skips the loop, so the division for the progress
  // never sees a zero size. For 9000 bytes the loop sends 4096, 4096 and 808.
  const size_t chunkSize = size_t(std::min<uint64_t>(fileSize, kChunkBytes));
  std::string chunk(chunkSize, '\0');
  for (uint64_t done = 0; done < fileSize;) {
    const size_t want = size_t(std::min<uint64_t>(chunkSize, fileSize - done));
    const ssize_t got = pread(handles.file, chunk.data(), want, off_t(done));
    if (got != ssize_t(want))
      return kResultFailed;  // the file shrank or could not be read
    if (const int sent = Send(wait, handles.connection, chunk.substr(0, want), timeoutMs);
        sent != kResultDone) {
      return sent;
    }
    done += want;
    wait->SetProgress(double(done) / double(fileSize));
  }

  const std::string closing = std::string("\r\n--") + kCrashUploadBoundary + "--\r\n";
  if (const int sent = Send(wait, handles.connection, closing, timeoutMs); sent != kResultDone)
    return sent;
  // A cancel noticed here avoids waiting up to 30 seconds for the status line.
  if (wait->IsCancelled())
    return kResultCancelled;
  LLongString line;
  const int read = NetworkServices::Get().HttpReadLine(wait, handles.connection, &line,
                                                       kCrashUploadStatusTimeoutMs);
  // Apart from a cancel, errors while reading become the plain failure, whereas connect and send
  // errors go back unchanged.
  if (read != kResultDone)
    return read == kResultCancelled ? kResultCancelled : kResultFailed;
  int status = 0;
  // Suppressed fields do not count, so 1 means the code was read: "HTTP/1.0 500 Error" stores 500
  // and still answers kResultDone.
  if (sscanf(line.c_str(), "HTTP/%*d.%*d %d %*s", &status) != 1)
    return kResultFailed;
  *statusCode = status;
  return kResultDone;
}

int UploadAndDeleteCrashReport(LWaitInterface* wait,
                               const char* filePath,
                               const char* uploadName,
                               int* statusCode) {
  char url[1024];
  MakerUrl(url, sizeof url, GetMakerHosts().crashUpload, kCrashUploadPath);
  const int result = UploadCrashReport(wait, url, filePath, uploadName, kCrashUploadContentType,
                                       statusCode, kCrashUploadTimeoutMs);
  unlink(filePath);
  return result;
}
