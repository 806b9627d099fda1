#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/text/short_string.h"
#include "core/threads/wait_interface.h"

class NetSocket;
class FtpDirListing;
struct FtpLogOnTrace;
struct FtpSettings;
struct FtpTestReport;

// What a server's reply to one command or listing holds: each line, CR and LF and trailing
// control bytes removed, empty lines dropped. At most kMaxLines lines.
struct FtpReplyLines {
  static constexpr uint64_t kMaxLines = 10000;
  static constexpr size_t kMaxLineChars = 4095;

  // False (nothing added) past kMaxLines.
  [[nodiscard]] bool Add(const char* line, size_t length);
  uint64_t Count() const { return lines.size(); }

  std::vector<std::string> lines;
};

// The feature flags of a control connection (NetSocket::ftpFeatures), learnt as the client goes
// and cleared at log-on.
enum FtpFeature : uint32_t {
  kFtpFeaturesAnswered = 1u << 0,
  kFtpSize = 1u << 1,
  kFtpMdtm = 1u << 2,
  kFtpMlstFailed = 1u << 3,
  kFtpMlstModify = 1u << 4,
  kFtpMlstSize = 1u << 5,
  kFtpMlstType = 1u << 6,
  kFtpMlsdFailed = 1u << 7,
  kFtpMlsd = 1u << 8,
  kFtpSystAsked = 1u << 9,
  kFtpWindowsServer = 1u << 10,
  kFtpMfmt = 1u << 11,
  kFtpUtf8 = 1u << 12,
  kFtpUnixServer = 1u << 13,
};

// The kinds GetEntryKind tells apart.
enum FtpEntryKind : uint8_t {
  kFtpKindFile = 0,
  kFtpKindFolder = 1,
  kFtpKindLink = 2,
  kFtpKindUnknown = 255,
};

// The program's one FTP client: log-on with plain or TLS control connections, passive data
// connections (TLS resumed from the control connection's session), listings, transfers, file
// facts, deletion and the connection tests. Every operation is synchronous on the caller's
// thread, works on the caller's control connection and reports through `wait` (may be null):
// cancel test, error messages (ReportMessage), status lines and progress. Results are 0 done,
// 1 cancelled, 2 failed (a wait that runs out also gives 2). Arguments that would go into a
// command must hold no CR, LF or NUL: such an operation gives 2 and sends nothing. The password
// never reaches a log or a status text. Stateless: all state lives in the connection.
class FtpClient {
 public:
  // Folders DeleteTree descends into at most; a deeper tree fails the operation.
  static constexpr int kMaxTreeDepth = 64;
  static constexpr char kTestFileName[] = "_ftptest";

  [[nodiscard]] static int ConnectAndLogon(LWaitInterface* wait,
                                           NetSocket* socket,
                                           const FtpSettings& settings);
  // `trace` (may be null) tells how far the log-on came.
  [[nodiscard]] static int Logon(LWaitInterface* wait,
                                 NetSocket* socket,
                                 const char* server,
                                 const char* user,
                                 const char* password,
                                 bool secure,
                                 bool implicitTls,
                                 FtpLogOnTrace* trace = nullptr);

  // One reply: its code and text; lines are waited for `timeoutMs` each.
  [[nodiscard]] static int ReadReply(LWaitInterface* wait,
                                     NetSocket* socket,
                                     uint32_t timeoutMs,
                                     uint16_t* code,
                                     LShortString* text);
  // Sends `command` (ending in CR LF) and reads its reply: 0 for 200-399, 125 and 150. A wait
  // cancelled before the reply came leaves it owed (NetSocket::ftpRepliesOwed): the next command
  // reads it first, and a connection given up after a cancel costs no wait at all.
  [[nodiscard]] static int SendCommand(LWaitInterface* wait,
                                       NetSocket* socket,
                                       const char* command,
                                       LShortString* replyText = nullptr,
                                       uint16_t* replyCode = nullptr);
  // The same, 0 only for 200-399; the reply's code (0 when none came) and text when asked.
  [[nodiscard]] static int SendCommandExpectOk(LWaitInterface* wait,
                                               NetSocket* socket,
                                               const char* command,
                                               uint16_t* replyCode = nullptr,
                                               LShortString* replyText = nullptr);
  // Sends `command` and collects every line of its reply: 0 for a final 200-399.
  [[nodiscard]] static int ReadMultiLineReply(LWaitInterface* wait,
                                              NetSocket* socket,
                                              const char* command,
                                              FtpReplyLines* lines);
  // FEAT once per connection, filling the feature flags; always 0.
  static int ReadFeatures(LWaitInterface* wait, NetSocket* socket);
  [[nodiscard]] static bool ChangeDirectory(LWaitInterface* wait,
                                            NetSocket* socket,
                                            const char* folder);
  [[nodiscard]] static int GetCurrentDirectory(LWaitInterface* wait,
                                               NetSocket* socket,
                                               LShortString* folder);
  // PASV: the data connection's address, which is always the control connection's peer with the
  // port the reply names.
  [[nodiscard]] static int EnterPassive(LWaitInterface* wait,
                                        NetSocket* socket,
                                        LShortString* addressText,
                                        uint16_t* port = nullptr);

  // Writes the file under a hidden name beside `localPath` and renames it to `localPath` once it
  // is whole and on the disk; `beforeRename`, when given, is called with the hidden path just
  // before the rename, when the file's data is on the disk.
  [[nodiscard]] static int Download(
      LWaitInterface* wait,
      NetSocket* socket,
      const char* remoteName,
      const char* localPath,
      LShortString* replyText = nullptr,
      const std::function<void(const char* wholePath)>& beforeRename = nullptr);
  [[nodiscard]] static int Upload(LWaitInterface* wait,
                                  NetSocket* socket,
                                  const char* remoteName,
                                  const char* localPath,
                                  LShortString* replyText,
                                  bool append);
  // The current folder's entries whose names match `pattern` (without case).
  [[nodiscard]] static int ListDirectory(LWaitInterface* wait,
                                         NetSocket* socket,
                                         const char* pattern,
                                         FtpDirListing* listing);
  // The raw lines of any listing command.
  [[nodiscard]] static int ListRaw(LWaitInterface* wait,
                                   NetSocket* socket,
                                   const char* command,
                                   FtpReplyLines* lines);
  [[nodiscard]] static int GetModifiedTime(LWaitInterface* wait,
                                           NetSocket* socket,
                                           const char* path,
                                           time_t* value);
  [[nodiscard]] static int GetSize(LWaitInterface* wait,
                                   NetSocket* socket,
                                   const char* path,
                                   int64_t* size);
  [[nodiscard]] static int GetEntryKind(LWaitInterface* wait,
                                        NetSocket* socket,
                                        const char* path,
                                        uint8_t* kind);
  [[nodiscard]] static int DeleteTree(LWaitInterface* wait, NetSocket* socket, const char* folder);
  [[nodiscard]] static int TestConnection(LWaitInterface* wait,
                                          NetSocket* socket,
                                          const FtpSettings& settings,
                                          FtpTestReport* report);
  [[nodiscard]] static int UploadTest(LWaitInterface* wait,
                                      NetSocket* socket,
                                      const FtpSettings& settings,
                                      FtpTestReport* report);

  // Sends `format` with its one argument (a name) and reads the reply: 0 for 200-399; a name that
  // FormatCommand refuses fails without sending. The reply's code and text when asked.
  [[nodiscard]] static int SendNamedCommand(LWaitInterface* wait,
                                            NetSocket* socket,
                                            const char* format,
                                            const char* argument,
                                            uint16_t* replyCode = nullptr,
                                            LShortString* replyText = nullptr);
  // Renames a file on the server (RNFR, then RNTO): 0 when both were accepted.
  [[nodiscard]] static int Rename(LWaitInterface* wait,
                                  NetSocket* socket,
                                  const char* from,
                                  const char* to);

  // Formats a command line of `format` with one argument; false (nothing formatted) when the
  // argument holds CR or LF or the line would not fit.
  [[nodiscard]] static bool FormatCommand(char* out,
                                          size_t size,
                                          const char* format,
                                          const char* argument);

 private:
  static int DeleteTreeAt(LWaitInterface* wait, NetSocket* socket, const char* folder, int depth);
};

// Lower-cases `text` in place and turns every blank into '_'.
void MakeSafeHostTag(char* text);
