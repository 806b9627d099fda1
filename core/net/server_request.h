#pragma once

#include <cstdint>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/string_map.h"
#include "core/xml/xml_node.h"

// One file uploaded with a dictation-server request, in the order added.
struct ServerFilePart {
  ServerFilePart* next = nullptr;
  LLongString name;
  LLongString md5;  // 32 lower-case hexadecimal digits
  LArray<uint8_t> bytes;
  uint64_t byteCount = 0;
};
using ServerFilePartList = LList<ServerFilePart>;

// The file a reply announces; byteCount 0 when there is none.
struct ServerExpectedFile {
  LLongString name;
  LLongString md5;
  LArray<uint8_t> buffer;
  uint64_t byteCount = 0;
};

// One dictation-server request and its reply, made per operation by the transfer subsystem's
// server client, which fills it. It owns every text, buffer, list and map it holds and frees them
// when destroyed. One operation (thread) at a time.
class ServerRequest {
 public:
  static constexpr int kMethodGet = 0;
  static constexpr int kMethodPost = 1;
  // The protocol version every request announces.
  static constexpr char kSdkVersionName[] = "sdkver";
  static constexpr char kSdkVersion[] = "4";
  static constexpr char kSessionName[] = "session";
  static constexpr char kSuccess[] = "Success";
  // The largest file AddFile takes: the checksum is computed over a 32-bit length.
  static constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFu;

  // A GET with "sdkver" = "4" and the result "Success".
  ServerRequest();
  ServerRequest(const ServerRequest&) = delete;
  ServerRequest& operator=(const ServerRequest&) = delete;
  ~ServerRequest();

  // Stores (or replaces) a form parameter.
  void SetParameter(const char* name, const char* value);
  // The value of parameter `name`, or null.
  const char* Parameter(const char* name) const;
  // Adds "session" = `session`.
  void AddSession(const char* session);
  // Reads the file at `path` whole (read-only, under a shared lock) into a new file part with its
  // MD5 and adds "<prefix>name" (`name`, or the path's last component when `name` is null or
  // empty), "<prefix>size" and "<prefix>md5hash". False, and nothing added, when the file cannot
  // be opened, locked or read whole, or is larger than kMaxFileBytes.
  [[nodiscard]] bool AddFile(const char* prefix, const char* path, const char* name);
  // Replaces the result text with the printf-style `format` and its arguments.
  void SetResult(const char* format, ...);
  // "Velmora [<command>]", or "Velmora" when the reply had no command.
  LLongString DisplayName() const;
  // The parameters in name order as "name=value" joined by '&', every byte of names and values
  // URL-encoded, into `out` (replaced).
  void EncodeParameters(LLongString* out) const;

  LLongString path;  // such as "/sdk-logon"
  int method = kMethodGet;
  StringMap parameters;  // by name, in byte order
  ServerFilePartList fileParts;
  LLongString replyText;   // the raw reply
  char command[260] = {};  // the reply's command
  ServerExpectedFile expectedFile;
  LLongString resultText;  // "Success", the server's description or the failing step's error
  XmlNode response;        // the reply document's root
};
