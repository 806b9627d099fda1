/*
 * Builds an HTTP/1.0 request in one growable text, sends it over a fresh connection and reads the
 * reply. Both requests take the same steps (split the address, connect, send, read), and the first
 * step that does not end with kResultDone ends the call. They part at the reply: the POST hands
 * back the raw text up to the close, which its caller splits, while the GET parses the head,
 * judges the status and returns the body alone.
 */
#include "transfer/oauth/http_with_headers.h"

#include <cstring>

#include "platform/result/operation_result.h"
#include "transfer/net/http_client.h"
#include "transfer/net/http_text.h"
#include "transfer/net/net_socket.h"
#include "transfer/oauth/http_address.h"
#include "transfer/oauth/http_reply.h"
#include "transfer/oauth/oauth_timeouts.h"

// A lone CR LF for empty headers would already be the line that ends the head, so nothing is added
// then.
void AppendExtraHeaders(LLongString* request, const char* headers) {
  if (headers && *headers) {
    request->Append(headers);
    request->Append("\r\n");
  }
}

int HttpPostWithHeaders(LWaitInterface* wait,
                        const char* url,
                        const char* body,
                        const char* headers,
                        uint32_t timeoutMs,
                        const char* contentType,
                        LLongString* reply) {
  reply->Empty();
  HttpAddress address;
  if (!address.Split(url) || !IsSafeRequestText(contentType))
    return kResultFailed;
  // Always TLS, whatever the address's scheme.
  if (!address.tls) {
    address.tls = true;
    if (!strchr(address.hostPort, ':'))
      address.port = kHttpsDefaultPort;
  }
  const OAuthTimeouts timeouts = GetOAuthTimeouts();
  NetSocket socket;
  int result =
      ConnectHttpAddress(wait, &socket, address, timeouts.getConnectMs, timeouts.handshakeMs);
  if (result != kResultDone)
    return result;
  LLongString request;
  request.Format("POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: %s\r\nContent-Length: %llu\r\n",
                 address.target.c_str(), address.hostPort, contentType,
                 (unsigned long long)strlen(body));
  AppendExtraHeaders(&request, headers);
  request.Append("\r\n");
  // Appended rather than formatted, so percent signs in the body go out as they stand.
  // Content-Length was counted with strlen, so the body must be text without a zero byte.
  request.Append(body);
  result = socket.SendAll(wait, request.c_str(), request.length, timeoutMs);
  if (result != kResultDone)
    return result;
  return ReadHttpToClose(wait, &socket, reply, timeoutMs);
}

int HttpGetWithHeaders(LWaitInterface* wait,
                       const char* url,
                       const char* headers,
                       LLongString* body,
                       LLongString* etag) {
  body->Empty();
  if (etag)
    etag->Empty();
  HttpAddress address;
  if (!address.Split(url))
    return kResultFailed;
  const OAuthTimeouts timeouts = GetOAuthTimeouts();
  NetSocket socket;
  int result =
      ConnectHttpAddress(wait, &socket, address, timeouts.getConnectMs, timeouts.handshakeMs);
  if (result != kResultDone)
    return result;
  LLongString request;
  request.Format("GET %s HTTP/1.0\r\nHost: %s\r\n", address.target.c_str(), address.hostPort);
  AppendExtraHeaders(&request, headers);
  request.Append("\r\n");
  result = socket.SendAll(wait, request.c_str(), request.length, timeouts.getConnectMs);
  if (result != kResultDone)
    return result;
  HttpReplyHead head;
  result = ReadHttpReplyHead(wait, &socket, &head, timeouts.getHeadMs, timeouts.getHeadMs);
  if (result != kResultDone)
    return result;
  if (!head.IsSuccess())
    return kResultFailed;
  // Set before the body is read, so a failed body read can leave an ETag behind; only the result
  // tells whether the body is whole.
  if (etag)
    etag->AssignCString(head.etag.c_str());
  return ReadHttpReplyBody(wait, &socket, head, body, timeouts.getBodyMs);
}
