/*
 * Checks that text with an emoji passes unchanged through the X clipboard in both directions, with
 * xclip as the other client: it first reads what the program put there, then offers text that the
 * program reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gui/clipboard/clipboard.h"
#include "platform/appkit/pasteboard.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

TEST(X11TextClipboardTest, TextWithAnEmojiGoesBothWaysThroughXclip) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string text = "Take 3 \xF0\x9F\x8E\x99 ready";  // the emoji is outside the BMP

  LClipboard::PutText(text);
  EXPECT_TRUE(
      RunLoopUntil([] { return appkit::X11Presenter::Shared()->Clipboard().OwnsSelection(); }));
  // RunProgram keeps the main loop running, so the back end can answer xclip's request while xclip
  // waits for the text.
  const tarvel::test::ProgramResult read = RunProgram({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(0, read.exitStatus);
  EXPECT_EQ(text, read.output);

  const std::string back = "Back \xF0\x9F\x98\x80 again";
  const std::string path = tarvel::test::TempPath("text-clipboard.txt");
  std::ofstream(path, std::ios::binary) << back;
  const int64_t before = appkit::Pasteboard::General().ChangeCount();
  // With -quiet xclip stays in the foreground, so this pid is the process that serves the text; it
  // is stopped only after GetText.
  const pid_t xclip =
      tarvel::test::StartProgram({"xclip", "-quiet", "-i", "-selection", "clipboard", path});
  EXPECT_TRUE(RunLoopUntil([&] {
    return appkit::Pasteboard::General().ChangeCount() != before &&
           appkit::Pasteboard::General().HoldsForeignContents();
  }));
  EXPECT_TRUE(LClipboard::HasText());
  std::string got;
  LClipboard::GetText(got);
  tarvel::test::StopProgram(xclip);
  EXPECT_EQ(back, got);
}

}  // namespace
