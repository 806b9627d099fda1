#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"

namespace appkit {

class WebView;

// Decides whether a navigation of a web view goes ahead.
class WebPolicyDelegate {
 public:
  // True: the navigation is used; false: it is ignored.
  virtual bool DecidePolicyForNavigation(WebView& view, const std::string& url) = 0;

 protected:
  ~WebPolicyDelegate() = default;
};

// What the bytes received so far of a browser's request on the redirect listener ask for.
enum class RequestHead {
  kIncomplete,  // the head has not ended yet
  kTooLarge,    // no end of the head within the limit
  kBad,         // not "GET <target> HTTP/1.x" with a target that begins with "/" and holds no
                // control character
  kTarget,      // `target` holds the request's origin-form target
};
RequestHead ReadRequestHead(const std::string& received, std::string* target);

// The web view of sign-in pages. Pages are shown by the user's browser: a loaded request opens
// there (the URL as one argument of the system's opener) and becomes the main frame's URL. The
// browser comes back through a redirect to a loopback address on which the view listens; each
// request that arrives there is a navigation that the policy delegate decides: an ignored one (the
// redirect the program waits for) answers the browser with a short page saying it may be closed,
// a used one with 404, as the listener has no pages. URLs are never logged (they carry codes).
// Main thread only.
class WebView : public View {
 public:
  explicit WebView(const gfx::Rect& frame = gfx::Rect());
  ~WebView() override;

  const char* ClassName() const override { return "WebView"; }
  bool IsFlipped() const override { return true; }

  void SetPolicyDelegate(WebPolicyDelegate* delegate) { policyDelegate_ = delegate; }
  // Navigates to `url`: when the policy uses it, it becomes the main frame's URL and opens in the
  // user's browser. Text that is no absolute URL loads nothing.
  void LoadRequest(const std::string& url);
  // The main frame's URL; empty before the first load.
  const std::string& MainFrameUrl() const { return mainFrameUrl_; }

  // Listens for the browser's requests on the loopback address of `url` (http; host 127.0.0.1,
  // localhost or ::1; port 0 or none: a free port), replacing an earlier listener. The address
  // listened on ("http://host:port" and the URL's path), or empty when `url` is no such address
  // or the port cannot be had.
  std::string ListenForRedirects(const std::string& url);
  void StopListening();

 private:
  struct Connection;

  // A navigation from the browser: the policy decides; the browser gets the page or a 404.
  void Navigate(Connection& connection, const std::string& target);
  void Accept();
  void ReadFrom(Connection& connection);
  void Drop(Connection& connection);

  WebPolicyDelegate* policyDelegate_ = nullptr;
  std::string mainFrameUrl_;
  int listener_ = -1;
  runloop::WatchId listenerWatch_{};
  std::string listenOrigin_;  // "http://host:port" of the listener
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace appkit
