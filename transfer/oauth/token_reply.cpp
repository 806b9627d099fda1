/*
 * Reads a token endpoint's reply into plain fields. ParseTokenReply resets the reply, insists on a
 * JSON object and then takes each member by itself. A missing or mistyped member does not make it
 * return false, so a true result does not promise an access token.
 */
#include "transfer/oauth/token_reply.h"

#include <cstring>

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "platform/result/operation_result.h"

namespace {

void TakeText(const JsonValue& root, const char* name, LLongString* out) {
  const JsonMember* member = root.FindMember(name);
  if (member && member->value.type == JsonValue::kTypeString)
    out->AssignCString(member->value.text.c_str());
}

bool TakeInteger(const JsonValue& root, const char* name, int64_t* out) {
  const JsonMember* member = root.FindMember(name);
  if (!member)
    return false;
  const JsonValue& value = member->value;
  if (value.type == JsonValue::kTypeNumber) {
    if (value.numberKind == JsonValue::kNumberInteger) {
      *out = value.number.integer;
      return true;
    }
    // The bound keeps the cast within int64_t, and NaN fails both comparisons. A fraction is cut
    // off: 3599.9 gives 3599.
    if (value.number.real >= 0 && value.number.real < 1e15) {
      *out = int64_t(value.number.real);
      return true;
    }
    return false;
  }
  const char* text = value.text.c_str();
  // At most 15 digits cannot overflow int64_t. "3600" is taken; "3600s", "-1" and an empty text
  // are refused.
  const size_t digits = strspn(text, "0123456789");
  if (value.type != JsonValue::kTypeString || digits == 0 || digits > 15 || text[digits] != 0)
    return false;
  *out = 0;
  for (size_t i = 0; i < digits; ++i)
    *out = *out * 10 + (text[i] - '0');
  return true;
}

}  // namespace

bool ParseTokenReply(const char* text, OAuthTokenReply* reply) {
  *reply = OAuthTokenReply();
  if (!text)
    return false;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
    ++text;
  // Other JSON values and pages of markup are turned away before the parser runs.
  if (*text != '{')
    return false;
  JsonParser parser;
  JsonValue root;
  if (parser.Parse(nullptr, &root, text) != kResultDone || root.type != JsonValue::kTypeObject)
    return false;
  TakeText(root, "access_token", &reply->accessToken);
  TakeText(root, "refresh_token", &reply->refreshToken);
  TakeText(root, "scope", &reply->scope);
  reply->hasExpiresIn = TakeInteger(root, "expires_in", &reply->expiresIn);
  return true;
}
