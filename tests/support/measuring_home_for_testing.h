#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// A main window that a program test makes in its own process to measure where the program's
// controls lie is a whole main window: its set-up reads and writes the settings, starts the queue
// workers and, when "CleanExit" reads 0 (as it does while the program runs), clears the queues and
// marks the unfinished loads as cut off. Beside a running program it must not do that in the
// program's home. While this lives, the process's home (HOME and the XDG folders) and the store's
// folders are a folder of its own, with a copy of the program's settings as a clean end leaves
// them but naming its own data folder, so that the window is laid out as the program's is.
class MeasuringHome {
 public:
  MeasuringHome() {
    namespace fs = std::filesystem;
    const std::string home = TempPath("measuring-home");
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    const std::string config = ConfigFolder();
    std::error_code ignored;
    fs::create_directories(home + "/.config/Tarvel", ignored);
    for (const char* sub : {".local/share", ".cache", "run"})
      fs::create_directories(home + "/" + sub, ignored);
    fs::permissions(home + "/run", fs::perms::owner_all, ignored);
    for (const auto& entry : fs::directory_iterator(config + "/Tarvel", ignored)) {
      if (entry.path().extension() == ".prefs")
        fs::copy_file(entry.path(), home + "/.config/Tarvel/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing, ignored);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    // The copied settings name the program's data folder, which a window would take, and a
    // previous one that differs would have its queues removed.
    const std::string dataRoot = home + "/.local/share/Tarvel";
    SettingsRegistry::SetUserString("Settings", "DataFolderPrevious", dataRoot.c_str());
    SettingsRegistry::SetUserString("Settings", "DataFolderCurrent", dataRoot.c_str());
    SettingsRegistry::SetUserString("Settings", "CleanExit", "1");
    StoreSettings& store = StoreSettings::Instance();
    for (size_t i = 0; i < kFolders; ++i) {
      memcpy(savedFolders_[i], FolderOf(store, i), kPathSize);
      FolderOf(store, i)[0] = '\0';
    }
    snprintf(store.currentFolder, sizeof store.currentFolder, "%s/current", home.c_str());
    snprintf(store.oldFolder, sizeof store.oldFolder, "%s/old", home.c_str());
    fs::create_directories(store.currentFolder, ignored);
    fs::create_directories(store.oldFolder, ignored);
  }

  ~MeasuringHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    StoreSettings& store = StoreSettings::Instance();
    for (size_t i = 0; i < kFolders; ++i)
      memcpy(FolderOf(store, i), savedFolders_[i], kPathSize);
  }

  MeasuringHome(const MeasuringHome&) = delete;
  MeasuringHome& operator=(const MeasuringHome&) = delete;

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                               "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

  static std::string ConfigFolder() {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
      return config;
    const char* home = getenv("HOME");
    return std::string(home ? home : "") + "/.config";
  }

  static constexpr size_t kFolders = 4;
  static char* FolderOf(StoreSettings& store, size_t i) {
    char* folders[kFolders] = {store.dataRoot, store.currentFolder, store.oldFolder,
                               store.otherFolder};
    return folders[i];
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  char savedFolders_[kFolders][kPathSize] = {};
};

}  // namespace tarvel::test
