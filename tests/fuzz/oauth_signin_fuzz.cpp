// The sign-in flows against providers on 127.0.0.1 that answer from the input over TLS, as the
// real endpoints do: Google's code exchange and token refresh, then Microsoft's code exchange,
// token check (Graph) and refresh, one connection each in that order, with the token cache in
// the fuzz folder. The input is the peer's script (tests/fuzz/loopback_peer_fuzzing.h), a whole
// HTTP reply per connection. A flow ends with 0 or 2; a failed code exchange says what failed,
// and one that succeeded leaves an access token in the cache.
#include <fcntl.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "platform/tls/tls_session.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/loopback_peer_fuzzing.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/microsoft_oauth.h"
#include "transfer/oauth/oauth_clock.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_timeouts.h"
#include "transfer/oauth/token_cache.h"

namespace {

constexpr char kGoogleKey[] = "GmailAuthCache";
constexpr char kRedirect[] = "http://127.0.0.1:5000/";

// A key and a self-signed certificate for 127.0.0.1 in the fuzz folder, made with the openssl
// command; the certificate is trusted by our TLS from now on. The server context that uses them.
SSL_CTX* MakeTlsContext() {
  const std::string key = FuzzTempFolder() + "/peer.key";
  const std::string cert = FuzzTempFolder() + "/peer.crt";
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("openssl", "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.c_str(), "-out", cert.c_str(),
           "-days", "30", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
           nullptr);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    fprintf(stderr, "oauth_signin_fuzz needs the openssl command\n");
    abort();
  }
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context || SSL_CTX_use_certificate_file(context, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1)
    abort();
  tls::SetExtraCaFile(cert.c_str());
  return context;
}

fuzzing::LoopbackPeer* MakePeer() {
  setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
  auto* peer = new fuzzing::LoopbackPeer(false, fuzzing::HttpRequestEnd, MakeTlsContext());
  const std::string host = "127.0.0.1:" + std::to_string(peer->Port());
  for (OAuthSetting which :
       {OAuthSetting::kMicrosoftLoginHost, OAuthSetting::kMicrosoftGraphHost,
        OAuthSetting::kGoogleAuthHost, OAuthSetting::kGoogleTokenHost, OAuthSetting::kGmailHost})
    SetOAuthSetting(which, host.c_str());
  return peer;
}

void CheckExchange(int result, const char* failureText, const char* cacheKey) {
  if (result != kResultDone && result != kResultFailed)
    abort();
  if ((result == kResultFailed) != (failureText != nullptr))
    abort();
  LLongString token;
  ReadAccessToken(cacheKey, &token);
  if (result == kResultDone && token.IsEmpty())
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  static fuzzing::LoopbackPeer* const peer = MakePeer();
  OAuthTimeouts timeouts;
  timeouts.getConnectMs = timeouts.getHeadMs = timeouts.getBodyMs = 2000;
  timeouts.handshakeMs = timeouts.http11ConnectMs = timeouts.uploadPieceMs = 2000;
  timeouts.http11HeadMs = timeouts.http11BodyMs = 2000;
  timeouts.microsoftTokenMs = timeouts.googleTokenMs = timeouts.gmailSendMs = 2000;
  auto restore = SetOAuthTimeoutsForTesting(timeouts);
  // A fresh cache: nothing from the last input, a refresh token for each provider and a
  // Microsoft access token with time left, so that every flow asks its endpoint.
  ForgetTokens(kGoogleKey);
  ForgetTokens(kMicrosoftAuthKey);

  peer->Start(fuzzing::ConnectionScript(std::string(reinterpret_cast<const char*>(data), size)));
  LDefaultWait wait;
  const char* failureText = nullptr;
  int result = ExchangeGoogleCode(&wait, kGoogleKey, kGmailSendScope, "4/0Ad-code", kRedirect,
                                  "verifier", &failureText);
  CheckExchange(result, failureText, kGoogleKey);
  StoreRefreshToken(kGoogleKey, "1//refresh");
  SettingsRegistry::SetUserString(kGoogleKey, kScopesName, kGmailSendScope);
  result = RefreshGoogleToken(&wait, kGoogleKey, kGmailSendScope);
  if (result != kResultDone && result != kResultFailed)
    abort();
  (void)CheckGoogleToken(&wait, kGoogleKey);

  result = ExchangeMicrosoftCode(&wait, "M.C5-code#", kMicrosoftSmtpScope, kRedirect, "verifier",
                                 &failureText);
  CheckExchange(result, failureText, kMicrosoftAuthKey);
  StoreAccessToken(kMicrosoftAuthKey, "access", OAuthNowSeconds() + 3600);
  StoreRefreshToken(kMicrosoftAuthKey, "refresh");
  result = CheckMicrosoftToken(&wait);
  result = RefreshMicrosoftToken(&wait, kMicrosoftSmtpScope, result);
  if (result != kResultDone && result != kResultFailed)
    abort();
  peer->Stop();
  return 0;
}
