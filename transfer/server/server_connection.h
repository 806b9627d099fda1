#pragma once

#include <cstdint>

#include "core/text/long_string.h"

// Where one receive source's dictation server is and the session held with it. Filled from the
// source's settings (ServerOptions); the session is set by a log-on and emptied by a log-off, and
// is the only state carried from one request to the next. Belongs to one operation (thread) at a
// time.
struct ServerConnection {
  static constexpr int kHostSize = 260;
  static constexpr uint16_t kDefaultPort = 99;

  char host[kHostSize] = {};  // "name" or "name:port"
  uint16_t port = kDefaultPort;
  bool tls = false;
  LLongString session;  // empty when logged off

  bool HasSession() const { return !session.IsEmpty(); }
};
