/*
 * Turns bytes from the system's random source into the texts an interactive sign-in sends. The
 * challenge is the SHA-256 of the verifier's characters, not of the random bytes behind them, and
 * goes through the same base64url step. A failed hash leaves the challenge empty, which is how
 * MakeOAuthPkce learns of it.
 */
#include "transfer/oauth/pkce.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "core/crypto/base64.h"
#include "core/crypto/sha256.h"

namespace {

bool RandomBytes(uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    // getrandom may return fewer bytes than asked, so the loop goes on at `done`; a signal (EINTR)
    // only repeats the call.
    const ssize_t got = getrandom(bytes + done, length - done, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    done += size_t(got);
  }
  return true;
}

}  // namespace

void Base64UrlEncode(const uint8_t* bytes, size_t length, LLongString* out) {
  Base64EncodeToString(bytes, length, out, kBase64NoPadding | kBase64NoLineBreaks);
  for (uint64_t i = 0; i < out->length; ++i) {
    if (out->data[i] == '+')
      out->data[i] = '-';
    else if (out->data[i] == '/')
      out->data[i] = '_';
  }
}

void OAuthPkceChallenge(const char* verifier, LLongString* challenge) {
  Sha256Context context;
  uint32_t words[8];
  if (!Sha256Update(&context, verifier, uint32_t(strlen(verifier))) ||
      !Sha256Final(&context, words, sizeof words)) {
    challenge->Empty();
    return;
  }
  uint8_t digest[kSha256DigestBytes];
  // High byte first, whatever the machine's own order: the word 0x01020304 becomes 01 02 03 04.
  for (size_t i = 0; i < 8; ++i) {
    digest[i * 4] = uint8_t(words[i] >> 24);
    digest[i * 4 + 1] = uint8_t(words[i] >> 16);
    digest[i * 4 + 2] = uint8_t(words[i] >> 8);
    digest[i * 4 + 3] = uint8_t(words[i]);
  }
  Base64UrlEncode(digest, sizeof digest, challenge);
}

bool MakeOAuthPkce(OAuthPkce* pkce) {
  uint8_t bytes[32];
  if (!RandomBytes(bytes, sizeof bytes))
    return false;
  Base64UrlEncode(bytes, sizeof bytes, &pkce->verifier);
  OAuthPkceChallenge(pkce->verifier.c_str(), &pkce->challenge);
  return !pkce->challenge.IsEmpty();
}

bool MakeOAuthState(LLongString* state) {
  uint8_t bytes[16];
  if (!RandomBytes(bytes, sizeof bytes))
    return false;
  Base64UrlEncode(bytes, sizeof bytes, state);
  return true;
}
