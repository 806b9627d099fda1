#include "core/settings/shared_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/files/app_data_folders.h"
#include "core/files/fd_io.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/files/stable_file_lock.h"
#include "core/text/long_string.h"
#include "core/text/pointers.h"
#include "core/text/short_string.h"
#include "core/xml/xml_document.h"
#include "platform/system/hidden_temp_file.h"

namespace {

// In the machine's folder every account must be able to change the file; in the user's own
// folder it stays private.
constexpr mode_t kMachineFileMode = 0666;
constexpr mode_t kUserFileMode = 0600;

bool MachineFolderWritable() {
  struct stat info;
  return stat(SharedSettings::kMachineFolder, &info) == 0 && S_ISDIR(info.st_mode) &&
         access(SharedSettings::kMachineFolder, W_OK | X_OK) == 0;
}

bool WriteLocked(const XmlNode& root, const char* path) {
  LLongString text;
  XmlDocument::Write(root, &text);
  const bool machine =
      strncmp(path, SharedSettings::kMachineFolder, strlen(SharedSettings::kMachineFolder)) == 0;
  // Every account must be able to change a new machine file, whatever this process's umask; one
  // already there keeps the mode its administrator gave it.
  const bool newMachineFile = machine && access(path, F_OK) != 0;
  ReplacementFile file;
  return file.Create(path, machine ? kMachineFileMode : kUserFileMode) &&
         (!newMachineFile || fchmod(file.Fd(), kMachineFileMode) == 0) &&
         WriteFully(file.Fd(), text.c_str(), text.Length()) && file.Commit();
}

// The folder the file is written in now: the machine's, or the user's own.
std::string SharedFolder() {
  char path[kPathSize];
  char folder[kPathSize];
  return SharedSettings::GetFilePath(path) && PathGetFolder(folder, path) ? folder : "";
}

// The file is rewritten through a hidden file beside it; the machine's folder may hold other
// files, so only the hidden files of its own name are the program's.
const sys::HiddenTempFilePlaceAdder kSharedPlace({&SharedFolder, SharedSettings::kFileName});

XmlNode* FindOrAppend(XmlNode& parent, const char* name) {
  if (XmlNode* found = SharedSettings::FindEntry(parent.firstChild, name))
    return found;
  XmlNode* node = new XmlNode();
  node->SetName(name);
  parent.AppendChild(node);
  return node;
}

}  // namespace

bool SharedSettings::GetFilePath(char (&out)[kPathSize]) {
  if (MachineFolderWritable())
    return PathJoin(out, kMachineFolder, kFileName, "");
  char folder[kPathSize];
  return MakeAppDataSubfolder(kUserFolderName, folder) && PathJoin(out, folder, kFileName, "");
}

void SharedSettings::GetValue(const char* section,
                              const char* key,
                              const char* defaultValue,
                              char* out) {
  char path[kPathSize];
  XmlNode root;
  char error[XmlDocument::kErrorSize];
  if (GetFilePath(path) && XmlDocument::LoadFile(&root, nullptr, path, error) == 0) {
    XmlNode* sectionNode = FindEntry(root.firstChild, section);
    XmlNode* keyNode = sectionNode ? FindEntry(sectionNode->firstChild, key) : nullptr;
    StringTreeNode* value = keyNode ? keyNode->attributes.Find(kValueAttribute) : nullptr;
    if (value) {
      CopyBounded(out, value->Value(), kPathSize);
      return;
    }
  }
  CopyBounded(out, defaultValue, kPathSize);
}

XmlNode* SharedSettings::FindEntry(XmlNode* first, const char* name) {
  for (XmlNode* node = first; node; node = node->next) {
    if (node->name && name && strcmp(node->name, name) == 0)
      return node;
  }
  return nullptr;
}

bool SharedSettings::Save(const XmlNode& root) {
  char path[kPathSize];
  if (!GetFilePath(path))
    return false;
  StableFileLock lock;
  return lock.Lock(path, kLockTimeoutMs) && WriteLocked(root, path);
}

bool SharedSettings::SetValue(const char* section, const char* key, const char* value) {
  char path[kPathSize];
  if (!GetFilePath(path))
    return false;
  StableFileLock lock;
  if (!lock.Lock(path, kLockTimeoutMs))
    return false;
  XmlNode root;
  root.preserveSpace = 1;
  char error[XmlDocument::kErrorSize];
  // A file that is there but cannot be read, or only in part (a syntax error), is left alone
  // rather than replaced by what could be read of it and one value.
  const int loaded = XmlDocument::LoadFile(&root, nullptr, path, error);
  if ((loaded != 0 || error[0]) && FileExists(path))
    return false;
  XmlNode* keyNode = FindOrAppend(*FindOrAppend(root, section), key);
  keyNode->attributes.Insert(kValueAttribute,
                             LPtr<LLongString>(new LLongString(value ? value : "")));
  return WriteLocked(root, path);
}
