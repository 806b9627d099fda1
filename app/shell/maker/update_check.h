#pragma once

#include <ctime>

class LWaitInterface;
class LWindow;

// The update check: a small text file on the maker's version server names the newest version,
// the page that presents it and its download. Asked at start (limited by the build date, the
// system version and a crash of the last run) and on demand from the menu. Main thread, apart
// from ParseVersionInfo.

// What the version file says.
struct VersionInfo {
  double version = 0;
  char info[260] = {};
  char download[260] = {};
};

// The version file's path on the version server, and its largest size.
inline constexpr char kVersionFilePath[] = "/versions/tarvel_linux.txt";
inline constexpr size_t kVersionFileBytes = 2048;

// Reads "version=", then "info=" and "download=" after it (each value up to '&' or the end, at
// most 259 characters). 0 when all three are there and not empty, else 2.
[[nodiscard]] int ParseVersionInfo(const char* text, VersionInfo& info);
// A version text as a number, with '.' as the decimal separator whatever the locale.
double ReadVersionNumber(const char* text);

// Fetches and reads the version file, reporting on `progress`: 0 done, 1 cancelled, 2 failed or
// malformed.
[[nodiscard]] int DownloadVersionInfo(LWaitInterface* progress, VersionInfo& info);
// The newest version: the one seen before when it is newer than this program, else the server's
// (quietly, or under a progress window over `owner`). 0, 1 or 2 as above.
[[nodiscard]] int CheckNewerVersion(double& version, bool quiet, LWindow* owner = nullptr);
// The start-time check: false ends the launch (a newer version was chosen, a newer version is
// required, or the check was cancelled).
[[nodiscard]] bool BackgroundVersionCheck(bool checkRequired);
// The menu command: says whether a newer version is available and offers it, or offers the
// newsletter and the maker's social pages.
void CheckForUpdatesInteractive(LWindow* owner);

// The release date of the running system version (local midnight); the largest time value for a
// system newer than the table knows.
time_t GetOsReleaseDate();
void GetOsVersionMajorMinor(int& major, int& minor);
