#pragma once

// Include before Xlib's headers, as x11_program_measures.h.

#include <gtest/gtest.h>

#include "app/transfer/dispatch_dialogs.h"
#include "gui/commands/command_ids.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace tarvel::test {

// In the running program, once its dictation is the selected row and its window is drawn: a click
// on the main window's Dispatch button (toolbar button `dispatchButtonId`) and, in the "Dispatch"
// dialog that opens, one on its "Dispatch" button; the drawn dialog is photographed as
// `dialogScreenshot` when one is named. Each wait gives up after `waitMs`.
inline testing::AssertionResult ClickDispatchAndItsDialogsButton(int dispatchButtonId,
                                                                 int waitMs,
                                                                 const char* dialogScreenshot) {
  WindowGeometry program;
  if (!RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }))
    return testing::AssertionFailure() << "the program's window never showed";
  const gfx::Point dispatch = ToolbarButtonOffset(program.width, dispatchButtonId);
  int dialogHeight = 0;
  const gfx::Point ok = TemplateButtonOffset(
      "Dispatch", 480, 487, &EmailDispatchDialog::CreateControls, static_cast<int>(kCommandOk),
      /*panel=*/false, nullptr, &dialogHeight);
  RunProgram({"xdotool", "mousemove", "5", "5"});
  if (!RunLoopUntil(ARowShowsSelected, waitMs))
    return testing::AssertionFailure() << "the dictation never showed as the selected row";
  if (!WaitForStillPicture(program))
    return testing::AssertionFailure() << "the program's window was never drawn";
  if (!FindVisibleWindow("Tarvel", &program) ||
      !ClickAtRootPixel(program.x + dispatch.x, program.y + dispatch.y))
    return testing::AssertionFailure() << "no click on the Dispatch button";
  WindowGeometry dialog;
  if (!RunLoopUntil([&] { return FindVisibleWindow("^Dispatch$", &dialog); }, waitMs))
    return testing::AssertionFailure() << "the Dispatch dialog never opened";
  if (!WaitForStillPicture(dialog))
    return testing::AssertionFailure() << "the Dispatch dialog was never drawn";
  if (dialogScreenshot)
    SaveScreenshot(dialogScreenshot);
  const int strip = dialog.height - dialogHeight;
  if (!ClickAtRootPixel(dialog.x + ok.x, dialog.y + strip + ok.y))
    return testing::AssertionFailure() << "no click on the dialog's Dispatch button";
  return testing::AssertionSuccess();
}

}  // namespace tarvel::test
