// The welcome dictation's script (packaging/welcome/Welcome.txt, spoken into the dictation when
// the program is built) is the first thing a new typist hears: every key it names must do what it
// says with the keys a first start sets up.

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/preferences/hot_key_commands.h"
#include "controllers/keys/default_key_tables.h"
#include "core/settings/hot_key_store.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

constexpr int kPlayCommand = 2;
constexpr int kStopCommand = 3;
constexpr int kOpenWordDocumentCommand = 1025;  // File > Open default word processor document
constexpr int kOpenManual = -1;                 // Help > Tarvel Transcription Help

// What a key does, by the words the script uses for it; the first that the words hold decides.
struct SpokenAction {
  const char* words;
  int command;  // the hot-key command index, or the window command for a Control key
};
constexpr SpokenAction kFunctionKeyActions[] = {
    {"steps back a little and plays on", kPlayCommand},  // Play pressed while playing
    {"slow speed", 9},
    {"fast speed", 10},
    {"normal speed", 8},
    {"wind back", 6},
    {"wind forward", 7},
    {"stop", kStopCommand},
    {"play", kPlayCommand},
};
constexpr SpokenAction kControlKeyActions[] = {
    {"word processor", kOpenWordDocumentCommand},
    {"manual", kOpenManual},
};

template <size_t N>
int CommandOfWords(const std::string& words, const SpokenAction (&actions)[N]) {
  for (const SpokenAction& action : actions) {
    if (words.find(action.words) != std::string::npos)
      return action.command;
  }
  return -2;
}

std::string DisplayName(uint32_t code) {
  LKey key;
  key.code = code;
  std::string name;
  LKey::GetDisplayName(key, &name);
  return name;
}

TEST(WelcomeScriptTest, EveryKeyItNamesDoesWhatItSays) {
  // The keys as the Hot-Keys page and the menus show them, with their commands.
  WriteDefaultHotKeys();
  std::map<std::string, int> hotKeys;
  for (int entry = 0; entry < HotKeyStore::MaxId(); ++entry)
    hotKeys[DisplayName(HotKeyStore::ReadKey(entry))] = HotKeyStore::ReadCommand(entry);
  size_t windowKeyCount = 0;
  const LKeyToCommandMap* windowKeys = DefaultKeyTables::MainWindow(&windowKeyCount);
  std::map<std::string, int> controlKeys;
  for (size_t n = 0; n < windowKeyCount; ++n)
    controlKeys[DisplayName(windowKeys[n].key.code)] = static_cast<int>(windowKeys[n].command);
  // Ctrl+? opens the manual through the Help menu's item (the menu bar's test checks its key).
  controlKeys["Ctrl+?"] = kOpenManual;

  const std::string script =
      tarvel::test::ReadFileText(tarvel::test::SourcePath("packaging/welcome/Welcome.txt"));
  ASSERT_NE(script, "<missing>");
  // A key, then what it does: the words up to the next comma or full stop.
  const std::regex spokenKey(R"((F\d+|Control (?:and question mark|[A-Z]))\b([^,.]*))");
  std::set<int> said;
  for (auto it = std::sregex_iterator(script.begin(), script.end(), spokenKey);
       it != std::sregex_iterator(); ++it) {
    const std::string spoken = (*it)[1];
    const std::string words = (*it)[2];
    if (spoken[0] == 'F') {
      ASSERT_TRUE(hotKeys.count(spoken)) << spoken << " is no default hot key";
      const int command = CommandOfWords(words, kFunctionKeyActions);
      ASSERT_NE(command, -2) << "what does \"" << spoken << words << "\" mean?";
      EXPECT_EQ(kHotKeyCommandNames[command], std::string(kHotKeyCommandNames[hotKeys[spoken]]))
          << "the script says \"" << spoken << words << "\"";
      said.insert(command);
    } else {
      const std::string name =
          spoken == "Control and question mark" ? "Ctrl+?" : "Ctrl+" + spoken.substr(8);
      ASSERT_TRUE(controlKeys.count(name)) << spoken << " is no key of the main window";
      const int command = CommandOfWords(words, kControlKeyActions);
      ASSERT_NE(command, -2) << "what does \"" << spoken << words << "\" mean?";
      EXPECT_EQ(command, controlKeys[name]) << "the script says \"" << spoken << words << "\"";
    }
  }
  // It tells at least how to play and how to stop.
  EXPECT_TRUE(said.count(kPlayCommand) && said.count(kStopCommand)) << script;
}

}  // namespace
