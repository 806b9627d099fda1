#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "gui/timers/timer_map.h"
#include "gui/web/web_view.h"
#include "gui/web/web_view_window.h"
#include "transfer/oauth/pkce.h"

// The sign-in window of a provider: a web-view window whose page opens in the user's browser and
// whose loopback listener catches the provider's redirect. When it opens it picks the state and
// the proof key, starts the listener (the redirect address in effect, port included, is kept) and
// loads the address that `BuildAuthorizeUrl` makes; a window timer then looks for the caught
// redirect every `intervalMs`. A redirect with the expected state and a code ends the window with
// the code; one with "error", without a code or with another state ends it as failed; closing it
// (or its "Cancel" button) ends it as cancelled. Its timers are stopped before the window goes.
// Owned by the sign-in flow, on its stack; main thread only.
class OAuthSignInWindow : public LWebViewWindow, public LTimerMap {
 public:
  enum class Outcome { kCancelled, kCode, kFailed };

  OAuthSignInWindow(const char* title, uint32_t intervalMs, bool cancelButton);

  void OnInit() override;
  void OnDestroy() override;
  void OnTimer(int32_t id) override;
  void ArrangeControls(int x, int y, int width, int height) override;

  // The provider's authorization address for a sign-in sent back to `redirect`.
  virtual void BuildAuthorizeUrl(const char* redirect,
                                 const char* state,
                                 const char* challenge,
                                 LLongString* url) = 0;

  Outcome outcome = Outcome::kCancelled;
  LLongString code;      // with kCode
  LLongString redirect;  // the loopback address in effect
  OAuthPkce pkce;

 private:
  static constexpr int32_t kAddressTimerId = 1;

  const char* title_;
  uint32_t intervalMs_;
  bool cancelButton_;
  LLongString state_;
  LWebView web_;
};
