#pragma once

#include "core/files/path.h"
#include "core/xml/xml_node.h"

// Settings meant for every account of the machine, in the XML file "SharedSettings.xml": one
// top-level element per section, in it one empty element per key carrying the value in its
// attribute "value". The file lives in /var/lib/tarvel when that folder exists and is writable,
// else in the "Shared" folder of the user's application-data area. Writes take the stable lock
// file "SharedSettings.lck" beside it for the whole load-change-write, and replace the file whole
// (temporary file and rename). Stateless; any thread.
class SharedSettings {
 public:
  static constexpr char kFileName[] = "SharedSettings.xml";
  static constexpr char kMachineFolder[] = "/var/lib/tarvel";
  static constexpr char kUserFolderName[] = "Shared";
  static constexpr char kValueAttribute[] = "value";
  static constexpr int kLockTimeoutMs = 5000;

  // The file's path; the user's folder is made when it is missing. False when there is no folder
  // for it or the path does not fit.
  [[nodiscard]] static bool GetFilePath(char (&out)[kPathSize]);
  // The value of `key` in `section` (both case-sensitive), or `defaultValue` when the file, the
  // section, the key or its attribute is missing. `out` holds 260 bytes.
  static void GetValue(const char* section, const char* key, const char* defaultValue, char* out);
  // The first node of the list starting at `first` whose name equals `name`, or null.
  static XmlNode* FindEntry(XmlNode* first, const char* name);
  // Writes the top-level nodes of `root` as the file. False when nothing could be written.
  [[nodiscard]] static bool Save(const XmlNode& root);
  // Sets one value: loads the file, finds or appends the section and the key, stores the value
  // and writes the file. False when the lock or the write failed (the file is then unchanged).
  [[nodiscard]] static bool SetValue(const char* section, const char* key, const char* value);
};
