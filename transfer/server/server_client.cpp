/*
 * Carries one request to the server and its reply back over a socket of its own. Execute adds the
 * session and runs a ServerExchange: connect, TLS if asked for, send, then receive and parse a
 * reply. File parts are uploaded after that reply and answered by a second one; a file announced
 * by the last reply is then downloaded and checked. A step runs only when the one before it gave
 * kResultDone, and the parse fills in the expected file that the download relies on.
 */
#include "transfer/server/server_client.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/crypto/md5.h"
#include "core/memory/memory.h"
#include "core/net/server_request.h"
#include "core/xml/xml_document.h"
#include "platform/result/operation_result.h"
#include "transfer/net/net_address.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"
#include "transfer/server/server_connection.h"
#include "transfer/server/server_reply.h"
#include "transfer/server/server_timeouts.h"
#include "transfer/server/server_user_agent.h"

namespace {

constexpr char kReplyEndTag[] = "</velmora>";
constexpr char kStopped[] = "Stopped";
constexpr char kCouldNotConnect[] =
    "Could not connect to server. Please check that Velmora server details have been correctly "
    "configured.";
constexpr char kNotSecure[] = "Connection is not secure";
constexpr char kCouldNotSend[] = "Could not send request to server";
constexpr char kResponseTimeout[] = "Time-out waiting for response";
constexpr char kCouldNotReceive[] = "Could not receive response from server";
constexpr char kCouldNotParse[] = "Could not parse response from server";
constexpr char kReplyElementMissing[] = "Element not found in response from server:\n%s";
constexpr char kCouldNotUpload[] = "Could not upload file to server";
constexpr char kCouldNotInitiate[] = "Could not initiate file download";
constexpr char kFileDataTimeout[] = "Time-out waiting for file data";
constexpr char kDownloadInterrupted[] = "Download interrupted";
constexpr char kSizeCheckFailed[] = "Downloaded data size verification failed";
constexpr char kChecksumFailed[] = "Downloaded data checksum verification failed";
// The "OK" that asks for an announced file, with its NUL.
constexpr char kFileRequest[] = "OK";
// sizeof counts the NUL, so three bytes are sent.
constexpr size_t kFileRequestBytes = sizeof kFileRequest;

// The part of the progress bar that each stage of an exchange fills.
struct ProgressStage {
  double start;
  double width;
};
// The stages follow one another without gaps: each starts where the one before it ends, such as
// 0.2 + 0.35 = 0.55. A changed width must move all later starts. An exchange without an upload
// jumps from the first parse to the file request.
constexpr ProgressStage kConnectStage = {0.0, 0.05};
constexpr ProgressStage kSendStage = {0.05, 0.05};
constexpr ProgressStage kResponseStage = {0.1, 0.05};
constexpr ProgressStage kParseStage = {0.15, 0.05};
constexpr ProgressStage kUploadStage = {0.2, 0.35};
constexpr ProgressStage kSecondResponseStage = {0.55, 0.05};
constexpr ProgressStage kSecondParseStage = {0.6, 0.05};
constexpr ProgressStage kFileRequestStage = {0.65, 0.05};
constexpr ProgressStage kFileDataStage = {0.7, 0.25};

// One request's exchange on its own socket: each step reports its status and progress and, when
// it fails, leaves its words in the request's result.
class ServerExchange {
 public:
  ServerExchange(LWaitInterface* progress, ServerConnection* connection, ServerRequest* request)
      : progress_(progress),
        connection_(connection),
        request_(request),
        timeouts_(GetServerTimeouts()) {}

  // Returns the result of the first step that did not finish, or kResultDone. The socket is closed
  // and the bar filled on failure and cancellation too.
  int Run() {
    int result = Connect();
    if (result == kResultDone)
      result = SendRequest();
    if (result == kResultDone)
      result = ReceiveAndParse(kResponseStage, kParseStage);
    // The second parse replaces the command, the result text and the expected file of the first,
    // so the download test below looks at the reply to the upload.
    if (result == kResultDone && !request_->fileParts.IsEmpty()) {
      result = Upload();
      if (result == kResultDone)
        result = ReceiveAndParse(kSecondResponseStage, kSecondParseStage);
    }
    // The count is other than zero only when the last parse also allocated the buffer that
    // Download writes to.
    if (result == kResultDone && request_->expectedFile.byteCount != 0)
      result = Download();
    Status("Disconnecting");
    socket_.Close();
    Progress(1.0);
    return result;
  }

 private:
  void Status(const char* text) {
    if (progress_)
      progress_->SetStatusText(text, 1);
  }
  void Progress(double fraction) {
    if (progress_)
      progress_->SetProgress(fraction);
  }
  void Progress(const ProgressStage& stage, double part) {
    // Halfway through the upload this is 0.2 + 0.35 * 0.5 = 0.375.
    Progress(stage.start + stage.width * part);
  }
  // The result of a failed step: "Stopped" for 1, else `text`.
  int Fail(int result, const char* text) {
    // Any result but kResultCancelled comes back as kResultFailed, so a caller can hand over
    // whatever was not kResultDone.
    if (result == kResultCancelled) {
      request_->SetResult("%s", kStopped);
      return kResultCancelled;
    }
    // The text is an argument and not the format, since it may hold a host name or a cause with a
    // "%" in it.
    request_->SetResult("%s", text);
    return kResultFailed;
  }
  // The same, shown through the progress reporter as well.
  int FailReported(int result, const char* text) {
    const int failed = Fail(result, text);
    // A cancelled step shows no message; "Stopped" is only left in the request's result.
    if (failed == kResultFailed && progress_)
      progress_->ReportMessage(text);
    return failed;
  }
  // `text`, then the cause in the words of every transfer failure.
  std::string WithCause(const char* text, const TransferFailure& failure) {
    return std::string(text) + ". " +
           DescribeTransferFailure({"server", connection_->host}, failure);
  }
  // A step that `started` (NetNowMs) with `limitMs` failed on the connection: the server closed
  // it, or did not answer within the limit, `step` ("during the response").
  TransferFailure Broken(int64_t started, uint32_t limitMs, const char* step) {
    TransferFailure failure;
    failure.kind = TransferFailure::kNoReply;
    failure.step = step;
    // The start time is what tells a time-out from a closed connection, so callers take it right
    // before the call that may block.
    failure.timedOut = TransferTimedOut(started, limitMs);
    failure.limitMs = limitMs;
    return failure;
  }

  int Connect() {
    Progress(kConnectStage, 0);
    Status("Connecting");
    char host[kNetHostNameSize];
    NetAddressList addresses;
    addresses.port = ParseHostPort(connection_->host, host, connection_->port);
    ResolveHost(host, &addresses);
    // ResolveHost is given no progress reporter, so a cancellation during the lookup is first
    // noticed here, before an empty address list can be taken for a failure.
    if (progress_ && progress_->IsCancelled())
      return Fail(kResultCancelled, kStopped);
    TransferFailure failure;
    // One record serves every failure below: the kind starts as kNoAddress and is replaced before
    // a later step uses it.
    failure.kind = TransferFailure::kNoAddress;
    if (addresses.count == 0)
      return Fail(kResultFailed,
                  (std::string(kCouldNotConnect) + " " + ConnectFailureSentence(failure)).c_str());
    int64_t startMs = NetNowMs();
    const int result =
        socket_.Connect(progress_, connection_->host, addresses, timeouts_.connectMs);
    // Only a real failure gets a cause; a cancellation falls through to the plain Fail below.
    if (result == kResultFailed) {
      failure.kind = TransferFailure::kConnect;
      failure.timedOut = TransferTimedOut(startMs, timeouts_.connectMs);
      failure.limitMs = timeouts_.connectMs;
      return Fail(result,
                  (std::string(kCouldNotConnect) + " " + ConnectFailureSentence(failure)).c_str());
    }
    if (result != kResultDone)
      return Fail(result, kCouldNotConnect);
    // Nothing goes to a server that asked for TLS until its certificate has been verified.
    if (connection_->tls) {
      // The clock starts anew because the handshake has its own limit; time spent connecting must
      // not count against it.
      startMs = NetNowMs();
      const int started = socket_.StartTls(progress_, timeouts_.handshakeMs);
      if (started == kResultFailed) {
        failure.kind = TransferFailure::kTls;
        failure.certificate = socket_.RefusedCertificate();
        failure.timedOut = TransferTimedOut(startMs, timeouts_.handshakeMs);
        failure.limitMs = timeouts_.handshakeMs;
        return Fail(started, WithCause(kNotSecure, failure).c_str());
      }
      if (started != kResultDone)
        return Fail(started, kNotSecure);
    }
    return kResultDone;
  }

  int SendRequest() {
    Progress(kSendStage, 0);
    Status("Sending request");
    LLongString agent;
    GetServerUserAgent(&agent);
    LLongString parameters;
    request_->EncodeParameters(&parameters);
    LLongString text;
    if (request_->method == ServerRequest::kMethodPost) {
      // Content-Length is the length of the encoded parameters alone. File parts are not in it:
      // Upload sends them on the same socket once the first reply has been parsed.
      text.Format(
          "POST %s HTTP/1.0\r\nHost: %s\r\nUser-Agent: %s\r\nContent-Length: %llu\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\n\r\n%s",
          request_->path.c_str(), connection_->host, agent.c_str(),
          static_cast<unsigned long long>(parameters.length), parameters.c_str());
    } else {
      // The "?" appears only with parameters: the path "/a" without any gives "GET /a HTTP/1.0".
      text.Format("GET %s%s%s HTTP/1.0\r\nHost: %s\r\nUser-Agent: %s\r\n\r\n",
                  request_->path.c_str(), parameters.IsEmpty() ? "" : "?", parameters.c_str(),
                  connection_->host, agent.c_str());
    }
    const int64_t startMs = NetNowMs();
    const int result = socket_.SendAll(progress_, text.c_str(), text.length, timeouts_.sendMs);
    // The request carries the password or the session: its texts are wiped, not just freed.
    if (text.data)
      explicit_bzero(text.data, text.length);
    // Both wipes come before the result is examined, so they happen after a failed or cancelled
    // send as well. Unlike memset, explicit_bzero is not optimized away when the memory is not
    // read again.
    if (parameters.data)
      explicit_bzero(parameters.data, parameters.length);
    if (result == kResultFailed)
      return Fail(result,
                  WithCause(kCouldNotSend, Broken(startMs, timeouts_.sendMs, "during the request"))
                      .c_str());
    return result == kResultDone ? kResultDone : Fail(result, kCouldNotSend);
  }

  // A reply: its bytes up to the end tag, then its parse.
  int ReceiveAndParse(const ProgressStage& receiveStage, const ProgressStage& parseStage) {
    Progress(receiveStage, 0);
    Status("Waiting for response");
    // On the second call the text still ends in the first reply's end tag; without this the loop
    // below would stop at once and the old reply would be parsed again.
    request_->replyText.Empty();
    // This limit covers the wait for the reply to begin. After that each Receive has its own
    // receiveMs, so a long reply that keeps coming has no overall time limit.
    int result = socket_.WaitReadable(progress_, timeouts_.responseWaitMs);
    if (result != kResultDone)
      return Fail(result, kResponseTimeout);
    Status("Receiving response");
    char piece[ServerClient::kPieceBytes];
    while (!ServerClient::ReplyComplete(request_->replyText)) {
      size_t got = 0;
      const int64_t startMs = NetNowMs();
      result = socket_.Receive(progress_, piece, sizeof piece, &got, timeouts_.receiveMs);
      if (result == kResultFailed)
        return Fail(result, WithCause(kCouldNotReceive,
                                      Broken(startMs, timeouts_.receiveMs, "during the response"))
                                .c_str());
      if (result != kResultDone)
        return Fail(result, kCouldNotReceive);
      // A server that never ends its reply is not followed until memory runs out.
      if (request_->replyText.length + got > ServerClient::kMaxReplyBytes) {
        TransferFailure endless;
        endless.kind = TransferFailure::kEndlessReply;
        return Fail(kResultFailed, WithCause(kCouldNotReceive, endless).c_str());
      }
      // The length shows whether the append took every byte. Without the comparison, a reply with
      // a piece missing would reach the parser.
      const uint64_t before = request_->replyText.length;
      request_->replyText.AppendBytes(piece, got);
      if (request_->replyText.length != before + got)
        return Fail(kResultFailed, kCouldNotReceive);
    }
    Progress(parseStage, 0);
    Status("Parsing response");
    return ServerClient::ParseReply(progress_, request_);
  }

  int Upload() {
    Progress(kUploadStage, 0);
    Status("Uploading");
    // The sum over all parts comes first because the progress is a share of the whole upload, not
    // of one part.
    uint64_t total = 0;
    for (const ServerFilePart* part = request_->fileParts.head; part; part = part->next)
      total += part->byteCount;
    uint64_t sent = 0;
    for (const ServerFilePart* part = request_->fileParts.head; part; part = part->next) {
      // An empty part never enters this loop, so the division by `total` below cannot meet a zero.
      for (uint64_t offset = 0; offset < part->byteCount;) {
        // Each send takes a full piece or what is left: a part of two and a half pieces goes out
        // in three sends, each with its own time limit.
        const uint64_t left = part->byteCount - offset;
        const size_t size =
            left < ServerClient::kPieceBytes ? size_t(left) : ServerClient::kPieceBytes;
        const int64_t startMs = NetNowMs();
        const int result =
            socket_.SendAll(progress_, part->bytes.data + offset, size, timeouts_.sendMs);
        if (result == kResultFailed)
          return Fail(result, WithCause(kCouldNotUpload,
                                        Broken(startMs, timeouts_.sendMs, "during the upload"))
                                  .c_str());
        if (result != kResultDone)
          return Fail(result, kCouldNotUpload);
        offset += size;
        sent += size;
        Progress(kUploadStage, double(sent) / double(total));
      }
    }
    return kResultDone;
  }

  // Asks for the announced file, reads exactly its byte count into the buffer that the parse
  // allocated, and compares the MD5. A failure leaves the buffer as it is, perhaps partly filled,
  // so the result and not the buffer tells whether the file is whole.
  int Download() {
    ServerExpectedFile& file = request_->expectedFile;
    Progress(kFileRequestStage, 0);
    int result = socket_.SendAll(progress_, kFileRequest, kFileRequestBytes, timeouts_.sendMs);
    if (result != kResultDone)
      return Fail(result, kCouldNotInitiate);
    Progress(kFileDataStage, 0);
    Status("Waiting for file data");
    result = socket_.WaitReadable(progress_, timeouts_.responseWaitMs);
    if (result != kResultDone)
      return FailReported(result, kFileDataTimeout);
    Status("Downloading");
    uint64_t received = 0;
    while (received < file.byteCount) {
      // Never asking for more than what is left keeps the last piece inside the buffer and leaves
      // later bytes unread.
      const uint64_t left = file.byteCount - received;
      const size_t want =
          left < ServerClient::kPieceBytes ? size_t(left) : ServerClient::kPieceBytes;
      size_t got = 0;
      const int64_t startMs = NetNowMs();
      result =
          socket_.Receive(progress_, file.buffer.data + received, want, &got, timeouts_.receiveMs);
      if (result == kResultFailed)
        return FailReported(
            result,
            WithCause(kDownloadInterrupted, Broken(startMs, timeouts_.receiveMs, "during the file"))
                .c_str());
      if (result != kResultDone)
        return FailReported(result, kDownloadInterrupted);
      received += got;
      Progress(kFileDataStage, double(received) / double(file.byteCount));
    }
    Status("Verifying checksum");
    Progress(1.0);
    // The loop ends only with at least byteCount bytes, so this differs only if Receive reported
    // more than `want`.
    if (received != file.byteCount)
      return FailReported(kResultFailed, kSizeCheckFailed);
    char md5[kMd5HexSize];
    Md5HexDigest(file.buffer.data, uint32_t(file.byteCount), md5);
    // The comparison minds upper and lower case: the server's digits must be written the way
    // Md5HexDigest writes them.
    if (strcmp(md5, file.md5.c_str()) != 0)
      return FailReported(kResultFailed, kChecksumFailed);
    return kResultDone;
  }

  // These three are borrowed, and the exchange frees none of them. progress_ is tested for null
  // before each call made on it here; connection_ and request_ are used without a test.
  LWaitInterface* progress_;
  ServerConnection* connection_;
  ServerRequest* request_;
  // Read once when the exchange is built, so all its steps work with the same set of limits.
  ServerTimeouts timeouts_;
  NetSocket socket_;
};

// A byte count made of decimal digits only (blanks around them allowed) and no larger than
// `limit`; false for anything else.
bool ParseByteCount(const char* text, uint64_t limit, uint64_t* count) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
    ++text;
  // The first character must be a digit, which refuses an empty text and any sign, as in "-5".
  if (*text < '0' || *text > '9')
    return false;
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + uint64_t(*text - '0');
    // Testing after every digit stops a long number early, before it can wrap around. With a limit
    // of 100, "1000" passes 1, 10 and 100 and fails at the last digit.
    if (value > limit)
      return false;
  }
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
    ++text;
  *count = value;
  // `count` is already written when trailing text makes this false: "12x" stores 12. Use it only
  // after true.
  return *text == 0;
}

// The text of the child `name` of `parent`, or null when there is none.
const char* ChildText(const XmlNode* parent, const char* name) {
  const XmlNode* child = parent->FindChild(name);
  return child ? ServerReply::ElementText(child) : nullptr;
}

// Sets up the file that `root`'s "file" element announces, if it names all it must; false when
// its byte count cannot be a buffer.
bool SetUpExpectedFile(const XmlNode* root, ServerExpectedFile* file) {
  const XmlNode* element = root->FindChild("file");
  if (!element)
    return true;
  const char* name = ChildText(element, "name");
  const char* byteCount = ChildText(element, "bytecount");
  const char* md5 = ChildText(element, "md5hash");
  // An incomplete element counts as no file: the byte count stays 0 and the exchange ends without
  // a download.
  if (!name || !byteCount || !md5)
    return true;
  uint64_t count = 0;
  // The checksum is computed over a 32-bit length: a larger count is no file this client takes.
  if (!ParseByteCount(byteCount, ServerRequest::kMaxFileBytes, &count))
    return false;
  if (count == 0)
    return true;
  // The byte count is set only after the allocation has worked, so a failed one cannot leave a
  // count without a buffer behind it.
  if (!ReallocArray(&file->buffer, count))
    return false;
  file->name.AssignCString(name);
  file->md5.AssignCString(md5);
  file->byteCount = count;
  return true;
}

}  // namespace

// The exchange is a temporary that lives to the end of its statement, so its socket does not
// outlast the call.
int ServerClient::Execute(LWaitInterface* progress,
                          ServerConnection* connection,
                          ServerRequest* request) {
  // This has to come before Run, where SendRequest encodes the request.
  if (connection->HasSession())
    request->AddSession(connection->session.c_str());
  return ServerExchange(progress, connection, request).Run();
}

bool ServerClient::ReplyComplete(const LLongString& reply) {
  // Without the NUL the tag is 10 bytes. The length test comes first so that a shorter reply is
  // not read before its start. The tag must be the very end of the text.
  const uint64_t tagLength = sizeof kReplyEndTag - 1;
  return reply.length >= tagLength &&
         memcmp(reply.data + reply.length - tagLength, kReplyEndTag, tagLength) == 0;
}

// Runs once for each reply, so it first clears what an earlier one left: the tree, the command and
// the expected file. On failure the request's result holds either the problem found here or the
// server's own description.
int ServerClient::ParseReply(LWaitInterface* progress, ServerRequest* request) {
  XmlNodeList::Destroy(&request->response.firstChild);
  request->command[0] = 0;
  request->expectedFile.buffer.Reset();
  request->expectedFile.byteCount = 0;
  // Only cancellation is taken from the return value; a parse error is recognized by text in this
  // buffer, which therefore has to start out empty.
  char error[XmlDocument::kErrorSize] = {};
  if (XmlDocument::Parse(&request->response, progress, request->replyText.c_str(), error) ==
      kResultCancelled) {
    request->SetResult("%s", kStopped);
    return kResultCancelled;
  }
  if (error[0]) {
    request->SetResult("%s", kCouldNotParse);
    return kResultFailed;
  }
  const XmlNode* root = request->response.FindChild("velmora");
  if (!root) {
    request->SetResult(kReplyElementMissing, "velmora");
    return kResultFailed;
  }
  const XmlNode* result = root->FindChild("result");
  if (!result) {
    request->SetResult(kReplyElementMissing, "velmora/result");
    return kResultFailed;
  }
  static constexpr const char* kResultElements[] = {"command", "success", "description"};
  const char* texts[3];
  // All three are required, the description even on success. The first one missing is named by its
  // path, such as "velmora/result/success".
  for (int i = 0; i < 3; ++i) {
    texts[i] = ChildText(result, kResultElements[i]);
    if (!texts[i]) {
      LLongString path;
      path.Format("velmora/result/%s", kResultElements[i]);
      request->SetResult(kReplyElementMissing, path.c_str());
      return kResultFailed;
    }
  }
  // snprintf cuts a command that is too long for the field and still ends it with a NUL.
  snprintf(request->command, sizeof request->command, "%s", texts[0]);
  // Stored before the success test, so that a refusal keeps the server's words as the result.
  request->resultText.AssignCString(texts[2]);
  // Only the exact text "true" is success; "TRUE" is not. A file announced by an unsuccessful
  // reply is never set up.
  if (strcmp(texts[1], "true") != 0)
    return kResultFailed;
  if (!SetUpExpectedFile(root, &request->expectedFile)) {
    request->SetResult("%s", kCouldNotParse);
    return kResultFailed;
  }
  return kResultDone;
}
