#pragma once

#include <string>

#include "transfer/ftp/ftp_settings.h"

// The receive sources of the current user's settings: "Incoming"/"Count" sections named
// "Incoming%d" (0 .. Count - 1), each with its "Type" (0 folder, 1 FTP, 2 dictation server) and
// the keys of its kind. The preferences, the intake thread and the status thread read one set of
// names from here. Stateless; any thread (the settings store guards itself).

inline constexpr char kIncomingSourcesSection[] = "Incoming";
inline constexpr char kIncomingSourceCountName[] = "Count";
inline constexpr char kIncomingSourceTypeName[] = "Type";
inline constexpr char kIncomingLoadModeName[] = "LoadMode";
inline constexpr char kIncomingCheckIntervalName[] = "CheckInterval";
inline constexpr char kIncomingLastCheckName[] = "LastCheck";
inline constexpr char kIncomingFolderName[] = "Folder";
inline constexpr char kIncomingFtpServerName[] = "FTPServer";
inline constexpr char kIncomingFtpSecureName[] = "FTPSecure";
inline constexpr char kIncomingUserName[] = "UserName";
inline constexpr char kIncomingPasswordName[] = "Password";
inline constexpr char kIncomingDirName[] = "Dir";
inline constexpr int kIncomingDefaultCheckInterval = 30;

// The values of "Type".
inline constexpr int kIncomingTypeFolder = 0;
inline constexpr int kIncomingTypeFtp = 1;
inline constexpr int kIncomingTypeServer = 2;

// The section name of source `index`.
std::string IncomingSectionName(int index);
// "Incoming"/"Count"; 0 when missing or negative.
int IncomingSourceCount();
// The source's "Type"; -1 when missing.
int IncomingSourceType(const char* section);
// The FTP account of a source: "FTPServer", "UserName", the password (from the scrambled store,
// else the plain value an older version left), "Dir" as the folder, and "FTPSecure" (empty or
// "0" is off).
FtpSettings ReadIncomingFtpSettings(const char* section);
// The source's "Folder".
std::string ReadIncomingFolder(const char* section);
