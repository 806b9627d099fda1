/*
 * Returns a transcript to its server in three requests: log-on, upload and log-off.
 * ServerDispatch::UploadTranscript puts a SendFailureLog around the caller's progress and hands it
 * to Upload, so whatever a step reports reaches both the user and the log. All three steps share
 * one ServerConnection, and the first step that fails decides the result.
 */
#include "transfer/dispatch/server_dispatch.h"

#include <string>

#include "core/files/path.h"
#include "core/net/server_request.h"
#include "core/threads/wait_interface.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "transfer/dispatch/send_failure_log.h"
#include "transfer/server/server_client.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_requests.h"

namespace {

constexpr char kServerSection[] = "Velmora";

// The steps after the status line; the result of the last one run. `*server` names the server
// with its port.
int Upload(LWaitInterface* progress,
           Dictation* record,
           const char* path,
           const char* name,
           std::string* server) {
  char section[kPathSize] = {};
  record->GetString(kServerSection, "IncomingSection", "", section);
  ServerConnection connection;
  ServerRequest logon;
  // The section named in the record supplies both the connection's address and the log-on request,
  // so it must be read before either is used.
  server_requests::LogonFromSection(&logon, &connection, section);
  *server = connection.host;
  if (server->find(':') == std::string::npos)
    *server += ":" + std::to_string(connection.port);
  progress->SetProgress(0.1);
  int result = ServerClient::Logon(progress, &connection, &logon);
  if (result != kResultDone)
    return ReportServerRequest(progress, result, logon);

  char transcriptId[kPathSize] = {};
  record->GetString(kServerSection, "TranscriptID", "", transcriptId);
  ServerRequest upload;
  if (!server_requests::TranscriptUpload(&upload, transcriptId, path, name)) {
    // `progress` is the failure log here, so this text also becomes the logged cause.
    progress->ReportMessage(kInvalidTranscriptFile);
    return kResultFailed;
  }
  result = ServerClient::UploadTranscript(progress, &connection, &upload);
  if (result != kResultDone)
    return ReportServerRequest(progress, result, upload);

  ServerRequest logoff;
  server_requests::Logoff(&logoff);
  // The log-off's outcome is the result of the whole dispatch.
  return ReportServerRequest(progress, ServerClient::Logoff(progress, &connection, &logoff),
                             logoff);
}

}  // namespace

int ServerDispatch::UploadTranscript(LWaitInterface* progress,
                                     Dictation* record,
                                     const char* path,
                                     const char* name) {
  progress->SetStatusText(kUploadingTranscriptStatus, 0);
  SendFailureLog log(progress, "Dispatching", *record);
  std::string server;
  // Upload gets `&log` and not `progress`: messages sent straight to `progress` would leave the
  // log line without its cause.
  const int result = Upload(&log, record, path, name, &server);
  progress->SetStatusText("Done", 1);
  // Comes after Upload, which has by now set `server` and reported any cause.
  return log.Finish(result, server);
}
