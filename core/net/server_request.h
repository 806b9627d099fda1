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

  ServerRequest() = default;
  ServerRequest(const ServerRequest&) = delete;
  ServerRequest& operator=(const ServerRequest&) = delete;
  ~ServerRequest();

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
