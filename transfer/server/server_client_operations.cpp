// The client's operations made of exchanges: log-on and log-off with the session they carry, the
// requests that show a status line first, and the connection test.
#include "transfer/server/server_client.h"

#include <string>
#include <utility>

#include "core/net/server_request.h"
#include "platform/result/operation_result.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_reply.h"
#include "transfer/server/server_requests.h"

namespace {

void ShowStatus(LWaitInterface* progress, const char* text) {
  if (progress)
    progress->SetStatusText(text, 0);
}

// With a null `progress` the words are dropped, and the caller has just the result code and the
// request's result text.
void ShowError(LWaitInterface* progress, const char* text) {
  if (progress)
    progress->ReportMessage(text);
}

// Shared body of the thin operations below. It shows no message on failure: the words stay in the
// request, for the caller to pass to ReportServerRequest.
int ExecuteWithStatus(LWaitInterface* progress,
                      ServerConnection* connection,
                      ServerRequest* request,
                      const char* status) {
  // Set before the exchange, so that this text already stands while Execute goes through its own
  // steps.
  ShowStatus(progress, status);
  return ServerClient::Execute(progress, connection, request);
}

// A failed exchange's result: shown when it failed (not when it was stopped).
int Reported(LWaitInterface* progress, int result, const ServerRequest& request) {
  // A stop passes through without a message; its code still reaches the caller, which must not
  // take it for success.
  if (result == kResultFailed)
    ShowError(progress, request.resultText.c_str());
  return result;
}

// Reads the server's details and, for servers that know roles, checks that `email` is a typist.
int CheckServerAndUser(LWaitInterface* progress,
                       ServerConnection* connection,
                       const char* email,
                       ServerDetails* details) {
  // Each exchange gets a request of its own, so the reply and result text of one can't leak into
  // the next.
  ServerRequest detailsRequest;
  server_requests::ServerDetails(&detailsRequest);
  int result = ServerClient::GetServerDetails(progress, connection, &detailsRequest);
  if (result != kResultDone)
    return Reported(progress, result, detailsRequest);
  // `details` is filled from here on and isn't cleared again, so a caller can hold the server's
  // details even when the role check below fails.
  if (!ServerReply::GetServerDetails(&detailsRequest, details)) {
    ShowError(progress, "Couldn't parse server details.");
    return kResultFailed;
  }
  // A server of version 2 passes here without being asked about the user, whatever that user's
  // role; version 3 goes on to the check.
  if (details->sdkVersion < 3)
    return kResultDone;  // roles came with SDK 3
  ServerRequest userRequest;
  server_requests::UserDetails(&userRequest, email);
  // Goes straight to Execute, with no status line of its own.
  result = ServerClient::Execute(progress, connection, &userRequest);
  if (result != kResultDone)
    return Reported(progress, result, userRequest);
  LList<ServerUser> users;
  // A reply that can't be read and a reply that lists nobody are told apart: the first fails here,
  // the second gives an empty list.
  if (!ServerReply::GetUserList(&userRequest, &users)) {
    ShowError(progress, "Couldn't parse user details.");
    return kResultFailed;
  }
  // Must come before `users.head` is followed below.
  if (users.IsEmpty()) {
    ShowError(progress, "User role not found");
    return kResultFailed;
  }
  // The request named one e-mail address, so the first entry decides; further entries would be
  // ignored.
  if (!users.head->typist) {
    ShowError(progress, "User does not have the role of typist");
    return kResultFailed;
  }
  return kResultDone;
}

}  // namespace

int ServerClient::Logon(LWaitInterface* progress,
                        ServerConnection* connection,
                        ServerRequest* request) {
  ShowStatus(progress, "Logging on");
  // Dropped before the exchange, so the log-on doesn't go out with an old session, and every
  // failing return below leaves the connection without one.
  connection->session.Release();
  const int result = Execute(progress, connection, request);
  if (result != kResultDone)
    return result;
  LLongString session;
  // The exchange itself succeeded by now, but without a session id the log-on still counts as
  // failed.
  if (!ServerReply::GetSession(request, &session))
    return kResultFailed;
  // Reached with a session read in full; the connection never holds a half-read one.
  connection->session = std::move(session);
  return kResultDone;
}

int ServerClient::Logoff(LWaitInterface* progress,
                         ServerConnection* connection,
                         ServerRequest* request) {
  ShowStatus(progress, "Logging off");
  const int result = Execute(progress, connection, request);
  // After the exchange, because the log-off request has to carry the session it ends.
  connection->session.Release();
  return result;
}

int ServerClient::GetServerDetails(LWaitInterface* progress,
                                   ServerConnection* connection,
                                   ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Getting server details");
}

int ServerClient::GetRecordingDetails(LWaitInterface* progress,
                                      ServerConnection* connection,
                                      ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Getting recording details");
}

// The bytes arrive in the request's `expectedFile`; the caller owns the request and so decides how
// long they live.
int ServerClient::DownloadRecording(LWaitInterface* progress,
                                    ServerConnection* connection,
                                    ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Downloading recording");
}

int ServerClient::GetAttachmentDetails(LWaitInterface* progress,
                                       ServerConnection* connection,
                                       ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Getting attachment details");
}

int ServerClient::DownloadAttachment(LWaitInterface* progress,
                                     ServerConnection* connection,
                                     ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Downloading attachment");
}

int ServerClient::GetTranscriptDetails(LWaitInterface* progress,
                                       ServerConnection* connection,
                                       ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Getting transcript details");
}

int ServerClient::SetTranscriptStatus(LWaitInterface* progress,
                                      ServerConnection* connection,
                                      ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Setting transcript status");
}

int ServerClient::UploadTranscript(LWaitInterface* progress,
                                   ServerConnection* connection,
                                   ServerRequest* request) {
  return ExecuteWithStatus(progress, connection, request, "Uploading transcript");
}

// Log-on, check, log-off, in that order. A failed or stopped log-on returns at once, as there is
// no session to end; after a good log-on the log-off runs whatever the check gave.
int ServerClient::TestConnection(LWaitInterface* progress,
                                 ServerConnection* connection,
                                 const char* email,
                                 const char* password,
                                 ServerDetails* details) {
  ShowStatus(progress, "Testing connection...");
  ServerRequest logon;
  server_requests::Logon(&logon, email, password);
  const int logonResult = Logon(progress, connection, &logon);
  if (logonResult != kResultDone)
    return Reported(progress, logonResult, logon);
  // Takes the details when the caller wants none, so CheckServerAndUser can write through its
  // pointer without a null check.
  ServerDetails ownDetails;
  int result = CheckServerAndUser(progress, connection, email, details ? details : &ownDetails);
  ShowStatus(progress, "Disconnecting");
  ServerRequest logoff;
  server_requests::Logoff(&logoff);
  // Kept apart from `result`: when the role check and the log-off both fail, the user sees the
  // role message alone. After a good check, a failed or stopped log-off becomes the result of the
  // test.
  const int logoffResult = Logoff(progress, connection, &logoff);
  // A failed log-off matters only when it is the first thing that went wrong.
  if (result == kResultDone)
    result = Reported(progress, logoffResult, logoff);
  return result;
}

int ReportServerRequest(LWaitInterface* progress, int result, const ServerRequest& request) {
  if (result == kResultFailed && progress) {
    // Copied into a string first, then extended. A refused status change gives "Velmora
    // [script-setstatus]", a blank line and "Transcript is locked".
    std::string text = request.DisplayName().c_str();
    text += "\n\n";
    text += request.resultText.c_str();
    progress->ReportMessage(text.c_str());
  }
  return result;
}
