#pragma once

#include <string>
#include <vector>

namespace launch {

// The stand-in for the per-user service manager and its command-line tool. Agents are described
// by property-list files in our LaunchAgents folder. Loading one records it as loaded (a record
// file per label, kept across sessions) and, when it is to run at load, writes an XDG autostart
// entry so that the desktop session starts it at every login. Unloading removes both. The results
// are the exit statuses of the tool: 0 success, otherwise a failure. Any thread; the records are
// files, each replaced whole.

inline constexpr int kLaunchctlOk = 0;
inline constexpr int kLaunchctlFailed = 1;
// Answer to a question about a label that is not loaded.
inline constexpr int kLaunchctlNoSuchService = 113;

// What the service manager takes from an agent file.
struct AgentJob {
  std::string label;
  std::vector<std::string> programArguments;
  bool runAtLoad = false;
  bool keepAlive = false;
};

// "$XDG_CONFIG_HOME" (or "~/.config"); empty when no home is known.
std::string XdgConfigHome();

// Our folder in it: XdgConfigHome() + "/Tarvel".
std::string ConfigFolder();

// Our LaunchAgents folder: ConfigFolder() + "/LaunchAgents" (not created here).
std::string LaunchAgentsFolder();

// Whether `label` can name an agent: not empty, at most 200 characters, no "/", no control
// character, not beginning with ".".
bool IsValidLabel(const std::string& label);

// Loads the agent of the file `plistPath` described by `job`, persistently: records it and
// writes (or, when it is not to run at load, removes) its autostart entry. kLaunchctlFailed for an
// invalid label, missing program arguments, or a record or entry that cannot be written.
[[nodiscard]] int Load(const std::string& plistPath, const AgentJob& job);

// Removes the record and the autostart entry of `label`; kLaunchctlNoSuchService when it was not
// loaded.
[[nodiscard]] int Unload(const std::string& label);

// kLaunchctlOk when `label` is loaded, else kLaunchctlNoSuchService.
[[nodiscard]] int List(const std::string& label);

}  // namespace launch
