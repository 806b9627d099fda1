#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "platform/result/operation_result.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/tls_peers_for_testing.h"
#include "transfer/oauth/oauth_settings.h"

namespace tarvel::test {

// The fake OAuth provider (tests/peers/oauth_provider.py) run by Debian's python3 over TLS on
// 127.0.0.1, with a test CA made at test time that our TLS trusts while this object lives. Every
// provider host of the OAuth settings points at it. Its state is a JSON text the test sets; its log
// holds every request. Port() is 0 when it did not come up.
class OAuthProviderForTesting {
 public:
  // One request: method, path (with the query), header lines as "Name: value" and the body.
  struct Request {
    std::string method;
    std::string path;
    std::string headers;
    std::string body;
  };

  explicit OAuthProviderForTesting(const std::string& stateJson = "{}")
      : folder_(TempPath("oauth-provider")) {
    mkdir(folder_.c_str(), 0700);
    if (!certificates_.Make(folder_))
      return;
    trust_ = TrustCaForTesting(certificates_.caFile);
    SetState(stateJson);
    WriteFileText(LogPath(), "");
    port_ = process_.StartAndReadPort(
        {"/usr/bin/python3", SourcePath("tests/peers/oauth_provider.py"), folder_ + "/state.json",
         LogPath(), certificates_.host.cert, certificates_.host.key});
    const std::string host = "localhost:" + std::to_string(port_);
    for (OAuthSetting which :
         {OAuthSetting::kMicrosoftLoginHost, OAuthSetting::kMicrosoftGraphHost,
          OAuthSetting::kGoogleAuthHost, OAuthSetting::kGoogleTokenHost, OAuthSetting::kGmailHost})
      SetOAuthSetting(which, host.c_str());
  }

  int Port() const { return port_; }
  const std::string& CaFile() const { return certificates_.caFile; }

  void SetState(const std::string& json) {
    WriteFileText(folder_ + "/state.new", json);
    rename((folder_ + "/state.new").c_str(), (folder_ + "/state.json").c_str());
  }

  std::vector<Request> Requests() const {
    std::vector<Request> requests;
    for (const std::string& line : PeerLogLinesForTesting(LogPath())) {
      JsonParser parser;
      JsonValue root;
      if (parser.Parse(nullptr, &root, line.c_str()) != kResultDone)
        continue;
      Request request;
      request.method = Text(root, "method");
      request.path = Text(root, "path");
      request.body = Text(root, "body");
      if (const JsonMember* headers = root.FindMember("headers")) {
        for (const JsonMember* h = headers->value.members.head; h; h = h->next)
          request.headers += std::string(h->name) + ": " + h->value.text.c_str() + "\n";
      }
      requests.push_back(request);
    }
    return requests;
  }
  // The requests whose path begins with `prefix`.
  std::vector<Request> RequestsTo(const std::string& prefix) const {
    std::vector<Request> found;
    for (const Request& request : Requests()) {
      if (request.path.rfind(prefix, 0) == 0)
        found.push_back(request);
    }
    return found;
  }

 private:
  static std::string Text(const JsonValue& root, const char* name) {
    const JsonMember* member = root.FindMember(name);
    return member ? member->value.text.c_str() : "";
  }
  std::string LogPath() const { return folder_ + "/log.txt"; }

  std::string folder_;
  TestCertificatesForTesting certificates_;
  ScopedRestore trust_;
  PeerProcessForTesting process_;
  int port_ = 0;
};

}  // namespace tarvel::test
