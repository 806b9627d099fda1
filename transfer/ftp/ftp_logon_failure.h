#pragma once

#include <cstdint>
#include <string>

#include "core/text/short_string.h"

class NetSocket;
struct FtpLogOnTrace;

// " The server said: 530 Login incorrect." for a failure that came with the server's reply; " The
// server did not answer." for one that came without (`code` 0).
std::string FtpServerSaidText(uint16_t code, const LShortString& text);

// Why a log-on to `server` failed, told from where it ended (`trace`) on `socket`: a name that was
// not found, a connection refused or never answered, a refused or stalled TLS, a greeting that
// never came or refused the connection, a server that went silent or closed the connection, or the
// server's refusal of the user name or the password, which is told in the caller's words
// (`logOnRefused`) followed by the server's reply. The one teller of these causes for the forward
// and for the connection test (which tells a failed connection in its own line).
std::string FtpLogOnFailureText(const char* server,
                                const NetSocket& socket,
                                const FtpLogOnTrace& trace,
                                const std::string& logOnRefused);
