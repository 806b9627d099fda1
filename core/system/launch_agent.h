#pragma once

#include "core/files/path.h"

// The per-user agent that starts the program when the user logs in: a property-list file named
// after the program's bundle identifier in our LaunchAgents folder, loaded into the service
// manager stand-in (platform/launch). Stateless apart from the file; any thread, though callers
// use it from the preferences on the main thread.
class LaunchAgent {
 public:
  static constexpr char kSettingsKey[] = "Settings";
  static constexpr char kDisableName[] = "DisableLaunchAtLogin";
  static constexpr char kFileExtension[] = ".plist";
  static constexpr char kLabelKey[] = "Label";
  static constexpr char kProgramArgumentsKey[] = "ProgramArguments";
  static constexpr char kKeepAliveKey[] = "KeepAlive";
  static constexpr char kRunAtLoadKey[] = "RunAtLoad";

  // Deletes "Settings"/"DisableLaunchAtLogin" with its scrambled twin, writes the agent file and
  // loads it; true when loading succeeded.
  [[nodiscard]] static bool Install();
  // Writes the agent file `file` in `folder` (made with its parents, mode 0700, when missing):
  // replaced whole, mode 0644. False when it could not be written.
  [[nodiscard]] static bool WritePlist(const char* folder, const char* file);
  // True when `file` parses, "Label" is the label, the first "ProgramArguments" string is the
  // executable path, "RunAtLoad" is true and "KeepAlive" is false.
  static bool IsValid(const char* file);
  // False when the file does not exist; when the service manager does not list the label, the
  // agent is removed and the result is false; otherwise IsValid.
  static bool IsLoaded();
  // Unloads the agent and deletes its file; when the file was deleted sets
  // "Settings"/"DisableLaunchAtLogin" to "1" and returns true.
  [[nodiscard]] static bool Remove();

  // The agent file's folder and path; false, and `out` empty, when unknown or too long.
  [[nodiscard]] static bool GetFolder(char (&out)[kPathSize]);
  [[nodiscard]] static bool GetFilePath(char (&out)[kPathSize]);
};
