/*
 * Keeps the loaded state of agents as files: a record for each loaded label, plus an autostart
 * entry or timer units where the job asks for them. Load writes the record last and List merely
 * looks for it, so a first load that fails midway is not reported as loaded. Unload starts from
 * List and then removes what Load made. The file helpers here also serve the calendar timer code,
 * and WriteFileReplacing creates missing folders itself.
 */
#include "platform/launch/launchctl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/launch/agent_files.h"
#include "platform/launch/autostart_entry.h"
#include "platform/launch/calendar_timer.h"
#include "platform/system/hidden_temp_file.h"
#include "platform/system/standard_folders.h"

namespace launch {
namespace {

// Counted in bytes. The longest name built from a label, ".<label>.desktop.XXXXXX", is then 216
// bytes, within the usual limit of 255.
constexpr size_t kMaxLabelChars = 200;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string LoadedRecordPath(const std::string& label) {
  const std::string config = ConfigFolder();
  return config.empty() ? "" : config + "/launchd/" + label + ".loaded";
}

// A file that is already missing counts as removed, so removal can be repeated; an empty path is a
// failure.
bool RemoveFile(const std::string& path) {
  return !path.empty() && (unlink(path.c_str()) == 0 || errno == ENOENT);
}

}  // namespace

// Makes `folder` and its missing parents (new ones private).
bool MakeFolders(const std::string& folder) {
  if (folder.empty())
    return false;
  // Starts at 1 to skip the root slash. "/a/b" makes "/a" and then, with no slash left, the whole
  // path.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      return true;
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Writes `text` as the file `path` through a hidden temporary file beside it and a rename, so the
// file is always either the old one or the new one, whole; the temporary file of a write cut off
// goes at the next write of the same file.
bool WriteFileReplacing(const std::string& path, const std::string& text) {
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder))
    return false;
  // The temporary file is in the target's folder because rename cannot cross file systems.
  std::string temporary = folder + "/." + path.substr(path.rfind('/') + 1) + ".XXXXXX";
  const int fd = sys::CreateHiddenTempFile(temporary.data());
  if (fd < 0)
    return false;
  bool ok = fchmod(fd, kPrivateFileMode) == 0;
  // write may take part of the text or be interrupted, so the loop goes on from the bytes already
  // written.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    ok = written > 0;
    if (ok)
      done += size_t(written);
  }
  // The call stands before "&& ok" so that it runs even after an error; close below needs this to
  // release the descriptor. Syncing ahead of the rename keeps the new name from pointing at data
  // that has not reached the disk.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok)
    unlink(temporary.c_str());
  return ok;
}

std::string XdgConfigHome() {
  const char* config = getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, as the XDG rules ask, and the home folder is used instead.
  if (config && config[0] == '/')
    return config;
  char home[4096];
  if (!sys::GetHomeFolder(home, sizeof home))
    return "";
  return std::string(home) + "/.config";
}

std::string ConfigFolder() {
  const std::string config = XdgConfigHome();
  return config.empty() ? "" : config + "/Tarvel";
}

std::string LaunchAgentsFolder() {
  const std::string config = ConfigFolder();
  return config.empty() ? "" : config + "/LaunchAgents";
}

bool IsValidLabel(const std::string& label) {
  if (label.empty() || label.size() > kMaxLabelChars || label[0] == '.')
    return false;
  for (unsigned char c : label) {
    if (c == '/' || c < 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

int Load(const std::string& plistPath, const AgentJob& job) {
  if (!IsValidLabel(job.label) || plistPath.empty() || job.programArguments.empty())
    return kLaunchctlFailed;
  // The timer is the step that depends on a running manager, so it comes first: if it fails, the
  // entry and the record are untouched.
  if (!job.calendar.empty() && InstallCalendarTimer(job) != kLaunchctlOk)
    return kLaunchctlFailed;
  const std::string entryPath = AutostartEntryPath(job.label);
  // A job that does not run at load removes the entry that an earlier load of the same label may
  // have left.
  if (job.runAtLoad) {
    const std::string entry = FormatAutostartEntry(job.label, job.programArguments);
    if (entry.empty() || !WriteFileReplacing(entryPath, entry))
      return kLaunchctlFailed;
  } else if (!RemoveFile(entryPath)) {
    return kLaunchctlFailed;
  }
  return WriteFileReplacing(LoadedRecordPath(job.label), plistPath + "\n") ? kLaunchctlOk
                                                                           : kLaunchctlFailed;
}

int Unload(const std::string& label) {
  // List also checks the label, so an invalid one never becomes part of a path to delete.
  if (List(label) != kLaunchctlOk)
    return kLaunchctlNoSuchService;
  RemoveCalendarTimer(label);
  // The result is kept rather than returned at once, so the record is removed even when the entry
  // could not be.
  const bool removed = RemoveFile(AutostartEntryPath(label));
  return RemoveFile(LoadedRecordPath(label)) && removed ? kLaunchctlOk : kLaunchctlFailed;
}

int List(const std::string& label) {
  if (!IsValidLabel(label))
    return kLaunchctlNoSuchService;
  const std::string record = LoadedRecordPath(label);
  struct stat info;
  // The record counts by being a regular file; its content, the plist path, is not read here.
  return !record.empty() && stat(record.c_str(), &info) == 0 && S_ISREG(info.st_mode)
             ? kLaunchctlOk
             : kLaunchctlNoSuchService;
}

}  // namespace launch
