#include "gui/web/web_view.h"

#include <cstring>
#include <memory>

#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/web_address.h"

LCocoaWebViewImpl::LCocoaWebViewImpl() : appkit::WebView(gfx::Rect()) {
  SetPolicyDelegate(this);
}

bool LCocoaWebViewImpl::DecidePolicyForNavigation(appkit::WebView&, const std::string& url) {
  appkit::WebAddress match, target;
  if (!nsMatchString.empty() && appkit::ParseWebAddress(nsMatchString, match) &&
      appkit::ParseWebAddress(url, target) && appkit::SameWebPlace(match, target)) {
    nsInterceptedURL = url;
    return false;
  }
  return true;
}

void LCocoaWebViewImpl::SetMatchString(const std::string& match) {
  APPKIT_CHECK_MAIN_THREAD();
  StopListening();
  nsMatchString = match;
  appkit::WebAddress address;
  if (match.empty() || !appkit::ParseWebAddress(match, address) || address.scheme != "http" ||
      !appkit::IsLoopbackHost(address.host))
    return;
  const std::string listening = ListenForRedirects(match);
  if (!listening.empty())
    nsMatchString = listening;
}

void LWebView::Create(LWebView* holder, LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!holder || !window || !window->GetView())
    return;
  auto view = std::make_shared<LCocoaWebViewImpl>();
  view->SetFrame(window->GetView()->Bounds());
  view->SetTag(id);
  window->GetView()->AddSubview(view);
  holder->view = view.get();
}

bool LWebView::Attach(LWebView* holder, LMacWindow* window, int id) {
  appkit::View* control = window ? window->GetControlView(id) : nullptr;
  if (!holder || !control || std::strcmp(control->ClassName(), LCocoaWebViewImpl::kClassName) != 0)
    return false;
  holder->view = static_cast<LCocoaWebViewImpl*>(control);
  return true;
}

void LWebView::LoadUrl(LWebView* holder, const char* url) {
  if (holder && holder->view && url)
    holder->view->LoadRequest(url);
}

void LWebView::GetCurrentUrl(LWebView* holder, std::string* out) {
  if (out)
    *out = holder && holder->view ? holder->view->MainFrameUrl() : std::string();
}

void LWebView::GetInterceptedUrl(LWebView* holder, std::string* out) {
  if (out)
    *out = holder && holder->view ? holder->view->nsInterceptedURL : std::string();
}

void LWebView::SetMatchString(LWebView* holder, const char* match, std::string* effective) {
  if (!holder || !holder->view)
    return;
  holder->view->SetMatchString(match ? match : "");
  if (effective)
    *effective = holder->view->nsMatchString;
}
