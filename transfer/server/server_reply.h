#pragma once

#include <cstdint>
#include <ctime>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/server_id.h"

class ServerRequest;
struct XmlNode;

// What the dictation server says about itself.
struct ServerDetails {
  LLongString applicationName;
  int versionMajor = 0;
  int versionMinor = 0;
  int sdkVersion = 0;
  LLongString machineName;
  LLongString machineDescription;
  ServerId databaseId;
};

struct ServerUser {
  ServerUser* next = nullptr;
  LLongString email;
  LLongString name;
  int authority = -1;  // index into the authority table, -1 unknown
  bool speaker = false;
  bool typist = false;
  LLongString comment;
};

struct ServerTag {
  ServerTag* next = nullptr;
  LLongString label;
  LLongString value;
};

struct ServerRecording {
  ServerRecording* next = nullptr;
  ServerId id;
  LLongString uploadEmail;
  LLongString uploadName;
  time_t uploadTime = 0;
  LLongString fileName;
  int64_t byteCount = 0;
  int64_t milliseconds = 0;
  LList<ServerTag> tags;
  LLongString notes;
};

struct ServerAttachment {
  ServerAttachment* next = nullptr;
  ServerId id;
  ServerId recordingId;
  LLongString fileName;
  int64_t byteCount = 0;
};

struct ServerTranscript {
  ServerTranscript* next = nullptr;
  ServerId id;
  ServerId recordingId;
  int status = -1;      // index into the status table, -1 unknown
  int priority = 1;     // ServerPriority: 0 Low, 1 Normal, 2 High, -1 unknown
  time_t deadline = 0;  // 0 when there is none
};

// Reading the records of a dictation-server reply out of a request's parsed response. Every
// reader empties its list first and fills it in reply order; an element that a record needs and
// the reply lacks sets the request's result to "Element not found in response from server:" and
// the element's path, ends the list there and gives false. Stateless; the caller's thread.
class ServerReply {
 public:
  static constexpr int kTranscriptStatusCount = 4;
  static constexpr int kAuthorityCount = 3;

  [[nodiscard]] static bool GetSession(ServerRequest* request, LLongString* session);
  [[nodiscard]] static bool GetServerDetails(ServerRequest* request, ServerDetails* details);
  [[nodiscard]] static bool GetUserList(ServerRequest* request, LList<ServerUser>* list);
  [[nodiscard]] static bool GetRecordingList(ServerRequest* request, LList<ServerRecording>* list);
  [[nodiscard]] static bool GetAttachmentList(ServerRequest* request,
                                              LList<ServerAttachment>* list);
  [[nodiscard]] static bool GetTranscriptList(ServerRequest* request,
                                              LList<ServerTranscript>* list);

  // "Unassigned", "Assigned", "Transcribing", "Finished"; "" past the table.
  static const char* TranscriptStatusName(int status);
  // The index of a status word, -1 when unknown.
  static int TranscriptStatusIndex(const char* name);
  // "None", "Manager", "Administrator" to 0, 1, 2; -1 when unknown.
  static int AuthorityIndex(const char* name);

  // A reply time ("year-month-day hour:minute:second", local time); 0 for an empty text.
  static time_t ParseTime(const char* text);
  // A time as "YYYY-MM-DD hh:mm:ss" in local time into `out` (kTimeTextSize bytes); "" for 0.
  static constexpr int kTimeTextSize = 80;  // room for any year the clock can give
  static void FormatTime(time_t value, char* out);

  // The text of `node`'s text children ("" for none).
  static const char* ElementText(const XmlNode* node);
};
