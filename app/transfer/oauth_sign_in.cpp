/*
 * Runs a provider sign-in as two modal steps: a sign-in window that ends with an outcome, then a
 * progress task that trades the code for tokens. WindowResult turns the outcome into a result code
 * and shows the box for a failed window; the exchange starts only on kResultDone. CodeExchangeTask
 * reads the code, the redirect address and the verifier from the window object by reference, so
 * that object has to stay on the caller's stack until the task has ended. The two providers differ
 * in the address they build, in their window sizes and in who shows an exchange failure.
 */
#include "app/transfer/oauth_sign_in.h"

#include "app/transfer/oauth_sign_in_window.h"
#include "core/text/short_string.h"
#include "core/threads/progress_task.h"
#include "gui/messages/message_box.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/result/operation_result.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/microsoft_oauth.h"
#include "transfer/oauth/token_cache.h"

namespace {

// The window looks for a caught redirect at this interval, so a finished Microsoft sign-in may
// wait up to about 100 ms before the window closes, a Google one about 10 ms.
constexpr uint32_t kMicrosoftAddressTimerMs = 100;
constexpr uint32_t kGoogleAddressTimerMs = 10;
constexpr int kMicrosoftWindowUnits[2] = {120, 40};
constexpr int kGoogleWindowUnits[2] = {520, 300};
constexpr int kGoogleMinimumUnits[2] = {60, 20};
constexpr char kRequestingToken[] = "Requesting access token";

class MicrosoftSignInWindow : public OAuthSignInWindow {
 public:
  explicit MicrosoftSignInWindow(const char* scope)
      : OAuthSignInWindow(kMicrosoftSignInTitle, kMicrosoftAddressTimerMs, false), scope_(scope) {}
  void BuildAuthorizeUrl(const char* redirect,
                         const char* state,
                         const char* challenge,
                         LLongString* url) override {
    BuildMicrosoftAuthorizeUrl(scope_, redirect, state, challenge, url);
  }

 private:
  // Held as a bare pointer, so the caller's text must last as long as the window runs.
  const char* scope_;
};

class GoogleSignInWindow : public OAuthSignInWindow {
 public:
  GoogleSignInWindow(const char* title, const char* scope)
      : OAuthSignInWindow(title, kGoogleAddressTimerMs, true), scope_(scope) {}
  void BuildAuthorizeUrl(const char* redirect,
                         const char* state,
                         const char* challenge,
                         LLongString* url) override {
    BuildGoogleAuthorizeUrl(scope_, redirect, state, challenge, url);
  }

 private:
  const char* scope_;
};

// The code exchange of a finished sign-in window under a progress window.
class CodeExchangeTask : public LProgressTask {
 public:
  CodeExchangeTask(const char* title, const OAuthSignInWindow& window, bool google)
      : LProgressTask(title), window_(window), google_(google) {}

  int Operation() override {
    SetStatusText(kRequestingToken, 0);
    if (!google_) {
      return ExchangeMicrosoftCode(this, window_.code.c_str(), scope, window_.redirect.c_str(),
                                   window_.pkce.verifier.c_str(), &failureText);
    }
    const int result =
        ExchangeGoogleCode(this, cacheKey, scope, window_.code.c_str(), window_.redirect.c_str(),
                           window_.pkce.verifier.c_str(), &failureText);
    // A Google failure is reported here, from inside the task. The Microsoft branch has already
    // returned and leaves its text in failureText for MicrosoftSignIn to show after the run.
    if (failureText)
      ReportMessage(failureText);
    return result;
  }

  // The caller sets these between construction and RunModal; the Microsoft exchange does not use
  // cacheKey.
  const char* cacheKey = "";
  const char* scope = "";
  const char* failureText = nullptr;

 private:
  const OAuthSignInWindow& window_;
  bool google_;
};

void ShowFailure(LWindow* owner, const char* text, const char* caption) {
  LMessageBox box(owner ? owner->GetView() : nullptr, text, caption);
  (void)box.Run();
}

// The result of a closed sign-in window: 1 cancelled, 2 failed (the box shown), 0 a code.
int WindowResult(LWindow* owner,
                 const OAuthSignInWindow& window,
                 const char* failureText,
                 const char* caption) {
  // Only kFailed leaves the switch and reaches the message box, so a cancelled window ends without
  // one.
  switch (window.outcome) {
    case OAuthSignInWindow::Outcome::kCode:
      return kResultDone;
    case OAuthSignInWindow::Outcome::kCancelled:
      return kResultCancelled;
    case OAuthSignInWindow::Outcome::kFailed:
      break;
  }
  ShowFailure(owner, failureText, caption);
  return kResultFailed;
}

}  // namespace

int MicrosoftSignIn(LWindow* owner, const char* scope) {
  // The old tokens go before the window opens, so a sign-in that is then cancelled does not bring
  // them back.
  ForgetTokens(kMicrosoftAuthKey);
  MicrosoftSignInWindow window(scope);
  LWindow::RunModalResizable(&window, owner, kMicrosoftSignInPlacement, kMicrosoftWindowUnits[0],
                             kMicrosoftWindowUnits[1], kMicrosoftWindowUnits[0],
                             kMicrosoftWindowUnits[1]);
  const int result = WindowResult(owner, window, kCouldNotAuthorize, kAuthenticationFailed);
  if (result != kResultDone)
    return result;
  CodeExchangeTask task(kMicrosoftSignInTitle, window, false);
  task.scope = scope;
  const int exchanged = task.RunModal(owner);
  // A cancelled exchange, or a failed one that left no text, shows no box here.
  if (exchanged == kResultFailed && task.failureText)
    ShowFailure(owner, task.failureText, kAuthenticationFailed);
  return exchanged;
}

int GoogleSignIn(LWindow* owner, const char* cacheKey, const char* scope, const char* title) {
  GoogleSignInWindow window(title, scope);
  LWindow::RunModalResizable(&window, owner, kGoogleSignInPlacement, kGoogleWindowUnits[0],
                             kGoogleWindowUnits[1], kGoogleMinimumUnits[0], kGoogleMinimumUnits[1]);
  const int result =
      WindowResult(owner, window, kGoogleAuthorizationFailed, kAuthorizationFailedCaption);
  if (result != kResultDone)
    return result;
  LShortString progressTitle;
  // Gives "Authorizing Tarvel to Use Google Account". The string is declared before the task and
  // so outlives it.
  progressTitle.Format("Authorizing %s to Use Google Account", "Tarvel");
  CodeExchangeTask task(progressTitle.c_str(), window, true);
  task.cacheKey = cacheKey;
  task.scope = scope;
  return task.RunModal(owner);
}
