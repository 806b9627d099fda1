#pragma once

class ServerRequest;
struct ServerConnection;

// The requests of the dictation-server protocol. Each fills a request that was just constructed
// (holding only "sdkver") with its path, method and parameters. Stateless; any thread.
namespace server_requests {

void ServerDetails(ServerRequest* request);
void Logon(ServerRequest* request, const char* email, const char* password);
void Logoff(ServerRequest* request);
void UserDetails(ServerRequest* request, const char* email);
void RecordingDetails(ServerRequest* request, const char* recordingId);
void RecordingDownload(ServerRequest* request, const char* recordingId);
void AttachmentDetails(ServerRequest* request, const char* recordingId);
void AttachmentDownload(ServerRequest* request, const char* attachmentId);
void TranscriptDetails(ServerRequest* request, bool uploader, bool typist);
// `status` indexes the transcript status table; an index past it sends an empty status.
void TranscriptStatus(ServerRequest* request, const char* transcriptId, int status);
// False when the file at `path` cannot be read (ServerRequest::AddFile); `name` may be null.
[[nodiscard]] bool TranscriptUpload(ServerRequest* request,
                                    const char* transcriptId,
                                    const char* path,
                                    const char* name);
// The log-on request of the receive source `section`, with its server in `connection` (no
// session).
void LogonFromSection(ServerRequest* request, ServerConnection* connection, const char* section);

}  // namespace server_requests
