/*
 * Builds the requests of the server protocol in a ServerRequest that the caller provides; nothing
 * is sent here. The builders set path and method through Start and then add their parameters.
 * Queries for details and downloads use GET, while log-on, log-off, the status change and the
 * transcript upload use POST.
 */
#include "transfer/server/server_requests.h"

#include <string.h>

#include "core/net/server_request.h"
#include "transfer/server/server_options.h"
#include "transfer/server/server_reply.h"

namespace server_requests {
namespace {

void Start(ServerRequest* request, const char* path, int method) {
  request->path.AssignCString(path);
  request->method = method;
}

}  // namespace

void ServerDetails(ServerRequest* request) {
  Start(request, "/sdk-server-getdetails", ServerRequest::kMethodGet);
}

void Logon(ServerRequest* request, const char* email, const char* password) {
  Start(request, "/sdk-logon", ServerRequest::kMethodPost);
  request->SetParameter("email", email);
  request->SetParameter("password", password);
}

void Logoff(ServerRequest* request) {
  Start(request, "/sdk-logoff", ServerRequest::kMethodPost);
}

void UserDetails(ServerRequest* request, const char* email) {
  Start(request, "/sdk-user-getdetails", ServerRequest::kMethodGet);
  request->SetParameter("email", email);
}

void RecordingDetails(ServerRequest* request, const char* recordingId) {
  Start(request, "/sdk-record-getdetails", ServerRequest::kMethodGet);
  request->SetParameter("id", recordingId);
  // Both flags are fixed to "1" here, whereas TranscriptDetails lets its caller choose them.
  request->SetParameter("uploader", "1");
  request->SetParameter("typist", "1");
}

void RecordingDownload(ServerRequest* request, const char* recordingId) {
  Start(request, "/sdk-record-download", ServerRequest::kMethodGet);
  request->SetParameter("id", recordingId);
}

void AttachmentDetails(ServerRequest* request, const char* recordingId) {
  Start(request, "/sdk-attach-getdetails", ServerRequest::kMethodGet);
  request->SetParameter("recording", recordingId);
}

void AttachmentDownload(ServerRequest* request, const char* attachmentId) {
  Start(request, "/sdk-attach-download", ServerRequest::kMethodGet);
  request->SetParameter("id", attachmentId);
}

void TranscriptDetails(ServerRequest* request, bool uploader, bool typist) {
  Start(request, "/sdk-script-getdetails", ServerRequest::kMethodGet);
  request->SetParameter("uploader", uploader ? "1" : "0");
  request->SetParameter("typist", typist ? "1" : "0");
}

void TranscriptStatus(ServerRequest* request, const char* transcriptId, int status) {
  Start(request, "/sdk-script-setstatus", ServerRequest::kMethodPost);
  request->SetParameter("id", transcriptId);
  // The status travels as its name, not its number: 3 is sent as "Finished", and an index outside
  // the table, such as 4 or -1, as an empty text.
  request->SetParameter("status", ServerReply::TranscriptStatusName(status));
}

bool TranscriptUpload(ServerRequest* request,
                      const char* transcriptId,
                      const char* path,
                      const char* name) {
  Start(request, "/sdk-script-upload", ServerRequest::kMethodPost);
  request->SetParameter("id", transcriptId);
  // On false the path, method and id are already set, so the caller must drop the request rather
  // than send it without its file.
  return request->AddFile("file", path, name);
}

void LogonFromSection(ServerRequest* request, ServerConnection* connection, const char* section) {
  ServerSourceSettings settings;
  ServerOptions::Load(&settings, section);
  ServerOptions::FillConnection(settings, connection);
  Logon(request, settings.email, settings.password);
  // Wipes the password from the local settings once Logon has used it. A plain memset could be
  // dropped by the compiler, since nothing reads the settings afterwards.
  explicit_bzero(settings.password, sizeof settings.password);
}

}  // namespace server_requests
