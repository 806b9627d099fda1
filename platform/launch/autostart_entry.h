#pragma once

#include <string>
#include <vector>

namespace launch {

// XDG autostart entries: a desktop entry in "$XDG_CONFIG_HOME/autostart" is started by the desktop
// session when the user logs in. This is how a loaded login agent gets started. Stateless; any
// thread.

// The path of the entry for `label`: "<config>/autostart/<label>.desktop". Empty when no home is
// known.
std::string AutostartEntryPath(const std::string& label);

// The text of the entry that starts `programArguments` (the program first). Every argument is
// quoted by the rules of the Exec key, so blanks, quotes, "$" and "%" stay part of it. Empty when
// there is no argument or an argument holds a control character, which the key cannot carry.
std::string FormatAutostartEntry(const std::string& label,
                                 const std::vector<std::string>& programArguments);

}  // namespace launch
