#pragma once

#include <string>

namespace appkit {

// An absolute URL of the form scheme://host[:port][/path][?query][#fragment], taken apart. The
// scheme and host are lower-cased; a missing port is the scheme's (80 for http, 443 for https,
// else 0); an IPv6 host keeps its brackets off ("::1").
struct WebAddress {
  std::string scheme;
  std::string host;
  int port = 0;
  bool portGiven = false;  // the URL names its port
  std::string path;        // "/" when the URL has none
  std::string query;
};

// False for text that is not such a URL (no scheme, no host, a bad port, spaces or control
// characters).
bool ParseWebAddress(const std::string& url, WebAddress& out);

// Whether the two name the same place: equal scheme, host, port and path; query and fragment are
// not compared.
bool SameWebPlace(const WebAddress& a, const WebAddress& b);

// Whether the host is this machine's loopback ("127.0.0.1", "localhost" or "::1").
bool IsLoopbackHost(const std::string& host);

}  // namespace appkit
