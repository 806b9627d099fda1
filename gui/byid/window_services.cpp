/*
 * Free functions that turn one short call into the steps needed on a status strip, the
 * application, a message box, a layout table or a window. They keep no state of their own: what
 * they change lives in the objects passed in or in the shared application.
 */
#include "gui/byid/window_services.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/text/utf.h"
#include "core/threads/wait_interface.h"
#include "gui/layout/layout_cell.h"
#include "gui/layout/layout_table.h"
#include "gui/messages/message_box.h"
#include "gui/scroll/scroll_window.h"
#include "gui/status/status_bar.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

constexpr size_t kReportSize = 8192;
constexpr int kDefaultCellWeight = 200;  // weight 2.0

}  // namespace

void SetStatusPartText(LStatusBar* bar, const char* text, int part) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!bar || !text || !bar->view || part < 0 || part >= kStatusBarMaxParts)
    return;
  CopyUtf8Truncated(bar->parts[part].text, text, sizeof(bar->parts[part].text));
  // The count only grows: writing part 5 of a strip that counts 2 makes it 6, so parts 2 to 4
  // count too, with whatever text they hold.
  if (bar->partCount < part + 1)
    bar->partCount = part + 1;
  if (bar->shown)
    bar->view->SetNeedsDisplay(true);
}

void BringApplicationToFront() {
  appkit::Application& app = appkit::Application::Shared();
  if (app.IsHidden())
    app.Unhide();
  app.Activate();
}

int MeasureLabelWidth(LMacWindow* window, const char* text) {
  if (!text || !*text)
    return 0;
  // The scale is applied before rounding up: a width of 40.3 at scale 2 gives 80.6 and so 81
  // pixels, while rounding first would give 82.
  const double width =
      gfx::TextLayout(text, gfx::Font::LabelFont(gfx::kSystemFontSize)).Measure().width;
  const double scale = window ? window->BackingScale() : 1.0;
  return static_cast<int>(std::ceil(width * scale));
}

void ShowMessageOK(LMacWindow* window, const char* text, const char* caption, bool critical) {
  LMessageBox box(window ? window->GetView() : nullptr, text, caption);
  box.style = critical ? appkit::kAlertStyleCritical : appkit::kAlertStyleWarning;
  (void)box.Run();
}

void ReportF(LWaitInterface* reporter, const char* format, ...) {
  if (!reporter || !format)
    return;
  char text[kReportSize];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 8191 bytes and its NUL. The buffer ends with this call, so a reporter
  // that keeps the text must copy it.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  reporter->ReportMessage(text);
}

void SetButtonToolTipsFromTable(const LButtonToolTipEntry* table,
                                size_t count,
                                LButtonToolTipSetter* setter) {
  for (size_t i = 0; table && setter && i < count; ++i)
    setter->SetButtonToolTip(table[i].id, table[i].text);
}

void AddLayoutRow(LGUILayoutTable* table, std::unique_ptr<LGUILayoutCell> cell) {
  if (!table || !cell)
    return;
  table->BeginRow();
  table->AddCell(std::move(cell));
  table->EndRow();
}

LGUILayoutCell* AddLayoutControlCell(LGUILayoutTable* table, int id) {
  if (!table)
    return nullptr;
  auto cell = std::make_unique<LGUILayoutControlCell>(id);
  cell->maxWidth = cell->maxHeight = kLayoutUnlimited;
  cell->hweight = cell->vweight = kDefaultCellWeight;
  // The table takes over the cell, so the pointer handed back must not be deleted. Unlike
  // AddLayoutRow, this opens and closes no row.
  return table->AddCell(std::move(cell));
}

void SetClientSizeAuto(LMacWindow* window, int width, int height) {
  if (!window)
    return;
  LCocoaWindowContentView* view = window->GetView();
  LScrollWindow* scroll = view ? view->scrollWindow() : nullptr;
  if (scroll && scroll->ScrollOwner()) {
    scroll->SetClientSize(width, height);
    return;
  }
  if (appkit::Window* native = window->window.get()) {
    // Pixels are divided by the scale for the native window: 801 x 600 at scale 2 becomes 400.5 x
    // 300, the half kept because the division is in double.
    const double scale = window->BackingScale();
    native->SetContentSize(gfx::Size{width / scale, height / scale});
  }
}
