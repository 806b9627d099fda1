#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"
#include "dictation/record/dictation_window_owner.h"
#include "dictation/record/store_settings.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

// For the dictation store's tests: the store's folders inside the test's home, key-file reads
// and a window owner that records what it was asked.
namespace tarvel::test {

// Points the store at "<home>/current" and "<home>/old" and makes both.
inline void SetUpStoreFoldersForTesting() {
  StoreSettings& store = StoreSettings::Instance();
  for (auto [field, name] : {std::pair{store.currentFolder, "current"}, {store.oldFolder, "old"}}) {
    std::string path = TempPath(name);
    mkdir(path.c_str(), 0700);
    snprintf(field, sizeof store.currentFolder, "%s", path.c_str());
  }
}

// Sets the store's folders up when made: a member placed before what needs them.
struct StoreFoldersForTesting {
  StoreFoldersForTesting() { SetUpStoreFoldersForTesting(); }
};

// Points the store's data root at the test's home and builds its file types when made: a member
// placed before a main window, whose set-up starts the workers that read both.
struct StoreRootForTesting {
  StoreRootForTesting() {
    StoreSettings& store = StoreSettings::Instance();
    snprintf(store.dataRoot, sizeof store.dataRoot, "%s", TempHome().c_str());
    store.BuildFileTypes();
  }
};

inline std::string IniValue(const std::string& path, const char* section, const char* key) {
  char out[IniFile::kValueSize];
  IniFile::GetString(path.c_str(), section, key, "<none>", out);
  return out;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class RecordingWindowOwnerForTesting : public DictationWindowOwner {
 public:
  int AskMessageBox(const char* caption,
                    const char* text,
                    const char* button1,
                    const char* button2,
                    const char*) override {
    questions.push_back(std::string(caption) + "|" + text + "|" + button1 + "|" + button2);
    return answer;
  }
  void OpenVideoPlayerWindow(const char* mediaPath, const char* title) override {
    calls.push_back(std::string("video:") + mediaPath + "|" + title);
  }
  bool PlayerWindowHasWaveDisplay() override { return hasWave; }
  void RunAudioPlayerDialog(const char* wavPath,
                            const char* title,
                            const PlayerDialogLayout& layout) override {
    calls.push_back(std::string("audio:") + wavPath + "|" + title + "|" + layout.name + "|" +
                    std::to_string(layout.width) + "x" + std::to_string(layout.height) + "|" +
                    std::to_string(layout.minWidth) + "x" + std::to_string(layout.minHeight));
  }

  int answer = 0;
  bool hasWave = true;
  std::vector<std::string> questions;
  std::vector<std::string> calls;
};

}  // namespace tarvel::test
