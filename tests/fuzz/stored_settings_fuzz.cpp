// The readers of the stored settings over an arbitrary settings file: the hot keys, the
// controller's button maps, the receive sources with their FTP and server accounts, and the
// scrambled passwords among them. The input is the program's settings file as it lies on the
// disk; each reader takes what it needs from the one file.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "core/settings/hot_key_store.h"
#include "platform/prefs/preferences.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/server/server_options.h"

namespace {

// The settings file's path, with $XDG_CONFIG_HOME in the fuzz folder.
const std::string& SettingsPath() {
  static const std::string path = [] {
    setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    const std::string file = prefs::DomainFilePath(prefs::kApplicationDomain);
    if (mkdir(file.substr(0, file.rfind('/')).c_str(), 0700) != 0)
      abort();
    return file;
  }();
  return path;
}

void ReadHotKeys() {
  HotKeyStore::Cursor cursor;
  int count = 0;
  while (HotKeyStore::Next(cursor)) {
    (void)HotKeyStore::ReadKey(cursor.index);
    (void)HotKeyStore::ReadCommand(cursor.index);
    ++count;
  }
  (void)HotKeyStore::MaxId();
  (void)HotKeyStore::IsKeyUsed(65601);
  (void)HotKeyStore::HasCommand(3);
  (void)HotKeyStore::FindByCommand(3);
  (void)HotKeyStore::GetKeyAt(count - 1);
  (void)HotKeyStore::GetCommandAt(count);
}

void ReadSources() {
  const int count = IncomingSourceCount();
  for (int i = 0; i < count && i < 4; ++i) {
    const std::string section = IncomingSectionName(i);
    (void)IncomingSourceType(section.c_str());
    (void)ReadIncomingFtpSettings(section.c_str());
    (void)ReadIncomingFolder(section.c_str());
    ServerSourceSettings server;
    ServerOptions::Load(&server, section.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A new file under the name (a new inode), so that the settings' cache reads it afresh.
  WriteFuzzFile("settings.new", data, size);
  if (rename((FuzzTempFolder() + "/settings.new").c_str(), SettingsPath().c_str()) != 0)
    abort();
  ReadHotKeys();
  ReadSources();
  std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
  device->LoadButtonSettings();
  return 0;
}
