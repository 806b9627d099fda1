/*
 * Turns the parsed XML of a server reply into plain records. The list readers share ReadList,
 * which finds the list element, makes one record per entry and links it at the tail, while a small
 * function for each record type reads the fields. Lookups of required elements go through
 * ReplyReader, which writes the path of a missing element into the request's result, so callers
 * need only pass the false on. Optional elements are looked up directly with FindChild and leave
 * no error.
 */
#include "transfer/server/server_reply.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/net/server_request.h"
#include "core/time/date_time.h"
#include "core/xml/xml_node.h"

namespace {

// Used as a format whose single %s takes the root name or the full path of the missing element.
constexpr char kElementNotFound[] = "Element not found in response from server:\n%s";
constexpr char kRootName[] = "velmora";
// The position in this table is the status value kept in the records, so reordering changes their
// meaning. The count must match the entries: a missing one would be a null pointer passed to
// strcmp.
constexpr const char* kTranscriptStatusNames[ServerReply::kTranscriptStatusCount] = {
    "Unassigned", "Assigned", "Transcribing", "Finished"};
// Indexed like the status table: the position is the authority value kept in ServerUser.
constexpr const char* kAuthorityNames[ServerReply::kAuthorityCount] = {"None", "Manager",
                                                                       "Administrator"};

// Looks up elements below the reply's root, and names the first missing one in the request's
// result.
class ReplyReader {
 public:
  explicit ReplyReader(ServerRequest* request) : request_(request) {}

  // The root element "velmora", or null.
  const XmlNode* Root() {
    const XmlNode* root = request_->response.FindChild(kRootName);
    if (!root)
      request_->SetResult(kElementNotFound, kRootName);
    return root;
  }
  // The child `name` of `parent`, whose path is `parentPath`; null when missing.
  const XmlNode* Child(const XmlNode* parent, const char* parentPath, const char* name) {
    // The parent must not be null, so callers check each level before going deeper.
    const XmlNode* child = parent->FindChild(name);
    if (!child) {
      // The path is built only on failure, for example "velmora/session" and "id" give
      // "velmora/session/id".
      LLongString path;
      path.Format("%s/%s", parentPath, name);
      request_->SetResult(kElementNotFound, path.c_str());
    }
    return child;
  }
  // The text of the child `name`; false when missing.
  bool Text(const XmlNode* parent, const char* parentPath, const char* name, LLongString* out) {
    // Only a missing element fails; one that is present but empty gives "" and true. The output is
    // left untouched on failure.
    const XmlNode* child = Child(parent, parentPath, name);
    if (child)
      out->AssignCString(ServerReply::ElementText(child));
    return child != nullptr;
  }
  // Text that is not a number does not fail the read, it gives 0; only a missing element gives
  // false.
  bool Number(const XmlNode* parent, const char* parentPath, const char* name, int64_t* out) {
    const XmlNode* child = Child(parent, parentPath, name);
    if (child)
      *out = Decimal(ServerReply::ElementText(child));
    return child != nullptr;
  }
  bool Number(const XmlNode* parent, const char* parentPath, const char* name, int* out) {
    // Reads at 64 bits first and then clamps, so "3000000000" becomes 2147483647 instead of
    // wrapping to a negative number.
    int64_t value = 0;
    if (!Number(parent, parentPath, name, &value))
      return false;
    *out = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
    return true;
  }
  bool Id(const XmlNode* parent, const char* parentPath, const char* name, ServerId* out) {
    const XmlNode* child = Child(parent, parentPath, name);
    if (child)
      AssignId(ServerReply::ElementText(child), out);
    return child != nullptr;
  }
  // An empty element counts as present and gives time 0, the value used for no time.
  bool Time(const XmlNode* parent, const char* parentPath, const char* name, time_t* out) {
    const XmlNode* child = Child(parent, parentPath, name);
    if (child)
      *out = ServerReply::ParseTime(ServerReply::ElementText(child));
    return child != nullptr;
  }

  // A decimal number; 0 when the text holds none, saturated when it is too long.
  static int64_t Decimal(const char* text) {
    errno = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12.
    return strtoll(text, nullptr, 10);
  }
  // An id longer than an id can be is not kept cut: it becomes no id.
  static void AssignId(const char* text, ServerId* id) {
    // A cut id could match a different record, so a too long one is cleared; a text of exactly
    // kLength characters is still kept.
    if (strlen(text) > ServerId::kLength)
      id->Clear();
    else
      id->Assign(text);
  }

 private:
  // Not owned; the request must outlive the reader.
  ServerRequest* request_;
};

// Appends at the tail of a list without walking it.
template <typename T>
class ListTail {
 public:
  // Starts at the address of the head pointer, so the first Append needs no special case for an
  // empty list. The list must stay in place and not be changed by other means while this object is
  // in use.
  explicit ListTail(LList<T>* list) : tail_(&list->head) { list->Clear(); }
  void Append(T* item) {
    *tail_ = item;
    // The new item's own next is null from its initializer, which keeps the list terminated after
    // each Append.
    tail_ = &item->next;
  }

 private:
  T** tail_;
};

// Walks the entries `entryName` of the list element `listName` under the root, calling
// `read(entry, item)` on a new item for each; an item whose read fails is dropped and ends the
// walk with false.
template <typename T, typename Read>
bool ReadList(ServerRequest* request,
              LList<T>* list,
              const char* listName,
              const char* entryName,
              Read read) {
  // Built before any lookup, so the list is emptied even when the root or the list element turns
  // out to be missing.
  ListTail<T> tail(list);
  ReplyReader reader(request);
  const XmlNode* root = reader.Root();
  if (!root)
    return false;
  const XmlNode* listNode = reader.Child(root, kRootName, listName);
  if (!listNode)
    return false;
  // Built once for the whole walk and used only in error texts. It has no entry number, so an
  // error does not tell which entry was incomplete.
  LLongString entryPath;
  entryPath.Format("%s/%s/%s", kRootName, listName, entryName);
  XmlChildIterator it;
  for (it.Begin(*listNode, entryName); it.current; it.Next()) {
    T* item = new T;
    // The item is linked only after a complete read. If the third of five entries lacks a field,
    // the list keeps the first two and the result is false.
    if (!read(reader, it.current, entryPath.c_str(), item)) {
      delete item;
      return false;
    }
    tail.Append(item);
  }
  // A list element without entries is a success with an empty list.
  return true;
}

}  // namespace

const char* ServerReply::ElementText(const XmlNode* node) {
  // Returns the first text child and ignores later ones. Text nodes are those without a name. The
  // pointer belongs to the node, so callers copy or parse it at once.
  for (const XmlNode* child = node->firstChild; child; child = child->next) {
    if (!child->name && child->text)
      return child->text;
  }
  return "";
}

// On failure the caller's session text is left as it was. An id element that is present but empty
// still returns true, so success alone does not promise a non-empty session.
bool ServerReply::GetSession(ServerRequest* request, LLongString* session) {
  ReplyReader reader(request);
  const XmlNode* root = reader.Root();
  const XmlNode* node = root ? reader.Child(root, kRootName, "session") : nullptr;
  return node && reader.Text(node, "velmora/session", "id", session);
}

// The record is reset first and then filled in reading order, so after a failure it can hold the
// fields read before the missing element.
bool ServerReply::GetServerDetails(ServerRequest* request, ServerDetails* details) {
  *details = ServerDetails();
  ReplyReader reader(request);
  const XmlNode* root = reader.Root();
  const XmlNode* server = root ? reader.Child(root, kRootName, "server") : nullptr;
  if (!server)
    return false;
  const XmlNode* application = reader.Child(server, "velmora/server", "application");
  if (!application ||
      !reader.Text(application, "velmora/server/application", "name", &details->applicationName)) {
    return false;
  }
  // The version numbers sit one level deeper than "sdk", which is a direct child of the
  // application element; the paths passed along must follow that nesting.
  const XmlNode* version = reader.Child(application, "velmora/server/application", "version");
  if (!version ||
      !reader.Number(version, "velmora/server/application/version", "major",
                     &details->versionMajor) ||
      !reader.Number(version, "velmora/server/application/version", "minor",
                     &details->versionMinor) ||
      !reader.Number(application, "velmora/server/application", "sdk", &details->sdkVersion)) {
    return false;
  }
  const XmlNode* machine = reader.Child(server, "velmora/server", "machine");
  if (!machine || !reader.Text(machine, "velmora/server/machine", "name", &details->machineName) ||
      !reader.Text(machine, "velmora/server/machine", "description",
                   &details->machineDescription)) {
    return false;
  }
  const XmlNode* database = reader.Child(server, "velmora/server", "database");
  return database && reader.Id(database, "velmora/server/database", "id", &details->databaseId);
}

bool ServerReply::GetUserList(ServerRequest* request, LList<ServerUser>* list) {
  return ReadList(
      request, list, "userlist", "user",
      [](ReplyReader& reader, const XmlNode* entry, const char* path, ServerUser* user) {
        LLongString authority;
        if (!reader.Text(entry, path, "email", &user->email) ||
            !reader.Text(entry, path, "name", &user->name) ||
            !reader.Text(entry, path, "authority", &authority)) {
          return false;
        }
        // An unknown authority word is accepted and kept as -1; only a missing element rejects the
        // user.
        user->authority = AuthorityIndex(authority.c_str());
        const XmlNode* roles = reader.Child(entry, path, "roles");
        if (!roles)
          return false;
        // Roles are marked by the element's name alone, its content is not read. A user may have
        // both, and unknown names are skipped.
        for (const XmlNode* role = roles->firstChild; role; role = role->next) {
          // Text between the elements shows up as children with a null name, which strcmp must not
          // get.
          if (role->name && strcmp(role->name, "speaker") == 0)
            user->speaker = true;
          if (role->name && strcmp(role->name, "typist") == 0)
            user->typist = true;
        }
        return reader.Text(entry, path, "comment", &user->comment);
      });
}

bool ServerReply::GetRecordingList(ServerRequest* request, LList<ServerRecording>* list) {
  return ReadList(
      request, list, "recordinglist", "recording",
      [](ReplyReader& reader, const XmlNode* entry, const char* path, ServerRecording* recording) {
        if (!reader.Id(entry, path, "id", &recording->id))
          return false;
        const XmlNode* uploader = reader.Child(entry, path, "uploaduser");
        // The nested path is needed so that an error names "uploaduser/email" and not a field of
        // the recording itself.
        LLongString uploaderPath;
        uploaderPath.Format("%s/uploaduser", path);
        if (!uploader ||
            !reader.Text(uploader, uploaderPath.c_str(), "email", &recording->uploadEmail) ||
            !reader.Text(uploader, uploaderPath.c_str(), "name", &recording->uploadName) ||
            !reader.Time(entry, path, "uploadtime", &recording->uploadTime) ||
            !reader.Text(entry, path, "filename", &recording->fileName) ||
            !reader.Number(entry, path, "bytecount", &recording->byteCount) ||
            !reader.Number(entry, path, "milliseconds", &recording->milliseconds)) {
          return false;
        }
        // Tags are optional: without the element the recording simply has an empty tag list.
        if (const XmlNode* tags = entry->FindChild("tags")) {
          LLongString tagPath;
          tagPath.Format("%s/tags/tag", path);
          ListTail<ServerTag> tail(&recording->tags);
          XmlChildIterator it;
          for (it.Begin(*tags, "tag"); it.current; it.Next()) {
            ServerTag* tag = new ServerTag;
            // A tag without a label rejects the whole recording, and with it ends the walk. The
            // tag is not linked yet, so it has to be deleted here.
            if (!reader.Text(it.current, tagPath.c_str(), "label", &tag->label)) {
              delete tag;
              return false;
            }
            // A tag may come without a value, which then stays empty.
            if (const XmlNode* value = it.current->FindChild("value"))
              tag->value.AssignCString(ElementText(value));
            tail.Append(tag);
          }
        }
        return reader.Text(entry, path, "notes", &recording->notes);
      });
}

bool ServerReply::GetAttachmentList(ServerRequest* request, LList<ServerAttachment>* list) {
  return ReadList(request, list, "attachmentlist", "attachment",
                  [](ReplyReader& reader, const XmlNode* entry, const char* path,
                     ServerAttachment* attachment) {
                    return reader.Id(entry, path, "id", &attachment->id) &&
                           reader.Id(entry, path, "recording", &attachment->recordingId) &&
                           reader.Text(entry, path, "filename", &attachment->fileName) &&
                           reader.Number(entry, path, "bytecount", &attachment->byteCount);
                  });
}

// Status and priority must be present, but an unknown status word is kept as -1 and does not end
// the list.
bool ServerReply::GetTranscriptList(ServerRequest* request, LList<ServerTranscript>* list) {
  return ReadList(request, list, "transcriptlist", "transcript",
                  [](ReplyReader& reader, const XmlNode* entry, const char* path,
                     ServerTranscript* transcript) {
                    LLongString status;
                    LLongString priority;
                    if (!reader.Id(entry, path, "id", &transcript->id) ||
                        !reader.Id(entry, path, "recording", &transcript->recordingId) ||
                        !reader.Text(entry, path, "status", &status) ||
                        !reader.Text(entry, path, "priority", &priority)) {
                      return false;
                    }
                    transcript->status = TranscriptStatusIndex(status.c_str());
                    transcript->priority = ServerPriority::Parse(priority.c_str());
                    // Without a deadline element the field keeps its initial 0, which means none.
                    if (const XmlNode* deadline = entry->FindChild("deadline"))
                      transcript->deadline = ParseTime(ElementText(deadline));
                    return true;
                  });
}

const char* ServerReply::TranscriptStatusName(int status) {
  // The lower bound matters because -1 is a normal value here, given by TranscriptStatusIndex for
  // an unknown word.
  return status >= 0 && status < kTranscriptStatusCount ? kTranscriptStatusNames[status] : "";
}

int ServerReply::TranscriptStatusIndex(const char* name) {
  for (int i = 0; i < kTranscriptStatusCount; ++i) {
    // The comparison is exact, so "finished" in lower case gives -1.
    if (strcmp(name, kTranscriptStatusNames[i]) == 0)
      return i;
  }
  return -1;
}

int ServerReply::AuthorityIndex(const char* name) {
  for (int i = 0; i < kAuthorityCount; ++i) {
    if (strcmp(name, kAuthorityNames[i]) == 0)
      return i;
  }
  return -1;
}

time_t ServerReply::ParseTime(const char* text) {
  // Starts at 0 so that a text from which no time is stored gives the value for no time.
  time_t value = 0;
  ParseDateTime(value, text);
  return value;
}

void ServerReply::FormatTime(time_t value, char* out) {
  // Set before the checks so that the early return leaves an empty string.
  out[0] = 0;
  struct tm local;
  // localtime_r fills the local struct, not a shared buffer, so threads do not disturb each other.
  // It gives null when the year cannot be represented.
  if (value == 0 || !localtime_r(&value, &local))
    return;
  // tm_year counts from 1900 and tm_mon from 0, so 124, 0 and 5 print as "2024-01-05".
  snprintf(out, kTimeTextSize, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}
