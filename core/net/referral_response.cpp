/*
 * Picks two values out of a raw HTTP response by plain text search, without a general HTTP parser.
 * The checks run in order: status line, end of the head, announced length, then the required
 * value; the first that fails ends the call. The optional second value is left empty when absent.
 */
#include "core/net/referral_response.h"

#include <cstdlib>
#include <cstring>

#include "core/text/bounded_text.h"
#include "core/text/url_escape.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kRefDataTag[] = "refdata=";
constexpr char kCountryTag[] = "country=";
constexpr int kHttpOk = 200;

// The value after `tag` up to '&' (or the end) into `out` (kReferralValueBytes), cut there.
bool CopyValue(const char* body, const char* tag, char* out, bool decode) {
  const char* start = strstr(body, tag);
  if (!start)
    return false;
  start += strlen(tag);
  const size_t length = strcspn(start, "&");
  char raw[kReferralValueBytes];
  // Cuts before decoding, so an escape such as "%20" counts as three of the 259 bytes.
  const size_t kept = length < sizeof raw - 1 ? length : sizeof raw - 1;
  memcpy(raw, start, kept);
  raw[kept] = 0;
  if (!decode) {
    memcpy(out, raw, kept + 1);
    return true;
  }
  // The capacity leaves the last byte of `out` free for the NUL written below.
  BoundedText text{out, 0, kReferralValueBytes - 1};
  (void)UrlDecodeBounded(&text, raw);
  out[text.length] = 0;
  return true;
}

}  // namespace

int ReadReferralResponse(const char* response, ReferralAnswer* answer) {
  *answer = ReferralAnswer{};
  // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12, so the length check keeps atoi
  // inside the text.
  if (strncmp(response, "HTTP/1.", 7) != 0 || strlen(response) < 12 ||
      atoi(response + 9) != kHttpOk)
    return kResultFailed;
  const char* head = response;
  const char* body = strstr(head, "\r\n\r\n");
  if (!body)
    return kResultFailed;
  body += 4;
  // A body shorter than announced was cut on the way (or by the buffer): not trusted.
  const char* length = strcasestr(head, "\r\nContent-Length:");
  // A match at or after `body` is content, not a header, and is ignored.
  if (length && length < body &&
      strtoull(length + strlen("\r\nContent-Length:"), nullptr, 10) > strlen(body))
    return kResultFailed;
  if (!CopyValue(body, kRefDataTag, answer->refData, true))
    return kResultFailed;
  (void)CopyValue(body, kCountryTag, answer->country, false);
  return kResultDone;
}
