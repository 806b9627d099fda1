#pragma once

#include "core/text/short_string.h"

// An FTP account as the sources, the options page and the explorer hold it: the server with an
// optional ":port", the user, the password (in the clear only in memory), the start folder, and
// whether TLS is used (explicit with AUTH TLS, or implicit on connect). Plain data.
struct FtpSettings {
  LShortString server;
  LShortString user;
  LShortString password;
  LShortString folder;
  bool secure = false;
  bool implicitTls = false;
};
