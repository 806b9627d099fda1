#pragma once

#include <string>

class NetSocket;
struct FtpLogOnTrace;

// Why a log-on to `server` failed, told from where it ended (`trace`) on `socket` in the words of
// every transfer failure (DescribeTransferFailure): a name that was not found, a connection
// refused or never answered, a refused or stalled TLS, a greeting that never came or refused the
// connection, a server that went silent or closed the connection, a server that cannot serve now
// (a 4xx reply) or asks for an account (332), or the server's refusal of the user name or the
// password (530 and the other refusals of the log-on itself), which alone is told in the caller's
// words (`logOnRefused`); each reply follows as the server said it. The one teller of these causes
// for every FTP road: the connection test, the forward, the intake and the status files.
std::string FtpLogOnFailureText(const char* server,
                                const NetSocket& socket,
                                const FtpLogOnTrace& trace,
                                const std::string& logOnRefused);
