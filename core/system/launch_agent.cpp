/*
 * Keeps the program's login agent in step across three places: the property-list file, the launch
 * service and a setting that records that the user turned it off. Installing clears the setting,
 * writes the file and loads it; removing unloads the label, deletes the file and sets the setting.
 * The loaded check also acts: it removes an agent whose file exists but whose label is not listed.
 * The file counts as valid only while it names the running executable, so it stops being valid
 * once the program runs from another path.
 */
#include "core/system/launch_agent.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/app_data_folders.h"
#include "core/files/fd_io.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/settings/settings_registry.h"
#include "core/system/launchctl_command.h"
#include "core/system/property_list.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/xml/xml_text.h"
#include "platform/launch/launchctl.h"
#include "platform/system/bundle.h"
#include "platform/system/hidden_temp_file.h"

namespace {

constexpr mode_t kFileMode = 0644;
constexpr char kDisabledValue[] = "1";

bool GetExecutable(char* out) {
  return sys::GetExecutablePath(out, kPathSize);
}

// The agent's property list, in the format's XML form.
void BuildPlistText(const char* label, const char* executable, LLongString* out) {
  out->AssignCString(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "\t<key>Label</key>\n"
      "\t<string>");
  XmlEscapeText(out, label);
  out->Terminate();
  out->Append(
      "</string>\n"
      "\t<key>ProgramArguments</key>\n"
      "\t<array>\n"
      "\t\t<string>");
  XmlEscapeText(out, executable);
  out->Terminate();
  out->Append(
      "</string>\n"
      "\t</array>\n"
      "\t<key>KeepAlive</key>\n"
      "\t<false/>\n"
      "\t<key>RunAtLoad</key>\n"
      "\t<true/>\n"
      "</dict>\n"
      "</plist>\n");
}

std::string AgentFolder() {
  char folder[kPathSize];
  return LaunchAgent::GetFolder(folder) ? folder : "";
}

// The agent's file is rewritten through a hidden file in the agents' folder, which holds other
// programs' agents too: only the hidden files of its own name are the program's.
const std::string kAgentFileName =
    std::string(sys::kBundleIdentifier) + LaunchAgent::kFileExtension;
// The name string is defined above this object because objects in one source file are initialised
// in order, and the pointer from c_str() must come from a finished string.
const sys::HiddenTempFilePlaceAdder kAgentPlace({&AgentFolder, kAgentFileName.c_str()});

}  // namespace

bool LaunchAgent::GetFolder(char (&out)[kPathSize]) {
  // The out[0] test turns an empty folder name into a failure, which stops GetFilePath from
  // building a path out of the bare file name.
  if (PathJoin(out, "", launch::LaunchAgentsFolder().c_str(), "") && out[0])
    return true;
  out[0] = 0;
  return false;
}

bool LaunchAgent::GetFilePath(char (&out)[kPathSize]) {
  char folder[kPathSize];
  if (GetFolder(folder) && PathJoin(out, folder, sys::kBundleIdentifier, kFileExtension))
    return true;
  out[0] = 0;
  return false;
}

bool LaunchAgent::Install() {
  // The setting goes first, so it stays cleared even when a later step fails and Install returns
  // false.
  SettingsRegistry::DeleteUserValueAndSecure(kSettingsKey, kDisableName);
  char folder[kPathSize];
  char file[kPathSize];
  if (!GetFolder(folder) || !GetFilePath(file) || !WritePlist(folder, file))
    return false;
  return LoadAgentFile(file) == launch::kLaunchctlOk;
}

bool LaunchAgent::WritePlist(const char* folder, const char* file) {
  if (!FileExists(folder))
    (void)CreateFolderPath(folder);  // a failure shows when the folder is used
  char executable[kPathSize];
  if (!GetExecutable(executable))
    return false;
  LLongString text;
  BuildPlistText(sys::kBundleIdentifier, executable, &text);
  ReplacementFile replacement;
  // The chain stops at the first failure, so Commit is reached only after the whole text was
  // written and a partial file is not put in place.
  return replacement.Create(file, kFileMode) &&
         WriteFully(replacement.Fd(), text.c_str(), text.length) && replacement.Commit();
}

bool LaunchAgent::IsValid(const char* file) {
  PropertyList plist;
  if (!ReadPropertyListFile(&plist, file))
    return false;
  LLongString label;
  LLongString program;
  // Both flags start at the value that fails the test, and a key must also be read successfully,
  // so a file without "RunAtLoad" or "KeepAlive" is not valid.
  bool runAtLoad = false;
  bool keepAlive = true;
  char executable[kPathSize];
  return plist.GetString(kLabelKey, &label) && strcmp(label.c_str(), sys::kBundleIdentifier) == 0 &&
         plist.GetArrayString(kProgramArgumentsKey, 0, &program) && GetExecutable(executable) &&
         strcmp(program.c_str(), executable) == 0 && plist.GetBool(kRunAtLoadKey, &runAtLoad) &&
         runAtLoad && plist.GetBool(kKeepAliveKey, &keepAlive) && !keepAlive;
}

bool LaunchAgent::IsLoaded() {
  char file[kPathSize];
  if (!GetFilePath(file) || !FileExists(file))
    return false;
  // Any status other than success leads here, not just an unknown label. Remove then also sets the
  // disable setting if it deletes the file, so this query can change what the user's settings say.
  if (launch::List(sys::kBundleIdentifier) != launch::kLaunchctlOk) {
    (void)Remove();
    return false;
  }
  return IsValid(file);
}

bool LaunchAgent::Remove() {
  // Deleting the file alone would leave the login start in place here: unload it as well.
  (void)launch::Unload(sys::kBundleIdentifier);
  char file[kPathSize];
  // Returning before the setting is written means that a second Remove, with no file left, gives
  // false and leaves the setting as it was.
  if (!GetFilePath(file) || unlink(file) != 0)
    return false;
  SettingsRegistry::SetUserString(kSettingsKey, kDisableName, kDisabledValue);
  return true;
}
