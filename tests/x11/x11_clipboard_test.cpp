#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/appkit/pasteboard.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// UTF-8 with Latin, Greek, CJK and an emoji outside the basic plane.
const std::string kShortText = "Grüße, κόσμε, 你好 \xF0\x9F\x8E\x99 done";

// About 1 MB of text, well above what goes in one piece.
std::string LongText() {
  std::string text;
  for (int line = 0; text.size() < (1u << 20) + 4096; ++line)
    text +=
        "Zeile " + std::to_string(line) + ": Grüße \xF0\x9F\x8E\x99 abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  }
  // Puts the text on the pasteboard and reads it back with xclip.
  std::string ThroughXclip(const std::string& text) {
    Pasteboard::General().ClearContents();
    Pasteboard::General().SetString(text);
    EXPECT_TRUE(RunLoopUntil([] { return X11Presenter::Shared()->Clipboard().OwnsSelection(); }));
    tarvel::test::ProgramResult read = RunProgram({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_EQ(0, read.exitStatus);
    return read.output;
  }
  // Lets xclip own the clipboard with the text and reads it through the pasteboard.
  std::string FromXclip(const std::string& text) {
    const std::string path = tarvel::test::TempPath("clip.txt");
    std::ofstream(path, std::ios::binary) << text;
    const int64_t before = Pasteboard::General().ChangeCount();
    pid_t xclip =
        tarvel::test::StartProgram({"xclip", "-quiet", "-i", "-selection", "clipboard", path});
    EXPECT_TRUE(RunLoopUntil([&] {
      return Pasteboard::General().ChangeCount() != before &&
             Pasteboard::General().HoldsForeignContents();
    })) << "XFixes reports the new owner";
    std::string read = Pasteboard::General().StringForType().value_or("<none>");
    tarvel::test::StopProgram(xclip);
    return read;
  }
};

TEST_F(X11ClipboardTest, TextGoesBothWaysWithAnEmoji) {
  EXPECT_EQ(kShortText, ThroughXclip(kShortText));
  // What else is offered: the targets, and Latin-1 with '?' for what Latin-1 lacks.
  const std::string targets =
      RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).output;
  for (const char* target :
       {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "STRING"})
    EXPECT_NE(std::string::npos, targets.find(std::string(target) + "\n")) << target;
  EXPECT_EQ(
      "Gr\xFC\xDF"
      "e, ?????, ?? ? done",
      RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}).output);
  EXPECT_EQ(kShortText, FromXclip(kShortText));
  // And back to the program's own text once it sets one again.
  EXPECT_EQ("again", ThroughXclip("again"));
  EXPECT_FALSE(Pasteboard::General().HoldsForeignContents());
}

TEST_F(X11ClipboardTest, OneMegabyteGoesBothWaysInIncrSteps) {
  const std::string text = LongText();
  X11Clipboard& clipboard = X11Presenter::Shared()->Clipboard();
  const int served = clipboard.IncrTransfersServedForTesting();
  const std::string out = ThroughXclip(text);
  EXPECT_EQ(text.size(), out.size());
  EXPECT_TRUE(out == text);
  EXPECT_EQ(served + 1, clipboard.IncrTransfersServedForTesting());

  const int received = X11ClipboardReader::IncrTransfersForTesting();
  const std::string in = FromXclip(text);
  EXPECT_EQ(text.size(), in.size());
  EXPECT_TRUE(in == text);
  EXPECT_EQ(received + 1, X11ClipboardReader::IncrTransfersForTesting());
}

}  // namespace
}  // namespace appkit
