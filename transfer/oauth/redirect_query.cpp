/*
 * Splits a redirect's query into its parameters and judges them. Parse clears the object, cuts the
 * raw text at "&" and "=" and only then decodes each value, so an encoded "&" (%26) cannot split
 * one. CheckOAuthRedirect works on the parsed result and looks at the error first.
 */
#include "transfer/oauth/redirect_query.h"

#include <cstring>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Decodes `length` bytes at `text`: "+" is a blank, "%" and two hexadecimal digits one byte (a
// "%" without them stays as it is).
void Decode(const char* text, size_t length, LLongString* out) {
  out->Empty();
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '+') {
      // Both digits must lie inside the value: for "%4", 0 + 2 < 2 is false and the "%" is copied
      // as it is. "%2F" gives 2 * 16 + 15 = 47, a "/".
      c = ' ';
    } else if (c == '%' && i + 2 < length && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      c = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    }
    out->AppendChar(c);
  }
}

}  // namespace

void OAuthRedirect::Parse(const char* url) {
  *this = OAuthRedirect();
  const char* query = url ? strchr(url, '?') : nullptr;
  if (!query)
    return;
  ++query;
  const size_t queryLength = strcspn(query, "#");
  bool seenCode = false, seenState = false, seenDescription = false;
  for (size_t start = 0; start < queryLength;) {
    size_t end = start;
    while (end < queryLength && query[end] != '&')
      ++end;
    const char* pair = query + start;
    const size_t pairLength = end - start;
    size_t nameLength = 0;
    while (nameLength < pairLength && pair[nameLength] != '=')
      ++nameLength;
    // A name without "=" has its value at the pair's end, with length 0.
    const char* value = pair + nameLength + (nameLength < pairLength ? 1 : 0);
    const size_t valueLength = pairLength - size_t(value - pair);
    auto named = [&](const char* name) {
      return strlen(name) == nameLength && strncmp(pair, name, nameLength) == 0;
    };
    // The flag, not an empty `code`, marks the first one: "code=&code=a" stays empty.
    if (named("code") && !seenCode) {
      Decode(value, valueLength, &code);
      seenCode = true;
    } else if (named("state") && !seenState) {
      Decode(value, valueLength, &state);
      seenState = true;
    } else if (named("error") && !hasError) {
      Decode(value, valueLength, &error);
      hasError = true;
    } else if (named("error_description") && !seenDescription) {
      Decode(value, valueLength, &errorDescription);
      seenDescription = true;
    }
    start = end + 1;
  }
}

OAuthRedirectOutcome CheckOAuthRedirect(const OAuthRedirect& redirect, const char* expectedState) {
  if (redirect.hasError)
    return OAuthRedirectOutcome::kError;
  // Without the test for an empty expected state, a redirect that carries no state would match it.
  if (redirect.code.IsEmpty() || !expectedState || !*expectedState ||
      strcmp(redirect.state.c_str(), expectedState) != 0)
    return OAuthRedirectOutcome::kRefused;
  return OAuthRedirectOutcome::kCode;
}
