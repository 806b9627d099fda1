// The server dispatch and forward dialogs drawn by the X11 back end: each runs modally in this
// process over a record with attachments, is photographed and cancelled.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer/dispatch_dialogs.h"
#include "app/transfer/forward_dialog.h"
#include "dictation/record/dictation.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "platform/appkit/window.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

// Runs `dialog` with a Cancel after its window drew and a screenshot named `shot`; whether the
// screenshot was written.
bool PhotographAndCancel(const std::string& shot, const std::function<bool()>& dialog) {
  bool saved = false;
  tarvel::test::DuringNextModal([&](LMacWindow& window) {
    EXPECT_TRUE(tarvel::test::RunLoopUntil([&] {
      return !window.window->DisplayedContent().IsEmpty();
    })) << "the dialog drawn";
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
    saved = tarvel::test::RunProgram(
                {"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(shot)})
                .exitStatus == 0;
    SendCommandToWindow(&window, kCommandCancel);
  });
  EXPECT_FALSE(dialog());
  return saved;
}

TEST(X11TransferDialogsTest, ServerDispatchAndForwardDialogsDraw) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  Dictation record;
  ASSERT_TRUE(record.Create());
  record.WriteString(Dictation::kFileSection, "name", "Letter to Smith");
  ASSERT_TRUE(
      record.attachments.AddFromMemory("letter.doc", reinterpret_cast<const uint8_t*>("d"), 1));
  ASSERT_TRUE(
      record.attachments.AddFromMemory("scan.pdf", reinterpret_cast<const uint8_t*>("s"), 1));
  record.Save();

  EXPECT_TRUE(PhotographAndCancel("i98-server-dispatch.png",
                                  [&] { return ServerDispatchDialog::Run(nullptr, &record); }));
  const std::vector<Dictation*> records = {&record};
  EXPECT_TRUE(PhotographAndCancel("i98-forward.png",
                                  [&] { return ForwardDictationsDialog::Run(nullptr, records); }));
}

}  // namespace
