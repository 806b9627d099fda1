#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

class ServerRequest;
struct ServerConnection;
struct ServerDetails;

// The dictation-server client: each request is one HTTP/1.0 exchange on a connection of its own
// (TLS when the connection says so), answered by an XML reply that ends with "</velmora>", maybe
// followed by an uploaded file's second reply or an announced file's bytes. Every failing step
// leaves its words in the request's result text. Results: 0 done, 1 stopped by `progress` (which
// may be null), 2 failed. Runs on the caller's thread; a request and a connection belong to one
// operation at a time. Time-outs come from GetServerTimeouts.
class ServerClient {
 public:
  // Replies are received in pieces of this many bytes and uploads sent in pieces of this size.
  static constexpr size_t kPieceBytes = 1024;
  // A reply that grows past this without its end tag is refused.
  static constexpr uint64_t kMaxReplyBytes = 16u * 1024 * 1024;

  // The whole exchange of `request`, with the session of `connection` when it holds one.
  [[nodiscard]] static int Execute(LWaitInterface* progress,
                                   ServerConnection* connection,
                                   ServerRequest* request);
  // Forgets the connection's session, executes the log-on `request` and keeps the session id of
  // its reply.
  [[nodiscard]] static int Logon(LWaitInterface* progress,
                                 ServerConnection* connection,
                                 ServerRequest* request);
  // Executes the log-off `request`; the session is forgotten whatever the result.
  [[nodiscard]] static int Logoff(LWaitInterface* progress,
                                  ServerConnection* connection,
                                  ServerRequest* request);

  // Execute after a status line of their own, for requests built by server_requests.
  [[nodiscard]] static int GetServerDetails(LWaitInterface* progress,
                                            ServerConnection* connection,
                                            ServerRequest* request);
  [[nodiscard]] static int GetRecordingDetails(LWaitInterface* progress,
                                               ServerConnection* connection,
                                               ServerRequest* request);
  [[nodiscard]] static int DownloadRecording(LWaitInterface* progress,
                                             ServerConnection* connection,
                                             ServerRequest* request);
  [[nodiscard]] static int GetAttachmentDetails(LWaitInterface* progress,
                                                ServerConnection* connection,
                                                ServerRequest* request);
  [[nodiscard]] static int DownloadAttachment(LWaitInterface* progress,
                                              ServerConnection* connection,
                                              ServerRequest* request);
  [[nodiscard]] static int GetTranscriptDetails(LWaitInterface* progress,
                                                ServerConnection* connection,
                                                ServerRequest* request);
  [[nodiscard]] static int SetTranscriptStatus(LWaitInterface* progress,
                                               ServerConnection* connection,
                                               ServerRequest* request);
  [[nodiscard]] static int UploadTranscript(LWaitInterface* progress,
                                            ServerConnection* connection,
                                            ServerRequest* request);

  // Logs on with `email` and `password`, reads the server's details, checks that the user is a
  // typist (servers of SDK 3 and later) and logs off, showing what failed through `progress`.
  // The server's details go into `details` when given.
  [[nodiscard]] static int TestConnection(LWaitInterface* progress,
                                          ServerConnection* connection,
                                          const char* email,
                                          const char* password,
                                          ServerDetails* details = nullptr);

  // Whether `reply` ends exactly with the reply's end tag.
  static bool ReplyComplete(const LLongString& reply);
  // Parses the request's reply text into its response and reads the result: the command, the
  // description as the result text, "success", and an announced file, whose buffer is made here.
  [[nodiscard]] static int ParseReply(LWaitInterface* progress, ServerRequest* request);
};

// A failed request's words through `progress`: its display name, a blank line and its result
// text; nothing for any other result. Returns `result`.
int ReportServerRequest(LWaitInterface* progress, int result, const ServerRequest& request);
