#pragma once

#include "core/files/path.h"

// Self-installation: a copy started with "-installer" from outside the applications folder puts
// itself into "<applications folder>/Tarvel" and lets the copy there take over; and the launcher
// entry of the installed copy. The copy is made from an argument vector, never through a shell.
// Main thread.

inline constexpr char kInstalledFolderName[] = "Tarvel";
inline constexpr char kInstallFailedTitle[] = "Failed to install %s Version %s";
inline constexpr char kInstallFailedText[] = "Please move %s to %s and run.";
inline constexpr char kAuthFailedTitle[] = "Failed to authenticate installing of %s Version %s";
inline constexpr char kAuthFailedText[] = "Please move %s to %s folder and launch it from there.";
inline constexpr char kLauncherEntryName[] = "com.Orvanto.tarvel.desktop";

// The applications folder to install into: the user's (~/Applications), else /Applications.
void GetInstallApplicationsFolder(char (&out)[kPathSize]);

// The version "major.minor" of the bundle at `bundle` from "CFBundleVersion" of its resources'
// property list (a leading 'V' and the text up to the first blank are skipped). False when the
// list or the key is missing.
[[nodiscard]] bool GetBundleVersion(const char* bundle, int* major, int* minor);

// Makes sure a copy of at least this version is in the applications folder, copying the running
// bundle there when not (with administrator rights when the user's own copy fails), and makes it
// the installed-application path. False (after a message box) when the copy failed.
[[nodiscard]] bool SelfInstallToApplications();

// Starts the installed copy (or any program folder) without arguments: 0 started, 2 failed.
[[nodiscard]] int RelaunchApplication();
[[nodiscard]] int LaunchApplicationBundle(const char* path);

// Adds a launcher entry for the installed copy at `applicationPath` (a program folder holding its
// executable) to the user's applications menu ($XDG_DATA_HOME/applications) unless an entry of
// ours already names it.
void FixDockTile(const char* applicationPath);

// Makes this program the default application of the extension's type ('.' optional).
[[nodiscard]] bool SetDefaultAppForExtension(const char* extension);
