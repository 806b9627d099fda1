#include "app/shell/standard_options.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/command_line_requests.h"
#include "app/shell/program_arguments.h"
#include "app/shell/single_instance.h"
#include "core/process/local_socket.h"
#include "tests/support/argv_pointers_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ArgvPointers;

// What RunStandardOptions printed on each stream for the arguments, and whether it asked the
// process to end.
struct Answer {
  bool ends;
  std::string printed;
  std::string told;  // on the error stream
};

Answer AnswerTo(std::vector<std::string> args) {
  const std::vector<const char*> argv = ArgvPointers(args);
  char* text = nullptr;
  size_t size = 0;
  char* errorText = nullptr;
  size_t errorSize = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = open_memstream(&errorText, &errorSize);
  const bool ends = RunStandardOptions(static_cast<int>(args.size()), argv.data(), out, err);
  fclose(out);
  fclose(err);
  Answer answer{ends, std::string(text, size), std::string(errorText, errorSize)};
  free(text);
  free(errorText);
  return answer;
}

// A stand-in running program: a listener on the single-instance channel.
class ListeningInstance {
 public:
  ListeningInstance() {
    char path[kPathSize];
    EXPECT_TRUE(BuildLocalSocketPath(path, kInstanceChannelName));
    sockaddr_un address{};
    EXPECT_TRUE(MakeLocalSocketAddress(path, &address));
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(0, bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    EXPECT_EQ(0, listen(fd_, 4));
  }
  ~ListeningInstance() { close(fd_); }

 private:
  int fd_ = -1;
};

TEST(StandardOptionsTest, VersionAndHelpEndTheProcessOnlyAsTheOneArgument) {
  const Answer version = AnswerTo({"tarvel", "--version"});
  EXPECT_TRUE(version.ends);
  EXPECT_EQ(std::string("tarvel ") + ProgramVersion() + "\n", version.printed);
  for (const char* help : {"--help", "-h"}) {
    const Answer answer = AnswerTo({"tarvel", help});
    EXPECT_TRUE(answer.ends) << help;
    EXPECT_EQ(0u, answer.printed.find("Usage: tarvel [FILE...]\n")) << help;
  }
  // Files and the running program's requests go on to the program; nothing is printed.
  ListeningInstance running;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"tarvel"},
                                             {"tarvel", "-version"},
                                             {"tarvel", "-VERSION"},
                                             {"tarvel", "memo.wav"},
                                             {"tarvel", "-selectfile", "-memo.wav", "-Done"},
                                             {"tarvel", "-psn_0_1234", "memo.wav"}}) {
    const Answer answer = AnswerTo(args);
    EXPECT_FALSE(answer.ends) << args.back();
    EXPECT_EQ("", answer.printed) << args.back();
    EXPECT_EQ("", answer.told) << args.back();
  }
}

TEST(StandardOptionsTest, VersionRequestWithoutARunningProgramPrintsTheVersion) {
  for (const char* request : {"-version", "-VERSION", "-Version"}) {
    const Answer answer = AnswerTo({"tarvel", request});
    EXPECT_TRUE(answer.ends) << request;
    EXPECT_EQ(std::string("tarvel ") + ProgramVersion() + "\n", answer.printed) << request;
  }
}

// Every request the help lists says what it does: its line holds more than names, and the
// program takes each name as a request, not as a file.
TEST(StandardOptionsTest, HelpSaysWhatEachRequestDoes) {
  const std::string help = AnswerTo({"tarvel", "--help"}).printed;
  const size_t from = help.find("Requests");
  const std::string requests = help.substr(from, help.find("Options:") - from);
  const std::regex request(R"(^  (-[a-z]+)\b)");
  std::vector<std::string> lines;
  for (size_t at = 0; at < requests.size();) {
    const size_t end = requests.find('\n', at);
    lines.push_back(requests.substr(at, end - at));
    at = end + 1;
  }
  int listed = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::smatch found;
    if (!std::regex_search(lines[n], found, request))
      continue;
    ++listed;
    // The words after the names (on the line, or on the next when the names fill the line).
    const std::string& names = lines[n];
    std::string words = std::regex_replace(names, std::regex(R"(-[a-z]+( FILE)?)"), "");
    if (words.find_first_not_of(' ') == std::string::npos && n + 1 < lines.size())
      words = lines[n + 1];
    EXPECT_GE(std::count(words.begin(), words.end(), ' '), 3) << "says nothing: " << lines[n];
    const std::regex name(R"(-[a-z]+)");
    for (std::sregex_iterator it(names.begin(), names.end(), name); it != std::sregex_iterator();
         ++it) {
      EXPECT_TRUE(IsCommandLineRequest(it->str().c_str())) << it->str();
      // Names match in any case, but for -apicommand.
      std::string capitals = it->str();
      std::transform(capitals.begin(), capitals.end(), capitals.begin(), ::toupper);
      EXPECT_EQ(IsCommandLineRequest(capitals.c_str()), it->str() != "-apicommand") << capitals;
    }
  }
  EXPECT_EQ(listed, 9) << requests;
  for (const char* each : {"-front", "-back", "-exit", "-block", "-apicommand"})
    EXPECT_NE(requests.find(std::string("  ") + each + " "), std::string::npos) << each;
}

TEST(StandardOptionsTest, AnUnknownRequestIsNamedAndTheStartGoesOn) {
  const Answer answer = AnswerTo({"tarvel", "-bogus", "memo.wav", "-front"});
  EXPECT_FALSE(answer.ends);
  EXPECT_EQ("", answer.printed);
  EXPECT_EQ(
      "tarvel: -bogus: no such request (tarvel --help lists them) and no such file; it is "
      "not opened\n",
      answer.told);
  // A file whose name begins with "-" is a file.
  tarvel::test::WriteFileText(tarvel::test::TempPath("-memo.wav"), "RIFF");
  EXPECT_EQ("", AnswerTo({"tarvel", "-memo.wav"}).told);
}

// The program itself, with no running program to ask: the request in any case prints the version
// and ends, instead of starting the program.
TEST(StandardOptionsTest, TheProgramPrintsItsVersionForTheRequestInAnyCase) {
  for (const char* request : {"-version", "-VERSION"}) {
    std::string out;
    EXPECT_EQ(0,
              tarvel::test::RunTool({"timeout", "120", tarvel::test::ProgramPath(), request}, &out))
        << request << " ended within 120 s";
    EXPECT_EQ(std::string("tarvel ") + ProgramVersion() + "\n", out) << request;
  }
}

}  // namespace
