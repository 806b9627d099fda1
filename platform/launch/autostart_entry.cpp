#include "platform/launch/autostart_entry.h"

#include "platform/launch/launchctl.h"

namespace launch {
namespace {

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F)
      return true;
  }
  return false;
}

// One argument of an Exec value: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash, '%' doubled (field codes), and then every backslash doubled again, because the value
// is a string whose own escapes are undone before the Exec rules apply.
std::string QuoteExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\')
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string AutostartEntryPath(const std::string& label) {
  const std::string config = XdgConfigHome();
  return config.empty() ? "" : config + "/autostart/" + label + ".desktop";
}

std::string FormatAutostartEntry(const std::string& label,
                                 const std::vector<std::string>& programArguments) {
  if (programArguments.empty() || programArguments[0].empty() || HasControlCharacter(label))
    return "";
  std::string exec;
  for (const std::string& argument : programArguments) {
    if (HasControlCharacter(argument))
      return "";
    if (!exec.empty())
      exec += ' ';
    exec += QuoteExecArgument(argument);
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         label +
         "\n"
         "Exec=" +
         exec +
         "\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace launch
