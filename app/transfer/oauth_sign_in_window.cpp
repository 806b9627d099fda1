/*
 * Drives one sign-in from the listener to the outcome. OnInit fixes the redirect address, the
 * state and the proof key, opens the provider's address and starts the timer; OnTimer polls the
 * web view until an address was caught and then ends the dialog. Callers read the outcome member,
 * which starts as kCancelled, so closing the window needs no code here, and both other endings set
 * it before EndDialog.
 */
#include "app/transfer/oauth_sign_in_window.h"

#include <string>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/button_row.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/redirect_query.h"

namespace {

constexpr int kCancelButtonWidth = 96;

}  // namespace

OAuthSignInWindow::OAuthSignInWindow(const char* title, uint32_t intervalMs, bool cancelButton)
    : title_(title), intervalMs_(intervalMs), cancelButton_(cancelButton) {}

void OAuthSignInWindow::OnInit() {
  SetTitle(title_);
  LWebView::Create(&web_, this, kWebViewControlId);
  if (cancelButton_)
    CreateCancelButton(this, 0, 0, kCancelButtonWidth);
  std::string effective;
  LWebView::SetMatchString(&web_, kLoopbackRedirectAddress, &effective);
  redirect.AssignCString(effective.c_str());
  // Without a listener the redirect could never come back.
  if (effective == kLoopbackRedirectAddress || !MakeOAuthState(&state_) || !MakeOAuthPkce(&pkce)) {
    outcome = Outcome::kFailed;
    // No address was loaded and no timer started yet, so there is nothing else to undo.
    EndDialog(static_cast<int>(kCommandCancel));
    return;
  }
  LLongString url;
  BuildAuthorizeUrl(redirect.c_str(), state_.c_str(), pkce.challenge.c_str(), &url);
  LWebView::LoadUrl(&web_, url.c_str());
  SetTimer(kAddressTimerId, intervalMs_);
}

void OAuthSignInWindow::OnTimer(int32_t id) {
  if (id != kAddressTimerId)
    return;
  std::string caught;
  LWebView::GetInterceptedUrl(&web_, &caught);
  if (caught.empty()) {
    // The timer is set again after an empty look only; once an address was caught, no further tick
    // is asked for.
    SetTimer(kAddressTimerId, intervalMs_);
    return;
  }
  OAuthRedirect received;
  received.Parse(caught.c_str());
  if (CheckOAuthRedirect(received, state_.c_str()) == OAuthRedirectOutcome::kCode) {
    code = received.code;
    outcome = Outcome::kCode;
    EndDialog(static_cast<int>(kCommandOk));
    return;
  }
  outcome = Outcome::kFailed;
  EndDialog(static_cast<int>(kCommandCancel));
}

void OAuthSignInWindow::ArrangeControls(int x, int y, int width, int height) {
  // The base arrangement comes first; with a button the web view is then placed again, shorter by
  // the button row. A client height of 300 and a row of 40 leave it 260, and a window lower than
  // the row gives 0, not a negative height.
  LWebViewWindow::ArrangeControls(x, y, width, height);
  if (!cancelButton_)
    return;
  int clientWidth = 0, clientHeight = 0;
  GetClientSizePixels(&clientWidth, &clientHeight);
  const int rowHeight = GetButtonRowHeight();
  MoveControl(this, kWebViewControlId, 0, 0, clientWidth,
              clientHeight > rowHeight ? clientHeight - rowHeight : 0);
  LayoutButtonRow(this, 0, 0, 0, clientWidth, clientHeight);
}

void OAuthSignInWindow::OnDestroy() {
  KillAll();
  LWebViewWindow::OnDestroy();
}
