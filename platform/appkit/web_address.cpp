/*
 * Splits an absolute URL into its parts in normal form, so that two addresses can be compared
 * field by field instead of as text. ParseWebAddress works from left to right: scheme, authority
 * with host and port, then path and query. It gives up at the first part that does not fit.
 * SameWebPlace relies on the lower-casing, the default port and the default path filled in there.
 */
#include "platform/appkit/web_address.h"

#include <cctype>
#include <cstdlib>

namespace appkit {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http")
    return 80;
  if (scheme == "https")
    return 443;
  return 0;
}

}  // namespace

bool ParseWebAddress(const std::string& url, WebAddress& out) {
  // Clears what an earlier call left; after a failure the output may still hold the parts read
  // before it.
  out = WebAddress{};
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
      return false;
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0)
    return false;
  out.scheme = Lower(url.substr(0, colon));
  for (char c : out.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  const size_t authorityStart = colon + 3;
  const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  std::string authority =
      url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                   : authorityEnd - authorityStart);
  if (authority.find('@') != std::string::npos)
    return false;  // user information has no place in the addresses compared here
  std::string portText;
  // An IPv6 host contains colons itself, so the port is looked for only after the closing bracket.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos)
      return false;
    out.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':')
        return false;
      portText = rest.substr(1);
    }
  } else {
    const size_t portColon = authority.find(':');
    out.host = authority.substr(0, portColon);
    if (portColon != std::string::npos)
      portText = authority.substr(portColon + 1);
  }
  if (out.host.empty())
    return false;
  out.host = Lower(out.host);
  out.port = DefaultPort(out.scheme);
  // A colon with nothing after it is refused rather than read as the default port; back() is valid
  // because an empty host has already returned.
  if (portText.empty() && authority.back() == ':')
    return false;
  if (!portText.empty()) {
    // Five digits at most keep atoi within int; 99999 passes here and fails the range check below.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out.port = std::atoi(portText.c_str());
    out.portGiven = true;
    if (out.port > 65535)
      return false;
  }
  if (authorityEnd == std::string::npos) {
    out.path = "/";
    return true;
  }
  const std::string rest = url.substr(authorityEnd);
  // The fragment goes first, so a "?" inside it does not start a query.
  const std::string beforeFragment = rest.substr(0, rest.find('#'));
  const size_t question = beforeFragment.find('?');
  out.path = beforeFragment.substr(0, question);
  if (question != std::string::npos)
    out.query = beforeFragment.substr(question + 1);
  if (out.path.empty())
    out.path = "/";
  return true;
}

bool SameWebPlace(const WebAddress& a, const WebAddress& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.path == b.path;
}

bool IsLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

}  // namespace appkit
