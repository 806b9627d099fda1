#pragma once

#include <string>

#include "platform/appkit/web_view.h"

class LMacWindow;

// The web view control: its own policy delegate, which ignores and records a navigation to the
// match address (compared by parsed scheme, host, port and path, never as a text prefix) and lets
// every other one go ahead. A loopback match address is listened on, so that the browser's
// redirect arrives here. Main thread only.
class LCocoaWebViewImpl : public appkit::WebView, public appkit::WebPolicyDelegate {
 public:
  static constexpr char kClassName[] = "LCocoaWebViewImpl";

  LCocoaWebViewImpl();
  const char* ClassName() const override { return kClassName; }

  bool DecidePolicyForNavigation(appkit::WebView& view, const std::string& url) override;
  // Sets the match address (empty: none); a loopback http address is listened on, and a missing
  // or zero port becomes the free port taken.
  void SetMatchString(const std::string& match);

  std::string nsMatchString;
  std::string nsInterceptedURL;
};

// The holder of a web view control that window code keeps.
struct LWebView {
  // Makes the control with the id, framed to the window's view.
  static void Create(LWebView* holder, LMacWindow* window, int id);
  // Takes the window's control with the id when it is a web view; false otherwise.
  static bool Attach(LWebView* holder, LMacWindow* window, int id);
  static void LoadUrl(LWebView* holder, const char* url);
  // The main frame's URL; empty when none.
  static void GetCurrentUrl(LWebView* holder, std::string* out);
  // The last intercepted URL; empty when none.
  static void GetInterceptedUrl(LWebView* holder, std::string* out);
  // The address whose navigations are intercepted (LCocoaWebViewImpl::SetMatchString); the
  // address in effect, port included, goes to `effective` (may be null).
  static void SetMatchString(LWebView* holder, const char* match, std::string* effective);

  LCocoaWebViewImpl* view = nullptr;
};
