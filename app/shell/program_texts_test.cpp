// The texts the built program shows say what is true on Linux: none sends the user to the Mac's
// file manager, voice assistant or system, or names its command key.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

// What the program's texts must never say on Linux, where the user has a file manager, Settings
// and the Ctrl key: the words the test searches the built program for, never shown to a user.
constexpr const char* kMacOnlyWords[] = {"Finder", "Siri", "OS X", "macOS", "Command+", "Cmd-"};

// A name in the code (the sanitizers keep the names of globals among the data), not a text: one
// identifier longer than `word`.
bool IsCodeName(const std::string& text, const std::string& word) {
  for (char c : text) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
      return false;
  }
  return text.size() > word.size();
}

// The NUL-ended texts of `bytes` that hold `word`, names in the code left out.
std::vector<std::string> TextsHolding(const std::string& bytes, const std::string& word) {
  std::vector<std::string> texts;
  for (size_t at = bytes.find(word); at != std::string::npos; at = bytes.find(word, at + 1)) {
    const size_t begin = bytes.rfind('\0', at);
    const size_t end = bytes.find('\0', at);
    const std::string text =
        bytes.substr(begin == std::string::npos ? 0 : begin + 1,
                     end == std::string::npos ? std::string::npos : end - begin - 1);
    if (!IsCodeName(text, word))
      texts.push_back(text);
    at = end == std::string::npos ? bytes.size() : end;
  }
  return texts;
}

TEST(ProgramTextsTest, NoTextNamesTheMacsPlacesOrKeys) {
  // The program's constant data, where its texts are.
  const std::string data = tarvel::test::TempPath("rodata");
  ASSERT_EQ(0, tarvel::test::RunTool({"objcopy", "-O", "binary", "--only-section=.rodata",
                                      tarvel::test::ProgramPath(), data}));
  const std::string bytes = tarvel::test::ReadFileText(data);
  ASSERT_NE(std::string::npos, bytes.find("Open default word processor document"))
      << "the program's texts are in what was read";
  for (const char* word : kMacOnlyWords)
    EXPECT_EQ(std::vector<std::string>{}, TextsHolding(bytes, word)) << word;
}

}  // namespace
