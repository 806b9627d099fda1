// Downloads and uploads over a passive data connection, with keep-alive NOOPs on the control
// connection, ABOR on a cancel or a silent peer, APPE resume and MFMT.
#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "core/files/replacement_file.h"
#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"

namespace {

constexpr size_t kBlockBytes = 1024;
constexpr uint16_t kReplyTransferComplete = 226;
constexpr uint16_t kReplyTransferAborted = 426;
constexpr uint16_t kReplyCannotOpenData = 425;
constexpr uint16_t kReplyLocalError = 451;
constexpr uint16_t kReplyUnavailable = 550;

constexpr char kPreparingDownload[] = "Preparing for download...";
constexpr char kDownloading[] = "Downloading file...";
constexpr char kUploading[] = "Uploading file...";

// Progress of one transfer: the fraction and "name: nn%", refreshed about a hundred times. An
// upload counts what the server has acknowledged and stays below 100% until its final reply.
class TransferProgress {
 public:
  TransferProgress(LWaitInterface* wait, const char* name, int64_t size, double start)
      : wait_(wait), name_(name), size_(size), fraction_(start) {
    blocks_ = size > 0 ? (size + int64_t(kBlockBytes) - 1) / int64_t(kBlockBytes) : 0;
  }
  void Block(int64_t bytesDone) {
    ++blocksDone_;
    if (!wait_ || size_ <= 0)
      return;
    if (blocks_ > 99 && blocksDone_ % (blocks_ / 100) != 0)
      return;
    fraction_ = double(bytesDone) / double(size_);
    Show(fraction_ > ceiling_ ? ceiling_ : fraction_);
  }
  // Until Complete, the fraction shown stays below 100%.
  void HoldBelowComplete() { ceiling_ = kBelowComplete; }
  void Complete() {
    if (wait_ && size_ > 0)
      Show(1.0);
  }

 private:
  // The highest fraction that still shows as 99%.
  static constexpr double kBelowComplete = 0.99;

  void Show(double fraction) {
    LShortString text;
    text.Format("%s: %2.0f%%", name_, fraction * 100.0);
    wait_->SetStatusText(text, 0);
    wait_->SetProgress(fraction);
  }

  LWaitInterface* wait_;
  const char* name_;
  int64_t size_;
  double fraction_;
  double ceiling_ = 1.0;
  int64_t blocks_ = 0;
  int64_t blocksDone_ = 0;
};

// The bytes written to `socket` that its peer has not acknowledged yet: still in this side's
// send queue, or on their way.
int64_t UnacknowledgedBytes(const NetSocket& socket) {
  int queued = 0;
  if (socket.descriptor < 0 || ioctl(socket.descriptor, SIOCOUTQ, &queued) != 0 || queued < 0)
    return 0;
  return queued;
}

// NOOPs on the control connection while the data flows, so that routers keep it open.
class KeepAlive {
 public:
  KeepAlive() : lastMs_(NetNowMs()) {}
  // 0 when nothing was due or the reply came; 1 on a cancel; 2 when the reply was `failCode`.
  int Tick(LWaitInterface* wait, NetSocket* control, uint16_t failCode) {
    const FtpTimeouts timeouts = GetFtpTimeouts();
    if (NetNowMs() - lastMs_ <= int64_t(timeouts.keepAliveMs))
      return kResultDone;
    lastMs_ = NetNowMs();
    int result = FtpSendLine(wait, control, "NOOP\r\n", timeouts.commandSendMs);
    if (result == kResultCancelled)
      return result;
    uint16_t code = 0;
    LShortString text;
    result = FtpClient::ReadReply(wait, control, timeouts.noopReplyMs, &code, &text);
    if (result == kResultCancelled)
      return result;
    if (result != kResultDone)
      outstanding = true;
    else if (failCode && code == failCode)
      return kResultFailed;
    return kResultDone;
  }
  bool outstanding = false;

 private:
  int64_t lastMs_;
};

// Lines read at most while looking for a transfer's final reply.
constexpr int kMaxTrailingLines = 1000;

// The final reply after the data connection closed (within `replyMs`): with NOOP replies
// outstanding, every line that still comes (each within `trailingMs`), the last 226 or 426 being
// the final one. A preliminary reply is never the final one, even repeated (pyftpdlib repeats its
// "125" for each piece of data a server pushes).
int ReadFinalReply(LWaitInterface* wait,
                   NetSocket* control,
                   bool outstanding,
                   uint32_t replyMs,
                   uint32_t trailingMs,
                   uint16_t* code,
                   LShortString* text) {
  if (!outstanding) {
    int result = kResultFailed;
    for (int lines = 0; lines < kMaxTrailingLines; ++lines) {
      result = FtpClient::ReadReply(wait, control, replyMs, code, text);
      if (result != kResultDone || !FtpIsPreliminary(*code))
        break;
    }
    return result;
  }
  *code = 0;
  uint16_t lineCode = 0;
  LShortString lineText;
  for (int lines = 0; lines < kMaxTrailingLines; ++lines) {
    if (FtpClient::ReadReply(nullptr, control, trailingMs, &lineCode, &lineText) != kResultDone)
      break;
    if (lineCode == kReplyTransferComplete || lineCode == kReplyTransferAborted ||
        lineCode == kReplyLocalError) {
      *code = lineCode;
      *text = lineText;
    }
  }
  return *code ? kResultDone : kResultFailed;
}

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  return base;
}

bool WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written <= 0)
      return false;
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

// A transfer whose final reply never came is told against its own command (`command`, with CR LF),
// whatever the wait for that reply sent last (NOOP, ABOR): the connection closed, or silent for
// the time the last read waited.
void NoteNoFinalReply(NetSocket* socket, const char* command) {
  const TransferFailure heard = socket->ftpUnanswered;
  socket->ftpLastCommand = std::string(command, strlen(command) - 2);
  FtpNoteNoReply(socket, heard.timedOut, heard.limitMs);
}

void PassReply(LShortString* replyText, const LShortString& text) {
  if (replyText)
    *replyText = text;
}

}  // namespace

int FtpClient::Download(LWaitInterface* wait,
                        NetSocket* socket,
                        const char* remoteName,
                        const char* localPath,
                        LShortString* replyText,
                        const std::function<void(const char* wholePath)>& beforeRename) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  if (wait) {
    wait->SetStatusText(kPreparingDownload, 0);
    wait->SetStatusText(remoteName, 1);
  }
  char command[512];
  if (!FormatCommand(command, sizeof command, "RETR %s\r\n", remoteName)) {
    socket->ftpLastCommand = "RETR";
    FtpNoteFailure(socket, "the name cannot be sent in a command");
    return kResultFailed;
  }
  // The local file is replaced only by a complete download.
  ReplacementFile file;
  if (!file.Create(localPath, 0666)) {
    FtpNoteFailure(socket, std::string("the local file \"") + localPath + "\" could not be made");
    return kResultFailed;
  }
  int result = FtpProtectData(wait, socket);
  if (result == kResultDone)
    result = SendCommand(wait, socket, "TYPE I\r\n");
  NetSocket data;
  if (result == kResultDone)
    result = FtpOpenData(wait, socket, &data);
  if (result != kResultDone)
    return result;
  int64_t size = 0;
  if (GetSize(wait, socket, remoteName, &size) == kResultCancelled)
    return kResultCancelled;
  result = FtpSendLine(wait, socket, command, timeouts.commandSendMs);
  uint16_t code = 0;
  LShortString text;
  if (result == kResultDone)
    result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  if (result != kResultDone)
    return result;
  if (!FtpIsPreliminary(code)) {
    if (!FtpIsRefusal(code))
      FtpNoteFailure(socket, "the server answered \"" + std::to_string(code) + " " + text.c_str() +
                                 "\" and sent no file");
    PassReply(replyText, text);
    return kResultFailed;
  }
  if (const int secured = FtpStartDataTls(wait, socket, &data); secured != kResultDone)
    return secured;
  if (wait)
    wait->SetStatusText(kDownloading, 0);

  TransferProgress progress(wait, remoteName, size, 0.0);
  KeepAlive keepAlive;
  int64_t received = 0;
  bool cancelled = false;
  bool silent = false;
  bool writeFailed = false;
  int writeError = 0;
  char block[kBlockBytes];
  for (;;) {
    size_t got = 0;
    const int64_t startMs = NetNowMs();
    result = data.Receive(wait, block, sizeof block, &got, timeouts.dataReceiveMs);
    if (result == kResultCancelled) {
      cancelled = true;
      break;
    }
    if (result != kResultDone) {
      silent = NetNowMs() - startMs >= int64_t(timeouts.dataReceiveMs);
      break;  // closed by the server, or silent
    }
    if (!WriteAll(file.Fd(), block, got)) {
      writeError = errno;
      writeFailed = true;
      break;
    }
    received += int64_t(got);
    progress.Block(received);
    result = keepAlive.Tick(wait, socket, 0);
    if (result == kResultCancelled) {
      cancelled = true;
      break;
    }
  }
  const bool aborted = cancelled || silent || writeFailed;
  if (aborted) {
    if (FtpSendLine(nullptr, socket, "ABOR\r\n", timeouts.abortMs) == kResultDone)
      (void)ReadReply(nullptr, socket, timeouts.abortMs, &code, &text);
  }
  data.Close();
  // A server whose one reply to ABOR ended the transfer ("225") sends nothing more: after an
  // abort, a reply still due comes within the abort's time, not a reply line's.
  result = ReadFinalReply(cancelled ? nullptr : wait, socket, keepAlive.outstanding,
                          aborted ? timeouts.abortMs : timeouts.replyLineMs,
                          timeouts.trailingDownloadMs, &code, &text);
  if (cancelled)
    return kResultCancelled;
  // A server that reports success for a transfer that stopped short is not believed.
  const bool complete = !writeFailed && (size <= 0 || received >= size);
  if (result == kResultDone && FtpIsPositive(code) && complete) {
    // The data goes to the disk before anything is told of it.
    const bool synced = !beforeRename || fsync(file.Fd()) == 0;
    if (synced && beforeRename)
      beforeRename(file.TempPath());
    if (synced && file.Commit())
      return kResultDone;
    writeError = errno;
    writeFailed = true;
  }
  socket->ftpLastCommand = std::string(command, strlen(command) - 2);  // after NOOP or ABOR
  if (writeFailed) {
    FtpNoteFailure(socket, std::string("the local file \"") + localPath +
                               "\" could not be written: " + strerror(writeError));
    socket->ftpLocalError = writeError;
  } else if (result == kResultDone && FtpIsPositive(code)) {
    FtpNoteFailure(socket, "the server answered \"" + std::to_string(code) + " " + text.c_str() +
                               "\" after " + std::to_string(received) + " of " +
                               std::to_string(size) + " bytes");
  } else if (result == kResultDone) {
    FtpNoteRefusal(socket, code, text.c_str());
  } else if (silent) {
    FtpNoteFailure(socket, "the data stopped coming and no final reply came");
  } else {
    NoteNoFinalReply(socket, command);
  }
  PassReply(replyText, text);
  return kResultFailed;
}

int FtpClient::Upload(LWaitInterface* wait,
                      NetSocket* socket,
                      const char* remoteName,
                      const char* localPath,
                      LShortString* replyText,
                      bool append) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  if (wait) {
    wait->SetStatusText(kUploading, 0);
    wait->SetStatusText(BaseName(localPath), 1);
  }
  char command[512];
  char storeCommand[512];
  if (!FormatCommand(command, sizeof command, append ? "APPE %s\r\n" : "STOR %s\r\n", remoteName) ||
      !FormatCommand(storeCommand, sizeof storeCommand, "STOR %s\r\n", remoteName)) {
    return kResultFailed;
  }
  const int fd = open(localPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return kResultFailed;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return kResultFailed;
  const int64_t localSize = int64_t(info.st_size);

  int result = FtpProtectData(wait, socket);
  if (result == kResultDone)
    result = SendCommand(wait, socket, "TYPE I\r\n");
  NetSocket data;
  if (result == kResultDone)
    result = FtpOpenData(wait, socket, &data);
  if (result != kResultDone)
    return result;
  result = FtpSendLine(wait, socket, command, timeouts.commandSendMs);
  uint16_t code = 0;
  LShortString text;
  if (result == kResultDone)
    result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  if (result != kResultDone)
    return result;
  if (code >= 300)
    PassReply(replyText, text);
  bool appending = append;
  if (!FtpIsPreliminary(code)) {
    if (code != kReplyUnavailable && !append)
      return kResultFailed;
    // The server refused to append (or the name): store the whole file afresh.
    appending = false;
    result = FtpOpenData(wait, socket, &data);
    if (result == kResultDone)
      result = FtpSendLine(wait, socket, storeCommand, timeouts.commandSendMs);
    if (result == kResultDone)
      result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
    if (result != kResultDone)
      return result;
    if (!FtpIsPreliminary(code)) {
      PassReply(replyText, text);
      return kResultFailed;
    }
  }
  double startFraction = 0.0;
  int64_t sent = 0;
  if (appending) {
    int64_t remoteSize = 0;
    if (GetSize(wait, socket, remoteName, &remoteSize) == kResultCancelled)
      return kResultCancelled;
    sent = remoteSize >= 0 && remoteSize < localSize ? remoteSize : localSize;
    if (localSize > 0)
      startFraction = double(sent) / double(localSize);
    if (lseek(fd, off_t(sent), SEEK_SET) < 0)
      return kResultFailed;
  }
  if (const int secured = FtpStartDataTls(wait, socket, &data); secured != kResultDone)
    return secured;

  TransferProgress progress(wait, BaseName(localPath), localSize, startFraction);
  progress.HoldBelowComplete();
  KeepAlive keepAlive;
  char block[kBlockBytes];
  int sendResult = kResultDone;
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0)
      sendResult = kResultFailed;
    if (got <= 0)
      break;
    sendResult = data.SendAll(wait, block, size_t(got), timeouts.dataSendMs);
    if (sendResult != kResultDone)
      break;
    sent += got;
    // What sits in the send queue has not reached the server yet.
    const int64_t acknowledged = sent - UnacknowledgedBytes(data);
    progress.Block(acknowledged > 0 ? acknowledged : 0);
    const int alive = keepAlive.Tick(wait, socket, kReplyLocalError);
    if (alive != kResultDone) {
      sendResult = alive;
      break;
    }
  }
  if (sendResult != kResultDone) {
    data.Close();
    const bool aborted =
        FtpSendLine(nullptr, socket, "ABOR\r\n", timeouts.commandSendMs) == kResultDone &&
        ReadReply(nullptr, socket, timeouts.abortMs, &code, &text) == kResultDone;
    if (!aborted && sendResult == kResultFailed)
      NoteNoFinalReply(socket, command);
    if (aborted) {
      if (code == kReplyTransferComplete || code == kReplyTransferAborted) {
        // The server may still send the reply of the aborted transfer; it is read and dropped.
        (void)ReadReply(nullptr, socket, timeouts.abortMs, &code, &text);
        return sendResult == kResultCancelled ? kResultCancelled : kResultFailed;
      }
      if (code == kReplyCannotOpenData)
        (void)ReadReply(nullptr, socket, timeouts.replyLineMs, &code, &text);
      else
        PassReply(replyText, text);
    }
    return sendResult == kResultCancelled ? kResultCancelled : kResultFailed;
  }
  data.CloseAfterSending(timeouts.dataSendMs);
  result = ReadFinalReply(wait, socket, keepAlive.outstanding, timeouts.replyLineMs,
                          timeouts.trailingUploadMs, &code, &text);
  if (result == kResultFailed)
    NoteNoFinalReply(socket, command);
  if (result != kResultDone)
    return result;
  bool success = FtpIsPositive(code);
  if (code == kReplyTransferAborted) {
    int64_t remoteSize = -1;
    success =
        GetSize(wait, socket, remoteName, &remoteSize) == kResultDone && remoteSize == localSize;
  }
  if (!success) {
    PassReply(replyText, text);
    return kResultFailed;
  }
  progress.Complete();
  (void)ReadFeatures(wait, socket);
  if (socket->ftpFeatures & kFtpMfmt) {
    const time_t modified = info.st_mtime;
    tm utc{};
    gmtime_r(&modified, &utc);
    char stamp[96];
    snprintf(stamp, sizeof stamp, "MFMT %04d%02d%02d%02d%02d%02d %%s\r\n", utc.tm_year + 1900,
             utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (FormatCommand(command, sizeof command, stamp, remoteName))
      (void)SendCommand(wait, socket, command);
  }
  return kResultDone;
}
